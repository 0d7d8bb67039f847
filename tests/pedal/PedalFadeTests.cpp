#include <gtest/gtest.h>

#include "pedal/PedalTestRig.h"

#include <algorithm>
#include <cmath>

using namespace pedal_test;

//==============================================================================
// The voicing fade runs floor (fs * 0.03) steps with the double constant: one
// step longer than the processor's own 30 ms ramps at these rates.
struct FadeLengthCase
{
    double sampleRate;
    int steps;
};

class FadeLengthTest : public ::testing::TestWithParam<FadeLengthCase> {};

TEST_P (FadeLengthTest, LastsFloorOfRateTimesThirtyMilliseconds)
{
    const auto c = GetParam();
    PedalEngine engine;
    prepareEngine (engine, c.sampleRate, 0, 5.0f);

    auto input = noise (2 * c.steps, 0.5f);
    engine.requestedMode = 1;

    int callsWhileFading = 0;
    for (auto& sample : input)
    {
        processMono (engine, &sample, 1, 1);
        ++callsWhileFading;

        if (! engine.isFading)
            break;
    }

    EXPECT_EQ (callsWhileFading, c.steps);
    EXPECT_EQ (engine.activeMode, 1);
    EXPECT_EQ (engine.modeFade.getCurrentValue(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Pedal, FadeLengthTest, ::testing::Values (
    FadeLengthCase { 8000.0, 240 },
    FadeLengthCase { 22050.0, 661 },
    FadeLengthCase { 44100.0, 1323 },
    FadeLengthCase { 48000.0, 1440 },
    FadeLengthCase { 96000.0, 2880 }));

//==============================================================================
// Checks a stretch of output against out = A + (B - A) * t, t = (i + 1) / steps,
// and against B alone once the fade is over.
static void expectFade (const std::vector<float>& out, const std::vector<float>& from,
                        const std::vector<float>& to, int steps)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        if ((int) i < steps)
        {
            const auto t = (float) (i + 1) / (float) steps;
            ASSERT_NEAR (out[i], from[i] + (to[i] - from[i]) * t, 2.0e-5f) << "fade sample " << i;
        }
        else
        {
            // Later samples of the call that ends the fade still mix with t = 1;
            // from the next call on the voicing runs alone.
            ASSERT_NEAR (out[i], to[i], 1.0e-6f) << "after the fade, sample " << i;
        }
    }

    const auto tail = out.size() - 100;
    EXPECT_TRUE (std::equal (out.begin() + (long) tail, out.end(), to.begin() + (long) tail));
}

class VoicingFadeTest : public ::testing::TestWithParam<double> {};

TEST_P (VoicingFadeTest, CrossfadesLinearlyIntoAFreshlyClearedVoicing)
{
    // History: voicing 1, then a fade to voicing 0, then back to voicing 1.
    // Voicing 1's filters and slew memory hold stale state from the first
    // stretch, so the second fade only matches a freshly prepared voicing 1
    // when they are cleared at its start.
    const auto rate = GetParam();
    const auto steps = (int) std::floor (rate * 0.03);
    const int stretch = 3000;
    const auto input = noise (3 * stretch, 0.6f);

    PedalEngine engine;
    prepareEngine (engine, rate, 1, 3.0f);
    processed (engine, slice (input, 0, stretch));
    engine.requestedMode = 0;
    const auto toFirst = processed (engine, slice (input, stretch, stretch));
    engine.requestedMode = 1;
    const auto toSecond = processed (engine, slice (input, 2 * stretch, stretch));

    PedalEngine firstOnly, secondOnly;
    prepareEngine (firstOnly, rate, 0, 3.0f);
    prepareEngine (secondOnly, rate, 1, 3.0f);
    const auto first = processed (firstOnly, slice (input, stretch, 2 * stretch));
    const auto second = processed (secondOnly, slice (input, 2 * stretch, stretch));

    // Voicing 1 -> 0: voicing 1 keeps its history, voicing 0 starts cleared.
    PedalEngine history;
    prepareEngine (history, rate, 1, 3.0f);
    const auto secondWithHistory = slice (processed (history, slice (input, 0, 2 * stretch)), stretch, stretch);

    expectFade (toFirst, secondWithHistory, slice (first, 0, stretch), steps);
    expectFade (toSecond, slice (first, stretch, stretch), second, steps);
    EXPECT_FALSE (engine.isFading);
    EXPECT_EQ (engine.activeMode, 1);
}

INSTANTIATE_TEST_SUITE_P (Pedal, VoicingFadeTest, ::testing::Values (44100.0, 48000.0));

//==============================================================================
// A request that changes in the middle of a fade settles on the nearer voicing:
// after 10 ms of a 30 ms fade that is the old one and nothing more happens;
// after 20 ms it is the new one, and a fade back starts at once with the old
// voicing's filters cleared.
TEST (PedalFade, OvertakenBeforeItsMidpointReturnsToTheOldVoicing)
{
    const int tenMs = 441;
    const auto input = noise (12 * tenMs, 0.6f);

    PedalEngine engine, stayed;
    prepareEngine (engine, 44100.0, 0, 4.0f);
    prepareEngine (stayed, 44100.0, 0, 4.0f);
    const auto reference = processed (stayed, input, tenMs);

    processed (engine, slice (input, 0, 4 * tenMs), tenMs);
    engine.requestedMode = 1;
    processed (engine, slice (input, 4 * tenMs, tenMs), tenMs);
    EXPECT_TRUE (engine.isFading);
    EXPECT_NEAR (engine.modeFade.getCurrentValue(), 441.0f / 1323.0f, 1.0e-5f);

    engine.requestedMode = 0;
    const auto after = processed (engine, slice (input, 5 * tenMs, 7 * tenMs), tenMs);

    EXPECT_FALSE (engine.isFading);
    EXPECT_EQ (engine.activeMode, 0);
    EXPECT_EQ (engine.modeFade.getCurrentValue(), 1.0f);
    // Voicing 0 ran on through the fade, so its output continues unbroken.
    EXPECT_EQ (after, slice (reference, 5 * tenMs, 7 * tenMs));
}

