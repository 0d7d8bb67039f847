/*
 * Drives an InteractiveSlider's mouse handlers directly with synthetic events and checks how a
 * rotary knob turns drag distance into value change: a full range takes 500 pixels, or 4000 with
 * shift held. It also checks that pressing shift mid-drag rescales the whole distance from the
 * press, that a disabled knob ignores drags and double-clicks, and that no text box is shown. The
 * KnobDrag fixture holds one 80 x 80 knob in the range 0..1, set to 0.25, and a fixed press point.
 * Its helpers must run in the order press, dragBy, release.
 */
#include <gtest/gtest.h>

#include "KitTestHelpers.h"
#include "ui_kit/InteractiveSlider.h"

#include <vector>

namespace
{
    class KnobDrag : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setRange (0.0, 1.0);
            knob.setValue (0.25, juce::dontSendNotification);
            knob.setSize (80, 80);
        }

        void press()
        {
            // The press point is also given as the down position, so later drags measure their
            // offset from here.
            knob.mouseDown (kit_test::mouseEvent (knob, start, juce::ModifierKeys::leftButtonModifier, start));
        }

        void dragBy (juce::Point<float> delta, bool shift)
        {
            auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

            if (shift)
                mods = mods.withFlags (juce::ModifierKeys::shiftModifier);

            // Every drag reports the press point as its down position, so the delta is the whole
            // distance from the press, not a step from the previous drag.
            knob.mouseDrag (kit_test::mouseEvent (knob, start + delta, mods, start, true));
        }

        void release()
        {
            knob.mouseUp (kit_test::mouseEvent (knob, start, {}, start, true));
        }

        const juce::Point<float> start { 40.0f, 40.0f };
        InteractiveSlider knob;
    };
}

TEST_F (KnobDrag, FullRangeTakes500PixelsOr4000WithShift)
{
    // Right and up both turn the knob up (horizontal-vertical drag).
    struct Case { const char* label; juce::Point<float> delta; bool shift; double expectedChange; };
    const std::vector<Case> cases {
        { "250 px right",          { 250.0f, 0.0f },  false, 0.5 },
        { "250 px up",             { 0.0f, -250.0f }, false, 0.5 },
        { "250 px right, shift",   { 250.0f, 0.0f },  true,  0.5 / 8.0 },
        { "100 px left",           { -100.0f, 0.0f }, false, -0.2 },
        { "400 px down, shift",    { 0.0f, 400.0f },  true,  -0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The cases share one knob, so each starts again from 0.25.
        knob.setValue (0.25, juce::dontSendNotification);
        press();
        dragBy (c.delta, c.shift);
        // Example: 100 px left is -100 / 500 = -0.2, giving 0.05. jlimit clamps the expected value
        // to the knob's range.
        EXPECT_NEAR (knob.getValue(), juce::jlimit (0.0, 1.0, 0.25 + c.expectedChange), 1.0e-6);
        EXPECT_EQ (knob.getMouseDragSensitivity(), c.shift ? 4000 : 500);
        release();
    }
}

TEST_F (KnobDrag, ShiftMidDragRescalesTheWholeDistanceFromThePress)
{
    press();
    dragBy ({ 200.0f, 0.0f }, false);
    EXPECT_NEAR (knob.getValue(), 0.25 + 0.4, 1.0e-6);

    // The 240 px are rescaled at once: 240 / 4000 = 0.06, giving 0.31, not 0.65 plus a shifted
    // increment.
    dragBy ({ 240.0f, 0.0f }, true);
    EXPECT_NEAR (knob.getValue(), 0.25 + 240.0 / 4000.0, 1.0e-6);
    release();
}

TEST_F (KnobDrag, DisabledKnobIgnoresDragAndDoubleClick)
{
    knob.setDoubleClickReturnValue (true, 0.9);
    knob.setEnabled (false);

    press();
    dragBy ({ 250.0f, 0.0f }, true);
    release();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
    EXPECT_EQ (knob.getMouseDragSensitivity(), 4000);  // still chosen, just not used

    // The final argument is a click count of 2, making this a double-click event.
    knob.mouseDoubleClick (kit_test::mouseEvent (knob, start, juce::ModifierKeys::leftButtonModifier, start, false, 2));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);

    knob.setEnabled (true);
    knob.mouseDoubleClick (kit_test::mouseEvent (knob, start, juce::ModifierKeys::leftButtonModifier, start, false, 2));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.9);
}

TEST (InteractiveSlider, ShowsNoTextBox)
{
    InteractiveSlider knob;
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getTextBoxWidth(), 0);
    EXPECT_EQ (knob.getTextBoxHeight(), 0);
}
