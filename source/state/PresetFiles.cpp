#include "state/PresetFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    const char* const temporaryMarker = "_temp";
    constexpr int temporaryHexDigits = 8;

    fs::path toPath (const juce::File& file)
    {
        return fs::u8path (file.getFullPathName().toStdString());
    }

    juce::String toString (const fs::path& path)
    {
        return juce::String::fromUTF8 (path.u8string().c_str());
    }

    bool liesWithin (const fs::path& candidate, const fs::path& root)
    {
        if (candidate.empty() || root.empty())
            return false;

        return std::mismatch (root.begin(), root.end(), candidate.begin(), candidate.end()).first == root.end();
    }

    bool statIs (const juce::File& file, bool followLinks, struct stat& info)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return false;

        return (followLinks ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info)) == 0;
    }

    bool writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            numBytes -= (size_t) written;
        }

        return true;
    }

    /** A name of the temporary-file pattern for target that does not exist yet, created
        empty and open for writing; -1 when none could be made. */
    int createTemporaryFileFor (const juce::File& target, juce::File& temporary)
    {
        const auto stem = target.getFileNameWithoutExtension();
        const auto folder = target.getParentDirectory().getFullPathName();

        for (int attempt = 0; attempt < 16; ++attempt)
        {
            const auto hex = juce::String::toHexString ((int) juce::Random::getSystemRandom().nextInt())
                                 .paddedLeft ('0', temporaryHexDigits);

            // Built by hand: getChildFile would read a name starting ".." as the parent folder.
            temporary = juce::File (folder + juce::File::getSeparatorString()
                                    + "." + stem + temporaryMarker + hex + PresetFiles::extension);

            const auto fd = ::open (temporary.getFullPathName().toRawUTF8(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

            if (fd >= 0 || errno != EEXIST)
                return fd;
        }

        return -1;
    }
}

//==============================================================================
namespace
{
    /** The preset path of a file found by the scan, or an empty string when loading
        that path would find a different file: a path is trimmed and its backslashes
        read as "/" before it is resolved, and a bare name finds a user preset first.
        Such a file is not listed, so a row always loads and deletes its own file. */
    juce::String listedPathOf (const juce::String& relativePath, const juce::File& presetsFolder,
                               const PresetFiles::Roots& roots)
    {
        const auto path = PresetFiles::presetPathFromRelativePath (relativePath);

        if (relativePath.containsChar ('\\') || path != path.trim())
            return {};

        if (path.containsChar ('/'))
            return path;

        const auto userFile = presetsFolder.getChildFile (PresetFiles::userFolderName)
                                           .getChildFile ("./" + path + PresetFiles::extension);
        const auto shadowed = PresetFiles::isRegularFile (userFile) && roots.contain (PresetFiles::realLocation (userFile));
        return shadowed ? juce::String() : path;
    }
}

//==============================================================================
bool PresetFiles::isHiddenName (const juce::String& name)
{
    return name.startsWithChar ('.');
}

bool PresetFiles::isTemporaryFileName (const juce::String& name)
{
    if (! name.endsWith (extension))
        return false;

    auto stem = name.dropLastCharacters ((int) std::strlen (extension));

    if (stem.startsWithChar ('.'))
        stem = stem.substring (1);

    const auto markerLength = (int) std::strlen (temporaryMarker);

    if (stem.length() <= markerLength + temporaryHexDigits)
        return false;

    const auto tail = stem.getLastCharacters (markerLength + temporaryHexDigits);

    return tail.startsWith (temporaryMarker)
        && tail.substring (markerLength).containsOnly ("0123456789abcdef");
}

bool PresetFiles::isPresetFileName (const juce::String& name)
{
    return name.endsWith (extension) && ! isHiddenName (name) && ! isTemporaryFileName (name);
}

juce::String PresetFiles::presetPathFromRelativePath (const juce::String& relativePath)
{
    const auto path = relativePath.replaceCharacter ('\\', '/');
    const auto cut = path.lastIndexOf (extension);
    return cut >= 0 ? path.substring (0, cut) : path;
}

fs::path PresetFiles::realLocation (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};

    std::error_code error;
    auto real = fs::weakly_canonical (toPath (file), error);
    return error ? fs::path() : real;
}

//==============================================================================
PresetFiles::Roots::Roots (const juce::File& presetsFolder)
{
    if (presetsFolder.getFullPathName().isEmpty())
        return;

    presets = realLocation (presetsFolder);
    factory = realLocation (presetsFolder.getChildFile (factoryFolderName));
    user = realLocation (presetsFolder.getChildFile (userFolderName));
}

