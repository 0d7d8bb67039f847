#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

//==============================================================================
/**
    A typeface that draws each character its primary typeface has with that
    typeface, and each character it lacks with another typeface that has it.

    JUCE 7 on Linux does no font fallback of its own: a FreeType typeface hands out
    the font's "missing glyph" box for every character it lacks. This typeface asks
    a finder (normally the system's fonts, see makeSystemTypefaceFinder) for a
    typeface once per character the primary lacks and remembers the answer, so
    painting text that was seen before searches nothing. A text the primary covers
    entirely is laid out and drawn by the primary alone, glyph for glyph; a
    character that no typeface has is drawn by the primary, as its box.

    Glyph numbers are the characters themselves, as with every JUCE typeface on
    Linux (all are CustomTypefaces), so each glyph is drawn by the typeface that
    the character was given to. Its own table of which typeface draws which
    character is guarded by a lock, but that does not make painting with it safe on
    several threads: JUCE 7's typefaces and glyph caches are not, even a plain
    embedded font shared by two painting threads corrupts the heap. The plug-in
    paints on the message thread only, and every user of this typeface must too.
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

//==============================================================================
/**
    The system's fonts as the source of the characters the embedded typefaces lack:
    for a character and a weight, the best font fontconfig offers (sans-serif
    preferred, the weight nearest the one asked for) that JUCE's own font list
    knows too, as a JUCE typeface. Null on systems without fontconfig, or when no
    installed font has the character.

    One finder serves all the fallback typefaces of the plug-in (see
    makeSystemTypefaceFinder). Its lock serialises every search, because the
    search goes through JUCE's list of system fonts, which is not thread-safe,
    and each system typeface is loaded once, whichever face asked for it first.
    The callers remember what they were given, so each character is searched for
    once per face.
*/
class SystemTypefaceFinder
{
public:
    SystemTypefaceFinder();
    ~SystemTypefaceFinder();

    /** openTypeWeight: 100 (thin) to 900 (black), 400 regular, 700 bold. */
    juce::Typeface::Ptr find (juce::juce_wchar character, int openTypeWeight);

private:
    struct Search;

    juce::CriticalSection lock;
    std::unique_ptr<Search> search;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemTypefaceFinder)
};

/** A finder for FallbackTypeface that asks the system's fonts at the primary's
    weight, so that a bold text stays bold where a bold system font exists. The
    finder keeps system alive. A FallbackTypeface calls its finder under its own
    lock; the system finder takes its lock inside that one and never calls back
    into a typeface, so the two locks are always taken in the same order.
*/
FallbackTypeface::Finder makeSystemTypefaceFinder (std::shared_ptr<SystemTypefaceFinder> system, int openTypeWeight);
