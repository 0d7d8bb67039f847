// Cost of PedalsZevraAudioProcessor::processBlock at 48 kHz, stereo, blocks of 512.
// Counters: ns_per_frame (time per stereo sample frame) and realtime_x (seconds of
// audio processed per second of CPU time).

#include <benchmark/benchmark.h>

#include "plugin/PluginProcessor.h"
#include "common/ScratchFolder.h"

#include <memory>
#include <utility>
#include <vector>

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;

    struct Setting
    {
        const char* id;
        float value;
    };

    void setParameter (PedalsZevraAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::unique_ptr<PedalsZevraAudioProcessor> makeProcessor (const std::vector<Setting>& settings)
    {
        auto processor = std::make_unique<PedalsZevraAudioProcessor>();

        for (const auto& spec : kParameterTable)
            setParameter (*processor, spec.id, spec.defaultValue);

        for (const auto& s : settings)
            setParameter (*processor, s.id, s.value);

        processor->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
        processor->prepareToPlay (kSampleRate, kBlockSize);
        processor->prepareToPlay (kSampleRate, kBlockSize);   // start with settled gain ramps
        return processor;
    }

    juce::AudioBuffer<float> makeInput()
    {
        juce::Random random (42);
        juce::AudioBuffer<float> input (2, kBlockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                input.setSample (c, i, 0.5f * std::sin (0.05f * (float) i + (float) c) + 0.1f * (random.nextFloat() - 0.5f));

        return input;
    }

    /** Runs processBlock on fresh copies of one input block. When toggle is set, that
        raw value flips between 0 and 1 every two blocks (1024 samples): a 30 ms crossfade
        (1439 or 1440 samples here) is still under way at every flip, so every measured
        block is crossfading. */
    void runProcessBlock (benchmark::State& state, const std::vector<Setting>& settings,
                          std::atomic<float>* PedalsZevraAudioProcessor::* toggle = nullptr)
    {
        auto processor = makeProcessor (settings);
        const auto input = makeInput();
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        juce::MidiBuffer midi;
        std::int64_t blocks = 0;

        for (auto _ : state)
        {
            if (toggle != nullptr && blocks % 2 == 0)
            {
                auto* raw = (*processor).*toggle;
                raw->store (raw->load() > 0.5f ? 0.0f : 1.0f, std::memory_order_relaxed);
            }

            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
            ++blocks;
        }

        const auto frames = (double) blocks * kBlockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_x"] = benchmark::Counter (frames / kSampleRate, benchmark::Counter::kIsRate);
    }
}

static void ProcessBlock_Default (benchmark::State& state)
{
    runProcessBlock (state, {});
}

static void ProcessBlock_Voicing1 (benchmark::State& state)
{
    runProcessBlock (state, { { "zevraSwitch", 1 } });
}

static void ProcessBlock_LimiterAggroDualMono (benchmark::State& state)
{
    runProcessBlock (state, { { "limiterButton", 2 }, { "channelMode", 1 }, { "outputGain", 12 } });
}

static void ProcessBlock_VoicingCrossfade (benchmark::State& state)
{
    runProcessBlock (state, {}, &PedalsZevraAudioProcessor::rawMode);
}

static void ProcessBlock_PlacementCrossfade (benchmark::State& state)
{
    runProcessBlock (state, {}, &PedalsZevraAudioProcessor::rawFilterPlacement);
}

BENCHMARK (ProcessBlock_Default);
BENCHMARK (ProcessBlock_Voicing1);
BENCHMARK (ProcessBlock_LimiterAggroDualMono);
BENCHMARK (ProcessBlock_VoicingCrossfade);
BENCHMARK (ProcessBlock_PlacementCrossfade);

int main (int argc, char** argv)
{
    // The processor installs its factory presets under HOME: the benchmarks work in a
    // scratch HOME of their own, never in the one they were started with.
    const zevra_test::ScopedScratchHome scratchHome ("zevra-benchmark-home");

    // The processor posts to the message thread and its preset manager uses JUCE's file
    // and message classes: one JUCE initialiser for the whole run.
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
