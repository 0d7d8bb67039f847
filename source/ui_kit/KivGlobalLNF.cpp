/*
 * Resolves every font to an embedded typeface, else Montserrat Medium.
 */
#include "ui_kit/KivGlobalLNF.h"

juce::Typeface::Ptr KivGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = chooseEmbeddedTypeface (font))
        return typeface;

    return getMontserratMediumTypeface();
}
