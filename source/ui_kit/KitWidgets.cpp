/*
 * Implements a self-fading overlay, an image toggle button, a hover-animated hit-box button and a
 * plain panel. EphemeralOverlay runs a two-phase fade from its own timer. One of its three start
 * methods sets the mode, durations and phase. Each tick then advances the elapsed time, computes
 * an alpha, and may switch phase, repeat, stop or hide. ToggleImageButton picks its image and
 * caption from the toggle state at paint time. The hit-box button moves hoverAmount along a
 * HoverGlide started by mouse events, and ticks a timer until the glide settles.
 */
#include "ui_kit/KitWidgets.h"

#include "ui_kit/KitClock.h"
#include "ui_kit/KivFonts.h"
#include "ui_kit/PanelPainter.h"

namespace
{
    // Each tick counts as exactly one sixtieth of a second, whatever time really passed, so a 300
    // ms fade-out ends after about 18 ticks.
    constexpr float overlayTickSeconds = 1.0f / 60.0f;
}

//==============================================================================
EphemeralOverlay::EphemeralOverlay()
{
    // Starts transparent to the mouse, hidden and at alpha 0; nothing shows until a start method
    // sets a mode and starts the timer.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);
}

EphemeralOverlay::~EphemeralOverlay()
{
    stopTimer();
}

void EphemeralOverlay::fadeInAndHold (int newFadeInMs, float newTargetAlpha)
{
    mode = holdMode;
    // Hold mode stops the timer at the end of the fade-in, so this value is never read.
    fadeOutMs = 1;
    // A duration below 1 ms becomes 1 ms, so t reaches 1 on the first tick.
    fadeInMs = juce::jmax (1, newFadeInMs);
    targetAlpha = juce::jlimit (0.0f, 1.0f, newTargetAlpha);
    repeats = 1;
    startAlpha = 0.0f;
    elapsedSeconds = 0.0f;
    phase = fadingInPhase;
    setAlpha (0.0f);
    setVisible (true);
    startTimer (timerIntervalMs);
}

void EphemeralOverlay::startFlash (int newFadeInMs, int newFadeOutMs, float newTargetAlpha, int newRepeats)
{
    mode = flashMode;
    // Durations are not clamped here; timerCallback treats anything below 1 ms as 1 ms.
    fadeInMs = newFadeInMs;
    fadeOutMs = newFadeOutMs;
    targetAlpha = juce::jlimit (0.0f, 1.0f, newTargetAlpha);
    startAlpha = 0.0f;
    elapsedSeconds = 0.0f;
    phase = fadingInPhase;
    // Zero or negative repeats still give one flash, because the count is only tested after the
    // first fade-out.
    repeats = newRepeats;
    setAlpha (0.0f);
    setVisible (true);
    // Raises the overlay above its siblings without taking keyboard focus, so the flash is drawn
    // over the control it covers.
    toFront (false);
    startTimer (timerIntervalMs);
}

void EphemeralOverlay::fadeOutAndHide (int newFadeOutMs)
{
    mode = hideMode;
    fadeInMs = 1;
    fadeOutMs = newFadeOutMs;
    targetAlpha = 0.0f;
    // Starting from the current alpha lets a held veil or a flash cut short fade down from where
    // it is instead of jumping.
    startAlpha = getAlpha();
    elapsedSeconds = 0.0f;
    phase = fadingOutPhase;
    repeats = 1;
    setVisible (true);
    startTimer (timerIntervalMs);
}

