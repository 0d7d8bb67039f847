#include "WidgetTestSupport.h"

#include "ui_kit/SimpleVUMeter.h"

#include <cmath>
#include <limits>

namespace
{
    // Ticks at the editor's 30 Hz with a hand-driven clock; the level and the
    // activity come from plain members the test sets.
    struct MeterAt30Hz : public ::testing::Test
    {
        MeterAt30Hz()
        {
            meter.setBounds (0, 0, 10, 100);
            meter.setVisible (true);
        }

        void connect()
        {
            meter.setSources ([this] { return level; }, [this] { return active; });
        }

        void tickAfter (juce::uint32 ms)
        {
            clock.advance (ms);
            meter.tick();
        }

        ScopedKitClockOverride clock { 100000 };
        SimpleVUMeter meter;
        float level = 0.0f;
        bool active = true;
    };

    // 1/30 s is not a whole number of milliseconds; 33 ms is what the clock can say,
    // so reference values are computed for that step.
    float expectedAttackAfter (int ticks, float dtSeconds)
    {
        auto display = 0.0f;
        for (int i = 0; i < ticks; ++i)
            display += (1.0f - display) * (1.0f - std::exp (-dtSeconds / 0.05f));
        return display;
    }
}

TEST_F (MeterAt30Hz, AttackAndReleaseMatchTheReferencePoints)
{
    // About 0.487 and 0.736 after one and two ticks towards 1, about 0.846 one tick
    // after dropping from 1 to 0 (at 1/30 s; the millisecond clock says 33 ms).
    level = 1.0f;
    connect();

    tickAfter (33);
    EXPECT_NEAR (meter.getDisplayLevel(), 0.487f, 0.005f);
    EXPECT_NEAR (meter.getDisplayLevel(), expectedAttackAfter (1, 0.033f), 1.0e-5f);
    tickAfter (33);
    EXPECT_NEAR (meter.getDisplayLevel(), 0.736f, 0.005f);
    EXPECT_NEAR (meter.getDisplayLevel(), expectedAttackAfter (2, 0.033f), 1.0e-5f);

    for (int i = 0; i < 60; ++i)
        tickAfter (33);
    ASSERT_NEAR (meter.getDisplayLevel(), 1.0f, 1.0e-4f);

    level = 0.0f;
    tickAfter (33);
    EXPECT_NEAR (meter.getDisplayLevel(), 0.846f, 0.005f);
    EXPECT_NEAR (meter.getDisplayLevel(), std::exp (-0.033f / 0.2f), 1.0e-4f);
}

TEST (SimpleVUMeterReset, AfterResetTheFirstTickWithASourceUsesOneThirtiethOfASecond)
{
    ScopedKitClockOverride clock (5000);
    SimpleVUMeter meter;
    meter.setBounds (0, 0, 10, 100);
    meter.setVisible (true);

    float level = 1.0f;
    meter.setSources ([&] { return level; }, {});
    meter.reset();
    meter.tick();                          // no source: nothing at all
    EXPECT_FLOAT_EQ (meter.getDisplayLevel(), 0.0f);

    // setSources stamps the time of the previous tick, so "no previous tick" is
    // only seen when the counter itself read 0 then; that first tick counts as
    // 1/30 s however late it comes.
    clock.setTime (0);
    meter.setSources ([&] { return level; }, {});
    clock.setTime (900);
    meter.tick();
    EXPECT_NEAR (meter.getDisplayLevel(), 1.0f - std::exp (-(1.0f / 30.0f) / 0.05f), 1.0e-5f);
}

TEST_F (MeterAt30Hz, LongGapsCountAsAQuarterSecondAndHiddenTicksOnlyRecordTime)
{
    level = 1.0f;
    active = true;
    connect();

    tickAfter (1000);
    EXPECT_NEAR (meter.getDisplayLevel(), 1.0f - std::exp (-5.0f), 1.0e-5f);   // 0.25 s, not 1 s

    SimpleVUMeter hidden;
    hidden.setBounds (0, 0, 10, 100);
    hidden.setVisible (false);
    hidden.setSources ([this] { return level; }, {});
    clock.advance (500);
    hidden.tick();
    EXPECT_FLOAT_EQ (hidden.getDisplayLevel(), 0.0f);
    hidden.setVisible (true);
    clock.advance (33);
    hidden.tick();                         // 33 ms since the hidden tick, not 533
    EXPECT_NEAR (hidden.getDisplayLevel(), expectedAttackAfter (1, 0.033f), 1.0e-5f);
}

