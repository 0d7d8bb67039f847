#include "ProcessorRig.h"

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
// audio stops, and stops itself when they reach zero. The meters' clock is one the test
// steps, one 33 ms timer tick at a time, so the figures do not depend on how promptly a
// busy machine delivers the ticks.
namespace
{
    double steppedSeconds = 0.0;

    double readSteppedSeconds() noexcept
    {
        return steppedSeconds;
    }

    void useSteppedClock (Rig& rig, double startSeconds)
    {
        steppedSeconds = startSeconds;
        rig->meterClockSeconds = readSteppedSeconds;
    }
}

TEST (LevelMeters, IdleMetersDecayOnTheTimerAndStopIt)
{
    Rig rig;
    useSteppedClock (rig, 5000.0);
    EXPECT_FALSE (rig->isTimerRunning());

    auto loud = blockWithPeak (1.0f, 64);
    rig.process (loud);
    const double audioEnd = steppedSeconds;

    EXPECT_TRUE (rig->metersActive.load());
    rig->handleUpdateNowIfNeeded();
    EXPECT_TRUE (rig->isTimerRunning());
    EXPECT_EQ (rig->timerRateHz, 30);
    EXPECT_EQ (rig->getTimerInterval(), 33);

    constexpr double tickSeconds = 0.033;
    double firstFall = -1.0, positionsZero = -1.0, stopped = -1.0;

    for (int tick = 1; tick <= 200 && stopped < 0.0; ++tick)
    {
        steppedSeconds = audioEnd + tick * tickSeconds;
        const float levelBefore = inputLevel (rig);
        rig->timerCallback();
        const double t = steppedSeconds - audioEnd;

        if (firstFall < 0.0 && inputLevel (rig) < 1.0f)
        {
            firstFall = t;
            EXPECT_NEAR (inputLevel (rig), std::exp (-tickSeconds / 0.15), 1.0e-6) << "one tick's fall";
        }
        else if (firstFall > 0.0 && rig->metersActive.load())
        {
            EXPECT_NEAR (inputLevel (rig) / levelBefore, std::exp (-tickSeconds / 0.15), 1.0e-5) << "at " << t << " s";
        }

        if (positionsZero < 0.0 && inputPosition (rig) == 0.0f)
            positionsZero = t;

        if (! rig->isTimerRunning())
            stopped = t;
    }

    // Falls exp (-t / 0.15) from the first tick at least 50 ms after the last audio.
    EXPECT_NEAR (firstFall, 2 * tickSeconds, 1.0e-9);
    EXPECT_NEAR (positionsZero, 0.05 + 0.15 * std::log (1.0e4), 2 * tickSeconds) << "level at -80 dB";
    EXPECT_GE (stopped, 0.15 * std::log (1.0e5));
    EXPECT_LE (stopped, 0.15 * std::log (1.0e5) + 2 * tickSeconds);

    EXPECT_FALSE (rig->metersActive.load());
    EXPECT_EQ (rig->timerRateHz, 0);
    EXPECT_EQ (inputLevel (rig), 0.0f);
    EXPECT_EQ (rig->outputMeterLevel.load(), 0.0f);
}

TEST (LevelMeters, HostPlayingFlagClearsAfterTwoHundredMillisecondsWithoutAudio)
{
    Rig rig;
    useSteppedClock (rig, 5000.0);
    rig->hostIsPlaying.store (true);
    rig->stampLastAudioTime();

    for (const double idle : { 0.0, 0.1, 0.199 })
    {
        steppedSeconds = 5000.0 + idle;
        rig->decayIdleMeters();
        EXPECT_TRUE (rig->hostIsPlaying.load()) << idle << " s without audio";
    }

    steppedSeconds = 5000.201;
    rig->decayIdleMeters();
    EXPECT_FALSE (rig->hostIsPlaying.load());
}
