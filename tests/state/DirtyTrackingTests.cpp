/*
 * Tests the slot dirty tracking. Each tracked parameter owns one bit of a slot's dirty mask, in
 * table order. The bit is set while the live value's integer comparison key differs from the
 * baseline that captureBaselineFromLive took, and it clears when the key matches again. The keys
 * are checked against the older display-text comparison over dense value sweeps. Tracking is gated
 * by the slot's baseline validity, a suppression counter, state loading, and a time window on a
 * wrapping 32-bit millisecond clock, which the tests drive by hand through FakeClock.
 */
#include "state/StateFixture.h"

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{
    // Returns the parameter's index in the tracked table, which is also its bit in a mask; returns
    // -1 for an id that is not tracked, such as bypassOn.
    constexpr int bitOf (const char* id)
    {
        for (int i = 0; i < kNumTrackedParameters; ++i)
            if (std::string_view (kTrackedParameterIds[i]) == id)
                return i;

        return -1;
    }
}

/** A processor with slot A's baseline taken and a clock the test moves by hand. */
class DirtyTracking : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        // Tracking windows are judged against the fake clock; later tests move it with
        // FakeClock::now().store.
        useFakeClock (5000);
    }

    void takeBaseline()
    {
        processor->captureBaselineFromLive (0);
        // Zeroing the mask means each test starts with no bits set, whatever the capture or
        // earlier set calls left there.
        processor->slotBank.slotDirtyMask[0].store (0);
    }

    int mask (int slot = 0) const    { return processor->slotBank.slotDirtyMask[slot].load(); }
};

// The table order fixes the meaning of every mask bit; reordering it would change which parameter
// each stored bit refers to.
TEST (DirtyTrackingOrder, BitOrderOfTrackedParameters)
{
    const char* expected[] = { "inputGain", "zevraDrive", "zevraSwitch", "zevraLevel", "outputGain", "limiterButton",
                               "channelMode", "hpfHz", "lpfHz", "filterButton", "wetPolarity", "msDelayForPhase", "globalMix" };

    for (int i = 0; i < kNumTrackedParameters; ++i)
        EXPECT_STREQ (kTrackedParameterIds[i], expected[i]) << i;
}

