/*
 * Tests that show the editor in a real window on the display and drive it through its peer, as the
 * window system does. The fixture builds a processor, lets it create its editor and shows that
 * editor as a focused window. Teardown deletes them in the reverse order. The tests check that
 * clicks and drags reach their parameters, that the refresh timer follows visibility and the
 * bypass state, that a restacking tick keeps a dialog's text field focused, and that a background
 * click brings the keyboard focus back.
 */
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "ui_kit_widgets/WidgetTestSupport.h"

#include <thread>

using zevra_test::pumpMessages;
using zevra_test::pumpUntil;
using zevra_test::focusSettlesOn;

namespace
{
    /** The editor in a window of its own on the display, as a host shows it. */
    struct EditorOnScreen : public ::testing::Test
    {
        void SetUp() override
        {
            // With no DISPLAY variable there is no X server to open a window on, so the whole test
            // is skipped.
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "needs a display (run under xvfb-run)";

            processor = std::make_unique<PedalsZevraAudioProcessor>();
            // Runs any pending asynchronous update at once, so the editor is built on a processor
            // that has settled.
            processor->handleUpdateNowIfNeeded();
            // createEditor returns the base editor type; a failed cast gives nullptr and stops the
            // test here.
            editor.reset (dynamic_cast<PedalsZevraAudioProcessorEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);

            // Whether the window gets the focus is this file's last test's business.
            zevra_test::showAsFocusedWindow (*editor);
            ASSERT_NE (editor->getPeer(), nullptr);
        }

        void TearDown() override
        {
            // The editor refers to its processor, so it must be deleted first; the pump then runs
            // any messages the deletions left queued.
            editor.reset();
            processor.reset();
            pumpMessages();
        }

        void mouse (juce::Point<float> position, bool down)
        {
            // Each call sends one event at the given editor position; the left-button modifier
            // makes it a press or drag, and no modifier makes it a move or release.
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                                 down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                      : juce::ModifierKeys(),
                                                 1.0f, 0.0f, juce::Time::currentTimeMillis());
        }

        void click (juce::Point<float> position)
        {
            // The move before the press puts the mouse over the spot, so the press lands on
            // whatever is there.
            mouse (position, false);
            mouse (position, true);
            mouse (position, false);
        }

        float value (const char* id)
        {
            return processor->getValueTreeState().getParameter (id)->getValue();
        }

        std::unique_ptr<PedalsZevraAudioProcessor> processor;
        std::unique_ptr<PedalsZevraAudioProcessorEditor> editor;
    };

    juce::File screenshotFolder()
    {
        return juce::File (ZEVRA_BINARY_DIR).getChildFile ("screenshots");
    }
}

TEST_F (EditorOnScreen, ClicksReachTheirParametersThroughTheWindow)
{
    // The window's size must match the editor's fixed 512 by 528 layout.
    EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), 512);
    EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), 528);
    EXPECT_TRUE (editor->isTimerRunning()) << "the refresh runs while the window shows";
    editor->setVisible (false);
    EXPECT_FALSE (editor->isTimerRunning());
    editor->setVisible (true);
    EXPECT_TRUE (editor->isTimerRunning());

    // Drive knob: press at its centre and drag upwards.
    const auto drive = value ("zevraDrive");
    const auto knobCentre = editor->driveKnob.getBounds().getCentre().toFloat();
    mouse (knobCentre, false);
    mouse (knobCentre, true);
    // Drags upward in ten 5 px steps, ending 50 px above the centre; the knob must gain more than
    // 0.05 of its normalised range.
    for (int step = 1; step <= 10; ++step)
        mouse (knobCentre.translated (0.0f, -5.0f * (float) step), true);
    mouse (knobCentre.translated (0.0f, -50.0f), false);
    EXPECT_GT (value ("zevraDrive"), drive + 0.05f);

    const auto mode = value ("zevraSwitch");
    click (editor->modeSwitch.getBounds().getCentre().toFloat());
    EXPECT_NE (value ("zevraSwitch"), mode);

    // bypassOn is normalised to 0 or 1, so 0.5 separates off from on.
    ASSERT_LT (value ("bypassOn"), 0.5f);
    click (editor->bypassSwitch.getBounds().getCentre().toFloat());
    EXPECT_GT (value ("bypassOn"), 0.5f);

    // The refresh timer shows the bypass on its own.
    ASSERT_TRUE (pumpUntil ([this] { return editor->bypassVeil.isVisible() && ! editor->bypassLed.isVisible(); }));
    click (editor->bypassSwitch.getBounds().getCentre().toFloat());
    EXPECT_LT (value ("bypassOn"), 0.5f);
    ASSERT_TRUE (pumpUntil ([this] { return editor->bypassLed.isVisible(); }));
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->bypassVeil.isVisible(); })) << "the veil fades away";

    screenshotFolder().createDirectory();
    const auto file = screenshotFolder().getChildFile ("editor_window.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out));
}

TEST_F (EditorOnScreen, RestackingKeepsTheFocusOfATextFieldInADialog)
{
    // Stands for a dialog host with its name field, put on top as the dialog code does.
    juce::Component host;
    juce::TextEditor nameField;
    host.setWantsKeyboardFocus (true);
    host.addAndMakeVisible (nameField);
    nameField.setBounds (100, 100, 200, 30);
    editor->addAndMakeVisible (host);
    editor->activeDialogHost = &host;
    editor->refreshZOrder();

    // With the timer stopped, the only tick is the explicit timerCallback call below.
    editor->stopTimer();   // the tick below is the one under test

    // Automation and a state change arrive while the user types.
    std::thread automation ([this] { processor->getValueTreeState().getParameter ("bypassOn")->setValueNotifyingHost (1.0f); });
    automation.join();
    processor->selectSlotB();
    processor->handleUpdateNowIfNeeded();

    ASSERT_TRUE (focusSettlesOn (nameField));
    editor->timerCallback();

    EXPECT_TRUE (nameField.hasKeyboardFocus (false));
    // The tick must leave the host as the topmost child, sized to cover the whole editor.
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &host);
    EXPECT_EQ (host.getBounds(), editor->getLocalBounds());

    // Cleared before removal so the editor keeps no pointer to the local host, which is destroyed
    // when the test ends.
    editor->activeDialogHost = nullptr;
    editor->removeChildComponent (&host);
}

TEST_F (EditorOnScreen, AClickOnTheBackgroundBringsTheFocusBack)
{
    juce::TextEditor outsider;
    outsider.setBounds (700, 100, 100, 30);
    // A separate temporary window beside the editor takes the focus away from it.
    outsider.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    outsider.setVisible (true);
    outsider.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return outsider.hasKeyboardFocus (false); }));
    EXPECT_FALSE (editor->hasKeyboardFocus (true));

    editor->getPeer()->toFront (true);
    // The point (10, 500) lies on the editor's background, not on any control.
    click ({ 10.0f, 500.0f });
    ASSERT_TRUE (pumpUntil ([this] { return editor->hasKeyboardFocus (true); }));
}
