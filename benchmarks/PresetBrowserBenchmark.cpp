// Cost of opening the preset browser on a large preset library: 5,000 presets in 50
// folders below User. One iteration is what the editor does from a fresh scan to a
// drawn browser: the scan (rescanPresets), the folder groups, the browser rows, the
// browser content with its list laid out, and the first paint of its visible rows.
// Only the framework's call-out box around the content (an asynchronous launch and a
// fade-in on the message loop) is left out.

#include <benchmark/benchmark.h>

#include "editor/PresetBrowserContent.h"
#include "editor/PresetList.h"
#include "plugin/PluginProcessor.h"
#include "state/PresetManager.h"
#include "common/ScratchFolder.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
    constexpr int kFolders = 50;
    constexpr int kPresetsPerFolder = 100;

    /** A temporary HOME holding the plug-in's presets folder with the library in it,
        and a processor whose preset manager works there. Removed at the end. */
    struct PresetLibrary
    {
        PresetLibrary()
        {
            if (const char* current = std::getenv ("HOME"))
                previousHome = current;

            home = zevra_test::makeScratchFolder ("zevra-preset-benchmark");
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

            processor = std::make_unique<PedalsZevraAudioProcessor>();
            auto* manager = processor->getPresetManager();
            const auto presetText = manager->factoryDir.getChildFile ("Default.kiv").loadFileAsString();

            for (int folder = 1; folder <= kFolders; ++folder)
            {
                const auto bank = manager->userDir.getChildFile ("Bank " + juce::String (folder).paddedLeft ('0', 2));
                bank.createDirectory();

                for (int preset = 1; preset <= kPresetsPerFolder; ++preset)
                    bank.getChildFile ("Preset " + juce::String (preset) + ".kiv").replaceWithText (presetText);
            }
        }

        ~PresetLibrary()
        {
            processor.reset();
            home.deleteRecursively (false);
            ::setenv ("HOME", previousHome.c_str(), 1);
        }

        juce::File home;
        std::string previousHome;
        std::unique_ptr<PedalsZevraAudioProcessor> processor;
    };

    /** Made once for every run of the benchmarks: writing the library takes far
        longer than what is measured. */
    const PresetManager* libraryPresetManager()
    {
        static const juce::ScopedJuceInitialiser_GUI gui;
        static const PresetLibrary library;
        return library.processor->getPresetManager();
    }

    /** The scan alone, for comparison with the whole opening. */
    void BM_ScanPresetLibrary (benchmark::State& state)
    {
        const auto* manager = libraryPresetManager();
        size_t presetCount = 0;

        for (auto _ : state)
        {
            presetCount = scanPresetEntries (manager).size();
            benchmark::DoNotOptimize (presetCount);
        }

        state.counters["presets"] = (double) presetCount;
    }

    void BM_ScanAndOpenPresetBrowser (benchmark::State& state)
    {
        const auto* manager = libraryPresetManager();
        const juce::String activePath ("User/Bank 25/Preset 50");

        size_t presetCount = 0;
        juce::Image canvas (juce::Image::ARGB, 406, 400, true);

        for (auto _ : state)
        {
            const auto entries = scanPresetEntries (manager);
            auto rows = buildPresetRows (buildPresetGroups (entries, activePath), activePath);

            std::map<juce::String, bool> expandedFolders;
            ZevraPresetCalloutContent content (std::move (rows), {}, {}, {}, true, &expandedFolders);
            content.setSize (406, ZevraPresetCalloutContent::heightForRows (content.getNumRows()));

            juce::Graphics g (canvas);
            content.paintEntireComponent (g, false);

            presetCount = entries.size();
            benchmark::DoNotOptimize (presetCount);
        }

        state.counters["presets"] = (double) presetCount;
    }
}

BENCHMARK (BM_ScanPresetLibrary)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ScanAndOpenPresetBrowser)->Unit (benchmark::kMillisecond)->UseRealTime();
