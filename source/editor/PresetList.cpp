/*
 * Finds the preset files through the preset manager and arranges their paths for the browser.
 * scanPresetEntries takes the root from getPresetRoot, collects root-relative paths with
 * findPresetFiles and sorts them naturally. buildPresetGroups then files each path under the part
 * before its first slash, sorts every folder by leaf name, and keeps paths without a folder in a
 * separate ungrouped list.
 */
#include "editor/PresetList.h"
#include "state/PresetManager.h"

#include <algorithm>

const char* const factoryPresetPrefix = "Factory/";
const char* const factoryDefaultPresetPath = "Factory/Default";
const char* const plainDefaultPresetPath = "Default";

namespace
{
    void sortNaturally (std::vector<PresetEntry>& entries, juce::String PresetEntry::* key, bool lowerCaseFirst)
    {
        // With lowerCaseFirst set, both keys are lower-cased before the natural comparison.
        std::sort (entries.begin(), entries.end(), [key, lowerCaseFirst] (const PresetEntry& a, const PresetEntry& b)
        {
            return lowerCaseFirst ? naturallyBefore ((a.*key).toLowerCase(), (b.*key).toLowerCase())
                                  : naturallyBefore (a.*key, b.*key);
        });
    }
}

bool isFactoryPresetPath (const juce::String& path)
{
    return path.startsWith (factoryPresetPrefix);
}

bool naturallyBefore (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false) < 0;
}

bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf)
{
    const auto firstSlash = path.indexOfChar ('/');

    // An index of -1 means there is no slash and 0 means a leading slash; a slash as the last
    // character leaves no leaf.
    if (firstSlash <= 0 || firstSlash == path.length() - 1)
        return false;

    const auto folderPart = path.substring (0, firstSlash);
    // The leaf is taken after the last slash, so for "User/Live/Clean" the middle part "Live" is
    // dropped.
    const auto leafPart = path.fromLastOccurrenceOf ("/", false, false);

    // Catches a trailing slash after further parts: "A/B/" passes the check above but leaves an
    // empty leaf.
    if (folderPart.isEmpty() || leafPart.isEmpty())
        return false;

    folder = folderPart;
    leaf = leafPart;
    return true;
}

juce::File getPresetRoot (const PresetManager* presetManager)
{
    if (presetManager == nullptr)
        return {};

    if (presetManager->presetsDir.isDirectory())
        return presetManager->presetsDir;

    // Without a presets directory, the root is the folder where the manager would resolve the
    // plain "Default" preset.
    return presetManager->resolvePresetFile (plainDefaultPresetPath).getParentDirectory();
}

void findPresetFiles (const juce::File& root, const juce::File& relativeTo, std::vector<juce::String>& out)
{
    // The preset manager alone decides which files are presets, so every row the
    // list shows is a file that loading and deleting find under the same path.
    std::vector<juce::String> paths;
    PresetManager::findPresetFiles (root, paths);

    // A root below relativeTo gets its relative path as a prefix, with backslashes turned into
    // slashes: root "presets/Factory" under "presets" yields "Factory/".
    const auto prefix = root == relativeTo ? juce::String()
                                           : root.getRelativePathFrom (relativeTo).replaceCharacter ('\\', '/') + "/";

    out.reserve (out.size() + paths.size());

    for (const auto& path : paths)
        out.push_back (prefix + path);
}

std::vector<PresetEntry> scanPresetEntries (const PresetManager* presetManager)
{
    const auto root = getPresetRoot (presetManager);

    std::vector<juce::String> paths;
    findPresetFiles (root, root, paths);

    std::vector<PresetEntry> entries;
    entries.reserve (paths.size());

    // displayName starts as the full path; entries in a folder get their leaf later.
    for (const auto& path : paths)
        entries.push_back ({ path, path, isFactoryPresetPath (path) });

    sortNaturally (entries, &PresetEntry::path, false);
    return entries;
}

PresetGroups buildPresetGroups (const std::vector<PresetEntry>& entries, const juce::String& activePath)
{
    PresetGroups groups;

    for (const auto& entry : entries)
    {
        juce::String folder, leaf;

        if (splitPresetPath (entry.path, folder, leaf))
            groups.folders[folder].push_back ({ entry.path, leaf, entry.isFactory });
        else
            groups.ungrouped.push_back (entry);
    }

    for (auto& folder : groups.folders)
        sortNaturally (folder.second, &PresetEntry::displayName, true);

    sortNaturally (groups.ungrouped, &PresetEntry::path, false);

    // With no preset files at all, the active path becomes the only entry: a blank activePath
    // gives "Factory/Default", shown as "Default" and marked as factory.
    if (groups.folders.empty() && groups.ungrouped.empty())
    {
        auto path = activePath.trim();
        if (path.isEmpty())
            path = factoryDefaultPresetPath;

        juce::String folder, leaf;
        const auto displayName = splitPresetPath (path, folder, leaf) ? leaf : path;
        groups.ungrouped.push_back ({ path, displayName, isFactoryPresetPath (path) });
    }

    return groups;
}
