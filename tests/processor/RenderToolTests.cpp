/*
 * Tests the offline render tool by running it as a child process with a private HOME inside a
 * scratch folder. The fixture skips every test when ZEVRA_RENDER_TOOL is not defined; otherwise it
 * makes the folder in SetUp and deletes it in TearDown. Inputs are 16-bit sine WAV files written
 * by writeSine. Each test passes arguments to runTool and judges the tool by its exit code, its
 * combined stdout and stderr, and the file it leaves behind.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "common/ScratchFolder.h"

#include <cmath>

// Runs the offline render tool as a child process. The tool is only built with
// the developer tools; without it these tests are skipped.
namespace
{
    // Result of one tool run; output holds stdout and stderr together.
    struct ToolRun
    {
        // Stays -1 when the process could not be started or did not finish within the wait, so
        // such a run fails every exit-code check.
        int exitCode = -1;
        juce::String output;
    };

    class RenderToolTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
           #ifndef ZEVRA_RENDER_TOOL
            // Skipping here means the test body never runs. runTool's own #ifdef keeps the file
            // compiling without the tool's path.
            GTEST_SKIP() << "zevra_render is not part of this build";
           #endif
            folder = zevra_test::makeScratchFolder ("zevra-render-test");
        }

        void TearDown() override
        {
            if (folder.isDirectory())
                folder.deleteRecursively();
        }

        // The processor sets up its preset folders under HOME, so the tool gets a
        // home of its own inside the test folder.
        ToolRun runTool (const juce::StringArray& args) const
        {
           #ifdef ZEVRA_RENDER_TOOL
            // env sets HOME for the child alone and then runs the tool at the path the macro
            // holds; the test's arguments follow after it.
            juce::StringArray command { "/usr/bin/env", "HOME=" + folder.getFullPathName(), ZEVRA_RENDER_TOOL };
            command.addArray (args);

            juce::ChildProcess process;
            ToolRun run;

            if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                // Reads until the child closes its output, so the later wait normally returns at
                // once; the 60000 ms limit only guards a child that closes its streams and hangs.
                run.output = process.readAllProcessOutput();
                if (process.waitForProcessToFinish (60000))
                    run.exitCode = (int) process.getExitCode();
            }

            return run;
           #else
            juce::ignoreUnused (args);
            return {};
           #endif
        }

        // Writes a 16-bit WAV in which channel c is a half-amplitude sine at 220 × (c + 1) Hz,
        // e.g. 220 Hz on channel 0 and 440 Hz on channel 1.
        juce::File writeSine (const juce::String& name, int channels, double rate, int length) const
        {
            const auto file = folder.getChildFile (name);
            juce::AudioBuffer<float> buffer (channels, length);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) (c + 1) * (float) i / (float) rate));

            juce::WavAudioFormat wav;
            // createWriterFor takes ownership of the stream only when it succeeds, so the stream
            // is released only then; on failure the unique_ptr deletes it. The writer's destructor
            // finishes the file at the end of the scope.
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));

            if (writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (buffer, 0, length);
            }

            return file;
        }

        juce::File folder;
    };
}

// 12001 samples in blocks of 512 leave a final partial block of 225 samples (23 × 512 = 11776).
// The 16-bit input must come back with the same channels, length and rate, but at 24 bits.
TEST_F (RenderToolTest, WritesA24BitFileOfTheSameShape)
{
    struct Case { int channels; double rate; int length; const char* block; };

    for (const auto c : { Case { 2, 48000.0, 12001, "512" }, Case { 1, 44100.0, 3000, "100" } })
    {
        const auto input = writeSine ("in" + juce::String (c.channels) + ".wav", c.channels, c.rate, c.length);
        const auto output = folder.getChildFile ("out" + juce::String (c.channels) + ".wav");

        const auto run = runTool ({ "--block", c.block, input.getFullPathName(), output.getFullPathName(),
                                    "zevraDrive=7", "zevraSwitch=1", "limiterButton=2" });
        // Prints the tool's messages when it fails.
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->lengthInSamples, c.length);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->bitsPerSample, 24u);
    }
}

// Each refused run must exit non-zero, print a message that starts with the tool's prefix, and
// create no output file.
TEST_F (RenderToolTest, RefusesBadArgumentsWithoutWritingAnything)
{
    const auto input = writeSine ("in.wav", 2, 48000.0, 4800);
    const auto output = folder.getChildFile ("out.wav");
    const auto notAudio = folder.getChildFile ("text.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not a wave file"));

    const auto in = input.getFullPathName(), out = output.getFullPathName();

    const juce::StringArray badRuns[] = {
        { in, out, "noSuchParameter=1" },
        { in, out, "zevraDrive=nan" },
        { in, out, "zevraDrive=inf" },
        { in, out, "zevraDrive=7x" },
        { in, out, "zevraDrive=11" },
        { in, out, "zevraDrive" },
        { "--block", "0", in, out },
        { "--bogus", in, out },
        { in },
        { folder.getChildFile ("missing.wav").getFullPathName(), out },
        { notAudio.getFullPathName(), out },
    };

    for (const auto& args : badRuns)
    {
        const auto run = runTool (args);
        EXPECT_NE (run.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("zevra_render: ")) << run.output;
        // Every run shares one output path, so a file left by any run also fails all the later
        // checks.
        EXPECT_FALSE (output.exists()) << args.joinIntoString (" ");
    }

    // --help is the only success here: exit code 0 and a usage line.
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: zevra_render")) << help.output;
}
