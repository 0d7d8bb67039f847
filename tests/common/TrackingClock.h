#pragma once

#include "plugin/PluginProcessor.h"

#include <atomic>

/** A settable millisecond counter for the slot bank's tracking windows. */
struct FakeClock
{
    static std::atomic<juce::uint32>& now()
    {
        static std::atomic<juce::uint32> value { 1000 };
        return value;
    }

    static juce::uint32 read() { return now().load(); }
};

namespace zevra_test
{
    /** Longer than any window in which the slot bank leaves parameter changes untracked. */
    constexpr juce::uint32 pastEveryTrackingWindowMs = 1000;

    /** Moves a processor past every tracking window it has opened so far, without
        waiting: from the first call on its windows are timed with FakeClock, which
        carries on from the time its own clock showed.
    */
    inline void stepPastTrackingWindows (PedalsZevraAudioProcessor& processor)
    {
        auto& bank = processor.slotBank;

        if (bank.trackingClock != FakeClock::read)
        {
            FakeClock::now().store (bank.trackingNow());
            bank.trackingClock = FakeClock::read;
        }

        FakeClock::now() += pastEveryTrackingWindowMs;
    }
}
