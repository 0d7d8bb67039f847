/*
 * Checks the SafeXml reader of untrusted XML against juce::XmlDocument. It is checked in five
 * ways: that declarations, deep nesting and malformed text are refused; that isPlainDocument
 * accepts exactly the subset the plug-in's writers produce; and that parseUntrustedXml builds the
 * same tree JUCE builds for each accepted text, fixed or randomly generated, under the C locale
 * and a UTF-8 one. Further cases cover the limits on attributes, names and references, readNumber
 * against juce::String::getDoubleValue, the binary wrapper getXmlFromBinary, the size prefix of
 * decodeMemoryBlockText and the UTF-8 check. Each test builds its own inputs and shares no state
 * with the others.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/SafeXml.h"
#include "common/ScopedLocale.h"
#include "common/XmlTreeText.h"

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{
    // Builds depth nested empty elements, opening tags first, then closing ones; depth 3 gives
    // "<e><e><e></e></e></e>", and depth 0 gives an empty string.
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

// Each input is refused as a whole, whether the declaration comes before the root, is in lower
// case or has mixed case inside an element.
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
    // The limit itself is accepted and one more level is refused, so the boundary is inclusive;
    // 5000 levels checks that a far deeper document is refused too.
    EXPECT_NE (SafeXml::parseUntrustedXml (nested (SafeXml::kMaxNestingDepth)), nullptr);
    EXPECT_EQ (SafeXml::parseUntrustedXml (nested (SafeXml::kMaxNestingDepth + 1)), nullptr);
    EXPECT_EQ (SafeXml::parseUntrustedXml (nested (5000)), nullptr);
}

TEST (SafeXml, OnlyOpenElementsCountTowardsTheDepth)
{
    // Self-closing tags, comments, CDATA and '>' in quoted values leave the depth alone.
    const juce::String inner = "<c x=\"/>\" y='>'/><!-- <x><y> --><![CDATA[<z>]]>";
    // Inserts inner before the first "</e>", that is, inside the innermost element; depth 2 gives
    // "<e><e>" + inner + "</e></e>". Any tag in inner that counted as open would push a document
    // at the limit past it.
    const auto wrapped = [&inner] (int depth)
    {
        return nested (depth).replaceFirstOccurrenceOf ("</e>", inner + "</e>");
    };

    // At the limit with the extra markup still accepted, one level more still refused: the markup
    // in inner added nothing to the count.
    EXPECT_TRUE (SafeXml::isPlainDocument (wrapped (SafeXml::kMaxNestingDepth)));
    EXPECT_FALSE (SafeXml::isPlainDocument (wrapped (SafeXml::kMaxNestingDepth + 1)));
}

TEST (SafeXml, PlainDocumentsAreTheSubsetTheWritersProduce)
{
    // why is the reason printed on failure; plain is the expected answer of isPlainDocument.
    struct Case { const char* text; bool plain; const char* why; };
    // Accepted shapes come first, then the refused ones; several refused entries note where
    // juce::XmlDocument itself loops, reads past the text or decodes something, which is why the
    // plain subset leaves them out.
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <R a=\"1\"><S>0.AB+</S></R>",   true,  "host chunk and slot blob form" },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<R a=\"1\"\r\n   b=\"2\">\r\n  <P id=\"x\" value=\"0.0\"/>\r\n</R>\r\n",
                                                                                     true,  "preset file form, wrapped attributes" },
        { "  <R v=\"&amp;&lt;&gt;&quot;&apos;&#1;&#233;&#x10FFFF;'>\">a&amp;&#10;b</R>",
                                                                                     true,  "what the writer escapes" },
        { "<!-- c --><R><!-- d -->t<![CDATA[<&]]></R >  <!-- e -->",                 true,  "comments and CDATA" },
        { "<R a='x\"y'/>",                                                           true,  "single quotes" },

        { "<a><?x?>b</a>",                                                           false, "instruction before text: JUCE loops" },
        { "<a><?x?> b</a>",                                                          false, "instruction before space and text: JUCE loops" },
        { "<a><b/><?x?>c</a>",                                                       false, "instruction after a child: JUCE loops" },
        { "<?xml version=\"1.0\"?> <R><?xml version=\"1.0\"?> text</R>",             false, "second declaration inside the root" },
        { "<?x?><R/>",                                                               false, "instruction in the prolog" },
        { "<R/><?x?>",                                                               false, "instruction after the root" },
        { "<?xml?><R/>",                                                             false, "declaration without a space" },
        { "<!DOCTYPE R><R/>",                                                        false, "DOCTYPE" },
        { "<R><!ENTITY x \"y\"></R>",                                                false, "ENTITY" },
        { "<R><!x></R>",                                                             false, "other <!" },
        { "<R><!-- c</R>",                                                           false, "unterminated comment" },
        { "<R><![CDATA[x</R>",                                                       false, "unterminated CDATA" },
        { "<R>&x;</R>",                                                              false, "unknown entity: JUCE parses its name" },
        { "<R>&<b/>;</R>",                                                           false, "entity named like an element" },
        { "<R>&AMP;</R>",                                                            false, "entity in capitals" },
        { "<R>a & b</R>",                                                            false, "bare ampersand" },
        { "<R>&#;</R>",                                                              false, "numeric reference without digits" },
        { "<R>&#x;</R>",                                                             false, "hex reference without digits" },
        { "<R>&#x",                                                                  false, "hex reference at the end: JUCE reads past it" },
        { "<R>&#0;</R>",                                                             false, "reference to U+0000" },
        { "<R>&#x110000;</R>",                                                       false, "reference past U+10FFFF" },
        { "<R>&#12a;</R>",                                                           false, "letter in a decimal reference" },
        { "<R>&#X41;</R>",                                                           false, "capital X" },
        { "<R>&#00000065;</R>",                                                      false, "eight digits" },
        { "<R>< b/></R>",                                                            false, "space after <" },
        { "<R><></R>",                                                               false, "empty tag name" },
        { "<R b></R>",                                                               false, "attribute without value" },
        { "<R b=1/>",                                                                false, "unquoted value" },
        { "<R b=\"1\"c=\"2\"/>",                                                     false, "no space between attributes" },
        { "<R <!--c--> b=\"1\"/>",                                                   false, "comment inside a tag" },
        { "<R ?>",                                                                   false, "junk inside a tag" },
        { "<R b=\"<\"/>",                                                            false, "< in a value" },
        { "<R b=\"&\"/>",                                                            false, "bare & in a value" },
        { "<R b=\"x/>",                                                              false, "unterminated value" },
        { "<R base64:b=\"-1.\"/>",                                                   false, "base64 attribute: ValueTree decodes it" },
        { "<R><P id=\"x\" value=\"1\" value=\"2\"/></R>",                             false, "attribute given twice" },
        { "<R><S></R></S>",                                                          false, "crossed end tags" },
        { "<R><S></R>",                                                              false, "missing end tag" },
        { "<R></S>",                                                                 false, "wrong end tag" },
        { "<R>",                                                                     false, "unclosed root" },
        { "<R/>x",                                                                   false, "text after the root" },
        { "<R/><S/>",                                                                false, "second root" },
        { "x<R/>",                                                                   false, "text before the root" },
        { "",                                                                        false, "empty" },
        { "  ",                                                                      false, "only space" },
    };

    // Accepted cases are only checked here for acceptance; their trees are compared with JUCE's in
    // BuildsTheTreeJuceBuildsFromEveryPlainDocument.
    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (SafeXml::isPlainDocument (text), c.plain) << c.why << ": " << c.text;

        if (! c.plain)
        {
            // Whatever isPlainDocument refuses, parseUntrustedXml must refuse as well, returning
            // nullptr.
            EXPECT_EQ (SafeXml::parseUntrustedXml (text), nullptr) << c.why;
        }
    }
}

namespace
{
    /** What juce::XmlDocument builds from a text it can be trusted with. */
    juce::String describeAsJuceReadsIt (const juce::String& text)
    {
        // Only called on texts isPlainDocument has accepted, so XmlDocument is never handed one of
        // the refused shapes.
        return zevra_test::describeXmlTree (juce::XmlDocument (text).getDocumentElement());
    }

    juce::String describeAsReadUntrusted (const juce::String& text)
    {
        return zevra_test::describeXmlTree (SafeXml::parseUntrustedXml (text));
    }

    /** A random plain document: nested elements with attributes in either quote,
        text, references, comments, CDATA, white space of every kind and characters
        from one to four bytes. */
    class RandomPlainDocument
    {
    public:
        // Keeps a reference to the caller's juce::Random, so the generator must not outlive it,
        // and equal seeds give equal documents.
        explicit RandomPlainDocument (juce::Random& r) : random (r) {}

        // Optional declaration, optional comment, one root element, then optional trailing space
        // and comment: exactly one root, so every document has the prolog and epilogue shapes the
        // plain subset allows.
        juce::String make()
        {
            juce::String text;

            if (random.nextBool())
                text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << space();

            text << comment() << space();
            element (text, 0);
            return text << space() << comment();
        }

    private:
        juce::Random& random;

        // Uniform choice among the literals, each read as UTF-8 so the raw multibyte entries
        // become single characters.
        juce::String pick (std::initializer_list<const char*> choices)
        {
            const auto index = random.nextInt ((int) choices.size());
            return juce::String::fromUTF8 (*(choices.begin() + index));
        }

        // Appends between zero and two pieces of ASCII white space, mixing the three line-ending
        // forms.
        juce::String space()
        {
            juce::String text;

            for (int i = random.nextInt (3); --i >= 0;)
                text << pick ({ " ", "\t", "\n", "\r\n", "\r" });

            return text;
        }

        // A comment one time in four, otherwise nothing.
        juce::String comment()
        {
            return random.nextInt (4) == 0 ? pick ({ "<!---->", "<!-- a -->", "<!--\r\n-->" }) : juce::String();
        }

        // One of four kinds, each a quarter of the time: a reference (including a surrogate
        // reference and the last code point), ASCII white space including vertical tab and form
        // feed, a raw UTF-8 sequence of two to four bytes, or a plain or markup-like ASCII
        // character.
        juce::String character (bool inAttribute)
        {
            switch (random.nextInt (4))
            {
                case 0:  return pick ({ "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#9;", "&#10;", "&#13;", "&#32;",
                                        "&#160;", "&#xA0;", "&#12288;", "&#265;", "&#233;", "&#x1F600;", "&#xD800;", "&#1114111;" });
                case 1:  return pick ({ " ", "\t", "\n", "\r", "\r\n", "\v", "\f" });
                case 2:  return pick ({ "\xc2\xa0", "\xe3\x80\x80", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xe2\x80\xa8" });
                // "]]>" is only written inside attribute values, and '"' and '=' only in text; '&'
                // never comes out bare, only inside the references of case 0.
                default: return inAttribute ? pick ({ "a", "Z", "0", ">", "/", "'", "]]>" }) : pick ({ "a", "Z", "0", ">", "/", "'", "\"", "=" });
            }
        }

        // Between zero and most characters, each chosen on its own.
        juce::String characters (bool inAttribute, int most)
        {
            juce::String text;

            for (int i = random.nextInt (most + 1); --i >= 0;)
                text << character (inAttribute);

            return text;
        }

        // Elements nest at most to depth 4, where they always close themselves; above that one in
        // four does, and the rest get up to four children.
        void element (juce::String& text, int depth)
        {
            const auto name = pick ({ "R", "PARAM", "a-b", "x.y", "n:s", "_1" });
            text << "<" << name;

            for (int i = random.nextInt (4); --i >= 0;)
            {
                // Any occurrence of the chosen quote in the value is replaced by its reference, so
                // the value cannot end early; the names a0, a1, and so on are distinct within one
                // element, so no attribute is given twice.
                const auto quote = random.nextBool() ? juce::String ("\"") : juce::String ("'");
                text << (random.nextBool() ? " " : "\r\n  ") << "a" << i << space() << "=" << space()
                     << quote << characters (true, 6).replace (quote, quote == "\"" ? "&quot;" : "&apos;") << quote;
            }

            text << space();

            if (depth == 4 || random.nextInt (4) == 0)
            {
                text << "/>";
                return;
            }

            // The start tag ends here, after the attributes and optional space, and before the
            // children.
            text << ">";

            // Between zero and four children, each an element, a CDATA section, a comment or
            // escaped text.
            for (int i = random.nextInt (5); --i >= 0;)
            {
                switch (random.nextInt (4))
                {
                    case 0:  element (text, depth + 1); break;
                    case 1:  text << "<![CDATA[" << pick ({ "", " ", "<a>&amp;", "\r\n" }) << "]]>"; break;
                    case 2:  text << comment(); break;
                    // '<' is escaped in text; '>' and '/' are left as they are, as the plain
                    // subset accepts them there.
                    default: text << characters (false, 5).replace ("<", "&lt;"); break;
                }
            }

            // The end tag repeats the start tag's name and may carry white space before its '>'.
            text << "</" << name << space() << ">";
        }
    };
}

TEST (SafeXml, BuildsTheTreeJuceBuildsFromEveryPlainDocument)
{
    // The untrusted reader builds the tree itself, in linear time; for every text it
    // accepts, the tree must be the one juce::XmlDocument builds.
    const char* table[] = {
        "<R/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<R a=\"1\"\r\n   b='2' >\r\n  <P id=\"x\" value=\"0.0\"/>\r\n</R  >\r\n",
        "<R v=\"&amp;&lt;&gt;&quot;&apos;&#1;&#233;&#x10FFFF;&#xD800;'>\">a&amp;&#10;b</R>",
        "<R a=\"line\r\nnext\rthird\n\tend\"/>",
        "<!-- c --><R><!-- d -->t<![CDATA[<&]]></R >  <!-- e -->",
        "<R>  a\r\n b\rc  <S/>  \r\n  <T/>tail</R>",
        "<R>  <!--x-->  <S/>  </R>",
        "<R> x<!--y-->z </R>",
        "<R>&#32;&#9;<S/>&#10;</R>",
        "<R>&#160;</R>",
        "<R>&#12288;</R>",
        "<R>&#265;</R>",
        "<R>\xe3\x80\x80</R>",
        "<R>\xc2\xa0</R>",
        "<R>\v\f</R>",
        "<R><![CDATA[]]><![CDATA[ ]]><![CDATA[\r\n]]></R>",
        "<R>\xf0\x9f\x98\x80 &#x1F600;</R>",
        "<R a = 'x\"y' b\t=\t\"\"/>",
    };

    // XmlDocument's idea of white space follows the locale, so the trees are compared
    // under the C locale and a UTF-8 one.
    for (const auto* locale : zevra_test::xmlComparisonLocales)
    {
        // Sets the C library's locale, which XmlDocument's white-space test follows, for the whole
        // of this pass.
        const zevra_test::ScopedLocale scopedLocale (locale);
        ASSERT_TRUE (scopedLocale.isSet()) << "the C library does not know the locale " << locale;

        for (const auto* text : table)
        {
            const auto document = juce::String::fromUTF8 (text);
            // A table text that were not plain would make the tree comparison meaningless, so
            // acceptance is asserted first.
            ASSERT_TRUE (SafeXml::isPlainDocument (document)) << text;
            EXPECT_EQ (describeAsReadUntrusted (document), describeAsJuceReadsIt (document)) << locale << ": " << text;
        }

        // A fixed seed makes every run generate the same 3000 documents, so a failure can be
        // reproduced from the seed and the document number in its message.
        constexpr juce::int64 seed = 20261213;
        juce::Random random (seed);
        RandomPlainDocument generator (random);

        for (int i = 0; i < 3000; ++i)
        {
            const auto document = generator.make();
            ASSERT_TRUE (SafeXml::isPlainDocument (document)) << "seed " << seed << ", document " << i << ": " << document;
            // ASSERT rather than EXPECT stops at the first mismatching document, so the report
            // names one document instead of a flood of them.
            ASSERT_EQ (describeAsReadUntrusted (document), describeAsJuceReadsIt (document))
                << locale << ", seed " << seed << ", document " << i << ": " << document;
        }
    }
}

// Each character is tried in each form and shape under each comparison locale; only agreement with
// JUCE is checked, not which way JUCE decides.
TEST (SafeXml, UnicodeSpacesAreWhiteSpaceWhereverJuceTakesThemForIt)
{
    // juce::XmlDocument asks iswspace whether a character, written or referenced, is
    // white space. Under a UTF-8 locale, as hosts leave it set, the Unicode spaces are:
    // a text of nothing else is dropped, and between elements they are skipped. In the
    // C locale they are text like any other. The reader must decide the same in both.
    const juce::juce_wchar characters[] {
        // The first group is the one the comment above calls the Unicode spaces; the second is
        // characters the shapes must not treat as white space in either locale.
        0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2008, 0x2009, 0x200a,
        0x2028, 0x2029, 0x205f, 0x3000,
        // Spaces that never count as white space, and controls next to the ASCII ones.
        0x2007, 0x202f, 0xa0, 0x85, 0xfeff, 0x1c, 0x1f, 0x0b, 0x0c,
    };

    // The three ways a character can appear in a document: hexadecimal reference in capitals,
    // decimal reference, or the character itself.
    const struct
    {
        const char* form;
        std::function<juce::String (juce::juce_wchar)> write;
    } forms[] {
        { "hex reference",     [] (juce::juce_wchar c) { return "&#x" + juce::String::toHexString ((int) c).toUpperCase() + ";"; } },
        { "decimal reference", [] (juce::juce_wchar c) { return "&#" + juce::String ((int) c) + ";"; } },
        { "character",         [] (juce::juce_wchar c) { return juce::String::charToString (c); } },
    };

    // '%' stands for the character in its form.
    const char* shapes[] { "<a>%</a>", "<a><b/>%<c/></a>", "<a>%%\r\n\t<b/>%</a>", "<a> x%y </a>" };

    for (const auto* locale : zevra_test::xmlComparisonLocales)
    {
        const zevra_test::ScopedLocale scopedLocale (locale);
        ASSERT_TRUE (scopedLocale.isSet()) << "the C library does not know the locale " << locale;

        // What this depends on: JUCE's white space follows the locale.
        ASSERT_EQ (juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) 0x3000), juce::String (locale) != "C") << locale;

        for (const auto c : characters)
        {
            for (const auto& form : forms)
            {
                for (const auto* shape : shapes)
                {
                    // Every '%' in the shape is replaced, so shapes with several '%' carry the
                    // character several times.
                    const auto document = juce::String (shape).replace ("%", form.write (c));
                    ASSERT_TRUE (SafeXml::isPlainDocument (document)) << document;
                    EXPECT_EQ (describeAsReadUntrusted (document), describeAsJuceReadsIt (document))
                        << locale << ", U+" << juce::String::toHexString ((int) c).paddedLeft ('0', 4).toUpperCase()
                        << " as a " << form.form << ": " << document;
                }
            }
        }
    }
}

