#include "plugin/BlockProcessing.h"
#include "plugin/LevelMeters.h"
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

int chooseSubBlockLength (bool smootherRamping, int preparedMaxBlockSize, int numSamples) noexcept
{
    const int sub = smootherRamping ? kRampingSubBlockLength : kRestingSubBlockLength;
    return std::min (sub, preparedMaxBlockSize > 0 ? preparedMaxBlockSize : numSamples);
}

void PedalsZevraAudioProcessor::stampLastAudioTime()
{
    lastAudioTime.store (juce::Time::getMillisecondCounterHiRes() * 0.001, std::memory_order_relaxed);
}

namespace
{
    using Processor = PedalsZevraAudioProcessor;
    using Block = juce::dsp::AudioBlock<float>;
    using Context = juce::dsp::ProcessContextReplacing<float>;

    // -0.01 dB: where the limiter starts to pull the gain down.
    const float kLimiterThreshold = std::pow (10.0f, -0.0005f);
    // -0.003 dB: the hard clip that catches what the gain computer lets through.
    const float kLimiterCeiling = std::pow (10.0f, -0.00015f);

    constexpr float kCutoffUpdateThresholdHz = 0.05f;

    float decibelsToGain (float decibels) noexcept
    {
        return juce::Decibels::decibelsToGain (decibels);
    }

    float limiterReleaseCoefficient (int mode, float fs) noexcept
    {
        const float seconds = mode == 2 ? 0.01f : 0.15f;
        return std::exp (-1.0f / (seconds * fs));
    }

    float clampCutoff (float hz, float fs) noexcept
    {
        const float inRange = juce::jlimit (10.0f, 20000.0f, hz);
        return inRange < 10.0f ? 10.0f : std::min (inRange, fs * 0.49f);
    }

    float clampDelaySamples (float samples, int maxSamples) noexcept
    {
        return samples < 0.0f ? 0.0f : std::min (samples, (float) maxSamples);
    }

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

    //==============================================================================
    struct BlockSettings
    {
        bool linked = false;
        bool limiterOn = false;
    };

