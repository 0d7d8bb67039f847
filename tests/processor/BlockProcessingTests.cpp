#include "ProcessorRig.h"

#include "plugin/BlockProcessing.h"

#include <cstring>

using namespace engine_test;

namespace
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();

    /** Noise with NaN and infinities sprinkled over both channels. */
    juce::AudioBuffer<float> pollutedNoise (int numSamples)
    {
        auto buffer = makeNoise (2, numSamples, 0.5f, 7);
        const float bad[] = { kNaN, kInf, -kInf };

        for (int i = 3, k = 0; i < numSamples; i += 97, ++k)
            buffer.setSample (k % 2, i, bad[k % 3]);

        buffer.setSample (0, 0, kNaN);
        buffer.setSample (1, numSamples - 1, -kInf);
        return buffer;
    }

    juce::AudioBuffer<float> cleaned (juce::AudioBuffer<float> buffer)
    {
        sanitiseBuffer (buffer, buffer.getNumChannels(), buffer.getNumSamples());
        return buffer;
    }

    bool sameBits (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
    {
        return a.getNumSamples() == b.getNumSamples()
            && std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB),
                            sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }

    enum class Path { normal, limiter, placementCrossfade, voicingCrossfade, loading, unprepared };

    const char* name (Path path)
    {
        switch (path)
        {
            case Path::normal:             return "normal";
            case Path::limiter:            return "limiter";
            case Path::placementCrossfade: return "placement crossfade";
            case Path::voicingCrossfade:   return "voicing crossfade";
            case Path::loading:            return "loading a state";
            case Path::unprepared:         return "not prepared";
        }

        return "";
    }

    /** A rig set up so that the next blocks take the given path through processBlock. */
    std::unique_ptr<Rig> rigOnPath (Path path)
    {
        auto rig = std::make_unique<Rig> (44100.0, 512, ParameterList { { "hpfHz", 300.0f } });

        switch (path)
        {
            case Path::normal:             break;
            case Path::limiter:            rig->set ("limiterButton", 2.0f); rig->set ("outputGain", 20.0f); break;
            case Path::placementCrossfade: rig->set ("filterButton", 1.0f); break;
            case Path::voicingCrossfade:   rig->set ("zevraSwitch", 1.0f); break;
            case Path::loading:            (*rig)->isLoadingState.store (true); break;
            case Path::unprepared:         (*rig)->releaseResources(); break;
        }

        return rig;
    }

    const Path allPaths[] = { Path::normal, Path::limiter, Path::placementCrossfade,
                              Path::voicingCrossfade, Path::loading, Path::unprepared };

    struct FakePlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            ++polls;

            if (! hasPosition)
                return {};

            PositionInfo info;
            info.setIsPlaying (playing);
            info.setIsRecording (recording);
            return info;
        }

        mutable int polls = 0;
        bool hasPosition = true, playing = true, recording = false;
    };
}

//==============================================================================
// Non-finite input is treated as silence on every path: the output is what the same
// processor makes of the input with those samples set to 0, and it is finite.
TEST (BlockGuards, NonFiniteInputNeverReachesTheOutput)
{
    const auto polluted = pollutedNoise (3000);
    const auto clean = cleaned (polluted);

    for (const auto path : allPaths)
    {
        SCOPED_TRACE (name (path));
        auto pollutedRig = rigOnPath (path);
        auto cleanRig = rigOnPath (path);

        const auto out = pollutedRig->render (polluted, 480);
        const auto expected = cleanRig->render (clean, 480);

        EXPECT_TRUE (allFinite (out));
        EXPECT_EQ (maxDifference (out, expected), 0.0f);

        // The state left behind is clean too: later blocks match as well.
        const auto more = makeNoise (2, 1024, 0.5f, 3);
        EXPECT_EQ (maxDifference (pollutedRig->render (more), cleanRig->render (more)), 0.0f);
    }
}

TEST (BlockGuards, PassThroughPathsLeaveTheAudioAsItCame)
{
    const auto polluted = pollutedNoise (1000);

    for (const auto path : { Path::loading, Path::unprepared })
    {
        SCOPED_TRACE (name (path));
        auto rig = rigOnPath (path);
        EXPECT_EQ (maxDifference (rig->render (polluted), cleaned (polluted)), 0.0f);
    }
}

