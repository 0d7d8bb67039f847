/*
 * Runs four threads against one processor at once: an audio loop, random automation of two
 * parameters, alternating slot selection, and a state save/restore round trip. Afterwards it
 * checks that each slot's stored state still holds its own drive value. driveIn reads the drive
 * back out of a saved slot blob, and setReal sets a parameter in real units through the
 * host-notifying path. The slot blobs are read under the bank's spin lock, only after every thread
 * has been joined.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "state/SafeXml.h"
#include "common/ScratchFolder.h"

#include <atomic>
#include <thread>

namespace
{
    // Parses a slot blob as XML and returns the value attribute of the first PARAM child whose id
    // is zevraDrive; -1 means the blob did not parse or held no such child.
    double driveIn (const juce::MemoryBlock& blob)
    {
        if (auto xml = SafeXml::getXmlFromBinary (blob.getData(), blob.getSize()))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "zevraDrive")
                    return param->getDoubleAttribute ("value");

        return -1.0;
    }

    void setReal (PedalsZevraAudioProcessor& p, const char* id, float value)
    {
        // Each id passed must name a parameter in the tree, since the result is used without a
        // null check.
        auto* parameter = p.apvts.getParameter (id);
        // convertTo0to1 maps the real value, for example 2 for drive, into the normalised range
        // the host-notifying call takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// Audio, automation, slot switching and chunk save/restore at once, as a host and
// a user can do. Each slot is marked by its drive (A 2, B 8), which the automation
// never touches; whatever the interleaving, a slot must keep its own drive.
TEST (SlotStress, ConcurrentAudioAutomationSwitchingAndChunks)
{
    const auto home = zevra_test::makeScratchFolder ("zevra-stress-home");
    // Points HOME at a fresh scratch folder so anything looked up or written under the home
    // directory stays there; the folder is deleted at the end.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    constexpr int rounds = 400;

    {
        PedalsZevraAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);

        // Seeds the slots: drive 2 while A is live, then B is selected and given 8, then A is made
        // live again before the threads start.
        setReal (processor, "zevraDrive", 2.0f);
        processor.selectSlotB();
        setReal (processor, "zevraDrive", 8.0f);
        processor.selectSlotA();

        // Set only after the switcher and chunk threads finish; the audio and automation loops run
        // until then.
        std::atomic<bool> stop { false };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                // The buffer is refilled every pass because processBlock writes its output into it
                // in place.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, 0.25f * std::sin ((float) i * 0.05f));

                processor.processBlock (buffer, midi);
            }
        });

        std::thread automation ([&]
        {
            juce::Random random (1);

            while (! stop.load())
            {
                // Only outputGain (-6 to 6) and globalMix (0 to 100) are automated, never drive,
                // so a changed slot drive can only come from switching or restoring.
                setReal (processor, "outputGain", random.nextFloat() * 12.0f - 6.0f);
                setReal (processor, "globalMix", random.nextFloat() * 100.0f);
                std::this_thread::yield();
            }
        });

        std::thread switcher ([&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                // Even rounds select B and odd rounds select A, so 400 rounds end on A; the final
                // check still reads isStateA instead of assuming it.
                if ((i & 1) == 0)
                    processor.selectSlotB();
                else
                    processor.selectSlotA();
            }
        });

        std::thread chunks ([&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                juce::MemoryBlock chunk;
                // Saves and immediately restores the whole state, so restores race the switcher
                // and the audio thread.
                processor.getStateInformation (chunk);
                processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            }
        });

        // The finite threads are joined first and only then is stop raised; joining the looping
        // threads before the store would never return.
        switcher.join();
        chunks.join();
        stop.store (true);
        audio.join();
        automation.join();

        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);   // refreshes the live slot's blob

        // Holds slotStateLock for the rest of the block while both slot blobs are read.
        const juce::SpinLock::ScopedLockType lock (processor.slotBank.slotStateLock);
        EXPECT_DOUBLE_EQ (driveIn (processor.slotBank.slotStateA), 2.0);
        EXPECT_DOUBLE_EQ (driveIn (processor.slotBank.slotStateB), 8.0);
        // The live drive must equal the drive of whichever slot ended up selected.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("zevraDrive")->load(),
                         processor.slotBank.isStateA.load() ? 2.0f : 8.0f);
        // No restore may be left flagged as still in progress.
        EXPECT_FALSE (processor.isLoadingState.load());
    }

    home.deleteRecursively (false);
}
