// Cost of refusing the hostile XML texts the state tests feed every entry point: texts
// that JUCE's own reader loops forever on, reads past the end of, throws on or takes
// seconds over. Each goes through SafeXml::parseUntrustedXml, the reader every host
// chunk, slot blob, preset file and paste goes through. The counter MB_per_s is the
// text's size over the time; every refusal should stay within milliseconds.

#include <benchmark/benchmark.h>

#include "common/HostileXmlTexts.h"
#include "state/SafeXml.h"

namespace
{
    const std::vector<zevra_test::HostileXmlText>& texts()
    {
        static const auto all = zevra_test::hostileXmlTexts();
        return all;
    }

    void BM_RefuseHostileXml (benchmark::State& state)
    {
        const auto& hostile = texts()[(size_t) state.range (0)];
        state.SetLabel (hostile.shape);

        for (auto _ : state)
        {
            auto parsed = SafeXml::parseUntrustedXml (hostile.text);
            benchmark::DoNotOptimize (parsed);

            if (parsed != nullptr)
                state.SkipWithError ("a hostile text was accepted");
        }

        const auto bytes = (double) hostile.text.getNumBytesAsUTF8();
        state.counters["MB_per_s"] = benchmark::Counter (bytes / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
    }

    void everyHostileText (benchmark::internal::Benchmark* benchmark)
    {
        for (size_t i = 0; i < texts().size(); ++i)
            benchmark->Arg ((int64_t) i);
    }
}

BENCHMARK (BM_RefuseHostileXml)->Apply (everyHostileText)->Unit (benchmark::kMicrosecond);
