#pragma once

#include <gtest/gtest.h>

#include "common/TestSignals.h"
#include "engine/ZevraSignalChain.h"

namespace engine_test
{
    /** A signal chain driven the way the processor drives it: prepared for two
        channels, reset to the settings, then fed host blocks with the settings of
        the moment. */
    class ChainRig
    {
    public:
        explicit ChainRig (double sampleRateIn = 44100.0, int maxBlockIn = 512, const ChainSettings& settingsIn = {},
                           bool settled = true)
            : settings (settingsIn), sampleRate (sampleRateIn), maxBlock (maxBlockIn)
        {
            prepare();

            // A fresh gain stage fades in from silence; a second preparation starts every
            // ramp where it ends.
            if (settled)
                prepare();
        }

        void prepare()
        {
            chain.prepare (sampleRate, maxBlock, 2);
            chain.reset (settings);
        }

        /** Processes buffer in place, in host blocks of blockSize samples. */
        void process (juce::AudioBuffer<float>& buffer, int blockSize = 512)
        {
            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const int len = std::min (blockSize, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
                chain.process (view, len, settings);
            }
        }

        juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize = 512)
        {
            juce::AudioBuffer<float> output (input);
            process (output, blockSize);
            return output;
        }

        ChainSettings settings;
        double sampleRate;
        int maxBlock;
        ZevraSignalChain chain;
    };
}
