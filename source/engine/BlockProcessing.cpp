/*
 * Each block currently only zeroes non-finite samples in up to two channels, activates the meters
 * and stamps the time of the last audio call. Empty blocks skip the zeroing, and missing
 * parameters or an unprepared processor return early after the same steps.
 */
#include "engine/PluginProcessor.h"

#include <cmath>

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
    // Stored in seconds, with relaxed ordering.
    lastAudioTime.store (juce::Time::getMillisecondCounterHiRes() * 0.001, std::memory_order_relaxed);
}

void PedalsZevraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // Channels past the second are left as they are.
    const int ch = std::min (buffer.getNumChannels(), 2);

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

    // The signal chain proper is added on top of these guards.
    sanitiseBuffer (buffer, ch, n);
    activateMetersIfAudible();
    stampLastAudioTime();
}
