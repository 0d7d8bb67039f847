// Feeds arbitrary bytes to the untrusted XML reader as text. Whatever it accepts must
// come out as the very tree juce::XmlDocument builds from the same text: the reader
// builds plain documents itself, and this is where its tree is checked against JUCE's.
// Accepted texts are small here (see -max_len in scripts/test.sh), so XmlDocument's
// slower handling of many references stays fast.
#include "state/SafeXml.h"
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
    const auto ours = SafeXml::parseUntrustedXml (text);

    if (ours == nullptr)
        return 0;

    const auto expected = zevra_test::describeXmlTree (juce::XmlDocument (text).getDocumentElement());
    const auto built = zevra_test::describeXmlTree (ours);

    if (built != expected)
    {
        std::fprintf (stderr, "The reader built\n%s\nwhere juce::XmlDocument builds\n%s\n",
                      built.toRawUTF8(), expected.toRawUTF8());
        std::abort();
    }

    return 0;
}
