#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// This program links with --wrap=close: every close its own code makes (JUCE's
// included) comes here first, and those that found no open descriptor are counted.
// Such a close is a bug even though it fails here: when another thread has been given
// that number in the meantime, it succeeds and closes that thread's file.
namespace
{
    std::atomic<int> closesOfClosedDescriptors { 0 };

    int countOpenDescriptors()
    {
        return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    }

    bool isOpen (int descriptor)
    {
        return ::fcntl (descriptor, F_GETFD) != -1;
    }

    juce::String whatIsOpenOn (int descriptor)
    {
        return juce::File ("/proc/self/fd/" + juce::String (descriptor)).getLinkedTarget().getFileName();
    }

    /** The streams on glibc's list of open streams: every stream fopen and fdopen made
        (and the standard ones), until fclose takes it off. At exit glibc flushes and
        seeks each one, on whatever file its descriptor's number names by then. The
        list's head is looked up in the C library itself: a program that declared it
        would read a copy of it made at start, which the library never updates. */
    std::vector<FILE*> openStreams()
    {
        std::vector<FILE*> streams;
        auto* library = ::dlopen ("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        auto* head = library != nullptr ? static_cast<FILE**> (::dlsym (library, "_IO_list_all")) : nullptr;

        EXPECT_NE (head, nullptr) << "glibc's list of open streams is not to be found";

        if (head != nullptr)
            for (auto* stream = *head; stream != nullptr; stream = stream->_chain)
                streams.push_back (stream);

        if (library != nullptr)
            ::dlclose (library);

        return streams;
    }

    /** Closes descriptor 0 for as long as it lives, as in a host started with stdin
        closed: the next descriptor made is 0. */
    struct ScopedClosedStdin
    {
        ScopedClosedStdin()   { ::close (STDIN_FILENO); }
        ~ScopedClosedStdin()  { ::dup2 (savedStdin, STDIN_FILENO); ::close (savedStdin); }

        const int savedStdin = ::fcntl (STDIN_FILENO, F_DUPFD_CLOEXEC, 3);

        JUCE_DECLARE_NON_COPYABLE (ScopedClosedStdin)
    };

    /** Takes every free descriptor for as long as it lives, as a host that has used up
        its descriptors: the soft limit is lowered a little above the highest descriptor
        in use and the rest are opened on /dev/null. */
    struct ScopedNoDescriptorFree
    {
        ScopedNoDescriptorFree()
        {
            ::getrlimit (RLIMIT_NOFILE, &savedLimit);

            int highest = 0;

            for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
                highest = juce::jmax (highest, entry.getFileName().getIntValue());

            auto lowered = savedLimit;
            lowered.rlim_cur = (rlim_t) highest + 16;
            ::setrlimit (RLIMIT_NOFILE, &lowered);

            for (int descriptor; (descriptor = ::open ("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                fillers.push_back (descriptor);

            noneLeft = errno == EMFILE;
        }

        ~ScopedNoDescriptorFree()
        {
            for (auto descriptor : fillers)
                ::close (descriptor);

            ::setrlimit (RLIMIT_NOFILE, &savedLimit);
        }

        rlimit savedLimit {};
        std::vector<int> fillers;
        bool noneLeft = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedNoDescriptorFree)
    };
}

extern "C" int __real_close (int fd);

extern "C" int __wrap_close (int fd)
{
    const auto result = __real_close (fd);

    if (result != 0 && errno == EBADF)
        ++closesOfClosedDescriptors;

    return result;
}

struct ChildProcessRun
{
    const char* name;
    bool readsOutput;
    bool stdinClosed;           // the pipe's read end is descriptor 0
    bool noDescriptorFree;      // when the ChildProcess is destroyed
};

void PrintTo (const ChildProcessRun& run, std::ostream* out)
{
    *out << run.name;
}

class ChildProcessDescriptors : public ::testing::TestWithParam<ChildProcessRun>
{
};

// JUCE runs gsettings and dconf this way on the plug-in's message thread, to learn the
// desktop's theme and scale: wait for the child, then read what it wrote.
TEST_P (ChildProcessDescriptors, EachIsClosedOnceAndNoneIsLeftOpen)
{
    const auto& run = GetParam();
    std::optional<ScopedClosedStdin> closedStdin;

    if (run.stdinClosed)
        closedStdin.emplace();

    const auto openBefore = countOpenDescriptors();
    const auto streamsBefore = openStreams();
    const auto failedClosesBefore = closesOfClosedDescriptors.load();

    {
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (child->start ("/bin/echo zevra", juce::ChildProcess::wantStdOut));
        ASSERT_TRUE (child->waitForProcessToFinish (60000));

        if (run.stdinClosed)
        {
            ASSERT_TRUE (whatIsOpenOn (STDIN_FILENO).startsWith ("pipe:")) << whatIsOpenOn (STDIN_FILENO);
        }

        if (run.readsOutput)
        {
            EXPECT_EQ (child->readAllProcessOutput().trim(), "zevra");
        }

        if (run.noDescriptorFree)
        {
            ScopedNoDescriptorFree noneFree;
            ASSERT_TRUE (noneFree.noneLeft);
            child.reset();
        }
    }

    EXPECT_EQ (closesOfClosedDescriptors.load() - failedClosesBefore, 0);
    EXPECT_EQ (countOpenDescriptors(), openBefore);

    if (run.stdinClosed)
    {
        EXPECT_FALSE (isOpen (STDIN_FILENO)) << "descriptor 0 is left open on " << whatIsOpenOn (STDIN_FILENO);
    }

    for (auto* stream : openStreams())
        if (std::find (streamsBefore.begin(), streamsBefore.end(), stream) == streamsBefore.end())
            ADD_FAILURE() << "a stream is left on glibc's list, naming descriptor " << stream->_fileno
                          << (isOpen (stream->_fileno) ? "" : ", which is closed");
}

INSTANTIATE_TEST_SUITE_P (Runs, ChildProcessDescriptors,
                          ::testing::Values (ChildProcessRun { "OutputRead",       true,  false, false },
                                             ChildProcessRun { "OutputLeftUnread", false, false, false },
                                             ChildProcessRun { "StdinClosed",      true,  true,  false },
                                             ChildProcessRun { "NoDescriptorFree", true,  false, true }),
                          [] (const auto& run) { return std::string (run.param.name); });
