#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

class PresetManager;

//==============================================================================
/** One preset file: its path below the presets folder, "/" separated, without
    the ".kiv" extension.
*/
struct PresetEntry
{
    juce::String path;
    juce::String displayName;   // the path in the editor's list, the leaf name inside a folder group
    bool isFactory = false;     // path begins with "Factory/"
};

/** The preset list arranged by top-level folder, for the preset browser. */
struct PresetGroups
{
    std::map<juce::String, std::vector<PresetEntry>> folders;
    std::vector<PresetEntry> ungrouped;
};

/** The top-level folder every factory preset path starts with. */
extern const char* const factoryPresetPrefix;

/** The preset every slot starts with, and the first fallback of a load. */
extern const char* const factoryDefaultPresetPath;

/** The last fallback: a "Default" preset directly in the presets folder. */
extern const char* const plainDefaultPresetPath;

/** True when the path starts with "Factory/" (letter case included). */
bool isFactoryPresetPath (const juce::String& path);

/** Case-insensitive natural order: "Preset 2" before "Preset 10". */
bool naturallyBefore (const juce::String& a, const juce::String& b);

/** Splits "User/Live/Clean" into the folder "User" and the leaf "Clean". False
    (folder and leaf untouched) when the path has no folder, starts with "/" or
    ends with "/".
*/
bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf);

/** The folder the preset paths are relative to; an empty File without a preset manager. */
juce::File getPresetRoot (const PresetManager* presetManager);

/** Appends the preset path of every preset file below root, relative to relativeTo.
    Which files count is the preset manager's rule (PresetManager::findPresetFiles):
    regular files only, nothing hidden, no temporary file, no link leading outside
    the preset roots; a link cycle ends the search instead of running it forever.
*/
void findPresetFiles (const juce::File& root, const juce::File& relativeTo, std::vector<juce::String>& out);

/** Every preset below the presets folder as entries, sorted in natural order. */
std::vector<PresetEntry> scanPresetEntries (const PresetManager* presetManager);

/** Arranges entries by folder; with no entries at all, one ungrouped entry for
    activePath (trimmed, "Factory/Default" when empty).
*/
PresetGroups buildPresetGroups (const std::vector<PresetEntry>& entries, const juce::String& activePath);
