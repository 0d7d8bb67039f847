#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/**
    The preset folders, preset files and factory presets of one processor.

    Presets live in <user application data>/kivDSP/<product>/Presets, with the
    subfolders Factory and User. A preset path is a file's path relative to that
    folder, "/" separated and without the ".kiv" extension ("Factory/Default",
    "User/My Preset").

    Preset paths come from outside (host chunks, pasted slot states), so they only
    ever resolve to files inside the presets folder. When no application-data
    folder can be found every folder stays empty and presets are unavailable.
*/
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state,
                   const juce::String& productName,
                   std::atomic<bool>* loadingFlag,
                   std::function<void (int)> onBeforeLoad,
                   std::function<void (const juce::String&)> onPresetLoaded);
    ~PresetManager();

    /** The file a preset path names, or an empty File when it would lie outside
        the presets folder (absolute paths, "..", symlinks leading out). A bare
        name finds a user preset first and never a factory one. */
    juce::File resolvePresetFile (const juce::String& presetPath) const;

    /** The preset path of a file; its bare name when it is outside the presets folder. */
    juce::String getPresetDisplayName (const juce::File& file) const;

    /** Applies a preset file to the live parameters; unreadable, oversized or
        foreign files are ignored. */
    void loadPreset (const juce::File& file);

    /** Writes the live parameters as a preset file; true when the file was written. */
    bool savePreset (const juce::File& file);

    /** User/<name>.kiv, or an empty File unless the name is one that
        sanitisePresetName produces (see isSanitisedPresetName). */
    juce::File getUserPresetFile (const juce::String& presetName) const;

    /** Writes the embedded factory presets into the Factory folder, once per process. */
    void installFactoryPresets();

    /** The embedded files the factory install reads: normally the compiled-in
        resource lists (see embedded()); tests hand in lists of their own. */
    struct ResourceTable
    {
        int size = 0;
        const char* const* resourceNames = nullptr;
        const char* const* originalFilenames = nullptr;
        const char* (*getNamedResource) (const char* resourceName, int& sizeInBytes) = nullptr;

        static ResourceTable embedded();
    };

    /** The body of installFactoryPresets without the once-per-process check. */
    void writeFactoryPresets (const ResourceTable& resources);

    /** Preset files are well under a kilobyte; anything past this is not a preset. */
    static constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

    juce::AudioProcessorValueTreeState& state;
    std::atomic<bool>* loadingFlag = nullptr;
    juce::File presetsDir, factoryDir, userDir;
    std::function<void (int)> onBeforeLoad;
    std::function<void (const juce::String&)> onPresetLoaded;

private:
    /** Clears the loading flag on every way out of a state replacement. */
    struct LoadingFlagGuard
    {
        explicit LoadingFlagGuard (std::atomic<bool>* f) noexcept : flag (f)
        {
            if (flag != nullptr)
                flag->store (true, std::memory_order_relaxed);
        }

        ~LoadingFlagGuard()
        {
            if (flag != nullptr)
                flag->store (false, std::memory_order_relaxed);
        }

        std::atomic<bool>* flag;
        JUCE_DECLARE_NON_COPYABLE (LoadingFlagGuard)
    };

    bool isInsidePresetsFolder (const juce::File& file) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
