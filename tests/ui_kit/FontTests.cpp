/*
 * Tests the embedded font helpers: the four typeface getters, the factories that bind them at a
 * height, the shared label font, and the family-name mapping used by KivGlobalLNF. It also tests
 * the check that rejects bytes that are not a loadable font before any typeface is made. Several
 * tests compare raw typeface pointers, because each getter must hand out one shared object for its
 * face.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "ui_kit/KivFonts.h"
#include "ui_kit/KivGlobalLNF.h"

#include <functional>
#include <vector>

namespace
{
    // One embedded face: its getter and the family and style names its typeface must report; label
    // is used only in trace output.
    struct EmbeddedFace
    {
        const char* label;
        std::function<juce::Typeface::Ptr()> getter;
        const char* family;
        const char* style;
    };

    const std::vector<EmbeddedFace>& embeddedFaces()
    {
        // A function-local static, built on the first call and shared by every test after that.
        static const std::vector<EmbeddedFace> faces {
            { "Montserrat Medium", getMontserratMediumTypeface, "Montserrat", "Medium" },
            { "Montserrat Bold",   getMontserratBoldTypeface,   "Montserrat", "Bold" },
            { "Montserrat Light",  getMontserratLightTypeface,  "Montserrat", "Light" },
            { "Jost Black",        getJostBlackTypeface,        "Jost",       "Black" },
        };
        return faces;
    }
}

TEST (EmbeddedFonts, FourTypefacesLoadWithTheirFamilyAndStyle)
{
    for (const auto& face : embeddedFaces())
    {
        SCOPED_TRACE (face.label);
        const auto typeface = face.getter();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), juce::String (face.family));
        EXPECT_EQ (typeface->getStyle(), juce::String (face.style));

        // Made once: every call hands out the same object.
        EXPECT_EQ (face.getter().get(), typeface.get());
    }
}

TEST (EmbeddedFonts, FactoriesBindTheEmbeddedTypefaceAtTheGivenHeight)
{
    // Each factory is paired with the typeface it must bind and whether its font must report bold;
    // of these, only the bold Montserrat factory does.
    struct Case { const char* label; std::function<juce::Font (float)> factory; juce::Typeface::Ptr expected; bool bold; };

    const std::vector<Case> cases {
        { "makeMontserratFont",         makeMontserratFont,         getMontserratMediumTypeface(), false },
        { "makeMontserratBoldFont",     makeMontserratBoldFont,     getMontserratBoldTypeface(),   true },
        { "makeJostFont",               makeJostFont,               getJostBlackTypeface(),        false },
        { "makeMontserratFallbackFont", makeMontserratFallbackFont, getMontserratFallbackTypeface(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto font = c.factory (17.0f);
        EXPECT_EQ (font.getTypefacePtr().get(), c.expected.get());
        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
        EXPECT_EQ (font.isBold(), c.bold);

        // A second font of another height shares the very same typeface object.
        EXPECT_EQ (c.factory (11.0f).getTypefacePtr().get(), c.expected.get());
    }
}

TEST (EmbeddedFonts, LabelFontIsMontserratMedium16MadeOnce)
{
    const auto& label = gLabelFont();
    EXPECT_EQ (&label, &gLabelFont());
    EXPECT_EQ (label.getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_FLOAT_EQ (label.getHeight(), 16.0f);
}

TEST (EmbeddedFonts, FamilyNamesAreFixed)
{
    EXPECT_EQ (fontNameMontserrat(), "Montserrat");
    EXPECT_EQ (fontNameJost(), "Jost");
}

TEST (EmbeddedFonts, ChooseEmbeddedTypefaceMapsFamilyNames)
{
    struct Case { const char* family; int styleFlags; juce::Typeface::Ptr expected; };

    // As these cases require, names are matched without regard to case. Any name containing
    // "light" picks Light whatever the style flags, and any name containing "jost" picks Jost
    // Black. Montserrat picks Bold or Medium by the bold flag, and any other name, even an empty
    // one, gives Medium.
    const std::vector<Case> cases {
        { "MONTSERRAT LIGHT",      juce::Font::plain, getMontserratLightTypeface() },
        { "Montserrat ExtraLight", juce::Font::plain, getMontserratLightTypeface() },  // only "light" is looked for
        { "Montserrat Light",      juce::Font::bold,  getMontserratLightTypeface() },  // light wins over bold
        { "Montserrat",            juce::Font::bold,  getMontserratBoldTypeface() },
        { "montserrat",            juce::Font::plain, getMontserratMediumTypeface() },
        { "Jost",                  juce::Font::bold,  getJostBlackTypeface() },        // one Jost weight only
        { "my jost copy",          juce::Font::plain, getJostBlackTypeface() },
        { "Arial",                 juce::Font::plain, getMontserratMediumTypeface() },
        { "",                      juce::Font::plain, getMontserratMediumTypeface() },
    };

    // The look-and-feel must resolve each font to the same typeface as the free function does.
    KivGlobalLNF lnf;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        // The font is built from a family name and style flags only, so those alone guide the
        // choice.
        const juce::Font font (c.family, 14.0f, c.styleFlags);
        EXPECT_EQ (chooseEmbeddedTypeface (font).get(), c.expected.get());
        EXPECT_EQ (lnf.getTypefaceForFont (font).get(), c.expected.get());
    }
}

//==============================================================================
// FreeType on Linux crashes on bytes that are not a font; they must be turned away
// before they reach it, and a missing typeface falls back to Montserrat Medium.
TEST (EmbeddedFonts, BytesThatAreNotAFontGiveNoTypeface)
{
    const juce::MemoryBlock medium (BinaryData::MontserratMedium_ttf, (size_t) BinaryData::MontserratMedium_ttfSize);

    // Builds a zero-filled block of total bytes that begins with the listed bytes; the list must
    // not be longer than total.
    auto withBytes = [] (std::initializer_list<int> bytes, size_t total)
    {
        juce::MemoryBlock block (total, true);
        size_t i = 0;

        for (auto b : bytes)
            block[i++] = (char) b;

        return block;
    };

    struct Case { const char* label; juce::MemoryBlock data; };

    // Every case must be rejected both by the check and by createTypefaceFromFontData, which
    // returns null for it.
    const std::vector<Case> cases {
        { "empty",                       juce::MemoryBlock() },
        { "text",                        juce::MemoryBlock ("this is not a font at all", 25) },
        { "PNG header",                  withBytes ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }, 64) },
        { "tag only",                    withBytes ({ 0, 1, 0, 0 }, 4) },
        { "OTTO with no tables",         withBytes ({ 'O', 'T', 'T', 'O', 0, 0 }, 64) },
        { "true claiming 40 tables",     withBytes ({ 't', 'r', 'u', 'e', 0, 40 }, 64) },
        { "real font cut in half",       juce::MemoryBlock (medium.getData(), medium.getSize() / 2) },
        { "real font, first 200 bytes",  juce::MemoryBlock (medium.getData(), 200) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_FALSE (isLoadableFontData (c.data.getData(), c.data.getSize()));
        EXPECT_EQ (createTypefaceFromFontData (c.data.getData(), c.data.getSize()), nullptr);
    }

    // A null pointer is rejected even when a nonzero size is given.
    EXPECT_FALSE (isLoadableFontData (nullptr, 1000));
}

TEST (EmbeddedFonts, EveryEmbeddedFontPassesTheCheck)
{
    const std::vector<std::pair<const char*, int>> fonts {
        { BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize },
        { BinaryData::MontserratBold_ttf,   BinaryData::MontserratBold_ttfSize },
        { BinaryData::MontserratLight_ttf,  BinaryData::MontserratLight_ttfSize },
        { BinaryData::JostBlack_ttf,        BinaryData::JostBlack_ttfSize },
    };

    for (const auto& [data, size] : fonts)
        EXPECT_TRUE (isLoadableFontData (data, (size_t) size));

    // A real font passes both the check and creation, and the resulting typeface reports its
    // family name.
    const auto loaded = createTypefaceFromFontData (BinaryData::JostBlack_ttf, (size_t) BinaryData::JostBlack_ttfSize);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getName(), "Jost");
}

TEST (EmbeddedFonts, AMissingTypefaceFallsBackToMontserratMedium)
{
    // A null typeface is replaced by Montserrat Medium, and the requested height is kept.
    const auto font = makeFontFromTypeface (nullptr, 14.0f);
    EXPECT_EQ (font.getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
}
