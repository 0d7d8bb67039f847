#include "state/PresetFiles.h"
#include "state/SafeXml.h"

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

    juce::String temporaryFileName (const juce::String& stem, const juce::String& hexDigits)
    {
        return "." + stem + temporaryMarker + hexDigits + PresetFiles::extension;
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
            temporary = juce::File (folder + juce::File::getSeparatorString() + temporaryFileName (stem, hex));

            const auto fd = ::open (temporary.getFullPathName().toRawUTF8(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

            if (fd >= 0 || errno != EEXIST)
                return fd;
        }

        return -1;
    }

    /** Makes a rename in folder durable: the new name is in the folder's own data,
        which fsync of the renamed file does not write. */
    void syncFolder (const juce::File& folder)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd < 0)
            return;

        // Best effort: the new file is in place already, and some file systems cannot
        // sync a folder at all; a failure here is no reason to call the save failed.
        ::fsync (fd);
        ::close (fd);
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
void (*PresetFiles::reorderFolderEntriesForTesting) (std::vector<fs::directory_entry>&) = nullptr;
void (*PresetFiles::beforeOpeningForTesting) (const juce::File&) = nullptr;

//==============================================================================
bool PresetFiles::isHiddenName (const juce::String& name)
{
    return name.startsWithChar ('.');
}

bool PresetFiles::isTemporaryFileName (const juce::String& name)
{
    if (! name.startsWithChar ('.') || ! name.endsWith (extension))
        return false;

    const auto stem = name.substring (1).dropLastCharacters ((int) std::strlen (extension));

    const auto markerLength = (int) std::strlen (temporaryMarker);

    if (stem.length() <= markerLength + temporaryHexDigits)
        return false;

    const auto tail = stem.getLastCharacters (markerLength + temporaryHexDigits);

    return tail.startsWith (temporaryMarker)
        && tail.substring (markerLength).containsOnly ("0123456789abcdef");
}

bool PresetFiles::isPresetFileName (const juce::String& name)
{
    return name.endsWith (extension) && ! isHiddenName (name);
}

bool PresetFiles::fileNamesFit (const juce::String& presetName)
{
    // The temporary name is the longer one; both are checked so that neither rule
    // depends on the other's format.
    const auto temporaryName = temporaryFileName (presetName, juce::String::repeatedString ("0", temporaryHexDigits));

    return (int) (presetName + extension).getNumBytesAsUTF8() <= maxFileNameBytes
        && (int) temporaryName.getNumBytesAsUTF8() <= maxFileNameBytes;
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

    // In the order that decides ownership: a file or folder belongs to the first root
    // whose real location holds it, so a User folder linked into Factory adds nothing
    // and factory presets keep their "Factory/" paths.
    const Folder rootFolders[] {
        { toPath (presetsFolder.getChildFile (factoryFolderName)), roots.factory, factoryFolderName },
        { toPath (presetsFolder.getChildFile (userFolderName)),    roots.user,    userFolderName },
        { toPath (presetsFolder),                                   roots.presets, {} },
    };

    const auto ownerOf = [&rootFolders] (const fs::path& real)
    {
        for (size_t i = 0; i < std::size (rootFolders); ++i)
            if (liesWithin (real, rootFolders[i].real))
                return (int) i;

        return -1;
    };

    std::set<fs::path> foldersSeen;
    std::vector<juce::String> found;

    for (size_t rootIndex = 0; rootIndex < std::size (rootFolders); ++rootIndex)
    {
        const auto owner = (int) rootIndex;

        if (ownerOf (rootFolders[rootIndex].real) != owner)
            continue;

        // Walked by hand: the file types come with the folder listing, so a plain file
        // costs no extra system call.
        std::vector<Folder> foldersToVisit { rootFolders[rootIndex] };

        while (! foldersToVisit.empty())
        {
            const auto folder = std::move (foldersToVisit.back());
            foldersToVisit.pop_back();

            if (! foldersSeen.insert (folder.real).second)
                continue;

            std::error_code error;
            std::vector<fs::directory_entry> entries;

            for (fs::directory_iterator it (folder.path, fs::directory_options::skip_permission_denied, error), end;
                 ! error && it != end; it.increment (error))
                entries.push_back (*it);

            if (reorderFolderEntriesForTesting != nullptr)
                reorderFolderEntriesForTesting (entries);

            for (const auto& entry : entries)
            {
                // The raw bytes: JUCE would turn a name that is not UTF-8 into a path
                // that names no file, a row that loads nothing.
                const auto fileName = entry.path().filename();
                const auto& rawName = fileName.native();

                if (! SafeXml::isValidUtf8 (rawName.data(), rawName.size()))
                    continue;

                const auto name = juce::String::fromUTF8 (rawName.data(), (int) rawName.size());
                std::error_code typeError;

                if (isHiddenName (name) || entry.is_symlink (typeError) || typeError)
                    continue;

                const auto real = folder.real / fileName;

                if (ownerOf (real) != owner)
                    continue;

                const auto relativePath = folder.relativePath.isEmpty() ? name : folder.relativePath + "/" + name;

                // Pipes, sockets and devices are neither.
                if (entry.is_directory (typeError))
                    foldersToVisit.push_back ({ entry.path(), real, relativePath });
                else if (! typeError && entry.is_regular_file (typeError) && isPresetFileName (name))
                {
                    if (auto path = listedPathOf (relativePath, presetsFolder, roots); path.isNotEmpty())
                        found.push_back (std::move (path));
                }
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

bool PresetFiles::FileIdentity::operator== (const FileIdentity& other) const noexcept
{
    return device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<PresetFiles::FileIdentity> PresetFiles::identityOf (const juce::File& file)
{
    struct stat info;

    if (! statIs (file, false, info))
        return std::nullopt;

    return FileIdentity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
                          (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec };
}

bool PresetFiles::readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();

    // Checked before the open: opening a device may already do something.
    if (! isRegularFile (file))
        return false;

    if (beforeOpeningForTesting != nullptr)
        beforeOpeningForTesting (file);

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

bool PresetFiles::replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes,
                                         const std::function<bool (const juce::File&)>& acceptWritten)
{
    if (target.getFullPathName().isEmpty())
        return false;

    juce::File temporary;
    const auto fd = createTemporaryFileFor (target, temporary);

    if (fd < 0)
        return false;

    auto ok = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;

    // Checked while the old file is still in place: once renamed, a file that turns
    // out unusable would already have replaced a good one.
    ok = ok && (acceptWritten == nullptr || acceptWritten (temporary));

    // rename replaces the target in one step: a reader sees the old file or the new one.
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
}

void PresetFiles::removeStaleTemporaryFiles (const juce::File& folder, juce::Time now)
{
    if (folder.getFullPathName().isEmpty())
        return;

    std::error_code error;

    for (fs::directory_iterator it (toPath (folder), fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
    {
        // The plug-in names its temporary files after valid preset names only.
        const auto fileName = it->path().filename();
        const auto& rawName = fileName.native();
        const auto file = juce::File (toString (it->path()));

        if (! SafeXml::isValidUtf8 (rawName.data(), rawName.size()) || ! isTemporaryFileName (file.getFileName()))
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
