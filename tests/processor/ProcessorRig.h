#pragma once

#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace engine_test
{
    using ParameterList = std::vector<std::pair<const char*, float>>;

    /** Every parameter at its default, so a test does not depend on whatever preset the
        preset folder happens to hold. */
    inline ParameterList defaultParameters()
    {
        return { { "bypassOn", 0.0f }, { "inputGain", 0.0f }, { "outputGain", 0.0f },
                 { "zevraDrive", 5.0f }, { "zevraSwitch", 0.0f }, { "zevraLevel", 0.0f },
                 { "limiterButton", 0.0f }, { "channelMode", 0.0f }, { "hpfHz", 10.0f },
                 { "lpfHz", 20000.0f }, { "filterButton", 0.0f }, { "wetPolarity", 0.0f },
                 { "msDelayForPhase", 0.0f }, { "globalMix", 100.0f } };
    }

    /** A processor driven the way a host drives it: rate and block size first, then
        prepareToPlay, then blocks of audio. */
    class Rig
    {
    public:
        explicit Rig (double sampleRateIn = 44100.0, int maxBlockIn = 512, const ParameterList& settings = {},
                      bool settled = true)
            : sampleRate (sampleRateIn), maxBlock (maxBlockIn)
        {
            processor = std::make_unique<PedalsZevraAudioProcessor>();
            processor->handleUpdateNowIfNeeded();

            for (const auto& [id, value] : defaultParameters())
                set (id, value);

            for (const auto& [id, value] : settings)
                set (id, value);

            if (settled)
                prepareSettled();
            else
                prepareOnce();
        }

        /** Sets a parameter to a real (not normalised) value, as the host or editor would. */
        void set (const char* id, float value)
        {
            auto* parameter = processor->apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        /** Prepares twice: a fresh gain stage fades in from silence after the first
            preparation, the second one starts every ramp where it ends. */
        void prepareSettled()
        {
            prepareOnce();
            processor->prepareToPlay (sampleRate, maxBlock);
        }

        /** Prepares the way a host does the first time: the wet gains start from silence. */
        void prepareOnce()
        {
            processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
            processor->prepareToPlay (sampleRate, maxBlock);
        }

        /** Processes buffer in place, in host blocks of blockSize samples. */
        void process (juce::AudioBuffer<float>& buffer, int blockSize = 512)
        {
            juce::MidiBuffer midi;

            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const int len = std::min (blockSize, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
                processor->processBlock (view, midi);
            }
        }

        juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize = 512)
        {
            juce::AudioBuffer<float> output (input);
            process (output, blockSize);
            return output;
        }

        PedalsZevraAudioProcessor* operator->() const { return processor.get(); }

        double sampleRate;
        int maxBlock;
        std::unique_ptr<PedalsZevraAudioProcessor> processor;
    };

    inline juce::AudioBuffer<float> makeSine (int channels, int numSamples, double sampleRate, double hz, float amplitude)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));

        return buffer;
    }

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
        buffer.clear();
        return buffer;
    }

    /** Appends b after a, channel by channel. */
    inline juce::AudioBuffer<float> concatenate (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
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

            if (error < best.rmsError)
                best = { k + f, error };
        }

        return best;
    }
}
