#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
    // The platform's dispatcher of one message, defined by juce_events on every platform
    // but declared only inside it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace zevra_test
{
    /** Runs the message loop on this (the message) thread for the given time, as a host's
        loop would between other work. JUCE's own MessageManager::runDispatchLoopUntil
        exists only where modal loops are permitted, and the plug-in's JUCE, compiled once
        for the plug-in and its test programs alike, does not permit them. */
    inline void runMessageLoopFor (int milliseconds)
    {
        jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

        do
        {
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0);
    }

    /** How long a test waits for an outcome before it gives up. It only limits a wait
        that would otherwise never end: an outcome that comes returns the wait at once,
        so the limit is set for a sanitizer build on a machine busy with other work.
    */
    constexpr int outcomeWaitMs = 20000;

    /** Runs the message loop until the condition holds or the time is up. */
    inline bool pumpUntil (std::function<bool()> condition, int timeoutMs = outcomeWaitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if ((juce::int32) (juce::Time::getMillisecondCounter() - end) > 0)
                return false;

            zevra_test::runMessageLoopFor (5);
        }

        return true;
    }
}
