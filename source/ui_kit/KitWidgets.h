#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/HoverGlide.h"
#include "ui_kit/KitPalette.h"

//==============================================================================
/** A click-through coloured rounded rectangle laid over another control that
    fades in and out by itself on a 16 ms timer: a short flash after a preset
    load, a button press or a slot action, or a veil that fades in and stays.

    The members are public because the editor sets up a flash by writing them
    and starting the timer (16 ms). Fade timing counts ticks (1/60 s each), not
    real time, so a late timer makes the fade longer rather than jumpy.
*/
class EphemeralOverlay : public juce::Component,
                         public juce::Timer
{
public:
    EphemeralOverlay();
    ~EphemeralOverlay() override;

    /** Fades in to targetAlpha and stays there until the caller fades it out. */
    void fadeInAndHold (int fadeInMs, float targetAlpha);

    /** Fades in from 0 to targetAlpha and out again, `repeats` times (at least once),
        then hides itself.
    */
    void startFlash (int fadeInMs, int fadeOutMs, float targetAlpha, int repeats);

    /** Fades from the alpha it has now down to 0, then hides itself. */
    void fadeOutAndHide (int fadeOutMs);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int timerIntervalMs = 16;

    static constexpr int flashMode = 0, holdMode = 1, hideMode = 2;
    static constexpr int fadingInPhase = 0, fadingOutPhase = 1;

    int mode = flashMode;       // flash (in, out, repeat, hide); fade in and hold; fade out and hide
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float targetAlpha = 0.2f;
    float startAlpha = 0.0f;
    float elapsedSeconds = 0.0f;
    int phase = fadingInPhase;
    int repeats = 0;            // flashes in mode 0 (0 and 1 both give one)
    bool roundTopLeft = true, roundTopRight = true, roundBottomRight = true, roundBottomLeft = true;
    float cornerRadius = 12.0f;
    juce::Colour colour { KitPalette::faintWhite };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};

//==============================================================================
/** A toggle button drawn as one of two images, with an optional text per state
    (the pedal mode switch and the bypass switch).
*/
class ToggleImageButton : public juce::Button
{
public:
    explicit ToggleImageButton (const juce::String& buttonName);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image onImage, offImage;
    juce::String onText, offText;
    bool paintOnlyWhileDown = false;
    bool noImageFallback = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleImageButton)
};

//==============================================================================
/** An invisible text button over the corner that opens and closes the info
    panel. It only keeps a hover amount gliding over 150 ms (smoothstep), which
    the hit-box look-and-feel paints as a darkening.
*/
class KivDSPPanelToggleHitboxButton : public juce::TextButton,
                                      private juce::Timer
{
public:
    explicit KivDSPPanelToggleHitboxButton (const juce::String& name);
    ~KivDSPPanelToggleHitboxButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    void animateHoverTo (float target);
    bool isHoverAnimating() const noexcept      { return isTimerRunning(); }

    float hoverAmount = 0.0f;   // read by the hit-box look-and-feel

private:
    HoverGlide hoverGlide { kHoverGlideMs, HoverGlide::Curve::smoothstep };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDSPPanelToggleHitboxButton)
};

//==============================================================================
/** A plain component that paints the kit's shadowed panel over its bounds. */
class InfoPanel : public juce::Component
{
public:
    InfoPanel() = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