// Two-decimal parameters key in hundredths (5.0 → 500, -4.48 → -448, 5.996 → 600); the filters,
// the mix and the choices key in whole units (99.6 → 100).
TEST (DirtyTrackingFormat, ComparisonKeyAtDisplayPrecision)
{
    struct Case { const char* id; float value; juce::int64 key; };
    const Case cases[] = {
        { "zevraDrive",      5.0f,      500 },
        { "zevraLevel",     -4.48f,    -448 },
        { "inputGain",      -0.001f,      0 },     // "-0.00" counted as "0.00"
        { "msDelayForPhase", 5.996f,    600 },
        { "hpfHz",           100.4f,    100 },
        { "hpfHz",           100.5f,    100 },     // halves go to the even neighbour
        { "lpfHz",           101.5f,    102 },
        { "globalMix",       99.6f,     100 },
        { "zevraSwitch",     1.0f,        1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (comparisonKey (c.id, c.value), c.key) << c.id << " " << c.value;
}

namespace
{
    /** The comparison text the tracking used before it moved to integer keys: whole numbers
        for the filters, the mix and the choices, otherwise juce::String (value, 2) with
        "-0.00" read as "0.00". The keys must split values exactly as these texts do. */
    juce::String displayText (const juce::String& id, float value)
    {
        // These ids show whole numbers; every other id shows two decimals.
        for (auto* wholeNumberId : { "hpfHz", "lpfHz", "globalMix", "limiterButton", "filterButton",
                                     "wetPolarity", "channelMode", "zevraSwitch" })
            if (id == wholeNumberId)
                return juce::String (juce::roundToInt (value));

        const auto text = juce::String ((double) value, 2);
        return text == "-0.00" ? juce::String ("0.00") : text;
    }

    /** Every real value a walk gives: a dense sweep of the normalised range through the
        parameter's own mapping, each legal step value, and the floats around every point
        where the display text rounds differently (every half unit or half hundredth),
        including both zeros and the values just below zero. */
    std::vector<float> walkedValues (const juce::NormalisableRange<float>& range, bool wholeUnits)
    {
        std::vector<float> values;
        // 2^18 steps give 262145 evenly spaced normalised points, both ends included.
        constexpr int denseSteps = 1 << 18;

        for (int i = 0; i <= denseSteps; ++i)
            values.push_back (range.convertFrom0to1 ((float) i / (float) denseSteps));

        if (range.interval > 0.0f)
            for (int k = 0; range.start + range.interval * (float) k <= range.end; ++k)
                values.push_back (range.snapToLegalValue (range.start + range.interval * (float) k));

        const double unit = wholeUnits ? 1.0 : 0.01;
        // The grid runs one unit past each end of the range; a range of 0 to 10 in hundredths
        // gives k from -1 to 1001.
        const auto first = (juce::int64) std::floor (range.start / unit) - 1;
        const auto last = (juce::int64) std::ceil (range.end / unit) + 1;

        for (auto k = first; k <= last; ++k)
        {
            // Both the display values and the halfway points between them are probed, since
            // rounding changes at the halfway points.
            for (const double point : { (double) k * unit, ((double) k + 0.5) * unit })
            {
                auto v = (float) point;

                // Backs off four floats and then pushes nine in a row: four below the point, the
                // point itself, and four above.
                for (int n = 0; n < 4; ++n)
                    v = std::nextafter (v, -std::numeric_limits<float>::infinity());

                for (int n = 0; n < 9; ++n, v = std::nextafter (v, std::numeric_limits<float>::infinity()))
                    values.push_back (v);
            }
        }

        // Covers both zeros and the negatives near -0.005, where the two-decimal text changes
        // between "-0.00" (read as "0.00") and "-0.01".
        for (float v : { 0.0f, -0.0f, -1.0e-30f, -0.001f, -0.004999f, -0.005f, -0.0050001f })
            values.push_back (v);

        return values;
    }
}

// The keys are proven against the texts on every value each tracked parameter can show:
// two values compare equal by key exactly when their texts are equal.
TEST_F (DirtyTracking, ComparisonKeysSplitValuesAsTheDisplayTextsDid)
{
    for (int i = 0; i < kNumTrackedParameters; ++i)
    {
        const juce::String id (kTrackedParameterIds[i]);
        SCOPED_TRACE (id);
        auto* parameter = processor->apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr);

        // A whole-number id shows 0.4 as "0"; a two-decimal id shows "0.40".
        const auto wholeUnits = displayText (id, 0.4f) == "0";
        std::map<juce::String, juce::int64> keyOfText;
        std::map<juce::int64, juce::String> textOfKey;
        int mismatches = 0;

        for (const auto value : walkedValues (parameter->getNormalisableRange(), wholeUnits))
        {
            const auto text = displayText (id, value);
            const auto key = comparisonKey (id, value);
            // The two maps together require a one-to-one match: a text seen with two keys, or a
            // key seen with two texts, counts as a mismatch. Only the first five mismatches are
            // printed.
            const auto [byText, newText] = keyOfText.emplace (text, key);
            const auto [byKey, newKey] = textOfKey.emplace (key, text);

            if ((! newText && byText->second != key) || (! newKey && byKey->second != text))
                if (++mismatches <= 5)
                    ADD_FAILURE() << "value " << juce::String ((double) value, 12) << " text " << text << " key " << key;
        }

        EXPECT_EQ (mismatches, 0);
        // Needs at least three distinct texts, so the walk really crossed rounding boundaries.
        EXPECT_GT (keyOfText.size(), 2u);
    }
}

// NaN and both infinities clamp to 0; finite values are clamped to the range 0 to 1.
TEST (DirtyTrackingFormat, ClampNormalised)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f }, { -0.25f, 0.0f }, { 0.25f, 0.25f }, { 1.0f, 1.0f }, { 1.5f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SlotBank::clampNormalised (c.in), c.out) << c.in;
}

TEST_F (DirtyTracking, MatchesBaselineUnknownIdUsesATolerance)
{
    // An id with no parameter is compared within a tolerance: a difference of 5e-7 matches, and a
    // difference of 1e-5 does not.
    EXPECT_TRUE (SlotBank::matchesBaseline (processor->apvts, "noSuchId", 0.5f, 0.5000005f));
    EXPECT_FALSE (SlotBank::matchesBaseline (processor->apvts, "noSuchId", 0.5f, 0.50001f));
}

