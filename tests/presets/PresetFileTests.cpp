#include "PresetTestSupport.h"

#include "state/PresetFiles.h"

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace presets_test;

// Which files below the presets folder are presets, which file a preset path names,
// and how preset files are written.

namespace
{
    std::string presetWithDrive (const char* drive)
    {
        return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZEVRAParamsV1>\n  <PARAM id=\"zevraDrive\" value=\"")
               + drive + "\"/>\n</ZEVRAParamsV1>\n";
    }

    std::vector<juce::String> listedPaths (const juce::File& presetsFolder)
    {
        std::vector<juce::String> paths;
        PresetManager::findPresetFiles (presetsFolder, paths);
        std::sort (paths.begin(), paths.end());
        return paths;
    }

    std::vector<juce::String> listedUserPaths (const juce::File& presetsFolder)
    {
        auto paths = listedPaths (presetsFolder);
        paths.erase (std::remove_if (paths.begin(), paths.end(), [] (const juce::String& p) { return ! p.startsWith ("User/"); }),
                     paths.end());
        return paths;
    }

    bool isListed (const juce::File& presetsFolder, const juce::String& path)
    {
        const auto paths = listedPaths (presetsFolder);
        return std::find (paths.begin(), paths.end(), path) != paths.end();
    }

    /** A Unix socket bound to a path for the fixture's lifetime, as a desktop service leaves one.
        A socket's address holds at most 107 characters, fewer than a folder below a long
        TMPDIR may need, so it is bound through the folder's descriptor in /proc. The path
        outlives the socket, and JUCE's recursive delete passes over sockets: it is removed
        here, or the folder that holds it could never be. */
    struct BoundSocket
    {
        explicit BoundSocket (const juce::File& file)
            : fd (::socket (AF_UNIX, SOCK_STREAM, 0)), path (file.getFullPathName().toStdString())
        {
            const int folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY);
            const auto shortPath = "/proc/self/fd/" + std::to_string (folder) + "/" + file.getFileName().toStdString();

            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            EXPECT_LT (shortPath.size(), sizeof (address.sun_path)) << shortPath;
            std::strncpy (address.sun_path, shortPath.c_str(), sizeof (address.sun_path) - 1);
            bound = fd >= 0 && folder >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;

            if (folder >= 0)
                ::close (folder);
        }

        ~BoundSocket()
        {
            if (fd >= 0)
                ::close (fd);

            if (bound)
                ::unlink (path.c_str());
        }

        int fd;
        std::string path;
        bool bound = false;
    };

    /** Runs work on a thread of its own and waits for it up to a generous limit. When
        it does not come back, release() must unblock it; the thread is always joined. */
    bool returnsWithinTimeLimit (std::function<void()> work, std::function<void()> release)
    {
        std::promise<void> finished;
        auto done = finished.get_future();
        std::thread worker ([&] { work(); finished.set_value(); });

        const auto inTime = done.wait_for (std::chrono::seconds (10)) == std::future_status::ready;

        if (! inTime)
            release();

        worker.join();
        return inTime;
    }

    /** Sets one of the file code's test seams for the fixture's lifetime. */
    template <typename Function>
    struct ScopedSeam
    {
        ScopedSeam (Function*& seamToSet, Function* function) : seam (seamToSet)   { seam = function; }
        ~ScopedSeam()                                                               { seam = nullptr; }

        Function*& seam;
    };

    /** Writes a file whose name is given as raw bytes, which need not be UTF-8. */
    bool writeRawName (const juce::File& folder, const std::string& rawName, const std::string& bytes)
    {
        std::ofstream out (folder.getFullPathName().toStdString() + "/" + rawName, std::ios::binary);
        out << bytes;
        return out.good();
    }

    /** What happened to the names in one folder, in order, as the kernel reports it. */
    class FolderEvents
    {
    public:
        explicit FolderEvents (const juce::File& folder) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            EXPECT_GE (fd, 0);
            EXPECT_GE (::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(),
                                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
        }

        ~FolderEvents()   { ::close (fd); }

        /** Every event so far as "create NAME", "delete NAME", "from NAME" or "to NAME". */
        juce::StringArray take()
        {
            juce::StringArray events;
            alignas (inotify_event) char buffer[65536];

            for (;;)
            {
                const auto got = ::read (fd, buffer, sizeof (buffer));

                if (got <= 0)
                    return events;

                for (auto* p = buffer; p < buffer + got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (p);
                    const auto name = juce::String::fromUTF8 (event->len > 0 ? event->name : "");

                    if ((event->mask & IN_CREATE) != 0)      events.add ("create " + name);
                    if ((event->mask & IN_DELETE) != 0)      events.add ("delete " + name);
                    if ((event->mask & IN_MOVED_FROM) != 0)  events.add ("from " + name);
                    if ((event->mask & IN_MOVED_TO) != 0)    events.add ("to " + name);

                    p += sizeof (inotify_event) + event->len;
                }
            }
        }

    private:
        int fd;
    };

    /** The events one write of target should cause: its temporary file is made, then
        renamed over target. Returns the temporary file's name. */
    juce::String expectWriteThroughHiddenTemporaryFile (juce::StringArray& events, const juce::String& target)
    {
        if (events.size() < 3)
        {
            ADD_FAILURE() << target << ": " << events.joinIntoString (", ");
            return {};
        }

        const auto temporary = events[0].fromFirstOccurrenceOf ("create ", false, false);
        EXPECT_TRUE (events[0].startsWith ("create ")) << target << ": " << events.joinIntoString (", ");
        EXPECT_TRUE (temporary.startsWith (".")) << "visible temporary file " << temporary;
        EXPECT_EQ (events[1], "from " + temporary);
        EXPECT_EQ (events[2], "to " + target) << "target replaced in place, not by a rename";
        events.removeRange (0, 3);
        return temporary;
    }
}