    BlockSettings updateBlockTargets (Processor& p, int ch, float fsf)
    {
        BlockSettings settings;

        // Mix and bypass.
        const float mix = juce::jlimit (0.0f, 1.0f, readClampedParameter (p.rawMix, 100.0f, 0.0f, 100.0f) / 100.0f);
        p.mixSmoother.setTargetValue (mix);
        p.bypassSmoother.setTargetValue (p.rawBypass->load (std::memory_order_relaxed) > 0.5f ? 0.0f : 1.0f);

        // Limiter mode: the release coefficient only changes with the mode; the gains carry on.
        const int limiterMode = readChoiceIndex (p.rawLimiterMode, 2);

        if (limiterMode != p.limiterMode)
        {
            p.limiterReleaseCoeff = limiterReleaseCoefficient (limiterMode, fsf);
            p.limiterMode = limiterMode;
        }

        // Channel mode. A mono block is always limited per channel and leaves the mode alone.
        const bool dual = ch == 2 && readChoiceIndex (p.rawChannelMode, 1) == 1;
        settings.linked = ch == 2 && ! dual;

        if (ch == 2 && (dual ? 1 : 0) != p.dualMono)
        {
            for (auto& g : p.limiterGain)
                if (! std::isfinite (g))
                    g = 1.0f;

            // Start the new detector from where the old one was so the gain does not jump up.
            if (dual)
                p.limiterGain[0] = p.limiterGain[1] = p.limiterGain[2];
            else
                p.limiterGain[2] = std::min (p.limiterGain[0], p.limiterGain[1]);

            p.dualMono = dual ? 1 : 0;
        }

        // Filter placement: the chain that takes over starts from a clean state.
        const bool post = readChoiceIndex (p.rawFilterPlacement, 1) == 1;

        if (post != p.filtersPostPedal)
        {
            if (post)
            {
                p.postHighPass.reset();
                p.postLowPass.reset();
                p.postPedal.reset();
            }
            else
            {
                p.preHighPass.reset();
                p.preLowPass.reset();
                p.prePedal.reset();
            }

            p.filtersPostPedal = post;
        }

        p.placementSmoother.setTargetValue (post ? 1.0f : 0.0f);

        // Cut-offs.
        p.hpfSmoother.setTargetValue (clampCutoff (readClampedParameter (p.rawHpf, 10.0f, 10.0f, 20000.0f), fsf));
        p.lpfSmoother.setTargetValue (clampCutoff (readClampedParameter (p.rawLpf, 20000.0f, 10.0f, 20000.0f), fsf));

        // Polarity.
        p.polarityGainDsp.setGainLinear (readChoiceIndex (p.rawPolarity, 1) == 1 ? -1.0f : 1.0f);

        // Phase delay, in samples.
        const float delayMs = readClampedParameter (p.rawPhaseDelay, 0.0f, 0.0f, 6.0f);
        const float delaySamples = clampDelaySamples (delayMs * 0.001f * fsf, p.maxPhaseDelaySamples);

        if (delaySamples != p.phaseDelaySmoother.getTargetValue())
            p.phaseDelaySmoother.setTargetValue (delaySamples);

        // Pedals: both always follow the same drive and voicing.
        const float drive = readClampedParameter (p.rawDrive, 5.0f, 0.0f, 10.0f);
        const int mode = readChoiceIndex (p.rawMode, 1);

        for (auto* pedal : { &p.prePedal, &p.postPedal })
        {
            pedal->drive = drive;
            pedal->requestedMode = mode;
        }

        // Gains.
        p.inputGainDsp.setGainLinear (decibelsToGain (readClampedParameter (p.rawInputGain, 0.0f, -30.0f, 30.0f)));
        p.outputGainDsp.setGainLinear (decibelsToGain (readClampedParameter (p.rawOutputGain, 0.0f, -30.0f, 30.0f)));
        p.levelGainDsp.setGainLinear (decibelsToGain (readClampedParameter (p.rawLevel, 0.0f, -24.0f, 24.0f)));

        settings.limiterOn = p.limiterMode != 0;
        return settings;
    }

    bool anySmootherRamping (const Processor& p) noexcept
    {
        return p.mixSmoother.isSmoothing() || p.bypassSmoother.isSmoothing()
            || p.placementSmoother.isSmoothing() || p.hpfSmoother.isSmoothing()
            || p.lpfSmoother.isSmoothing() || p.phaseDelaySmoother.isSmoothing();
    }

    /** A gain stage at rest at exactly 1 would multiply every sample by 1: skip it. */
    void applyGain (juce::dsp::Gain<float>& gain, Block view)
    {
        if (gain.isSmoothing() || gain.getGainLinear() != 1.0f)
            gain.process (Context (view));
    }

    //==============================================================================
    void runPreChain (Processor& p, Block block)
    {
        const Context context (block);
        p.preHighPass.process (context);
        p.preLowPass.process (context);
        p.prePedal.process (context);
    }

    void runPostChain (Processor& p, Block block)
    {
        const Context context (block);
        p.postPedal.process (context);
        p.postHighPass.process (context);
        p.postLowPass.process (context);
    }

    void setChainCutoffs (juce::dsp::StateVariableTPTFilter<float>& highPass,
                          juce::dsp::StateVariableTPTFilter<float>& lowPass,
                          float hpf, float lpf)
    {
        highPass.setCutoffFrequency (hpf);
        lowPass.setCutoffFrequency (lpf);
    }