// Each limit is checked at its value and at one past it, so every boundary is inclusive.
TEST (SafeXml, NamesAttributesValuesAndReferencesAreLimited)
{
    // count attributes a0, a1, and so on on one element; count 0 gives "<P/>".
    const auto withAttributes = [] (int count)
    {
        juce::String text ("<P");

        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"\"";

        return text + "/>";
    };

    // The root and its children hold one name each.
    const auto withElements = [] (int count)
    {
        // count names in all: the root plus count - 1 empty children, so count 3 gives
        // "<R><e/><e/></R>".
        return "<R>" + juce::String::repeatedString ("<e/>", count - 1) + "</R>";
    };

    // Puts offset characters of 'x' in one value, followed by a single reference.
    const auto withReferenceAt = [] (int offset)
    {
        return "<R v=\"" + juce::String::repeatedString ("x", offset) + "&amp;\"/>";
    };

    // Spread over as many elements as one value can hold.
    const auto withReferences = [] (int count)
    {
        // Each "&#233;" is six characters long, so a value holding perValue of them keeps its last
        // reference within kMaxReferenceOffset.
        constexpr int perValue = SafeXml::kMaxReferenceOffset / 6;
        juce::String text ("<R>");

        // Spreads count references over as many elements as needed; count = 2.5 * perValue gives
        // three elements holding perValue, perValue and half of perValue.
        for (int written = 0; written < count; written += perValue)
            text << "<e v=\"" << juce::String::repeatedString ("&#233;", juce::jmin (perValue, count - written)) << "\"/>";

        return text + "</R>";
    };

    EXPECT_TRUE (SafeXml::isPlainDocument (withAttributes (SafeXml::kMaxAttributesPerElement)));
    EXPECT_FALSE (SafeXml::isPlainDocument (withAttributes (SafeXml::kMaxAttributesPerElement + 1)));
    EXPECT_TRUE (SafeXml::isPlainDocument (withElements (SafeXml::kMaxNameCount)));
    EXPECT_FALSE (SafeXml::isPlainDocument (withElements (SafeXml::kMaxNameCount + 1)));
    EXPECT_TRUE (SafeXml::isPlainDocument (withReferenceAt (SafeXml::kMaxReferenceOffset)));
    EXPECT_FALSE (SafeXml::isPlainDocument (withReferenceAt (SafeXml::kMaxReferenceOffset + 1)));
    // A value of 100000 characters with no references is accepted, so the offset limit only
    // constrains where references fall, not how long a value is.
    EXPECT_TRUE (SafeXml::isPlainDocument ("<R v=\"" + juce::String::repeatedString ("x", 100000) + "\"/>"));
    EXPECT_TRUE (SafeXml::isPlainDocument (withReferences (SafeXml::kMaxAttributeReferences)));
    EXPECT_FALSE (SafeXml::isPlainDocument (withReferences (SafeXml::kMaxAttributeReferences + 1)));
}