bool PresetFiles::Roots::contain (const fs::path& real) const
{
    return liesWithin (real, presets) || liesWithin (real, factory) || liesWithin (real, user);
}

bool PresetFiles::Roots::factoryContains (const fs::path& real) const
{
    return liesWithin (real, factory);
}

//==============================================================================
void PresetFiles::findPresetPaths (const juce::File& presetsFolder, std::vector<juce::String>& out)
{
    if (presetsFolder.getFullPathName().isEmpty() || ! presetsFolder.isDirectory())
        return;

    const Roots roots (presetsFolder);

    if (roots.presets.empty())
        return;

    struct Folder
    {
        fs::path path, real;
        juce::String relativePath;
    };

    // Walked by hand: the file types come with the folder listing, so a plain file
    // costs no extra system call, and a link is resolved once and only followed
    // while it stays inside a root.
    std::set<fs::path> foldersSeen;
    std::vector<Folder> foldersToVisit { { toPath (presetsFolder), roots.presets, {} } };
    std::vector<juce::String> found;

    while (! foldersToVisit.empty())
    {
        const auto folder = std::move (foldersToVisit.back());
        foldersToVisit.pop_back();

        if (! roots.contain (folder.real) || ! foldersSeen.insert (folder.real).second)
            continue;

        std::error_code error;

        for (fs::directory_iterator it (folder.path, fs::directory_options::skip_permission_denied, error), end;
             ! error && it != end; it.increment (error))
        {
            const auto& entry = *it;
            const auto name = toString (entry.path().filename());

            if (isHiddenName (name))
                continue;

            const auto relativePath = folder.relativePath.isEmpty() ? name : folder.relativePath + "/" + name;
            std::error_code typeError;
            auto real = folder.real / entry.path().filename();

            if (entry.is_symlink (typeError))
            {
                real = fs::canonical (entry.path(), typeError);

                if (typeError || ! roots.contain (real))
                    continue;
            }

            // For a link these follow it; pipes, sockets and devices are neither.
            if (entry.is_directory (typeError))
                foldersToVisit.push_back ({ entry.path(), real, relativePath });
            else if (! typeError && entry.is_regular_file (typeError) && isPresetFileName (name))
            {
                if (auto path = listedPathOf (relativePath, presetsFolder, roots); path.isNotEmpty())
                    found.push_back (std::move (path));
            }
        }
    }

    out.reserve (out.size() + found.size());
    out.insert (out.end(), found.begin(), found.end());
}

//==============================================================================
bool PresetFiles::isRegularFile (const juce::File& file)
{
    struct stat info;
    return statIs (file, true, info) && S_ISREG (info.st_mode);
}

bool PresetFiles::isRegularFileItself (const juce::File& file)
{
    struct stat info;
    return statIs (file, false, info) && S_ISREG (info.st_mode);
}

bool PresetFiles::readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();

    // Checked before the open: opening a device may already do something.
    if (! isRegularFile (file))
        return false;

    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    // The path may have been swapped since the check; what was opened is what counts.
    struct stat info;
    auto ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;

    if (ok)
    {
        juce::MemoryOutputStream bytes (out, false);
        char buffer[16384];

        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                ok = got == 0;
                break;
            }

            // The file may grow while it is read.
            if ((juce::int64) bytes.getDataSize() + got > maxBytes)
            {
                ok = false;
                break;
            }

            bytes.write (buffer, (size_t) got);
        }
    }

    ::close (fd);

    if (! ok)
        out.reset();

    return ok;
}

bool PresetFiles::replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty())
        return false;

    juce::File temporary;
    const auto fd = createTemporaryFileFor (target, temporary);

    if (fd < 0)
        return false;

    auto ok = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;

    // rename replaces the target in one step: a reader sees the old file or the new one.
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
        ::unlink (temporary.getFullPathName().toRawUTF8());

    return ok;
}

void PresetFiles::removeStaleTemporaryFiles (const juce::File& folder, juce::Time now)
{
    if (folder.getFullPathName().isEmpty())
        return;

    std::error_code error;

    for (fs::directory_iterator it (toPath (folder), fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
    {
        const auto file = juce::File (toString (it->path()));

        if (! isTemporaryFileName (file.getFileName()))
            continue;

        // Only the plug-in's own kind of file, and only one no write has touched for a
        // long time: a file another process is writing right now is left to it.
        struct stat info;

        if (! statIs (file, false, info) || ! S_ISREG (info.st_mode))
            continue;

        const auto modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;

        if (now.toMilliseconds() - modifiedMs > staleTemporaryFileAgeMs)
            ::unlink (file.getFullPathName().toRawUTF8());
    }
}
