/*
 * These tests put a real desktop window on screen and open KivDialog dialogs inside it. A
 * WindowedEditor owner is added to the desktop and given the window-system focus first. Keys and
 * mouse events are then fed through the window's peer, as the window system would deliver them.
 * Each dialog callback appends a (code, text) pair to results, and the editor records any key that
 * bubbles up to it. So each test checks both what the dialog reported and that nothing leaked
 * through to the editor.
 */
#include "WidgetTestSupport.h"
#include "DialogTestOwner.h"

#include "ui_kit/KivDialog.h"

using zevra_test::DialogTestOwner;
using zevra_test::pumpMessages;
using zevra_test::pumpUntil;
using zevra_test::focusSettlesOn;

namespace
{
    /** The test editor on the desktop; it counts the keys that reach it. */
    struct WindowedEditor : public DialogTestOwner
    {
        // Returning true stops any key that reaches the editor here, so keysSeen lists exactly the
        // keys the dialog let through.
        bool keyPressed (const juce::KeyPress& key) override
        {
            keysSeen.add (key);
            return true;
        }

        juce::Array<juce::KeyPress> keysSeen;
    };

    struct DialogWindow : public ::testing::Test
    {
        void SetUp() override
        {
            // With no X display no window peer can be created, so the test is skipped rather than
            // failed.
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "needs a display (run under xvfb-run)";

            editor = std::make_unique<WindowedEditor>();
            editor->setWantsKeyboardFocus (true);
            editor->setTopLeftPosition (120, 80);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            // Every test sends its input through this peer, so a window that did not appear stops
            // the fixture here.
            ASSERT_NE (editor->getPeer(), nullptr);

            // Wait for the window system to give the window the focus, as it has long
            // done when a user opens a dialog: a focus-in arriving later hands the
            // keyboard focus to the window's top component, away from the dialog.
            editor->grabKeyboardFocus();
            ASSERT_TRUE (pumpUntil ([this] { return editor->getPeer()->isFocused(); }));
            // The further pump lets any focus messages that follow the focus change be handled
            // before a test opens its dialog.
            pumpMessages (100);
        }

        void TearDown() override
        {
            // The window goes first, then the pump handles any messages it left posted, so they
            // cannot run during the next test.
            editor.reset();
            pumpMessages();
        }

        /** A key as the window system delivers it: to the focused component and up. */
        bool press (const juce::KeyPress& key)
        {
            // handleKeyPress reports whether some component used the key; the tests assert on that
            // result.
            return editor->getPeer()->handleKeyPress (key);
        }

        void typeText (const juce::String& text)
        {
            // Each character is sent as a key whose code and text character are that character,
            // with no modifiers.
            for (auto c : text)
                press (juce::KeyPress ((int) c, {}, c));
        }

        juce::Image snapshotOf (juce::Component& c)
        {
            // Snapshot at scale 1.0 including children, so snapshot pixel coordinates equal the
            // component's own coordinates.
            return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        }

        std::unique_ptr<WindowedEditor> editor;
        // Preset-name callbacks push (code, text); the confirm callback pushes its code with an
        // empty string.
        std::vector<std::pair<int, juce::String>> results;
    };
}

TEST_F (DialogWindow, NameFieldHasTheFocusTypingReplacesTheNameAndReturnConfirms)
{
    KivDialog::showPresetNameDialog (editor.get(), "Save Preset", "Name:", "Old Name",
                                     [this] (int code, const juce::String& text) { results.emplace_back (code, text); });
    auto* prompt = editor->topContent<KivDialog::PresetNameContent>();
    ASSERT_NE (prompt, nullptr);
    ASSERT_TRUE (prompt->textEditor.hasKeyboardFocus (true)) << "the dialog focuses its name field";

    // JUCE 7's text editor re-applies the text it was built with when that change's
    // posted notification arrives; a user can only type after it has, so wait too.
    ASSERT_TRUE (focusSettlesOn (prompt->textEditor));
    // "Old Name" has 8 characters, so the range (0, 8) means the whole initial name is selected;
    // that is why typing "Fuzz" replaces it instead of appending.
    ASSERT_EQ (prompt->textEditor.getHighlightedRegion(), juce::Range<int> (0, 8));

    typeText ("Fuzz");
    EXPECT_EQ (prompt->textEditor.getText(), "Fuzz");

    // Escape is reported as used, yet no result arrives and the dialog stays open with the typed
    // text intact.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));   // the field keeps Escape
    pumpMessages();
    EXPECT_TRUE (results.empty());
    EXPECT_EQ (prompt->textEditor.getText(), "Fuzz");
    ASSERT_EQ (editor->stack.getNumOpen(), 1);
    ASSERT_TRUE (focusSettlesOn (prompt->textEditor));

    // The SafePointer becomes null once the host component is deleted, which the pumpUntil below
    // waits for.
    juce::Component::SafePointer<juce::Component> host (editor->topHost());
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return confirms at once: one result with code 1 and the typed text, and the stack count
    // drops to 0 before any messages are pumped; only the host's deletion waits for the message
    // loop.
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results.front(), std::make_pair (1, juce::String ("Fuzz")));
    EXPECT_EQ (editor->stack.getNumOpen(), 0);

    EXPECT_TRUE (pumpUntil ([&host] { return host == nullptr; })) << "the confirmed dialog's host goes";
    EXPECT_EQ (results.size(), 1u);
    // Neither Escape nor Return bubbled up to the editor.
    EXPECT_TRUE (editor->keysSeen.isEmpty());
}

