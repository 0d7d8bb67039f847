/*
 * Runs the signal through filters-then-pedal or pedal-then-filters, keeping both chains built so
 * that a placement change becomes a crossfade. reset snaps every state to the settings. setTargets
 * sets the smoother targets each block and clears the incoming chain when the placement changes.
 * process then advances the smoothers by exactly len steps per sub-block. Outside a crossfade only
 * one chain runs, in place; during one, both run on copies in the scratch buffers and their
 * outputs are mixed sample by sample.
 */
#include "engine/FilterChains.h"

namespace
{
    using Block = juce::dsp::AudioBlock<float>;
    using Context = juce::dsp::ProcessContextReplacing<float>;

    // Smaller cut-off moves are inaudible and would only cost a coefficient update.
    constexpr float kCutoffUpdateThresholdHz = 0.05f;

    constexpr float kFilterResonance = 0.707f;

    void setChainCutoffs (TptStateVariableFilter& highPass, TptStateVariableFilter& lowPass,
                          float hpf, float lpf)
    {
        highPass.setCutoffFrequency (hpf);
        lowPass.setCutoffFrequency (lpf);
    }
}

float FilterChains::clampCutoff (float hz, float sampleRate) noexcept
{
    const float inRange = juce::jlimit (10.0f, 20000.0f, hz);
    // At 44.1 kHz the 0.49 fs cap is 21609 Hz, so the 20000 Hz bound governs; at 32 kHz the cap is
    // 15680 Hz, so a 20000 Hz request becomes 15680.
    return inRange < 10.0f ? 10.0f : std::min (inRange, sampleRate * 0.49f);
}

void FilterChains::prepare (const juce::dsp::ProcessSpec& spec)
{
    prePedal.prepare (spec);
    postPedal.prepare (spec);

    for (auto* f : { &preHighPass, &preLowPass, &postHighPass, &postLowPass })
        f->prepare (spec);

    // A crossfade copies each sub-block into these buffers, so the len given to process may not
    // exceed kRestingSubBlockLength.
    preChainBuffer.setSize ((int) spec.numChannels, kRestingSubBlockLength, false, false, true);
    postChainBuffer.setSize ((int) spec.numChannels, kRestingSubBlockLength, false, false, true);
}

void FilterChains::reset (const ChainSettings& settings, float sampleRate, int smootherSteps)
{
    for (auto* pedal : { &prePedal, &postPedal })
    {
        pedal->drive = settings.drive;
        pedal->requestedMode = settings.pedalMode;
        pedal->reset();
    }

    const float hpf = clampCutoff (settings.highPassHz, sampleRate);
    const float lpf = clampCutoff (settings.lowPassHz, sampleRate);

    for (auto* f : { &preHighPass, &postHighPass })
    {
        f->setType (TptStateVariableFilter::Type::highpass);
        f->setResonance (kFilterResonance);
        f->setCutoffFrequency (hpf);
    }

    for (auto* f : { &preLowPass, &postLowPass })
    {
        f->setType (TptStateVariableFilter::Type::lowpass);
        f->setResonance (kFilterResonance);
        f->setCutoffFrequency (lpf);
    }

    for (auto* f : { &preHighPass, &preLowPass, &postHighPass, &postLowPass })
        f->reset();

    hpfSmoother.reset (smootherSteps);
    hpfSmoother.setCurrentAndTargetValue (hpf);
    lpfSmoother.reset (smootherSteps);
    lpfSmoother.setCurrentAndTargetValue (lpf);
    lastHpfCutoff = hpf;
    lastLpfCutoff = lpf;

    placementSmoother.reset (smootherSteps);
    // Placement 1 means post-pedal. process picks the post chain when the value is above 0.5 and
    // fades toward it as the value moves to 1.
    placementSmoother.setCurrentAndTargetValue (settings.filtersPostPedal ? 1.0f : 0.0f);
    filtersPostPedal = settings.filtersPostPedal;
}

