/*
 * Checks IOVerticalSlider without a window. It calls the fader's mouse handlers with made-up
 * events, calls timerCallback by hand, and overrides the kit clock, so no real time passes. It
 * covers the layout geometry, hit testing, press, drag and fine-drag values, the value text hold
 * and fade, zero-sign stripping, and the thumb position. The GainFader fixture is a 40 by 200
 * fader over -30 to 30 with a thumb height of 16. press records the press point so that drag and
 * release can report it as the mouse-down position.
 */
#include "WidgetTestSupport.h"

#include "ui_kit/IOVerticalSlider.h"

#include <cmath>

using zevra_test::mouseEventAt;
using zevra_test::leftButton;

namespace
{
    struct GainFader : public ::testing::Test
    {
        GainFader()
        {
            // A range of 60 over a 110 px track, as worked out in
            // ReferenceSizeGivesTheDocumentedTrack. One pixel of plain drag is therefore about
            // 0.545 of the value.
            fader.setRange (-30.0, 30.0, 0.01);
            fader.setValue (0.0, juce::dontSendNotification);
            fader.setThumbHeight (16);
            fader.setBounds (0, 0, 40, 200);
        }

        void press (float y, int extraMods = 0)
        {
            // The last argument is the mouse-down position; for a press it is the pointer itself.
            fader.mouseDown (mouseEventAt (fader, { 20.0f, y }, leftButton (extraMods), { 20.0f, y }));
            downY = y;
        }

        void drag (float y, int extraMods = 0)
        {
            // Each drag reports the point stored by press as its mouse-down position, as a real
            // drag would.
            fader.mouseDrag (mouseEventAt (fader, { 20.0f, y }, leftButton (extraMods), { 20.0f, downY }, 1, true));
        }

        void release (float y)
        {
            // No buttons are held in the release event.
            fader.mouseUp (mouseEventAt (fader, { 20.0f, y }, juce::ModifierKeys(), { 20.0f, downY }));
        }

        IOVerticalSlider fader { "IN" };
        float downY = 0.0f;
    };
}

TEST (IOVerticalSliderGeometry, ReferenceSizeGivesTheDocumentedTrack)
{
    // Reference size: 40 wide, 200 high, thumb height 16.
    const auto g = IOVerticalSlider::Geometry::compute (40, 200, 16);

    EXPECT_EQ (g.labelHeight, 60);
    // The track area is what remains under the 60 px label: 200 - 60 = 140.
    EXPECT_EQ (g.trackAreaHeight, 140);
    EXPECT_EQ (g.thumbRadius, 14);
    EXPECT_EQ (g.trackTop, 14);
    EXPECT_EQ (g.bottomMargin, 16);
    // The track length is the track area minus trackTop and bottomMargin: 140 - 14 - 16 = 110, so
    // the track runs from y 14 to y 124.
    EXPECT_EQ (g.trackLength, 110);
    EXPECT_EQ (g.sliderBounds, juce::Rectangle<int> (0, 14, 40, 110));
    // The hit area spans the track plus one thumb radius on each side: 14 - 14 = 0 to 124 + 14 =
    // 138.
    EXPECT_EQ (g.hitArea, juce::Rectangle<int> (0, 0, 40, 138));
    EXPECT_FLOAT_EQ (g.thumbDiameter, 24.0f);
    EXPECT_FLOAT_EQ (g.thumbCentreX, 20.0f);
    // The text box is 60 wide and centred on x 20, so it starts at x -10. It begins at y 124,
    // where the track ends.
    EXPECT_EQ (g.textBox, juce::Rectangle<int> (-10, 124, 60, 60));
}

TEST (IOVerticalSliderGeometry, ShortFaderIsAllTextAreaWithoutTravel)
{
    // At 50 px high the label takes the whole height, so the fader has no track and no travel.
    const auto g = IOVerticalSlider::Geometry::compute (40, 50, 16);

    EXPECT_EQ (g.labelHeight, 50);
    EXPECT_EQ (g.trackAreaHeight, 0);
    EXPECT_EQ (g.trackTop, 0);
    EXPECT_EQ (g.trackLength, 0);
    // With no track, the hit area is only the thumb radius on either side of y 0: -14 to 14.
    EXPECT_EQ (g.hitArea, juce::Rectangle<int> (0, -14, 40, 28));
}

