// Pins today's audible and stored behaviour: renders through the processor the way
// the render tool drives it, the host chunk after a fixed series of slot operations,
// and a saved preset file. A change of arrangement must leave all three identical.
//
// The references were recorded from this code with ZEVRA_RECORD_BEHAVIOUR=1 set
// (the test then writes tests/behaviour/references/ instead of comparing). Record
// again only when a change of sound or of stored bytes is intended.
//
// Renders are compared through a 64-bit hash of the raw float output, which holds
// for every build the suite runs in: the code uses no fast-math, no FMA contraction
// (x86-64 without -march) and no reductions the optimiser may reorder, so the
// RelWithDebInfo and the Debug/sanitizer builds produce the same bits. When a hash
// differs, a table of samples at fixed positions shows where and by how much, so a
// real change of sound can be told from a difference in the last bit.

#include <gtest/gtest.h>

#include "common/TrackingClock.h"
#include "plugin/PluginProcessor.h"
#include "state/PresetManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    struct Assignment
    {
        const char* id;
        float value;
    };

    /** One render: parameters before the start and, optionally, others from the middle on. */
    struct RenderCase
    {
        const char* name;
        int channels;
        std::vector<Assignment> atStart, atMiddle;
    };

    const std::vector<RenderCase>& renderCases()
    {
        static const std::vector<RenderCase> cases {
            { "defaults",                2, {}, {} },
            { "zevra_drive8_level-6",    2, { { "zevraDrive", 8.0f }, { "zevraLevel", -6.0f } }, {} },
            { "derivur_drive3_level4",   2, { { "zevraSwitch", 1.0f }, { "zevraDrive", 3.0f }, { "zevraLevel", 4.0f } }, {} },
            { "filters_pre",             2, { { "hpfHz", 220.0f }, { "lpfHz", 4500.0f }, { "zevraDrive", 6.5f } }, {} },
            { "filters_post_derivur",    2, { { "filterButton", 1.0f }, { "hpfHz", 220.0f }, { "lpfHz", 4500.0f },
                                              { "zevraSwitch", 1.0f }, { "zevraDrive", 7.0f } }, {} },
            { "limiter_safe_dual_mono",  2, { { "limiterButton", 1.0f }, { "channelMode", 1.0f }, { "inputGain", 12.0f },
                                              { "outputGain", 4.0f } }, {} },
            { "limiter_aggro_linked",    2, { { "limiterButton", 2.0f }, { "inputGain", 18.0f }, { "outputGain", 6.0f },
                                              { "zevraDrive", 9.0f } }, {} },
            { "limiter_aggro_dual_mono", 2, { { "limiterButton", 2.0f }, { "channelMode", 1.0f }, { "inputGain", 15.0f },
                                              { "zevraLevel", 8.0f } }, {} },
            { "phase_delay_polarity",    2, { { "msDelayForPhase", 2.37f }, { "wetPolarity", 1.0f }, { "globalMix", 70.0f } }, {} },
            { "mix_50",                  2, { { "globalMix", 50.0f }, { "zevraDrive", 9.5f } }, {} },
            { "bypass",                  2, { { "bypassOn", 1.0f }, { "zevraDrive", 9.0f }, { "inputGain", 6.0f } }, {} },
            { "voicing_change_midway",   2, { { "zevraDrive", 6.0f } }, { { "zevraSwitch", 1.0f } } },
            { "placement_change_midway", 2, { { "hpfHz", 300.0f }, { "lpfHz", 3000.0f }, { "zevraDrive", 7.5f } },
                                            { { "filterButton", 1.0f } } },
            { "automation_midway",       2, { { "hpfHz", 20.0f }, { "limiterButton", 1.0f } },
                                            { { "hpfHz", 800.0f }, { "lpfHz", 2500.0f }, { "msDelayForPhase", 3.0f },
                                              { "globalMix", 40.0f }, { "inputGain", -6.0f }, { "limiterButton", 2.0f },
                                              { "channelMode", 1.0f } } },
            { "bypass_on_midway",        2, { { "zevraDrive", 8.0f } }, { { "bypassOn", 1.0f } } },
            { "mono_limiter_filters",    1, { { "limiterButton", 2.0f }, { "inputGain", 14.0f }, { "hpfHz", 150.0f },
                                              { "filterButton", 1.0f } }, { { "filterButton", 0.0f } } },
        };

        return cases;
    }

    constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
    constexpr int blockSizes[] = { 64, 512, 1000 };
    constexpr double renderSeconds = 0.4;
    constexpr int numProbes = 12;

    /** A test signal with low and high partials, noise and a swell that drives the
        limiter: the same samples on every machine (no library random generator). */
    juce::AudioBuffer<float> makeInput (int channels, double fs)
    {
        const int length = (int) std::lround (renderSeconds * fs);
        juce::AudioBuffer<float> input (channels, length);
        std::uint32_t noise = 0x2545f491u;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / fs;
            const double swell = 0.25 + 0.9 * std::sin (juce::MathConstants<double>::pi * t / renderSeconds);

            for (int c = 0; c < channels; ++c)
            {
                noise = noise * 1664525u + 1013904223u;
                const double white = ((double) (noise >> 8) / (double) (1u << 24)) * 2.0 - 1.0;
                const double tone = 0.55 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 27.5 * c) * t)
                                  + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1870.0 * t + c)
                                  + 0.04 * white;
                input.setSample (c, i, (float) (swell * tone));
            }
        }

        return input;
    }

    void apply (PedalsZevraAudioProcessor& processor, const std::vector<Assignment>& assignments)
    {
        for (const auto& a : assignments)
        {
            auto* parameter = processor.getValueTreeState().getParameter (a.id);
            ASSERT_NE (parameter, nullptr) << a.id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (a.value));
        }
    }

    /** What the render tool does, with the middle assignments made between two blocks. */
    juce::AudioBuffer<float> render (const RenderCase& renderCase, double fs, int blockSize)
    {
        auto audio = makeInput (renderCase.channels, fs);
        const int channels = renderCase.channels;
        const int length = audio.getNumSamples();

        PedalsZevraAudioProcessor processor;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_TRUE (processor.setBusesLayout (layout));

        apply (processor, renderCase.atStart);
        processor.setPlayConfigDetails (channels, channels, fs, blockSize);
        processor.prepareToPlay (fs, blockSize);

        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        bool middleApplied = false;

        for (int position = 0; position < length; position += blockSize)
        {
            if (! middleApplied && position >= length / 2)
            {
                apply (processor, renderCase.atMiddle);
                middleApplied = true;
            }

            const int count = std::min (blockSize, length - position);
            block.setSize (channels, count, false, false, true);

            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, audio, c, position, count);

            processor.processBlock (block, midi);

            for (int c = 0; c < channels; ++c)
                audio.copyFrom (c, position, block, c, 0, count);
        }

        processor.releaseResources();
        return audio;
    }

    /** FNV-1a over the float bits, channel after channel. */
    std::uint64_t hashOf (const juce::AudioBuffer<float>& audio)
    {
        std::uint64_t hash = 14695981039346656037ull;

        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*> (audio.getReadPointer (c));

            for (size_t i = 0; i < (size_t) audio.getNumSamples() * sizeof (float); ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        }

        return hash;
    }

    /** Samples of the last channel at fixed fractions of the length, for a readable diff. */
    std::vector<float> probesOf (const juce::AudioBuffer<float>& audio)
    {
        std::vector<float> probes;
        const int c = audio.getNumChannels() - 1;

        for (int k = 0; k < numProbes; ++k)
            probes.push_back (audio.getSample (c, (int) ((juce::int64) audio.getNumSamples() * (2 * k + 1) / (2 * numProbes))));

        return probes;
    }

    juce::String renderKey (const RenderCase& renderCase, double fs, int blockSize)
    {
        return juce::String (renderCase.name) + "@" + juce::String ((int) fs) + "/" + juce::String (blockSize);
    }

    juce::File referenceFolder()
    {
        return juce::File (ZEVRA_SOURCE_DIR).getChildFile ("tests/behaviour/references");
    }

    bool recording()
    {
        return std::getenv ("ZEVRA_RECORD_BEHAVIOUR") != nullptr;
    }

    juce::String formatLine (const juce::String& key, std::uint64_t hash, const std::vector<float>& probes)
    {
        char hex[32];
        std::snprintf (hex, sizeof (hex), "%016llx", (unsigned long long) hash);
        juce::String line = key + " " + juce::String (hex);

        for (auto p : probes)
        {
            char text[32];
            std::snprintf (text, sizeof (text), " %.9g", (double) p);
            line << text;
        }

        return line;
    }

    /** The chunk and the preset file after a fixed series of user actions. */
    struct StoredBytes
    {
        juce::MemoryBlock chunk, preset;
    };

    void setParameter (PedalsZevraAudioProcessor& processor, const char* id, float value)
    {
        apply (processor, { { id, value } });
    }

    /** Past the window after a slot operation in which parameter changes are not tracked. */
    void waitOutTrackingWindow (PedalsZevraAudioProcessor& processor)
    {
        zevra_test::stepPastTrackingWindows (processor);
        processor.handleUpdateNowIfNeeded();
    }

    StoredBytes storedBytesAfterSlotOperations()
    {
        StoredBytes result;
        PedalsZevraAudioProcessor processor;
        processor.handleUpdateNowIfNeeded();

        setParameter (processor, "zevraDrive", 7.25f);
        setParameter (processor, "hpfHz", 180.0f);
        setParameter (processor, "limiterButton", 1.0f);
        processor.setSlotPresetName (0, "User/Alpha");

        processor.selectSlotB();
        waitOutTrackingWindow (processor);
        setParameter (processor, "zevraSwitch", 1.0f);
        setParameter (processor, "globalMix", 65.0f);
        setParameter (processor, "msDelayForPhase", 1.5f);
        setParameter (processor, "wetPolarity", 1.0f);

        processor.copySlot (1, 0);
        waitOutTrackingWindow (processor);
        processor.selectSlotA();
        waitOutTrackingWindow (processor);
        setParameter (processor, "outputGain", -3.5f);
        setParameter (processor, "bypassOn", 1.0f);
        processor.setShortcutsEnabled (false);
        processor.resetSlotToDefault (1);
        waitOutTrackingWindow (processor);

        processor.getStateInformation (result.chunk);

        auto* presets = processor.getPresetManager();
        EXPECT_NE (presets, nullptr);

        if (presets != nullptr)
        {
            const auto file = presets->getUserPresetFile ("Behaviour Reference");
            EXPECT_TRUE (presets->savePreset (file));
            file.loadFileAsData (result.preset);
            file.deleteFile();
        }

        return result;
    }

    void expectSameBytes (const juce::MemoryBlock& actual, const juce::String& referenceName)
    {
        const auto file = referenceFolder().getChildFile (referenceName);

        if (recording())
        {
            ASSERT_TRUE (file.replaceWithData (actual.getData(), actual.getSize()));
            return;
        }

        juce::MemoryBlock expected;
        ASSERT_TRUE (file.loadFileAsData (expected)) << file.getFullPathName();
        EXPECT_EQ (actual.getSize(), expected.getSize()) << referenceName;
        EXPECT_TRUE (actual == expected) << referenceName << " differs; got:\n"
                                         << actual.toString().substring (0, 4000);
    }
}