// Exponents of up to nine digits are compared with JUCE's own conversion, including texts that are
// malformed, empty, infinite or partly numeric.
TEST (SafeXml, NumbersAreReadAsJuceReadsThemWithoutOverflow)
{
    // Exponents of up to nine digits are left to JUCE's reader and read as it reads them.
    for (auto* text : { "0.5", "  -2.5e-3", "+7", "1.2.3e4", "5e", ".5", "abc", "", "-inf", "1e999",
                        "0e999", "1e-999", "1e000000000000005", "123456789012345678901234567890e-20" })
        EXPECT_EQ (SafeXml::readNumber (text), juce::String (text).getDoubleValue()) << text;

    // Longer ones overflowed an int inside it.
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // An exponent of eleven or more digits gives an infinity of the mantissa's sign when it is
    // positive and 0 when it is negative.
    EXPECT_EQ (SafeXml::readNumber ("1e99999999999"), infinity);
    EXPECT_EQ (SafeXml::readNumber (" -5.5E+12345678901234"), -infinity);
    // A zero mantissa still gives infinity here, as the check expects.
    EXPECT_EQ (SafeXml::readNumber ("0e99999999999"), infinity);
    EXPECT_EQ (SafeXml::readNumber ("3e-99999999999"), 0.0);
    // The number stops at the second decimal point, so the long exponent after it is never read.
    EXPECT_EQ (SafeXml::readNumber ("1.2.3e99999999999"), 1.2);
    // With no digits before the 'e' the value is 0, however long the exponent.
    EXPECT_EQ (SafeXml::readNumber ("e99999999999"), 0.0);
}