TEST_F (GainFader, HitAreaCoversTheTrackPlusThumbRadiusOnly)
{
    EXPECT_TRUE (fader.hitTest (0, 0));
    // (39, 137) is the last pixel inside the 40 by 138 hit area.
    EXPECT_TRUE (fader.hitTest (39, 137));
    EXPECT_FALSE (fader.hitTest (20, 138));   // the text area passes clicks on
    EXPECT_FALSE (fader.hitTest (40, 50));    // beyond the width
    EXPECT_FALSE (fader.hitTest (20, -1));
}

TEST_F (GainFader, LayoutGivenToTheFrameworkMatchesTheGeometry)
{
    // The look-and-feel's layout for the fader uses the geometry's slider bounds and an empty text
    // box, so the fader draws its value text itself.
    auto layout = fader.getLookAndFeel().getSliderLayout (fader);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 14, 40, 110));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());
    EXPECT_EQ (fader.getLookAndFeel().getSliderThumbRadius (fader), 14);

    juce::Slider other;
    other.setSliderStyle (juce::Slider::LinearHorizontal);
    other.setBounds (0, 0, 100, 30);
    // Other sliders get a thumb radius from their own size: 12 at 30 px high, 5 at 10 px high.
    // Their layout bounds are the whole slider.
    EXPECT_EQ (fader.getLookAndFeel().getSliderThumbRadius (other), 12);
    EXPECT_EQ (fader.getLookAndFeel().getSliderLayout (other).sliderBounds, juce::Rectangle<int> (0, 0, 100, 30));
    other.setBounds (0, 0, 100, 10);
    EXPECT_EQ (fader.getLookAndFeel().getSliderThumbRadius (other), 5);
}

TEST_F (GainFader, PlainPressSnapsAndDragFollowsThePointerWithinTheTrack)
{
    struct Case { float y; double expected; };
    // A plain press jumps to the value under the pointer. y 14 is the top of the track (30), 69 is
    // the middle (0) and 124 is the end (-30). Presses above or below the track clamp to the range
    // ends.
    const Case cases[] = { { 14.0f, 30.0 }, { 69.0f, 0.0 }, { 124.0f, -30.0 }, { 0.0f, 30.0 }, { 190.0f, -30.0 } };

    for (const auto& c : cases)
    {
        press (c.y);
        EXPECT_NEAR (fader.getValue(), c.expected, 1.0e-9) << "press at y " << c.y;
        release (c.y);
    }

    press (124.0f);
    // 27.5 px is a quarter of the 110 px travel, so the value is 30 - 60 / 4 = 15.
    drag (14.0f + 27.5f);   // a quarter of the travel below the top
    EXPECT_NEAR (fader.getValue(), 15.0, 1.0e-9);
    release (41.5f);
}

