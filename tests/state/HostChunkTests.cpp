/*
 * Drives a whole processor through chunk writing and restoring. The fixture gives slot A drive 2
 * and slot B drive 8, with A live. Each test writes a chunk, usually edits its XML, and restores
 * it into a fresh processor. It then checks which slot goes live and which parameters, baselines,
 * masks, paths and blobs come back, and that rejected chunks leave everything as it was. Two tests
 * run the writer during a slot switch or preset application, and the last restores the fuzz seed
 * files.
 */
#include "state/StateFixture.h"

#include <functional>
#include <thread>

/** A processor whose slots differ: A has drive 2, B has drive 8; A is live. */
class HostChunk : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        // Set while A is live, then B is selected and given its own drive, so each slot holds a
        // different value.
        set ("zevraDrive", 2.0f);
        processor->selectSlotB();
        set ("zevraDrive", 8.0f);
        // Ending on A leaves B's drive 8 only in B's stored blob, which restores must carry over.
        processor->selectSlotA();
    }

    static std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& chunk)
    {
        return SafeXml::getXmlFromBinary (chunk.getData(), chunk.getSize());
    }

    static juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    /** This processor's chunk, edited, read into a fresh processor. */
    std::unique_ptr<PedalsZevraAudioProcessor> restoredWith (const std::function<void (juce::XmlElement&)>& edit)
    {
        // Reads the fixture processor's current chunk, lets the caller edit the tree, and wraps it
        // back into binary for a processor built fresh.
        auto xml = xmlOf (chunkOf (*processor));
        edit (*xml);
        auto fresh = makeProcessor();
        restore (*fresh, binaryOf (*xml));
        return fresh;
    }

    static juce::XmlElement& slotMeta (juce::XmlElement& root, const char* tag)
    {
        // Dereferences unchecked; the edits calling it run on trees whose PRESET_META still holds
        // the slot tag.
        return *root.getChildByName ("PRESET_META")->getChildByName (tag);
    }

    static juce::MemoryBlock blob (PedalsZevraAudioProcessor& p, int slot)
    {
        // Holds the slot-state spin lock while the chosen blob is returned, so the copy is not
        // taken while the blob is being replaced.
        const juce::SpinLock::ScopedLockType lock (p.slotBank.slotStateLock);
        return slot == 0 ? p.slotBank.slotStateA : p.slotBank.slotStateB;
    }
};

TEST_F (HostChunk, WriterProducesTheDocumentedLayout)
{
    auto fresh = makeProcessor();
    // Both slots get the default path and no baseline.
    fresh->setSlotMeta (0, "Factory/Default", false, false, {});
    fresh->setSlotMeta (1, "Factory/Default", false, false, {});
    // The second call for slot 1 replaces the first. It passes only four baseline values, and the
    // layout below shows the remaining entries written as zeros.
    fresh->setSlotMeta (1, "User/My \"Preset\" & more", true, true, { 0.5f, 1.0f, 0.0f, 0.1234567f });

    const auto chunk = chunkOf (*fresh);
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) chunk.getData(), 4), "VC2!");
    // The length field after the magic counts only the XML text: the chunk size minus the 8 header
    // bytes and the final zero byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4)), (juce::uint32) chunk.getSize() - 9);
    // The text is followed by one zero byte.
    EXPECT_EQ (chunk[chunk.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) chunk.getData() + 8, (int) chunk.getSize() - 9);
    // Thirteen zeros, one per tracked parameter.
    const juce::String zeros ("0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,"
                              "0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000");
    const juce::String expectedHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
        "<ZEVRAStateV1 isStateA=\"1\" uiShortcutsEnabled=\"1\" globalBypassOn=\"0\" slotPresetA=\"Factory/Default\" "
        "slotPresetB=\"User/My &quot;Preset&quot; &amp; more\" pluginVersion=\"1.2.0\">"
        "<PRESET_META>"
        "<SLOT_A presetPath=\"Factory/Default\" dirtyMask=\"0\" baseline=\"" + zeros + "\" baselineValid=\"0\"/>"
        "<SLOT_B presetPath=\"User/My &quot;Preset&quot; &amp; more\" dirtyMask=\"1\" "
        "baseline=\"0.5000000,1.0000000,0.0000000,0.1234567,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,"
        "0.0000000,0.0000000,0.0000000,0.0000000\" baselineValid=\"1\"/>"
        "</PRESET_META><STATE_A>";

    // Only the head is compared exactly, because STATE_A holds a capture of the live parameter
    // tree.
    EXPECT_EQ (text.substring (0, expectedHead.length()), expectedHead);
    // Slot B was never filled, so it is written as size 0 with an empty payload, "0.".
    EXPECT_TRUE (text.endsWith ("</STATE_A><STATE_B>0.</STATE_B></ZEVRAStateV1>")) << text.getLastCharacters (80);

    // The live slot's text decodes to a fresh capture of the live state.
    juce::MemoryBlock live;
    fresh->captureLiveState (live);
    // STATE_A must hold exactly the base64 text of a fresh live capture, so the live slot is
    // captured at write time.
    EXPECT_TRUE (text.contains ("<STATE_A>" + live.toBase64Encoding() + "</STATE_A>"));
}

