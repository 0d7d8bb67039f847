/*
 * These tests drive MsDelayForPhaseControl directly, calling its mouse handlers and timerCallback
 * by hand. RecordingParameter is wired in as its read, write, begin and end hooks, so a test can
 * compare the exact hook sequence. ScopedKitClockOverride starts the clock at 30000 ms and tests
 * advance it themselves. That makes the wheel-gesture timeout and the hover glide deterministic,
 * with no real timer running. Values are milliseconds clamped to 0..6 and rounded to hundredths.
 * The tests expect each begin to be closed by one end, whether by release, press, timeout or
 * destruction.
 */
#include "WidgetTestSupport.h"

#include "ui_kit/MsDelayForPhaseControl.h"

#include <limits>
#include <memory>
#include <vector>

using zevra_test::mouseEventAt;
using zevra_test::leftButton;
using zevra_test::wheel;

namespace
{
    /** Stands in for the parameter: records every hook call in order. */
    struct RecordingParameter
    {
        std::vector<juce::String> calls;
        float stored = 0.0f;

        void connect (MsDelayForPhaseControl& control)
        {
            // The hooks are passed in the order read, write, begin, end; the write hook logs the
            // value with two decimals, so 1.0 is recorded as "set 1.00".
            control.setCallbacks ([this] { return stored; },
                                  [this] (float v) { stored = v; calls.push_back ("set " + juce::String (v, 2)); },
                                  [this] { calls.push_back ("begin"); },
                                  [this] { calls.push_back ("end"); });
            // The log is cleared so that any hook calls made while connecting do not appear in the
            // expected sequences.
            calls.clear();
        }
    };

    using Calls = std::vector<juce::String>;

    struct DelayControl : public ::testing::Test
    {
        DelayControl()
        {
            control = std::make_unique<MsDelayForPhaseControl>();
            control->setBounds (0, 0, 80, 30);
            parameter.connect (*control);
        }

        void press (int y, int mods = 0)
        {
            control->mouseDown (mouseEventAt (*control, { 40.0f, (float) y }, leftButton (mods), { 40.0f, (float) y }));
            downY = y;
        }

        void dragTo (int y)
        {
            // Each drag event carries the original press position as its mouse-down point, so the
            // control can measure the distance from the press.
            control->mouseDrag (mouseEventAt (*control, { 40.0f, (float) y }, leftButton(), { 40.0f, (float) downY }, 1, true));
        }

        void release()
        {
            control->mouseUp (mouseEventAt (*control, { 40.0f, (float) downY }, juce::ModifierKeys()));
        }

        void turnWheel (float deltaY, int mods = 0, float deltaX = 0.0f, bool reversed = false)
        {
            control->mouseWheelMove (mouseEventAt (*control, { 40.0f, 15.0f }, juce::ModifierKeys (mods)),
                                     wheel (deltaY, deltaX, reversed));
        }

        // The frozen clock starts at 30000 ms; the hover test sets absolute times relative to
        // this.
        ScopedKitClockOverride clock { 30000 };
        RecordingParameter parameter;
        std::unique_ptr<MsDelayForPhaseControl> control;
        int downY = 0;
    };
}