//==============================================================================
TEST (PresetFileTypes, PipesAndSocketsAreNeitherListedNorOpened)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;
    rec.loadedNames.clear();   // the constructor's own load of the default preset

    const auto fifo = manager.userDir.getChildFile ("Fifo.kiv");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    BoundSocket socket (manager.userDir.getChildFile ("Socket.kiv"));
    ASSERT_TRUE (socket.bound);
    ASSERT_TRUE (writeBytes (manager.userDir.getChildFile ("Plain.kiv"), presetWithDrive ("7.0")));

    EXPECT_TRUE (isListed (manager.presetsDir, "User/Plain"));

    for (const char* path : { "User/Fifo", "User/Socket" })
    {
        EXPECT_FALSE (isListed (manager.presetsDir, path)) << path;
        EXPECT_EQ (manager.findPresetFile (path), juce::File()) << path;

        // Even handed the file directly, the loader must come back at once: opening a
        // pipe for reading would wait for a writer that never comes.
        const auto file = manager.resolvePresetFile (path);
        auto loaded = true;

        const auto inTime = returnsWithinTimeLimit ([&] { loaded = manager.loadPreset (file); }, [&]
        {
            // Give the stuck open its writer, so the thread can end.
            const auto writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        });

        EXPECT_TRUE (inTime) << path << ": the load blocked";
        EXPECT_FALSE (loaded) << path;
    }

    EXPECT_TRUE (rec.loadedNames.isEmpty());
    EXPECT_FLOAT_EQ (rec.host.value ("zevraDrive"), 5.0f);
}

TEST (PresetFileTypes, AFileSwappedForAPipeBetweenTheCheckAndTheOpenIsRefusedAtOnce)
{
    ScopedTemporaryHome home;
    const auto file = home.home.getChildFile ("Swapped.kiv");
    ASSERT_TRUE (writeBytes (file, presetWithDrive ("7.0")));

    // Another program replaces the checked file by a pipe just before the open.
    const ScopedSeam seam (PresetFiles::beforeOpeningForTesting, +[] (const juce::File& checked)
    {
        ::unlink (checked.getFullPathName().toRawUTF8());
        ::mkfifo (checked.getFullPathName().toRawUTF8(), 0644);
    });

    juce::MemoryBlock bytes;
    auto read = true;

    const auto inTime = returnsWithinTimeLimit ([&] { read = PresetFiles::readRegularFile (file, PresetManager::maxPresetFileBytes, bytes); }, [&]
    {
        const auto writer = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close (writer);
    });

    ASSERT_FALSE (PresetFiles::isRegularFile (file)) << "the seam did not swap the file";
    EXPECT_TRUE (inTime) << "the open waited for a writer";
    EXPECT_FALSE (read);
    EXPECT_TRUE (bytes.isEmpty());
}

