// The chunk codec alone: bytes to plain values and back, no processor.

#include <gtest/gtest.h>

#include "state/NumberTextLocales.h"
#include "state/HostChunk.h"
#include "state/SafeXml.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace
{
    // Builds a state with slot B live and XML-special characters in a path. Only slot B has a
    // baseline and a blob, so every field has a distinct value to compare after a round trip.
    HostChunkState sampleState()
    {
        HostChunkState state;
        state.isStateA = false;
        state.uiShortcutsEnabled = false;
        state.globalBypass = 1;
        // The "&" and "<" must be escaped on write and unescaped on read, or the decoded path
        // would differ from the one written.
        state.slotPreset[0] = "User/A & <b>";
        state.slotPreset[1] = "Factory/Fuzz";
        state.slotMeta[0].presetPath = "User/A & <b>";
        state.slotMeta[1].presetPath = "Factory/Fuzz";
        // 10 sets mask bits 1 and 3.
        state.slotMeta[1].dirtyMask = 10;
        state.slotMeta[1].baselineValid = true;

        // Entry i is i/16, so entry 12 is 12/16 = 0.75, the value the first round-trip test
        // checks.
        for (int i = 0; i < kNumTrackedParameters; ++i)
            state.slotMeta[1].baseline[i] = (float) i / 16.0f;

        // The blob holds zero bytes in its middle. sizeof counts the 11 characters plus the
        // terminator, so 12 bytes are appended and the slot text must carry binary data intact.
        // Slot A's blob is left empty.
        const char bytes[] = "VC2!\x03\0\0\0abc";
        state.slotState[1].append (bytes, sizeof (bytes));
        return state;
    }

    juce::MemoryBlock encoded (const HostChunkState& state)
    {
        juce::MemoryBlock chunk;
        HostChunkCodec::encode (state, chunk);
        return chunk;
    }

    /** The sample state's chunk with its XML edited, then decoded. */
    bool decodeEdited (const std::function<void (juce::XmlElement&)>& edit, HostChunkState& state)
    {
        // The edit works on the parsed tree and copyXmlToBinary wraps it again, so the edited
        // chunk differs from a valid one only in what the edit touched.
        const auto chunk = encoded (sampleState());
        auto xml = SafeXml::getXmlFromBinary (chunk.getData(), chunk.getSize());
        edit (*xml);

        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        return HostChunkCodec::decode (edited.getData(), edited.getSize(), state);
    }

    juce::XmlElement& slotB (juce::XmlElement& root)
    {
        // Dereferences both lookups unchecked, so it needs a tree that still holds PRESET_META
        // with a SLOT_B child; every edit that calls it leaves both in place.
        return *root.getChildByName ("PRESET_META")->getChildByName ("SLOT_B");
    }

    bool sameBits (float a, float b)
    {
        // Compares bit patterns instead of values, so -0.0f and 0.0f count as different here
        // although they compare equal with ==.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    /** Decodes the chunk and checks that slot B's baseline came back with the very bits
        of the one written, and that it encodes to the same bytes again. */
    void expectBaselineReadsBack (const HostChunkState& written)
    {
        const auto chunk = encoded (written);
        HostChunkState read;
        ASSERT_TRUE (HostChunkCodec::decode (chunk.getData(), chunk.getSize(), read));

        const auto& meta = read.slotMeta[1];
        // On failure the message shows the baseline text actually stored in the chunk, so the text
        // the reader rejected is visible.
        ASSERT_TRUE (meta.baselineRead) << "baseline=\"" << slotB (*SafeXml::getXmlFromBinary (chunk.getData(), chunk.getSize()))
                                                               .getStringAttribute ("baseline") << "\"";
        EXPECT_TRUE (meta.baselineValid);

        for (int i = 0; i < kNumTrackedParameters; ++i)
            EXPECT_TRUE (sameBits (meta.baseline[i], written.slotMeta[1].baseline[i]))
                << "value " << i << ": " << written.slotMeta[1].baseline[i] << " read as " << meta.baseline[i];

        // Byte equality after re-encoding means each stored float text parses back to the same
        // float and prints again as the same text.
        EXPECT_EQ (encoded (read), chunk);
    }
}

// Encodes the sample once, decodes it, and checks each field. It then checks that re-encoding the
// decoded state gives the identical chunk, which makes the writer deterministic for a given state.
TEST (HostChunkCodec, WhatIsWrittenReadsBackAndWritesTheSameBytes)
{
    const auto chunk = encoded (sampleState());

    HostChunkState read;
    ASSERT_TRUE (HostChunkCodec::decode (chunk.getData(), chunk.getSize(), read));

    EXPECT_FALSE (read.isStateA);
    EXPECT_FALSE (read.uiShortcutsEnabled);
    EXPECT_EQ (read.globalBypass, 1);
    EXPECT_EQ (read.slotPreset[0], "User/A & <b>");
    EXPECT_TRUE (read.hasPresetMeta);
    EXPECT_TRUE (read.slotMeta[1].present && read.slotMeta[1].baselineRead && read.slotMeta[1].baselineValid);
    EXPECT_EQ (read.slotMeta[1].dirtyMask, 10);
    // Entry 12 was written as 12/16.
    EXPECT_FLOAT_EQ (read.slotMeta[1].baseline[12], 0.75f);
    // sampleState gave slot A no baseline, so it must not come back valid.
    EXPECT_FALSE (read.slotMeta[0].baselineValid);
    EXPECT_TRUE (read.slotState[0].isEmpty());
    // The 12 bytes with embedded zeros must come back whole.
    EXPECT_EQ (read.slotState[1], sampleState().slotState[1]);

    EXPECT_EQ (encoded (read), chunk);

    const auto xml = SafeXml::getXmlFromBinary (chunk.getData(), chunk.getSize());
    // The writer stamps the build's version string on the root.
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), ZEVRA_VERSION_STRING);
}

