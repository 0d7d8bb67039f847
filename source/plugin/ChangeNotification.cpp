/*
 * Carries change notices from any thread to the message thread. Raisers set atomic flags and
 * trigger an async update. handleAsyncUpdate consumes the flags, sends one change message however
 * many were raised, and runs the meter timer at 30 Hz while meters are active, stopping it
 * otherwise.
 */
#include "plugin/PluginProcessor.h"

namespace
{
    // Posting needs a message manager; without one the request simply waits in the
    // flags until the next trigger that finds one.
    void triggerIfPossible (juce::AsyncUpdater& updater)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            updater.triggerAsyncUpdate();
    }
}

void PedalsZevraAudioProcessor::raiseStateChanged()
{
    raiseChangeFlags (ChangeFlags::stateChanged);
}

void PedalsZevraAudioProcessor::raiseChangeFlags (int flags)
{
    // OR-ing merges raises made before the update runs, so they produce one message.
    pendingChangeFlags.fetch_or (flags);
    triggerIfPossible (*this);
}

void PedalsZevraAudioProcessor::requestTimerUpdate()
{
    timerUpdatePending.store (true);
    triggerIfPossible (*this);
}

void PedalsZevraAudioProcessor::handleAsyncUpdate()
{
    if (timerUpdatePending.exchange (false))
        updateTimerRate();

    // Flags are cleared before sending, so a raise during the send triggers another update.
    if (pendingChangeFlags.exchange (0) != 0)
        sendSynchronousChangeMessage();

    // The timer rate is rechecked on every update, because metersActive may have changed without a
    // request.
    updateTimerRate();
}

void PedalsZevraAudioProcessor::updateTimerRate()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (metersActive.load())
    {
        if (! isTimerRunning() || timerRateHz != 30)
        {
            // 1000 / 30 is 33 ms in integer division, so the timer runs at about 30.3 Hz.
            startTimer (1000 / 30);
            timerRateHz = 30;
        }

        return;
    }

    if (isTimerRunning())
        stopTimer();

    // A rate of 0 marks the timer as stopped, so the next active check restarts it at 30 Hz.
    timerRateHz = 0;
}

void PedalsZevraAudioProcessor::timerCallback()
{
    decayIdleMeters();
    updateTimerRate();
}
