#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

/** Scratch folders for test programs, fuzzers and benchmarks.

    Test programs start side by side (ctest -j, two terminals, CI), so a folder of one
    must never be a folder of another. Picking a free name and then creating it is two
    steps that two programs can take together: both pick the same name and share the
    folder, or one fails to create it. mkdtemp picks the name and creates the folder in
    one step, with a name no other program gets.
*/
namespace zevra_test
{
    /** A new, empty folder in the temporary folder (TMPDIR, else /tmp) whose name starts
        with the prefix. It is the caller's to remove. A program that cannot have one
        stops here with a message: going on would put its files somewhere it did not make. */
    inline juce::File makeScratchFolder (const juce::String& prefix)
    {
        const auto parent = juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto path = parent.getChildFile (prefix + ".XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (path.data()) == nullptr)
        {
            std::fprintf (stderr, "cannot make a scratch folder in %s: %s\n",
                          parent.getFullPathName().toRawUTF8(), std::strerror (errno));
            std::exit (EXIT_FAILURE);
        }

        return juce::File (path);
    }

    /** A scratch folder removed when it goes out of scope, however the test ends (a
        failed ASSERT returns from the test body early). */
    class ScopedScratchFolder
    {
    public:
        explicit ScopedScratchFolder (const juce::String& prefix)
            : folder (makeScratchFolder (prefix))
        {
        }

        ~ScopedScratchFolder()
        {
            folder.deleteRecursively (false);
        }

        const juce::File& getFile() const noexcept     { return folder; }

    private:
        const juce::File folder;

        JUCE_DECLARE_NON_COPYABLE (ScopedScratchFolder)
    };

    /** Points HOME at a new scratch folder for the program's lifetime, so that nothing it
        runs (the processor installs its factory presets under HOME) reads or writes the
        HOME it was started with.

        A program started by a test (a copy of the test program, a tool) inherits the marker
        ZEVRA_TEST_SCRATCH_HOME and keeps whatever HOME its parent chose for it. A fuzzer's
        worker processes inherit it too, from the fuzzer that started them, but each works
        on its own: a fuzzer makes its folder with ParentsHome::notShared.

        When ZEVRA_TEST_SCRATCH_HOME_LOG names a file, the folder's path is appended to it:
        the check that starts many test programs at once finds shared folders that way. */
    class ScopedScratchHome
    {
    public:
        /** Whether a program started by another that made a scratch HOME works in that one. */
        enum class ParentsHome { shared, notShared };

        /** keepFolder: leave the folder behind for whoever owns the temporary folder to
            remove (a fuzzer ends without running destructors). */
        explicit ScopedScratchHome (const juce::String& prefix, bool keepFolder = false,
                                    ParentsHome parentsHome = ParentsHome::shared)
            : keep (keepFolder)
        {
            if (parentsHome == ParentsHome::shared && std::getenv (markerName) != nullptr)
                return;

            home = makeScratchFolder (prefix);
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            ::setenv (markerName, "1", 1);

            if (const char* log = std::getenv ("ZEVRA_TEST_SCRATCH_HOME_LOG"))
                appendLine (log, home.getFullPathName().toStdString());
        }

        ~ScopedScratchHome()
        {
            if (home != juce::File() && ! keep)
                home.deleteRecursively (false);
        }

    private:
        static constexpr const char* markerName = "ZEVRA_TEST_SCRATCH_HOME";

        /** One write to a file opened for appending: lines of programs that write at the
            same moment never overwrite each other. */
        static void appendLine (const char* file, std::string line)
        {
            line += '\n';
            const int fd = ::open (file, O_WRONLY | O_APPEND | O_CREAT, 0644);

            if (fd >= 0)
            {
                juce::ignoreUnused (::write (fd, line.data(), line.size()));
                ::close (fd);
            }
        }

        juce::File home;
        const bool keep;

        JUCE_DECLARE_NON_COPYABLE (ScopedScratchHome)
    };
}
