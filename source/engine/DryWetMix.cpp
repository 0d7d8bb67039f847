/*
 * Blends each sub-block's processed signal back toward the dry copy taken by captureDry, using a
 * wet weight of mix times bypass, both smoothed over smootherSteps. prepare sizes the copy, reset
 * snaps both values and setTargets starts ramps. process must follow captureDry with the same ch
 * and len, within the prepared size.
 */
#include "engine/DryWetMix.h"

namespace
{
    float bypassTarget (const ChainSettings& settings) noexcept
    {
        // Bypass drives the weight to 0, where the output equals the dry copy.
        return settings.bypassed ? 0.0f : 1.0f;
    }
}

void DryWetMix::prepare (int numChannels, int maxSamples)
{
    dryBuffer.setSize (numChannels, maxSamples, false, false, true);
}

void DryWetMix::reset (const ChainSettings& settings, int smootherSteps) noexcept
{
    mixSmoother.reset (smootherSteps);
    mixSmoother.setCurrentAndTargetValue (settings.wetShare);
    bypassSmoother.reset (smootherSteps);
    bypassSmoother.setCurrentAndTargetValue (bypassTarget (settings));
}

void DryWetMix::setTargets (const ChainSettings& settings) noexcept
{
    mixSmoother.setTargetValue (settings.wetShare);
    bypassSmoother.setTargetValue (bypassTarget (settings));
}

void DryWetMix::captureDry (juce::dsp::AudioBlock<float> view, int ch, int len) noexcept
{
    for (int c = 0; c < ch; ++c)
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (c), view.getChannelPointer ((size_t) c), len);
}

void DryWetMix::process (juce::dsp::AudioBlock<float> view, int ch, int len) noexcept
{
    if (isRamping())
    {
        for (int i = 0; i < len; ++i)
        {
            // While either value ramps, the weight advances per sample: mix 0.5 and bypass 1 give
            // a weight of 0.5, so dry 0.2 and wet 0.6 become 0.4.
            const float m = juce::jlimit (0.0f, 1.0f, mixSmoother.getNextValue());
            const float b = juce::jlimit (0.0f, 1.0f, bypassSmoother.getNextValue());
            const float w = juce::jlimit (0.0f, 1.0f, m * b);

            for (int c = 0; c < ch; ++c)
            {
                const float dry = dryBuffer.getSample (c, i);
                auto* out = view.getChannelPointer ((size_t) c);
                out[i] = dry + (out[i] - dry) * w;
            }
        }

        return;
    }

    // At rest a single weight serves the whole sub-block; skip still advances the smoothers by
    // len.
    mixSmoother.skip (len);
    bypassSmoother.skip (len);
    const float w = juce::jlimit (0.0f, 1.0f, bypassSmoother.getCurrentValue() * mixSmoother.getCurrentValue());

    for (int c = 0; c < ch; ++c)
    {
        const auto* dry = dryBuffer.getReadPointer (c);
        auto* out = view.getChannelPointer ((size_t) c);

        for (int i = 0; i < len; ++i)
            out[i] = dry[i] + (out[i] - dry[i]) * w;
    }
}
