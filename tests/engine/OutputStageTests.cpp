#include "ChainRig.h"

using namespace engine_test;

namespace
{
    ChainSettings withLimiter (int mode, bool dualMono = false)
    {
        ChainSettings settings;
        settings.limiterMode = mode;
        settings.dualMono = dualMono;
        return settings;
    }

    juce::AudioBuffer<float> constantBlock (int channels, int numSamples, float left, float right)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);

        if (channels > 1)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);

        return buffer;
    }
}

//==============================================================================
// A step from silence to a level A above the threshold T and back down to b below it:
// the gain drops at once to T / A, then recovers towards 1 as 1 - (1 - T / A) r^k,
// r being the mode's release coefficient exp (-1 / (time * fs)).
TEST (Limiter, StepInputFollowsTheClosedForm)
{
    const struct { int mode; double seconds; float fs; } cases[] = {
        { 1, 0.15, 44100.0f }, { 2, 0.01, 44100.0f }, { 1, 0.15, 96000.0f }, { 2, 0.01, 48000.0f }
    };
    const float loud = 2.0f, quiet = 0.25f;
    const int loudLength = 64, quietLength = 4096;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + " at " + juce::String (c.fs) + " Hz");
        const float r = PeakLimiter::releaseCoefficient (c.mode, c.fs);
        EXPECT_NEAR (r, std::exp (-1.0 / (c.seconds * c.fs)), 1.0e-6);

        PeakLimiter limiter;
        limiter.reset (c.mode, true, c.fs);

        auto loudBlock = constantBlock (1, loudLength, loud, 0.0f);
        auto quietBlock = constantBlock (1, quietLength, quiet, 0.0f);
        limiter.process (juce::dsp::AudioBlock<float> (loudBlock), 1, loudLength, false);
        limiter.process (juce::dsp::AudioBlock<float> (quietBlock), 1, quietLength, false);

        const float attack = PeakLimiter::threshold() / loud;

        for (int i = 0; i < loudLength; ++i)
            ASSERT_FLOAT_EQ (loudBlock.getSample (0, i), attack * loud) << i;

        for (int k = 1; k <= quietLength; ++k)
        {
            const double gain = 1.0 - (1.0 - attack) * std::pow ((double) r, k);
            ASSERT_NEAR (quietBlock.getSample (0, k - 1), gain * quiet, 2.0e-6) << "sample " << k << " of the release";
        }

        EXPECT_NEAR (limiter.limiterGain[0], 1.0 - (1.0 - attack) * std::pow ((double) r, quietLength), 1.0e-5);
    }
}

// Whatever the gain computer lets through, no sample leaves above the ceiling.
TEST (Limiter, NeverPassesTheCeiling)
{
    for (const int mode : { 1, 2 })
    {
        ChainSettings settings = withLimiter (mode);
        settings.outputGainDb = 12.0f;
        ChainRig rig (44100.0, 512, settings);
        const auto out = rig.render (makeSine (2, 20000, 44100.0, 997.0, 2.0f));

        EXPECT_LE (out.findMinMax (0, 0, 20000).getEnd(), PeakLimiter::ceiling());
        EXPECT_GE (out.findMinMax (1, 0, 20000).getStart(), -PeakLimiter::ceiling());
    }
}

// Linked: a loud left channel pulls the quiet right one down by the same gain. Dual
// mono: each channel keeps its own.
TEST (Limiter, LinkedGainHoldsTheQuietChannelDownToo)
{
    for (const bool dual : { false, true })
    {
        SCOPED_TRACE (dual ? "dual mono" : "linked");
        PeakLimiter limiter;
        limiter.reset (1, dual, 44100.0f);
        const bool linked = limiter.setChannelMode (2, dual);
        EXPECT_EQ (linked, ! dual);

        auto block = constantBlock (2, 256, 2.0f, 0.1f);
        limiter.process (juce::dsp::AudioBlock<float> (block), 2, 256, linked);

        const float expectedRight = dual ? 0.1f : 0.1f * PeakLimiter::threshold() / 2.0f;
        EXPECT_FLOAT_EQ (block.getSample (1, 255), expectedRight);
        EXPECT_FLOAT_EQ (block.getSample (0, 255), PeakLimiter::threshold());
    }
}

