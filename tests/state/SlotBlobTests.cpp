/*
 * Checks how the processor turns its parameter tree into a binary blob and applies one back, using
 * the fixture's helpers to build blobs from XML and to set and read parameters. Capture is checked
 * for its byte layout and for the properties and parameters it leaves out. Refused blobs must
 * change no parameter, leave the generation and the loading flag alone, and fail both the
 * compatibility check and apply. An accepted apply must keep the live bypass, leave absent
 * parameters alone, give the default for missing or non-finite values, and announce the new state.
 * The tree helpers copyParamNode, removeParamNode and resetParamsToDefaults are also tested on
 * their own.
 */
#include "state/StateFixture.h"

#include <stdexcept>

namespace
{
    /** A parameter listener that throws, standing in for any failure inside an apply. */
    struct ThrowingListener : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override
        {
            // The throw leaves the apply from inside a parameter change, while the loading flag is
            // still set.
            throw std::runtime_error ("listener failure");
        }
    };
}

using SlotBlobs = StateFixture;

TEST_F (SlotBlobs, CapturedBlobHasTheBinaryXmlLayout)
{
    juce::MemoryBlock blob;
    processor->captureLiveState (blob);

    // Four magic bytes, a four-byte length and a terminating zero make nine, so more than nine
    // bytes means at least one byte of XML text.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) blob.getData(), 4), "VC2!");
    // The length field counts only the XML text: the total minus the 8-byte header and the
    // trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4)), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (blob[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) blob.getData() + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZEVRAParamsV1"));
    // The whole XML document is written on a single line.
    EXPECT_FALSE (text.containsChar ('\n'));
    // valueInBlob gives NaN when the blob has no PARAM with that id, so this shows that bypass is
    // left out of the blob.
    EXPECT_TRUE (std::isnan (valueInBlob (blob, "bypassOn")));
    EXPECT_DOUBLE_EQ (valueInBlob (blob, "zevraDrive"), 5.0);
    EXPECT_TRUE (processor->isCompatibleStateBlob (blob));
}

TEST_F (SlotBlobs, CaptureLeavesOutSlotExclusions)
{
    // Root properties that capture must drop even when they are set on the live tree.
    processor->apvts.state.setProperty ("isStateA", 1, nullptr);
    processor->apvts.state.setProperty ("presetName", "User/Loud", nullptr);

    juce::MemoryBlock blob;
    processor->captureLiveState (blob);
    const auto text = juce::String::fromUTF8 ((const char*) blob.getData() + 8, (int) blob.getSize() - 9);

    EXPECT_FALSE (text.contains ("isStateA"));
    EXPECT_FALSE (text.contains ("presetName"));
    EXPECT_FALSE (text.contains ("bypassOn"));
}

TEST_F (SlotBlobs, RefusedBlobsChangeNoParameter)
{
    set ("zevraDrive", 3.0f);

    juce::MemoryBlock good;
    processor->captureLiveState (good);
    auto tooLarge = good;
    // 1,048,577 bytes is one byte more than 1 MiB (1,048,576). The extra bytes are zero-filled.
    tooLarge.setSize (1048577, true);

    struct Case { const char* name; juce::MemoryBlock blob; };
    // In order: no bytes; one byte over the size limit; the chunk root instead of the parameter
    // root; the right tag in the wrong case; XML with no binary header; a recursive entity
    // declaration; and a document cut off before it closes.
    const Case cases[] = {
        { "empty",                juce::MemoryBlock() },
        { "1,048,577 bytes",      tooLarge },
        { "chunk type",           blobFromXml ("<ZEVRAStateV1><PARAM id=\"zevraDrive\" value=\"9\"/></ZEVRAStateV1>") },
        { "type in other case",   blobFromXml ("<zevraparamsv1><PARAM id=\"zevraDrive\" value=\"9\"/></zevraparamsv1>") },
        { "plain text",           juce::MemoryBlock ("<ZEVRAParamsV1/>", 16) },
        { "entity declaration",   wrapText ("<!DOCTYPE a [<!ENTITY x \"&x;\">]><ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"9\"/></ZEVRAParamsV1>") },
        { "unparseable",          wrapText ("<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"9\"") },
    };

    const auto generation = processor->slotBank.stateGeneration.load();

    for (const auto& c : cases)
    {
        EXPECT_FALSE (processor->isCompatibleStateBlob (c.blob)) << c.name;
        EXPECT_FALSE (processor->applyStateBlob (c.blob)) << c.name;
        // Drive stays at the 3 set above after every refused case.
        EXPECT_FLOAT_EQ (get ("zevraDrive"), 3.0f) << c.name;
        EXPECT_FALSE (processor->isLoadingState.load()) << c.name;
    }

    EXPECT_EQ (processor->slotBank.stateGeneration.load(), generation);
}