TEST (SafeXml, BinaryWrapperReadsTheDeclaredLengthWithinTheBuffer)
{
    juce::MemoryBlock block;
    // JUCE's own writer produces the reference block: a four-byte magic, a four-byte length, then
    // the text and a trailing zero byte.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("ROOT"), block);

    auto xml = SafeXml::getXmlFromBinary (block.getData(), block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ROOT");

    // A length larger than the buffer reads only what is there.
    juce::MemoryBlock lying (block);
    // Overwrites the length field at bytes 4 to 7 with a little-endian 0x7fffffff.
    const juce::uint32 hugeLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7fffffff);
    lying.copyFrom (&hugeLength, 4, 4);
    // Reading is bounded by the buffer's size, not by the declared length, so the document is
    // still found.
    EXPECT_NE (SafeXml::getXmlFromBinary (lying.getData(), lying.getSize()), nullptr);

    juce::MemoryBlock badMagic (block);
    badMagic[0] = 0;
    EXPECT_EQ (SafeXml::getXmlFromBinary (badMagic.getData(), badMagic.getSize()), nullptr);
    // Eight bytes hold only the header and no text, and a null pointer gives no document whatever
    // size is passed.
    EXPECT_EQ (SafeXml::getXmlFromBinary (block.getData(), 8), nullptr);
    EXPECT_EQ (SafeXml::getXmlFromBinary (nullptr, 100), nullptr);
}

