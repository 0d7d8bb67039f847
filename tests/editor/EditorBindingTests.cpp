/*
 * Checks that the editor's controls and their parameters follow each other in both directions. A
 * change made on a control must reach its parameter at once, and a value set from another thread
 * must reach the control once the message loop has been pumped. The second fixture drives the mix
 * knob's small label controller by hand: it moves the fixture's clock and then calls the
 * controller's timer callback directly. That lets the cross-fade between the name and value
 * labels, and the delayed return to the name, be checked to the millisecond, including across a
 * counter wrap and after the window is gone.
 */
#include "EditorFixture.h"
#include "../ui_kit_widgets/WidgetTestSupport.h"

using namespace zevra_test;

using EditorBindingTest = EditorFixture;

namespace
{
    // Converts the normalised 0..1 value the host sees back into the parameter's own units (dB,
    // Hz, percent), so expectations can be written in the numbers the controls show.
    float realValue (juce::RangedAudioParameter& p)
    {
        return p.convertFrom0to1 (p.getValue());
    }
}

TEST_F (EditorBindingTest, KnobsAndFadersMoveTheirParametersAndFollowAutomation)
{
    auto& e = *editor;

    // Each row gives a control, its parameter id, a value to set as though dragged, a value to
    // automate to, and the double-click return value expected. All values are in real units and
    // are compared within 0.5, so small rounding by the slider or parameter still passes.
    const struct { juce::Slider* slider; const char* id; double dragTo; float automateTo; double defaultValue; } table[] = {
        { &e.driveKnob,    "zevraDrive", 7.5,   2.0f,    5.0 },
        { &e.levelKnob,    "zevraLevel", -6.0,  12.0f,   0.0 },
        { &e.inputSlider,  "inputGain",  3.0,   -12.0f,  0.0 },
        { &e.outputSlider, "outputGain", -3.0,  6.0f,    0.0 },
        { &e.hpfKnob,      "hpfHz",      250.0, 1000.0f, 10.0 },
        { &e.mixKnob,      "globalMix",  57.0,  25.0f,   100.0 },
        { &e.lpfKnob,      "lpfHz",      8000.0, 3000.0f, 20000.0 },
    };

    for (const auto& row : table)
    {
        auto& p = parameter (row.id);

        // A synchronous notification makes the attachment write the parameter before the next line
        // reads it back.
        row.slider->setValue (row.dragTo, juce::sendNotificationSync);
        EXPECT_NEAR (realValue (p), row.dragTo, 0.5) << row.id;

        // The value is written as it would come from the host's thread. pumpUntil keeps handling
        // messages until the slider follows. Because this is an ASSERT, a row that never follows
        // ends the whole test rather than only that row.
        setFromOtherThread (row.id, p.convertTo0to1 (row.automateTo));
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (row.slider->getValue() - row.automateTo) < 0.5; })) << row.id;

        // The input and output sliders are left out of the double-click check. Every other control
        // must return to its listed default, for example mix to 100 and the low-pass to 20000.
        if (row.slider != &e.inputSlider && row.slider != &e.outputSlider)
        {
            EXPECT_TRUE (row.slider->isDoubleClickReturnEnabled()) << row.id;
            EXPECT_NEAR (row.slider->getDoubleClickReturnValue(), row.defaultValue, 1e-3) << row.id;
        }
    }
}

TEST_F (EditorBindingTest, SwitchesAndPanelButtonsMoveTheirParametersAndFollowAutomation)
{
    auto& e = *editor;

    const struct { juce::Button* button; const char* id; } table[] = {
        { &e.modeSwitch,            "zevraSwitch" },
        { &e.bypassSwitch,          "bypassOn" },
        { &e.phaseFlipButton,       "wetPolarity" },
        { &e.filterPlacementButton, "filterButton" },
        { &e.channelModeButton,     "channelMode" },
    };

    for (const auto& row : table)
    {
        auto& p = parameter (row.id);
        // The state is read as "above 0.5 normalised", so each row works whichever state its
        // parameter starts in.
        const auto wasOn = p.getValue() > 0.5f;

        // Flips the button away from the parameter's state and checks that the parameter follows
        // at once. Automation then sets the original value back, and the button must follow it.
        row.button->setToggleState (! wasOn, juce::sendNotificationSync);
        EXPECT_EQ (p.getValue() > 0.5f, ! wasOn) << row.id;

        setFromOtherThread (row.id, wasOn ? 1.0f : 0.0f);
        ASSERT_TRUE (pumpUntil ([&] { return row.button->getToggleState() == wasOn; })) << row.id;
    }

    // The limiter button has no attachment: clicks step the choice themselves.
    EXPECT_FALSE (e.limiterModeButton.getClickingTogglesState());
}

