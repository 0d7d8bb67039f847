#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*
    Parsing helpers for XML and binary blobs that come from outside the plug-in:
    host chunks, slot blobs, preset files, pasted state.

    juce::XmlDocument recurses while parsing: a DOCTYPE with a self-referencing
    entity recurses forever and a few thousand nested elements overflow the
    stack. juce::MemoryBlock::fromBase64Encoding sizes its buffer from the number
    before the '.', so "-1." throws std::bad_alloc and a huge number allocates
    that many bytes. Everything here refuses such input up front, returns an
    empty result instead, and never throws.
*/
namespace SafeXml
{
    /** Deepest element nesting accepted from untrusted text. */
    constexpr int kMaxNestingDepth = 64;

    /** The magic number AudioProcessor::copyXmlToBinary writes before its text. */
    constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

    /** True if the text holds a "<!DOCTYPE" or "<!ENTITY" declaration (any case). */
    bool containsDoctypeOrEntity (const juce::String& text);

    /** The deepest element nesting of the text by a quick scan (comments, CDATA,
        processing instructions and quoted attribute values are skipped). Stops
        counting once the depth passes `stopAbove`. */
    int scanNestingDepth (const juce::String& text, int stopAbove = kMaxNestingDepth);

    /** True when the bytes are well-formed UTF-8 (reading stops at a zero byte). */
    bool isValidUtf8 (const char* data, size_t numBytes);

    /** Parses untrusted text to an element tree; null when the text is not valid
        UTF-8 or not well-formed XML, holds a DOCTYPE/ENTITY declaration or nests
        deeper than kMaxNestingDepth. */
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

    /** Safe replacement for AudioProcessor::getXmlFromBinary: reads the magic,
        the 4-byte little-endian length and min (length, size - 8) bytes of UTF-8
        text, then parses them with parseUntrustedXml. Null on anything else. */
    std::unique_ptr<juce::XmlElement> getXmlFromBinary (const void* data, size_t sizeInBytes);

    /** Decodes the "<size>.<base64>" text form that MemoryBlock::toBase64Encoding
        writes. The size prefix must be plain decimal digits and at most maxBytes;
        returns false (and leaves destination empty) otherwise. */
    bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& destination, size_t maxBytes);
}
