#include "ProcessorRig.h"

using namespace engine_test;

namespace
{
    const float kCeiling = std::pow (10.0f, -0.00015f);    // -0.003 dB
    const float kThreshold = std::pow (10.0f, -0.0005f);   // -0.01 dB

    float peakOf (const juce::AudioBuffer<float>& buffer, int start, int end)
    {
        float peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = start; i < end; ++i)
                peak = std::max (peak, std::abs (buffer.getSample (c, i)));

        return peak;
    }

    /** Per-sample gain the limiter applied on one channel: limited output over the output
        of an identical processor without limiter, where that output is large enough to
        divide by. Negative where it is not. */
    std::vector<double> appliedGain (const juce::AudioBuffer<float>& limited, const juce::AudioBuffer<float>& reference,
                                     int channel, float minimumMagnitude = 0.005f)
    {
        std::vector<double> gain ((size_t) limited.getNumSamples(), -1.0);

        for (int i = 0; i < limited.getNumSamples(); ++i)
        {
            const float r = reference.getSample (channel, i);

            if (std::abs (r) >= minimumMagnitude)
                gain[(size_t) i] = (double) limited.getSample (channel, i) / r;
        }

        return gain;
    }

    /** Time constant, in samples, of 1 - gain rising back to 1: a least-squares line through
        log (1 - g) over the samples from start on where 1 - g is still measurable. */
    double releaseTimeConstant (const std::vector<double>& gain, int start)
    {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int count = 0;

        for (int i = start; i < (int) gain.size(); ++i)
        {
            const double g = gain[(size_t) i];

            if (g < 0.0 || 1.0 - g < 1.0e-3)
                continue;

            const double y = std::log (1.0 - g);
            sx += i; sy += y; sxx += (double) i * i; sxy += i * y;
            ++count;
        }

        if (count < 10)
            return -1.0;

        const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        return -1.0 / slope;
    }

    /** Last sample index at which the unlimited signal still rose above the threshold. */
    int lastOverThreshold (const juce::AudioBuffer<float>& reference)
    {
        int last = -1;

        for (int c = 0; c < reference.getNumChannels(); ++c)
            for (int i = 0; i < reference.getNumSamples(); ++i)
                if (std::abs (reference.getSample (c, i)) > kThreshold)
                    last = std::max (last, i);

        return last;
    }

    ParameterList loudSettings (float limiter)
    {
        return { { "outputGain", 12.0f }, { "limiterButton", limiter } };
    }
}

//==============================================================================
// A sine of amplitude 2, then a quiet one: the limited output never passes the ceiling,
// and the gain comes back with the mode's release time constant.
TEST (Limiter, HoldsTheCeilingAndReleasesWithTheModesTimeConstant)
{
    const struct { float mode; double seconds; } cases[] = { { 1.0f, 0.15 }, { 2.0f, 0.01 } };

    for (const double fs : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (fs) + " Hz, limiter mode " + juce::String (c.mode));
            const int loudLength = (int) (0.2 * fs);
            const auto input = concatenate (makeSine (2, loudLength, fs, 997.0, 2.0f),
                                            makeSine (2, (int) ((c.seconds * 4 + 0.05) * fs), fs, 997.0, 0.02f));

            Rig limited (fs, 512, loudSettings (c.mode));
            Rig reference (fs, 512, loudSettings (0.0f));
            const auto out = limited.render (input);
            const auto ref = reference.render (input);

            ASSERT_GT (peakOf (ref, 0, loudLength), 1.5f) << "the limiter must have something to do";
            EXPECT_LE (peakOf (out, 0, out.getNumSamples()), kCeiling);

            const int start = lastOverThreshold (ref) + 1;
            ASSERT_LT (start, out.getNumSamples() - (int) (c.seconds * fs));

            const auto gain = appliedGain (out, ref, 0);
            EXPECT_NEAR (releaseTimeConstant (gain, start) / fs, c.seconds, c.seconds * 0.01);
        }
    }
}

// Linked: a loud left channel pulls the quiet right one down by the same gain. Dual mono:
// the right channel keeps its level.
TEST (Limiter, LinkedModeAttenuatesTheQuietChannelToo)
{
    const double fs = 44100.0;
    auto input = makeSine (2, 8192, fs, 997.0, 2.0f);
    const auto quiet = makeSine (1, 8192, fs, 313.0, 0.02f);
    input.copyFrom (1, 0, quiet, 0, 0, 8192);

    for (const float channelMode : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (channelMode == 0.0f ? "stereo" : "dual mono");
        Rig limited (fs, 512, { { "outputGain", 12.0f }, { "limiterButton", 1.0f }, { "channelMode", channelMode } });
        Rig reference (fs, 512, { { "outputGain", 12.0f } });
        const auto out = limited.render (input);
        const auto ref = reference.render (input);

        const auto left = appliedGain (out, ref, 0);
        const auto right = appliedGain (out, ref, 1);
        int compared = 0;

        for (size_t i = 4096; i < right.size(); ++i)
        {
            if (right[i] < 0.0)
                continue;

            ++compared;

            if (channelMode == 0.0f)
            {
                EXPECT_LT (right[i], 0.5);
                EXPECT_NEAR (right[i], juce::jmin (1.0, left[i] >= 0.0 ? left[i] : right[i]), 0.02);
            }
            else
            {
                EXPECT_NEAR (right[i], 1.0, 1.0e-5);
            }
        }

        EXPECT_GT (compared, 1000);
    }
}