// A change of channel mode hands the detector state over instead of starting from 1:
// dual -> linked starts from the smaller channel gain, linked -> dual from the linked one.
// A mono block changes nothing and is limited on the left gain.
TEST (Limiter, ChannelModeChangeCarriesTheGainOver)
{
    PeakLimiter limiter;
    limiter.reset (1, true, 44100.0f);
    limiter.limiterGain[0] = 0.4f;
    limiter.limiterGain[1] = 0.7f;

    EXPECT_TRUE (limiter.setChannelMode (2, false));
    EXPECT_EQ (limiter.dualMono, 0);
    EXPECT_EQ (limiter.limiterGain[2], 0.4f);

    limiter.limiterGain[2] = 0.3f;
    EXPECT_FALSE (limiter.setChannelMode (2, true));
    EXPECT_EQ (limiter.dualMono, 1);
    EXPECT_EQ (limiter.limiterGain[0], 0.3f);
    EXPECT_EQ (limiter.limiterGain[1], 0.3f);

    // A gain that went bad is replaced by 1 at the hand-over.
    limiter.limiterGain[0] = std::numeric_limits<float>::quiet_NaN();
    limiter.limiterGain[1] = 0.8f;
    EXPECT_TRUE (limiter.setChannelMode (2, false));
    EXPECT_EQ (limiter.limiterGain[2], 0.8f);

    // Mono: no hand-over whatever the channel mode says, and never linked.
    for (const bool dual : { false, true })
    {
        EXPECT_FALSE (limiter.setChannelMode (1, dual));
        EXPECT_EQ (limiter.dualMono, 0);
    }

    auto mono = constantBlock (1, 16, 2.0f, 0.0f);
    const float gainsBefore[] = { limiter.limiterGain[1], limiter.limiterGain[2] };
    limiter.process (juce::dsp::AudioBlock<float> (mono), 1, 16, false);
    EXPECT_FLOAT_EQ (limiter.limiterGain[0], PeakLimiter::threshold() / 2.0f);
    EXPECT_EQ (limiter.limiterGain[1], gainsBefore[0]);
    EXPECT_EQ (limiter.limiterGain[2], gainsBefore[1]);
}

// Switching the limiter off freezes its gain; only a reset brings it back to 1.
TEST (Limiter, ModeChangesKeepTheGain)
{
    ChainSettings settings = withLimiter (2);
    settings.outputGainDb = 12.0f;
    ChainRig rig (44100.0, 512, settings);
    auto loud = makeSine (2, 2048, 44100.0, 997.0, 4.0f);
    rig.process (loud);
    const float held = rig.chain.limiter.limiterGain[2];
    ASSERT_LT (held, 0.5f);

    rig.settings.limiterMode = 0;
    auto quiet = makeSine (2, 4096, 44100.0, 997.0, 0.01f);
    rig.process (quiet);
    EXPECT_EQ (rig.chain.limiter.limiterGain[2], held);
    EXPECT_EQ (rig.chain.limiter.limiterReleaseCoeff, PeakLimiter::releaseCoefficient (0, 44100.0f));

    rig.prepare();
    EXPECT_EQ (rig.chain.limiter.limiterGain[2], 1.0f);
}

