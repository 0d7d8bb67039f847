// Cost of refusing hostile XML that JUCE's own reader would take seconds over, or never
// finish: each text goes through SafeXml::parseUntrustedXml, the reader every host
// chunk, slot blob, preset file and paste goes through. The counter MB_per_s is the
// text's size over the time; the whole refusal should stay within milliseconds.

#include <benchmark/benchmark.h>

#include "state/SafeXml.h"

#include <vector>

namespace
{
    struct HostileShape
    {
        const char* name;
        juce::String text;
    };

    std::vector<HostileShape> makeShapes()
    {
        juce::MemoryOutputStream names;
        names << "<ZEVRAStateV1";

        for (int i = 0; i < 200000; ++i)
            names << " n" << i << "=\"\"";

        names << "/>";

        return {
            { "200000 attribute names",        names.toString() },
            { "800000 references in one value", "<ZEVRAStateV1 v=\"" + juce::String::repeatedString ("&lt;", 800000) + "\"/>" },
            { "256 references over 4 MB",       "<ZEVRAStateV1 v=\"" + juce::String::repeatedString (juce::String::repeatedString ("x", 16000) + "&#233;", 256)
                                                    + "\"/>" },
            { "instruction before text",        "<a><?x?>" + juce::String::repeatedString ("b", 1 << 20) + "</a>" },
        };
    }

    const std::vector<HostileShape>& shapes()
    {
        static const auto all = makeShapes();
        return all;
    }

    void BM_RefuseHostileXml (benchmark::State& state)
    {
        const auto& shape = shapes()[(size_t) state.range (0)];
        state.SetLabel (shape.name);

        for (auto _ : state)
        {
            auto parsed = SafeXml::parseUntrustedXml (shape.text);
            benchmark::DoNotOptimize (parsed);

            if (parsed != nullptr)
                state.SkipWithError ("a hostile text was accepted");
        }

        const auto bytes = (double) shape.text.getNumBytesAsUTF8();
        state.counters["MB_per_s"] = benchmark::Counter (bytes / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK (BM_RefuseHostileXml)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
