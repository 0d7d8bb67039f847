#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <vector>

/**
    Which files below the presets folder are presets, and the plain file work on them:
    reading without ever blocking, writing through a hidden temporary file, clearing
    what interrupted writes left behind. The preset manager builds on these; nothing
    else decides what a preset file is.

    A preset file is a regular file (a link to one counts) named "<something>.kiv"
    whose name and folders below the presets folder do not begin with "." and which is
    not a temporary file of an unfinished write. Its real location (links resolved)
    must lie inside one of the preset roots.
*/
namespace PresetFiles
{
    /** The extension of every preset file; a preset path is the file's path without it. */
    inline constexpr const char* extension = ".kiv";

    /** The two folders below the presets folder. */
    inline constexpr const char* factoryFolderName = "Factory";
    inline constexpr const char* userFolderName = "User";

    /** Names beginning with "." are hidden: temporary files, the desktop's own files. */
    bool isHiddenName (const juce::String& name);

    /** The name every write of a preset file gives its temporary file:
        "[.]<target name without extension>_temp<8 lower-case hex digits>.kiv".
        The optional "." covers files left by earlier versions, which wrote user presets
        through a visible temporary file of this form. */
    bool isTemporaryFileName (const juce::String& name);

    /** True for a file name that can be a preset: ends with ".kiv" (letter case
        included), is not hidden and is not a temporary file. */
    bool isPresetFileName (const juce::String& name);

    /** A file's path relative to the presets folder as a preset path: "/" separated
        and cut before the last ".kiv" ("User/Lead.kiv" for User/Lead.kiv.kiv). */
    juce::String presetPathFromRelativePath (const juce::String& relativePath);

    /** Where a file really is, every link and "." / ".." resolved; parts that do not
        exist yet are taken as written. Empty when it cannot be told. */
    std::filesystem::path realLocation (const juce::File& file);

    /** The real locations of the presets folder and of its Factory and User folders.
        Either subfolder may be a link (a User folder kept in a synced folder), so each
        one is a root of its own. Taken once per scan or load. */
    struct Roots
    {
        explicit Roots (const juce::File& presetsFolder);

        /** True when the real location lies inside (or is) one of the roots. */
        bool contain (const std::filesystem::path& real) const;

        /** True when the real location lies inside (or is) the Factory root. */
        bool factoryContains (const std::filesystem::path& real) const;

        std::filesystem::path presets, factory, user;
    };

    /** Appends the preset path of every preset file below presetsFolder. Hidden files
        and folders are skipped, links leading outside every root are not followed and
        no folder is entered twice, so a link cycle ends the walk. A file whose path
        would name another file when loaded (a name ending in a space, a backslash in
        it, a file beside the User folder that a user preset of its name shadows) is
        left out, so every listed path loads its own file. */
    void findPresetPaths (const juce::File& presetsFolder, std::vector<juce::String>& out);

    /** True for a regular file, following links (lstat/stat, nothing is opened). */
    bool isRegularFile (const juce::File& file);

    /** True for a regular file that is not itself a link. */
    bool isRegularFileItself (const juce::File& file);

    /** Reads a regular file of at most maxBytes. A path that is no regular file (a pipe,
        a socket, a device) is never opened, and the open itself cannot block, so a file
        swapped for a pipe after the check is refused as well. False, with out left
        empty, when the file is unusable or larger. */
    bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

    /** Writes the bytes to a hidden temporary file beside target and renames it over
        target in one step, so target is either the old file or the complete new one,
        and a write cut off half-way leaves only a hidden temporary file. */
    bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

    /** How long a temporary file must have gone unmodified before it counts as left by
        a write that never finished. A write in progress touches its file far more often. */
    inline constexpr juce::int64 staleTemporaryFileAgeMs = 10 * 60 * 1000;

    /** Deletes the temporary files directly in folder that are regular files and were
        last modified more than staleTemporaryFileAgeMs before now. */
    void removeStaleTemporaryFiles (const juce::File& folder, juce::Time now);
}
