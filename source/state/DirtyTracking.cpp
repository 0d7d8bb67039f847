/*
 * Keeps, for each of the two slots, a bitmask of which tracked parameters differ from that slot's
 * baseline. Values are compared by comparisonKey on their real, denormalised values: whole numbers
 * for the listed ids and hundredths for the rest, so changes smaller than that step leave a
 * parameter clean. The listener flips one bit per change and skips changes while state loads,
 * while the suppress count is positive, or while a window opened by suppressChangeTracking lasts.
 * recomputeDirtyMask rebuilds a slot's whole mask. Both raise slotInfoChanged only when the mask
 * actually changes.
 */
#include "state/SlotBank.h"
#include "state/SlotHelpers.h"

#include <cmath>
#include <limits>

//==============================================================================
juce::int64 comparisonKey (const juce::String& parameterId, float realValue) noexcept
{
    // Plain literals and integer arithmetic: this runs in the tracking listener, often on
    // the audio thread, where nothing may touch the heap.
    static constexpr const char* wholeNumberIds[] = { "hpfHz", "lpfHz", "globalMix", "limiterButton",
                                                      "filterButton", "wetPolarity", "channelMode", "zevraSwitch" };

    // Ids in this list compare as rounded integers, so 999.6 and 1000.4 both give key 1000.
    for (auto* id : wholeNumberIds)
        if (parameterId == id)
            return juce::roundToInt (realValue);

    // Hundredths, rounded as two-decimal fixed-point text rounds: to nearest, ties to even
    // on the exact binary value. A float times 100 needs at most 29 significant bits, so the
    // product below is exact and nearbyint sees the true value. Text that read "-0.00"
    // counted as "0.00"; integer zero has one sign, so both land on key 0.
    const auto hundredths = std::nearbyint ((double) realValue * 100.0);

    // NaN and infinity all share key 0.
    if (! std::isfinite (hundredths))
        return 0;

    // Clamped first so that the cast to int64 is always in range.
    return (juce::int64) juce::jlimit (-1.0e15, 1.0e15, hundredths);
}

int readLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::int64 value = 0;

    while (*p >= '0' && *p <= '9')
    {
        // Capped at INT_MAX + 1 so that value * 10 cannot overflow however many digits follow.
        // That cap lets "-2147483648" read exactly, and a longer positive run clamps to INT_MAX
        // below.
        value = juce::jmin ((juce::int64) std::numeric_limits<int>::max() + 1, value * 10 + (*p - '0'));
        ++p;
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}

//==============================================================================
float SlotBank::clampNormalised (float value)
{
    // NaN, infinity and negatives read as 0, and anything above 1 as 1.
    if (! std::isfinite (value) || value < 0.0f)
        return 0.0f;

    return value > 1.0f ? 1.0f : value;
}

bool SlotBank::matchesBaseline (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                                 float currentNormalised, float baselineNormalised)
{
    if (auto* parameter = tree.getParameter (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        return comparisonKey (parameterId, range.convertFrom0to1 (currentNormalised))
            == comparisonKey (parameterId, range.convertFrom0to1 (baselineNormalised));
    }

    // With no parameter of that id there is no range, so the normalised values are compared within
    // 1e-6.
    return std::abs (currentNormalised - baselineNormalised) <= 1.0e-6f;
}

//==============================================================================
juce::uint32 SlotBank::trackingNow() const noexcept
{
    // A test can set trackingClock to control time.
    return trackingClock != nullptr ? trackingClock() : juce::Time::getMillisecondCounter();
}

void SlotBank::raiseTrackingDeadline (juce::uint32 target) noexcept
{
    // The counter wraps after 2^32 ms, so "later" is judged on the signed difference.
    auto current = trackingDeadlineMs.load (std::memory_order_relaxed);

    // A deadline of 0 means none is set. For current 0xFFFFFF00 and target 0x00000100 the int32
    // difference is +0x200, so the target counts as later. A failed exchange reloads current, and
    // the loop ends once another thread has stored a later deadline.
    while (current == 0 || (juce::int32) (target - current) > 0)
    {
        if (trackingDeadlineMs.compare_exchange_weak (current, target, std::memory_order_relaxed))
            return;
    }
}

bool SlotBank::isTrackingWindowOpen() const noexcept
{
    const auto deadline = trackingDeadlineMs.load (std::memory_order_relaxed);
    return deadline != 0 && (juce::int32) (deadline - trackingNow()) > 0;
}

void SlotBank::suppressChangeTracking (int milliseconds)
{
    const auto now = trackingNow();
    raiseTrackingDeadline (milliseconds <= 0 ? now : now + (juce::uint32) milliseconds);
}

//==============================================================================
void SlotBank::TrackedParamListener::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (owner.isLoadingState.load (std::memory_order_relaxed)
         || owner.trackingSuppressCount.load() > 0
         || owner.isTrackingWindowOpen())
        return;

    int index = -1;

    for (int i = 0; i < kNumTrackedParameters; ++i)
    {
        if (owner.trackedParamIds[i] == parameterID)
        {
            index = i;
            break;
        }
    }

    if (index < 0)
        return;

    // Only the slot being edited, the live one, is tracked.
    const int slot = owner.isStateA.load() ? 0 : 1;

    // Without a baseline there is nothing to be dirty against.
    if (! owner.slotBaselineValid[slot].load())
        return;

    auto* parameter = owner.trackedParams[index];

    if (parameter == nullptr)
        return;

    // newValue is in real units; the baseline is stored normalised.
    const auto value = clampNormalised (parameter->convertTo0to1 (newValue));
    const auto oldMask = owner.slotDirtyMask[slot].load();
    const auto bit = 1 << index;
    const auto newMask = matchesBaseline (owner.apvts, parameterID, value, owner.slotBaseline[slot][index].load())
                           ? (oldMask & ~bit)
                           : (oldMask | bit);

    // Listeners are only told when a bit actually flipped.
    if (newMask != oldMask)
    {
        owner.slotDirtyMask[slot].store (newMask);
        owner.raiseChangeFlags (ChangeFlags::slotInfoChanged);
    }
}

void SlotBank::recomputeDirtyMask (int slot)
{
    slot = juce::jlimit (0, 1, slot);

    if (! slotBaselineValid[slot].load())
        return;

    int mask = 0;

    for (int i = 0; i < kNumTrackedParameters; ++i)
    {
        if (auto* parameter = trackedParams[i])
        {
            // getValue is already normalised, so no conversion is needed here.
            const auto value = clampNormalised (parameter->getValue());

            if (! matchesBaseline (apvts, trackedParamIds[i], value, slotBaseline[slot][i].load()))
                mask |= 1 << i;
        }
    }

    // exchange returns the old mask, so the store and the comparison are one step.
    if (slotDirtyMask[slot].exchange (mask) != mask)
        raiseChangeFlags (ChangeFlags::slotInfoChanged);
}
