// The chain's own filter and delay line do what the framework's classes do, to the bit:
// they exist only to be faster. Each is run beside the framework's class on the same
// noise while its settings move, in blocks of changing length.

#include <gtest/gtest.h>

#include "common/TestSignals.h"
#include "engine/LinearDelayLine.h"
#include "engine/TptStateVariableFilter.h"

#include <cstring>

using namespace engine_test;

namespace
{
    const int blockLengths[] = { 1, 32, 128, 7, 128, 100, 3 };

    int blockLength (int k)   { return blockLengths[(size_t) k % std::size (blockLengths)]; }

    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }
}

TEST (FrameworkEquivalence, HighThenLowPassMatchesTheFrameworksFilters)
{
    const struct { double fs; float highPass, lowPass, movedHighPass, movedLowPass; } cases[] = {
        { 44100.0, 10.0f, 20000.0f, 800.0f, 2500.0f },
        { 96000.0, 220.0f, 4500.0f, 10.0f, 40000.0f },
        { 8000.0, 10.0f, 3920.0f, 3000.0f, 50.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fs) + " Hz");
        const juce::dsp::ProcessSpec spec { c.fs, 512, 2 };

        TptStateVariableFilter highPass, lowPass;
        juce::dsp::StateVariableTPTFilter<float> frameworkHighPass, frameworkLowPass;

        for (auto* f : { &highPass, &lowPass })
            f->prepare (spec);

        for (auto* f : { &frameworkHighPass, &frameworkLowPass })
            f->prepare (spec);

        highPass.setType (TptStateVariableFilter::Type::highpass);
        frameworkHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowPass.setType (TptStateVariableFilter::Type::lowpass);
        frameworkLowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

        for (auto* f : { &highPass, &lowPass })
            f->setResonance (0.707f);

        for (auto* f : { &frameworkHighPass, &frameworkLowPass })
            f->setResonance (0.707f);

        for (int channels = 1; channels <= 2; ++channels)
        {
            auto ours = makeNoise (channels, 4000, 0.8f, 3);
            auto theirs = ours;
            int start = 0;

            for (int k = 0; start < ours.getNumSamples(); ++k)
            {
                // Cut-offs move halfway through, as a ramp or a new setting would move them.
                const bool moved = start > 2000;
                highPass.setCutoffFrequency (moved ? c.movedHighPass : c.highPass);
                frameworkHighPass.setCutoffFrequency (moved ? c.movedHighPass : c.highPass);
                lowPass.setCutoffFrequency (juce::jmin (moved ? c.movedLowPass : c.lowPass, (float) c.fs * 0.49f));
                frameworkLowPass.setCutoffFrequency (juce::jmin (moved ? c.movedLowPass : c.lowPass, (float) c.fs * 0.49f));

                const int len = juce::jmin (blockLength (k), ours.getNumSamples() - start);
                juce::dsp::AudioBlock<float> ourBlock (ours), theirBlock (theirs);
                TptStateVariableFilter::processHighThenLowPass (highPass, lowPass, ourBlock.getSubBlock ((size_t) start, (size_t) len));

                auto theirSubBlock = theirBlock.getSubBlock ((size_t) start, (size_t) len);
                const juce::dsp::ProcessContextReplacing<float> context (theirSubBlock);
                frameworkHighPass.process (context);
                frameworkLowPass.process (context);
                start += len;
            }

            EXPECT_TRUE (sameBits (ours, theirs)) << channels << " channel(s)";
        }
    }
}

TEST (FrameworkEquivalence, DelayLineMatchesTheFrameworksLinearLine)
{
    // The delays a ramp passes through: whole, fractional, zero and the longest.
    const float delays[] = { 0.0f, 0.441f, 17.0f, 264.6f, 265.0f, 120.25f, 0.0f, 3.5f };
    const int maxDelay = 265;

    LinearDelayLine line;
    line.prepare (maxDelay, 128);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> framework (8192);
    framework.prepare ({ 44100.0, 128, 2 });

    // Long enough for the history to move back to the front of the line several times.
    auto ours = makeNoise (2, 20000, 0.8f, 4);
    auto theirs = ours;

    for (int start = 0, k = 0; start < ours.getNumSamples(); ++k)
    {
        const int len = juce::jmin (blockLength (k), ours.getNumSamples() - start);
        const float delay = delays[(size_t) (k / 5) % std::size (delays)];
        line.setDelay (delay);
        framework.setDelay (delay);

        // Mono blocks now and then: the second channel keeps its history meanwhile.
        const int channels = k % 11 == 0 ? 1 : 2;

        for (int c = 0; c < channels; ++c)
        {
            line.process (c, ours.getWritePointer (c) + start, len);

            auto* data = theirs.getWritePointer (c) + start;

            for (int i = 0; i < len; ++i)
            {
                framework.pushSample (c, data[i]);
                data[i] = framework.popSample (c);
            }
        }

        start += len;
    }

    EXPECT_TRUE (sameBits (ours, theirs));
}
