#pragma once

#include <gtest/gtest.h>

#include "common/TrackingClock.h"
#include "plugin/PluginProcessor.h"
#include "state/SafeXml.h"
#include "state/SlotHelpers.h"
#include "common/ScratchFolder.h"

#include <atomic>
#include <cstdlib>
#include <memory>

/** A fresh processor in a throw-away home folder, with helpers to set and read
    parameters in real units and to look inside blobs and chunks. */
class StateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Preset folders go below the user's home; keep them out of the real one.
        home = zevra_test::makeScratchFolder ("zevra-state-home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        processor = makeProcessor();
    }

    void TearDown() override
    {
        processor.reset();
        home.deleteRecursively (false);
    }

    static std::unique_ptr<PedalsZevraAudioProcessor> makeProcessor()
    {
        auto p = std::make_unique<PedalsZevraAudioProcessor>();
        p->handleUpdateNowIfNeeded();
        return p;
    }

    /** Times the tracking windows with FakeClock, starting at the given count. */
    void useFakeClock (juce::uint32 start)
    {
        FakeClock::now().store (start);
        processor->slotBank.trackingClock = FakeClock::read;
    }

    static void set (PedalsZevraAudioProcessor& p, const juce::String& id, float realValue)
    {
        auto* parameter = p.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    void set (const juce::String& id, float realValue)    { set (*processor, id, realValue); }

    static float get (PedalsZevraAudioProcessor& p, const juce::String& id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    float get (const juce::String& id) const               { return get (*processor, id); }

    /** The "value" of a PARAM in a blob, or NaN when the blob or the PARAM is missing. */
    static double valueInBlob (const juce::MemoryBlock& blob, const juce::String& id)
    {
        if (auto xml = SafeXml::getXmlFromBinary (blob.getData(), blob.getSize()))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == id)
                    return param->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

        return std::numeric_limits<double>::quiet_NaN();
    }

    /** A blob of the given XML text, in the framework's binary XML form. */
    static juce::MemoryBlock blobFromXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        auto xml = juce::parseXML (xmlText);

        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, block);

        return block;
    }

    /** The binary XML wrapper around raw text, written without parsing it first. */
    static juce::MemoryBlock wrapText (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) SafeXml::kBinaryXmlMagic);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock chunkOf (PedalsZevraAudioProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        return chunk;
    }

    static void restore (PedalsZevraAudioProcessor& p, const juce::MemoryBlock& chunk)
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    juce::File home;
    std::unique_ptr<PedalsZevraAudioProcessor> processor;
};
