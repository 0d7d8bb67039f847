#include <gtest/gtest.h>

#include "pedal/PedalTestRig.h"

#include <cmath>
#include <cstring>

using namespace pedal_test;

//==============================================================================
// The drive curve: the blend s rises to 0.25 at drive 2.25 and to 1 at 4.5,
// where the boost k starts to grow from 1 to about 2.49 at drive 10.
struct DriveShapeCase
{
    float drive, blend, boost;
};

class DriveShapeTest : public ::testing::TestWithParam<DriveShapeCase> {};

TEST_P (DriveShapeTest, MatchesTheHandComputedCurve)
{
    const auto c = GetParam();
    const auto shape = PedalEngine::computeDriveShape (c.drive);
    EXPECT_NEAR (shape.blend, c.blend, 1.0e-5f);
    EXPECT_NEAR (shape.boost, c.boost, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Pedal, DriveShapeTest, ::testing::Values (
    DriveShapeCase { 0.0f, 0.0f, 1.0f },
    DriveShapeCase { 1.0f, 0.111111f, 1.0f },
    DriveShapeCase { 2.25f, 0.25f, 1.0f },
    DriveShapeCase { 3.0f, 0.5f, 1.0f },
    DriveShapeCase { 4.5f, 1.0f, 1.0f },
    DriveShapeCase { 7.0f, 1.0f, 1.455495f },
    DriveShapeCase { 10.0f, 1.0f, 2.486339f },
    DriveShapeCase { 12.0f, 1.0f, 2.486339f },   // beyond the range: clamped
    DriveShapeCase { -3.0f, 0.0f, 1.0f }));

// Distance in representable floats between two finite floats of the same sign.
static juce::int64 ulpDistance (float a, float b)
{
    juce::int32 ia, ib;
    std::memcpy (&ia, &a, sizeof (ia));
    std::memcpy (&ib, &b, sizeof (ib));
    return std::abs ((juce::int64) ia - (juce::int64) ib);
}

TEST (PedalEngine, SaturateIsTanhWithinOneUlp)
{
    std::vector<float> inputs { 0.0f, 1.0e-30f, 1.0e-8f, 0x1p-12f, std::nextafter (0x1p-12f, 0.0f),
                                std::nextafter (0x1p-12f, 1.0f), 9.0f, 9.1f, 9.2f, 20.0f, 1.0e30f };

    for (int i = -200000; i <= 200000; ++i)
        inputs.push_back ((float) i * 6.0e-5f);

    for (auto magnitude : inputs)
    {
        for (auto x : { magnitude, -magnitude })
        {
            const auto expected = (float) std::tanh ((double) x);
            const auto actual = PedalEngine::saturate (x);
            ASSERT_LE (ulpDistance (actual, expected), 1) << "x = " << x;
            ASSERT_EQ (std::signbit (actual), std::signbit (expected)) << "x = " << x;
        }
    }

    EXPECT_EQ (PedalEngine::saturate (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (PedalEngine::saturate (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (PedalEngine::saturate (std::numeric_limits<float>::quiet_NaN())));
}

TEST (PedalEngine, TrimsAreMinusFiveAndPlusHalfDecibel)
{
    PedalEngine engine;
    EXPECT_EQ (engine.firstModeTrim, 1.0f);
    EXPECT_EQ (engine.secondModeTrim, 1.0f);

    prepareEngine (engine, 44100.0, 0, 5.0f);
    EXPECT_NEAR (engine.firstModeTrim, 0.5623413f, 1.0e-6f);
    EXPECT_NEAR (engine.secondModeTrim, 1.0592537f, 1.0e-6f);
}

//==============================================================================
// The 15 to 90 Hz biquads have poles close to z = 1, which magnifies their
// single-precision rounding: their settled gain is right to about 0.1 %.
static float closedFormTolerance (float expected)
{
    return 2.0e-3f * std::abs (expected) + 1.0e-5f;
}

// At DC the low shelf passes 10^(6f/20), the two peaks pass 1, the slew limiter
// has caught up (q = y), so voicing 1 settles on the closed form
// (tanh (v y) w s + (1 - s) y) * 10^0.025, with 0.7 v for negative y.
struct SteadyCase
{
    double sampleRate;
    float drive, input, expected;
};

class SecondVoicingDcTest : public ::testing::TestWithParam<SteadyCase> {};

TEST_P (SecondVoicingDcTest, SettlesOnTheClosedForm)
{
    const auto c = GetParam();
    PedalEngine engine;
    prepareEngine (engine, c.sampleRate, 1, c.drive);

    const auto out = processed (engine, std::vector<float> ((size_t) c.sampleRate, c.input));
    EXPECT_NEAR (out.back(), c.expected, closedFormTolerance (c.expected));
}

INSTANTIATE_TEST_SUITE_P (Pedal, SecondVoicingDcTest, ::testing::Values (
    SteadyCase { 44100.0, 0.0f, 0.25f, 0.2648134f },   // drive 0: linear, only the trim
    SteadyCase { 44100.0, 0.0f, -0.5f, -0.5296269f },
    SteadyCase { 44100.0, 2.25f, 0.1f, 0.1675837f },
    SteadyCase { 44100.0, 2.25f, -0.1f, -0.1460434f },  // negative half-wave driven less
    SteadyCase { 48000.0, 6.0f, 0.05f, 0.4460937f },
    SteadyCase { 96000.0, 10.0f, 0.1f, 0.5306987f },
    SteadyCase { 8000.0, 10.0f, -0.01f, -0.1438569f },
    SteadyCase { 44100.0, 10.0f, -0.5f, -0.5310778f }));

// At Nyquist the 15 Hz high-pass and the 45 Hz peak both pass exactly 1, so an
// alternating input +x, -x, ... comes out of voicing 0 as the bare waveshaper:
// tanh (a + 0.2 a^2 - 0.6 a^3 + 0.4 a^5) * 10^-0.25 with a = clamp (x) (12 s + 1) k.
struct NyquistCase
{
    float drive, amplitude, positive, negative;
};

class FirstVoicingNyquistTest : public ::testing::TestWithParam<NyquistCase> {};

TEST_P (FirstVoicingNyquistTest, SettlesOnTheWaveshaper)
{
    const auto c = GetParam();
    PedalEngine engine;
    prepareEngine (engine, 44100.0, 0, c.drive);

    std::vector<float> input (44100);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i % 2 == 0) ? c.amplitude : -c.amplitude;

    const auto out = processed (engine, input);
    EXPECT_NEAR (out[out.size() - 2], c.positive, closedFormTolerance (c.positive));
    EXPECT_NEAR (out[out.size() - 1], c.negative, closedFormTolerance (c.negative));
}

INSTANTIATE_TEST_SUITE_P (Pedal, FirstVoicingNyquistTest, ::testing::Values (
    NyquistCase { 0.0f, 0.1f, 0.0568290f, -0.0546017f },
    NyquistCase { 0.0f, 0.5f, 0.2543076f, -0.2076181f },
    NyquistCase { 0.0f, 1.5f, 0.4282759f, -0.3020052f },   // clamped to 1 before shaping
    NyquistCase { 1.0f, 0.05f, 0.0662966f, -0.0632757f },
    NyquistCase { 2.25f, 0.1f, 0.2125514f, -0.1809827f },
    NyquistCase { 10.0f, 0.01f, 0.1767233f, -0.1552750f },
    NyquistCase { 10.0f, 0.5f, 0.5623413f, -0.5623413f })); // fully saturated: the trim

TEST (PedalEngine, FirstVoicingBlocksDc)
{
    PedalEngine engine;
    prepareEngine (engine, 44100.0, 0, 0.0f);

    const auto out = processed (engine, std::vector<float> (44100, 0.5f));
    EXPECT_GT (out.front(), 0.25f);                // the step goes through at first...
    EXPECT_NEAR (out.back(), 0.0f, 1.0e-3f);       // ...and the high-pass removes it
}

TEST (PedalEngine, SecondVoicingIsLinearAtDriveZero)
{
    // With s = 0 the clipper is blended out and only the filters remain, so
    // doubling the input (exact in floating point) doubles every output sample.
    PedalEngine single, twice;
    prepareEngine (single, 44100.0, 1, 0.0f);
    prepareEngine (twice, 44100.0, 1, 0.0f);

    auto input = noise (4096, 0.8f);
    auto doubled = input;
    for (auto& s : doubled)
        s *= 2.0f;

    const auto a = processed (single, input);
    const auto b = processed (twice, doubled);

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (b[i], 2.0f * a[i]) << "sample " << i;
}

//==============================================================================
struct RateModeCase
{
    double sampleRate;
    int mode;
};

class PedalAtRateTest : public ::testing::TestWithParam<RateModeCase> {};

TEST_P (PedalAtRateTest, SilenceStaysSilentAtEveryDriveAndDuringAFade)
{
    const auto c = GetParam();

    for (auto driveValue : { 0.0f, 2.25f, 5.0f, 10.0f })
    {
        PedalEngine engine;
        prepareEngine (engine, c.sampleRate, c.mode, driveValue);

        auto out = processed (engine, std::vector<float> (2048, 0.0f));
        engine.requestedMode = 1 - c.mode;   // and through a voicing fade with a drive glide
        engine.drive = 10.0f - driveValue;
        const auto faded = processed (engine, std::vector<float> (2048, 0.0f), 32);
        out.insert (out.end(), faded.begin(), faded.end());

        for (auto s : out)
            ASSERT_EQ (s, 0.0f) << "drive " << driveValue;

        for (auto p : engine.slewState)
            EXPECT_EQ (p, 0.0f);
    }
}

TEST_P (PedalAtRateTest, ExtremeInputsStayFiniteAndBounded)
{
    // Full-scale noise with bursts of a million and of 1e30, at both ends of the
    // drive range and across a voicing fade. At the lowest rates the 5 kHz
    // peaks lie above Nyquist; they must not turn unstable.
    const auto c = GetParam();

    for (auto driveValue : { 0.0f, 10.0f })
    {
        PedalEngine engine;
        prepareEngine (engine, c.sampleRate, c.mode, driveValue);

        auto input = noise ((int) c.sampleRate, 1.0f);
        for (size_t i = 1000; i < 1100; ++i)
            input[i] *= 1.0e6f;
        for (size_t i = 3000; i < 3010; ++i)
            input[i] = (i % 2 == 0) ? 1.0e30f : -1.0e30f;

        auto out = processed (engine, pedal_test::slice (input, 0, (int) input.size() / 2), 128);
        engine.requestedMode = 1 - c.mode;
        const auto rest = processed (engine, pedal_test::slice (input, (int) input.size() / 2, (int) input.size() / 2), 128);
        out.insert (out.end(), rest.begin(), rest.end());

        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i])) << "drive " << driveValue << " sample " << i;

            // Once the bursts have died away the output is back at signal level.
            if (i > out.size() - 1000)
            {
                ASSERT_LT (std::abs (out[i]), 4.0f) << "drive " << driveValue << " sample " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Pedal, PedalAtRateTest, ::testing::Values (
    RateModeCase { 8000.0, 0 }, RateModeCase { 8000.0, 1 },
    RateModeCase { 11025.0, 1 },
    RateModeCase { 44100.0, 0 }, RateModeCase { 44100.0, 1 },
    RateModeCase { 48000.0, 1 },
    RateModeCase { 96000.0, 0 }, RateModeCase { 192000.0, 1 }));

//==============================================================================
TEST (PedalEngine, LeavesAudioAloneBeforePrepare)
{
    PedalEngine engine;
    engine.drive = 10.0f;
    engine.requestedMode = 1;

    const auto input = noise (512, 0.9f);
    EXPECT_EQ (processed (engine, input), input);
}

TEST (PedalEngine, ProcessesAtMostTheFirstTwoChannels)
{
    const auto left = noise (1024, 0.7f, 11);
    const auto right = noise (1024, 0.7f, 12);
    const auto third = noise (1024, 0.7f, 13);

    PedalEngine mono;
    prepareEngine (mono, 48000.0, 1, 6.0f);
    const auto expectedLeft = processed (mono, left, 1024);
    mono.reset();
    const auto expectedRight = processed (mono, right, 1024);

    // Prepared for stereo, given three channels: two processed, each on its own.
    PedalEngine stereo;
    prepareEngine (stereo, 48000.0, 1, 6.0f, 2);
    auto l = left, r = right, t = third;
    float* channels[] = { l.data(), r.data(), t.data() };
    juce::dsp::AudioBlock<float> block (channels, 3, 1024);
    stereo.process (juce::dsp::ProcessContextReplacing<float> (block));

    EXPECT_EQ (l, expectedLeft);
    EXPECT_EQ (r, expectedRight);
    EXPECT_EQ (t, third);

    // Prepared for mono, given stereo: only the first channel is processed.
    mono.reset();
    l = left;
    r = right;
    juce::dsp::AudioBlock<float> pair (channels, 2, 1024);
    mono.process (juce::dsp::ProcessContextReplacing<float> (pair));

    EXPECT_EQ (l, expectedLeft);
    EXPECT_EQ (r, right);
}

TEST (PedalEngine, PrepareFallsBackToSafeRateAndOneChannel)
{
    PedalEngine engine;
    engine.prepare ({ std::numeric_limits<double>::quiet_NaN(), 512, 0 });

    EXPECT_TRUE (engine.isPrepared);
    EXPECT_EQ (engine.sampleRate, 44100.0f);
    EXPECT_EQ (engine.numChannels, 1);
    EXPECT_EQ (engine.slewState.size(), 1u);
    EXPECT_EQ (engine.brightFilters.size(), 1u);

    engine.prepare ({ -48000.0, 512, 2 });
    EXPECT_EQ (engine.sampleRate, 44100.0f);
    EXPECT_EQ (engine.numChannels, 2);
}
