/*
 * Draws each character with a primary typeface when its sorted character list contains it, and
 * otherwise with whatever a finder returns, caching each answer per character. Layout splits the
 * text into runs that share one typeface and stitches their offsets together. On Linux and BSD,
 * FreeType lists a font's characters, and fontconfig backs SystemTypefaceFinder, whose Search
 * caches faces per weight and JUCE typefaces per face name under the finder's lock. Elsewhere both
 * return nothing, so the primary draws everything. makeSystemTypefaceFinder binds a shared finder
 * and a weight into a Finder.
 */
#include "ui_kit/FallbackTypeface.h"

#include "ui_kit/KivFonts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
 #include <fontconfig/fontconfig.h>
#endif

//==============================================================================
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryTypeface,
                                    std::vector<juce::juce_wchar> charactersOfPrimary,
                                    Finder finderToUse)
    : juce::Typeface (primaryTypeface->getName(), primaryTypeface->getStyle() + " Fallback"),
      primary (std::move (primaryTypeface)),
      primaryCharacters (std::move (charactersOfPrimary)),
      finder (std::move (finderToUse))
{
    // typefaceFor runs binary_search on this list, so an unsorted list would make lookups miss;
    // only debug builds check it.
    jassert (std::is_sorted (primaryCharacters.begin(), primaryCharacters.end()));
}

FallbackTypeface::~FallbackTypeface() = default;

// Metrics always come from the primary, so line height stays the same whatever fallbacks a text
// uses.
float FallbackTypeface::getAscent() const                { return primary->getAscent(); }
float FallbackTypeface::getDescent() const               { return primary->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const  { return primary->getHeightToPointsFactor(); }

juce::Typeface::Ptr FallbackTypeface::typefaceFor (juce::juce_wchar character)
{
    // Checked before taking the lock; primaryCharacters is only set in the constructor.
    if (std::binary_search (primaryCharacters.begin(), primaryCharacters.end(), character))
        return primary;

    // The lock guards the cache map, which is filled as characters first appear.
    const juce::ScopedLock sl (lock);
    auto known = typefaceForMissingCharacter.find (character);

    if (known == typefaceForMissingCharacter.end())
    {
        // Searched once per character: "none" is remembered as well.
        auto found = finder != nullptr ? finder (character) : nullptr;
        known = typefaceForMissingCharacter.emplace (character, std::move (found)).first;
    }

    // A character no fallback covers is handed to the primary.
    return known->second != nullptr ? known->second : primary;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // Each run of characters that share a typeface is laid out by that typeface, so
    // kerning inside a run is kept; a text the primary covers is one run.
    xOffsets.add (0.0f);
    // Offset where the current run begins; each run's own offsets start at its left edge and are
    // shifted by this.
    auto runStartX = 0.0f;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto runStart = t;
        const auto typeface = typefaceFor (t.getAndAdvance());

        // The run grows while the next character maps to the same typeface pointer.
        while (! t.isEmpty() && typefaceFor (*t) == typeface)
            ++t;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        typeface->getGlyphPositions (juce::String (runStart, t), runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i));
            // A run's offsets have one more entry than its glyphs, so index i+1 is the right edge
            // of glyph i. E.g. run offsets 0, 5, 11 after a run that ended at 20 append 25 and 31.
            xOffsets.add (runStartX + runOffsets[i + 1]);
        }

        // The next run starts where this one ended; a run that produced no glyphs leaves the
        // previous end in place.
        runStartX = xOffsets.getLast();
    }
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> xOffsets;
    getGlyphPositions (text, glyphs, xOffsets);
    // The last offset is the total width; empty text leaves only the first 0.
    return xOffsets.getLast();
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return typefaceFor ((juce::juce_wchar) glyphNumber)->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return typefaceFor ((juce::juce_wchar) glyphNumber)->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}

//==============================================================================
#if JUCE_LINUX || JUCE_BSD