// A change of channel mode hands the detector state over instead of starting from 1:
// dual -> linked starts from the smaller channel gain, linked -> dual from the linked one.
TEST (Limiter, ChannelModeChangeCarriesTheGainOver)
{
    const double fs = 44100.0;
    const int half = 4096;
    auto loudLeft = makeSine (2, half, fs, 997.0, 2.0f);
    loudLeft.copyFrom (1, 0, makeSine (1, half, fs, 313.0, 0.02f), 0, 0, half);
    const auto input = concatenate (loudLeft, makeSine (2, half, fs, 313.0, 0.02f));

    for (const float fromMode : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (fromMode == 1.0f ? "dual mono to stereo" : "stereo to dual mono");
        Rig limited (fs, 512, { { "outputGain", 12.0f }, { "limiterButton", 1.0f }, { "channelMode", fromMode } });
        Rig reference (fs, 512, { { "outputGain", 12.0f } });

        auto out = input;
        juce::AudioBuffer<float> first (out.getArrayOfWritePointers(), 2, 0, half);
        juce::AudioBuffer<float> second (out.getArrayOfWritePointers(), 2, half, half);
        limited.process (first);
        const float leftGainBefore = limited->chain.limiter.limiterGain[fromMode == 1.0f ? 0 : 2];
        ASSERT_LT (leftGainBefore, 0.5f);

        limited.set ("channelMode", 1.0f - fromMode);
        limited.process (second);
        const auto ref = reference.render (input);

        // The right channel was quiet all along, yet right after the change it is held down
        // by the gain the loud left channel left behind, recovering at the Safe rate.
        const auto right = appliedGain (out, ref, 1, 0.001f);
        int firstMeasured = half;

        while (right[(size_t) firstMeasured] < 0.0)
            ++firstMeasured;

        const float release = std::exp (-1.0f / (0.15f * (float) fs));
        const double expected = 1.0 - (1.0 - leftGainBefore) * std::pow (release, firstMeasured - half + 1);
        EXPECT_NEAR (right[(size_t) firstMeasured], expected, 1.0e-4);
    }
}

// A mono block is limited on the left gain alone, whatever the channel mode says: it
// comes out exactly as the left channel of a dual-mono stereo block, and it neither
// switches the channel mode nor touches the right and linked gains.
TEST (Limiter, MonoBlockUsesTheLeftGainWhateverTheChannelMode)
{
    const double fs = 44100.0;
    const auto loud = makeSine (1, 8192, fs, 997.0, 2.0f);
    auto stereo = makeSine (2, 8192, fs, 313.0, 0.02f);
    stereo.copyFrom (0, 0, loud, 0, 0, 8192);

    Rig dual (fs, 512, { { "outputGain", 12.0f }, { "limiterButton", 1.0f }, { "channelMode", 1.0f } });
    const auto ref = dual.render (stereo);

    for (const float channelMode : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (channelMode == 0.0f ? "stereo" : "dual mono");
        Rig mono (fs, 512, { { "outputGain", 12.0f }, { "limiterButton", 1.0f }, { "channelMode", channelMode } });
        const auto out = mono.render (loud);

        EXPECT_LE (peakOf (out, 0, out.getNumSamples()), kCeiling);
        EXPECT_EQ (maxDifference (out, ref), 0.0f);
        EXPECT_EQ (mono->chain.limiter.dualMono, (int) channelMode);
        EXPECT_LT (mono->chain.limiter.limiterGain[0], 0.5f);
        EXPECT_EQ (mono->chain.limiter.limiterGain[1], 1.0f);
        EXPECT_EQ (mono->chain.limiter.limiterGain[2], 1.0f);
    }
}

//==============================================================================
// The phase delay measured from an impulse: the wet signal of an identical processor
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

        Rig delayed (c.fs, 512, { { "msDelayForPhase", c.ms } });
        Rig reference (c.fs, 512);
        const auto out = delayed.render (impulse);
        const auto wet = reference.render (impulse);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto fit = fitConstantDelay (wet.getReadPointer (ch), out.getReadPointer (ch), 0, 4096,
                                               delayed->chain.phaseDelay.maxPhaseDelaySamples);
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

    Rig flipped (fs, 512, { { "globalMix", 50.0f } });
    Rig plain (fs, 512, { { "globalMix", 50.0f } });
    flipped.set ("wetPolarity", 1.0f);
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
    const struct { const char* id; float value; double fs; int fade; } cases[] = {
        { "bypassOn", 1.0f, 44100.0, 1322 },
        { "globalMix", 0.0f, 44100.0, 1322 },
        { "bypassOn", 1.0f, 48000.0, 1439 },
        { "globalMix", 0.0f, 48000.0, 1439 },
    };

    const ParameterList busyWetPath = { { "zevraDrive", 10.0f }, { "outputGain", 9.0f }, { "limiterButton", 2.0f },
                                        { "msDelayForPhase", 3.0f }, { "wetPolarity", 1.0f }, { "hpfHz", 500.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.fs) + " Hz");
        auto input = makeNoise (2, 6000, 0.5f);
        Rig rig (c.fs, 512, busyWetPath);
        rig.set (c.id, c.value);
        const auto out = rig.render (input, 500);

        EXPECT_NE (out.getSample (0, c.fade - 2), input.getSample (0, c.fade - 2)) << "still fading";

        for (int ch = 0; ch < 2; ++ch)
            for (int i = c.fade - 1; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}
