#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/HoverGlide.h"

#include <functional>

//==============================================================================
/** The kit's flat push button: a bar with individually rounded corners and one line
    of text, painted by the button itself, with a hover amount that glides over
    150 ms.

    Styles: plain (default; optional hover outline, or the menu-row variant with a
    hover-blended background), filled (default or custom colours, optional accent
    hover and automatic black/white text). With the component property
    "isPresetDisplay" it shows "presetName" fitted with "..." and a "*" when
    "presetDirty" is true. "menuHoverLock" keeps the hover lit when the mouse
    leaves; "role" = "shortcut" picks the lighter accent on an accent background.

    Message thread only.
*/
class BarButton : public juce::Button,
                  private juce::Timer
{
public:
    BarButton (const juce::String& buttonText, const juce::Font& font);
    ~BarButton() override;

    /** Which corners are rounded, clockwise from top left. */
    void setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft);
    bool isTopLeftRounded() const noexcept           { return roundTopLeft; }
    bool isTopRightRounded() const noexcept          { return roundTopRight; }
    bool isBottomRightRounded() const noexcept       { return roundBottomRight; }
    bool isBottomLeftRounded() const noexcept        { return roundBottomLeft; }
    void setHoverOutlineEnabled (bool shouldDrawOutline);
    bool isHoverOutlineEnabled() const noexcept      { return hoverOutlineEnabled; }
    void setAutoContrastText();
    void setAccentHoverOutline (bool useAccent);
    void setCustomColours (juce::Colour background, juce::Colour textColour);
    juce::Colour getCustomBackground() const noexcept { return customBackground; }
    juce::Colour getCustomTextColour() const noexcept { return customText; }
    bool isAccentHoverOutline() const noexcept       { return accentHoverOutline; }
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept                 { return selected; }

    /** Glides the hover amount from where it is to target (clamped to 0..1) in 150 ms. */
    void animateHoverTo (float target);
    float getHoverAmount() const noexcept            { return hoverAmount; }
    bool isHoverAnimating() const noexcept           { return isTimerRunning(); }

    /** Drops the hover to 0 at once, without the glide (for a button that has just
        stopped taking clicks while the mouse is over it).
    */
    void clearHoverInstantly();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool, bool) override;

    /** One step of the hover glide; the button's own 33 ms timer calls it. */
    void timerCallback() override;

    //==========================================================================
    /** Where the preset display puts its text: main = " " + fitted name + " ",
        then star ("*" or empty) right after it, both on the same baseline.
    */
    struct PresetDisplayText
    {
        juce::String main, star;
        float x = 0.0f, baseline = 0.0f;
    };

    /** Lays out the preset display's text for a button of the given size. */
    static PresetDisplayText layOutPresetDisplay (const juce::Font& font, const juce::String& name,
                                                  bool dirty, int width, int height);

    /** Width of a text laid out on one line, whitespace included, rounded up; 0 if empty. */
    static int measureTextWidth (const juce::Font& font, const juce::String& text);

    /** The longest prefix of text followed by "..." that fits width, the text itself
        if it fits, "..." alone if nothing more fits, empty for a width of 0 or less.
    */
    static juce::String fitTextWithEllipsis (const juce::Font& font, const juce::String& text, int width);

    /** True when the colour's perceived brightness is above 0.65. */
    static bool isBrightColour (juce::Colour colour) noexcept;

    //==========================================================================
    // Set by the creator right after construction, before the first paint.
    std::function<void (const juce::MouseEvent&)> onRightClick;
    juce::Font font;
    bool lightText = false;
    float cornerRadius = 12.0f;
    bool filledStyle = false;
    bool accentStyle = false;
    bool menuRowStyle = false;
    int justification = juce::Justification::centred;
    int textInset = 0;

private:
    juce::Path makeBarPath (juce::Rectangle<float> area, float radius) const;

    bool selected = false;
    bool roundTopLeft = true, roundTopRight = true, roundBottomRight = true, roundBottomLeft = true;
    bool useCustomColours = false;
    juce::Colour customBackground, customText;
    bool accentHoverOutline = false;
    bool autoContrastText = false;
    bool rightButtonDown = false;
    bool hoverOutlineEnabled = true;
    float hoverAmount = 0.0f;
    HoverGlide hoverGlide { kHoverGlideMs, HoverGlide::Curve::linear };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