std::vector<juce::juce_wchar> getCharactersInFontData (const void* data, size_t size)
{
    std::vector<juce::juce_wchar> characters;

    // FreeType crashes on bytes that are not a font instead of failing.
    if (! isLoadableFontData (data, size))
        return characters;

    // Each call creates and frees its own FreeType library.
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return characters;

    FT_Face face = nullptr;

    // Face index 0: only the first face of a collection is read.
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0)
    {
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) == 0)
        {
            FT_UInt glyphIndex = 0;

            // FreeType reports the end of the character map with a glyph index of 0.
            for (auto c = FT_Get_First_Char (face, &glyphIndex); glyphIndex != 0; c = FT_Get_Next_Char (face, c, &glyphIndex))
                characters.push_back ((juce::juce_wchar) c);
        }

        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    // Sorted here because FallbackTypeface requires a sorted list for binary_search.
    std::sort (characters.begin(), characters.end());
    return characters;
}

/** What SystemTypefaceFinder knows: the faces each weight was given, and one JUCE
    typeface per system font. Only used under the finder's lock.
*/
struct SystemTypefaceFinder::Search
{
    Search() = default;

    ~Search()
    {
        // Frees the character sets copied in searchFontconfig.
        for (auto& weightAndFaces : facesForWeight)
            for (auto& face : weightAndFaces.second)
                FcCharSetDestroy (face.characters);
    }

    juce::Typeface::Ptr find (juce::juce_wchar character, int openTypeWeight)
    {
        // A face found for this weight is reused for the other characters it covers
        // without a new search.
        auto& faces = facesForWeight[openTypeWeight];

        for (const auto& face : faces)
            if (FcCharSetHasChar (face.characters, (FcChar32) character))
                return face.typeface;

        return searchFontconfig (character, openTypeWeight, faces);
    }

private:
    struct FoundFace
    {
        juce::Typeface::Ptr typeface;
        FcCharSet* characters;
    };

    // Per weight, the faces found so far in the order they were found; the later maps are shared
    // by all weights.
    std::map<int, std::vector<FoundFace>> facesForWeight;
    std::map<juce::String, juce::Typeface::Ptr> typefaceForFaceName;
    std::set<juce::String> juceFaceNames;
    bool juceFaceNamesListed = false;

    static juce::String faceName (const juce::String& family, const juce::String& style)
    {
        // The newline keeps family and style from running together in the key.
        return family + "\n" + style;
    }

    bool juceKnows (const juce::String& name)
    {
        if (! juceFaceNamesListed)
        {
            // Every JUCE family and style is listed once, on the first lookup.
            for (const auto& f : juce::Font::findAllTypefaceNames())
                for (const auto& s : juce::Font::findAllTypefaceStyles (f))
                    juceFaceNames.insert (faceName (f, s));

            juceFaceNamesListed = true;
        }

        return juceFaceNames.count (name) > 0;
    }

