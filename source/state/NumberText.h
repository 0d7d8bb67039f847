#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <charconv>
#include <memory>

/*
    Number text that is the same whatever locale the host has set.

    juce::String writes numbers through a C++ stream, which follows the global C++
    locale; so does everything built on it: juce::var::toString and with it the XML
    that juce::ValueTree::createXml makes of a parameter tree. A host that makes a
    German locale the global C++ locale gets "5,500000000000000" and "20.000,0" where
    the "C" locale gives "5.5" and "20000.0", and JUCE's reader, which reads in the
    "C" locale, takes those back as 5 and 20. printf follows the C library's locale
    (setlocale) in the same way. std::to_chars follows neither.
*/
namespace NumberText
{
    /** The text printf gives for the value with that format and precision in the "C"
        locale. Empty when it is longer than 128 characters, which is room for any float
        with 40 decimals and any double with an exponent. */
    juce::String formatted (double value, std::chars_format format, int precision);

    /** The text juce::var::toString gives for a double in the "C" locale: an exponent
        below 1e-5 and from 1e6 up, one decimal for whole numbers, and otherwise about
        16 significant digits, with the zeros that end the decimals dropped. Saved
        sessions and presets hold this text, so it must not change by a byte. */
    juce::String propertyText (double value);

    /** What juce::ValueTree::createXml makes of the tree, with every double property
        written as propertyText writes it. Null for an invalid tree. */
    std::unique_ptr<juce::XmlElement> createXml (const juce::ValueTree& tree);
}
