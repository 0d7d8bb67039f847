#include "editor/PresetList.h"
#include "state/PresetManager.h"

#include <algorithm>
#include <filesystem>
#include <set>

const char* const factoryPresetPrefix = "Factory/";
const char* const factoryDefaultPresetPath = "Factory/Default";
const char* const plainDefaultPresetPath = "Default";

namespace
{
    const char* const presetExtension = ".kiv";

    /** Where a file really is, links resolved; empty when that cannot be told. */
    std::filesystem::path realLocation (const juce::File& file)
    {
        std::error_code error;
        auto real = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
        return error ? std::filesystem::path() : real;
    }

    bool liesWithin (const std::filesystem::path& candidate, const std::filesystem::path& root)
    {
        if (candidate.empty() || root.empty())
            return false;

        auto mismatch = std::mismatch (root.begin(), root.end(), candidate.begin(), candidate.end());
        return mismatch.first == root.end();
    }

    juce::String presetPathFor (const juce::File& file, const juce::File& relativeTo)
    {
        auto path = file.getRelativePathFrom (relativeTo).replaceCharacter ('\\', '/');
        const auto extensionStart = path.lastIndexOf (presetExtension);
        return extensionStart >= 0 ? path.substring (0, extensionStart) : path;
    }

    void sortNaturally (std::vector<PresetEntry>& entries, juce::String PresetEntry::* key, bool lowerCaseFirst)
    {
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

    if (firstSlash <= 0 || firstSlash == path.length() - 1)
        return false;

    const auto folderPart = path.substring (0, firstSlash);
    const auto leafPart = path.fromLastOccurrenceOf ("/", false, false);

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

    return presetManager->resolvePresetFile (plainDefaultPresetPath).getParentDirectory();
}

void findPresetFiles (const juce::File& root, const juce::File& relativeTo, std::vector<juce::String>& out)
{
    if (root == juce::File() || ! root.isDirectory())
        return;

    const auto realRoot = realLocation (root);
    if (realRoot.empty())
        return;

    // Walked by hand rather than with a recursive findChildFiles: a link inside the
    // presets folder may lead anywhere, including back up the tree.
    std::set<std::filesystem::path> foldersSeen;
    std::vector<juce::File> foldersToVisit { root };
    std::vector<juce::File> presetFiles;

    while (! foldersToVisit.empty())
    {
        const auto folder = foldersToVisit.back();
        foldersToVisit.pop_back();

        const auto realFolder = realLocation (folder);
        if (! liesWithin (realFolder, realRoot) || ! foldersSeen.insert (realFolder).second)
            continue;

        for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            const auto& file = child.getFile();

            if (child.isDirectory())
                foldersToVisit.push_back (file);
            else if (file.getFileName().matchesWildcard ("*.kiv", ! juce::File::areFileNamesCaseSensitive())
                     && liesWithin (realLocation (file), realRoot))
                presetFiles.push_back (file);
        }
    }

    out.reserve (out.size() + presetFiles.size());

    for (const auto& file : presetFiles)
        out.push_back (presetPathFor (file, relativeTo));
}

std::vector<PresetEntry> scanPresetEntries (const PresetManager* presetManager)
{
    const auto root = getPresetRoot (presetManager);

    std::vector<juce::String> paths;
    findPresetFiles (root, root, paths);

    std::vector<PresetEntry> entries;
    entries.reserve (paths.size());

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

bool presetFileLiesWithin (const juce::File& file, const juce::File& folder)
{
    return liesWithin (realLocation (file), realLocation (folder));
}
