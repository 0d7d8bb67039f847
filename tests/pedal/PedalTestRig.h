#pragma once

#include "engine/PedalEngine.h"

#include <algorithm>
#include <vector>

// Small helpers shared by the pedal tests: an engine is prepared the way the
// processor does it (drive and requested voicing written first) and fed mono
// runs of samples in calls of a chosen length.
namespace pedal_test
{
    inline juce::dsp::ProcessSpec makeSpec (double sampleRate, int channels)
    {
        return { sampleRate, 512, (juce::uint32) channels };
    }

    inline void prepareEngine (PedalEngine& engine, double sampleRate, int mode, float drive, int channels = 1)
    {
        engine.drive = drive;
        engine.requestedMode = mode;
        engine.prepare (makeSpec (sampleRate, channels));
    }

    inline void processMono (PedalEngine& engine, float* samples, int numSamples, int blockSize)
    {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto count = std::min (blockSize, numSamples - start);
            float* channels[] = { samples + start };
            juce::dsp::AudioBlock<float> block (channels, 1, (size_t) count);
            engine.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    inline std::vector<float> processed (PedalEngine& engine, std::vector<float> signal, int blockSize = 64)
    {
        processMono (engine, signal.data(), (int) signal.size(), blockSize);
        return signal;
    }

    /** Deterministic white noise in -amplitude..amplitude. */
    inline std::vector<float> noise (int numSamples, float amplitude, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        std::vector<float> samples ((size_t) numSamples);

        for (auto& s : samples)
            s = (random.nextFloat() * 2.0f - 1.0f) * amplitude;

        return samples;
    }

    inline std::vector<float> slice (const std::vector<float>& samples, int start, int count)
    {
        return { samples.begin() + start, samples.begin() + start + count };
    }
}
