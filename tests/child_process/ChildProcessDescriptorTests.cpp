#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>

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
    const auto openBefore = countOpenDescriptors();
    const auto failedClosesBefore = closesOfClosedDescriptors.load();

    {
        juce::ChildProcess child;
        ASSERT_TRUE (child.start ("/bin/echo zevra", juce::ChildProcess::wantStdOut));
        ASSERT_TRUE (child.waitForProcessToFinish (60000));

        if (GetParam().readsOutput)
        {
            EXPECT_EQ (child.readAllProcessOutput().trim(), "zevra");
        }
    }

    EXPECT_EQ (closesOfClosedDescriptors.load() - failedClosesBefore, 0);
    EXPECT_EQ (countOpenDescriptors(), openBefore);
}

INSTANTIATE_TEST_SUITE_P (Runs, ChildProcessDescriptors,
                          ::testing::Values (ChildProcessRun { "OutputRead", true },
                                             ChildProcessRun { "OutputLeftUnread", false }),
                          [] (const auto& run) { return std::string (run.param.name); });
