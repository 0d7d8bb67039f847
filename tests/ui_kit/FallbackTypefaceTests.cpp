#include <gtest/gtest.h>

#include <BinaryData.h>

#include "common/ImageCompare.h"
#include "ui_kit/FallbackTypeface.h"
#include "ui_kit/KivFonts.h"

#include <algorithm>
#include <map>
#include <vector>

using zevra_test::samePixels;

namespace
{
    constexpr int imageWidth = 260, imageHeight = 28;

    /** A line of text as the browser rows draw it: white, centred left, shortened
        with an ellipsis when it does not fit.
    */
    juce::Image renderLine (const juce::Font& font, const juce::String& text, int width = imageWidth)
    {
        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, 10, 0, width - 20, imageHeight, juce::Justification::centredLeft, true);
        return image;
    }

    std::vector<juce::juce_wchar> mediumCharacters()
    {
        return getCharactersInFontData (BinaryData::MontserratMedium_ttf, (size_t) BinaryData::MontserratMedium_ttfSize);
    }

    /** The embedded faces that user texts are drawn in, each as a plain font. */
    struct Face
    {
        const char* label;
        juce::Font (*plain) (float height);
    };

    const Face embeddedFaces[] = {
        { "Montserrat Medium", makeMontserratFont },
        { "Montserrat Bold",   makeMontserratBoldFont },
        { "Montserrat Light",  [] (float height) { return makeFontFromTypeface (getMontserratLightTypeface(), height); } },
        { "Jost Black",        makeJostFont },
    };

    juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar c)
    {
        juce::Path path;
        typeface.getOutlineForGlyph ((int) c, path);
        return path;
    }

    /** Montserrat Medium made to lack 'x' and 'y', with a finder that hands out
        Montserrat Bold for 'x' only and counts what it is asked: the fallback at work
        with the embedded fonts alone.
    */
    struct BoldForX
    {
        BoldForX()
        {
            auto characters = mediumCharacters();
            characters.erase (std::remove_if (characters.begin(), characters.end(),
                                              [] (juce::juce_wchar c) { return c == 'x' || c == 'y'; }),
                              characters.end());

            typeface = new FallbackTypeface (getMontserratMediumTypeface(), std::move (characters),
                                             [this] (juce::juce_wchar c) -> juce::Typeface::Ptr
                                             {
                                                 ++searches[c];
                                                 return c == 'x' ? getMontserratBoldTypeface() : nullptr;
                                             });
        }

        juce::Font font (float height) const   { return makeFontFromTypeface (typeface, height); }

        std::map<juce::juce_wchar, int> searches;
        juce::Typeface::Ptr typeface;
    };
}

//==============================================================================
TEST (FallbackTypeface, MontserratListsItsLatinButNotGreekOrCjk)
{
    const auto characters = mediumCharacters();
    ASSERT_TRUE (std::is_sorted (characters.begin(), characters.end()));

    auto has = [&] (juce::juce_wchar c) { return std::binary_search (characters.begin(), characters.end(), c); };

    for (auto c : { 'A', 'z', '0', ' ', '.' })
        EXPECT_TRUE (has ((juce::juce_wchar) c)) << (char) c;

    EXPECT_TRUE (has (0xdc));    // U with diaeresis
    EXPECT_FALSE (has (0x3b3));  // Greek small gamma
    EXPECT_FALSE (has (0x65e5)); // CJK "sun"

    EXPECT_TRUE (getCharactersInFontData ("not a font", 10).empty());
}

TEST (FallbackTypeface, TextTheFaceCoversDrawsExactlyAsTheFaceAlone)
{
    const char* const texts[] = {
        "       Factory Default",
        "  Lead 10 (Crunch) Ünïcödé",
        "Привет, мир",   // Montserrat has modern Cyrillic
        "       A name far too long to fit into the row, so it ends in an ellipsis",
    };

    for (const auto& face : embeddedFaces)
    {
        for (auto height : { 17.0f, 12.5f })
        {
            for (auto* text : texts)
            {
                SCOPED_TRACE (juce::String (face.label) + " / " + juce::String::fromUTF8 (text));
                const auto plain = face.plain (height);
                EXPECT_TRUE (samePixels (renderLine (makeUserTextFont (plain), juce::String::fromUTF8 (text)),
                                         renderLine (plain, juce::String::fromUTF8 (text))));
            }
        }
    }

    // The browser rows' font is the same thing for Montserrat Medium.
    EXPECT_EQ (makeMontserratFallbackFont (17.0f).getTypefacePtr(), makeUserTextFont (makeMontserratFont (17.0f)).getTypefacePtr());
}