TEST_F (SlotBlobs, ApplyKeepsTheLiveBypass)
{
    struct Case { const char* name; const char* xml; float liveBypass; };
    // Bypass is kept in both directions: the blob's bypass value is ignored, and a blob without
    // bypass does not reset it.
    const Case cases[] = {
        { "blob bypass on, live off", "<ZEVRAParamsV1><PARAM id=\"bypassOn\" value=\"1.0\"/><PARAM id=\"zevraDrive\" value=\"7.0\"/></ZEVRAParamsV1>", 0.0f },
        { "no bypass in blob, live on", "<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"7.0\"/></ZEVRAParamsV1>", 1.0f },
    };

    for (const auto& c : cases)
    {
        set ("bypassOn", c.liveBypass);
        set ("zevraDrive", 2.0f);

        EXPECT_TRUE (processor->applyStateBlob (blobFromXml (c.xml))) << c.name;
        EXPECT_FLOAT_EQ (get ("zevraDrive"), 7.0f) << c.name;
        EXPECT_FLOAT_EQ (get ("bypassOn"), c.liveBypass) << c.name;
    }
}

TEST_F (SlotBlobs, MissingParamKeepsItsValueAndMissingValueGivesTheDefault)
{
    set ("hpfHz", 250.0f);
    set ("lpfHz", 5000.0f);

    // The lpfHz PARAM has no value attribute, so it takes its default of 20000 Hz, while hpfHz is
    // absent and keeps 250.
    ASSERT_TRUE (processor->applyStateBlob (blobFromXml ("<ZEVRAParamsV1><PARAM id=\"lpfHz\"/></ZEVRAParamsV1>")));
    EXPECT_NEAR (get ("hpfHz"), 250.0f, 0.01f);
    EXPECT_FLOAT_EQ (get ("lpfHz"), 20000.0f);

    ASSERT_TRUE (processor->applyStateBlob (blobFromXml ("<ZEVRAParamsV1><PARAM id=\"hpfHz\"/></ZEVRAParamsV1>")));
    EXPECT_FLOAT_EQ (get ("hpfHz"), 10.0f);
}

TEST_F (SlotBlobs, NonFiniteValuesFallBackToTheDefault)
{
    // "nan" and "1e999" parse to NaN and infinity and used to reach the parameters as
    // such; an exponent of eleven digits overflowed an int in JUCE's number reader.
    for (auto* text : { "nan", "NaN", "inf", "-inf", "1e999", "1e99999999999" })
    {
        set ("zevraDrive", 2.0f);
        const auto xml = juce::String ("<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"") + text + "\"/></ZEVRAParamsV1>";

        ASSERT_TRUE (processor->applyStateBlob (blobFromXml (xml))) << text;
        EXPECT_FLOAT_EQ (get ("zevraDrive"), 5.0f) << text;
        // Both the raw value and the parameter's own 0..1 value must show the default, 5 real and
        // 0.5 normalised.
        EXPECT_FLOAT_EQ (processor->apvts.getParameter ("zevraDrive")->getValue(), 0.5f) << text;
    }
}

TEST_F (SlotBlobs, SuccessfulApplyAnnouncesTheNewState)
{
    const auto generation = processor->slotBank.stateGeneration.load();
    // Clears the flags and sets a nonzero deadline first, so the checks below can see the apply
    // raise stateChanged and zero the deadline.
    processor->pendingChangeFlags.store (0);
    processor->slotBank.trackingDeadlineMs.store (12345);

    ASSERT_TRUE (processor->applyStateBlob (blobFromXml ("<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"6.0\"/></ZEVRAParamsV1>")));

    EXPECT_EQ (processor->slotBank.stateGeneration.load(), generation + 1);
    EXPECT_EQ (processor->pendingChangeFlags.load() & ChangeFlags::stateChanged, ChangeFlags::stateChanged);
    EXPECT_EQ (processor->slotBank.trackingDeadlineMs.load(), 0u);
}

TEST_F (SlotBlobs, ListenerIgnoresTheChangesOfAnApply)
{
    processor->captureBaselineFromLive (0);
    ASSERT_EQ (processor->slotBank.slotDirtyMask[0].load(), 0);

    ASSERT_TRUE (processor->applyStateBlob (blobFromXml ("<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"8.0\"/></ZEVRAParamsV1>")));
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 8.0f);
    // Drive moved from 5 to 8, but the listener is silenced during an apply, so slot 0's dirty bit
    // stays clear.
    EXPECT_EQ (processor->slotBank.slotDirtyMask[0].load(), 0);
}