//==============================================================================
TEST (PresetPaths, APathEndingInTheExtensionNamesTheFileWithTheExtensionAdded)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    const auto lead = manager.userDir.getChildFile ("Lead.kiv");
    const auto leadKiv = manager.userDir.getChildFile ("Lead.kiv.kiv");
    ASSERT_TRUE (writeBytes (lead, presetWithDrive ("2.0")));
    ASSERT_TRUE (writeBytes (leadKiv, presetWithDrive ("8.0")));

    const struct { const char* path; juce::File file; float drive; } rows[] {
        { "User/Lead",     lead,    2.0f },
        { "User/Lead.kiv", leadKiv, 8.0f },
    };

    for (const auto& row : rows)
    {
        EXPECT_TRUE (isListed (manager.presetsDir, row.path)) << row.path;
        EXPECT_EQ (manager.findPresetFile (row.path), row.file) << row.path;

        ASSERT_TRUE (manager.loadPreset (manager.findPresetFile (row.path))) << row.path;
        EXPECT_FLOAT_EQ (rec.host.value ("zevraDrive"), row.drive) << row.path;
        EXPECT_EQ (rec.loadedNames.strings.getLast(), row.path);
    }
}

TEST (PresetPaths, AFileIsListedOnlyUnderAPathThatLoadsIt)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    // Paths are trimmed and a bare name finds a user preset first, so these rows
    // would load (and delete) another file than their own.
    const struct { const char* file; const char* path; bool listed; } files[] {
        { "User/Lead.kiv",        "User/Lead",       true },
        { "User/Lead .kiv",       "User/Lead ",      false },
        { " Loose.kiv",           " Loose",          false },
        { "Loose.kiv",            "Loose",           true },
        { "Solo.kiv",             "Solo",            false },   // User/Solo.kiv takes the name
        { "User/Solo.kiv",        "User/Solo",       true },
        { "User/a\\b.kiv",        "User/a\\b",       false },
    };

    for (const auto& f : files)
        ASSERT_TRUE (writeBytes (manager.presetsDir.getChildFile (f.file), presetWithDrive ("4.0"))) << f.file;

    for (const auto& f : files)
        EXPECT_EQ (isListed (manager.presetsDir, f.path), f.listed) << f.file;

    for (const auto& path : listedPaths (manager.presetsDir))
        EXPECT_EQ (manager.getPresetDisplayName (manager.findPresetFile (path)), path);
}