//==============================================================================
// The phase delay measured from an impulse: the wet signal of an identical chain
// without delay, shifted by the fitted delay, gives the delayed output.
TEST (PhaseDelay, ImpulseComesOutDelayedByTheSetTime)
{
    const struct { double fs; float ms; double samples; } cases[] = {
        { 44100.0, 6.0f, 264.6 },     // just under the 265-sample maximum
        { 192000.0, 6.0f, 1152.0 },   // the maximum is reached exactly
        { 48000.0, 2.5f, 120.0 },
        { 44100.0, 0.01f, 0.441 },
        { 8000.0, 3.0f, 24.0 },      // 8 kHz is used as it is, not replaced by 44.1 kHz
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fs) + " Hz, " + juce::String (c.ms) + " ms");
        auto impulse = makeSilence (2, 4096);
        impulse.setSample (0, 100, 0.5f);
        impulse.setSample (1, 100, -0.5f);

        ChainSettings delay;
        delay.phaseDelayMs = c.ms;
        ChainRig delayed (c.fs, 512, delay);
        ChainRig reference (c.fs, 512);
        const auto out = delayed.render (impulse);
        const auto wet = reference.render (impulse);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto fit = fitConstantDelay (wet.getReadPointer (ch), out.getReadPointer (ch), 0, 4096,
                                               delayed.chain.phaseDelay.maxPhaseDelaySamples);
            EXPECT_NEAR (fit.delay, c.samples, 2.0e-3);
            EXPECT_LT (fit.rmsError, 1.0e-6);
        }
    }
}

//==============================================================================
// The polarity flip ramps the wet gain from +1 through silence to -1 over the 30 ms
// ramp (1322 samples at 44.1 kHz); at a 50 % mix the flipped and the plain output add
// up to the dry input.
TEST (Polarity, FlipRampsTheWetSignalThroughSilence)
{
    const double fs = 44100.0;
    const auto input = makeSine (2, 4096, fs, 220.0, 0.25f);

    ChainSettings halfMix;
    halfMix.wetShare = 0.5f;
    ChainRig flipped (fs, 512, halfMix);
    ChainRig plain (fs, 512, halfMix);
    flipped.settings.polarityInverted = true;
    const auto out = flipped.render (input);
    const auto ref = plain.render (input);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 4096; ++i)
        {
            const double dry = input.getSample (ch, i);
            const double wetPlain = ref.getSample (ch, i) - 0.5 * dry;

            if (std::abs (wetPlain) < 0.01)
                continue;

            const double polarity = (out.getSample (ch, i) - 0.5 * dry) / wetPlain;
            const double expected = i < 1322 ? 1.0 - 2.0 * (i + 1) / 1322.0 : -1.0;
            ASSERT_NEAR (polarity, expected, 1.0e-4) << "sample " << i;
        }

        // Halfway through the ramp the wet part is silent: only half the dry input is left.
        for (int i = 660; i < 661; ++i)
            EXPECT_NEAR (out.getSample (ch, i), 0.5f * input.getSample (ch, i), 1.0e-5f);

        for (int i = 1322; i < 4096; ++i)
            ASSERT_NEAR (out.getSample (ch, i) + ref.getSample (ch, i), input.getSample (ch, i), 2.0e-6f) << i;
    }
}

//==============================================================================
// With bypass on or the mix at 0 % the output is the dry input, sample for sample, after
// a fade of one smoother length (1322 samples at 44.1 kHz, 1439 at 48 kHz), whatever
// the wet path does.
TEST (Mix, BypassAndZeroMixGiveTheDryInputAfterTheFade)
{
    const struct { bool bypass; double fs; int fade; } cases[] = {
        { true, 44100.0, 1322 }, { false, 44100.0, 1322 }, { true, 48000.0, 1439 }, { false, 48000.0, 1439 },
    };

    ChainSettings busyWetPath;
    busyWetPath.drive = 10.0f;
    busyWetPath.outputGainDb = 9.0f;
    busyWetPath.limiterMode = 2;
    busyWetPath.phaseDelayMs = 3.0f;
    busyWetPath.polarityInverted = true;
    busyWetPath.highPassHz = 500.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bypass ? "bypass" : "mix 0 %") + " at " + juce::String (c.fs) + " Hz");
        auto input = makeNoise (2, 6000, 0.5f);
        ChainRig rig (c.fs, 512, busyWetPath);

        if (c.bypass)
            rig.settings.bypassed = true;
        else
            rig.settings.wetShare = 0.0f;

        const auto out = rig.render (input, 500);

        EXPECT_NE (out.getSample (0, c.fade - 2), input.getSample (0, c.fade - 2)) << "still fading";

        for (int ch = 0; ch < 2; ++ch)
            for (int i = c.fade - 1; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}
