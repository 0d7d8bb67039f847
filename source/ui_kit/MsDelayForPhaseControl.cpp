/*
 * Implements a value box for a millisecond delay that reaches its parameter only through the four
 * callbacks given to setCallbacks. Drag, wheel, Alt-click and double-click wrap their writes in
 * begin/end gesture calls, and the destructor closes any gesture still open. A 33 ms timer
 * advances the hover glide and closes a wheel gesture after its idle timeout. While no gesture is
 * open, the same timer polls the getter so outside changes repaint the box. Every value passes
 * through sanitise before it is stored or written.
 */
#include "ui_kit/MsDelayForPhaseControl.h"

#include "ui_kit/KitClock.h"
#include "ui_kit/KivFonts.h"
#include "ui_kit/KitPalette.h"

#include <cmath>

namespace
{
    // The upper limit, and also the span a drag of dragPixels or wheelPixels covers.
    constexpr float maxDelayMs = 6.0f;
    // Sanitised values differ by at least 0.01, so this only treats identical steps as equal.
    constexpr float sameValueTolerance = 0.000001f;
    // Well below one 0.01 step, so any real change of the rounded parameter value is picked up.
    constexpr float pollTolerance = 0.0005f;
    constexpr int pollIntervalMs = 33;

    const juce::Colour zeroBoxColour (KitPalette::charcoal);
    const juce::Colour zeroHoverColour (KitPalette::graphite);
    const juce::Colour valueBoxColour (KitPalette::silver);
    const juce::Colour valueHoverColour (0xffffffff);
    const juce::Colour draggingBoxColour (KitPalette::graphite);
}

MsDelayForPhaseControl::MsDelayForPhaseControl()
{
    // The box never takes keyboard focus, so clicking it leaves focus where it was.
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // The timer runs from construction; until a getter is set, polling is skipped.
    startTimer (pollIntervalMs);
}

MsDelayForPhaseControl::~MsDelayForPhaseControl()
{
    // A gesture left open here would stay open in the host for good (a
    // parameter stuck in "touch"); whoever destroys us mid-drag or within the
    // wheel timeout gets it closed.
    if (dragging)
    {
        dragging = false;
        callEndGesture();
    }

    if (wheelGestureOpen)
    {
        wheelGestureOpen = false;
        callEndGesture();
    }

    // The timer stops before the hooks are cleared, so no tick can reach a half-cleared set.
    stopTimer();
    getValueHook = nullptr;
    setValueHook = nullptr;
    beginGestureHook = nullptr;
    endGestureHook = nullptr;
}

float MsDelayForPhaseControl::sanitise (float x) noexcept
{
    // Examples: 2.345 gives 234.5, which rounds to 235, so 2.35; 7 gives 6; -1 gives 0. A NaN that
    // gets through the clamp is caught by the final isfinite check.
    const auto clamped = juce::jlimit (0.0f, maxDelayMs, x);
    const auto result = std::round (clamped * 100.0f) * 0.01f;
    return std::isfinite (result) ? result : 0.0f;
}

void MsDelayForPhaseControl::setCallbacks (std::function<float()> getValue,
                                           std::function<void (float)> setValue,
                                           std::function<void()> beginGesture,
                                           std::function<void()> endGesture)
{
    getValueHook = std::move (getValue);
    setValueHook = std::move (setValue);
    beginGestureHook = std::move (beginGesture);
    endGestureHook = std::move (endGesture);

    // Reads the current value without writing it back, so attaching never changes the parameter.
    if (getValueHook != nullptr)
        value = sanitise (getValueHook());

    repaint();
}

void MsDelayForPhaseControl::setValue (float v)
{
    v = sanitise (v);

    // A drag that has not yet crossed a 0.01 step neither writes nor repaints.
    if (std::abs (v - value) <= sameValueTolerance)
        return;

    value = v;

    if (setValueHook != nullptr)
        setValueHook (v);

    repaint();
}

void MsDelayForPhaseControl::animateHoverTo (float target)
{
    // The glide starts from the current amount, so reversing mid-fade carries on from where it
    // was.
    hoverGlide.start (hoverAmount, target, kitMillisecondCounter());
}

void MsDelayForPhaseControl::closeWheelGesture()
{
    wheelGestureOpen = false;
    callEndGesture();
}

void MsDelayForPhaseControl::resetToZeroAsGesture()
{
    // Begin, write and end form one gesture in the host.
    callBeginGesture();
    setValue (0.0f);
    callEndGesture();
}

//==============================================================================
void MsDelayForPhaseControl::mouseEnter (const juce::MouseEvent&)
{
    animateHoverTo (1.0f);
}

void MsDelayForPhaseControl::mouseExit (const juce::MouseEvent&)
{
    animateHoverTo (0.0f);
}

