/*
 * Runs ZEVRA's whole chain. prepare sizes every stage at the working rate; reset snaps the stages
 * to a ChainSettings and marks the chain ready. process retargets every stage each block, picks
 * one sub-block length, and walks consecutive slices through processSubBlock. Gains and the mix
 * advance per sample within a slice, while filter cut-offs and the delay time take one value per
 * slice. process needs prepare and then reset; before that, it leaves the buffer as it is.
 */
#include "engine/ZevraSignalChain.h"

namespace
{
    using Block = juce::dsp::AudioBlock<float>;

    float decibelsToGain (float decibels) noexcept
    {
        return juce::Decibels::decibelsToGain (decibels);
    }

    /** A gain stage at rest at exactly 1 would multiply every sample by 1: skip it. */
    void applyGain (juce::dsp::Gain<float>& gain, Block view) noexcept
    {
        if (gain.isSmoothing() || gain.getGainLinear() != 1.0f)
            gain.process (juce::dsp::ProcessContextReplacing<float> (view));
    }
}

void ZevraSignalChain::prepare (double sampleRateIn, int maxBlockSize, int numChannels)
{
    // Both flags drop first, so any process call between this prepare and the next reset returns
    // without touching audio.
    isPrepared = hasSettings = false;
    sampleRate = workingSampleRate (sampleRateIn);
    // A block size of 0 or below falls back to 64, and the channel count is at least 1.
    const int block = maxBlockSize > 0 ? maxBlockSize : 64;
    const int channels = juce::jmax (1, numChannels);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) block, (juce::uint32) channels };
    filters.prepare (spec);
    phaseDelay.prepare (spec);
    mix.prepare (channels, kRestingSubBlockLength);

    for (auto* g : { &inputGainDsp, &levelGainDsp, &outputGainDsp })
        g->prepare (spec);

    preparedMaxBlockSize = std::max (1, block);
    isPrepared = true;
}

void ZevraSignalChain::reset (const ChainSettings& settings)
{
    // A reset before prepare is ignored, and hasSettings stays false.
    if (! isPrepared)
        return;

    const auto fsf = (float) sampleRate;
    // One step count, taken from the working rate, serves every smoother the stages reset.
    const int steps = smoothingSteps (sampleRate);

    filters.reset (settings, fsf, steps);
    limiter.reset (settings.limiterMode, settings.dualMono, fsf);
    mix.reset (settings, steps);
    phaseDelay.reset (settings, fsf, steps, kSmoothingSeconds);

    for (auto* g : { &inputGainDsp, &levelGainDsp, &outputGainDsp })
        g->setRampDurationSeconds (kSmoothingSeconds);

    setGainTargets (settings);

    hasSettings = true;
}

void ZevraSignalChain::setGainTargets (const ChainSettings& settings) noexcept
{
    inputGainDsp.setGainLinear (decibelsToGain (settings.inputGainDb));
    outputGainDsp.setGainLinear (decibelsToGain (settings.outputGainDb));
    levelGainDsp.setGainLinear (decibelsToGain (settings.levelDb));
}

bool ZevraSignalChain::isRamping() const noexcept
{
    // Only the mix, filters and delay decide the sub-block length; the gain stages ramp per sample
    // and do not count.
    return mix.isRamping() || filters.isRamping() || phaseDelay.isRamping();
}

void ZevraSignalChain::setTargets (const ChainSettings& settings) noexcept
{
    const auto fsf = (float) sampleRate;

    mix.setTargets (settings);
    limiter.setMode (settings.limiterMode, fsf);
    filters.setTargets (settings, fsf);
    phaseDelay.setTargets (settings, fsf);

    setGainTargets (settings);
}

void ZevraSignalChain::process (juce::AudioBuffer<float>& buffer, int numSamples, const ChainSettings& settings) noexcept
{
    // n never exceeds the buffer's length, and only the first two channels are processed; any
    // further channels stay untouched.
    const int n = std::min (numSamples, buffer.getNumSamples());
    const int ch = std::min (buffer.getNumChannels(), 2);

    if (! hasSettings || n < 1 || ch < 1)
        return;

    setTargets (settings);
    // The limiter's linking is decided once per block and then passed unchanged to every
    // sub-block.
    const bool linked = limiter.setChannelMode (ch, settings.dualMono);
    // This is checked after setTargets, so a target changed in this very block already gives the
    // shorter ramping sub-blocks.
    const int sub = chooseSubBlockLength (isRamping(), preparedMaxBlockSize, n);

    auto whole = Block (buffer).getSubsetChannelBlock (0, (size_t) ch);

    for (int start = 0; start < n;)
    {
        // For example, n = 300 with sub = 128 gives slices of 128, 128 and 44 samples.
        const int len = std::min (n - start, sub);
        processSubBlock (whole.getSubBlock ((size_t) start, (size_t) len), ch, len, linked);
        start += len;
    }
}

void ZevraSignalChain::processSubBlock (Block view, int ch, int len, bool linked) noexcept
{
    // The dry copy comes first: the gains, limiter, delay and polarity act on the wet
    // signal only, so the mix can line the two up.
    mix.captureDry (view, ch, len);

    applyGain (inputGainDsp, view);
    filters.process (view, ch, len);

    applyGain (levelGainDsp, view);
    applyGain (outputGainDsp, view);

    // When the limiter is off, it is skipped entirely, and its state does not advance.
    if (limiter.isOn())
        limiter.process (view, ch, len, linked);

    // The delay and polarity act last on the wet signal, just before the mix lines it up against
    // the dry copy.
    phaseDelay.processDelay (view, ch, len);
    phaseDelay.processPolarity (view);
    mix.process (view, ch, len);
}