TEST (SafeXml, MemoryBlockTextDecoderChecksTheSizePrefix)
{
    juce::MemoryBlock original ("hello", 5);
    const auto encoded = original.toBase64Encoding();

    // text is the input, limit the largest size accepted, and size the number of bytes expected in
    // the output afterwards.
    struct Case { juce::String text; size_t limit; bool accepted; size_t size; };
    // The text is a decimal size, a '.', then base64; the refused cases cover a size above the
    // limit, a negative or huge size, missing or bad digits and a size too long for any integer.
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
        // The output starts with four bytes of junk, so size 0 on refusal shows that a refused
        // text leaves it empty instead of untouched; "0." empties it too.
        juce::MemoryBlock decoded ("junk", 4);
        EXPECT_EQ (SafeXml::decodeMemoryBlockText (c.text, decoded, c.limit), c.accepted) << c.text;
        EXPECT_EQ (decoded.getSize(), c.size) << c.text;
    }

    // Beyond the size, the decoded bytes must equal the original's.
    juce::MemoryBlock decoded;
    ASSERT_TRUE (SafeXml::decodeMemoryBlockText (encoded, decoded, 1024));
    EXPECT_EQ (decoded, original);
}

// Each malformed text is checked with isValidUtf8 directly and again through getXmlFromBinary, as
// a host chunk would reach it.
TEST (SafeXml, RefusesMalformedUtf8)
{
    // A four-byte lead at the end of the text made the XML parser read past it. JUCE
    // decodes overlong forms as the ASCII they spell: an end of text, a quote or a '<'
    // that a check of the bytes never saw.
    const char truncated[] = "<ZEVRAParamsV1><PARAM id=\"zevraD\xf1\xf1\xf1";
    const char overlong[] = "<a>\xc0\x80</a>";
    const char overlongQuote[] = "<a b=\"\xc0\xa2 c=\"\"/>";
    const char overlongTag[] = "<a>\xe0\x80\xbc" "b/></a>";
    const char surrogate[] = "<a b=\"\xed\xa0\x80\"/>";
    const char pastTheLastCodePoint[] = "<a b=\"\xf4\x90\x80\x80\"/>";
    const char fine[] = "<a b=\"\xc3\xa9\xf0\x9f\x98\x80\"/>";

    // sizeof - 1 leaves out the literal's terminating zero, which would otherwise end the check
    // early.
    EXPECT_FALSE (SafeXml::isValidUtf8 (truncated, sizeof (truncated) - 1));
    EXPECT_TRUE (SafeXml::isValidUtf8 (fine, sizeof (fine) - 1));
    EXPECT_EQ (SafeXml::parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (truncated))), nullptr);
    EXPECT_NE (SafeXml::parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (fine))), nullptr);

    for (const auto* text : { truncated, overlong, overlongQuote, overlongTag, surrogate, pastTheLastCodePoint })
    {
        EXPECT_FALSE (SafeXml::isValidUtf8 (text, std::strlen (text))) << text;

        // The block is assembled by hand, magic then length then bytes, because copyXmlToBinary
        // only writes text from a juce::String, which could not carry these bytes unchanged.
        juce::MemoryOutputStream out;
        out.writeInt ((int) SafeXml::kBinaryXmlMagic);
        out.writeInt ((int) std::strlen (text));
        out.write (text, std::strlen (text));
        EXPECT_EQ (SafeXml::getXmlFromBinary (out.getData(), out.getDataSize()), nullptr) << text;
    }
}