TEST (HostChunkCodec, AttributesAreReadAsTheFormatSays)
{
    // Each case makes one edit to the sample chunk's XML and checks one field of the decoded
    // state. decodeEdited must still succeed for every case, so none of these edits makes the
    // chunk unreadable.
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        std::function<bool (const HostChunkState&)> check;
    };

    // The table pins these reader rules. isStateA is true for " yes" and when absent, and false
    // when empty. Bypass and mask take an integer prefix, while letters read as 0. The root tag
    // matches in any letter case. Twelve baseline values are rejected; out-of-range entries are
    // kept raw, and "x" or an empty entry reads as 0. A missing SLOT_B path falls back to
    // slotPresetB, and a missing slotPresetA falls back to Factory/Default. A slot size one byte
    // past 1 MiB gives an empty blob.
    const Case cases[] = {
        { "isStateA yes",          [] (auto& r) { r.setAttribute ("isStateA", " yes"); },         [] (auto& s) { return s.isStateA; } },
        { "isStateA empty",        [] (auto& r) { r.setAttribute ("isStateA", ""); },             [] (auto& s) { return ! s.isStateA; } },
        { "isStateA absent",       [] (auto& r) { r.removeAttribute ("isStateA"); },              [] (auto& s) { return s.isStateA; } },
        { "bypass integer prefix", [] (auto& r) { r.setAttribute ("globalBypassOn", " 2x"); },    [] (auto& s) { return s.globalBypass == 2; } },
        { "bypass absent",         [] (auto& r) { r.removeAttribute ("globalBypassOn"); },        [] (auto& s) { return s.globalBypass == 0; } },
        { "shortcuts letters",     [] (auto& r) { r.setAttribute ("uiShortcutsEnabled", "abc"); }, [] (auto& s) { return ! s.uiShortcutsEnabled; } },
        { "shortcuts absent",      [] (auto& r) { r.removeAttribute ("uiShortcutsEnabled"); },    [] (auto& s) { return s.uiShortcutsEnabled; } },
        { "root tag in lower case", [] (auto& r) { r.setTagName ("zevrastatev1"); },              [] (auto& s) { return ! s.isStateA; } },
        { "mask with letters",     [] (auto& r) { slotB (r).setAttribute ("dirtyMask", "12abc"); }, [] (auto& s) { return s.slotMeta[1].dirtyMask == 12; } },
        { "twelve baseline values", [] (auto& r) { slotB (r).setAttribute ("baseline", "0,0,0,0,0,0,0,0,0,0,0,0"); },
                                   [] (auto& s) { return ! s.slotMeta[1].baselineRead && ! s.slotMeta[1].baselineValid; } },
        { "values out of range read as written", [] (auto& r) { slotB (r).setAttribute ("baseline", "1.5,-2,x,,0,0,0,0,0,0,0,0,0"); },
                                   [] (auto& s) { return s.slotMeta[1].baselineRead && s.slotMeta[1].baseline[0] == 1.5f
                                                      && s.slotMeta[1].baseline[1] == -2.0f && s.slotMeta[1].baseline[2] == 0.0f; } },
        { "path falls back to the root", [] (auto& r) { slotB (r).removeAttribute ("presetPath"); r.setAttribute ("slotPresetB", "User/Root"); },
                                   [] (auto& s) { return s.slotMeta[1].presetPath == "User/Root"; } },
        { "root path absent",      [] (auto& r) { r.removeAttribute ("slotPresetA"); },          [] (auto& s) { return s.slotPreset[0] == "Factory/Default"; } },
        { "no slot metadata",      [] (auto& r) { r.removeChildElement (r.getChildByName ("PRESET_META"), true); },
                                   [] (auto& s) { return ! s.hasPresetMeta && ! s.slotMeta[1].present; } },
        { "empty slot text",       [] (auto& r) { auto* b = r.getChildByName ("STATE_B"); b->deleteAllTextElements(); b->addTextElement ("0."); },
                                   [] (auto& s) { return s.slotState[1].isEmpty(); } },
        { "slot size beyond the blob limit", [] (auto& r) { auto* b = r.getChildByName ("STATE_B"); b->deleteAllTextElements(); b->addTextElement ("1048577.AAAA"); },
                                   [] (auto& s) { return s.slotState[1].isEmpty(); } },
    };

    for (const auto& c : cases)
    {
        // A fresh state for each case, so no case sees what an earlier decode wrote.
        HostChunkState state;
        ASSERT_TRUE (decodeEdited (c.edit, state)) << c.name;
        EXPECT_TRUE (c.check (state)) << c.name;
    }
}

