#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainSettings.h"
#include "engine/ChainTiming.h"
#include "engine/DryWetMix.h"
#include "engine/FilterChains.h"
#include "engine/PeakLimiter.h"
#include "engine/PhaseDelay.h"

/**
    ZEVRA's whole signal path for one or two channels, in this order per sub-block:
    dry copy, input gain, the filter chains with the pedals, the pedal's level,
    output gain, limiter, phase delay, polarity, and the dry/wet mix with bypass.

    The owner reads the parameters into a ChainSettings once per block. Ramps and
    crossfades carry over from block to block; each block is cut into sub-blocks of
    128 samples at rest and 32 while a smoother ramps, so that the block-rate values
    (filter cut-offs, the delay time) follow their ramps.

    Allocates in prepare only; process allocates nothing and takes no lock.
*/
class ZevraSignalChain
{
public:
    ZevraSignalChain() = default;

    /** Sizes every stage for the rate (see workingSampleRate), the largest block
        (64 when not above 0) and up to numChannels channels. Call reset next. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    /** Starts over from the settings: filters, pedals, limiter and delay line cleared,
        every smoother snapped. The gain stages glide from their previous gains (from
        silence after the first prepare), so a fresh chain fades in. */
    void reset (const ChainSettings& settings);

    /** Processes the first min (2, channels) channels of numSamples samples in place.
        Does nothing before prepare and reset. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ChainSettings& settings) noexcept;

    /** True while a smoother that sets the sub-block length still ramps. */
    bool isRamping() const noexcept;

    //==============================================================================
    FilterChains filters;
    juce::dsp::Gain<float> inputGainDsp, levelGainDsp, outputGainDsp;
    PeakLimiter limiter;
    PhaseDelay phaseDelay;
    DryWetMix mix;
    int preparedMaxBlockSize = 0;

private:
    void setTargets (const ChainSettings& settings) noexcept;
    void setGainTargets (const ChainSettings& settings) noexcept;
    void processSubBlock (juce::dsp::AudioBlock<float> view, int ch, int len, bool linked) noexcept;

    double sampleRate = 44100.0;
    bool isPrepared = false, hasSettings = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZevraSignalChain)
};
