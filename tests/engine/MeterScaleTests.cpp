/*
 * Checks how decibels and linear levels map onto the meter's 0 to 1 position: reference points,
 * clamping at both ends, and NaN shown as zero.
 */
#include <gtest/gtest.h>

#include "engine/MeterBallistics.h"

#include <limits>

// The scale's reference points: two straight lines blended between -30 and -18 dB.
TEST (MeterScale, ReferencePointsOfTheScale)
{
    // The last two cases lie beyond the scale's ends and clamp to 0 and 1.
    const struct { float db, position; } cases[] = {
        { -80.0f, 0.0f }, { -60.0f, 0.179f }, { -42.0f, 0.339f }, { -30.0f, 0.446f }, { -24.0f, 0.5f },
        { -20.0f, 0.580f }, { -18.0f, 0.625f }, { -12.0f, 0.75f }, { -6.0f, 0.875f }, { 0.0f, 1.0f },
        { -200.0f, 0.0f }, { 12.0f, 1.0f }
    };

    // The 0.0006 tolerance covers the positions being given to three decimals.
    for (const auto& c : cases)
        EXPECT_NEAR (dbToMeterPosition (c.db), c.position, 0.0006f) << c.db << " dB";

    EXPECT_EQ (dbToMeterPosition (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (MeterScale, LevelsAtTheBottomOfTheScaleShowNothing)
{
    EXPECT_EQ (levelToMeterPosition (1.0e-4f), 0.0f);  // -80 dB
    // 2e-4 is about -74 dB, just above the floor, so it already shows.
    EXPECT_GT (levelToMeterPosition (2.0e-4f), 0.0005f);
    EXPECT_EQ (levelToMeterPosition (0.0f), 0.0f);
    EXPECT_EQ (levelToMeterPosition (-1.0f), 0.0f);
    EXPECT_EQ (levelToMeterPosition (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // 4.0 is about +12 dB, clamped to full scale.
    EXPECT_EQ (levelToMeterPosition (4.0f), 1.0f);
}