// Only the first two channels are processed; a third keeps its content bit for bit,
// NaN included, and the first two come out as from a stereo buffer.
TEST (BlockGuards, ChannelsBeyondTheSecondAreLeftAlone)
{
    auto input = makeNoise (3, 2048, 0.5f, 11);
    input.setSample (2, 5, kNaN);
    const auto stereoInput = [&input]
    {
        juce::AudioBuffer<float> stereo (2, input.getNumSamples());
        stereo.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        stereo.copyFrom (1, 0, input, 1, 0, input.getNumSamples());
        return stereo;
    }();

    for (const auto path : allPaths)
    {
        SCOPED_TRACE (name (path));
        auto threeChannelRig = rigOnPath (path);
        auto stereoRig = rigOnPath (path);
        const auto out = threeChannelRig->render (input);
        const auto stereoOut = stereoRig->render (stereoInput);

        EXPECT_TRUE (sameBits (out, 2, input, 2));
        EXPECT_TRUE (sameBits (out, 0, stereoOut, 0));
        EXPECT_TRUE (sameBits (out, 1, stereoOut, 1));
    }
}

TEST (BlockGuards, EmptyBuffersAreUntouchedButCountAsAudio)
{
    Rig rig;
    juce::MidiBuffer midi;

    for (const auto& [channels, samples] : { std::pair { 2, 0 }, std::pair { 0, 512 } })
    {
        juce::AudioBuffer<float> empty (channels, samples);
        rig->lastAudioTime.store (0.0);
        rig->processBlock (empty, midi);
        EXPECT_GT (rig->lastAudioTime.load(), 0.0);
    }
}

// The first preparation starts the four wet gain stages (input, level, output, polarity)
// at 0, so with the mix at 100 % and every gain at 0 dB the output fades in from silence:
// each stage is a linear ramp r of 1322 steps (30 ms at 44.1 kHz). Fed the input already
// scaled by r, a settled processor makes the pedal see the same signal, so the fading
// one must give r^3 times its output, and that output itself from the end of the ramp on.
TEST (BlockGuards, FirstPreparationFadesTheOutputInFromSilence)
{
    const double fs = 44100.0;
    const int ramp = 1322;
    const auto input = makeSine (2, 4096, fs, 220.0, 0.5f);

    std::vector<float> r;
    juce::SmoothedValue<float> smoother (0.0f);
    smoother.reset (ramp);
    smoother.setTargetValue (1.0f);

    for (int i = 0; i < input.getNumSamples(); ++i)
        r.push_back (smoother.getNextValue());

    ASSERT_LT (r[(size_t) ramp - 2], 1.0f);
    ASSERT_EQ (r[(size_t) ramp - 1], 1.0f);

    auto rampedInput = input;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            rampedInput.setSample (ch, i, input.getSample (ch, i) * r[(size_t) i]);

    Rig fresh (fs, 512, {}, false);
    Rig settled (fs, 512);
    const auto out = fresh.render (input);
    const auto ref = settled.render (rampedInput);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double g = r[(size_t) i];
            ASSERT_NEAR (out.getSample (ch, i), g * g * g * ref.getSample (ch, i), 1.0e-6) << "sample " << i;
        }
    }

    EXPECT_EQ (maxDifference (out, ref, ramp, input.getNumSamples()), 0.0f);
}

// While a state is being applied the audio passes through and both meters still move;
// the input meter shows the input after the input-gain target.
TEST (BlockGuards, LoadingStatePassesAudioAndKeepsTheMetersMoving)
{
    Rig rig (44100.0, 512, { { "inputGain", 6.0f } });
    rig->isLoadingState.store (true);
    auto block = makeSilence (2, 256);
    block.setSample (1, 100, -0.25f);
    const auto input = block;
    rig.process (block);

    EXPECT_EQ (maxDifference (block, input), 0.0f);
    EXPECT_NEAR (rig->inputMeterLevel.load(), 0.25f * juce::Decibels::decibelsToGain (6.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (rig->outputMeterLevel.load(), 0.25f);
    EXPECT_TRUE (rig->metersActive.load());
}

//==============================================================================
// The play head is asked on the first block after preparation and then every
// 50 ms of audio (2205 samples at 44.1 kHz); a host that stops, or gives no position,
// reads as not playing.
TEST (BlockGuards, PlayHeadIsPolledEveryFiftyMilliseconds)
{
    Rig rig;
    FakePlayHead playHead;
    rig->setPlayHead (&playHead);
    auto blocks = makeSilence (2, 512 * 10);

    rig.process (blocks, 512);   // samples 0..5119: polls at blocks 0, 4 and 8
    EXPECT_EQ (playHead.polls, 3);
    EXPECT_TRUE (rig->hostIsPlaying.load());

    playHead.playing = false;
    playHead.recording = true;
    rig.process (blocks, 512);
    EXPECT_TRUE (rig->hostIsPlaying.load());

    playHead.recording = false;
    rig.process (blocks, 512);
    EXPECT_FALSE (rig->hostIsPlaying.load());

    playHead.playing = true;
    playHead.hasPosition = false;
    rig.process (blocks, 512);
    EXPECT_FALSE (rig->hostIsPlaying.load());

    rig->setPlayHead (nullptr);
}
