#pragma once

#include <juce_core/juce_core.h>

#include "state/StateConstants.h"

#include <memory>

/*
    Parsing helpers for XML and binary blobs that come from outside the plug-in:
    host chunks, slot blobs, preset files, pasted state.

    JUCE 7.0.5's juce::XmlDocument cannot be handed hostile text:
    - a processing instruction followed by text inside an element makes it loop
      forever ("<a><?x?>b</a>" never returns);
    - a DOCTYPE with a self-referencing entity recurses forever, and a few
      thousand nested elements overflow the stack;
    - "&#x" at the end of the text makes it read past the end, and an unknown
      entity is expanded to its own name, which is then parsed as elements;
    - its time grows with the square of the number of distinct attribute names
      (each one is added to a sorted global pool), and with the number of
      references in an attribute value times its length (each reference copies the
      value so far: 256 of them spread over 4 MiB take seconds);
    - it keeps an attribute given twice, and juce::ValueTree then holds the name
      twice: code that reads or replaces one of them leaves the other in place.
    juce::ValueTree::fromXml decodes attributes named "base64:..." with
    juce::MemoryBlock::fromBase64Encoding, which sizes its buffer from the number
    before the '.': "-1." throws std::bad_alloc and a huge number allocates and
    clears that many bytes.

    So the text is first checked in one linear pass to be a plain document: the
    subset of XML the writers here produce (see isPlainDocument). Everything else
    gives an empty result; nothing here throws. A plain document is then built into
    the tree juce::XmlDocument would build from it, by a reader of its own that takes
    time linear in the length of the text whatever references it holds.
*/
namespace SafeXml
{
    /** Deepest element nesting accepted from untrusted text. */
    constexpr int kMaxNestingDepth = 64;

    /** Most element and attribute names in one text. A preset or host chunk
        holds a few dozen. */
    constexpr int kMaxNameCount = 4096;

    /** Most attributes on one element. The writers here put at most six on one. */
    constexpr int kMaxAttributesPerElement = 64;

    /** The longest text JUCE's XML writer makes of one byte of an attribute value:
        '"' becomes "&quot;". A non-ASCII character takes fewer per byte ("&#233;" for
        two bytes, "&#12354;" for three). */
    constexpr int kLongestEscapePerByte = 6;

    /** Furthest into an attribute value, in bytes of text, that a character reference
        may begin. Preset paths are the longest values written here that hold
        references: the longest path a slot holds, every byte of it escaped. */
    constexpr int kMaxReferenceOffset = StateConstants::maxPresetPathBytes * kLongestEscapePerByte;

    /** Most character references in all attribute values of one text: the host chunk
        writes four preset paths, each with at most one reference per byte. */
    constexpr int kMaxAttributeReferences = StateConstants::presetPathsPerChunk * StateConstants::maxPresetPathBytes;

    /** The magic number AudioProcessor::copyXmlToBinary writes before its text. */
    constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

    /** True when the text is a plain document: optional white space and an XML
        declaration at the very start, then one root element, with nothing but white
        space and comments around it. Inside it: elements whose end tags match their
        start tags, white space before every attribute, quoted attribute values
        without '<', text, comments and CDATA sections. The only references are
        &amp; &lt; &gt; &quot; &apos; and numeric ones naming a character from
        U+0001 to U+10FFFF. Refused besides: other processing instructions, DOCTYPE
        and every other "<!", an attribute name given twice on one element or
        starting "base64:", and texts past kMaxNestingDepth, kMaxNameCount,
        kMaxAttributesPerElement, kMaxReferenceOffset or kMaxAttributeReferences. */
    bool isPlainDocument (const juce::String& text);

    /** True for valid UTF-8 of real code points (reading stops at a zero byte): no
        stray or missing continuation bytes, overlong forms, surrogates or values past
        U+10FFFF. JUCE's own check lets overlong forms through, and its decoder reads
        them as the ASCII characters they spell: "\xc0\xbc" as '<', "\xc0\x80" as the
        end of the text, so a text checked byte by byte could be read differently. */
    bool isValidUtf8 (const char* data, size_t numBytes);

    /** Parses untrusted text to the element tree juce::XmlDocument would build;
        null when the text is not valid UTF-8 or not a plain document. */
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

    /** Safe replacement for AudioProcessor::getXmlFromBinary: reads the magic,
        the 4-byte little-endian length and min (length, size - 8) bytes of UTF-8
        text, then parses them with parseUntrustedXml. Null on anything else. */
    std::unique_ptr<juce::XmlElement> getXmlFromBinary (const void* data, size_t sizeInBytes);

    /** The number juce::String::getDoubleValue reads from the text, without the
        signed overflow it runs into while gathering an exponent of more than nine
        digits. Such an exponent decides the number alone: infinite when it is
        positive, zero when it is negative. */
    double readNumber (const juce::String& text) noexcept;

    /** Decodes the "<size>.<base64>" text form that MemoryBlock::toBase64Encoding
        writes. The size prefix must be plain decimal digits and at most maxBytes;
        returns false (and leaves destination empty) otherwise. */
    bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& destination, size_t maxBytes);
}