    /** Placement ramp, cut-off smoothing and the filter chains with the pedal stages.
        The input gain runs between the block-rate updates and the chains. */
    void processChains (Processor& p, Block view, int ch, int len)
    {
        const bool crossfading = p.placementSmoother.isSmoothing();
        bool usePost = false;

        if (crossfading)
        {
            for (int i = 0; i < len; ++i)
                p.crossfadeRamp[i] = p.placementSmoother.getNextValue();
        }
        else
        {
            usePost = p.placementSmoother.getCurrentValue() > 0.5f;
            p.placementSmoother.skip (len);
        }

        // The filters of a sub-block use the cut-offs one step into it.
        const float hpf = p.hpfSmoother.getNextValue();
        const float lpf = p.lpfSmoother.getNextValue();

        if (len > 1)
        {
            p.hpfSmoother.skip (len - 1);
            p.lpfSmoother.skip (len - 1);
        }

        if (crossfading)
        {
            setChainCutoffs (p.preHighPass, p.preLowPass, hpf, lpf);
            setChainCutoffs (p.postHighPass, p.postLowPass, hpf, lpf);
            p.lastHpfCutoff = hpf;
            p.lastLpfCutoff = lpf;
        }
        else
        {
            // Only the running chain follows small cut-off moves; the other one catches up
            // at the next crossfade.
            if (std::abs (hpf - p.lastHpfCutoff) > kCutoffUpdateThresholdHz)
            {
                (usePost ? p.postHighPass : p.preHighPass).setCutoffFrequency (hpf);
                p.lastHpfCutoff = hpf;
            }

            if (std::abs (lpf - p.lastLpfCutoff) > kCutoffUpdateThresholdHz)
            {
                (usePost ? p.postLowPass : p.preLowPass).setCutoffFrequency (lpf);
                p.lastLpfCutoff = lpf;
            }
        }

        applyGain (p.inputGainDsp, view);

        if (! crossfading)
        {
            if (usePost)
                runPostChain (p, view);
            else
                runPreChain (p, view);

            return;
        }

        auto preBlock = Block (p.preChainBuffer).getSubsetChannelBlock (0, (size_t) ch).getSubBlock (0, (size_t) len);
        auto postBlock = Block (p.postChainBuffer).getSubsetChannelBlock (0, (size_t) ch).getSubBlock (0, (size_t) len);
        preBlock.copyFrom (view);
        postBlock.copyFrom (view);
        runPreChain (p, preBlock);
        runPostChain (p, postBlock);

        for (int c = 0; c < ch; ++c)
        {
            const auto* pre = preBlock.getChannelPointer ((size_t) c);
            const auto* post = postBlock.getChannelPointer ((size_t) c);
            auto* out = view.getChannelPointer ((size_t) c);

            for (int i = 0; i < len; ++i)
                out[i] = pre[i] + (post[i] - pre[i]) * p.crossfadeRamp[i];
        }
    }