TEST (MsDelayForPhaseSanitise, ClampsRoundsToHundredthsAndRefusesNonFinite)
{
    struct Case { float in; float out; };
    // Examples: 1.236 rounds to 1.24 and 1.234 to 1.23, 0.008 to 0.01 and 0.001 to 0. 7.0 clamps
    // to 6.0, NaN becomes 0, and +infinity gives 6.
    const Case cases[] = {
        { 1.25f, 1.25f }, { 1.236f, 1.24f }, { 1.234f, 1.23f }, { 0.008f, 0.01f }, { 0.001f, 0.0f },
        { 7.0f, 6.0f }, { 6.004f, 6.0f }, { -1.0f, 0.0f }, { -0.004f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 6.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (MsDelayForPhaseControl::sanitise (c.in), c.out, 1.0e-6f) << c.in;
}

TEST_F (DelayControl, DragUpOneHundredTwentyFivePixelsGivesOneMillisecond)
{
    press (100);
    // 125 px up gives 1 ms, so a plain drag moves 0.008 ms per pixel.
    dragTo (100 - 125);
    EXPECT_TRUE (control->isDragging());
    release();

    // 1.00 is written twice before end, so the drag path writes even when the value has not
    // changed.
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 1.00", "set 1.00", "end" }));
    EXPECT_FLOAT_EQ (control->getValue(), 1.0f);
    EXPECT_FALSE (control->isDragging());
}

TEST_F (DelayControl, ShiftDragIsFineAndFarDragsClamp)
{
    press (500, juce::ModifierKeys::shiftModifier);
    // Shift makes 10 px give 0.01 ms, so fine drags move 0.001 ms per pixel; 1000 px gives 1 ms.
    dragTo (490);
    EXPECT_NEAR (parameter.stored, 0.01f, 1.0e-6f);
    dragTo (500 - 1000);
    EXPECT_NEAR (parameter.stored, 1.0f, 1.0e-6f);
    // Drags far beyond the range clamp to 6 upward and 0 downward.
    dragTo (-100000);
    EXPECT_NEAR (parameter.stored, 6.0f, 1.0e-6f);
    dragTo (100000);
    EXPECT_NEAR (parameter.stored, 0.0f, 1.0e-6f);
    release();
    EXPECT_EQ (parameter.calls.front(), "begin");
    EXPECT_EQ (parameter.calls.back(), "end");
}

TEST_F (DelayControl, WheelOpensAGestureThatClosesAfterTwoHundredFiftyIdleMilliseconds)
{
    turnWheel (0.1f);
    clock.advance (100);
    turnWheel (0.1f);
    // Each wheel event moves one hundredth step; the begin is sent only on the first event of the
    // gesture.
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 0.01", "set 0.02" }));
    EXPECT_TRUE (control->isWheelGestureOpen());

    // The gesture closes only after more than 250 ms idle: 250 keeps it open, 251 closes it.
    clock.advance (250);   // exactly the timeout: still open
    control->timerCallback();
    EXPECT_TRUE (control->isWheelGestureOpen());

    clock.advance (1);
    control->timerCallback();
    EXPECT_FALSE (control->isWheelGestureOpen());
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 0.01", "set 0.02", "end" }));
}

TEST_F (DelayControl, WheelDirectionAndFineSteps)
{
    parameter.stored = 2.0f;
    // The timer polls the read hook and shows its value when no gesture is open.
    control->timerCallback();   // picks up the stored value
    parameter.calls.clear();

    turnWheel (-0.3f);                                   // down
    EXPECT_NEAR (parameter.stored, 1.99f, 1.0e-6f);
    turnWheel (0.0f, 0, 0.5f);                           // horizontal only counts as up
    EXPECT_NEAR (parameter.stored, 2.0f, 1.0e-6f);
    turnWheel (0.3f, 0, 0.0f, true);                     // reversed
    EXPECT_NEAR (parameter.stored, 1.99f, 1.0e-6f);

    // 300 ms idle closes the earlier wheel gesture, so the shift step below opens a new one.
    clock.advance (300);
    control->timerCallback();
    parameter.calls.clear();

    turnWheel (0.3f, juce::ModifierKeys::shiftModifier); // 0.001 ms rounds back to the grid
    // A shift wheel step of 0.001 ms rounds back to 1.99, so begin is sent but no write follows.
    EXPECT_EQ (parameter.calls, (Calls { "begin" }));
    EXPECT_NEAR (control->getValue(), 1.99f, 1.0e-6f);
}

TEST_F (DelayControl, PressClosesAnOpenWheelGestureFirst)
{
    turnWheel (0.1f);
    press (10);
    // The press closes the open wheel gesture with end before opening its own drag gesture.
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 0.01", "end", "begin" }));
    release();
}

TEST_F (DelayControl, AltClickResetsAsAGestureOfItsOwnOnlyWhenNotZero)
{
    press (10, juce::ModifierKeys::altModifier);
    // The value is already 0, so Alt-click sends nothing, not even begin.
    EXPECT_TRUE (parameter.calls.empty());

    // The stored value changes without a timer poll, yet the reset still fires, so the zero check
    // goes by the hooked value and not only the shown one.
    parameter.stored = 2.5f;
    press (10, juce::ModifierKeys::altModifier);
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 0.00", "end" }));
    EXPECT_FALSE (control->isDragging());
}

TEST_F (DelayControl, DoubleClickResetsToZero)
{
    parameter.stored = 4.2f;
    control->timerCallback();
    control->mouseDoubleClick (mouseEventAt (*control, { 40.0f, 15.0f }));
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 0.00", "end" }));
    EXPECT_FLOAT_EQ (control->getValue(), 0.0f);
}

TEST_F (DelayControl, PollingShowsAutomationExceptDuringGestures)
{
    struct Case { float stored; float shown; };
    // Polling sanitises what it reads: 7 shows as 6, -1 and NaN as 0.
    const Case cases[] = { { 3.0f, 3.0f }, { 7.0f, 6.0f }, { -1.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    for (const auto& c : cases)
    {
        control->setValue (1.0f);
        parameter.stored = c.stored;
        control->timerCallback();
        EXPECT_FLOAT_EQ (control->getValue(), c.shown) << c.stored;
    }

    parameter.stored = 0.5f;
    control->timerCallback();
    press (10);
    parameter.stored = 5.0f;   // a stale read while dragging must not win
    control->timerCallback();
    // The press opened a gesture, so the poll keeps the shown 0.5 and ignores the stored 5.
    EXPECT_FLOAT_EQ (control->getValue(), 0.5f);
    release();
}

TEST_F (DelayControl, SettingTheSameValueCallsNoHook)
{
    control->setValue (2.0f);
    parameter.calls.clear();
    // Both values round to 2.00, the current value, so no hook is called.
    control->setValue (2.0000005f);
    control->setValue (2.001f);   // rounds to 2.00
    EXPECT_TRUE (parameter.calls.empty());
}

TEST_F (DelayControl, WithoutAWriteHookWheelAndResetsDoNothing)
{
    MsDelayForPhaseControl readOnly;
    std::vector<juce::String> calls;
    // No write hook is given, so wheel, Alt-click and double-click must not even open a gesture.
    readOnly.setCallbacks ([] { return 2.0f; }, {}, [&] { calls.push_back ("begin"); }, [&] { calls.push_back ("end"); });

    readOnly.mouseWheelMove (mouseEventAt (readOnly, { 1.0f, 1.0f }, juce::ModifierKeys()), wheel (1.0f));
    readOnly.mouseDown (mouseEventAt (readOnly, { 1.0f, 1.0f }, leftButton (juce::ModifierKeys::altModifier)));
    readOnly.mouseDoubleClick (mouseEventAt (readOnly, { 1.0f, 1.0f }));
    EXPECT_TRUE (calls.empty());
}

TEST_F (DelayControl, DestroyedMidDragClosesTheGesture)
{
    press (100);
    dragTo (50);
    // Destruction in mid-drag sends exactly one closing end.
    control.reset();
    ASSERT_FALSE (parameter.calls.empty());
    EXPECT_EQ (parameter.calls.front(), "begin");
    EXPECT_EQ (parameter.calls.back(), "end");
    EXPECT_EQ (std::count (parameter.calls.begin(), parameter.calls.end(), "end"), 1);
}

TEST_F (DelayControl, DestroyedWithinTheWheelTimeoutClosesTheGesture)
{
    turnWheel (0.1f);
    control.reset();
    // The wheel gesture is still inside its idle timeout when the control is destroyed;
    // destruction closes it.
    EXPECT_EQ (parameter.calls, (Calls { "begin", "set 0.01", "end" }));
}

TEST_F (DelayControl, PaintsTheValueWithTwoDecimalsDarkAtZeroAndLightOtherwise)
{
    auto centrePixel = [this]
    {
        juce::Image image (juce::Image::ARGB, 80, 30, true);
        juce::Graphics g (image);
        control->paint (g);
        return image.getPixelAt (2, 15);   // inside the box, away from the text
    };

    // The fill at value 0; a nonzero value and then a press each change the sampled fill.
    EXPECT_EQ (centrePixel().getARGB(), 0xff2d2d2du);
    control->setValue (1.25f);
    EXPECT_EQ (centrePixel().getARGB(), 0xffe6e7e8u);
    press (10);
    EXPECT_EQ (centrePixel().getARGB(), 0xff4c4c4cu);
    release();
}

TEST_F (DelayControl, HoverGlidesOverOneHundredFiftyMillisecondsOnTheControlsTimer)
{
    control->mouseEnter (mouseEventAt (*control, { 40.0f, 15.0f }, juce::ModifierKeys()));

    struct Step { juce::uint32 ms; float amount; };
    // The glide is linear: 75 of 150 ms gives 0.5, and it stays at 1 from 150 ms on.
    const Step steps[] = { { 0, 0.0f }, { 75, 0.5f }, { 150, 1.0f }, { 300, 1.0f } };

    for (const auto& s : steps)
    {
        clock.setTime (30000 + s.ms);
        control->timerCallback();
        EXPECT_NEAR (control->getHoverAmount(), s.amount, 1.0e-6f) << s.ms;
    }

    // After exit a full 150 ms brings hover back to 0. Hovering never calls a parameter hook.
    control->mouseExit (mouseEventAt (*control, { 200.0f, 15.0f }, juce::ModifierKeys()));
    clock.advance (150);
    control->timerCallback();
    EXPECT_FLOAT_EQ (control->getHoverAmount(), 0.0f);
    EXPECT_TRUE (parameter.calls.empty());
}