// With hpfHz captured at 100, the values 100.2 and 100.4 share its key, so no bit is set; 101 sets
// the bit and 100 clears it. For zevraDrive, the test expects 5.004 to share the baseline key
// (500) and 5.01 (key 501) to differ.
TEST_F (DirtyTracking, ChangesCountOnlyAtDisplayPrecision)
{
    struct Step { const char* id; float value; bool bitSet; };
    const Step steps[] = {
        { "hpfHz",      100.2f, false },
        { "hpfHz",      100.4f, false },
        { "hpfHz",      101.0f, true },
        { "hpfHz",      100.0f, false },
        { "zevraDrive", 5.004f, false },
        { "zevraDrive", 5.01f,  true },
        { "zevraDrive", 5.0f,   false },
    };

    set ("hpfHz", 100.0f);
    takeBaseline();

    for (const auto& step : steps)
    {
        set (step.id, step.value);
        EXPECT_EQ ((mask() >> bitOf (step.id)) & 1, step.bitSet ? 1 : 0) << step.id << " " << step.value;
    }

    EXPECT_EQ (mask(), 0);
}

// The flag is raised only when the mask changes. Moving zevraLevel again while its bit is already
// set raises nothing.
TEST_F (DirtyTracking, MaskChangesRaiseSlotInfoOnce)
{
    takeBaseline();
    processor->pendingChangeFlags.store (0);

    set ("zevraLevel", 3.0f);
    EXPECT_EQ (mask(), 1 << bitOf ("zevraLevel"));
    EXPECT_EQ (processor->pendingChangeFlags.exchange (0), ChangeFlags::slotInfoChanged);

    set ("zevraLevel", 4.0f);   // the bit stays set: no new flag
    EXPECT_EQ (processor->pendingChangeFlags.load(), 0);
}

// bypassOn has no tracked bit, so toggling it touches neither the mask nor the flags.
TEST_F (DirtyTracking, BypassNeverChangesAMask)
{
    takeBaseline();
    processor->pendingChangeFlags.store (0);

    set ("bypassOn", 1.0f);
    set ("bypassOn", 0.0f);

    EXPECT_EQ (mask(), 0);
    EXPECT_EQ (processor->pendingChangeFlags.load(), 0);
}

// Only the slot in use (A here) is tracked, and only while its baseline is valid; invalidating
// slot A stops further bits from being set.
TEST_F (DirtyTracking, OnlyTheActiveSlotWithAValidBaselineIsTracked)
{
    takeBaseline();
    processor->slotBank.slotBaselineValid[1].store (false);

    set ("globalMix", 50.0f);
    EXPECT_EQ (mask (0), 1 << bitOf ("globalMix"));
    EXPECT_EQ (mask (1), 0);

    processor->slotBank.slotBaselineValid[0].store (false);
    processor->slotBank.slotDirtyMask[0].store (0);
    set ("globalMix", 40.0f);
    EXPECT_EQ (mask (0), 0);
}

// A slot without a valid baseline keeps its mask as it is (6 here) and raises no flag.
TEST_F (DirtyTracking, RecomputeOnInvalidBaselineChangesNothing)
{
    processor->slotBank.slotBaselineValid[1].store (false);
    processor->slotBank.slotDirtyMask[1].store (6);
    processor->pendingChangeFlags.store (0);

    processor->recomputeDirtyMask (1);
    EXPECT_EQ (mask (1), 6);
    EXPECT_EQ (processor->pendingChangeFlags.load(), 0);
}

TEST_F (DirtyTracking, RecomputeComparesEveryTrackedParameter)
{
    takeBaseline();
    // While isLoadingState is set, the listener marks nothing, so the differences are found only
    // by the explicit recompute. The test expects the call with -5 to recompute slot A's mask,
    // with bypassOn left out.
    processor->isLoadingState.store (true);      // the listener keeps out of the way
    set ("inputGain", 1.0f);
    set ("globalMix", 10.0f);
    set ("bypassOn", 1.0f);
    processor->isLoadingState.store (false);
    ASSERT_EQ (mask(), 0);

    processor->recomputeDirtyMask (-5);
    EXPECT_EQ (mask(), (1 << bitOf ("inputGain")) | (1 << bitOf ("globalMix")));
}

