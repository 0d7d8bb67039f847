/*
 * Aligns the wet signal in two steps per sub-block: an interpolating delay line, then a polarity
 * gain. prepare sizes the line for 6 ms at the prepared rate. reset sets the upper delay bound,
 * clears the line and snaps the delay smoother. setTargets retargets the smoother and the polarity
 * gain once per block.
 */
#include "engine/PhaseDelay.h"

namespace
{
    // At 44.1 kHz this gives 44100 × 0.006 = 264.6, which rounds up to 265 samples.
    constexpr float kLongestDelaySeconds = 0.006f;
}

// The clamp keeps very high rates within the line's 8192 samples, and a rate of zero or below
// gives 0.
int PhaseDelay::maxDelaySamplesAt (float sampleRate) noexcept
{
    return juce::jlimit (0, kLineCapacitySamples, (int) std::ceil (sampleRate * kLongestDelaySeconds));
}

void PhaseDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    phaseDelayLine.prepare (maxDelaySamplesAt ((float) spec.sampleRate), (int) spec.maximumBlockSize);
    polarityGainDsp.prepare (spec);
}

float PhaseDelay::clampDelaySamples (float samples) const noexcept
{
    // maxPhaseDelaySamples stays 0 until reset sets it, so before reset every delay clamps to 0
    // samples.
    return samples < 0.0f ? 0.0f : std::min (samples, (float) maxPhaseDelaySamples);
}

float PhaseDelay::delaySamplesFor (float milliseconds, float sampleRate) const noexcept
{
    // For example, 2.5 ms at 48 kHz is 0.0025 × 48000 = 120 samples, within the 288-sample bound
    // at that rate.
    return clampDelaySamples (milliseconds * 0.001f * sampleRate);
}

void PhaseDelay::reset (const ChainSettings& settings, float sampleRate, int smootherSteps, double rampSeconds)
{
    polarityGainDsp.setRampDurationSeconds (rampSeconds);
    polarityGainDsp.setGainLinear (settings.polarityInverted ? -1.0f : 1.0f);

    // The bound is recomputed here because reset is given the working rate, and clampDelaySamples
    // reads it on every call.
    maxPhaseDelaySamples = maxDelaySamplesAt (sampleRate);
    phaseDelayLine.reset();

    phaseDelaySmoother.reset (smootherSteps);
    // The step count is set before the value, and the value is snapped with no glide, so playback
    // starts at the stored delay.
    phaseDelaySmoother.setCurrentAndTargetValue (delaySamplesFor (settings.phaseDelayMs, sampleRate));
}

void PhaseDelay::setTargets (const ChainSettings& settings, float sampleRate) noexcept
{
    polarityGainDsp.setGainLinear (settings.polarityInverted ? -1.0f : 1.0f);

    const float delaySamples = delaySamplesFor (settings.phaseDelayMs, sampleRate);

    if (delaySamples != phaseDelaySmoother.getTargetValue())
        phaseDelaySmoother.setTargetValue (delaySamples);
}

void PhaseDelay::processDelay (juce::dsp::AudioBlock<float> view, int ch, int len) noexcept
{
    // One delay time serves the whole call: the first smoothed value is used, and the remaining
    // len - 1 steps are skipped so the smoother still advances one step per sample; a 32-sample
    // sub-block moves it 32 steps.
    float d = phaseDelaySmoother.getNextValue();

    if (len > 1)
        phaseDelaySmoother.skip (len - 1);

    phaseDelayLine.setDelay (clampDelaySamples (d));

    // Channel by channel: a mono block runs on a line prepared for two channels.
    for (int c = 0; c < ch; ++c)
        phaseDelayLine.process (c, view.getChannelPointer ((size_t) c), len);
}

void PhaseDelay::processPolarity (juce::dsp::AudioBlock<float> view) noexcept
{
    // At rest at +1 the gain would multiply every sample by 1.
    if (polarityGainDsp.isSmoothing() || polarityGainDsp.getGainLinear() != 1.0f)
        polarityGainDsp.process (juce::dsp::ProcessContextReplacing<float> (view));
}