TEST_F (HostChunk, RoundTripIsByteIdentical)
{
    // Leaves B live and changed from its baseline, names both slots, gives A no baseline and
    // switches bypass and shortcuts, so every written field is far from its default.
    processor->selectSlotB();
    set ("zevraLevel", 3.0f);                       // B modified
    processor->setSlotPresetName (0, "User/Clean");
    processor->setSlotPresetName (1, "Factory/Fuzz");
    processor->setSlotMeta (0, "User/Clean", false, false, {});   // A never compared
    set ("bypassOn", 1.0f);
    processor->uiShortcutsEnabled.store (false);

    const auto first = chunkOf (*processor);

    auto fresh = makeProcessor();
    restore (*fresh, first);
    const auto second = chunkOf (*fresh);

    // On mismatch the message prints the second chunk's XML.
    EXPECT_EQ (first, second) << juce::String::fromUTF8 ((const char*) second.getData() + 8, (int) second.getSize() - 9);
    EXPECT_FALSE (fresh->slotBank.isStateA.load());
    EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), 8.0f);
    EXPECT_FLOAT_EQ (get (*fresh, "bypassOn"), 1.0f);
    EXPECT_FALSE (fresh->uiShortcutsEnabled.load());
    EXPECT_FALSE (fresh->slotBank.slotBaselineValid[0].load());
    // Bits 1 and 3 together are 10.
    EXPECT_EQ (fresh->slotBank.slotDirtyMask[1].load(), (1 << 1) | (1 << 3));   // drive and level differ from its baseline

    // The slot that was never compared is not shown modified once it is compared.
    fresh->selectSlotA();
    EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), 2.0f);
    EXPECT_EQ (fresh->slotBank.slotDirtyMask[0].load(), 0);
    EXPECT_TRUE (fresh->slotBank.slotBaselineValid[0].load());
}

TEST_F (HostChunk, AnInvalidBaselineIsReadBackInvalid)
{
    // Slot B is marked as having no baseline.
    processor->setSlotMeta (1, "User/B", false, false, {});

    // An unedited chunk must keep the invalid flag.
    auto fresh = restoredWith ([] (juce::XmlElement&) {});
    EXPECT_FALSE (fresh->slotBank.slotBaselineValid[1].load());

    // Without the attribute, 13 values are taken as a valid baseline.
    fresh = restoredWith ([] (juce::XmlElement& root) { slotMeta (root, "SLOT_B").removeAttribute ("baselineValid"); });
    EXPECT_TRUE (fresh->slotBank.slotBaselineValid[1].load());
}

TEST_F (HostChunk, RootTagIsMatchedWithoutLetterCase)
{
    // The root, the STATE_A child and the PRESET_META child all get changed letter case; restoring
    // must still take A live with its settings and baseline.
    auto fresh = restoredWith ([] (juce::XmlElement& root)
    {
        root.setTagName ("zevrastatev1");
        root.getChildByName ("STATE_A")->setTagName ("state_a");
        root.getChildByName ("PRESET_META")->setTagName ("Preset_Meta");
    });

    EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), 2.0f);
    EXPECT_TRUE (fresh->slotBank.slotBaselineValid[0].load());

    auto bare = makeProcessor();
    set (*bare, "zevraDrive", 6.0f);
    juce::MemoryBlock params;
    // A capture of the fixture's live tree, restored as if it were a chunk, must be ignored and
    // keep drive 6.
    processor->captureLiveState (params);        // a bare parameter tree is not a chunk
    restore (*bare, params);
    EXPECT_FLOAT_EQ (get (*bare, "zevraDrive"), 6.0f);
}