//==============================================================================
TEST (PresetRoots, LinkedUserAndFactoryFoldersHoldPresetsAndLinksOutOfThemStayRefused)
{
    ScopedTemporaryHome home;
    const auto presets = home.presetsDir();
    const auto syncedUser = home.home.getChildFile ("Sync/ZEVRA User");
    const auto syncedFactory = home.home.getChildFile ("Sync/ZEVRA Factory");
    const auto elsewhere = home.home.getChildFile ("Elsewhere");

    ASSERT_TRUE (writeBytes (syncedUser.getChildFile ("Lead.kiv"), presetWithDrive ("2.0")));
    ASSERT_TRUE (writeBytes (syncedUser.getChildFile ("Live/Clean.kiv"), presetWithDrive ("3.0")));
    ASSERT_TRUE (writeBytes (syncedFactory.getChildFile ("Default.kiv"), presetWithDrive ("5.0")));
    ASSERT_TRUE (writeBytes (elsewhere.getChildFile ("Stolen.kiv"), presetWithDrive ("9.0")));
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (syncedUser.createSymbolicLink (presets.getChildFile ("User"), true));
    ASSERT_TRUE (syncedFactory.createSymbolicLink (presets.getChildFile ("Factory"), true));

    // Inside the linked folder: links that lead outside every root, and a cycle.
    ASSERT_TRUE (elsewhere.getChildFile ("Stolen.kiv").createSymbolicLink (syncedUser.getChildFile ("Escape.kiv"), true));
    ASSERT_TRUE (elsewhere.createSymbolicLink (syncedUser.getChildFile ("Away"), true));
    ASSERT_TRUE (syncedUser.createSymbolicLink (syncedUser.getChildFile ("Live/Again"), true));

    RecordingPresetManager rec;
    auto& manager = rec.manager;

    for (const char* path : { "User/Lead", "User/Live/Clean", "Factory/Default" })
    {
        EXPECT_TRUE (isListed (presets, path)) << path;
        EXPECT_TRUE (manager.loadPreset (manager.findPresetFile (path))) << path;
    }

    for (const char* path : { "User/Escape", "User/Away/Stolen" })
    {
        EXPECT_FALSE (isListed (presets, path)) << path;
        EXPECT_EQ (manager.findPresetFile (path), juce::File()) << path;
    }

    for (const auto& path : listedPaths (presets))
        EXPECT_FALSE (path.startsWith ("User/Live/Again/")) << "cycle followed: " << path;

    // A save into the linked folder loads back under its path.
    const auto saved = manager.getUserPresetFile ("Saved");
    ASSERT_TRUE (manager.savePreset (saved));
    EXPECT_TRUE (syncedUser.getChildFile ("Saved.kiv").existsAsFile());
    EXPECT_EQ (manager.findPresetFile ("User/Saved"), saved);

    // Delete: user presets yes; factory presets, links and pipes no.
    ASSERT_EQ (::mkfifo (syncedUser.getChildFile ("Pipe.kiv").getFullPathName().toRawUTF8(), 0644), 0);

    const struct { juce::File file; bool deletable; } cases[] {
        { manager.findPresetFile ("User/Lead"),            true },
        { saved,                                          true },
        { manager.findPresetFile ("Factory/Default"),      false },
        { presets.getChildFile ("User/Escape.kiv"),        false },
        { presets.getChildFile ("User/Pipe.kiv"),          false },
        { presets.getChildFile ("User/Live"),              false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (manager.canDeletePresetFile (c.file), c.deletable) << c.file.getFullPathName();
}

TEST (PresetRoots, AFolderReachedByTwoRoutesIsListedOnceUnderTheRootThatOwnsIt)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;
    manager.writeFactoryPresets (PresetManager::ResourceTable::embedded());

    // A user links Factory into User, the User folder into the presets folder, and
    // one preset to another.
    ASSERT_EQ (::symlink ("../Factory", manager.userDir.getChildFile ("Live").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("User", manager.presetsDir.getChildFile ("Mine").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (writeBytes (manager.userDir.getChildFile ("Real.kiv"), presetWithDrive ("3.0")));
    ASSERT_EQ (::symlink ("Real.kiv", manager.userDir.getChildFile ("Alias.kiv").getFullPathName().toRawUTF8()), 0);

    std::vector<juce::String> expected { "User/Real" };

    for (const auto& preset : factoryPresetTable())
        expected.push_back ("Factory/" + juce::String (preset.name));

    std::sort (expected.begin(), expected.end());

    using Reorder = void (std::vector<std::filesystem::directory_entry>&);
    Reorder* const orders[] { nullptr, +[] (std::vector<std::filesystem::directory_entry>& entries)
                                       { std::reverse (entries.begin(), entries.end()); } };

    for (auto* order : orders)
    {
        const ScopedSeam seam (PresetFiles::reorderFolderEntriesForTesting, order);
        const auto listed = listedPaths (manager.presetsDir);
        EXPECT_EQ (listed, expected) << (order == nullptr ? "listing order" : "reversed order");

        for (const auto& path : listed)
            EXPECT_NE (manager.findPresetFile (path), juce::File()) << path;
    }
}

//==============================================================================
TEST (PresetNamesOnDisk, HiddenFilesAndHiddenTemporaryFilesOfUnfinishedWritesAreNoPresets)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    const auto presets = rec.manager.presetsDir;

    const struct { const char* file; const char* path; bool preset; } files[] {
        { "Factory/.Grindy Pedal_temp323b04f3.kiv", "Factory/.Grindy Pedal_temp323b04f3", false },   // a factory install cut off
        { "User/.Warm_tempdeadbeef.kiv",            "User/.Warm_tempdeadbeef",            false },
        { "User/.Secret.kiv",                       "User/.Secret",                       false },
        { "User/.drafts/Idea.kiv",                  "User/.drafts/Idea",                  false },
        // names a user may well choose stay presets
        { "User/Warm.kiv",                          "User/Warm",                          true },
        // a visible name belongs to the user, even in the temporary files' form
        { "User/Warm_temp1a2b3c4d.kiv",             "User/Warm_temp1a2b3c4d",             true },
        { "User/Vocal_temp20240315.kiv",            "User/Vocal_temp20240315",            true },
        { "User/Drum_temp12.kiv",                   "User/Drum_temp12",                   true },
        { "User/Pad_TEMP1A2B3C4D.kiv",              "User/Pad_TEMP1A2B3C4D",              true },
    };

    for (const auto& f : files)
        ASSERT_TRUE (writeBytes (presets.getChildFile (f.file), presetWithDrive ("4.0"))) << f.file;

    for (const auto& f : files)
    {
        EXPECT_EQ (isListed (presets, f.path), f.preset) << f.file;
        EXPECT_EQ (rec.manager.findPresetFile (f.path) != juce::File(), f.preset) << f.file;
    }
}

TEST (PresetNamesOnDisk, AUsersPresetNamedLikeATemporaryFileIsListedKeptAndSaved)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    const juce::Time now (2026, 0, 15, 12, 0);
    manager.currentTime = [now] { return now; };

    // A date is valid hex: "_temp" and eight hex digits, but no leading ".".
    const auto vocal = manager.userDir.getChildFile ("Vocal_temp20240315.kiv");
    ASSERT_TRUE (writeBytes (vocal, presetWithDrive ("7.0")));
    ASSERT_TRUE (vocal.setLastModificationTime (now - juce::RelativeTime::hours (1)));

    // The next save into the folder clears what it takes for stale temporary files.
    ASSERT_TRUE (manager.savePreset (manager.getUserPresetFile ("Other")));
    ASSERT_TRUE (vocal.existsAsFile());
    EXPECT_TRUE (isListed (manager.presetsDir, "User/Vocal_temp20240315"));
    EXPECT_TRUE (manager.loadPreset (manager.findPresetFile ("User/Vocal_temp20240315")));
    EXPECT_FLOAT_EQ (rec.host.value ("zevraDrive"), 7.0f);

    rec.host.setValue ("zevraDrive", 2.5f);
    ASSERT_EQ (manager.getUserPresetFile ("Vocal_temp20240315"), vocal);
    ASSERT_TRUE (manager.savePreset (vocal));
    rec.host.setValue ("zevraDrive", 9.0f);
    EXPECT_TRUE (manager.loadPreset (manager.findPresetFile ("User/Vocal_temp20240315")));
    EXPECT_FLOAT_EQ (rec.host.value ("zevraDrive"), 2.5f);
}

TEST (PresetNamesOnDisk, NamesThatAreNotUtf8AreNeitherListedNorLoaded)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    // Names other tools leave: Latin-1, a code point past U+10FFFF, a surrogate, an
    // overlong "/", and a Latin-1 folder name.
    const std::string rawNames[] { "Caf\xe9", "\xf4\x90\x80\x80", "\xed\xa0\x80", "\xc0\xaf" };

    for (const auto& raw : rawNames)
        ASSERT_TRUE (writeRawName (manager.userDir, raw + ".kiv", presetWithDrive ("9.0"))) << raw;

    ASSERT_EQ (::mkdir ((manager.userDir.getFullPathName().toStdString() + "/Caf\xe9").c_str(), 0755), 0);
    ASSERT_TRUE (writeRawName (manager.userDir, "Caf\xe9/Inside.kiv", presetWithDrive ("9.0")));
    ASSERT_TRUE (writeBytes (manager.userDir.getChildFile (juce::CharPointer_UTF8 ("Caf\xc3\xa9.kiv")), presetWithDrive ("3.0")));

    for (const auto& path : listedPaths (manager.presetsDir))
        EXPECT_TRUE (manager.loadPreset (manager.findPresetFile (path))) << "a row that loads nothing: " << path;

    EXPECT_EQ (listedUserPaths (manager.presetsDir), std::vector<juce::String> { juce::CharPointer_UTF8 ("User/Caf\xc3\xa9") });

    // However JUCE reads such a name, the path it makes finds no file.
    for (const auto& raw : rawNames)
        EXPECT_EQ (manager.findPresetFile ("User/" + juce::String::fromUTF8 (raw.c_str())), juce::File()) << raw;

    EXPECT_EQ (manager.findPresetFile ("User/" + juce::String::fromUTF8 ("Caf\xe9") + "/Inside"), juce::File());
    EXPECT_FLOAT_EQ (rec.host.value ("zevraDrive"), 3.0f);
}

//==============================================================================
TEST (PresetWrites, EveryPresetWriteGoesThroughAHiddenTemporaryFileAndOneRename)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    // A user save over an existing preset and a new one.
    ASSERT_TRUE (writeBytes (manager.userDir.getChildFile ("Warm.kiv"), presetWithDrive ("2.0")));

    for (const char* name : { "Warm", "Brand New" })
    {
        FolderEvents events (manager.userDir);
        ASSERT_TRUE (manager.savePreset (manager.getUserPresetFile (name)));

        auto seen = events.take();
        const auto temporary = expectWriteThroughHiddenTemporaryFile (seen, juce::String (name) + ".kiv");
        EXPECT_TRUE (seen.isEmpty()) << seen.joinIntoString (", ");
        EXPECT_FALSE (manager.userDir.getChildFile (temporary).exists());
    }

    // The factory install over the presets already there.
    FolderEvents events (manager.factoryDir);
    manager.writeFactoryPresets (PresetManager::ResourceTable::embedded());
    auto seen = events.take();

    for (const auto& preset : factoryPresetTable())
        expectWriteThroughHiddenTemporaryFile (seen, juce::String (preset.name) + ".kiv");

    EXPECT_TRUE (seen.isEmpty()) << seen.joinIntoString (", ");
}