//==============================================================================
TEST (BehaviourReference, RendersMatchTheRecordedOutputSampleForSample)
{
    const auto file = referenceFolder().getChildFile ("renders.txt");
    juce::StringArray expectedLines;

    if (! recording())
    {
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        expectedLines.addLines (file.loadFileAsString());
        expectedLines.removeEmptyStrings();
    }

    juce::StringArray actualLines;

    for (const auto& renderCase : renderCases())
        for (auto fs : sampleRates)
            for (auto blockSize : blockSizes)
            {
                const auto audio = render (renderCase, fs, blockSize);
                const auto key = renderKey (renderCase, fs, blockSize);
                const auto line = formatLine (key, hashOf (audio), probesOf (audio));
                actualLines.add (line);

                if (recording())
                    continue;

                juce::String reference;

                for (const auto& candidate : expectedLines)
                    if (candidate.startsWith (key + " "))
                        reference = candidate;

                EXPECT_EQ (line, reference) << "render " << key << " changed (hash, then samples at fixed positions)";
            }

    if (recording())
        ASSERT_TRUE (file.replaceWithText (actualLines.joinIntoString ("\n") + "\n"));
    else
        EXPECT_EQ (actualLines.size(), expectedLines.size());
}

TEST (BehaviourReference, HostChunkAndPresetFileMatchTheRecordedBytes)
{
    const auto stored = storedBytesAfterSlotOperations();
    expectSameBytes (stored.chunk, "slot_operations_chunk.bin");
    expectSameBytes (stored.preset, "saved_preset.kiv");
}
