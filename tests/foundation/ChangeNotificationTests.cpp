/*
 * Checks how the processor merges change flags raised on any thread into one asynchronous change
 * message, and how it starts and stops its meter timer. The fixture registers a counting listener
 * on a processor from ProcessorFixture. Each test raises flags or sets metersActive, then either
 * pumps the message loop or calls handleUpdateNowIfNeeded to run the posted update at once. The
 * timer is expected to run every 33 ms, shown as 30 in timerRateHz, only while meters are active,
 * and to stop at the next update or tick once they go idle.
 */
#include "ProcessorFixture.h"
#include "common/MessageLoop.h"

#include <thread>

namespace
{
    struct ChangeCounter : juce::ChangeListener
    {
        // count moves only when a change message is actually delivered, never when a flag is
        // raised.
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++count; }
        int count = 0;
    };

    /** Counts the processor timer's ticks before handing them on. */
    struct TickCountingProcessor : PedalsZevraAudioProcessor
    {
        // Counting before the base call keeps the count right even when the base call stops the
        // timer.
        void timerCallback() override
        {
            ++ticks;
            PedalsZevraAudioProcessor::timerCallback();
        }

        int ticks = 0;
    };

    void pumpMessages (int milliseconds)
    {
        zevra_test::runMessageLoopFor (milliseconds);
    }
}

class ChangeNotification : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->addChangeListener (&counter);
    }

    void TearDown() override
    {
        processor->removeChangeListener (&counter);
        ProcessorFixture::TearDown();
    }

    // Order matters: metersActive must be set before the timer request, and
    // handleUpdateNowIfNeeded runs the posted update immediately, so the timer can be checked
    // without pumping messages.
    void startMetering()
    {
        processor->metersActive.store (true);
        processor->requestTimerUpdate();
        processor->handleUpdateNowIfNeeded();
    }

    ChangeCounter counter;
};

TEST_F (ChangeNotification, FlagsRaisedOnTwoThreadsGiveOneMessage)
{
    std::thread stateThread ([this] { processor->raiseStateChanged(); });
    std::thread slotThread ([this] { processor->raiseChangeFlags (ChangeFlags::slotInfoChanged); });
    stateThread.join();
    slotThread.join();

    // Both flags sit OR-ed in the one pending word, and neither raise delivered anything
    // synchronously.
    EXPECT_EQ (processor->pendingChangeFlags.load(), ChangeFlags::stateChanged | ChangeFlags::slotInfoChanged);
    EXPECT_EQ (counter.count, 0);

    pumpMessages (50);
    // Two raises give one message, and delivering it clears the pending word to 0.
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (processor->pendingChangeFlags.load(), 0);

    // A later flag is a new message.
    processor->raiseChangeFlags (ChangeFlags::slotInfoChanged);
    pumpMessages (50);
    EXPECT_EQ (counter.count, 2);
}

TEST_F (ChangeNotification, UpdateWithoutFlagsSendsNothingButStillSetsTheTimer)
{
    processor->metersActive.store (true);   // no timer request raised
    // handleAsyncUpdate is called directly with no flags and no request pending, yet it still
    // starts the timer from metersActive.
    processor->handleAsyncUpdate();

    EXPECT_EQ (counter.count, 0);
    EXPECT_TRUE (processor->isTimerRunning());
    EXPECT_EQ (processor->timerRateHz, 30);
}

TEST_F (ChangeNotification, TimerRunsAt33msOnlyWhileMetersAreActive)
{
    EXPECT_FALSE (processor->isTimerRunning());

    startMetering();
    EXPECT_TRUE (processor->isTimerRunning());
    EXPECT_EQ (processor->getTimerInterval(), 33);
    EXPECT_EQ (processor->timerRateHz, 30);

    processor->metersActive.store (false);
    processor->requestTimerUpdate();
    processor->handleUpdateNowIfNeeded();
    EXPECT_FALSE (processor->isTimerRunning());
    EXPECT_EQ (processor->timerRateHz, 0);
    EXPECT_EQ (counter.count, 0);
}

TEST_F (ChangeNotification, TickStopsTheTimerOnceMetersAreIdle)
{
    startMetering();
    ASSERT_TRUE (processor->isTimerRunning());

    processor->metersActive.store (false);
    // Calling the tick by hand checks that an idle meter stops the timer, without waiting 33 ms.
    processor->timerCallback();
    EXPECT_FALSE (processor->isTimerRunning());
    EXPECT_EQ (processor->timerRateHz, 0);
}

TEST (ChangeNotificationTimer, RepeatedRequestsAt30HzDoNotRestartTheTimer)
{
    TickCountingProcessor p;
    p.handleUpdateNowIfNeeded();
    p.metersActive.store (true);
    p.requestTimerUpdate();
    p.handleUpdateNowIfNeeded();
    ASSERT_EQ (p.timerRateHz, 30);

    // A request every 5 ms: were each one to restart the 33 ms timer, it would never tick.
    // The limit only ends a run that never ticks; a busy machine may be slow to deliver one.
    const auto start = juce::Time::getMillisecondCounter();
    // The loop ends at the first tick, or after 20 s if no tick ever arrives.
    while (p.ticks == 0 && juce::Time::getMillisecondCounter() - start < 20000)
    {
        p.requestTimerUpdate();
        p.handleUpdateNowIfNeeded();
        pumpMessages (5);
    }

    EXPECT_GE (p.ticks, 1);
}