    //==============================================================================
    /** One gain for one or two channels: instant attack, exponential release, hard ceiling. */
    float limit (float g, float release, float* left, float* right, int len) noexcept
    {
        const float threshold = kLimiterThreshold;
        const float ceiling = kLimiterCeiling;

        for (int i = 0; i < len; ++i)
        {
            const float a = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i]))
                                             : std::abs (left[i]);
            const float target = a > threshold ? threshold / a : 1.0f;

            if (g > target)
                g = target;
            else
                g = (1.0f - release) * target + release * g;

            left[i] = juce::jlimit (-ceiling, ceiling, g * left[i]);

            if (right != nullptr)
                right[i] = juce::jlimit (-ceiling, ceiling, g * right[i]);
        }

        return g;
    }

    void processLimiter (Processor& p, Block view, int ch, int len, bool linked)
    {
        const float release = p.limiterReleaseCoeff;

        if (linked)
        {
            p.limiterGain[2] = limit (p.limiterGain[2], release, view.getChannelPointer (0),
                                      view.getChannelPointer (1), len);
            return;
        }

        for (int c = 0; c < ch; ++c)
            p.limiterGain[c] = limit (p.limiterGain[c], release, view.getChannelPointer ((size_t) c), nullptr, len);
    }

    void processPhaseDelay (Processor& p, Block view, int ch, int len)
    {
        float d = p.phaseDelaySmoother.getNextValue();

        if (len > 1)
            p.phaseDelaySmoother.skip (len - 1);

        p.phaseDelayLine.setDelay (clampDelaySamples (d, p.maxPhaseDelaySamples));

        // Sample by sample rather than through a process context: a mono block runs on a
        // line prepared for two channels.
        for (int c = 0; c < ch; ++c)
        {
            auto* data = view.getChannelPointer ((size_t) c);

            for (int i = 0; i < len; ++i)
            {
                p.phaseDelayLine.pushSample (c, data[i]);
                data[i] = p.phaseDelayLine.popSample (c);
            }
        }
    }

    void processMix (Processor& p, Block view, int ch, int len)
    {
        auto blend = [&p, &view, ch] (int i, float w)
        {
            for (int c = 0; c < ch; ++c)
            {
                const float dry = p.dryBuffer.getSample (c, i);
                auto* out = view.getChannelPointer ((size_t) c);
                out[i] = dry + (out[i] - dry) * w;
            }
        };

        if (p.mixSmoother.isSmoothing() || p.bypassSmoother.isSmoothing())
        {
            for (int i = 0; i < len; ++i)
            {
                const float m = juce::jlimit (0.0f, 1.0f, p.mixSmoother.getNextValue());
                const float b = juce::jlimit (0.0f, 1.0f, p.bypassSmoother.getNextValue());
                blend (i, juce::jlimit (0.0f, 1.0f, m * b));
            }

            return;
        }

        p.mixSmoother.skip (len);
        p.bypassSmoother.skip (len);
        const float w = juce::jlimit (0.0f, 1.0f, p.bypassSmoother.getCurrentValue() * p.mixSmoother.getCurrentValue());

        for (int c = 0; c < ch; ++c)
        {
            const auto* dry = p.dryBuffer.getReadPointer (c);
            auto* out = view.getChannelPointer ((size_t) c);

            for (int i = 0; i < len; ++i)
                out[i] = dry[i] + (out[i] - dry[i]) * w;
        }
    }

    void processSubBlock (Processor& p, Block view, int ch, int len, const BlockSettings& settings)
    {
        for (int c = 0; c < ch; ++c)
            juce::FloatVectorOperations::copy (p.dryBuffer.getWritePointer (c), view.getChannelPointer ((size_t) c), len);

        processChains (p, view, ch, len);

        applyGain (p.levelGainDsp, view);
        applyGain (p.outputGainDsp, view);

        if (settings.limiterOn)
            processLimiter (p, view, ch, len, settings.linked);

        processPhaseDelay (p, view, ch, len);
        applyGain (p.polarityGainDsp, view);
        processMix (p, view, ch, len);
    }
}

//==============================================================================
void PedalsZevraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ch = std::min (buffer.getNumChannels(), 2);
    const double fs = workingSampleRate (getSampleRate());
    const auto fsf = (float) fs;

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

    const float inputGain = decibelsToGain (readClampedParameter (rawInputGain, 0.0f, -30.0f, 30.0f));

    // While a state or preset is being applied the parameters are in flux: pass the audio
    // through, but keep the meters alive.
    if (isLoadingState.load (std::memory_order_relaxed))
    {
        finishBlock (*this, buffer, cleanAndMeasure (buffer, ch, n, inputGain), fs, n);
        return;
    }

    // The input meter shows the input after the gain target, not after its ramp.
    const float inputPeak = inputGain * cleanAndMeasure (buffer, ch, n, 1.0f);

    const auto settings = updateBlockTargets (*this, ch, fsf);
    const int sub = chooseSubBlockLength (anySmootherRamping (*this), preparedMaxBlockSize, n);

    auto whole = Block (buffer).getSubsetChannelBlock (0, (size_t) ch);

    for (int start = 0; start < n;)
    {
        const int len = std::min (n - start, sub);
        processSubBlock (*this, whole.getSubBlock ((size_t) start, (size_t) len), ch, len, settings);
        start += len;
    }

    finishBlock (*this, buffer, inputPeak, fs, n);
}
