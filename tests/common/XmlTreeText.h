#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zevra_test
{
    /** Everything of an element tree that a reader could get wrong, written out without
        ambiguity: names, attributes in order, and texts with their lengths, so that two
        texts side by side differ from one text holding both. */
    inline juce::String describeXmlTree (const juce::XmlElement& element)
    {
        if (element.isTextElement())
        {
            const auto text = element.getText();
            return "T" + juce::String (text.getNumBytesAsUTF8()) + ":" + text;
        }

        juce::String out ("<" + element.getTagName());

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto value = element.getAttributeValue (i);
            out << " " << element.getAttributeName (i) << "=" << value.getNumBytesAsUTF8() << ":" << value;
        }

        out << ">";

        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            out << describeXmlTree (*child);

        return out + "</>";
    }

    /** The tree a reader returned, described, or "(nothing)". */
    inline juce::String describeXmlTree (const std::unique_ptr<juce::XmlElement>& element)
    {
        return element != nullptr ? describeXmlTree (*element) : juce::String ("(nothing)");
    }
}
