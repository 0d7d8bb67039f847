#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainSettings.h"
#include "engine/ChainTiming.h"
#include "engine/PedalEngine.h"
#include "engine/TptStateVariableFilter.h"

/**
    The high-pass and low-pass filters before or after the pedal. Rather than moving
    filters around, two complete chains are kept, each with its own filters and pedal:
    pre-pedal (high-pass, low-pass, pedal) and post-pedal (pedal, high-pass, low-pass).
    Only the selected chain runs; when the selection changes both run for one
    smoother length and their outputs are crossfaded.
*/
class FilterChains
{
public:
    FilterChains() = default;

    /** Prepares the pedals and filters and sizes the crossfade buffers; allocates. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Snaps to the settings: pedals and filters cleared, cut-offs and placement without a ramp. */
    void reset (const ChainSettings& settings, float sampleRate, int smootherSteps);

    /** The block's targets: a placement change resets the chain that takes over. */
    void setTargets (const ChainSettings& settings, float sampleRate);

    bool isRamping() const noexcept;

    /** Runs the selected chain, or both with the crossfade, on ch channels of len samples in place. */
    void process (juce::dsp::AudioBlock<float> view, int ch, int len);

    /** The one limit every cut-off passes: 10..20000 Hz, and at most 0.49 fs. */
    static float clampCutoff (float hz, float sampleRate) noexcept;

    //==============================================================================
    PedalEngine prePedal, postPedal;
    TptStateVariableFilter preHighPass, preLowPass, postHighPass, postLowPass;
    juce::SmoothedValue<float> hpfSmoother, lpfSmoother, placementSmoother;
    bool filtersPostPedal = false;
    float lastHpfCutoff = 10.0f, lastLpfCutoff = 20000.0f;
    float crossfadeRamp[kRestingSubBlockLength] {};
    juce::AudioBuffer<float> preChainBuffer, postChainBuffer;

private:
    void runPreChain (juce::dsp::AudioBlock<float> block);
    void runPostChain (juce::dsp::AudioBlock<float> block);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterChains)
};
