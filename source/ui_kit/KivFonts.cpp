/*
 * Loads the four font files compiled into the binary as typefaces, checking their bytes first, and
 * builds fonts bound to them. A DeletedAtShutdown singleton holds each typeface, a fallback
 * variant of each, the one SystemTypefaceFinder those variants share, and the label font; every
 * getter creates it on first call. bindTypeface is the single place where a typeface and a height
 * become a Font. makeUserTextFont swaps an embedded face for its fallback variant by pointer
 * identity, and chooseEmbeddedTypeface maps a requested family name to one of the four faces.
 */
#include "ui_kit/KivFonts.h"

#include "ui_kit/FallbackTypeface.h"

#include <BinaryData.h>

#include <memory>
#include <utility>

namespace
{
    // Bytes 00 01 00 00 read as 0x00010000, the first byte being the most significant.
    juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
    }

    juce::uint16 readBigEndian16 (const juce::uint8* p) noexcept
    {
        return (juce::uint16) (((juce::uint16) p[0] << 8) | (juce::uint16) p[1]);
    }

    juce::Typeface::Ptr loadEmbedded (const char* data, int size)
    {
        // Null data or a size of zero or less gives no typeface, so the cast to size_t below only
        // ever sees a positive size.
        if (data == nullptr || size <= 0)
            return {};

        return createTypefaceFromFontData (data, (size_t) size);
    }

    juce::Typeface::Ptr withSystemFallback (juce::Typeface::Ptr primary, const char* data, int size,
                                            std::shared_ptr<SystemTypefaceFinder> system, int openTypeWeight)
    {
        // A face that failed to load gets no fallback variant, so withFallbackFor also yields null
        // for it.
        if (primary == nullptr)
            return {};

        // The variant draws the characters found in the embedded data with the face itself and
        // asks the finder for the same weight for the rest.
        return new FallbackTypeface (primary, getCharactersInFontData (data, (size_t) size),
                                     makeSystemTypefaceFinder (std::move (system), openTypeWeight));
    }

    // The font for a typeface, or a plain Montserrat font (resolved by the default
    // look-and-feel) when there is none. Sets the height only: setBold, setStyleFlags
    // or setTypefaceName would drop the bound typeface.
    juce::Font bindTypeface (juce::Typeface::Ptr typeface, float height)
    {
        if (typeface == nullptr)
            return juce::Font (fontNameMontserrat(), height, juce::Font::plain);

        juce::Font font (typeface);
        font.setHeight (height);
        return font;
    }
}

//==============================================================================
bool isLoadableFontData (const void* data, size_t size) noexcept
{
    // The sfnt offset table: tag, numTables, three search fields, then 16-byte
    // table records {tag, checksum, offset, length}.
    constexpr size_t offsetTableSize = 12;
    constexpr size_t tableRecordSize = 16;

    // Anything shorter than the 12-byte offset table cannot be a font.
    if (data == nullptr || size < offsetTableSize)
        return false;

    auto* bytes = static_cast<const juce::uint8*> (data);
    const auto tag = readBigEndian32 (bytes);

    // Only these three tags are accepted; any other header, a font collection among them, is
    // rejected.
    if (tag != 0x00010000u && tag != 0x4f54544fu /* OTTO */ && tag != 0x74727565u /* true */)
        return false;

    // numTables is 16-bit. With 10 tables the directory needs 12 + 10 * 16 = 172 bytes, so data
    // smaller than that is rejected.
    const size_t numTables = readBigEndian16 (bytes + 4);

    // This check keeps every record read in the loop inside the data.
    if (numTables == 0 || size < offsetTableSize + numTables * tableRecordSize)
        return false;

    bool hasHead = false, hasCmap = false, hasMaxp = false, hasHhea = false;

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + offsetTableSize + i * tableRecordSize;
        const auto tableTag = readBigEndian32 (record);
        // Widened to 64 bits so that adding two 32-bit values cannot wrap: offset 0xFFFFFFF0 plus
        // length 0x20 stays larger than any size instead of wrapping to 0x10.
        const auto offset = (juce::uint64) readBigEndian32 (record + 8);
        const auto length = (juce::uint64) readBigEndian32 (record + 12);

        // Every table must lie inside the data, not only the four required ones.
        if (offset + length > (juce::uint64) size)
            return false;

        hasHead = hasHead || tableTag == 0x68656164u; // head
        hasCmap = hasCmap || tableTag == 0x636d6170u; // cmap
        hasMaxp = hasMaxp || tableTag == 0x6d617870u; // maxp
        hasHhea = hasHhea || tableTag == 0x68686561u; // hhea
    }

    // Repeated tags do no harm; each of the four only has to appear once.
    return hasHead && hasCmap && hasMaxp && hasHhea;
}

juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t size)
{
    if (! isLoadableFontData (data, size))
        return {};

    // Only bytes that passed the check reach the system loader.
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

//==============================================================================
namespace
{
    // The four typefaces (each with its fallback variant, and the label font made from
    // Medium) live from first use until JUCE shuts down. Function-local statics would
    // keep them past JUCE's shutdown, where their glyph caches trip JUCE's leak checks;
    // DeletedAtShutdown releases them with the rest of JUCE's fonts. A later JUCE
    // start loads them afresh. The singleton's lock makes them once, whichever thread
    // asks first.
    struct EmbeddedTypefaces : private juce::DeletedAtShutdown
    {
        // The weights the font files are named after (Montserrat_300Light ... Jost_900Black):
        // a fallback asks the system for the same weight, so bold text stays bold.
        static constexpr int lightWeight = 300, mediumWeight = 500, boldWeight = 700, blackWeight = 900;

        // Members are built in declaration order: the four faces, then systemFonts, then the
        // variants that need both, then labelFont. Reordering the declarations below would build a
        // variant from a null member.
        EmbeddedTypefaces()
            : medium (loadEmbedded (BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize)),
              bold (loadEmbedded (BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize)),
              light (loadEmbedded (BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize)),
              jostBlack (loadEmbedded (BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize)),
              systemFonts (std::make_shared<SystemTypefaceFinder>()),
              mediumWithFallback (withSystemFallback (medium, BinaryData::MontserratMedium_ttf,
                                                      BinaryData::MontserratMedium_ttfSize, systemFonts, mediumWeight)),
              boldWithFallback (withSystemFallback (bold, BinaryData::MontserratBold_ttf,
                                                    BinaryData::MontserratBold_ttfSize, systemFonts, boldWeight)),
              lightWithFallback (withSystemFallback (light, BinaryData::MontserratLight_ttf,
                                                     BinaryData::MontserratLight_ttfSize, systemFonts, lightWeight)),
              jostBlackWithFallback (withSystemFallback (jostBlack, BinaryData::JostBlack_ttf,
                                                         BinaryData::JostBlack_ttfSize, systemFonts, blackWeight)),
              labelFont (bindTypeface (medium, 16.0f))
        {
        }

        ~EmbeddedTypefaces() override
        {
            // Clearing the instance lets a later getInstance build a fresh set after JUCE
            // restarts.
            clearSingletonInstance();
        }

        /** The fallback variant of an embedded typeface; null for any other typeface. */
        juce::Typeface::Ptr withFallbackFor (const juce::Typeface* typeface) const
        {
            // References avoid reference-count copies. The match is by pointer, so a font already
            // bound to a fallback variant finds nothing and makeUserTextFont returns it unchanged.
            const std::pair<const juce::Typeface::Ptr&, const juce::Typeface::Ptr&> variants[] = {
                { medium, mediumWithFallback }, { bold, boldWithFallback },
                { light, lightWithFallback },   { jostBlack, jostBlackWithFallback },
            };

            if (typeface != nullptr)
                for (const auto& variant : variants)
                    if (variant.first.get() == typeface)
                        return variant.second;

            return {};
        }

        const juce::Typeface::Ptr medium, bold, light, jostBlack;

        // Shared by the four fallback variants, which keep it alive (see SystemTypefaceFinder).
        const std::shared_ptr<SystemTypefaceFinder> systemFonts;
        const juce::Typeface::Ptr mediumWithFallback, boldWithFallback, lightWithFallback, jostBlackWithFallback;
        const juce::Font labelFont;

        // With false, the singleton may be created again after it has been deleted.
        JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
    };

    JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
}

// The first call of any getter builds all four faces together.
juce::Typeface::Ptr getMontserratMediumTypeface()   { return EmbeddedTypefaces::getInstance()->medium; }
juce::Typeface::Ptr getMontserratBoldTypeface()     { return EmbeddedTypefaces::getInstance()->bold; }
juce::Typeface::Ptr getMontserratLightTypeface()    { return EmbeddedTypefaces::getInstance()->light; }
juce::Typeface::Ptr getJostBlackTypeface()          { return EmbeddedTypefaces::getInstance()->jostBlack; }
juce::Typeface::Ptr getMontserratFallbackTypeface() { return EmbeddedTypefaces::getInstance()->mediumWithFallback; }

const juce::String& fontNameMontserrat()
{
    static const juce::String name ("Montserrat");
    return name;
}

const juce::String& fontNameJost()
{
    static const juce::String name ("Jost");
    return name;
}

// Any one getter would build all four; calling each of them makes the intent plain.
void preloadEmbeddedTypefaces()
{
    getMontserratMediumTypeface();
    getMontserratLightTypeface();
    getMontserratBoldTypeface();
    getJostBlackTypeface();
}

//==============================================================================
juce::Font makeFontFromTypeface (juce::Typeface::Ptr typeface, float height)
{
    // A null typeface falls back to Medium; if Medium is null too, bindTypeface returns a plain
    // Montserrat font by name.
    return bindTypeface (typeface != nullptr ? typeface : getMontserratMediumTypeface(), height);
}

juce::Font makeMontserratFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFontFromTypeface (getMontserratMediumTypeface(), height);
}