TEST (FallbackTypeface, CharactersThePrimaryLacksComeFromTheFinderEachSearchedOnce)
{
    BoldForX fixture;
    auto& typeface = *fixture.typeface;
    auto& bold = *getMontserratBoldTypeface();
    auto& medium = *getMontserratMediumTypeface();

    // 'x' is Bold's, the rest Medium's: outlines and advances alike.
    EXPECT_EQ (outlineOf (typeface, 'x').toString(), outlineOf (bold, 'x').toString());
    EXPECT_NE (outlineOf (typeface, 'x').toString(), outlineOf (medium, 'x').toString());
    EXPECT_EQ (outlineOf (typeface, 'a').toString(), outlineOf (medium, 'a').toString());

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions ("axa", glyphs, offsets);
    ASSERT_EQ (glyphs, juce::Array<int> ({ 'a', 'x', 'a' }));
    EXPECT_FLOAT_EQ (offsets[1], medium.getStringWidth ("a"));
    EXPECT_FLOAT_EQ (offsets[2] - offsets[1], bold.getStringWidth ("x"));
    EXPECT_FLOAT_EQ (offsets[3] - offsets[2], medium.getStringWidth ("a"));
    EXPECT_FLOAT_EQ (typeface.getStringWidth ("axa"), offsets[3]);

    // Painting the same texts again searches nothing; characters the primary has are
    // never searched, and "none found" is remembered too.
    const auto font = fixture.font (17.0f);
    renderLine (font, "taxi yxa");
    renderLine (font, "taxi yxa");
    renderLine (font, "xylophone");
    EXPECT_EQ (fixture.searches, (std::map<juce::juce_wchar, int> { { 'x', 1 }, { 'y', 1 } }));
}

TEST (FallbackTypeface, ACharacterNoFontHasStaysMontserratsBox)
{
    BoldForX fixture;

    // 'y' has no fallback: drawn by Medium, exactly as the embedded font alone draws it.
    EXPECT_TRUE (samePixels (renderLine (fixture.font (17.0f), "yay"), renderLine (makeMontserratFont (17.0f), "yay")));
    EXPECT_FALSE (samePixels (renderLine (fixture.font (17.0f), "xax"), renderLine (makeMontserratFont (17.0f), "xax")));
}

TEST (FallbackTypeface, SystemFontsDrawGreekAndCjkWithTheLayoutKept)
{
    const auto font = makeMontserratFallbackFont (17.0f);
    const auto plain = makeMontserratFont (17.0f);
    const auto box = outlineOf (*plain.getTypefacePtr(), 0x65e5).toString();

    // Real glyphs in place of Montserrat's boxes.
    for (auto c : { 0x3b3 /* gamma */, 0x3c3 /* sigma */, 0x65e5, 0x672c /* CJK */ })
    {
        SCOPED_TRACE (c);
        const auto glyph = outlineOf (*font.getTypefacePtr(), (juce::juce_wchar) c);
        EXPECT_FALSE (glyph.isEmpty());
        EXPECT_NE (glyph.toString(), box);
    }

    // The few Greek letters Montserrat has (Omega, mu) stay Montserrat's in a Greek name.
    for (auto c : { 0x3a9, 0x3bc })
        EXPECT_EQ (outlineOf (*font.getTypefacePtr(), (juce::juce_wchar) c).toString(),
                   outlineOf (*plain.getTypefacePtr(), (juce::juce_wchar) c).toString()) << c;

    // The ellipsis and the alignment still hold for a name in another script.
    const auto longName = juce::String::fromUTF8 ("日本語の名前がとても長いプリセット日本語の名前がとても長いプリセット");
    juce::GlyphArrangement line;
    line.addCurtailedLineOfText (font, longName, 0.0f, 0.0f, 200.0f, true);
    const auto n = line.getNumGlyphs();
    ASSERT_GE (n, 4);

    for (int i = n - 3; i < n; ++i)
        EXPECT_EQ (line.getGlyph (i).getCharacter(), '.');

    EXPECT_LE (line.getBoundingBox (0, -1, true).getRight(), 200.0f);
    EXPECT_GT (line.getBoundingBox (0, -1, true).getRight(), 150.0f);
}

TEST (FallbackTypeface, EveryEmbeddedFaceDrawsOtherScriptsInAFaceOfItsWeight)
{
    // Greek, historic Cyrillic (Montserrat has modern Cyrillic only) and Japanese
    // letters, none of which any embedded face has.
    const juce::juce_wchar lacking[] = { 0x3b3, 0x3c3, 0x461, 0x467, 0x3042, 0x65e5 };

    auto inkOf = [] (const juce::Font& font, const juce::String& text)
    {
        const auto image = renderLine (font.withHeight (22.0f), text);
        juce::int64 ink = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha();

        return ink;
    };

    for (const auto& face : embeddedFaces)
    {
        SCOPED_TRACE (face.label);
        const auto plain = face.plain (17.0f);
        const auto font = makeUserTextFont (plain);

        // Its own fallback variant, kept for every height and made once.
        EXPECT_EQ (font.getTypefacePtr(), makeUserTextFont (face.plain (11.0f)).getTypefacePtr());
        EXPECT_NE (font.getTypefacePtr(), plain.getTypefacePtr());
        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
        EXPECT_EQ (makeUserTextFont (font).getTypefacePtr(), font.getTypefacePtr());

        const auto box = outlineOf (*plain.getTypefacePtr(), 0x3b3).toString();

        for (auto c : lacking)
        {
            SCOPED_TRACE (c);
            const auto glyph = outlineOf (*font.getTypefacePtr(), c);
            EXPECT_FALSE (glyph.isEmpty());
            EXPECT_NE (glyph.toString(), box);
        }
    }

    // Bold text falls back to a bold face: its Greek carries more ink than Medium's,
    // as its Latin does.
    const auto medium = makeUserTextFont (makeMontserratFont (22.0f));
    const auto bold = makeUserTextFont (makeMontserratBoldFont (22.0f));
    const auto greek = juce::String::fromUTF8 ("σοφία γένος");

    EXPECT_GT (inkOf (bold, "sofia genos"), inkOf (medium, "sofia genos"));
    EXPECT_GT (inkOf (bold, greek), inkOf (medium, greek) * 11 / 10);
}