void FilterChains::setTargets (const ChainSettings& settings, float sampleRate)
{
    // The chain that takes over starts from a clean state. Its pedal snaps to the drive
    // and voicing it was last given; the new ones arrive below and glide from there.
    const bool post = settings.filtersPostPedal;

    // Only the chain about to be faded in is cleared. The outgoing one keeps its state, so its
    // side of the crossfade carries on without a break.
    if (post != filtersPostPedal)
    {
        if (post)
        {
            postHighPass.reset();
            postLowPass.reset();
            postPedal.reset();
        }
        else
        {
            preHighPass.reset();
            preLowPass.reset();
            prePedal.reset();
        }

        filtersPostPedal = post;
    }

    placementSmoother.setTargetValue (post ? 1.0f : 0.0f);

    // Only the targets are set here; process moves the filters to the smoothed cut-offs.
    hpfSmoother.setTargetValue (clampCutoff (settings.highPassHz, sampleRate));
    lpfSmoother.setTargetValue (clampCutoff (settings.lowPassHz, sampleRate));

    // Both pedals always follow the same drive and voicing.
    for (auto* pedal : { &prePedal, &postPedal })
    {
        pedal->drive = settings.drive;
        pedal->requestedMode = settings.pedalMode;
    }
}

bool FilterChains::isRamping() const noexcept
{
    return placementSmoother.isSmoothing() || hpfSmoother.isSmoothing() || lpfSmoother.isSmoothing();
}

void FilterChains::runPreChain (Block block)
{
    TptStateVariableFilter::processHighThenLowPass (preHighPass, preLowPass, block);
    prePedal.process (Context (block));
}

void FilterChains::runPostChain (Block block)
{
    postPedal.process (Context (block));
    TptStateVariableFilter::processHighThenLowPass (postHighPass, postLowPass, block);
}

void FilterChains::process (Block view, int ch, int len)
{
    const bool crossfading = placementSmoother.isSmoothing();
    bool usePost = false;

    if (crossfading)
    {
        // crossfadeRamp holds only kRestingSubBlockLength entries, which also bounds len here.
        for (int i = 0; i < len; ++i)
            crossfadeRamp[i] = placementSmoother.getNextValue();
    }
    else
    {
        usePost = placementSmoother.getCurrentValue() > 0.5f;
        placementSmoother.skip (len);
    }

    // The filters of a sub-block use the cut-offs one step into it.
    const float hpf = hpfSmoother.getNextValue();
    const float lpf = lpfSmoother.getNextValue();

    if (len > 1)
    {
        // Together with the getNextValue above, this advances each smoother exactly len steps.
        // With len 32, the filters use the value after step 1 and the smoother ends 31 steps
        // further on.
        hpfSmoother.skip (len - 1);
        lpfSmoother.skip (len - 1);
    }

    if (crossfading)
    {
        // Both chains run during a crossfade, so both get the new cut-offs every sub-block,
        // whatever the threshold.
        setChainCutoffs (preHighPass, preLowPass, hpf, lpf);
        setChainCutoffs (postHighPass, postLowPass, hpf, lpf);
        lastHpfCutoff = hpf;
        lastLpfCutoff = lpf;
    }
    else
    {
        // Only the running chain follows small cut-off moves; the other one catches up
        // at the next crossfade.
        if (std::abs (hpf - lastHpfCutoff) > kCutoffUpdateThresholdHz)
        {
            (usePost ? postHighPass : preHighPass).setCutoffFrequency (hpf);
            lastHpfCutoff = hpf;
        }

        if (std::abs (lpf - lastLpfCutoff) > kCutoffUpdateThresholdHz)
        {
            (usePost ? postLowPass : preLowPass).setCutoffFrequency (lpf);
            lastLpfCutoff = lpf;
        }

        if (usePost)
            runPostChain (view);
        else
            runPreChain (view);

        return;
    }

    // Each chain works on its own copy of the input, which leaves view free to receive the mix.
    auto preBlock = Block (preChainBuffer).getSubsetChannelBlock (0, (size_t) ch).getSubBlock (0, (size_t) len);
    auto postBlock = Block (postChainBuffer).getSubsetChannelBlock (0, (size_t) ch).getSubBlock (0, (size_t) len);
    preBlock.copyFrom (view);
    postBlock.copyFrom (view);
    runPreChain (preBlock);
    runPostChain (postBlock);

    for (int c = 0; c < ch; ++c)
    {
        const auto* pre = preBlock.getChannelPointer ((size_t) c);
        const auto* post = postBlock.getChannelPointer ((size_t) c);
        auto* out = view.getChannelPointer ((size_t) c);

        for (int i = 0; i < len; ++i)
            out[i] = pre[i] + (post[i] - pre[i]) * crossfadeRamp[i];
    }
}
