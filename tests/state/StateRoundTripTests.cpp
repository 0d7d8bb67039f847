// Whatever the plug-in writes (host chunk, slot blobs, saved presets) its own readers
// take back unchanged: reached through the host, the slots or any preset file the
// reader accepts.

#include "state/StateFixture.h"

#include "state/NumberTextLocales.h"
#include "state/HostChunk.h"
#include "state/PresetManager.h"

#include <cfloat>
#include <cstring>
#include <functional>
#include <random>

namespace
{
    //==============================================================================
    /** Characters of one script, to build preset paths from. */
    struct Script
    {
        const char* name;
        // Code points drawn one at a time by randomPresetPath; together they span one- to
        // four-byte UTF-8 encodings.
        std::vector<juce::juce_wchar> characters;
    };

    const std::vector<Script>& scripts()
    {
        // Built on the first call only. Besides letters, the rows hold XML-special characters,
        // tabs, line breaks and control characters, so written paths need both escaping and
        // multi-byte encoding.
        static const std::vector<Script> table {
            { "ASCII",       { 'a', 'Z', '0', '9', ' ', '-', '_', '(', ')', '.' } },
            { "punctuation", { '"', '&', '<', '>', '\'', '\t', '\n', '\r', '%', ';', '=', 0x7f } },
            { "Latin",       { 0xe9, 0xfc, 0xdf, 0xf1, 0xc5 } },
            { "Greek",       { 0x3b1, 0x3b2, 0x3a9, 0x3bb } },
            { "Cyrillic",    { 0x416, 0x44f, 0x411, 0x7ff } },
            { "Hebrew",      { 0x5d0, 0x5e9 } },
            { "Japanese",    { 0x3042, 0x30ab, 0x65e5, 0x672c } },
            { "Hangul",      { 0xac00, 0xd55c } },
            { "emoji",       { 0x1f600, 0x1f3b8, 0x10ffff } },
        };

        return table;
    }

    int utf8Bytes (juce::juce_wchar c)
    {
        // UTF-8 length of one code point: 0xe9 takes 2 bytes, 0x3042 takes 3 and 0x1f600 takes 4.
        return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }

    /** A path below User made of folder names of at most 255 bytes (the last with room
        for ".kiv"), about targetBytes long in UTF-8 and at most 4096, drawn from one or
        two scripts. It starts and ends with a letter, as a path the slots hold does. */
    juce::String randomPresetPath (std::mt19937& random, int targetBytes)
    {
        const auto& table = scripts();
        // Two script picks, which may land on the same row; each character then comes from either
        // with equal odds.
        const auto& first = table[random() % table.size()];
        const auto& second = table[random() % table.size()];

        juce::String path ("User/");
        // pathBytes counts UTF-8 bytes of the whole path, starting with the 5 of "User/";
        // nameBytes counts only the current folder.
        int pathBytes = 5, nameBytes = 0;
        // Clamped so there is room after "User/" for at least one character plus the closing x,
        // and the result stays within 4096 bytes.
        targetBytes = juce::jlimit (7, 4096 - 5, targetBytes);

        for (;;)
        {
            const auto& script = (random() % 2 == 0) ? first : second;
            const auto c = script.characters[random() % script.characters.size()];
            const auto bytes = utf8Bytes (c);

            // The + 1 keeps room for the x appended at the end, so the path never exceeds
            // targetBytes. For a target of 8, two one-byte characters fit (5 + 2 + 1 = 8) and the
            // third ends the loop.
            if (pathBytes + bytes + 1 > targetBytes)
                break;

            // A character that would take the folder past 251 bytes starts a new folder instead;
            // that character is dropped and a fresh one is drawn.
            if (nameBytes + bytes > 251)
            {
                path << "/";
                ++pathBytes;
                nameBytes = 0;
                continue;
            }

            path << juce::String::charToString (c);
            pathBytes += bytes;
            nameBytes += bytes;
        }

        // Ending on a letter means a drawn space or line break is never last, where the trimming
        // of stored names would change the path.
        return path + "x";
    }

    int randomPathLength (std::mt19937& random)
    {
        static const int lengths[] = { 8, 20, 60, 255, 700, 1500, 3000, 4000, 4090 };
        // Takes 0 to 7 off a fixed size so lengths just under each step are hit; the entry 8 can
        // fall to 1, which randomPresetPath raises to 7.
        return lengths[random() % std::size (lengths)] - (int) (random() % 8);
    }

