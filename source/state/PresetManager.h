#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** The preset folders, preset files and factory presets of one processor. */
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state,
                   const juce::String& productName,
                   std::atomic<bool>* loadingFlag,
                   std::function<void (int)> onBeforeLoad,
                   std::function<void (const juce::String&)> onPresetLoaded);
    ~PresetManager();

    juce::AudioProcessorValueTreeState& state;
    std::atomic<bool>* loadingFlag = nullptr;
    juce::File presetsDir, factoryDir, userDir;
    std::function<void (int)> onBeforeLoad;
    std::function<void (const juce::String&)> onPresetLoaded;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
