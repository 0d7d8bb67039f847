#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/KivFonts.h"

//==============================================================================
/** The kit's base look-and-feel: it only resolves fonts to the embedded typefaces
    (chooseEmbeddedTypeface, Montserrat Medium when that gives nothing).
*/
class KivGlobalLNF : public juce::LookAndFeel_V4
{
public:
    KivGlobalLNF() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivGlobalLNF)
};