    float randomNormalised (std::mt19937& random)
    {
        // Each endpoint comes up one time in six, a scaled small value one in six, and a uniform
        // draw the other half.
        switch (random() % 6)
        {
            case 0:  return 0.0f;
            case 1:  return 1.0f;
            // 1 to 1000 scaled by 2 to the minus 0..139. This reaches subnormal floats and values
            // with many significant digits, which baseline text must carry exactly.
            case 2:  return std::ldexp ((float) (random() % 1000 + 1), -(int) (random() % 140));
            // random() divided by its maximum lies in 0..1; the clamp covers rounding at the top
            // end.
            default: return juce::jlimit (0.0f, 1.0f, (float) ((double) random() / (double) std::mt19937::max()));
        }
    }

    bool sameBits (float a, float b)
    {
        // Compares bit patterns, so a value must come back exactly, with no rounding slack, and 0
        // and -0 count as different.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    /** Where two chunks' texts part, with some text around it on each side. */
    std::string firstDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
    {
        const auto textOf = [] (const juce::MemoryBlock& chunk)
        {
            // Skips the 8-byte binary XML header and the trailing zero byte, as wrapText lays them
            // out; chunks of 9 bytes or fewer give empty text.
            return chunk.getSize() > 9 ? juce::String::fromUTF8 ((const char*) chunk.getData() + 8, (int) chunk.getSize() - 9)
                                       : juce::String();
        };

        const auto a = textOf (expected), b = textOf (actual);
        int i = 0;

        while (i < a.length() && a[i] == b[i])
            ++i;

        // i is the count of matching leading characters; the message shows up to 60 characters on
        // each side of it in both texts.
        return ("at character " + juce::String (i) + ": \"" + a.substring (i - 60, i + 60) + "\" became \""
                + b.substring (i - 60, i + 60) + "\"").toStdString();
    }

    juce::MemoryBlock encoded (const HostChunkState& state)
    {
        juce::MemoryBlock chunk;
        HostChunkCodec::encode (state, chunk);
        return chunk;
    }
}

//==============================================================================
TEST (StateRoundTrip, RandomChunksReadBackExactlyAndWriteTheSameBytes)
{
    // A fixed seed lets a failure be replayed, and the SCOPED_TRACE below reports which state
    // failed.
    constexpr unsigned seed = 20261213;
    constexpr int numStates = 10000;
    std::mt19937 random (seed);

    for (int n = 0; n < numStates; ++n)
    {
        SCOPED_TRACE ("seed " + juce::String (seed) + ", state " + juce::String (n));

        HostChunkState state;
        state.isStateA = random() % 2 == 0;
        state.uiShortcutsEnabled = random() % 2 == 0;
        state.globalBypass = (int) (random() % 2);

        for (int slot = 0; slot < 2; ++slot)
        {
            auto& meta = state.slotMeta[slot];
            meta.presetPath = randomPresetPath (random, randomPathLength (random));
            // The top-level preset entry and the slot meta path are given the same value, and both
            // must come back.
            state.slotPreset[slot] = meta.presetPath;
            // Any combination of tracked-parameter bits, from 0 to 2^kNumTrackedParameters - 1.
            meta.dirtyMask = (int) (random() % (1 << kNumTrackedParameters));
            // Valid three times in four, so baselines marked invalid still have their values
            // written and read back.
            meta.baselineValid = random() % 4 != 0;

            for (auto& value : meta.baseline)
                value = randomNormalised (random);

            // A third of the slots get no state bytes; the rest get 0 to 1499 arbitrary bytes,
            // which the codec must return unchanged.
            std::vector<char> bytes (random() % 3 == 0 ? 0 : random() % 1500);

            for (auto& b : bytes)
                b = (char) random();

            state.slotState[slot].replaceAll (bytes.data(), bytes.size());
        }

        const auto chunk = encoded (state);
        HostChunkState read;
        ASSERT_TRUE (HostChunkCodec::decode (chunk.getData(), chunk.getSize(), read));

        EXPECT_EQ (read.isStateA, state.isStateA);
        EXPECT_EQ (read.uiShortcutsEnabled, state.uiShortcutsEnabled);
        EXPECT_EQ (read.globalBypass, state.globalBypass);

        for (int slot = 0; slot < 2; ++slot)
        {
            const auto& written = state.slotMeta[slot];
            const auto& meta = read.slotMeta[slot];
            EXPECT_EQ (read.slotPreset[slot], state.slotPreset[slot]);
            EXPECT_EQ (meta.presetPath, written.presetPath);
            EXPECT_EQ (meta.dirtyMask, written.dirtyMask);
            EXPECT_EQ (meta.baselineValid, written.baselineValid);
            // The baseline must have been read, not left at defaults, before its values are
            // compared bit for bit.
            ASSERT_TRUE (meta.baselineRead);

            for (int i = 0; i < kNumTrackedParameters; ++i)
                EXPECT_TRUE (sameBits (meta.baseline[i], written.baseline[i]))
                    << "slot " << slot << " value " << i << ": " << written.baseline[i] << " read as " << meta.baseline[i];

            EXPECT_EQ (read.slotState[slot], state.slotState[slot]);
        }

        // Encoding what was decoded must reproduce the chunk byte for byte: the writer is
        // deterministic and the reader keeps everything the writer puts in.
        EXPECT_EQ (encoded (read), chunk) << firstDifference (chunk, encoded (read));

        // Stops at the first failing state so one fault does not produce up to 10000 reports.
        if (HasFailure())
            return;
    }
}

//==============================================================================
/** Two processors that should hold the same settings, compared as a user and a host
    would see them. */
class StateRoundTripThroughProcessors : public StateFixture
{
protected:
    // The 14 parameters compared between processors; bypassOn is included even though the slots
    // leave it out.
    static constexpr const char* parameterIds[] = {
        "bypassOn", "inputGain", "outputGain", "zevraDrive", "zevraSwitch", "zevraLevel", "limiterButton",
        "channelMode", "hpfHz", "lpfHz", "filterButton", "wetPolarity", "msDelayForPhase", "globalMix"
    };

