#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/HoverGlide.h"

#include <functional>

//==============================================================================
/** The small box that shows and edits the phase-alignment delay (0..6 ms in
    0.01 ms steps).

    It is not bound to its parameter by an attachment: the owner hands it four
    functions (read, write, begin gesture, end gesture) and the control polls
    the value on its own 33 ms timer so automation and preset loads show up.
    Vertical drag and the mouse wheel change it (Shift for fine steps); Alt-click
    and double-click return it to 0, each as a gesture of its own. A wheel
    gesture closes 250 ms after the last wheel event. Message thread only.
*/
class MsDelayForPhaseControl : public juce::Component,
                               private juce::Timer
{
public:
    MsDelayForPhaseControl();
    ~MsDelayForPhaseControl() override;

    void setCallbacks (std::function<float()> getValue,
                       std::function<void (float)> setValue,
                       std::function<void()> beginGesture,
                       std::function<void()> endGesture);

    /** Sanitises v and, when it differs from the shown value, shows and writes it. */
    void setValue (float v);
    float getValue() const noexcept                     { return value; }

    /** Clamp to 0..6, round to 0.01 (halves away from zero); non-finite gives 0. */
    static float sanitise (float x) noexcept;

    void animateHoverTo (float target);

    bool isDragging() const noexcept                    { return dragging; }
    bool isWheelGestureOpen() const noexcept            { return wheelGestureOpen; }
    float getHoverAmount() const noexcept               { return hoverAmount; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Hover glide, wheel-gesture timeout and polling; runs every 33 ms. */
    void timerCallback() override;

private:
    void closeWheelGesture();
    void callBeginGesture()     { if (beginGestureHook != nullptr) beginGestureHook(); }
    void callEndGesture()       { if (endGestureHook != nullptr) endGestureHook(); }
    void resetToZeroAsGesture();

    std::function<float()> getValueHook;
    std::function<void (float)> setValueHook;
    std::function<void()> beginGestureHook;
    std::function<void()> endGestureHook;

    float value = 0.0f;
    bool dragging = false;
    float hoverAmount = 0.0f;
    HoverGlide hoverGlide { kHoverGlideMs, HoverGlide::Curve::smoothstep };
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    int dragPixels = 750;
    bool wheelGestureOpen = false;
    juce::uint32 lastWheelMs = 0;
    int wheelPixels = 750;
    int wheelGestureTimeoutMs = 250;
    int normalPixels = 750;
    int finePixels = 6000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MsDelayForPhaseControl)
};