//==============================================================================
// Run only as a child process: a save cut off by the file-size limit, as a process
// killed half-way through a write would leave it.
TEST (PresetWritesInNewProcess, DISABLED_SaveCutOffHalfWay)
{
    RecordingPresetManager rec;
    const auto name = juce::SystemStats::getEnvironmentVariable ("ZEVRA_CUT_OFF_PRESET", {});
    ASSERT_TRUE (name.isNotEmpty());

    const rlimit noCore { 0, 0 }, fewBytes { 100, 100 };
    ::setrlimit (RLIMIT_CORE, &noCore);
    ::setrlimit (RLIMIT_FSIZE, &fewBytes);

    rec.manager.savePreset (rec.manager.getUserPresetFile (name));
    FAIL() << "the save was not cut off";
}

TEST (PresetWrites, ASaveCutOffHalfWayLeavesNothingTheListShows)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    const auto existing = presetWithDrive ("2.0");
    ASSERT_TRUE (writeBytes (manager.getUserPresetFile ("Warm"), existing));

    for (const char* name : { "Warm", "Brand New" })
    {
        // The file-size limit ends the child process (SIGXFSZ) in the middle of its write.
        ::setenv ("ZEVRA_CUT_OFF_PRESET", name, 1);
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray {
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=PresetWritesInNewProcess.DISABLED_SaveCutOffHalfWay",
            "--gtest_also_run_disabled_tests" }));
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (60000));
        ::unsetenv ("ZEVRA_CUT_OFF_PRESET");
        EXPECT_FALSE (output.contains ("the save was not cut off")) << output;

        // What it left behind: a part-written hidden temporary file.
        const auto leftovers = manager.userDir.findChildFiles (juce::File::findFiles, false, "." + juce::String (name) + "_temp*");
        ASSERT_EQ (leftovers.size(), 1) << name;
        EXPECT_LT (leftovers[0].getSize(), 200) << name;
    }

    EXPECT_EQ (readBytes (manager.getUserPresetFile ("Warm")), existing);
    EXPECT_FALSE (manager.getUserPresetFile ("Brand New").exists());

    EXPECT_EQ (listedUserPaths (manager.presetsDir), std::vector<juce::String> { "User/Warm" });
}

