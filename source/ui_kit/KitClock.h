#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The millisecond counter that every animation of the kit reads.

    Normally this is juce::Time::getMillisecondCounter(). Tests install a
    ScopedKitClockOverride so that glides and fades can be stepped to exact
    times; differences between two readings are always taken as unsigned
    32-bit numbers, so a wrap of the counter is harmless.
*/
juce::uint32 kitMillisecondCounter() noexcept;

//==============================================================================
/** Replaces the kit clock with a hand-driven one for as long as it lives.

    Overrides nest: destroying one restores whatever clock was active when it
    was created. Meant for tests and tools on the message thread.
*/
class ScopedKitClockOverride
{
public:
    explicit ScopedKitClockOverride (juce::uint32 startMs = 1000);
    ~ScopedKitClockOverride();

    /** Sets the time the kit clock reports. */
    void setTime (juce::uint32 ms) noexcept;

    /** Moves the kit clock forward (wrapping like the real counter). */
    void advance (juce::uint32 deltaMs) noexcept;

    /** The time the kit clock currently reports. */
    juce::uint32 getTime() const noexcept;

private:
    bool previousActive = false;
    juce::uint32 previousTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedKitClockOverride)
};
