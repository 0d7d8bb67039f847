#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

/**
    Which files below the presets folder are presets, and the plain file work on them:
    reading without ever blocking, writing through a hidden temporary file, clearing
    what interrupted writes left behind. The preset manager builds on these; nothing
    else decides what a preset file is.

    A preset file is a regular file (a link to one counts) named "<something>.kiv"
    whose name and folders below the presets folder are valid UTF-8 and do not begin
    with "." (which also leaves out the hidden temporary files of unfinished writes).
    Its real location (links resolved) must lie inside one of the preset roots.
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
        ".<target name without extension>_temp<8 lower-case hex digits>.kiv". Only
        hidden names count: a visible name of that form is one a user chose (a date is
        valid hex), so it is a preset like any other and never cleared away. */
    bool isTemporaryFileName (const juce::String& name);

    /** True for a file name that can be a preset: ends with ".kiv" (letter case
        included) and is not hidden. */
    bool isPresetFileName (const juce::String& name);

    /** The most bytes a file name may have on Linux (NAME_MAX). */
    inline constexpr int maxFileNameBytes = 255;

    /** True when a preset of this name (without extension) can be written: its file
        name and the longer name of the temporary file its write goes through both
        stay within maxFileNameBytes. */
    bool fileNamesFit (const juce::String& presetName);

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

    /** Appends the preset path of every preset file below presetsFolder, in no
        particular order. The roots are walked Factory first, then User, then the
        presets folder, each under its own name, and every file or folder is listed
        once, under the first root whose real location holds it: factory presets are
        always "Factory/…", whatever links lead to them. Links met on the way are not
        followed: one into a root leads to something its root's own walk lists, one out
        of every root to something that is no preset. Hidden names and names that are
        not UTF-8 are skipped. A file whose path would name another file when loaded (a
        name ending in a space, a backslash in it, a file beside the User folder that a
        user preset of its name shadows) is left out, so every listed path loads its
        own file. */
    void findPresetPaths (const juce::File& presetsFolder, std::vector<juce::String>& out);

    /** True for a regular file, following links (lstat/stat, nothing is opened). */
    bool isRegularFile (const juce::File& file);

    /** True for a regular file that is not itself a link. */
    bool isRegularFileItself (const juce::File& file);

    /** What tells one file from another that later takes its name: the file itself
        (device and inode) and its size and modification time. */
    struct FileIdentity
    {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;

        bool operator== (const FileIdentity& other) const noexcept;
        bool operator!= (const FileIdentity& other) const noexcept   { return ! operator== (other); }
    };

    /** The identity of whatever is at the path, a link itself rather than its target;
        nothing when there is nothing there. */
    std::optional<FileIdentity> identityOf (const juce::File& file);

    /** Reads a regular file of at most maxBytes. A path that is no regular file (a pipe,
        a socket, a device) is never opened, and the open itself cannot block, so a file
        swapped for a pipe after the check is refused as well. False, with out left
        empty, when the file is unusable or larger. */
    bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

    /** Writes the bytes to a hidden temporary file beside target, hands the written
        file to acceptWritten (when given) and only when it agrees renames it over target
        in one step and syncs the folder. So target is either the old file or the
        complete new one, a write that is refused or cut off half-way leaves target as
        it was, and a finished write survives a power cut. */
    bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes,
                                const std::function<bool (const juce::File& written)>& acceptWritten = {});

    /** How long a temporary file must have gone unmodified before it counts as left by
        a write that never finished. A write in progress touches its file far more often. */
    inline constexpr juce::int64 staleTemporaryFileAgeMs = 10 * 60 * 1000;

    /** Deletes the temporary files directly in folder that are regular files and were
        last modified more than staleTemporaryFileAgeMs before now. */
    void removeStaleTemporaryFiles (const juce::File& folder, juce::Time now);

    //==============================================================================
    /** Seams for tests, null in the plug-in. The first rearranges each folder's
        entries before the scan looks at them, so a test can show that the list does
        not depend on the order the file system happens to give; the second runs
        between readRegularFile's type check and its open, so a test can swap the file
        at exactly that moment. */
    extern void (*reorderFolderEntriesForTesting) (std::vector<std::filesystem::directory_entry>& entries);
    extern void (*beforeOpeningForTesting) (const juce::File& file);
}