void EphemeralOverlay::timerCallback()
{
    // A fixed step per tick: when ticks arrive late the fade simply takes longer.
    elapsedSeconds += overlayTickSeconds;
    auto opacity = getAlpha();

    if (phase == fadingInPhase)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, elapsedSeconds / ((float) juce::jmax (1, fadeInMs) / 1000.0f));
        // Linear from startAlpha: with 0 to 0.2 over 50 ms, the first tick gives t = 0.0167 / 0.05
        // ≈ 0.33 and opacity ≈ 0.067.
        opacity = startAlpha + (targetAlpha - startAlpha) * t;

        if (t >= 1.0f)
        {
            if (mode == flashMode)
            {
                phase = fadingOutPhase;
                // The fade-out scales startAlpha, so it must begin at the peak the fade-in
                // reached.
                startAlpha = targetAlpha;
                elapsedSeconds = 0.0f;
            }
            else if (mode == holdMode)
            {
                stopTimer();
                opacity = targetAlpha;
            }
            else
            {
                stopTimer();
            }
        }
    }
    else
    {
        const auto t = juce::jlimit (0.0f, 1.0f, elapsedSeconds / ((float) juce::jmax (1, fadeOutMs) / 1000.0f));
        // targetAlpha plays no part here; opacity falls linearly from startAlpha to 0.
        opacity = (1.0f - t) * startAlpha;

        if (t >= 1.0f)
        {
            if (mode == flashMode)
            {
                --repeats;

                // Decrementing before the test is what makes repeats of 0 and 1 both end after one
                // flash.
                if (repeats > 0)
                {
                    elapsedSeconds = 0.0f;
                    phase = fadingInPhase;
                    startAlpha = 0.0f;
                    opacity = 0.0f;
                    setVisible (true);
                }
                else
                {
                    stopTimer();
                    opacity = 0.0f;
                    setVisible (false);
                }
            }
            else if (mode == hideMode)
            {
                stopTimer();
                opacity = 0.0f;
                setVisible (false);
            }
            else
            {
                stopTimer();
            }
        }
    }

    // Applied after all branches so that the final 0 or targetAlpha is set even on the tick that
    // stops the timer.
    setAlpha (opacity);
    repaint();
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    g.setColour (colour);
    const auto bounds = getLocalBounds().toFloat();
    const auto anyRounded = roundTopLeft || roundTopRight || roundBottomRight || roundBottomLeft;

    // A zero radius or no rounded corner falls back to a plain rectangle fill.
    if (cornerRadius > 0.0f && anyRounded)
    {
        juce::Path shape;
        // JUCE takes the corner flags as top-left, top-right, bottom-left, bottom-right, which is
        // not the order the members are declared in.
        shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                   cornerRadius, cornerRadius,
                                   roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.fillPath (shape);
    }
    else
    {
        g.fillRect (bounds);
    }
}

//==============================================================================
ToggleImageButton::ToggleImageButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

void ToggleImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // With paintOnlyWhileDown the button draws nothing until pressed.
    if (paintOnlyWhileDown && ! shouldDrawButtonAsDown)
        return;

    const auto on = getToggleState();
    auto image = on ? onImage : offImage;

    // A missing image for the current state borrows the other state's image unless noImageFallback
    // is set; with neither image, not even the caption is drawn.
    if (image.isNull())
    {
        if (noImageFallback)
            return;

        image = on ? offImage : onImage;

        if (image.isNull())
            return;
    }

    const auto bounds = getLocalBounds().toFloat();

    {
        juce::Graphics::ScopedSaveState state (g);
        // Pressing dims the image to 85 %; the saved state restores opacity and resampling quality
        // after the block.
        g.setOpacity (shouldDrawButtonAsDown ? 0.85f : 1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, bounds, juce::RectanglePlacement::fillDestination);
    }

    const auto& caption = on ? onText : offText;

    if (caption.isNotEmpty())
    {
        const auto textFont = makeMontserratFont (12.0f);   // never static: the typeface must not outlive JUCE's shutdown
        g.setOpacity (1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (textFont);
        g.drawText (caption, bounds, juce::Justification::centred, false);
    }
}

//==============================================================================
KivDSPPanelToggleHitboxButton::KivDSPPanelToggleHitboxButton (const juce::String& name)
    : juce::TextButton (name)
{
}

KivDSPPanelToggleHitboxButton::~KivDSPPanelToggleHitboxButton()
{
    stopTimer();
}

void KivDSPPanelToggleHitboxButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    animateHoverTo (1.0f);
}

void KivDSPPanelToggleHitboxButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    animateHoverTo (0.0f);
}

void KivDSPPanelToggleHitboxButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    animateHoverTo (1.0f);
}

void KivDSPPanelToggleHitboxButton::mouseUp (const juce::MouseEvent& e)
{
    // The darkening stays until the pointer leaves, also after a click.
    juce::TextButton::mouseUp (e);
}

void KivDSPPanelToggleHitboxButton::animateHoverTo (float target)
{
    // The glide starts from the current hoverAmount, so a reversal mid-glide carries on from where
    // it is instead of jumping to 0 or 1.
    hoverGlide.start (hoverAmount, target, kitMillisecondCounter());
    startTimer (16);
}

void KivDSPPanelToggleHitboxButton::timerCallback()
{
    hoverAmount = hoverGlide.amountAt (kitMillisecondCounter());

    // The timer stops once the glide settles, but repaint still runs so the final amount gets
    // drawn.
    if (! hoverGlide.isMoving())
        stopTimer();

    repaint();
}

//==============================================================================
void InfoPanel::paint (juce::Graphics& g)
{
    auto style = makeDefaultPanelStyle();
    style.cornerRadius = 12.0f;
    drawPanel (g, getLocalBounds().toFloat(), style);
}
