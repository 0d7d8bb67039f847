#include "state/SafeXml.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    bool isXmlSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    /** The ASCII characters juce::XmlDocument reads as part of a name. */
    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* text, const char* prefix) noexcept
    {
        return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
    }

    /** The named references XML defines, each with the character it stands for. */
    struct NamedReference
    {
        const char* nameAndSemicolon;
        char character;
    };

    constexpr NamedReference namedReferences[] { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' },
                                                 { "quot;", '"' }, { "apos;", '\'' } };

    /** The characters a numeric reference may name: juce::String cannot hold U+0000,
        and JUCE's UTF-8 writer has no form for anything past U+10FFFF. */
    bool isReferableCharacter (juce::uint32 c) noexcept
    {
        return c >= 1 && c <= 0x10ffff;
    }

    /** One pass over the UTF-8 bytes of a text that tells whether it is a plain
        document (see SafeXml::isPlainDocument). Every byte is looked at a bounded
        number of times, so the check is linear in the length of the text; the
        element stack and the attribute names of a tag are fixed arrays, so nothing
        is allocated. */
    class PlainDocumentReader
    {
    public:
        explicit PlainDocumentReader (const char* text) noexcept : p (text) {}

        bool read() noexcept
        {
            skipSpaces();

            if (startsWith (p, "<?xml") && isXmlSpace (p[5]) && ! skipSection (5, "?>"))
                return false;

            if (! skipSpacesAndComments() || *p != '<' || ! readStartTag())
                return false;

            while (depth > 0)
                if (! readContent())
                    return false;

            return skipSpacesAndComments() && *p == 0;
        }

    private:
        struct Name
        {
            const char* start;
            size_t length;

            bool operator== (const Name& other) const noexcept
            {
                return length == other.length && std::memcmp (start, other.start, length) == 0;
            }
        };

        const char* p;
        Name openElements[SafeXml::kMaxNestingDepth] {};
        Name attributesOfTag[SafeXml::kMaxAttributesPerElement] {};
        int depth = 0;
        int nameCount = 0;
        int numAttributesOfTag = 0;
        int attributeReferences = 0;

        bool skipSpaces() noexcept
        {
            const auto* start = p;

            while (isXmlSpace (*p))
                ++p;

            return p != start;
        }

        /** Skips a section that starts with openerLength bytes and ends with the
            first closer after them, as juce::XmlDocument looks for it. */
        bool skipSection (size_t openerLength, const char* closer) noexcept
        {
            const auto* end = std::strstr (p + openerLength, closer);

            if (end == nullptr)
                return false;

            p = end + std::strlen (closer);
            return true;
        }

        bool skipSpacesAndComments() noexcept
        {
            for (;;)
            {
                skipSpaces();

                if (! startsWith (p, "<!--"))
                    return true;

                if (! skipSection (4, "-->"))
                    return false;
            }
        }

        bool readName() noexcept
        {
            const auto* start = p;

            while (isNameChar (*p))
                ++p;

            return p != start && ++nameCount <= SafeXml::kMaxNameCount;
        }

        /** Text, a comment, a CDATA section, a reference, or a start or end tag. */
        bool readContent() noexcept
        {
            switch (*p)
            {
                case 0:     return false;
                case '&':   return readReference();
                case '<':   break;
                default:    ++p; return true;
            }

            if (p[1] == '/')                    return readEndTag();
            if (startsWith (p, "<!--"))         return skipSection (4, "-->");
            if (startsWith (p, "<![CDATA["))    return skipSection (9, "]]>");

            return readStartTag();
        }

        bool readStartTag() noexcept
        {
            ++p;
            const auto* name = p;

            if (! readName())
                return false;

            const Name element { name, (size_t) (p - name) };
            numAttributesOfTag = 0;

            for (;;)
            {
                const auto spaceBefore = skipSpaces();

                if (p[0] == '/' && p[1] == '>')
                {
                    p += 2;
                    return true;
                }

                if (*p == '>')
                {
                    ++p;

                    if (depth == SafeXml::kMaxNestingDepth)
                        return false;

                    openElements[depth++] = element;
                    return true;
                }

                if (! spaceBefore || ! readAttribute())
                    return false;
            }
        }

        bool readEndTag() noexcept
        {
            p += 2;
            const auto* name = p;

            while (isNameChar (*p))
                ++p;

            if (! (Name { name, (size_t) (p - name) } == openElements[depth - 1]))
                return false;

            skipSpaces();

            if (*p != '>')
                return false;

            ++p;
            --depth;
            return true;
        }

        bool readAttribute() noexcept
        {
            const auto* start = p;

            if (! readName() || startsWith (start, "base64:") || numAttributesOfTag == SafeXml::kMaxAttributesPerElement)
                return false;

            const Name name { start, (size_t) (p - start) };

            for (int i = 0; i < numAttributesOfTag; ++i)
                if (attributesOfTag[i] == name)
                    return false;

            attributesOfTag[numAttributesOfTag++] = name;

            skipSpaces();

            if (*p != '=')
                return false;

            ++p;
            skipSpaces();

            const auto quote = *p;

            if (quote != '"' && quote != '\'')
                return false;

            const auto* valueStart = ++p;

            while (*p != quote)
            {
                if (*p == 0 || *p == '<')
                    return false;

                if (*p != '&')
                    ++p;
                else if (p - valueStart > SafeXml::kMaxReferenceOffset
                          || ++attributeReferences > SafeXml::kMaxAttributeReferences
                          || ! readReference())
                    return false;
            }

            ++p;
            return true;
        }

        bool readReference() noexcept
        {
            ++p;

            for (const auto& entity : namedReferences)
            {
                if (startsWith (p, entity.nameAndSemicolon))
                {
                    p += std::strlen (entity.nameAndSemicolon);
                    return true;
                }
            }

            if (*p != '#')
                return false;

            ++p;
            const auto hex = *p == 'x';

            if (hex)
                ++p;

            // Seven digits cover U+10FFFF in either base; the limit also keeps the value from overflowing.
            constexpr int maxDigits = 7;
            juce::uint32 value = 0;
            int digits = 0;

            for (;; ++p, ++digits)
            {
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                       : ((*p >= '0' && *p <= '9') ? *p - '0' : -1);

                if (digit < 0)
                    break;

                if (digits == maxDigits)
                    return false;

                value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
            }

            if (digits == 0 || *p != ';')
                return false;

            ++p;
            return isReferableCharacter (value);
        }

        JUCE_DECLARE_NON_COPYABLE (PlainDocumentReader)
    };

    /** Builds the element tree of a text that PlainDocumentReader has accepted, as
        juce::XmlDocument builds it, in time linear in the length of the text.
        XmlDocument grows an attribute value by reallocating it at every reference,
        which costs the number of references times the length of the value; here every
        value and text is gathered in one growing buffer, and children are collected
        and linked once their parent ends, since adding a child walks the siblings.

        What XmlDocument does with such a text, and so what this does: the header and
        comments are skipped; attribute values keep their characters as written, with
        references decoded; between elements, text is kept when it holds a character
        other than white space (comments inside it are removed, CR LF and lone CR
        become LF, references are decoded); a CDATA section is always kept as it is. The
        text has been checked, so the structure is not checked again here.

        White space is whatever juce::CharacterFunctions::isWhitespace says of the
        character, written or referenced, as XmlDocument asks it: that is iswspace, which
        follows the process's locale. Under a UTF-8 locale (hosts often set one) U+3000,
        U+2003 and the other Unicode spaces are white space; in the C locale they are not.
        Asking anything else would build another tree under one of them. */
    class PlainDocumentBuilder
    {
    public:
        explicit PlainDocumentBuilder (const juce::String& textToRead) noexcept
            : p (textToRead.getCharPointer())
        {
        }

        std::unique_ptr<juce::XmlElement> build()
        {
            p.incrementToEndOfWhitespace();

            if (startsWith (p.getAddress(), "<?xml"))
            {
                skip (5);
                skipPast ("?>");
            }

            skipWhiteSpaceAndComments();
            return readElement();
        }

    private:
        using CharPointer = juce::String::CharPointerType;

        CharPointer p;
        juce::MemoryOutputStream buffer;

        /** Moves on by that many characters, never past the end of the text: the
            text has been checked, but a slip here must not read beyond it. */
        void skip (int numCharacters) noexcept
        {
            while (--numCharacters >= 0 && *p != 0)
                ++p;
        }

        void skipPast (const char* closer) noexcept
        {
            const auto index = p.indexOf (juce::CharPointer_ASCII (closer));

            if (index < 0)
                p = p.findTerminatingNull();
            else
                skip (index + (int) std::strlen (closer));
        }

        void skipWhiteSpaceAndComments() noexcept
        {
            for (;;)
            {
                p.incrementToEndOfWhitespace();

                if (! startsWith (p.getAddress(), "<!--"))
                    return;

                skip (4);
                skipPast ("-->");
            }
        }

        CharPointer endOfName() const noexcept
        {
            auto end = p;

            while (*end < 0x80 && isNameChar ((char) *end))
                ++end;

            return end;
        }

        /** Reads a reference at p into the buffer and returns the character it names. */
        juce::juce_wchar readReference()
        {
            skip (1);

            for (const auto& entity : namedReferences)
            {
                if (startsWith (p.getAddress(), entity.nameAndSemicolon))
                {
                    skip ((int) std::strlen (entity.nameAndSemicolon));
                    buffer.appendUTF8Char ((juce::juce_wchar) entity.character);
                    return (juce::juce_wchar) entity.character;
                }
            }

            skip (1); // '#'
            const auto hex = *p == 'x';

            if (hex)
                skip (1);

            juce::uint32 value = 0;

            for (; *p != ';' && *p != 0; ++p)
                value = value * (hex ? 16u : 10u) + (juce::uint32) juce::CharacterFunctions::getHexDigitValue (*p);

            skip (1);
            buffer.appendUTF8Char ((juce::juce_wchar) value);
            return (juce::juce_wchar) value;
        }

        juce::String takeBuffer()
        {
            auto text = buffer.toUTF8();
            buffer.reset();
            return text;
        }

        /** The element whose start tag begins at p, with everything inside it. */
        std::unique_ptr<juce::XmlElement> readElement()
        {
            skip (1);
            const auto nameEnd = endOfName();
            auto element = std::make_unique<juce::XmlElement> (p, nameEnd);
            p = nameEnd;

            for (;;)
            {
                p.incrementToEndOfWhitespace();

                if (*p == '/' || *p == 0)
                {
                    skip (2);
                    return element;
                }

                if (*p == '>')
                {
                    skip (1);
                    readChildren (*element);
                    return element;
                }

                const auto attributeEnd = endOfName();
                const juce::Identifier name (juce::String (p, attributeEnd));
                p = attributeEnd;
                p.incrementToEndOfWhitespace();
                skip (1); // '='
                p.incrementToEndOfWhitespace();

                const auto quote = *p;
                skip (1);

                for (auto start = p;; start = p)
                {
                    while (*p != quote && *p != '&' && *p != 0)
                        ++p;

                    buffer.write (start.getAddress(), (size_t) (p.getAddress() - start.getAddress()));

                    if (*p != '&')
                        break;

                    readReference();
                }

                skip (1);
                element->setAttribute (name, takeBuffer());
            }
        }

        void readChildren (juce::XmlElement& parent)
        {
            std::vector<std::unique_ptr<juce::XmlElement>> children;

            for (;;)
            {
                const auto beforeSpace = p;
                skipWhiteSpaceAndComments();

                if (startsWith (p.getAddress(), "</") || *p == 0)
                {
                    skipPast (">");
                    break;
                }

                if (startsWith (p.getAddress(), "<![CDATA["))
                {
                    skip (9);
                    const auto start = p;
                    skipPast ("]]>");
                    children.push_back (std::unique_ptr<juce::XmlElement> (
                        juce::XmlElement::createTextElement (juce::String (start, juce::jmax (start, p - 3)))));
                }
                else if (*p == '<')
                {
                    children.push_back (readElement());
                }
                else
                {
                    p = beforeSpace;

                    if (readText())
                        children.push_back (std::unique_ptr<juce::XmlElement> (
                            juce::XmlElement::createTextElement (takeBuffer())));
                    else
                        buffer.reset();
                }
            }

            for (auto child = children.rbegin(); child != children.rend(); ++child)
                parent.prependChildElement (child->release());
        }

        /** Reads text up to the next tag into the buffer; true when it holds
            anything other than white space. */
        bool readText()
        {
            bool holdsContent = false;

            for (;;)
            {
                if (startsWith (p.getAddress(), "<!--"))
                {
                    skip (4);
                    skipPast ("-->");
                    continue;
                }

                if (*p == '<' || *p == 0)
                    return holdsContent;

                if (*p == '&')
                {
                    const auto named = readReference();
                    holdsContent = holdsContent || ! juce::CharacterFunctions::isWhitespace (named);
                    continue;
                }

                auto c = p.getAndAdvance();

                if (c == '\r')
                {
                    if (*p == '\n')
                        continue;

                    c = '\n';
                }

                buffer.appendUTF8Char (c);
                holdsContent = holdsContent || ! juce::CharacterFunctions::isWhitespace (c);
            }
        }

        JUCE_DECLARE_NON_COPYABLE (PlainDocumentBuilder)
    };
}