    static juce::MemoryBlock storedBlob (PedalsZevraAudioProcessor& p, int slot)
    {
        const juce::SpinLock::ScopedLockType lock (p.slotBank.slotStateLock);
        // The copy is made while the lock is held.
        return juce::MemoryBlock (slot == 0 ? p.slotBank.slotStateA : p.slotBank.slotStateB);
    }

    static void expectSameSettings (PedalsZevraAudioProcessor& expected, PedalsZevraAudioProcessor& actual)
    {
        for (auto* id : parameterIds)
            EXPECT_TRUE (sameBits (get (actual, id), get (expected, id)))
                << id << ": " << get (expected, id) << " came back as " << get (actual, id);

        EXPECT_EQ (actual.isSlotALive(), expected.isSlotALive());
        // Only the inactive slot's stored blob is compared: the live slot's settings are in the
        // parameters, and its stored blob need not match them (SelectingTheLiveSlotDoesNothing
        // leaves it empty).
        const auto inactive = expected.isSlotALive() ? 1 : 0;
        EXPECT_EQ (storedBlob (actual, inactive), storedBlob (expected, inactive));

        juce::String expectedA, expectedB, actualA, actualB;
        expected.getSlotPresetNames (expectedA, expectedB);
        actual.getSlotPresetNames (actualA, actualB);
        EXPECT_EQ (actualA, expectedA);
        EXPECT_EQ (actualB, expectedB);

        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ (actual.getSlotDirtyMask (slot), expected.getSlotDirtyMask (slot)) << "slot " << slot;

        EXPECT_EQ (actual.areShortcutsEnabled(), expected.areShortcutsEnabled());
    }

