#include "plugin/BlockProcessing.h"
#include "engine/MeterBallistics.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstring>

void sanitiseBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto* data = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}

void PedalsZevraAudioProcessor::stampLastAudioTime()
{
    lastAudioTime.store (meterClockSeconds(), std::memory_order_relaxed);
}

namespace
{
    using Processor = PedalsZevraAudioProcessor;

    //==============================================================================
    void pollPlayHead (Processor& p, int n)
    {
        if (p.playHeadPollInterval < 1)
            return;

        p.playHeadPollCountdown -= n;

        if (p.playHeadPollCountdown > 0)
            return;

        p.playHeadPollCountdown += p.playHeadPollInterval;

        if (p.playHeadPollCountdown < 0)
            p.playHeadPollCountdown = p.playHeadPollInterval;

        bool playing = false;

        if (auto* playHead = p.getPlayHead())
            if (const auto position = playHead->getPosition())
                playing = position->getIsPlaying() || position->getIsRecording();

        p.hostIsPlaying.store (playing, std::memory_order_relaxed);
    }

    /** The largest magnitude in a channel, or a negative number when the channel holds a
        NaN or an infinity. Every sample is checked: a vectorised float min/max scan can miss
        a NaN. For non-negative floats the order of the bit patterns is the order of the
        values, and every non-finite value lies above the largest finite one, so a single
        integer maximum (which the compiler vectorises) answers both questions exactly. */
    float channelMagnitude (const float* data, int n) noexcept
    {
        juce::uint32 largest = 0;

        for (int i = 0; i < n; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            largest = std::max (largest, bits & 0x7fffffffu);
        }

        if (largest >= 0x7f800000u)
            return -1.0f;

        float magnitude;
        std::memcpy (&magnitude, &largest, sizeof (magnitude));
        return magnitude;
    }

    /** Cleans non-finite samples of the first ch channels and returns the largest remaining
        magnitude times scale (scale is a gain, never negative). */
    float cleanAndMeasure (juce::AudioBuffer<float>& buffer, int ch, int n, float scale) noexcept
    {
        float peak = 0.0f;

        for (int c = 0; c < ch; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            float magnitude = channelMagnitude (data, n);

            if (magnitude < 0.0f)
            {
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (data[i]))
                        data[i] = 0.0f;

                magnitude = channelMagnitude (data, n);
            }

            peak = std::max (peak, magnitude);
        }

        return scale * peak;
    }

    void feedInputMeter (Processor& p, float peak, double fs, int n)
    {
        float level = p.inputMeterLevel.load (std::memory_order_relaxed);
        float position = p.inputMeterPosition.load (std::memory_order_relaxed);
        updateMeterBallistics (level, position, peak, fs, n);
        p.inputMeterLevel.store (level, std::memory_order_relaxed);
        p.inputMeterPosition.store (position, std::memory_order_relaxed);
    }

    void finishBlock (Processor& p, const juce::AudioBuffer<float>& buffer, float inputPeak, double fs, int n)
    {
        feedInputMeter (p, inputPeak, fs, n);
        p.updateOutputMeter (buffer);
        p.activateMetersIfAudible();
        p.stampLastAudioTime();
    }

}

//==============================================================================
//==============================================================================
void PedalsZevraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ch = std::min (buffer.getNumChannels(), 2);
    const double fs = workingSampleRate (getSampleRate());

    if (n < 1 || ch < 1)
    {
        activateMetersIfAudible();
        stampLastAudioTime();
        return;
    }

    if (! allParametersPresent || ! isPrepared)
    {
        sanitiseBuffer (buffer, ch, n);
        activateMetersIfAudible();
        stampLastAudioTime();
        return;
    }

    pollPlayHead (*this, n);

    const auto settings = readChainSettings();
    const float inputGain = juce::Decibels::decibelsToGain (settings.inputGainDb);

    // While a state or preset is being applied the parameters are in flux: pass the audio
    // through, but keep the meters alive.
    if (isLoadingState.load (std::memory_order_relaxed))
    {
        finishBlock (*this, buffer, cleanAndMeasure (buffer, ch, n, inputGain), fs, n);
        return;
    }

    // The input meter shows the input after the gain target, not after its ramp.
    const float inputPeak = inputGain * cleanAndMeasure (buffer, ch, n, 1.0f);

    chain.process (buffer, n, settings);

    finishBlock (*this, buffer, inputPeak, fs, n);
}