void MsDelayForPhaseControl::mouseDown (const juce::MouseEvent& e)
{
    // A click during a wheel gesture closes that gesture first, so gestures never overlap.
    if (wheelGestureOpen)
        closeWheelGesture();

    // Refreshing from the parameter means the drag starts from the host's current value, not one
    // up to 33 ms stale.
    if (getValueHook != nullptr)
        value = sanitise (getValueHook());

    if (e.mods.isAltDown())
    {
        // Without a writer, Alt-click does nothing.
        if (setValueHook == nullptr)
            return;

        // A non-zero value is reset inside a gesture; an already-zero value is only set locally,
        // with no host call.
        if (std::abs (value) > sameValueTolerance)
        {
            resetToZeroAsGesture();
            return;
        }

        value = 0.0f;
        repaint();
        return;
    }

    dragStartValue = value;
    dragStartY = e.getPosition().y;
    // Shift at press time sets the scale for the whole drag: 750 px per full 6 ms normally, 6000
    // px when fine.
    dragPixels = e.mods.isShiftDown() ? finePixels : normalPixels;
    dragging = true;
    callBeginGesture();
    repaint();
}

void MsDelayForPhaseControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto pixels = dragStartY - e.getPosition().y;   // upwards raises the value
    // Computed from the press point rather than step by step, so rounding never accumulates; 25 px
    // up from 1.00 at 750 px gives 1.00 + 25 * 6 / 750 = 1.20.
    setValue (sanitise (dragStartValue + (float) pixels * maxDelayMs / (float) dragPixels));
}

void MsDelayForPhaseControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;

    // The final value goes out once more even when unchanged, so the host
    // records it inside the gesture.
    if (setValueHook != nullptr)
        setValueHook (sanitise (value));

    callEndGesture();
    repaint();
}

void MsDelayForPhaseControl::mouseDoubleClick (const juce::MouseEvent&)
{
    // Double-click always resets inside a gesture, even when the value is already 0.
    if (setValueHook != nullptr)
        resetToZeroAsGesture();
}

void MsDelayForPhaseControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (setValueHook == nullptr)
        return;

    // Only the sign of the wheel delta counts (zero counts as up), so each event moves one fixed
    // step; at 750 px, 1.00 + 0.008 rounds to 1.01.
    auto direction = wheel.deltaY >= 0.0f ? 1.0f : -1.0f;

    if (wheel.isReversed)
        direction = -direction;

    if (! wheelGestureOpen)
    {
        wheelGestureOpen = true;
        // The step size is fixed when the gesture opens, from the Shift state of its first event.
        wheelPixels = e.mods.isShiftDown() ? finePixels : normalPixels;
        callBeginGesture();
    }

    // Each event pushes the idle timeout back.
    lastWheelMs = kitMillisecondCounter();
    setValue (sanitise (value + direction * maxDelayMs / (float) wheelPixels));
}

bool MsDelayForPhaseControl::hitTest (int x, int y)
{
    // The whole rectangle is clickable, rounded corners included.
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

//==============================================================================
void MsDelayForPhaseControl::timerCallback()
{
    const auto now = kitMillisecondCounter();

    if (hoverGlide.isMoving())
    {
        hoverAmount = hoverGlide.amountAt (now);
        repaint();
    }

    // Unsigned subtraction gives the right elapsed time across a counter wrap; checked every 33
    // ms, the 250 ms timeout closes the gesture between 250 and about 283 ms after the last event.
    if (wheelGestureOpen && (juce::uint32) (now - lastWheelMs) > (juce::uint32) wheelGestureTimeoutMs)
        closeWheelGesture();

    // Polling pauses during the user's own gestures so a stale read cannot
    // overwrite what is being set.
    if (! dragging && ! wheelGestureOpen && getValueHook != nullptr)
    {
        const auto v = sanitise (getValueHook());

        // Changes smaller than pollTolerance are ignored, so an unchanged parameter causes no
        // repaints.
        if (std::abs (v - value) > pollTolerance)
        {
            value = v;
            repaint();
        }
    }
}

void MsDelayForPhaseControl::paint (juce::Graphics& g)
{
    // The displayed value is rounded again to 0.01, and that rounded value decides whether the
    // zero colours apply.
    const auto shown = (float) juce::roundToInt (value * 100.0f) * 0.01f;
    const auto atZero = std::abs (shown) <= sameValueTolerance;

    juce::Colour box;

    // The dragging colour overrides hover; otherwise hover blends each state's box colour toward
    // its hover colour.
    if (dragging)
        box = draggingBoxColour;
    else if (atZero)
        box = zeroBoxColour.interpolatedWith (zeroHoverColour, juce::jlimit (0.0f, 1.0f, hoverAmount));
    else
        box = valueBoxColour.interpolatedWith (valueHoverColour, juce::jlimit (0.0f, 1.0f, hoverAmount));

    g.setColour (box);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);

    const auto textFont = makeMontserratFont (15.0f);   // never static: the typeface must not outlive JUCE's shutdown
    // White text while dragging or at zero, black otherwise.
    g.setColour (dragging || atZero ? juce::Colour (0xffffffff) : juce::Colour (0xff000000));
    g.setFont (textFont);
    // Always two decimals, for example "1.20ms".
    g.drawText (juce::String (shown, 2) + "ms", getLocalBounds(), juce::Justification::centred, false);
}