// A non-zero counter makes changes go uncounted; once it is back at zero, the next change sets the
// bit.
TEST_F (DirtyTracking, SuppressionCounterIgnoresChanges)
{
    takeBaseline();
    processor->slotBank.trackingSuppressCount.fetch_add (1);
    set ("zevraDrive", 9.0f);
    EXPECT_EQ (mask(), 0);

    processor->slotBank.trackingSuppressCount.fetch_sub (1);
    set ("zevraDrive", 8.0f);
    EXPECT_EQ (mask(), 1 << bitOf ("zevraDrive"));
}

// suppressChangeTracking(openFor) ignores changes for openFor ms from now, and counts them from
// the deadline on, with wrap-aware comparison. For example, 0xFFFFFFF0 + 80 wraps to 0x40: a
// change at 0x04 (20 ms in) is ignored, and a change at 0x40 is counted.
TEST_F (DirtyTracking, WindowsOnTheWrappingMillisecondCounter)
{
    struct Case { const char* name; juce::uint32 now; int openFor; juce::uint32 later; bool countedLater; };
    const Case cases[] = {
        { "60 ms window, change at 59 ms",        5000u,        60, 5059u,       false },
        { "60 ms window, change at 60 ms",        5000u,        60, 5060u,       true },
        { "counter above 2^31, at 10 ms",         0x80000010u,  80, 0x8000001Au, false },
        { "counter above 2^31, at 80 ms",         0x80000010u,  80, 0x80000060u, true },
        { "window across the wrap, at 20 ms",     0xFFFFFFF0u,  80, 0x00000004u, false },
        { "window across the wrap, at 80 ms",     0xFFFFFFF0u,  80, 0x00000040u, true },
    };

    for (const auto& c : cases)
    {
        takeBaseline();
        processor->slotBank.trackingDeadlineMs.store (0);
        FakeClock::now().store (c.now);
        processor->suppressChangeTracking (c.openFor);

        set ("zevraDrive", 9.0f);
        EXPECT_EQ (mask(), 0) << c.name;

        FakeClock::now().store (c.later);
        set ("zevraDrive", 1.0f);
        EXPECT_EQ (mask() != 0, c.countedLater) << c.name;

        set ("zevraDrive", 5.0f);
    }
}

// A deadline of 0 means no window. With the clock 0x90000000 past it, a wrap-aware comparison
// would place 0 in the future, but the change is still counted.
TEST_F (DirtyTracking, ClearedDeadlineIgnoresNothingAboveTwoToThe31)
{
    takeBaseline();
    FakeClock::now().store (0x90000000u);
    processor->slotBank.trackingDeadlineMs.store (0);

    set ("zevraDrive", 9.0f);
    EXPECT_EQ (mask(), 1 << bitOf ("zevraDrive"));
}

// raiseTrackingDeadline keeps whichever deadline is later in wrap-aware order and treats 0 as no
// window. A negative duration puts the deadline at the current time, 777, rather than before it.
TEST_F (DirtyTracking, WindowRuleOnlyMovesTheDeadlineLater)
{
    struct Case { juce::uint32 deadline, target, expected; };
    const Case cases[] = {
        { 0u,          100u,        100u },         // no window yet
        { 200u,        100u,        200u },         // earlier target keeps the deadline
        { 100u,        200u,        200u },
        { 0xFFFFFFF0u, 0x00000010u, 0x00000010u },  // later across the wrap
        { 0x00000010u, 0xFFFFFFF0u, 0x00000010u },  // earlier across the wrap
    };

    for (const auto& c : cases)
    {
        processor->slotBank.trackingDeadlineMs.store (c.deadline);
        processor->slotBank.raiseTrackingDeadline (c.target);
        EXPECT_EQ (processor->slotBank.trackingDeadlineMs.load(), c.expected) << c.deadline << " " << c.target;
    }

    processor->slotBank.trackingDeadlineMs.store (0);
    FakeClock::now().store (777);
    processor->suppressChangeTracking (-5);
    EXPECT_EQ (processor->slotBank.trackingDeadlineMs.load(), 777u);
}