TEST_F (HostChunk, WantedSlotFromIsStateA)
{
    // Each case gives a text for isStateA, or removes it, and the slot and drive that must go
    // live.
    struct Case { const char* value; bool present; float drive; bool liveIsA; };
    const Case cases[] = {
        { "0",     true,  8.0f, false },
        { "",      true,  8.0f, false },
        { "no",    true,  8.0f, false },
        { "yes",   true,  2.0f, true },
        { "true",  true,  2.0f, true },
        { "  1",   true,  2.0f, true },
        { "Y",     true,  2.0f, true },
        { nullptr, false, 2.0f, true },
    };

    // The table pins that "0", "" and "no" select B. "yes", "true", "  1" and "Y" select A, and so
    // does an absent attribute.
    for (const auto& c : cases)
    {
        auto fresh = restoredWith ([&c] (juce::XmlElement& root)
        {
            if (c.present)
                root.setAttribute ("isStateA", c.value);
            else
                root.removeAttribute ("isStateA");
        });

        EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), c.drive) << (c.value != nullptr ? c.value : "absent");
        EXPECT_EQ (fresh->slotBank.isStateA.load(), c.liveIsA) << (c.value != nullptr ? c.value : "absent");
    }
}

TEST_F (HostChunk, UnusableWantedSlotFallsBackToTheOther)
{
    // Each case makes A's stored text unusable while A is still marked live; the restore must then
    // take B.
    struct Case { const char* name; const char* stateAText; };
    const Case cases[] = {
        { "empty text",             "" },
        { "empty blob",             "0." },
        { "negative size",          "-1." },            // used to throw std::bad_alloc
        { "huge size",              "1500000000." },    // used to allocate 1.5 GB
        { "no dot",                 "12345" },
        { "other tree",             nullptr },
    };

    for (const auto& c : cases)
    {
        auto fresh = restoredWith ([&c] (juce::XmlElement& root)
        {
            auto* stateA = root.getChildByName ("STATE_A");
            // Clears the base64 text node before the replacement is added.
            stateA->deleteAllChildElements();
            // The null case stores a well-formed blob built from another tree, which decodes but
            // must still be turned down.
            stateA->addTextElement (c.stateAText != nullptr ? juce::String (c.stateAText)
                                                            : blobFromXml ("<OTHER/>").toBase64Encoding());
        });

        EXPECT_FALSE (fresh->slotBank.isStateA.load()) << c.name;
        EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), 8.0f) << c.name;
        // A blob that decodes but is refused is kept in slot A; text that does not decode leaves
        // slot A empty.
        EXPECT_EQ (blob (*fresh, 0).isEmpty(), c.stateAText != nullptr) << c.name;
    }
}

TEST_F (HostChunk, NeitherSlotUsableKeepsTheLiveParameters)
{
    auto fresh = makeProcessor();
    set (*fresh, "zevraDrive", 4.0f);
    // Recorded so the check can show that nothing was applied.
    const auto generation = fresh->slotBank.stateGeneration.load();

    auto xml = xmlOf (chunkOf (*processor));
    // A keeps its element with no text and B loses its element, so neither slot has a usable blob.
    xml->getChildByName ("STATE_A")->deleteAllTextElements();
    xml->removeChildElement (xml->getChildByName ("STATE_B"), true);
    xml->setAttribute ("uiShortcutsEnabled", "0");
    restore (*fresh, binaryOf (*xml));

    EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), 4.0f);
    EXPECT_TRUE (fresh->slotBank.isStateA.load());
    // An unchanged generation shows that no slot was applied.
    EXPECT_EQ (fresh->slotBank.stateGeneration.load(), generation);
    EXPECT_FALSE (fresh->uiShortcutsEnabled.load());   // read before the slots
    EXPECT_TRUE (blob (*fresh, 0).isEmpty());
    EXPECT_TRUE (blob (*fresh, 1).isEmpty());
}