TEST_F (GainFader, ShiftPressKeepsTheValueAndDragsFinely)
{
    fader.setValue (0.0);
    // A shift press leaves the value where it was, instead of jumping to the pointer.
    press (30.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_DOUBLE_EQ (fader.getValue(), 0.0);

    // Moving 40 px up out of 4000 px for the whole 60 range gives 40 / 4000 * 60 = 0.6.
    drag (30.0f - 40.0f, juce::ModifierKeys::shiftModifier);   // 40 px of 4000 for the whole 60 dB
    EXPECT_NEAR (fader.getValue(), 0.6, 1.0e-9);
    release (-10.0f);

    // Shift mode lasts only for that gesture. The next plain press at the track middle sets 0
    // again.
    press (69.0f);   // the next plain press snaps again
    EXPECT_NEAR (fader.getValue(), 0.0, 1.0e-9);
    release (69.0f);
}

TEST (IOVerticalSliderNoTravel, PressesAndDragsNeverProduceANonFiniteValue)
{
    IOVerticalSlider fader ("OUT");
    fader.setRange (-30.0, 30.0, 0.01);
    fader.setValue (3.0, juce::dontSendNotification);
    // The 50 px height leaves the fader no track, as in ShortFaderIsAllTextAreaWithoutTravel.
    fader.setBounds (0, 0, 40, 50);   // below 60 px: no travel at all

    int notifications = 0;
    bool sawNonFinite = false;
    fader.onValueChange = [&]
    {
        ++notifications;
        sawNonFinite = sawNonFinite || ! std::isfinite (fader.getValue());
    };

    // Each loop runs a press, a 1 px drag and a release at points on and just above the fader.
    for (const auto y : { 0.0f, 5.0f, -3.0f })
    {
        fader.mouseDown (mouseEventAt (fader, { 20.0f, y }, leftButton(), { 20.0f, y }));
        fader.mouseDrag (mouseEventAt (fader, { 20.0f, y + 1.0f }, leftButton(), { 20.0f, y }, 1, true));
        fader.mouseUp (mouseEventAt (fader, { 20.0f, y + 1.0f }, juce::ModifierKeys(), { 20.0f, y }));
    }

    EXPECT_FALSE (sawNonFinite);
    // With no travel, none of these gestures may change the value, so onValueChange never fires.
    EXPECT_EQ (notifications, 0);
    EXPECT_DOUBLE_EQ (fader.getValue(), 3.0);
    EXPECT_TRUE (fader.isShowingValue());   // the press still shows the value

    // snapValue gives back the current value, 3, when the proposed value is NaN or infinite.
    EXPECT_DOUBLE_EQ (fader.snapValue (std::nan (""), juce::Slider::absoluteDrag), 3.0);
    EXPECT_DOUBLE_EQ (fader.snapValue (HUGE_VAL, juce::Slider::absoluteDrag), 3.0);
}

TEST_F (GainFader, ValueTextHoldsThenFadesAndTheLabelReturns)
{
    // A fixed clock at 50000 ms; the timeline below is given as offsets from it.
    ScopedKitClockOverride clock (50000);
    fader.textFromValueFunction = [] (double v) { return juce::String (v, 2) + " dB"; };

    EXPECT_EQ (fader.getDisplayedText(), "IN");
    press (69.0f);
    EXPECT_TRUE (fader.isShowingValue());
    EXPECT_EQ (fader.getDisplayedText(), "0.00 dB");
    EXPECT_FALSE (fader.isFadeTimerRunning());

    release (69.0f);
    // Release starts stage 1, the hold, and starts the fade timer.
    EXPECT_EQ (fader.getFadeStage(), 1);
    EXPECT_TRUE (fader.isFadeTimerRunning());

    struct Step { juce::uint32 atMs; int stage; bool showingValue; float alpha; };
    // A 1500 ms hold at full opacity is followed by a 250 ms fade-out of the value, so alpha is
    // 0.5 at 1625. Then comes a 250 ms fade-in of the label, which is at 0.5 at 1875 and finishes
    // at 2000 with stage 0.
    const Step timeline[] = {
        { 16,   1, true,  1.0f },
        { 1499, 1, true,  1.0f },
        { 1500, 2, true,  1.0f },   // the fade-out starts here
        { 1625, 2, true,  0.5f },
        { 1750, 3, false, 0.0f },   // value gone, label starts
        { 1875, 3, false, 0.5f },
        { 2000, 0, false, 1.0f },   // label back at full opacity
    };

    for (const auto& s : timeline)
    {
        clock.setTime (50000 + s.atMs);
        // Called by hand after each clock change, so each step sees exactly the time in the table.
        fader.timerCallback();
        EXPECT_EQ (fader.getFadeStage(), s.stage) << s.atMs << " ms";
        EXPECT_EQ (fader.isShowingValue(), s.showingValue) << s.atMs << " ms";
        EXPECT_NEAR (fader.getTextAlpha(), s.alpha, 1.0e-6) << s.atMs << " ms";
    }

    EXPECT_FALSE (fader.isFadeTimerRunning());
    EXPECT_EQ (fader.getDisplayedText(), "IN");
}

TEST_F (GainFader, SixteenMillisecondTicksKeepTheValueForAtLeastHoldTime)
{
    ScopedKitClockOverride clock (7000);
    press (69.0f);
    release (69.0f);

    juce::uint32 valueGoneAt = 0, labelBackAt = 0;

    // Ticks every 16 ms, like a real timer, and stops once the label is back or 2400 ms have
    // passed.
    for (juce::uint32 t = 16; t <= 2400 && labelBackAt == 0; t += 16)
    {
        clock.setTime (7000 + t);
        fader.timerCallback();

        if (t < 1500)
        {
            ASSERT_FLOAT_EQ (fader.getTextAlpha(), 1.0f) << t;
        }

        if (valueGoneAt == 0 && ! fader.isShowingValue())
            valueGoneAt = t;

        if (fader.getFadeStage() == 0)
            labelBackAt = t;
    }

    // With 16 ms ticks, the value may disappear up to two ticks after 1750 and the label may
    // return up to three ticks after 2000, but neither may happen early.
    EXPECT_GE (valueGoneAt, 1750u);
    EXPECT_LT (valueGoneAt, 1750u + 32u);
    EXPECT_GE (labelBackAt, 2000u);
    EXPECT_LT (labelBackAt, 2000u + 48u);
}

TEST_F (GainFader, PressDuringTheFadeShowsTheValueAgainAtFullOpacity)
{
    ScopedKitClockOverride clock (1000);
    press (69.0f);
    release (69.0f);
    // 1700 ms is partway through the value fade-out, so alpha is already below 1.
    clock.setTime (1000 + 1500);
    fader.timerCallback();
    clock.setTime (1000 + 1700);
    fader.timerCallback();
    ASSERT_LT (fader.getTextAlpha(), 1.0f);

    // A new press cancels the fade completely: stage 0, full opacity and timer stopped.
    press (69.0f);
    EXPECT_EQ (fader.getFadeStage(), 0);
    EXPECT_TRUE (fader.isShowingValue());
    EXPECT_FLOAT_EQ (fader.getTextAlpha(), 1.0f);
    EXPECT_FALSE (fader.isFadeTimerRunning());
    release (69.0f);
}

TEST_F (GainFader, AutomationOnlyRepaintsAndKeepsTheLabel)
{
    // A value change that is not a press or drag only repaints; the label stays and no fade
    // begins.
    fader.setValue (12.0);
    EXPECT_FALSE (fader.isShowingValue());
    EXPECT_EQ (fader.getFadeStage(), 0);
}

TEST (IOVerticalSliderText, StripMinusZeroOnlyDropsTheSignOfAZero)
{
    struct Case { const char* in; const char* out; };
    // The minus is dropped only when every digit is a zero, with either a dot or a comma as the
    // separator. "-.0", a lone "-" and an empty string pass through unchanged.
    const Case cases[] = {
        { "-0.00 dB", "0.00 dB" },
        { "-0,00 dB", "0,00 dB" },
        { "-0", "0" },
        { "-0.01 dB", "-0.01 dB" },
        { "-0.50 dB", "-0.50 dB" },
        { "-.0", "-.0" },
        { "-5", "-5" },
        { "0.00 dB", "0.00 dB" },
        { "-", "-" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (IOVerticalSlider::stripMinusZero (c.in), juce::String (c.out)) << c.in;
}

TEST_F (GainFader, ThumbSitsAtTheTopForMaximumAndAtTheTrackEndForMinimum)
{
    // White thumb of diameter 24 on a transparent background: probe the centre rows.
    auto thumbRowAt = [this] (double value)
    {
        // The value is set without a notification, so no fade or value text is started before
        // painting.
        fader.setValue (value, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 40, 200, true);
        juce::Graphics g (image);
        fader.paint (g);
        // The thumb's centre row is checked at x 20: row 14, the top of the track, for the
        // maximum, and row 124, the track end, for the minimum.
        return image.getPixelAt (20, value > 0 ? 14 : 124);
    };

    // 0xffffffff is opaque white, meaning the thumb covers the probed pixel.
    EXPECT_EQ (thumbRowAt (30.0).getARGB(), 0xffffffffu);
    EXPECT_EQ (thumbRowAt (-30.0).getARGB(), 0xffffffffu);
}
