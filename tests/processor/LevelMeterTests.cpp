#include "ProcessorRig.h"
#include "common/MessageLoop.h"

using namespace engine_test;

namespace
{
    /** One block of a constant peak: a single sample of the given height in silence. */
    juce::AudioBuffer<float> blockWithPeak (float peak, int numSamples = 512)
    {
        auto buffer = makeSilence (2, numSamples);
        buffer.setSample (0, numSamples / 2, peak);
        return buffer;
    }

    float inputPosition (Rig& rig)  { return rig->inputMeterPosition.load(); }
    float inputLevel (Rig& rig)     { return rig->inputMeterLevel.load(); }
}

// Block peaks measured through the processor land on the scale's reference positions.
TEST (LevelMeters, InputPeaksThroughTheProcessorHitTheReferencePositions)
{
    const struct { float peak, position; } cases[] = {
        { 1.0f, 1.0f }, { 0.1f, 0.580f }, { 0.001f, 0.179f }, { 0.2511886f, 0.75f }, { 1.0e-4f, 0.0f }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        auto block = blockWithPeak (c.peak);
        rig.process (block);
        EXPECT_NEAR (inputPosition (rig), c.position, 0.0006f) << "peak " << c.peak;
        EXPECT_FLOAT_EQ (inputLevel (rig), c.peak);
    }
}

TEST (LevelMeters, LevelFallsByOneOverEAfterATenthOfASecond)
{
    Rig rig (44100.0, 512);
    auto loud = blockWithPeak (1.0f, 64);
    rig.process (loud);
    ASSERT_FLOAT_EQ (inputLevel (rig), 1.0f);

    auto silence = makeSilence (2, 4410);
    rig.process (silence, 4410);
    EXPECT_NEAR (inputLevel (rig), std::exp (-1.0f), 1.0e-5f);
}

// The input meter follows the input-gain target at once, while the gain itself still ramps.
TEST (LevelMeters, InputMeterUsesTheGainTargetNotItsRamp)
{
    Rig rig;
    rig.set ("inputGain", 6.0f);
    auto block = blockWithPeak (0.5f, 64);
    rig.process (block);

    EXPECT_NEAR (inputLevel (rig), 0.5f * juce::Decibels::decibelsToGain (6.0f), 1.0e-6f);
    EXPECT_TRUE (rig->chain.inputGainDsp.isSmoothing());
}

TEST (LevelMeters, NonFiniteSamplesDoNotPinTheOutputMeter)
{
    PedalsZevraAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    auto buffer = makeSilence (2, 256);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, 0.25f);
    buffer.setSample (1, 30, std::numeric_limits<float>::infinity());

    processor.updateOutputMeter (buffer);

    EXPECT_FLOAT_EQ (processor.outputMeterLevel.load(), 0.25f);
    EXPECT_NEAR (processor.outputMeterPosition.load(), 0.75f, 0.001f);
}

//==============================================================================
// The processor's timer: started by the first audible block, lets the meters fall once
// audio stops, and stops itself when they reach zero.
TEST (LevelMeters, IdleMetersDecayOnTheTimerAndStopIt)
{
    Rig rig;
    EXPECT_FALSE (rig->isTimerRunning());

    auto loud = blockWithPeak (1.0f, 64);
    rig.process (loud);
    const double audioEnd = juce::Time::getMillisecondCounterHiRes() * 0.001;

    EXPECT_TRUE (rig->metersActive.load());
    rig->handleUpdateNowIfNeeded();
    EXPECT_TRUE (rig->isTimerRunning());
    EXPECT_EQ (rig->timerRateHz, 30);
    EXPECT_EQ (rig->getTimerInterval(), 33);

    double firstFall = -1.0, positionsZero = -1.0, stopped = -1.0;

    while (juce::Time::getMillisecondCounterHiRes() * 0.001 - audioEnd < 3.0 && stopped < 0.0)
    {
        zevra_test::runMessageLoopFor (5);
        const double t = juce::Time::getMillisecondCounterHiRes() * 0.001 - audioEnd;

        if (firstFall < 0.0 && inputLevel (rig) < 1.0f)
            firstFall = t;

        if (positionsZero < 0.0 && inputPosition (rig) == 0.0f)
            positionsZero = t;

        if (! rig->isTimerRunning())
            stopped = t;
    }

    // Falls exp (-t / 0.15) from 50 ms after the last audio, one 33 ms tick at a time;
    // a loaded machine may deliver ticks late, never early.
    EXPECT_GE (firstFall, 0.05);
    EXPECT_LT (firstFall, 0.05 + 0.2);
    EXPECT_NEAR (positionsZero, 0.05 + 0.15 * std::log (1.0e4), 0.3) << "level at -80 dB";
    EXPECT_GE (positionsZero, 1.38);
    EXPECT_GE (stopped, 0.15 * std::log (1.0e5));
    EXPECT_LT (stopped, 1.78 + 0.35);

    EXPECT_FALSE (rig->metersActive.load());
    EXPECT_EQ (rig->timerRateHz, 0);
    EXPECT_EQ (inputLevel (rig), 0.0f);
    EXPECT_EQ (rig->outputMeterLevel.load(), 0.0f);
}

TEST (LevelMeters, HostPlayingFlagClearsAfterTwoHundredMillisecondsWithoutAudio)
{
    Rig rig;
    rig->hostIsPlaying.store (true);
    rig->stampLastAudioTime();

    rig->decayIdleMeters();
    EXPECT_TRUE (rig->hostIsPlaying.load());

    rig->lastAudioTime.store (juce::Time::getMillisecondCounterHiRes() * 0.001 - 0.25);
    rig->decayIdleMeters();
    EXPECT_FALSE (rig->hostIsPlaying.load());
}