TEST_F (DialogWindow, CtrlReturnInTheFieldTravelsToTheHostAndConfirms)
{
    KivDialog::showPresetNameDialog (editor.get(), "Save Preset", "Name:", "Keep",
                                     [this] (int code, const juce::String& text) { results.emplace_back (code, text); });
    auto* prompt = editor->topContent<KivDialog::PresetNameContent>();
    ASSERT_TRUE (prompt->textEditor.hasKeyboardFocus (true));
    ASSERT_TRUE (focusSettlesOn (prompt->textEditor));

    // The field does not take Ctrl+Return, so it travels up to the host. The host confirms with
    // the untouched initial text; the result may come only after messages are pumped, hence
    // pumpUntil.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (pumpUntil ([this] { return ! results.empty(); }));
    EXPECT_EQ (results.front(), std::make_pair (1, juce::String ("Keep")));
    EXPECT_TRUE (editor->keysSeen.isEmpty());
}

TEST_F (DialogWindow, NameFieldOutlineShowsOnlyWhileItHasTheFocus)
{
    KivDialog::showPresetNameDialog (editor.get(), "Save Preset", "Name:", "x", nullptr);
    auto* prompt = editor->topContent<KivDialog::PresetNameContent>();
    ASSERT_TRUE (prompt->textEditor.hasKeyboardFocus (true));
    ASSERT_TRUE (focusSettlesOn (prompt->textEditor));

    // Left edge, half way down: outside the rounded corners, on the 2 px outline.
    const auto focused = snapshotOf (prompt->textEditor).getPixelAt (0, prompt->textEditor.getHeight() / 2);
    // While the field has focus the sampled outline pixel is bright.
    EXPECT_GT (focused.getBrightness(), 0.7f);

    // Moving focus to the host while the dialog stays open should darken the same pixel.
    ASSERT_TRUE (focusSettlesOn (*editor->topHost()));
    const auto unfocused = snapshotOf (prompt->textEditor).getPixelAt (0, prompt->textEditor.getHeight() / 2);
    EXPECT_LT (unfocused.getBrightness(), 0.3f);
}

TEST_F (DialogWindow, ConfirmationTakesTheFocusAndPassesOtherKeysToTheEditor)
{
    KivDialog::showConfirmDialog (editor.get(), "Delete Preset", "Delete it?", "Delete", "Cancel",
                                  [this] (int code) { results.emplace_back (code, juce::String()); });
    auto* host = editor->topHost();
    ASSERT_TRUE (host->hasKeyboardFocus (true));
    ASSERT_TRUE (focusSettlesOn (*host));

    // The host does not use a plain 'a', so it reaches the editor, whose keyPressed returns true.
    EXPECT_TRUE (press (juce::KeyPress ('a', {}, 'a')));   // consumed by the editor, not the host
    ASSERT_EQ (editor->keysSeen.size(), 1);
    EXPECT_EQ (editor->keysSeen[0].getKeyCode(), 'a');

    // Two Escapes, yet exactly one result with code 0 is expected: the second adds no result and
    // does not reach the editor.
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([this] { return ! results.empty(); }));
    pumpMessages();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results.front().first, 0);
    EXPECT_EQ (editor->keysSeen.size(), 1) << "Escape stays with the dialog";
}

TEST_F (DialogWindow, AClickOnTheVeilReachesOnlyTheHost)
{
    int editorClicks = 0;

    struct ClickCounter : public juce::MouseListener
    {
        explicit ClickCounter (int& n) : count (n) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            // Counts only presses aimed at the listened component itself, leaving out the dialog
            // host.
            if (e.eventComponent == e.originalComponent && dynamic_cast<KivDialog::EmbeddedDialogHost*> (e.eventComponent) == nullptr)
                ++count;
        }
        int& count;
    } counter (editorClicks);

    editor->addMouseListener (&counter, false);
    KivDialog::showConfirmDialog (editor.get(), "Title", "Message", "OK", {}, nullptr);

    auto* peer = editor->getPeer();
    const juce::Point<float> corner (4.0f, 4.0f);   // on the veil, away from the content
    // Press and release are sent through the peer, so the window's own hit-testing picks the
    // target.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, corner,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                            juce::Time::currentTimeMillis());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, corner, {}, 1.0f, 0.0f,
                            juce::Time::currentTimeMillis());

    // The veil point hits the host, which covers the editor, so the click never counts as an
    // editor click.
    EXPECT_EQ (editor->getComponentAt (corner.toInt()), editor->topHost());
    EXPECT_EQ (editorClicks, 0);
    editor->removeMouseListener (&counter);
}
