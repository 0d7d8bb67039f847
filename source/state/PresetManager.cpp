#include "state/PresetManager.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateIn,
                              const juce::String& productName,
                              std::atomic<bool>* loadingFlagIn,
                              std::function<void (int)> onBeforeLoadIn,
                              std::function<void (const juce::String&)> onPresetLoadedIn)
    : state (stateIn),
      loadingFlag (loadingFlagIn),
      onBeforeLoad (std::move (onBeforeLoadIn)),
      onPresetLoaded (std::move (onPresetLoadedIn))
{
    juce::ignoreUnused (productName);
}

PresetManager::~PresetManager() = default;