TEST_F (HostChunk, BaselineListsAndMasks)
{
    // Each case gives B's baseline text and mask, with the validity and mask the processor must
    // end with.
    struct Case { const char* baseline; const char* mask; bool valid; int readMask; };
    // Twelve and fourteen entries are both refused, and mask text keeps its integer prefix,
    // including " -3". On the processor, unlike in the codec, 1.5 becomes 1, -2 becomes 0, and
    // "x", nan, inf and the empty entry all read as 0.
    const Case cases[] = {
        { "0,0,0,0,0,0,0,0,0,0,0,0",                "12abc", false, 12 },
        { "1.5,-2,0.25,x,nan,inf,,0,0,0,0,0,0.5",   "abc",   true,  0 },
        { "0,0,0,0,0,0,0,0,0,0,0,0,0,0",            " -3",   false, -3 },
    };

    for (const auto& c : cases)
    {
        // B is not live, so its mask is kept as read.
        auto fresh = restoredWith ([&c] (juce::XmlElement& root)
        {
            auto& b = slotMeta (root, "SLOT_B");
            b.setAttribute ("baseline", c.baseline);
            b.setAttribute ("dirtyMask", c.mask);
        });

        EXPECT_EQ (fresh->slotBank.slotBaselineValid[1].load(), c.valid) << c.baseline;
        EXPECT_EQ (fresh->slotBank.slotDirtyMask[1].load(), c.readMask) << c.mask;

        if (c.valid)
        {
            // The values kept after clamping and zeroing the second case's list.
            const float expected[kNumTrackedParameters] = { 1.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0.5f };

            for (int i = 0; i < kNumTrackedParameters; ++i)
                EXPECT_EQ (fresh->slotBank.slotBaseline[1][i].load(), expected[i]) << i;
        }
    }
}

TEST_F (HostChunk, PathsFallBackToTheRootAttributesAndTheDefault)
{
    auto fresh = restoredWith ([] (juce::XmlElement& root)
    {
        // The root path has spaces on both sides, and the SLOT_A path is removed, so A must fall
        // back to the trimmed root value. B has an empty meta path and no root path, so it falls
        // back to the default. pluginVersion plays no part in any of this.
        root.setAttribute ("slotPresetA", "  User/Root A ");
        root.removeAttribute ("slotPresetB");
        slotMeta (root, "SLOT_A").removeAttribute ("presetPath");
        slotMeta (root, "SLOT_B").setAttribute ("presetPath", "");
        root.setAttribute ("pluginVersion", "anything at all");
    });

    juce::String a, b;
    fresh->getSlotPresetNames (a, b);
    EXPECT_EQ (a, "User/Root A");
    EXPECT_EQ (b, "Factory/Default");
}

