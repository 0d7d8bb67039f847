/*
 * Exercises the processor's lifecycle: its fixed host-facing answers, its state right after
 * construction, and the one update that construction posts. It then checks what prepareToPlay
 * derives from the sample rate, block size and current parameters. Rates that are NaN, infinite or
 * below 8 kHz fall back to 44.1 kHz, and block sizes of zero or less fall back to 64. Each derived
 * value is checked against its formula: the play-head poll interval, the maximum phase delay, the
 * low-pass limit and the smoother ramp. Ramp lengths are measured by stepping the smoothers, not
 * read from them.
 */
#include "ProcessorFixture.h"
#include "common/MessageLoop.h"

#include <cmath>
#include <limits>

namespace
{
    // Linear smoothers count down one step per sample; this counts a whole ramp.
    int rampLength (juce::SmoothedValue<float>& smoother)
    {
        // Moving the target by 1 starts a fresh ramp from the current value, so the steps until
        // isSmoothing turns false equal the ramp length, e.g. 1322 at 44.1 kHz. The cap of
        // 1,000,000 steps ends a smoother that never settles.
        smoother.setTargetValue (smoother.getTargetValue() + 1.0f);
        int steps = 0;
        while (smoother.isSmoothing() && steps < 1000000)
        {
            smoother.getNextValue();
            ++steps;
        }
        return steps;
    }
}

TEST_F (ProcessorFixture, FixedAnswers)
{
    auto& p = *processor;
    EXPECT_EQ (p.getName(), "ZEVRA");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    // There is only one program, so selecting program 3 and renaming program 0 both leave the
    // answers unchanged.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Default");
    // bypassOn is not exposed to the host as the bypass parameter.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

TEST_F (ProcessorFixture, ConstructionLeavesTheDocumentedStartingState)
{
    auto& p = *processor;
    EXPECT_TRUE (p.allParametersPresent);
    // The cached pointers are the APVTS's own atomics, not copies of them.
    EXPECT_EQ (p.rawDrive, p.apvts.getRawParameterValue ("zevraDrive"));
    EXPECT_EQ (p.rawMix, p.apvts.getRawParameterValue ("globalMix"));
    EXPECT_FALSE (p.isPrepared);
    EXPECT_EQ (p.chain.preparedMaxBlockSize, 0);
    // -1 lies outside the 0..2 range of limiter choices, marking a limiter that has not yet been
    // prepared.
    EXPECT_EQ (p.chain.limiter.limiterMode, -1);
    EXPECT_EQ (p.timerRateHz, 0);
    EXPECT_FALSE (p.isTimerRunning());
    EXPECT_FALSE (p.timerUpdatePending.load());

    const auto layout = p.getBusesLayout();
    EXPECT_EQ (layout.getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (layout.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorConstruction, PostsOneUpdateThatLeavesTheTimerStopped)
{
    PedalsZevraAudioProcessor p;
    // Until the message loop runs, both the timer request and the posted update stay pending.
    EXPECT_TRUE (p.timerUpdatePending.load());
    EXPECT_TRUE (p.isUpdatePending());

    EXPECT_TRUE (zevra_test::pumpUntil ([&p] { return ! p.isUpdatePending(); }));
    EXPECT_FALSE (p.timerUpdatePending.load());
    EXPECT_FALSE (p.isTimerRunning());
    EXPECT_EQ (p.timerRateHz, 0);
}

TEST (ProcessorPrepare, SmoothingStepsUseTheSinglePrecisionConstant)
{
    // The single-precision 0.03f is just below 0.03, so 44100 × 0.03f ≈ 1322.99997 floors to 1322
    // and 48000 × 0.03f floors to 1439.
    EXPECT_EQ (smoothingSteps (44100.0), 1322);
    EXPECT_EQ (smoothingSteps (48000.0), 1439);
}

TEST_F (ProcessorFixture, PrepareReplacesUnusableRatesAndBlocks)
{
    struct Case
    {
        double rate;
        int block;
        int expectedBlock;
        int expectedPollInterval;   // max (64, round (fs * 0.05))
        int expectedMaxDelay;       // ceil (fs * 0.006)
        float expectedLpf;          // min (20000, fs * 0.49)
        int expectedRamp;           // floor (fs * 0.03f)
    };

    // At 7999 Hz the rate falls back to 44.1 kHz, giving round (2205) = 2205 and ceil (264.6) =
    // 265. At 8000 Hz the rate is kept, giving 400, 48, 8000 × 0.49 = 3920 Hz and floor (239.99…)
    // = 239.
    const Case cases[] = {
        { 7999.0,  512, 512, 2205, 265, 20000.0f, 1322 },   // below 8 kHz: 44.1 kHz
        { 8000.0,  512, 512,  400,  48,  3920.0f,  239 },
        { std::numeric_limits<double>::quiet_NaN(), 256, 256, 2205, 265, 20000.0f, 1322 },
        { std::numeric_limits<double>::infinity(),  256, 256, 2205, 265, 20000.0f, 1322 },
        { 48000.0,   0,  64, 2400, 288, 20000.0f, 1439 },   // no block size: 64
        { 48000.0,  -5,  64, 2400, 288, 20000.0f, 1439 },
    };

    auto& p = *processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block));
        p.prepareToPlay (c.rate, c.block);

        EXPECT_TRUE (p.isPrepared);
        EXPECT_EQ (p.chain.preparedMaxBlockSize, c.expectedBlock);
        EXPECT_EQ (p.playHeadPollInterval, c.expectedPollInterval);
        EXPECT_EQ (p.playHeadPollCountdown, 0);
        EXPECT_EQ (p.chain.phaseDelay.maxPhaseDelaySamples, c.expectedMaxDelay);
        // After prepare each filter cutoff starts at a fixed point: the LPF at its clamped top,
        // the HPF at 10 Hz.
        EXPECT_FLOAT_EQ (p.chain.filters.lastLpfCutoff, c.expectedLpf);
        EXPECT_FLOAT_EQ (p.chain.filters.lastHpfCutoff, 10.0f);
        // rampLength moves the smoothers' targets, which is harmless because the next case
        // prepares again.
        EXPECT_EQ (rampLength (p.chain.mix.mixSmoother), c.expectedRamp);
        EXPECT_EQ (rampLength (p.chain.filters.hpfSmoother), c.expectedRamp);
    }
}