juce::Font makeMontserratBoldFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFontFromTypeface (getMontserratBoldTypeface(), height);
}

juce::Font makeJostFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFontFromTypeface (getJostBlackTypeface(), height);
}

juce::Font makeMontserratFallbackFont (float height)
{
    return makeUserTextFont (makeMontserratFont (height));
}

juce::Font makeUserTextFont (const juce::Font& font)
{
    const auto typeface = font.getTypefacePtr();
    // A font from makeMontserratBoldFont maps to boldWithFallback, while a font named after a
    // system family maps to null and is returned as it came.
    const auto withFallback = EmbeddedTypefaces::getInstance()->withFallbackFor (typeface.get());

    if (withFallback == nullptr)
        return font;

    // bindTypeface sets only the height, so the horizontal scale and kerning are copied across to
    // keep text widths the same.
    auto result = bindTypeface (withFallback, font.getHeight());
    result.setHorizontalScale (font.getHorizontalScale());
    result.setExtraKerningFactor (font.getExtraKerningFactor());
    return result;
}

const juce::Font& gLabelFont()
{
    // The reference points into the singleton and is valid until JUCE's shutdown deletes it.
    return EmbeddedTypefaces::getInstance()->labelFont;
}

//==============================================================================
juce::Typeface::Ptr chooseEmbeddedTypeface (const juce::Font& font)
{
    preloadEmbeddedTypefaces();

    // Lowercasing lets "Montserrat Light" and "montserrat light" match alike.
    const auto name = font.getTypefaceName().toLowerCase();

    if (name.contains ("montserrat"))
    {
        // Light is tested before bold, so a bold request for "Montserrat Light" still gets Light.
        if (name.contains ("light"))
            return getMontserratLightTypeface();

        if (font.isBold())
            return getMontserratBoldTypeface();

        return getMontserratMediumTypeface();
    }

    if (name.contains ("jost"))
        return getJostBlackTypeface();

    // Any other family, "Arial" for example, gets Montserrat Medium.
    return getMontserratMediumTypeface();
}