TEST_F (HostChunk, BypassAndShortcutSwitchAreReadAsIntegers)
{
    struct Case { const char* bypass; const char* shortcuts; float bypassValue; bool shortcutsOn; };
    // Bypass is read as an integer: " 2x" gives 2, which still turns bypass on, and "yes" gives 0.
    // Shortcuts read "abc" as off, and turn on when the attribute is absent.
    const Case cases[] = {
        { "1",   "0",    1.0f, false },
        { " 2x", "abc",  1.0f, false },
        { "0",   "1",    0.0f, true },
        { "yes", nullptr, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        auto fresh = restoredWith ([&c] (juce::XmlElement& root)
        {
            root.setAttribute ("globalBypassOn", c.bypass);

            if (c.shortcuts != nullptr)
                root.setAttribute ("uiShortcutsEnabled", c.shortcuts);
            else
                root.removeAttribute ("uiShortcutsEnabled");
        });

        EXPECT_FLOAT_EQ (get (*fresh, "bypassOn"), c.bypassValue) << c.bypass;
        EXPECT_EQ (fresh->uiShortcutsEnabled.load(), c.shortcutsOn) << c.bypass;
    }
}

TEST_F (HostChunk, ChunkSizeLimits)
{
    // Pad the chunk with a long attribute to exactly 4 MiB and one byte more.
    auto xml = xmlOf (chunkOf (*processor));
    // Measured before pad is added.
    const auto baseSize = (int) binaryOf (*xml).getSize();
    // The seven bytes of ` pad=""`, so each "x" added brings the chunk one byte nearer the target
    // size.
    const int attributeOverhead = (int) juce::String (" pad=\"\"").length();

    for (const auto& [size, accepted] : { std::pair<int, bool> { 4194304, true }, std::pair<int, bool> { 4194305, false } })
    {
        // Replaces the pad value each pass, so the second pass is exactly one byte larger than the
        // first.
        xml->setAttribute ("pad", juce::String::repeatedString ("x", size - baseSize - attributeOverhead));
        const auto chunk = binaryOf (*xml);
        ASSERT_EQ ((int) chunk.getSize(), size);

        auto fresh = makeProcessor();
        restore (*fresh, chunk);
        EXPECT_EQ (fresh->slotBank.isStateA.load(), true);
        // Only an accepted chunk restores slot B's blob; a refused one leaves the fresh
        // processor's B blob empty.
        EXPECT_EQ (blob (*fresh, 1).isEmpty(), ! accepted) << size;
    }
}

TEST_F (HostChunk, HostileChunksAreIgnored)
{
    juce::String deep;
    // 5000 nested elements.
    for (int i = 0; i < 5000; ++i) deep << "<a>";
    for (int i = 0; i < 5000; ++i) deep << "</a>";

    struct Case { const char* name; juce::MemoryBlock chunk; };
    const Case cases[] = {
        // 60 bytes that made the XML parser recurse until the stack overflowed.
        { "self-referencing entity", wrapText ("<!DOCTYPE a [<!ENTITY a \"&a;\">]><ZEVRAStateV1>&a;</ZEVRAStateV1>") },
        { "deep nesting",            wrapText ("<ZEVRAStateV1>" + deep + "</ZEVRAStateV1>") },
        { "wrong magic",             juce::MemoryBlock ("XXXX\x05\0\0\0<a/>", 13) },
        { "declared length lies",    [] { auto b = wrapText ("<ZEVRAStateV1 isStateA=\"0\"/>"); b[4] = (char) 0xff; b[5] = (char) 0xff; return b; }() },
        { "other root",              wrapText ("<ZEVRAParamsV1/>") },
        { "size prefix -1",          wrapText ("<ZEVRAStateV1><STATE_A>-1.</STATE_A><STATE_B>-1.</STATE_B></ZEVRAStateV1>") },
    };

    for (const auto& c : cases)
    {
        auto fresh = makeProcessor();
        set (*fresh, "zevraDrive", 4.0f);

        restore (*fresh, c.chunk);
        EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), 4.0f) << c.name;
        EXPECT_TRUE (fresh->slotBank.isStateA.load()) << c.name;
        // A refused chunk must not leave the processor marked as loading.
        EXPECT_FALSE (fresh->isLoadingState.load()) << c.name;
    }

    // Sizes and pointers no chunk can have leave the whole state as it was.
    processor->selectSlotB();
    set ("zevraDrive", 6.5f);
    const auto before = chunkOf (*processor);

    // Sizes and pointers that can reach setStateInformation directly; the whole written chunk must
    // stay byte-identical.
    const struct { const char* name; const void* data; int size; } calls[] = {
        { "no data",       nullptr, 100 },
        { "empty",         "x",     0 },
        { "negative size", "x",     -1 },
    };

    for (const auto& call : calls)
    {
        processor->setStateInformation (call.data, call.size);
        EXPECT_EQ (chunkOf (*processor), before) << call.name;
        EXPECT_FLOAT_EQ (get ("zevraDrive"), 6.5f) << call.name;
        EXPECT_FALSE (processor->slotBank.isStateA.load()) << call.name;
    }
}

