#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainSettings.h"

/**
    The global dry/wet mix, which is also the plug-in's own bypass: the wet share is
    the mix times the bypass ramp, so bypassing fades to the untouched input. The dry
    signal is each sub-block's input, kept before any processing.
*/
class DryWetMix
{
public:
    DryWetMix() = default;

    /** Sizes the dry copy for up to numChannels channels of maxSamples; allocates. */
    void prepare (int numChannels, int maxSamples);

    /** Snaps the mix and the bypass to the settings, without a ramp. */
    void reset (const ChainSettings& settings, int smootherSteps) noexcept;

    void setTargets (const ChainSettings& settings) noexcept;

    bool isRamping() const noexcept   { return mixSmoother.isSmoothing() || bypassSmoother.isSmoothing(); }

    /** Keeps ch channels of len samples as the dry signal of the coming sub-block. */
    void captureDry (juce::dsp::AudioBlock<float> view, int ch, int len) noexcept;

    /** Blends the dry copy with the wet view, writing the view. */
    void process (juce::dsp::AudioBlock<float> view, int ch, int len) noexcept;

    //==============================================================================
    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float> mixSmoother, bypassSmoother;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetMix)
};