TEST (PedalFade, OvertakenPastItsMidpointSettlesAndFadesBack)
{
    const int tenMs = 441;
    const auto input = noise (12 * tenMs, 0.6f);

    PedalEngine engine;
    prepareEngine (engine, 44100.0, 0, 4.0f);
    processed (engine, slice (input, 0, 4 * tenMs), tenMs);
    engine.requestedMode = 1;
    processed (engine, slice (input, 4 * tenMs, 2 * tenMs), tenMs);
    EXPECT_NEAR (engine.modeFade.getCurrentValue(), 882.0f / 1323.0f, 1.0e-5f);

    engine.requestedMode = 0;
    const auto back = processed (engine, slice (input, 6 * tenMs, 6 * tenMs), tenMs);

    // References: voicing 1 from the first switch, voicing 0 cleared at the second.
    PedalEngine secondOnly, firstAgain;
    prepareEngine (secondOnly, 44100.0, 1, 4.0f);
    prepareEngine (firstAgain, 44100.0, 0, 4.0f);
    const auto second = slice (processed (secondOnly, slice (input, 4 * tenMs, 8 * tenMs)), 2 * tenMs, 6 * tenMs);
    const auto first = processed (firstAgain, slice (input, 6 * tenMs, 6 * tenMs));

    expectFade (back, second, first, 1323);
    EXPECT_FALSE (engine.isFading);
    EXPECT_EQ (engine.activeMode, 0);
}

TEST (PedalFade, OvertakingRecordsTheNewFadeStraightAway)
{
    PedalEngine engine;
    prepareEngine (engine, 44100.0, 0, 4.0f);
    engine.requestedMode = 1;
    processed (engine, std::vector<float> (882, 0.1f), 441);

    engine.requestedMode = 0;
    processed (engine, std::vector<float> (1, 0.1f), 1);

    EXPECT_TRUE (engine.isFading);
    EXPECT_EQ (engine.fadeFromMode, 1);
    EXPECT_EQ (engine.fadeToMode, 0);
    EXPECT_EQ (engine.activeMode, 1);
    EXPECT_NEAR (engine.modeFade.getCurrentValue(), 1.0f / 1323.0f, 1.0e-7f);
}

//==============================================================================
TEST (PedalReset, DoesNothingBeforePrepare)
{
    PedalEngine engine;
    engine.drive = 7.0f;
    engine.requestedMode = 1;
    engine.reset();

    EXPECT_FALSE (engine.isPrepared);
    EXPECT_EQ (engine.activeMode, 0);
    EXPECT_EQ (engine.driveSmoother.getCurrentValue(), 0.0f);
    EXPECT_EQ (engine.lastDriveForCoefficients, -1000.0f);
    EXPECT_EQ (engine.presenceCoefficients, nullptr);
}

TEST (PedalReset, EndsFadesAndGlidesLikeAFreshPreparation)
{
    PedalEngine engine;
    prepareEngine (engine, 48000.0, 0, 2.0f);
    processed (engine, noise (1000, 0.5f, 3));

    engine.requestedMode = 1;
    engine.drive = 8.0f;
    processed (engine, noise (300, 0.5f, 4));
    ASSERT_TRUE (engine.isFading);
    ASSERT_TRUE (engine.driveSmoother.isSmoothing());

    engine.reset();
    EXPECT_FALSE (engine.isFading);
    EXPECT_EQ (engine.activeMode, 1);
    EXPECT_EQ (engine.fadeFromMode, 1);
    EXPECT_EQ (engine.fadeToMode, 1);
    EXPECT_EQ (engine.modeFade.getCurrentValue(), 1.0f);
    EXPECT_FALSE (engine.driveSmoother.isSmoothing());
    EXPECT_EQ (engine.driveSmoother.getCurrentValue(), 8.0f);
    EXPECT_EQ (engine.lastDriveForCoefficients, 8.0f);

    PedalEngine fresh;
    prepareEngine (fresh, 48000.0, 1, 8.0f);
    const auto input = noise (4096, 0.5f, 5);
    EXPECT_EQ (processed (engine, input), processed (fresh, input));
}

TEST (PedalReset, TreatsNonFiniteOrNegativeDriveAsZero)
{
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -4.0f })
    {
        PedalEngine engine;
        prepareEngine (engine, 44100.0, 1, bad);
        EXPECT_EQ (engine.driveSmoother.getCurrentValue(), 0.0f);
        EXPECT_EQ (engine.lastDriveForCoefficients, 0.0f);

        engine.drive = 6.0f;
        engine.reset();
        engine.drive = bad;
        engine.reset();
        EXPECT_EQ (engine.driveSmoother.getCurrentValue(), 0.0f);
        EXPECT_EQ (engine.lastDriveForCoefficients, 0.0f);

        for (auto s : processed (engine, noise (512, 0.5f)))
            ASSERT_TRUE (std::isfinite (s));
    }
}
