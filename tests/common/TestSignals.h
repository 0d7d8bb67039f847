/*
 * Makes the buffers that the engine and processor tests feed in, and measures what comes out. It
 * covers sine, seeded noise, silence and joining two buffers, checks for non-finite samples and
 * the largest difference, and searches for the fractional delay that best maps one signal onto
 * another.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

/** Test signals and measurements shared by the engine and processor tests. */
namespace engine_test
{
    // Every channel gets the same sine, starting at phase 0 on sample 0: at 48000 Hz, a 12000 Hz
    // tone runs about 0, A, 0, -A.
    inline juce::AudioBuffer<float> makeSine (int channels, int numSamples, double sampleRate, double hz, float amplitude)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));

        return buffer;
    }

    // Each sample is amplitude times a value in [-1, 1), drawn from one generator channel after
    // channel. Channels therefore differ, while the same seed always gives the same buffer.
    inline juce::AudioBuffer<float> makeNoise (int channels, int numSamples, float amplitude, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, numSamples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return buffer;
    }

    inline juce::AudioBuffer<float> makeSilence (int channels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        // A new AudioBuffer's samples are not zeroed, so clearing is needed.
        buffer.clear();
        return buffer;
    }

    /** Appends b after a, channel by channel. */
    inline juce::AudioBuffer<float> concatenate (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The channel count is taken from a, so b needs at least as many channels.
        juce::AudioBuffer<float> out (a.getNumChannels(), a.getNumSamples() + b.getNumSamples());

        for (int c = 0; c < a.getNumChannels(); ++c)
        {
            out.copyFrom (c, 0, a, c, 0, a.getNumSamples());
            out.copyFrom (c, a.getNumSamples(), b, c, 0, b.getNumSamples());
        }

        return out;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }

    /** The largest difference between two buffers over channels and the sample range. */
    inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                int start = 0, int end = -1)
    {
        // An end of -1 means a's length; b must be at least as long as the range, and only the
        // channels both buffers share are compared.
        if (end < 0)
            end = a.getNumSamples();

        float worst = 0.0f;

        for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = start; i < end; ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return worst;
    }

    struct DelayFit
    {
        // These defaults remain when no delay is tried, as with a negative maxDelay.
        double delay = -1.0;     // samples
        double rmsError = 1.0e9; // of the best fit
    };

    /** Finds the constant, linearly interpolated delay d that best turns wet into out over
        samples start..end-1: out[i] = (1 - f) wet[i - k] + f wet[i - k - 1], d = k + f.
        Samples before the start of wet count as silence. */
    inline DelayFit fitConstantDelay (const float* wet, const float* out, int start, int end, int maxDelay)
    {
        auto at = [wet] (int i) { return i >= 0 ? (double) wet[i] : 0.0; };
        DelayFit best;

        // For each whole delay k, f is the least-squares value sum((out - a)(b - a)) / sum((b -
        // a)^2), clamped to 0..1. A flat wet signal over the window makes the divisor 0, and f is
        // then 0.
        for (int k = 0; k <= maxDelay; ++k)
        {
            double num = 0.0, den = 0.0;

            for (int i = start; i < end; ++i)
            {
                const double a = at (i - k), b = at (i - k - 1);
                num += (out[i] - a) * (b - a);
                den += (b - a) * (b - a);
            }

            const double f = den > 0.0 ? juce::jlimit (0.0, 1.0, num / den) : 0.0;
            double error = 0.0;

            for (int i = start; i < end; ++i)
            {
                const double a = at (i - k), b = at (i - k - 1);
                const double e = out[i] - (a + f * (b - a));
                error += e * e;
            }

            error = std::sqrt (error / (end - start));

            // The strict comparison keeps the smallest k on ties. With out[i] = 0.5 wet[i - 2] +
            // 0.5 wet[i - 3], k = 2 gives f = 0.5 and zero error, so the delay is 2.5.
            if (error < best.rmsError)
                best = { k + f, error };
        }

        return best;
    }
}