// Rejected input must make decode return false without writing into the state it was given.
TEST (HostChunkCodec, WhatIsNotAChunkLeavesTheStateAlone)
{
    juce::MemoryBlock paramsOnly;
    // Valid binary XML, but its root is the live-state type rather than the chunk's root, so it
    // parses and must still be refused.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (StateConstants::liveStateType), paramsOnly);
    const auto chunk = encoded (sampleState());
    // A chunk header followed by text that cannot be parsed as XML.
    const char garbage[] = "VC2!\x06\0\0\0<<ZEVR";

    struct Case { const char* name; const void* data; size_t size; };
    // The 4 MiB case passes a size larger than the real buffer, so decode must refuse it on size
    // alone before reading any byte. The null case pairs a null pointer with a nonzero size.
    const Case cases[] = {
        { "no data",          nullptr, 10 },
        { "empty",            chunk.getData(), 0 },
        { "above 4 MiB",      chunk.getData(), StateConstants::maxChunkBytes + 1 },
        { "unparseable",      garbage, sizeof (garbage) },
        { "a bare parameter tree", paramsOnly.getData(), paramsOnly.getSize() },
    };

    for (const auto& c : cases)
    {
        HostChunkState state;
        // 7 is a sentinel: any write by a failed decode would change it.
        state.globalBypass = 7;
        EXPECT_FALSE (HostChunkCodec::decode (c.data, c.size, state)) << c.name;
        EXPECT_EQ (state.globalBypass, 7) << c.name;
    }
}

