#include "state/SafeXml.h"

#include <cstring>
#include <limits>

namespace SafeXml
{

bool containsDoctypeOrEntity (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

int scanNestingDepth (const juce::String& text, int stopAbove)
{
    auto p = text.getCharPointer();
    int depth = 0, deepest = 0;

    auto skipPast = [&p] (const char* terminator)
    {
        const auto length = (int) std::strlen (terminator);

        while (! p.isEmpty())
        {
            if (p.compareUpTo (juce::CharPointer_ASCII (terminator), length) == 0)
            {
                p += length;
                return;
            }

            ++p;
        }
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)        { skipPast ("-->"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)   { skipPast ("]]>"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)          { skipPast ("?>");  continue; }

        ++p;

        if (*p == '/')
        {
            depth = juce::jmax (0, depth - 1);
            skipPast (">");
            continue;
        }

        // An opening tag: find its end, ignoring '>' and '/' inside quoted values.
        juce::juce_wchar quote = 0, previous = 0;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous != '/')
                {
                    deepest = juce::jmax (deepest, ++depth);

                    if (deepest > stopAbove)
                        return deepest;
                }

                break;
            }

            previous = c;
        }
    }

    return deepest;
}

bool isValidUtf8 (const char* data, size_t numBytes)
{
    return numBytes <= (size_t) std::numeric_limits<int>::max()
        && juce::CharPointer_UTF8::isValidString (data, (int) numBytes);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    // The XML parser decodes multi-byte sequences without looking for the end of the
    // text, so a truncated one at the end reads past it.
    const auto* raw = text.toRawUTF8();

    if (! isValidUtf8 (raw, std::strlen (raw)))
        return nullptr;

    if (containsDoctypeOrEntity (text) || scanNestingDepth (text) > kMaxNestingDepth)
        return nullptr;

    try
    {
        juce::XmlDocument document (text);
        return document.getDocumentElement();
    }
    catch (...)
    {
        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> getXmlFromBinary (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8
         || juce::ByteOrder::littleEndianInt (data) != kBinaryXmlMagic)
        return nullptr;

    const auto declaredLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textLength = juce::jmin (declaredLength, sizeInBytes - 8);

    if (textLength == 0 || textLength > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;

    if (! isValidUtf8 (text, textLength))
        return nullptr;

    try
    {
        return parseUntrustedXml (juce::String::fromUTF8 (text, (int) textLength));
    }
    catch (...)
    {
        return nullptr;
    }
}

bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& destination, size_t maxBytes)
{
    destination.reset();

    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 20)
        return false;

    size_t declaredSize = 0;

    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];

        if (c < '0' || c > '9')
            return false;

        declaredSize = declaredSize * 10 + (size_t) (c - '0');

        if (declaredSize > maxBytes)
            return false;
    }

    try
    {
        if (! destination.fromBase64Encoding (text))
        {
            destination.reset();
            return false;
        }
    }
    catch (...)
    {
        destination.reset();
        return false;
    }

    return destination.getSize() == declaredSize;
}

} // namespace SafeXml