TEST_F (EditorBindingTest, PhaseDelayControlWritesAndReadsItsParameter)
{
    auto& p = parameter ("msDelayForPhase");

    // The delay control is set and read in milliseconds; realValue turns the parameter back into
    // the same unit.
    editor->delayControl.setValue (2.5f);
    EXPECT_NEAR (realValue (p), 2.5f, 1e-3f);

    setFromOtherThread ("msDelayForPhase", p.convertTo0to1 (4.0f));
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (editor->delayControl.getValue() - 4.0f) < 1e-3f; }));
}

TEST_F (EditorBindingTest, ImageSwitchesAndLedUseTheirPictures)
{
    auto& e = *editor;

    // The mode switch has no on picture and depends on its fallback. The bypass switch uses one
    // picture for both states, painted only while held down.
    EXPECT_TRUE (e.modeSwitch.onImage.isNull());
    EXPECT_TRUE (e.modeSwitch.offImage.isValid());
    EXPECT_TRUE (e.modeSwitch.noImageFallback);
    EXPECT_TRUE (e.bypassSwitch.paintOnlyWhileDown);
    EXPECT_TRUE (e.bypassSwitch.onImage.isValid());
    EXPECT_EQ (e.bypassSwitch.onImage, e.bypassSwitch.offImage);
    EXPECT_TRUE (e.bypassLed.getImage().isValid());
    // The LED must not take clicks, so presses on it fall through to whatever lies beneath.
    EXPECT_FALSE (takesClicks (e.bypassLed));
}

//==============================================================================
class SmallKnobLabelTest : public EditorFixture
{
protected:
    using Controller = PedalsZevraAudioProcessorEditor::SmallKnobLabelController;

    /** Moves the kit clock on and lets the mix label's timer see the new time. */
    void after (int milliseconds)
    {
        // The timer callback is called directly rather than waiting for the real timer, so each
        // step sees exactly the time it was given.
        clock.advance ((juce::uint32) milliseconds);
        editor->mixLabelController->timerCallback();
    }

    // Moves time on by exactly one fade length, so any cross-fade in progress ends at its final
    // alpha.
    void fadeFully()    { after (Controller::fadeMs); }

    void drag (juce::Slider& knob, double value)
    {
        // onDragStart comes first so the controller knows a drag is in progress; without it the
        // value change alone is not what the label test relies on.
        knob.onDragStart();
        knob.setValue (value, juce::sendNotificationSync);
    }

    /** Releases the mix knob: its value still shows 1 ms before the return is due, and
        its name is back once the return's fade has run. */
    void expectTheNameBackExactlyAfterTheDelay()
    {
        auto& e = *editor;
        // Releasing starts the controller's return delay, measured from the current clock.
        e.mixKnob.onDragEnd();

        // Steps to 1 ms short of the due time and then 1 ms more, so the return is pinned to
        // exactly returnDelayMs after the release.
        after (Controller::returnDelayMs - 1);
        EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 1.0f) << "1 ms before the return";
        after (1);
        fadeFully();
        EXPECT_FLOAT_EQ (e.mixNameLabel.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 0.0f);
    }
};

