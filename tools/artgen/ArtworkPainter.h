#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The plug-in's artwork, drawn in code so that it can be changed and rebuilt.
//
// Every picture is drawn in window coordinates (the editor is 512 x 528) at twice
// the resolution. The widgets that draw a picture over the background (mode switch,
// footswitch, LED) share one drawing function with the background, so what lies
// underneath always lines up with what is drawn on top.
namespace zevra::artwork
{
    // Device pixels per window pixel in every picture.
    constexpr float pixelScale = 2.0f;

    // The big knobs turn 0.8 pi either side of 12 o'clock (the framework slider's default
    // rotary travel, 1.2 pi to 2.8 pi); the scale printed around them follows it.
    constexpr float knobHalfTravel = juce::MathConstants<float>::pi * 0.8f;

    // Window rectangles of the controls that the background shows or sits under.
    namespace layout
    {
        inline const juce::Rectangle<int> window { 0, 0, 512, 528 };
        inline const juce::Rectangle<int> driveKnob { 152, 128, 80, 80 };
        inline const juce::Rectangle<int> levelKnob { 280, 128, 80, 80 };
        inline const juce::Rectangle<int> led { 216, 288, 80, 80 };
        inline const juce::Rectangle<int> modeSwitch { 232, 200, 48, 48 };
        inline const juce::Rectangle<int> footswitch { 232, 352, 48, 48 };
        inline const juce::Rectangle<int> inputMeter { 64, 176, 8, 176 };
        inline const juce::Rectangle<int> outputMeter { 440, 176, 8, 176 };
        inline const juce::Rectangle<int> panelToggle { 16, 0, 112, 64 };
    }

    struct Typefaces
    {
        juce::Typeface::Ptr jostBlack, montserratBold, montserratMedium;

        bool isComplete() const noexcept;
    };

    // Loads JostBlack.ttf, MontserratBold.ttf and MontserratMedium.ttf from a folder.
    // A file that is missing or does not start like a TrueType/OpenType font leaves its
    // typeface null (FreeType must never see bytes that are not a font).
    Typefaces loadTypefaces (const juce::File& fontFolder);

    struct Artwork
    {
        juce::String fileName;
        juce::Image image;
    };

    juce::Image renderBackground (const Typefaces&);    // PEDALS_BG.png, 1024 x 1056
    juce::Image renderPedalKnob();                       // KON_PEDALS_OD_KNOB.png, 160 x 160
    juce::Image renderWhiteKnob();                       // PEDALS_WHITE_KNOB.png, 128 x 128
    juce::Image renderLitLed();                          // ELE_PEDALS_OD_LED.png, 160 x 160
    juce::Image renderModeSwitchFirstPosition();         // KON_PEDALS_OD_SWITCH.png, 96 x 96
    juce::Image renderPressedFootswitch();               // KON_PEDALS_CMP_TOGGLE.png, 96 x 96

    // All six pictures with the file names the plug-in embeds. Needs complete typefaces.
    std::vector<Artwork> renderAll (const Typefaces&);

    // The window as the editor composes it (background, knobs turned to the given
    // proportions, lit LED, the switch image on top), at twice the size: for checking
    // the alignment by eye.
    juce::Image composePreview (const std::vector<Artwork>&, float driveProportion, float levelProportion,
                                bool modeSwitchInFirstPosition, bool footswitchHeld);

    bool writePng (const juce::Image&, const juce::File&);

    // The parts that appear both in the background and in an image of their own, drawn
    // in window coordinates; exposed so that tests can check that they line up.
    void drawModeSwitch (juce::Graphics&, int position);     // 0 "ZEVRA" (lever left), 1 "DERIVUR" (lever right)
    void drawFootswitch (juce::Graphics&, bool pressed);
    void drawLed (juce::Graphics&, bool lit);

    // An empty picture of a window rectangle at pixelScale, with a Graphics-ready
    // transform that maps window coordinates into it.
    juce::AffineTransform windowToImage (juce::Rectangle<int> windowArea);
}
