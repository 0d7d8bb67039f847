// Feeds arbitrary bytes to the untrusted XML reader as text. Whatever it accepts must
// come out as the very tree juce::XmlDocument builds from the same text: the reader
// builds plain documents itself, and this is where its tree is checked against JUCE's.
// XmlDocument's white space follows the locale, so every accepted text is compared in
// the C locale and in a UTF-8 one, in that order, every time.
// Accepted texts are small here (see -max_len in scripts/test.sh), so XmlDocument's
// slower handling of many references stays fast.
#include "state/SafeXml.h"
#include "common/ScopedLocale.h"
#include "common/XmlTreeText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    if (! SafeXml::isValidUtf8 (bytes, size))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);

    if (! SafeXml::isPlainDocument (text))
        return 0;

    for (const auto* locale : zevra_test::xmlComparisonLocales)
    {
        const zevra_test::ScopedLocale scopedLocale (locale);

        if (! scopedLocale.isSet())
        {
            std::fprintf (stderr, "The C library does not know the locale %s\n", locale);
            std::abort();
        }

        const auto built = zevra_test::describeXmlTree (SafeXml::parseUntrustedXml (text));
        const auto expected = zevra_test::describeXmlTree (juce::XmlDocument (text).getDocumentElement());

        if (built != expected)
        {
            std::fprintf (stderr, "In the locale %s the reader built\n%s\nwhere juce::XmlDocument builds\n%s\n",
                          locale, built.toRawUTF8(), expected.toRawUTF8());
            std::abort();
        }
    }

    return 0;
}
