#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui_kit/KivGlobalLNF.h"

//==============================================================================
/** Alpha byte for a fade amount: 0 at or below 0, 255 at or above 1, else amount * 255
    rounded to the nearest integer.
*/
juce::uint8 alphaByteFromAmount (float amount) noexcept;

//==============================================================================
/** The editor's look-and-feel: paints the big knobs from the embedded knob picture,
    rotated to the slider's position, and resolves fonts to the embedded typefaces.
    Without a usable picture the knob falls back to LookAndFeel_V4's rotary drawing.
*/
class PhatLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PhatLookAndFeel();
    ~PhatLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The big knob picture ("KON_PEDALS_OD_KNOB_png"), invalid when not embedded. */
    juce::Image odKnobImage;

    /** Shown instead when a slider's "knob_image" property is exactly "pedals_white". */
    juce::Image whiteKnobImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhatLookAndFeel)
};

//==============================================================================
/** The small knobs: a flat light disc with a dark dot; the middle of the rotary arc
    always points straight up.
*/
class KivDSPWhiteSmallKnobVectorLNF : public juce::LookAndFeel_V4
{
public:
    KivDSPWhiteSmallKnobVectorLNF() = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDSPWhiteSmallKnobVectorLNF)
};

/** The one small-knob look-and-feel of the process, shared by every editor's small
    knobs (which refer to it without owning it). Made on first use on the message
    thread; JUCE's shutdown deletes it (DeletedAtShutdown), so it never outlives
    the GUI, and a later call after a new JUCE start makes a fresh one.
*/
KivDSPWhiteSmallKnobVectorLNF& gWhiteSmallKnobLnf();

//==============================================================================
/** Makes a call-out box invisible so its content can paint its own panel. */
class TransparentCalloutLookAndFeel : public KivGlobalLNF
{
public:
    TransparentCalloutLookAndFeel() = default;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override     { return 0; }

    /** The instance shared by all editors of the process; it lives while someone holds
        it, and the next call after the last holder let go makes a new one.
        Safe to call from any thread.
    */
    static std::shared_ptr<TransparentCalloutLookAndFeel> getShared();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentCalloutLookAndFeel)
};

//==============================================================================
/** Paints the invisible side-panel hit area as a rounded darkening that follows
    the hit-box button's hover amount; draws no text.
*/
class KivDSPHitboxLNF : public juce::LookAndFeel_V4
{
public:
    KivDSPHitboxLNF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDSPHitboxLNF)
};