TEST_F (SlotBlobs, LoadingFlagIsClearedWhenAnApplyThrows)
{
    ThrowingListener thrower;
    processor->apvts.addParameterListener ("zevraDrive", &thrower);

    const auto blob = blobFromXml ("<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"8.0\"/></ZEVRAParamsV1>");
    // The exception reaches the caller, and isLoadingState must still be back to false.
    EXPECT_ANY_THROW (processor->applyStateBlob (blob));
    EXPECT_FALSE (processor->isLoadingState.load());

    // The host entry point swallows it and also leaves audio running.
    processor->apvts.removeParameterListener ("zevraDrive", &thrower);
    set ("zevraDrive", 2.0f);
    // The chunk holds drive at 2, and the live value is then moved to 4 so that a successful
    // restore would show.
    const auto chunk = chunkOf (*processor);
    set ("zevraDrive", 4.0f);
    processor->apvts.addParameterListener ("zevraDrive", &thrower);

    // An exception escaping here would fail the test by itself.
    restore (*processor, chunk);
    EXPECT_FALSE (processor->isLoadingState.load());

    // Nothing is left half-done: once the fault has gone, the same chunk applies in full.
    processor->apvts.removeParameterListener ("zevraDrive", &thrower);
    set ("zevraDrive", 4.0f);
    restore (*processor, chunk);
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 2.0f);
    // Restoring the chunk leaves slot A selected.
    EXPECT_TRUE (processor->slotBank.isStateA.load());
    EXPECT_FALSE (processor->isLoadingState.load());
}

TEST (SlotTreeHelpers, RemoveAndCopyParamNodes)
{
    juce::ValueTree source ("ZEVRAParamsV1");
    juce::ValueTree target ("ZEVRAParamsV1");

    for (auto* id : { "bypassOn", "zevraDrive", "bypassOn" })
        target.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", 0.0 } }), nullptr);

    target.appendChild (juce::ValueTree ("OTHER", { { "id", "bypassOn" } }), nullptr);
    source.appendChild (juce::ValueTree ("PARAM", { { "id", "bypassOn" }, { "value", 1.0 } }), nullptr);
    source.appendChild (juce::ValueTree ("PARAM", { { "id", "bypassOn" }, { "value", 0.5 } }), nullptr);

    // Every PARAM with the id is removed from the target, including both duplicates. The OTHER
    // node with the same id stays, and only the source's first match (value 1.0) is appended at
    // the end.
    EXPECT_TRUE (copyParamNode (source, target, "bypassOn"));
    ASSERT_EQ (target.getNumChildren(), 3);
    EXPECT_EQ (target.getChild (0)["id"].toString(), "zevraDrive");
    EXPECT_TRUE (target.getChild (1).hasType ("OTHER"));
    EXPECT_EQ ((double) target.getChild (2)["value"], 1.0);

    // The source has no matching PARAM, so the call returns false, yet it still removes the
    // target's bypassOn PARAM, going from three children to two.
    EXPECT_FALSE (copyParamNode (juce::ValueTree ("ZEVRAParamsV1"), target, "bypassOn"));
    EXPECT_EQ (target.getNumChildren(), 2);

    // Ids are matched case-sensitively, so this removes nothing.
    removeParamNode (target, "ZEVRADRIVE");
    EXPECT_EQ (target.getNumChildren(), 2);
}

TEST_F (SlotBlobs, ResetParamsToDefaultsWritesSnappedRealDefaults)
{
    set ("zevraDrive", 9.0f);
    set ("lpfHz", 1000.0f);
    set ("zevraSwitch", 1.0f);

    auto state = processor->apvts.copyState();
    resetParamsToDefaults (state, processor->apvts);

    auto valueOf = [&state] (const char* id)
    {
        return (double) state.getChildWithProperty ("id", id)["value"];
    };

    EXPECT_DOUBLE_EQ (valueOf ("zevraDrive"), 5.0);
    EXPECT_DOUBLE_EQ (valueOf ("lpfHz"), 20000.0);
    EXPECT_DOUBLE_EQ (valueOf ("zevraSwitch"), 0.0);
    // globalMix was never changed here but must still be written with its real-unit default of
    // 100.
    EXPECT_DOUBLE_EQ (valueOf ("globalMix"), 100.0);
}

TEST_F (SlotBlobs, UnknownChildrenAreNotCarriedIntoTheLiveState)
{
    // Unknown PARAMs used to stay in the live tree and pile up with every apply,
    // travelling on into every later blob and chunk.
    juce::MemoryBlock captured;

    for (int round = 0; round < 3; ++round)
    {
        // Each round uses a new junk id, so unknown PARAMs that piled up would show as a growing
        // child count.
        const auto xml = "<ZEVRAParamsV1><PARAM id=\"junk" + juce::String (round) + "\" value=\"1\"/>"
                         "<OTHER id=\"zevraDrive\" value=\"9\"/><PARAM id=\"zevraDrive\" value=\"4.0\"/></ZEVRAParamsV1>";
        ASSERT_TRUE (processor->applyStateBlob (blobFromXml (xml)));
    }

    processor->captureLiveState (captured);
    const auto text = juce::String::fromUTF8 ((const char*) captured.getData() + 8, (int) captured.getSize() - 9);

    EXPECT_FALSE (text.contains ("junk"));
    EXPECT_FALSE (text.contains ("OTHER"));
    // After three applies the live tree still has 14 children, and the OTHER node that named
    // zevraDrive did not set its value: the PARAM's 4.0 did.
    EXPECT_EQ (processor->apvts.copyState().getNumChildren(), 14);
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 4.0f);
}