TEST_F (HostChunk, ChunkWrittenDuringASwitchKeepsEachSlotsSettings)
{
    // A writer that runs while the switch to B has applied B's settings but not yet
    // flipped isStateA used to store B's settings as slot A.
    struct WriteDuringApply : juce::AudioProcessorValueTreeState::Listener
    {
        explicit WriteDuringApply (PedalsZevraAudioProcessor& p) : processor (p) {}

        void parameterChanged (const juce::String&, float) override
        {
            // Fires only while a load is in progress. The joinable check starts the writer thread
            // once, whatever number of drive changes follow.
            if (processor.isLoadingState.load() && ! writer.joinable())
                writer = std::thread ([this] { processor.getStateInformation (chunk); });
        }

        PedalsZevraAudioProcessor& processor;
        std::thread writer;
        juce::MemoryBlock chunk;
    };

    WriteDuringApply listener (*processor);
    processor->apvts.addParameterListener ("zevraDrive", &listener);
    processor->selectSlotB();
    // Removed after the switch, so a later parameter change cannot start another writer.
    processor->apvts.removeParameterListener ("zevraDrive", &listener);

    // Fails if the listener never saw a change during the load, since the test would then check
    // nothing.
    ASSERT_TRUE (listener.writer.joinable());
    // Joined before the chunk is read and before the listener, which the thread's lambda holds by
    // pointer, goes out of scope.
    listener.writer.join();

    auto xml = xmlOf (listener.chunk);
    ASSERT_NE (xml, nullptr);

    juce::MemoryBlock a, b;
    // Both slot texts must decode within a 1 MiB limit.
    ASSERT_TRUE (SafeXml::decodeMemoryBlockText (xml->getChildByName ("STATE_A")->getAllSubText(), a, 1 << 20));
    ASSERT_TRUE (SafeXml::decodeMemoryBlockText (xml->getChildByName ("STATE_B")->getAllSubText(), b, 1 << 20));
    EXPECT_DOUBLE_EQ (valueInBlob (a, "zevraDrive"), 2.0);
    EXPECT_DOUBLE_EQ (valueInBlob (b, "zevraDrive"), 8.0);
    // However the writer overlapped the switch, each slot holds its own drive and the chunk marks
    // B live.
    EXPECT_EQ (xml->getStringAttribute ("isStateA"), "0");
}

TEST_F (HostChunk, WriterKeepsTheStoredBlobWhileAPresetIsBeingApplied)
{
    set ("zevraDrive", 3.0f);
    // Writes once so slot A's stored blob holds drive 3.
    chunkOf (*processor);

    // Marks a load in progress by hand, so the change to 6 plays the part of a preset being
    // applied.
    processor->isLoadingState.store (true);
    set ("zevraDrive", 6.0f);
    const auto chunk = chunkOf (*processor);
    processor->isLoadingState.store (false);

    juce::MemoryBlock a;
    auto xml = xmlOf (chunk);
    ASSERT_TRUE (SafeXml::decodeMemoryBlockText (xml->getChildByName ("STATE_A")->getAllSubText(), a, 1 << 20));
    // The chunk keeps the stored drive 3 rather than capturing 6 while the load flag is set.
    EXPECT_DOUBLE_EQ (valueInBlob (a, "zevraDrive"), 3.0);
}

TEST_F (HostChunk, FuzzSeedCorpusHoldsUsableChunksAndBlobs)
{
    const juce::File corpus (juce::String (ZEVRA_SOURCE_DIR) + "/tests/fuzz/corpus");

    struct Case { const char* file; bool liveIsA; float drive; };
    // Each seed chunk with the slot and drive it must restore. The empty-B file leaves A live with
    // 2, and the file with twelve baseline values still restores B with 8.
    const Case chunks[] = {
        { "set_state/a_live",                   true,  5.0f },
        { "set_state/b_live_modified",          false, 8.0f },
        { "set_state/b_empty_invalid_baseline", true,  2.0f },
        { "set_state/twelve_baseline_values",   true,  8.0f },
    };

    for (const auto& c : chunks)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (corpus.getChildFile (c.file).loadFileAsData (data)) << c.file;

        auto fresh = makeProcessor();
        // Drive 1 matches no seed, so each restore must visibly set it.
        set (*fresh, "zevraDrive", 1.0f);
        restore (*fresh, data);
        EXPECT_EQ (fresh->slotBank.isStateA.load(), c.liveIsA) << c.file;
        EXPECT_FLOAT_EQ (get (*fresh, "zevraDrive"), c.drive) << c.file;
    }

    // These seed blobs must each pass the processor's compatibility check.
    for (auto* file : { "blob_apply/default", "blob_apply/crunch", "blob_apply/sparse", "blob_apply/bypass_and_exclusions" })
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (corpus.getChildFile (file).loadFileAsData (data)) << file;
        EXPECT_TRUE (processor->isCompatibleStateBlob (data)) << file;
    }
}