//==============================================================================
// A German desktop makes the C library write "0,5", and the baseline is a list joined
// by ","; the texts must be what the "C" locale gives, which stored sessions hold.
TEST (HostChunkCodec, BaselineValuesAreWrittenAlikeAndReadBackExactlyInEveryLocale)
{
    // Each float with the exact text the writer must produce. Most values get seven decimals;
    // 0.123456789f gets eight, and the tiny and denormal values take exponent form.
    const struct
    {
        float value;
        const char* text;
    } values[] {
        { 1.0e-35f,                          "1.00000002e-35" },
        { 3.0e-38f,                          "3.00000009e-38" },
        { 1.4e-45f,                          "1.40129846e-45" },  // the smallest denormal
        { 1.0e-40f,                          "9.9999461e-41" },   // a denormal
        { std::nextafter (FLT_MIN, 0.0f),    "1.17549421e-38" },  // the largest denormal
        { FLT_MIN,                           "1.17549435e-38" },
        { 1.0e-10f,                          "0.0000000001" },
        { 0.1f,                              "0.1000000" },
        { 0.123456789f,                      "0.12345679" },
        { 0.5f,                              "0.5000000" },
        { 1.0f,                              "1.0000000" },
        { -0.0f,                             "-0.0000000" },
    };

    // Everything inside must hold under whichever locale the helper makes current, so a comma
    // decimal separator must never reach the comma-joined list.
    zevra_test::forEachNumberTextLocale ([&]
    {
        for (const auto& v : values)
        {
            SCOPED_TRACE (v.text);
            auto state = sampleState();
            // All entries of slot B's baseline get the same value, so the expected attribute is
            // that value's text repeated and joined by commas.
            std::fill (std::begin (state.slotMeta[1].baseline), std::end (state.slotMeta[1].baseline), v.value);

            juce::StringArray texts;

            for (int i = 0; i < kNumTrackedParameters; ++i)
                texts.add (v.text);

            const auto chunk = encoded (state);
            // Checks the written text first, then the exact read-back and stable re-encoding.
            EXPECT_EQ (slotB (*SafeXml::getXmlFromBinary (chunk.getData(), chunk.getSize())).getStringAttribute ("baseline"),
                       texts.joinIntoString (","));

            expectBaselineReadsBack (state);
        }
    });
}

TEST (HostChunkCodec, RandomBaselinesReadBackExactlyInEveryLocale)
{
    // A fixed seed makes each failure reproducible; the trace prints it with the state index.
    constexpr unsigned seed = 20261213;
    constexpr int numStates = 200;

    zevra_test::forEachNumberTextLocale ([&]
    {
        // Reseeded inside the lambda, so every locale runs the same 200 states.
        std::mt19937 random (seed);

        for (int n = 0; n < numStates; ++n)
        {
            SCOPED_TRACE ("seed " + juce::String (seed) + ", state " + juce::String (n));
            auto state = sampleState();

            for (auto& value : state.slotMeta[1].baseline)
            {
                // Half of them normalised values of every exponent, denormals included; the
                // rest any finite float, as a chunk from elsewhere may hold.
                do
                {
                    // Raw 32-bit patterns cover every sign, exponent and mantissa.
                    auto bits = (juce::uint32) random();

                    if (random() % 2 == 0)
                        bits %= 0x3f800001u;

                    std::memcpy (&value, &bits, sizeof (value));
                }
                while (! std::isfinite (value));
            }

            expectBaselineReadsBack (state);

            // Stops at the first failing state, so one fault does not print hundreds of failures.
            if (::testing::Test::HasFailure())
                return;
        }
    });
}
