#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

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

    /** The file a preset path names: the presets folder, the path, then ".kiv"
        ("User/Lead.kiv" names User/Lead.kiv.kiv, the file the list shows as
        "User/Lead.kiv"). A bare name finds a user preset first and never a factory one.
        An empty File when the path could never name a preset: one that leads outside
        the presets folder (absolute paths, "..", links whose real location lies outside
        every preset root), passes through a hidden name or names a temporary file.
        The file need not exist. */
    juce::File resolvePresetFile (const juce::String& presetPath) const;

    /** The file a preset path names when it is a preset file that can be read now (a
        regular file, or a link to one); otherwise an empty File. Loading, the list and
        the existence tests all go by this, so a listed row always loads its own file. */
    juce::File findPresetFile (const juce::String& presetPath) const;

    /** Appends the preset path of every preset file below presetsFolder (the rules
        are those of findPresetFile), in no particular order. */
    static void findPresetFiles (const juce::File& presetsFolder, std::vector<juce::String>& out);

    /** Why a file may not be deleted as a user preset, or none when it may: it must
        be there, be a regular file itself (not a link, pipe or folder) and really lie
        inside a preset root but not inside the Factory root. */
    enum class DeleteRefusal
    {
        none,
        factoryPreset,
        notARegularFile,
        missing
    };

    DeleteRefusal whyNotDeletable (const juce::File& file) const;

    /** True when whyNotDeletable finds no reason. */
    bool canDeletePresetFile (const juce::File& file) const;

    /** The preset path of a file; its bare name when it is outside the presets folder. */
    juce::String getPresetDisplayName (const juce::File& file) const;

    /** The parameters a preset file holds, ready to apply: only what the plug-in
        understands (see knownParametersOnly), so whatever is loaded can be written again
        and read back. An invalid tree when the file is unreadable, oversized, not a
        regular file or not a preset. */
    juce::ValueTree readPreset (const juce::File& file) const;

    /** Applies a tree that readPreset gave for file, announcing and reporting the
        load as loadPreset does. */
    void applyPreset (const juce::ValueTree& preset, const juce::File& file);

    /** Applies a preset file to the live parameters; true when it was applied.
        Unreadable, oversized or foreign files change nothing. */
    bool loadPreset (const juce::File& file);

    /** Writes the live parameters as a preset file, through a hidden temporary file
        beside it that must read back as a preset (readPreset) before it replaces
        anything; true when the file was written. */
    bool savePreset (const juce::File& file);

    /** User/<name>.kiv, or an empty File unless the name is one that
        sanitisePresetName produces (see isSanitisedPresetName), forms a preset file
        name and is short enough to be written (see PresetFiles::fileNamesFit). */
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

    /** The time that decides whether a temporary file left in a preset folder is stale. */
    std::function<juce::Time()> currentTime { [] { return juce::Time::getCurrentTime(); } };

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

    void applyPresetTree (juce::ValueTree tree, const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