TEST (SafeXml, Utf8CheckFindsAFaultAtEveryPositionAndStopsAtAZeroByte)
{
    // ASCII is checked eight bytes at a time: a fault or a zero byte is found wherever
    // it falls within or after such a run.
    for (int offset = 0; offset <= 17; ++offset)
    {
        // Offsets 0 to 17 put the fault at every position of the first eight-byte run, the second,
        // and the start of the third; the nine 'b's that follow give a full run after it.
        const std::string before ((size_t) offset, 'a'), after (9, 'b');

        // A lone continuation byte, an overlong form, a truncated lead, a surrogate and a byte
        // that never occurs in UTF-8.
        for (const std::string fault : { "\x80", "\xc0\x80", "\xc3", "\xed\xa0\x80", "\xff" })
        {
            const auto text = before + fault + after;
            EXPECT_FALSE (SafeXml::isValidUtf8 (text.data(), text.size())) << "offset " << offset;

            // A zero byte before the fault ends the check, so the text counts as valid wherever
            // the zero falls.
            const auto stopped = before + std::string (1, '\0') + fault + after;
            EXPECT_TRUE (SafeXml::isValidUtf8 (stopped.data(), stopped.size())) << "offset " << offset;
        }

        // Two-, three- and four-byte sequences at every offset are accepted, so the fast ASCII
        // path does not misread a valid lead byte.
        const auto fine = before + "\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80" + after;
        EXPECT_TRUE (SafeXml::isValidUtf8 (fine.data(), fine.size())) << "offset " << offset;
    }
}
