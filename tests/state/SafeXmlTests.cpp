#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/SafeXml.h"

#include <cstring>

namespace
{
    juce::String nested (int depth)
    {
        juce::String text;

        for (int i = 0; i < depth; ++i)
            text << "<e>";

        for (int i = 0; i < depth; ++i)
            text << "</e>";

        return text;
    }
}

TEST (SafeXml, RefusesDoctypeAndEntityDeclarations)
{
    // A self-referencing entity made juce::XmlDocument recurse until the stack ran out.
    const char* inputs[] = {
        "<!DOCTYPE a [<!ENTITY x \"&x;\">]><a>&x;</a>",
        "<!doctype a><a/>",
        "<a><!EnTiTy x \"y\"></a>",
    };

    for (auto* input : inputs)
        EXPECT_EQ (SafeXml::parseUntrustedXml (input), nullptr) << input;
}

TEST (SafeXml, RefusesDeepNestingButAcceptsTheLimit)
{
    EXPECT_NE (SafeXml::parseUntrustedXml (nested (SafeXml::kMaxNestingDepth)), nullptr);
    EXPECT_EQ (SafeXml::parseUntrustedXml (nested (SafeXml::kMaxNestingDepth + 1)), nullptr);
    EXPECT_EQ (SafeXml::parseUntrustedXml (nested (5000)), nullptr);
}

TEST (SafeXml, DepthScanIgnoresSelfClosingTagsCommentsAndQuotedValues)
{
    EXPECT_EQ (SafeXml::scanNestingDepth ("<a><b/><c x=\"/>\" y='>'><d/></c></a>"), 2);
    EXPECT_EQ (SafeXml::scanNestingDepth ("<?xml version=\"1.0\"?><!-- <x><y> --><a><![CDATA[<z>]]></a>"), 1);
}

TEST (SafeXml, BinaryWrapperReadsTheDeclaredLengthWithinTheBuffer)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("ROOT"), block);

    auto xml = SafeXml::getXmlFromBinary (block.getData(), block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ROOT");

    // A length larger than the buffer reads only what is there.
    juce::MemoryBlock lying (block);
    const juce::uint32 hugeLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7fffffff);
    lying.copyFrom (&hugeLength, 4, 4);
    EXPECT_NE (SafeXml::getXmlFromBinary (lying.getData(), lying.getSize()), nullptr);

    juce::MemoryBlock badMagic (block);
    badMagic[0] = 0;
    EXPECT_EQ (SafeXml::getXmlFromBinary (badMagic.getData(), badMagic.getSize()), nullptr);
    EXPECT_EQ (SafeXml::getXmlFromBinary (block.getData(), 8), nullptr);
    EXPECT_EQ (SafeXml::getXmlFromBinary (nullptr, 100), nullptr);
}

TEST (SafeXml, MemoryBlockTextDecoderChecksTheSizePrefix)
{
    juce::MemoryBlock original ("hello", 5);
    const auto encoded = original.toBase64Encoding();

    struct Case { juce::String text; size_t limit; bool accepted; size_t size; };
    const Case cases[] = {
        { encoded,        1024,       true,  5 },
        { encoded,        4,          false, 0 },   // above the limit
        { "-1.",          1024,       false, 0 },   // threw std::bad_alloc in MemoryBlock
        { "1500000000.",  1048576,    false, 0 },   // would allocate 1.5 GB
        { "0.",           1024,       true,  0 },
        { ".abc",         1024,       false, 0 },
        { "12abc",        1024,       false, 0 },
        { "1 2.abc",      1024,       false, 0 },
        { "99999999999999999999999.", 1024, false, 0 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock decoded ("junk", 4);
        EXPECT_EQ (SafeXml::decodeMemoryBlockText (c.text, decoded, c.limit), c.accepted) << c.text;
        EXPECT_EQ (decoded.getSize(), c.size) << c.text;
    }

    juce::MemoryBlock decoded;
    ASSERT_TRUE (SafeXml::decodeMemoryBlockText (encoded, decoded, 1024));
    EXPECT_EQ (decoded, original);
}

TEST (SafeXml, RefusesMalformedUtf8)
{
    // A four-byte lead at the end of the text made the XML parser read past it.
    const char truncated[] = "<ZEVRAParamsV1><PARAM id=\"zevraD\xf1\xf1\xf1";
    const char overlong[] = "<a>\xc0\x80</a>";
    const char fine[] = "<a b=\"\xc3\xa9\"/>";

    EXPECT_FALSE (SafeXml::isValidUtf8 (truncated, sizeof (truncated) - 1));
    EXPECT_TRUE (SafeXml::isValidUtf8 (fine, sizeof (fine) - 1));
    EXPECT_EQ (SafeXml::parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (truncated))), nullptr);
    EXPECT_NE (SafeXml::parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (fine))), nullptr);

    for (const auto* text : { truncated, overlong })
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) SafeXml::kBinaryXmlMagic);
        out.writeInt ((int) std::strlen (text));
        out.write (text, std::strlen (text));
        EXPECT_EQ (SafeXml::getXmlFromBinary (out.getData(), out.getDataSize()), nullptr) << text;
    }
}
