#include "ui_kit/KitClock.h"

#include <atomic>

namespace
{
    // Plain atomics rather than a function pointer: the override is a value that
    // a test steps by hand, and reading it must stay cheap for paint code.
    std::atomic<bool> overrideActive { false };
    std::atomic<juce::uint32> overrideTime { 0 };
}

juce::uint32 kitMillisecondCounter() noexcept
{
    if (overrideActive.load (std::memory_order_relaxed))
        return overrideTime.load (std::memory_order_relaxed);

    return juce::Time::getMillisecondCounter();
}

ScopedKitClockOverride::ScopedKitClockOverride (juce::uint32 startMs)
    : previousActive (overrideActive.load (std::memory_order_relaxed)),
      previousTime (overrideTime.load (std::memory_order_relaxed))
{
    overrideTime.store (startMs, std::memory_order_relaxed);
    overrideActive.store (true, std::memory_order_relaxed);
}

ScopedKitClockOverride::~ScopedKitClockOverride()
{
    overrideTime.store (previousTime, std::memory_order_relaxed);
    overrideActive.store (previousActive, std::memory_order_relaxed);
}

void ScopedKitClockOverride::setTime (juce::uint32 ms) noexcept
{
    overrideTime.store (ms, std::memory_order_relaxed);
}

void ScopedKitClockOverride::advance (juce::uint32 deltaMs) noexcept
{
    overrideTime.store (overrideTime.load (std::memory_order_relaxed) + deltaMs, std::memory_order_relaxed);
}

juce::uint32 ScopedKitClockOverride::getTime() const noexcept
{
    return overrideTime.load (std::memory_order_relaxed);
}