    /** The processor's chunk read into a fresh processor, which must hold the same
        settings and write the same chunk again. */
    void expectChunkRoundTrip (PedalsZevraAudioProcessor& p)
    {
        // The first chunk is kept so the fresh processor's chunk can be checked against it:
        // restoring and writing again must change nothing.
        const auto chunk = chunkOf (p);
        auto fresh = makeProcessor();
        restore (*fresh, chunk);
        expectSameSettings (p, *fresh);
        EXPECT_EQ (chunkOf (*fresh), chunk) << "a second chunk differs from the first: " << firstDifference (chunk, chunkOf (*fresh));
    }
};

TEST_F (StateRoundTripThroughProcessors, RandomStatesComeBackIdentical)
{
    constexpr unsigned seed = 1213;
    constexpr int numStates = 300;
    std::mt19937 random (seed);

    for (int n = 0; n < numStates; ++n)
    {
        SCOPED_TRACE ("seed " + juce::String (seed) + ", state " + juce::String (n));

        // A new processor for each state; the fixture's own processor is not used in this loop.
        auto p = makeProcessor();
        const auto firstSlot = (int) (random() % 2);

        for (int step = 0; step < 2; ++step)
        {
            // Visits both slots, starting from either one, so each slot ends up with its own
            // settings.
            const auto slot = step == 0 ? firstSlot : 1 - firstSlot;

            if (slot == 0)
                p->selectSlotA();
            else
                p->selectSlotB();

            zevra_test::stepPastTrackingWindows (*p);

            for (auto* id : parameterIds)
                p->apvts.getParameter (id)->setValueNotifyingHost (randomNormalised (random));

            p->markSlotPresetLoaded (slot, randomPresetPath (random, randomPathLength (random)));
            // Marking the preset loaded takes the current values as the slot's clean baseline; the
            // random third of edits after it then set dirty bits against that baseline.
            zevra_test::stepPastTrackingWindows (*p);

            for (auto* id : parameterIds)
                if (random() % 3 == 0)
                    p->apvts.getParameter (id)->setValueNotifyingHost (randomNormalised (random));
        }

        // Half the time the slots are switched once more, so chunks are written with either slot
        // live and the other slot held only in its stored blob.
        if (random() % 2 == 0)
        {
            if (p->isSlotALive())
                p->selectSlotB();
            else
                p->selectSlotA();
        }

        // Shortcuts are not a slot setting, yet they also travel in the chunk.
        p->setShortcutsEnabled (random() % 2 == 0);
        expectChunkRoundTrip (*p);

        if (HasFailure())
            return;
    }
}

//==============================================================================
/** A processor that has loaded a preset file some other tool wrote: whatever the reader
    accepted must leave a slot that switches, copies, resets, saves and restores. */
class ForeignPresetRoundTrip : public StateRoundTripThroughProcessors
{
protected:
    struct Case
    {
        // Label shown through SCOPED_TRACE when the case fails.
        const char* shape;
        // Builds the text only when its case runs, so the large texts are made one at a time.
        std::function<juce::String()> presetText;
        const char* editedParameter;   // set to 3 after the load, when not null
    };

    static juce::String preset (const juce::String& rootAttributes, const juce::String& children)
    {
        // A whole preset file: an XML declaration, then a ZEVRAParamsV1 root with the given
        // attributes and children.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZEVRAParamsV1" + rootAttributes + ">" + children
             + "</ZEVRAParamsV1>\n";
    }

    // Every case carries this PARAM, so a good load shows as drive reading 7.
    static juce::String driveSeven()    { return "<PARAM id=\"zevraDrive\" value=\"7.0\"/>"; }

    static juce::String repeated (juce::juce_wchar c, int times)
    {
        return juce::String::repeatedString (juce::String::charToString (c), times);
    }