TEST_F (SmallKnobLabelTest, DraggingTheMixShowsItsValueThenReturnsToTheName)
{
    auto& e = *editor;

    EXPECT_EQ (e.mixNameLabel.getText(), "mix");
    EXPECT_FLOAT_EQ (e.mixNameLabel.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 0.0f);

    // A mix of 57 must be written as "57%" in the value label.
    drag (e.mixKnob, 57.0);
    EXPECT_EQ (e.mixValueLabel.getText(), "57%");

    // Half-way through the cross-fade both labels are part-visible (smoothstep at 0.5).
    after (75);
    EXPECT_NEAR (e.mixValueLabel.getAlpha(), 0.5f, 0.02f);

    fadeFully();
    EXPECT_FLOAT_EQ (e.mixNameLabel.getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 1.0f);

    // The value stays for 650 ms after the release, then the name fades back in.
    e.mixKnob.onDragEnd();
    after (Controller::returnDelayMs - 1);
    EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 1.0f) << "1 ms before the return";
    // While the return is still pending the controller's timer has to keep running; otherwise the
    // return would never fire.
    EXPECT_TRUE (e.mixLabelController->isTimerRunning()) << "the return is still due";

    after (1);
    after (75);
    EXPECT_NEAR (e.mixNameLabel.getAlpha(), 0.5f, 0.02f) << "half-way back";

    fadeFully();
    EXPECT_FLOAT_EQ (e.mixNameLabel.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 0.0f);
    // Once both labels have settled, the timer stops, so an idle editor does no work.
    EXPECT_FALSE (e.mixLabelController->isTimerRunning()) << "nothing left to animate";
}

TEST_F (SmallKnobLabelTest, ANewDragCancelsThePendingReturn)
{
    auto& e = *editor;

    drag (e.mixKnob, 40.0);
    fadeFully();
    e.mixKnob.onDragEnd();
    // A new drag 300 ms into the first release's wait must cancel that return rather than let it
    // fire later.
    after (300);

    drag (e.mixKnob, 41.0);
    fadeFully();
    after (Controller::returnDelayMs);   // well past the first release's 650 ms
    EXPECT_FLOAT_EQ (e.mixValueLabel.getAlpha(), 1.0f);
    EXPECT_EQ (e.mixValueLabel.getText(), "41%");

    // The second release has its own 650 ms.
    expectTheNameBackExactlyAfterTheDelay();
}

TEST_F (SmallKnobLabelTest, TheReturnIsTimedAcrossAWrapOfTheMillisecondCounter)
{
    // The release falls before the wrap and the due time after it, so the controller has to time
    // the wait as elapsed time; comparing raw counter values would go wrong here.
    clock.setTime (0xffffffffu - 400);   // the release comes 250 ms before the counter wraps
    drag (editor->mixKnob, 30.0);
    fadeFully();
    expectTheNameBackExactlyAfterTheDelay();
}

TEST_F (SmallKnobLabelTest, FilterKnobsShowHertzAndAutomationOnlyUpdatesTheHiddenText)
{
    auto& e = *editor;

    // Automation alone changes only the hidden value label's text. The name stays fully shown and
    // the value label stays at alpha 0.
    setFromOtherThread ("hpfHz", parameter ("hpfHz").convertTo0to1 (1000.0f));
    ASSERT_TRUE (pumpUntil ([&] { return e.hpfValueLabel.getText() == "1000Hz"; }));
    EXPECT_FLOAT_EQ (e.hpfValueLabel.getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ (e.hpfNameLabel.getAlpha(), 1.0f);
}

TEST_F (SmallKnobLabelTest, ClosingTheWindowDuringTheWaitLeavesNothingBehind)
{
    // Meant for the sanitizers: a return that outlived its window would touch freed labels.
    drag (editor->mixKnob, 30.0);
    editor->mixKnob.onDragEnd();
    // The editor is destroyed while the return is still pending.
    editor.reset();

    // The clock is moved well past the due time and messages are handled for two timer intervals,
    // so any timer left behind would have run by now.
    clock.advance (2 * Controller::returnDelayMs);
    pumpMessages (2 * Controller::timerIntervalMs);

    // A new window starts from the name, with nothing carried over from the old one.
    openEditor();
    EXPECT_FLOAT_EQ (editor->mixNameLabel.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (editor->mixValueLabel.getAlpha(), 0.0f);
    EXPECT_FALSE (editor->mixLabelController->isTimerRunning());
}
