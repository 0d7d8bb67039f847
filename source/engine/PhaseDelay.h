#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainSettings.h"
#include "engine/LinearDelayLine.h"

/**
    Aligns the wet signal with the dry one: a delay of up to 6 ms, linearly
    interpolated, that glides to a new time in steps of one sub-block, followed by
    a polarity flip that ramps through silence.
*/
class PhaseDelay
{
public:
    PhaseDelay() = default;

    /** The longest delay the line ever holds; the usable maximum is 6 ms at the working rate. */
    static constexpr int kLineCapacitySamples = 8192;

    /** The longest delay at a rate: 6 ms, rounded up, within the line's capacity. */
    static int maxDelaySamplesAt (float sampleRate) noexcept;

    /** Prepares the line and the polarity gain; allocates. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the line; the delay snaps to the settings and the polarity glides to them. */
    void reset (const ChainSettings& settings, float sampleRate, int smootherSteps, double rampSeconds);

    void setTargets (const ChainSettings& settings, float sampleRate) noexcept;

    bool isRamping() const noexcept   { return phaseDelaySmoother.isSmoothing(); }

    /** The delay of ch channels of len samples, in place; one delay time per call. */
    void processDelay (juce::dsp::AudioBlock<float> view, int ch, int len) noexcept;

    /** The polarity flip (or its ramp), in place. */
    void processPolarity (juce::dsp::AudioBlock<float> view) noexcept;

    /** The delay in samples for a time in ms: 0..maxPhaseDelaySamples. */
    float delaySamplesFor (float milliseconds, float sampleRate) const noexcept;

    //==============================================================================
    LinearDelayLine phaseDelayLine;
    int maxPhaseDelaySamples = 0;
    juce::SmoothedValue<float> phaseDelaySmoother;
    juce::dsp::Gain<float> polarityGainDsp;

private:
    float clampDelaySamples (float samples) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaseDelay)
};