    juce::File writePreset (const juce::String& name, const juce::String& text)
    {
        // Written to the user preset folder below the scratch home, with the .kiv extension
        // presets use here.
        const auto file = processor->getPresetManager()->userDir.getChildFile (name + ".kiv");
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    void expectSlotStaysUsable()
    {
        auto& p = *processor;
        std::vector<float> before;

        for (auto* id : parameterIds)
            before.push_back (get (p, id));

        // A trip through B and back: A's state is captured on leaving and must load again, leaving
        // A live with every parameter exactly as before.
        p.selectSlotB();
        p.selectSlotA();
        ASSERT_TRUE (p.isSlotALive()) << "slot A can no longer be selected";

        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ (get (p, parameterIds[i]), before[i]) << parameterIds[i];

        juce::MemoryBlock copied;
        // Reading the live slot's state must succeed even though it came from a foreign file.
        EXPECT_TRUE (p.getSlotState (0, copied)) << "copy state refused";
        EXPECT_TRUE (p.copySlot (0, 1)) << "copy A to B refused";

        const auto resaved = processor->getPresetManager()->userDir.getChildFile ("Resaved.kiv");
        // The saved file must be one the reader accepts again.
        EXPECT_TRUE (p.getPresetManager()->savePreset (resaved)) << "save refused";
        EXPECT_TRUE (p.getPresetManager()->readPreset (resaved).isValid()) << "the saved preset does not read back";

        expectChunkRoundTrip (p);
        EXPECT_TRUE (p.resetSlotToDefault (1)) << "reset refused";
    }
};

TEST_F (ForeignPresetRoundTrip, EveryPresetTheReaderTakesLeavesAUsableSlot)
{
    // Built once outside the list; the lambda that needs it captures a copy.
    const juce::String newlines = repeated ('\n', 640000);

    // Each case is an unusual preset the reader accepts: long or multi-byte attribute text, many
    // unknown elements or attributes, a very large file, a PARAM without a value, or a parameter
    // under a lower-case tag.
    const std::vector<Case> cases {
        { "1,026 '>' in one attribute",   [] { return preset (" note=\"" + repeated ('>', 1026) + "\"", driveSeven()); }, nullptr },
        { "1,026 tabs in one attribute",  [] { return preset (" note=\"" + repeated ('\t', 1026) + "\"", driveSeven()); }, nullptr },
        { "684 accented letters",         [] { return preset (" note=\"" + repeated (0xe9, 684) + "\"", driveSeven()); }, nullptr },
        { "514 CJK characters",           [] { return preset (" note=\"" + repeated (0x3042, 514) + "\"", driveSeven()); }, nullptr },
        { "4,100 '>' over five attributes", []
          {
              juce::String attributes;

              for (int i = 0; i < 5; ++i)
                  attributes << " a" << i << "=\"" << repeated ('>', 820) << "\"";

              return preset (attributes, driveSeven());
          }, nullptr },
        { "4,057 foreign empty elements", [] { return preset ({}, juce::String::repeatedString ("<x/>", 4057) + driveSeven()); }, nullptr },
        { "a PARAM with 63 foreign attributes and no value, then edited", []
          {
              juce::String param ("<PARAM id=\"inputGain\"");

              for (int i = 0; i < 63; ++i)
                  param << " f" << i << "=\"\"";

              return preset ({}, param + "/>" + driveSeven());
          },
          "inputGain" },
        { "a compact preset of 1,048,560 bytes", []
          {
              const auto shell = "<ZEVRAParamsV1 pad=\"\">" + driveSeven() + "</ZEVRAParamsV1>";
              // The shell is measured with an empty pad attribute and the p's fill the gap, so the
              // final text, which has no XML declaration, is exactly 1,048,560 bytes.
              const auto padding = 1048560 - shell.getNumBytesAsUTF8();
              return "<ZEVRAParamsV1 pad=\"" + juce::String::repeatedString ("p", (int) padding) + "\">" + driveSeven()
                   + "</ZEVRAParamsV1>";
          }, nullptr },
        { "640,000 newlines in one attribute", [newlines] { return preset (" note=\"" + newlines + "\"", driveSeven()); }, nullptr },
        { "a parameter under a lower-case tag", [] { return preset ({}, "<param id=\"inputGain\" value=\"3\"/>" + driveSeven()); }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        // A fresh processor and scratch home for each case, so one case's files and slot state
        // cannot reach the next.
        TearDown();
        SetUp();

        const auto text = c.presetText();
        // Keeps each text within the reader's size cap, so a refusal below comes from the text's
        // shape rather than its size.
        ASSERT_LE (text.getNumBytesAsUTF8(), (size_t) PresetManager::maxPresetFileBytes);
        ASSERT_TRUE (processor->getPresetManager()->loadPreset (writePreset ("Foreign", text))) << "the reader refused it";
        // Exact comparison: drive must read 7 whatever else the file holds.
        EXPECT_EQ (get ("zevraDrive"), 7.0f);

        // For the case whose PARAM had no value, the edit makes the live value differ from
        // whatever the load left.
        if (c.editedParameter != nullptr)
            set (c.editedParameter, 3.0f);

        juce::MemoryBlock live;
        processor->captureLiveState (live);
        // valueInBlob gives NaN when the PARAM is absent, and NaN equals nothing, so a blob
        // without inputGain fails here.
        EXPECT_EQ ((float) valueInBlob (live, "inputGain"), get ("inputGain")) << "the blob lost a parameter the loader applied";

        expectSlotStaysUsable();
    }
}

TEST_F (StateRoundTripThroughProcessors, PathsAndBaselinesComeBackAsTheyWere)
{
    // Builds User plus folders of up to 80 copies of one three-byte character; 520 characters make
    // six full folders and one of 40.
    const auto japanese = [] (int characters)
    {
        // Folders of 80 characters: 240 bytes each, within the 255-byte name limit.
        juce::String path ("User");

        for (int written = 0; written < characters; written += 80)
            path << "/" << juce::String::repeatedString (juce::String::charToString (0x3042), juce::jmin (80, characters - written));

        return path;
    };

    // How a listing that decodes names without checking them reads the bytes F4 90 80 80,
    // which are not UTF-8: as U+110000, past the last character there is.
    const auto invalidUtf8Path = juce::String::fromUTF8 ("User/\xf4\x90\x80\x80");
    // Confirms the string really holds the out-of-range character before the cases rely on it.
    ASSERT_EQ ((juce::uint32) invalidUtf8Path.getLastCharacter(), 0x110000u);

    const struct
    {
        const char* shape;
        std::function<void()> prepare;
    } cases[] {
        { "a path of 520 Japanese characters", [&] { processor->markSlotPresetLoaded (1, japanese (520)); } },
        { "a path of 600 Japanese characters", [&] { processor->markSlotPresetLoaded (1, japanese (600)); } },
        { "a file name that is not UTF-8",     [&] { processor->markSlotPresetLoaded (0, invalidUtf8Path); } },
        { "a clean slot at 7310.5 Hz",         [this]
          {
              set ("hpfHz", 7310.5f);
              processor->markSlotPresetLoaded (0, "User/Bright");
              // Marking the preset loaded right after the edit leaves the slot clean, so only its
              // baseline holds the 7310.5 Hz value.
              ASSERT_EQ (processor->getSlotDirtyMask (0), 0);
          } },
        // Too small for fixed-point text, so written with an exponent.
        { "a baseline of tiny values",         [this]
          {
              // Seven values cycled over the tracked parameters by index modulo 7; they include
              // subnormals down to the smallest positive float.
              const float tiny[] { 1.0e-35f, 3.0e-38f, 1.4e-45f, FLT_MIN, 1.0e-40f, 0.1f, 0.123456789f };
              std::vector<float> baseline;

              for (int i = 0; i < kNumTrackedParameters; ++i)
                  baseline.push_back (tiny[(size_t) i % std::size (tiny)]);

              // Slot B receives these values directly as its baseline.
              processor->setSlotMeta (1, "User/Quiet", false, true, baseline);
          } },
    };

    // Captures the cases and the fixture by reference so the same checks can run once per locale.
    const auto checkEveryCase = [&]
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.shape);
            // Replaces the fixture's processor for each case; the scratch home stays the same.
            processor = makeProcessor();
            // Slot A always gets a path, so every chunk carries a preset name even when a case
            // changes only slot B.
            processor->markSlotPresetLoaded (0, "User/Live");
            c.prepare();

            const auto chunk = chunkOf (*processor);
            HostChunkState read;
            // EXPECT rather than ASSERT, so the processor round trip below still runs and reports
            // its own failures.
            EXPECT_TRUE (HostChunkCodec::decode (chunk.getData(), chunk.getSize(), read)) << "the chunk does not decode";
            expectChunkRoundTrip (*processor);

            auto fresh = makeProcessor();
            restore (*fresh, chunk);

            // Both slots are checked, including the one the case left alone.
            for (int slot = 0; slot < 2; ++slot)
            {
                EXPECT_TRUE (read.slotMeta[slot].baselineRead) << "slot " << slot << ": the baseline was dropped";
                EXPECT_EQ (fresh->slotBank.slotBaselineValid[slot].load(), processor->slotBank.slotBaselineValid[slot].load())
                    << "slot " << slot;

                for (int i = 0; i < kNumTrackedParameters; ++i)
                {
                    const auto expected = processor->slotBank.slotBaseline[slot][i].load();
                    const auto actual = fresh->slotBank.slotBaseline[slot][i].load();
                    // Bit-for-bit, so a baseline written as text under this locale must parse back
                    // to the identical float.
                    EXPECT_TRUE (sameBits (actual, expected)) << "slot " << slot << " value " << i << ": "
                                                              << expected << " came back as " << actual;
                }
            }
        }
    };

    // Hosts on a desktop set the user's locale, and a German one writes numbers with a
    // decimal comma.
    zevra_test::forEachNumberTextLocale (checkEveryCase);
}