TEST_F (MeterAt30Hz, SourceValuesAreCleanedUp)
{
    active = true;
    connect();

    struct Case { float in; float target; };
    const Case cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           { std::numeric_limits<float>::infinity(), 0.0f }, { 0.25f, 0.25f } };

    for (const auto& c : cases)
    {
        level = c.in;
        tickAfter (33);
        EXPECT_FLOAT_EQ (meter.getTargetLevel(), c.target) << c.in;
        EXPECT_TRUE (std::isfinite (meter.getDisplayLevel()));
    }
}

TEST_F (MeterAt30Hz, SilenceGateDropsAQuietInactiveStreamAfterThreeTicks)
{
    active = false;
    level = 0.0004f;                        // quiet: at or below the gate
    connect();

    tickAfter (33);                         // silent count is already 3 right after setSources
    EXPECT_FLOAT_EQ (meter.getTargetLevel(), 0.0f);

    active = true;
    tickAfter (33);
    EXPECT_EQ (meter.getSilentTicks(), 0);
    EXPECT_FLOAT_EQ (meter.getTargetLevel(), 0.0004f);

    active = false;
    tickAfter (33);
    tickAfter (33);
    EXPECT_EQ (meter.getSilentTicks(), 2);
    EXPECT_FLOAT_EQ (meter.getTargetLevel(), 0.0004f);
    tickAfter (33);
    EXPECT_EQ (meter.getSilentTicks(), 3);
    EXPECT_FLOAT_EQ (meter.getTargetLevel(), 0.0f);

    level = 0.3f;                            // loud keeps it open even when inactive
    tickAfter (33);
    EXPECT_EQ (meter.getSilentTicks(), 0);
    EXPECT_FLOAT_EQ (meter.getTargetLevel(), 0.3f);
}

TEST_F (MeterAt30Hz, SteadyLevelStopsRequestingRepaints)
{
    level = 0.5f;
    connect();

    for (int i = 0; i < 100; ++i)
        tickAfter (33);

    const auto painted = meter.getLastPaintedLevel();
    EXPECT_NEAR (painted, 0.5f, 0.002f);

    for (int i = 0; i < 30; ++i)
        tickAfter (33);

    EXPECT_FLOAT_EQ (meter.getLastPaintedLevel(), painted);

    level = 0.0f;                            // crossing into silence always repaints
    active = false;
    for (int i = 0; i < 200; ++i)
        tickAfter (33);

    EXPECT_LE (meter.getDisplayLevel(), 0.0005f);
    EXPECT_LE (meter.getLastPaintedLevel(), 0.0005f);
}

TEST_F (MeterAt30Hz, BarIsRedInItsTopSixteenPixelsOnly)
{
    auto snapshotAt = [this] (float steadyLevel)
    {
        level = steadyLevel;
        connect();
        for (int i = 0; i < 200; ++i)
            tickAfter (33);

        juce::Image image (juce::Image::ARGB, 10, 100, true);
        juce::Graphics g (image);
        meter.paint (g);
        return image;
    };

    const auto full = snapshotAt (1.0f);
    EXPECT_EQ (full.getPixelAt (5, 8).getARGB(), 0xffc01c2cu);
    EXPECT_EQ (full.getPixelAt (5, 15).getARGB(), 0xffc01c2cu);
    EXPECT_EQ (full.getPixelAt (5, 16).getARGB(), 0xffffffffu);
    EXPECT_EQ (full.getPixelAt (5, 90).getARGB(), 0xffffffffu);

    const auto half = snapshotAt (0.5f);
    EXPECT_EQ (half.getPixelAt (5, 30).getARGB(), 0xff2d2d2du);   // background above the bar
    EXPECT_EQ (half.getPixelAt (5, 70).getARGB(), 0xffffffffu);   // white bar, no red zone

    const auto tiny = snapshotAt (0.004f);                          // 0.4 px: not drawn
    EXPECT_EQ (tiny.getPixelAt (5, 99).getARGB(), 0xff2d2d2du);
}

TEST (SimpleVUMeterInput, NeverTakesClicksOrFocus)
{
    SimpleVUMeter meter;
    meter.setBounds (0, 0, 10, 100);
    EXPECT_FALSE (meter.hitTest (5, 50));
    EXPECT_FALSE (meter.getWantsKeyboardFocus());
    EXPECT_FALSE (meter.getMouseClickGrabsKeyboardFocus());
}