TEST (PresetWrites, AWriteThatWouldNotReadBackReplacesNothing)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    const auto existing = presetWithDrive ("2.0");
    ASSERT_TRUE (writeBytes (manager.getUserPresetFile ("Warm"), existing));

    // 300,000 ">" read in as 300 KB; the writer escapes each as "&gt;", so the file it
    // writes is past the read limit.
    rec.host.apvts.state.setProperty ("notes", juce::String::repeatedString (">", 300000), nullptr);

    for (const char* name : { "Warm", "Brand New" })
        EXPECT_FALSE (manager.savePreset (manager.getUserPresetFile (name))) << name;

    EXPECT_EQ (readBytes (manager.getUserPresetFile ("Warm")), existing);

    // No temporary file stays behind, and the list gains nothing.
    const auto left = manager.userDir.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (left[0], manager.getUserPresetFile ("Warm"));

    EXPECT_EQ (listedUserPaths (manager.presetsDir), std::vector<juce::String> { "User/Warm" });
}

//==============================================================================
TEST (PresetWrites, StaleTemporaryFilesAreClearedByTheNextWriteAndFreshOnesAreLeft)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    auto& manager = rec.manager;

    const juce::Time now (2026, 0, 15, 12, 0);
    manager.currentTime = [now] { return now; };

    const struct { const char* name; int ageSeconds; bool removed; } files[] {
        { ".Grindy Pedal_temp323b04f3.kiv", 601,  true },    // older than ten minutes
        { "Warm_temp1a2b3c4d.kiv",          3600, false },   // visible: the user's, whatever its name
        { ".Warm_temp0badf00d.kiv",         600,  false },   // may still be being written
        { ".Warm_temp00c0ffee.kiv",         -60,  false },   // from a clock ahead of ours
        { ".notes.kiv",                     3600, false },   // not the plug-in's own
        { "Drum_temp12.kiv",                3600, false },
    };

    // The install clears the Factory folder, a user save the folder it writes into.
    const std::pair<juce::File, std::function<void()>> writes[] {
        { manager.factoryDir, [&] { manager.writeFactoryPresets (PresetManager::ResourceTable::embedded()); } },
        { manager.userDir,    [&] { manager.savePreset (manager.getUserPresetFile ("Fresh")); } },
    };

    for (const auto& [folder, write] : writes)
    {
        for (const auto& f : files)
        {
            const auto file = folder.getChildFile (f.name);
            ASSERT_TRUE (writeBytes (file, "<ZEVRAParamsV1/>"));
            ASSERT_TRUE (file.setLastModificationTime (now - juce::RelativeTime::seconds (f.ageSeconds)));
        }

        // A folder of that kind of name is never touched.
        const auto folderNamedLikeOne = folder.getChildFile ("Kept_temp11111111.kiv");
        ASSERT_TRUE (folderNamedLikeOne.createDirectory());
        ASSERT_TRUE (folderNamedLikeOne.setLastModificationTime (now - juce::RelativeTime::hours (1)));

        write();

        for (const auto& f : files)
            EXPECT_EQ (folder.getChildFile (f.name).exists(), ! f.removed) << folder.getFileName() << "/" << f.name;

        EXPECT_TRUE (folderNamedLikeOne.isDirectory());
    }
}