TEST_F (ProcessorFixture, PrepareDerivesEveryValueFromTheCurrentParameters)
{
    auto& p = *processor;
    auto set = [&p] (const char* id, float value)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    // Every value is set before prepareToPlay, so prepare must snap the modes and smoothers to
    // them rather than ramp from the defaults.
    set ("limiterButton", 2.0f);
    set ("channelMode", 1.0f);
    set ("filterButton", 1.0f);
    set ("wetPolarity", 1.0f);
    set ("bypassOn", 1.0f);
    set ("globalMix", 25.0f);
    set ("msDelayForPhase", 6.0f);
    set ("hpfHz", 250.0f);
    p.prepareToPlay (44100.0, 512);

    EXPECT_EQ (p.chain.limiter.limiterMode, 2);
    // For Aggro, exp (-1 / 441) ≈ 0.99773.
    EXPECT_FLOAT_EQ (p.chain.limiter.limiterReleaseCoeff, std::exp (-1.0f / (44100.0f * 0.01f)));   // "Aggro": 10 ms
    EXPECT_EQ (p.chain.limiter.dualMono, 1);
    EXPECT_TRUE (p.chain.filters.filtersPostPedal);
    EXPECT_FLOAT_EQ (p.chain.filters.placementSmoother.getCurrentValue(), 1.0f);
    // Bypass switched on appears as a bypass smoother resting at 0.
    EXPECT_FLOAT_EQ (p.chain.mix.bypassSmoother.getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.chain.mix.mixSmoother.getCurrentValue(), 0.25f);
    // A delay of 6 ms is 264.6 samples, a fractional delay.
    EXPECT_FLOAT_EQ (p.chain.phaseDelay.phaseDelaySmoother.getCurrentValue(), 264.6f);   // 6 ms at 44.1 kHz
    EXPECT_NEAR (p.chain.filters.hpfSmoother.getCurrentValue(), 250.0f, 0.01f);
    EXPECT_EQ (p.chain.mix.dryBuffer.getNumChannels(), 2);
    // These buffers match the 128-sample sub-block at rest, not the 512-sample prepared block.
    EXPECT_EQ (p.chain.mix.dryBuffer.getNumSamples(), 128);
    EXPECT_EQ (p.chain.filters.preChainBuffer.getNumSamples(), 128);
    EXPECT_EQ (p.chain.filters.postChainBuffer.getNumSamples(), 128);

    // A second prepare must pick up the change of limiter mode, here to Safe, where exp (-1 /
    // 6615) ≈ 0.999849.
    set ("limiterButton", 1.0f);
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.chain.limiter.limiterMode, 1);
    EXPECT_FLOAT_EQ (p.chain.limiter.limiterReleaseCoeff, std::exp (-1.0f / (44100.0f * 0.15f)));  // "Safe": 150 ms
}

TEST_F (ProcessorFixture, ReleaseResourcesOnlyMarksUnprepared)
{
    auto& p = *processor;
    p.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (p.isPrepared);

    p.releaseResources();
    EXPECT_FALSE (p.isPrepared);
    // Only isPrepared is cleared; the chain keeps the block size it was prepared with.
    EXPECT_EQ (p.chain.preparedMaxBlockSize, 256);

    p.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (p.isPrepared);
}

TEST_F (ProcessorFixture, BusLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* what;
        Set input, output;
        bool accepted;
    };

    // Only matching mono or stereo pairs are accepted. Two discrete channels are rejected even
    // though the channel count matches, so the check is on the channel set, not on the count.
    const Case cases[] = {
        { "mono in, mono out",          Set::mono(),     Set::mono(),         true },
        { "stereo in, stereo out",      Set::stereo(),   Set::stereo(),       true },
        { "mono in, stereo out",        Set::mono(),     Set::stereo(),       false },
        { "stereo in, mono out",        Set::stereo(),   Set::mono(),         false },
        { "three channels both ways",   Set::createLCR(), Set::createLCR(),   false },
        { "no input, stereo out",       Set::disabled(), Set::stereo(),       false },
        { "two discrete channels in",   Set::discreteChannels (2), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted);
        // Both entry points must give the same answer for every layout.
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted);
    }
}
