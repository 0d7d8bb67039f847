#include "state/NumberText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

namespace
{
    /** Room for printf's longest text of a float with 40 decimals (39 integer digits,
        a sign, a point) and of any double with an exponent. */
    using TextBuffer = char[128];

    /** std::to_chars's text, in the buffer; empty when it does not fit. */
    std::string_view toChars (TextBuffer& buffer, double value, std::chars_format format, int precision) noexcept
    {
        const auto result = std::to_chars (std::begin (buffer), std::end (buffer), value, format, precision);

        if (result.ec != std::errc())
            return {};

        return { buffer, (size_t) (result.ptr - buffer) };
    }

    /** The values JUCE writes with an exponent: those at or past either end. */
    constexpr double smallestFixedPointValue = 1.0e-5, largestFixedPointValue = 1.0e6;

    /** The decimals JUCE writes before an exponent, and after the point of a whole number. */
    constexpr int decimalsBeforeExponent = 15, decimalsOfWholeNumbers = 1;

    /** Decimals enough for about 16 significant digits: 20 below 1e-4, one fewer at each
        decade up to 10 from 1e5. The decades are literals so that each compares with the
        very double JUCE compares with. */
    int decimalsFor (double magnitude) noexcept
    {
        constexpr double decades[] { 1.0e-4, 1.0e-3, 1.0e-2, 1.0e-1, 1.0, 1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5 };
        int decimals = 20;

        for (const auto decade : decades)
            if (magnitude >= decade)
                --decimals;

        return decimals;
    }

    /** The text with the zeros that end its decimals dropped, keeping one after the
        point, and its exponent without '+' and leading zeros; an exponent of zero is
        dropped with its 'e'. "5.500000000000000" becomes "5.5", "1.000000000000000e+06"
        "1.0e6" and "0.000000000000000e+00" "0.0". */
    juce::String shortened (std::string_view text)
    {
        const auto exponentStart = text.find ('e');
        const auto mantissa = text.substr (0, exponentStart);
        auto exponent = exponentStart == std::string_view::npos ? std::string_view() : text.substr (exponentStart + 1);

        std::string result (mantissa);

        if (const auto point = mantissa.find ('.'); point != std::string_view::npos)
        {
            const auto lastKept = std::max (mantissa.find_last_not_of ('0'), point + 1);
            result.resize (std::min (lastKept + 1, mantissa.size()));
        }

        const auto negativeExponent = ! exponent.empty() && exponent.front() == '-';

        if (! exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
            exponent.remove_prefix (1);

        if (const auto firstDigit = exponent.find_first_not_of ('0'); firstDigit != std::string_view::npos)
        {
            result += negativeExponent ? "e-" : "e";
            result += exponent.substr (firstDigit);
        }

        return juce::String (result.data(), result.size());
    }

    void writeDoublesOf (const juce::ValueTree& tree, juce::XmlElement& element)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);

            if (const auto& value = tree.getProperty (name); value.isDouble())
                element.setAttribute (name, NumberText::propertyText ((double) value));
        }

        // createXml makes one element of each child, in the same order.
        auto* childElement = element.getFirstChildElement();

        for (const auto& child : tree)
        {
            if (childElement == nullptr)
                return;

            writeDoublesOf (child, *childElement);
            childElement = childElement->getNextElement();
        }
    }
}

//==============================================================================
juce::String NumberText::formatted (double value, std::chars_format format, int precision)
{
    TextBuffer buffer;
    const auto text = toChars (buffer, value, format, precision);
    return juce::String (text.data(), text.size());
}

juce::String NumberText::propertyText (double value)
{
    const auto magnitude = std::abs (value);
    TextBuffer buffer;

    if (magnitude <= smallestFixedPointValue || magnitude >= largestFixedPointValue)
        return shortened (toChars (buffer, value, std::chars_format::scientific, decimalsBeforeExponent));

    // Whole numbers keep their one decimal: JUCE does not shorten them.
    if (value == std::trunc (value))
        return formatted (value, std::chars_format::fixed, decimalsOfWholeNumbers);

    return shortened (toChars (buffer, value, std::chars_format::fixed, decimalsFor (magnitude)));
}

std::unique_ptr<juce::XmlElement> NumberText::createXml (const juce::ValueTree& tree)
{
    auto xml = tree.createXml();

    if (xml != nullptr)
        writeDoublesOf (tree, *xml);

    return xml;
}
