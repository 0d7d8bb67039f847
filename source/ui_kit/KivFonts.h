#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/*  The four typefaces compiled into the plug-in and the fonts made from them.

    The plug-in's own texts are never drawn in a font of the host system: every
    factory below returns a juce::Font that is bound to one of the embedded
    typefaces. Only the characters of user and file texts that those typefaces
    lack come from system fonts (makeUserTextFont).
    The typefaces are made together on first use, once, whichever thread asks first,
    and live until JUCE shuts down, which releases them with its own fonts. Making
    them is all that may happen on any thread: painting or measuring text with JUCE 7's
    typefaces is not thread-safe, so the plug-in draws text on the message thread only.
*/

/** Montserrat Medium, the kit's default typeface (null only if its bytes were unusable). */
juce::Typeface::Ptr getMontserratMediumTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getJostBlackTypeface();

/** Montserrat Medium with system fonts filling in the characters it lacks (see
    FallbackTypeface); null only if Montserrat Medium itself is.
*/
juce::Typeface::Ptr getMontserratFallbackTypeface();

/** Family names of the embedded fonts: "Montserrat" and "Jost". */
const juce::String& fontNameMontserrat();
const juce::String& fontNameJost();

/** Makes all four typefaces exist before any text is measured or drawn. */
void preloadEmbeddedTypefaces();

/** Montserrat Medium at the given height in pixels. */
juce::Font makeMontserratFont (float height);

/** Montserrat Bold at the given height in pixels. */
juce::Font makeMontserratBoldFont (float height);

/** Jost Black at the given height in pixels. */
juce::Font makeJostFont (float height);

/** The font for a text that comes from a user or from a file (preset names and
    paths, the name field, messages that quote a name): font's embedded face at
    font's height, with system fonts filling in the characters the face lacks
    (see FallbackTypeface; JUCE 7 on Linux does no fallback of its own). Every
    character the face has is drawn exactly as font draws it, and a text the face
    covers entirely is drawn by the face alone; a character that no installed
    font has stays the face's box. A font that is not one of the four embedded
    faces comes back unchanged.
*/
juce::Font makeUserTextFont (const juce::Font& font);

/** makeUserTextFont (makeMontserratFont (height)): the preset browser's rows. */
juce::Font makeMontserratFallbackFont (float height);

/** The kit's label font, Montserrat Medium 16. Built on first use (a font made
    during static initialisation would ask FreeType for its configuration before
    main and crash on Linux); the reference stays valid until JUCE shuts down.
*/
const juce::Font& gLabelFont();

/** Maps a requested font to an embedded typeface by its family name:
    "montserrat" + "light" -> Light, "montserrat" + bold -> Bold, other
    "montserrat" -> Medium, "jost" -> Jost Black, anything else -> Medium.
*/
juce::Typeface::Ptr chooseEmbeddedTypeface (const juce::Font& font);

//==============================================================================
/** The one place that turns a typeface and a height into a juce::Font.

    JUCE 7 has no juce::FontOptions; a Font constructed from a typeface keeps it
    as long as nobody calls setBold, setStyleFlags or setTypefaceName afterwards
    (each of those drops the bound typeface), so this sets the height only.
    A null typeface gives Montserrat Medium, and if that failed too a plain
    Montserrat font of that height, resolved by the default look-and-feel.
*/
juce::Font makeFontFromTypeface (juce::Typeface::Ptr typeface, float height);

/** True when the bytes look like a complete TrueType/OpenType font: a known
    header tag (0x00010000, "OTTO" or "true") and a table directory that lies
    inside the data and names the tables every font needs. FreeType on Linux
    crashes on bytes that are not a font instead of failing, so nothing is
    handed to it without this check.
*/
bool isLoadableFontData (const void* data, size_t size) noexcept;

/** juce::Typeface::createSystemTypefaceFor for checked bytes; null when the
    bytes are not a loadable font.
*/
juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t size);
