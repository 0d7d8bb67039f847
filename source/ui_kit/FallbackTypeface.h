#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <unordered_map>
#include <vector>

//==============================================================================
/**
    A typeface that draws each character its primary typeface has with that
    typeface, and each character it lacks with another typeface that has it.

    JUCE 7 on Linux does no font fallback of its own: a FreeType typeface hands out
    the font's "missing glyph" box for every character it lacks. This typeface asks
    a finder (normally fontconfig, see makeSystemTypefaceFinder) for a
    typeface once per character the primary lacks and remembers the answer, so
    painting text that was seen before searches nothing. A text the primary covers
    entirely is laid out and drawn by the primary alone, glyph for glyph; a
    character that no typeface has is drawn by the primary, as its box.

    Glyph numbers are the characters themselves, as with every JUCE typeface on
    Linux (all are CustomTypefaces), so each glyph is drawn by the typeface that
    the character was given to. Safe to use from any thread.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    /** Finds a typeface that has the character; null when there is none. */
    using Finder = std::function<juce::Typeface::Ptr (juce::juce_wchar)>;

    /** charactersOfPrimary: every character the primary really has (see
        getCharactersInFontData). The typeface is named like the primary with
        " Fallback" added to its style, so that JUCE's glyph cache, which tells
        fonts apart by name and style, never mixes its glyphs with the primary's.
    */
    FallbackTypeface (juce::Typeface::Ptr primary, std::vector<juce::juce_wchar> charactersOfPrimary, Finder finder);
    ~FallbackTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

    const juce::Typeface::Ptr& getPrimary() const noexcept   { return primary; }

private:
    juce::Typeface::Ptr typefaceFor (juce::juce_wchar character);

    const juce::Typeface::Ptr primary;
    const std::vector<juce::juce_wchar> primaryCharacters;
    const Finder finder;

    juce::CriticalSection lock;
    std::unordered_map<juce::juce_wchar, juce::Typeface::Ptr> typefaceForMissingCharacter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};

//==============================================================================
/** The characters a font file maps to glyphs, in ascending order; empty when the
    bytes are not a loadable font.
*/
std::vector<juce::juce_wchar> getCharactersInFontData (const void* data, size_t size);

/** A finder for FallbackTypeface backed by the system's fonts: the best font
    fontconfig offers for the character (sans-serif preferred) that JUCE's own
    font list knows too, as a JUCE typeface. Every typeface found is reused for
    the other characters it covers without a new search. Null on systems without
    fontconfig, or when no installed font has the character.
*/
FallbackTypeface::Finder makeSystemTypefaceFinder();
