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

// Cost of reading the most references a text may hold, every one as far into its value
// as allowed: four values of kMaxReferenceOffset bytes of "&quot;", as four preset
// paths of quotes would be written. The untrusted reader builds the tree in time linear
// in the text; juce::XmlDocument, measured beside it, copies a value at each reference.
namespace
{
    const juce::String& mostReferencesAllowed()
    {
        static const auto text = []
        {
            constexpr int perValue = SafeXml::kMaxAttributeReferences / StateConstants::presetPathsPerChunk;
            juce::String document ("<R>");

            for (int i = 0; i < StateConstants::presetPathsPerChunk; ++i)
                document << "<S path=\"" << juce::String::repeatedString ("&quot;", perValue) << "\"/>";

            return document + "</R>";
        }();

        return text;
    }

    void BM_ReadMostReferencesAllowed (benchmark::State& state)
    {
        for (auto _ : state)
        {
            auto parsed = SafeXml::parseUntrustedXml (mostReferencesAllowed());
            benchmark::DoNotOptimize (parsed);

            if (parsed == nullptr)
                state.SkipWithError ("the text was refused");
        }
    }

    void BM_ReadMostReferencesAllowedWithJuceXmlDocument (benchmark::State& state)
    {
        for (auto _ : state)
        {
            auto parsed = juce::XmlDocument (mostReferencesAllowed()).getDocumentElement();
            benchmark::DoNotOptimize (parsed);
        }
    }
}

BENCHMARK (BM_ReadMostReferencesAllowed)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReadMostReferencesAllowedWithJuceXmlDocument)->Unit (benchmark::kMicrosecond);
