/*
 * Builds a list of XML texts, each with a short label of its shape, for tests to hand to an XML
 * reader one at a time; the large texts are built afresh on each call.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zevra_test
{
    struct HostileXmlText
    {
        const char* shape;
        juce::String text;
    };

    /** Texts that made JUCE 7.0.5's XML reading loop forever, read past the end of
        the text, throw, or take many seconds. */
    inline std::vector<HostileXmlText> hostileXmlTexts()
    {
        /* This declaration appears twice in one case: once before the root, and once inside it
           ahead of the root's text. */
        const juce::String declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

        /* One empty element carrying attributes n0 to n199999, each with an empty value, so that
           every attribute name is different. */
        juce::MemoryOutputStream names;
        names << "<ZEVRAStateV1";

        for (int i = 0; i < 200000; ++i)
            names << " n" << i << "=\"\"";

        names << "/>";

        /* The last two texts run to megabytes: 800000 copies of &lt; make 3.2 million characters,
           and 256 runs of 16000 x's, each followed by &#233;, make 256 × 16006 = 4097536. */
        return {
            { "instruction before text",           "<a><?x?>b</a>" },
            { "instruction before space and text", "<a><?x?> b</a>" },
            { "instruction after a child",         "<a><b/><?x?>c</a>" },
            { "second declaration in the root",    declaration + " <ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"9.0\"/>"
                                                       + declaration + " 9.0</ZEVRAParamsV1>" },
            { "instruction after a comment",       "<ZEVRAParamsV1>x<!--c--><?p?>y</ZEVRAParamsV1>" },
            { "hex reference at the end",          "<ZEVRAParamsV1>&#x" },
            { "base64 size -1",                    "<ZEVRAParamsV1 base64:x=\"-1.\"/>" },
            { "base64 size 2000000000",            "<ZEVRAParamsV1 base64:x=\"2000000000.\"/>" },
            { "200000 attribute names",            names.toString() },
            { "800000 references in one value",   "<ZEVRAStateV1 v=\"" + juce::String::repeatedString ("&lt;", 800000) + "\"/>" },
            { "256 references over 4 MB",          "<ZEVRAStateV1 v=\"" + juce::String::repeatedString (juce::String::repeatedString ("x", 16000) + "&#233;", 256)
                                                       + "\"/>" },
        };
    }
}