    static juce::String patternString (FcPattern* pattern, const char* object, int index)
    {
        FcChar8* value = nullptr;

        // An index past the last value gives an empty string, which ends the loops in
        // makeJuceTypeface.
        if (FcPatternGetString (pattern, object, index, &value) != FcResultMatch || value == nullptr)
            return {};

        return juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (value)));
    }

    /** The JUCE typeface for a fontconfig font (JUCE finds typefaces by family and
        style in its own scan of the font folders, which skips font collections).
        fontconfig lists a family or style under several names (e.g. "DejaVu Sans"
        and "DejaVu Sans Condensed"), so each pair is tried against the names
        FreeType gives JUCE. A font that two weights both fall back to is loaded once.
    */
    juce::Typeface::Ptr makeJuceTypeface (FcPattern* font)
    {
        for (int f = 0;; ++f)
        {
            const auto family = patternString (font, FC_FAMILY, f);

            if (family.isEmpty())
                return {};

            for (int s = 0;; ++s)
            {
                const auto style = patternString (font, FC_STYLE, s);

                if (style.isEmpty())
                    break;

                const auto name = faceName (family, style);

                if (auto known = typefaceForFaceName.find (name); known != typefaceForFaceName.end())
                    return known->second;

                if (juceKnows (name))
                    return typefaceForFaceName[name] = juce::Typeface::createSystemTypefaceFor (juce::Font (family, style, 10.0f));
            }
        }
    }

    juce::Typeface::Ptr searchFontconfig (juce::juce_wchar character, int openTypeWeight, std::vector<FoundFace>& faces)
    {
        // The unique_ptrs free the pattern and the wanted set on every return path.
        std::unique_ptr<FcPattern, decltype (&FcPatternDestroy)> pattern (FcPatternCreate(), FcPatternDestroy);
        std::unique_ptr<FcCharSet, decltype (&FcCharSetDestroy)> wanted (FcCharSetCreate(), FcCharSetDestroy);

        if (pattern == nullptr || wanted == nullptr)
            return {};

        FcCharSetAddChar (wanted.get(), (FcChar32) character);
        FcPatternAddCharSet (pattern.get(), FC_CHARSET, wanted.get());
        // Asks for a scalable sans-serif font with this character, its weight converted from the
        // OpenType scale.
        FcPatternAddString (pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddInteger (pattern.get(), FC_WEIGHT, FcWeightFromOpenType (openTypeWeight));
        FcPatternAddBool (pattern.get(), FC_SCALABLE, FcTrue);
        // Configuration and default substitutions are applied to the pattern before sorting.
        FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute (pattern.get());

        auto result = FcResultNoMatch;
        // With trimming off, FcFontSort returns every font ordered by closeness; the loop takes
        // the first that covers the character and that JUCE can load.
        std::unique_ptr<FcFontSet, decltype (&FcFontSetDestroy)> fonts (FcFontSort (nullptr, pattern.get(), FcFalse, nullptr, &result),
                                                                      FcFontSetDestroy);

        if (fonts == nullptr)
            return {};

        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcCharSet* characters = nullptr;

            // This character set belongs to the font set's pattern, which is freed on return,
            // hence the copy stored at push_back.
            if (FcPatternGetCharSet (fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch
                || ! FcCharSetHasChar (characters, (FcChar32) character))
                continue;

            if (auto typeface = makeJuceTypeface (fonts->fonts[i]))
            {
                faces.push_back ({ typeface, FcCharSetCopy (characters) });
                return typeface;
            }
        }

        // No match gives null, which typefaceFor caches, so that character is never searched
        // again.
        return {};
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Search)
};

SystemTypefaceFinder::SystemTypefaceFinder() : search (std::make_unique<Search>()) {}
SystemTypefaceFinder::~SystemTypefaceFinder() = default;

juce::Typeface::Ptr SystemTypefaceFinder::find (juce::juce_wchar character, int openTypeWeight)
{
    // Every use of Search is serialised here, because its maps have no lock of their own.
    const juce::ScopedLock sl (lock);
    return search->find (character, openTypeWeight);
}

#else

// Elsewhere the fallback typeface draws everything with its primary.
std::vector<juce::juce_wchar> getCharactersInFontData (const void*, size_t)  { return {}; }

struct SystemTypefaceFinder::Search {};
SystemTypefaceFinder::SystemTypefaceFinder() = default;
SystemTypefaceFinder::~SystemTypefaceFinder() = default;
juce::Typeface::Ptr SystemTypefaceFinder::find (juce::juce_wchar, int)  { return {}; }

#endif

FallbackTypeface::Finder makeSystemTypefaceFinder (std::shared_ptr<SystemTypefaceFinder> system, int openTypeWeight)
{
    // No finder gives an empty Finder, which typefaceFor checks before calling.
    if (system == nullptr)
        return {};

    // The lambda shares ownership of the finder, so the finder lives as long as any copy of the
    // returned Finder.
    return [system = std::move (system), openTypeWeight] (juce::juce_wchar character)
    {
        return system->find (character, openTypeWeight);
    };
}