namespace SafeXml
{

bool isPlainDocument (const juce::String& text)
{
    return PlainDocumentReader (text.toRawUTF8()).read();
}

bool isValidUtf8 (const char* data, size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* end = p + numBytes;

    while (p < end)
    {
        // Most of any text is ASCII: eight bytes at a time while every one of them is
        // from 1 to 0x7f (a zero byte, or one with its high bit set, stops the run).
        for (constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = ones << 7; end - p >= 8; p += 8)
        {
            std::uint64_t word;
            std::memcpy (&word, p, sizeof (word));

            if (((word | (word - ones)) & highBits) != 0)
                break;
        }

        if (p == end || *p == 0)
            break;

        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int continuationBytes = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)       { continuationBytes = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0)  { continuationBytes = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0)  { continuationBytes = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                             return false;

        if (end - p < continuationBytes)
            return false;

        for (int i = 0; i < continuationBytes; ++i)
        {
            const auto next = *p++;

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    // The XML parser decodes multi-byte sequences without looking for the end of the
    // text, so a truncated one at the end reads past it.
    const auto* raw = text.toRawUTF8();

    if (! isValidUtf8 (raw, std::strlen (raw)))
        return nullptr;

    if (! isPlainDocument (text))
        return nullptr;

    try
    {
        return PlainDocumentBuilder (text).build();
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

double readNumber (const juce::String& text) noexcept
{
    // The exponent is gathered in an int; nine digits, plus the few thousand that
    // surplus digits of a long mantissa add, still fit.
    constexpr int maxExponentDigits = 9;

    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    bool anyDigit = false, pointFound = false;

    for (;; ++p)
    {
        if (p.isDigit())
            anyDigit = true;
        else if (*p == '.' && ! pointFound)
            pointFound = true;
        else
            break;
    }

    if (anyDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const auto negativeExponent = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        while (*p == '0')
            ++p;

        int exponentDigits = 0;

        for (; p.isDigit(); ++p)
            ++exponentDigits;

        if (exponentDigits > maxExponentDigits)
        {
            const auto magnitude = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            return negative ? -magnitude : magnitude;
        }
    }

    return text.getDoubleValue();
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
