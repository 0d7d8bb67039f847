#include <gtest/gtest.h>

#include "../ui_kit_widgets/WidgetTestSupport.h"
#include "editor/KivStateMenu.h"
#include "editor/PluginEditor.h"
#include "editor/SlotStateClipboard.h"
#include "presets/PresetTestSupport.h"

using namespace zevra_test;
using Editor = PedalsZevraAudioProcessorEditor;

namespace
{
    /** The plug-in window on the display, with the keyboard focus, driven through its
        peer: the same road a user's clicks and key presses take.
    */
    class EditorWindowRun : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "needs a display (run under xvfb-run)";

            {
                auto& clipboard = getSlotStateClipboard();
                const juce::ScopedLock lock (clipboard.lock);
                clipboard.state.reset();
            }

            processor = std::make_unique<PedalsZevraAudioProcessor>();
            processor->handleUpdateNowIfNeeded();
            editor = std::make_unique<Editor> (*processor);
            ASSERT_TRUE (zevra_test::showAsFocusedWindow (*editor));
        }

        void TearDown() override
        {
            editor.reset();
            pumpMessages (50);
            processor.reset();
        }

        void mouse (juce::Point<int> inEditor, juce::ModifierKeys buttons)
        {
            zevra_test::sendMouseToWindow (*editor, inEditor.toFloat(), buttons);
        }

        /** A click through the window. The message loop does not run: what the click
            does at once can be checked before any timer has moved an animation on.
        */
        void clickAt (juce::Point<int> inEditor, int buttonFlag = juce::ModifierKeys::leftButtonModifier)
        {
            mouse (inEditor, {});
            mouse (inEditor, juce::ModifierKeys (buttonFlag));
            mouse (inEditor, {});
        }

        juce::Point<int> centreOf (juce::Component& c)
        {
            return editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
        }

        void click (juce::Component& c)              { clickAt (centreOf (c)); }
        void rightClick (juce::Component& c)         { clickAt (centreOf (c), juce::ModifierKeys::rightButtonModifier); }

        /** A key through the window; like a click, it leaves the message loop alone. */
        bool press (const juce::KeyPress& key)
        {
            return editor->getPeer()->handleKeyPress (key);
        }

        /** True once no animation runs on the panel any more. */
        bool panelFadeEnds (juce::Component& panel)
        {
            return pumpUntil ([this, &panel] { return ! editor->componentAnimator.isAnimating (&panel); });
        }

        /** The editor's children that are not in the given list. */
        juce::Array<juce::Component*> childrenAddedSince (const juce::Array<juce::Component*>& before)
        {
            juce::Array<juce::Component*> added;

            for (auto* child : editor->getChildren())
                if (! before.contains (child))
                    added.add (child);

            return added;
        }

        static juce::KeyPress letter (char c)
        {
            return juce::KeyPress ((int) c, {}, (juce::juce_wchar) c);
        }

        /** The open state menu once its 150 ms fade-in has finished, or nullptr. */
        KivStateMenu* settledStateMenu()
        {
            const auto opened = pumpUntil ([this]
            {
                auto* box = editor->stateMenuCallout.getComponent();
                return box != nullptr && box->isShowing() && box->getAlpha() == 1.0f;
            });

            if (! opened)
                return nullptr;

            for (auto* child : editor->stateMenuCallout->getChildren())
                if (auto* menu = dynamic_cast<KivStateMenu*> (child))
                    return menu;

            return nullptr;
        }

        bool stateMenuCloses()
        {
            return pumpUntil ([this] { return editor->stateMenuCallout == nullptr; });
        }

        /** Saves what the window shows into the build folder and returns the file. */
        juce::File screenshot (const juce::String& name)
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto file = juce::File (ZEVRA_BINARY_DIR).getChildFile ("screenshots").getChildFile (name + ".png");
            file.getParentDirectory().createDirectory();
            file.deleteFile();

            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
            return file;
        }

        float value (const char* id)
        {
            return processor->getValueTreeState().getParameter (id)->getValue();
        }

        void set (const char* id, float normalisedValue)
        {
            processor->getValueTreeState().getParameter (id)->setValueNotifyingHost (normalisedValue);
        }

        // Stepping through presets needs the factory presets in this test's own HOME.
        presets_test::ScopedHomeWithFactoryPresets home;
        std::unique_ptr<PedalsZevraAudioProcessor> processor;
        std::unique_ptr<Editor> editor;
    };
}

//==============================================================================
TEST_F (EditorWindowRun, StateMenuCopySwitchPastePanelsAndEveryShortcut)
{
    auto& e = *editor;

    // Copy A's state from its menu.
    set ("zevraDrive", 0.3f);
    rightClick (e.slotAButton);
    auto* menu = settledStateMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->pasteStateRow.isEnabled());
    EXPECT_TRUE (screenshot ("state_menu").existsAsFile());

    // The menu sits over its button, raised by 12 px, and stays inside the window.
    const auto menuArea = editor->getLocalArea (menu, menu->getLocalBounds());
    EXPECT_TRUE (e.getLocalBounds().contains (menuArea));
    EXPECT_EQ (menuArea.getHeight(), 128);

    click (menu->copyStateRow);
    ASSERT_TRUE (stateMenuCloses());

    // Switch to B, change it, then paste A's state into it.
    click (e.slotBButton);
    ASSERT_FALSE (processor->isSlotALive());
    set ("zevraDrive", 0.8f);

    rightClick (e.slotBButton);
    menu = settledStateMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->copyToOtherRow.getButtonText(), "Copy B to A");
    ASSERT_TRUE (menu->pasteStateRow.isEnabled());

    // Opening a menu while one shows closes the first; a click outside a menu only
    // closes it (the callout is modal), so this one is opened directly.
    juce::Component::SafePointer<juce::Component> firstBox (e.stateMenuCallout.getComponent());
    e.showStateMenu (1, &e.slotBButton);
    EXPECT_TRUE (pumpUntil ([&firstBox] { return firstBox == nullptr || ! firstBox->isVisible(); }));
    menu = settledStateMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (e.stateMenuCallout.getComponent(), firstBox.getComponent());

    click (menu->pasteStateRow);
    ASSERT_TRUE (stateMenuCloses());
    EXPECT_FALSE (processor->isSlotALive());
    EXPECT_NEAR (value ("zevraDrive"), 0.3f, 1.0e-3f) << "B now holds A's state";

    // The info panel: its first opening is immediate, closing and reopening fade. The
    // animator moves a fade on only from its timer, and no click here runs the message
    // loop, so each check right after a click sees where the fade starts, whatever the
    // machine's speed; what a fade leaves behind is checked once it has ended.
    click (e.panelToggleHitbox);
    ASSERT_TRUE (e.infoPanel.isVisible());
    EXPECT_EQ (e.infoPanel.getAlpha(), 1.0f);
    EXPECT_FALSE (e.componentAnimator.isAnimating (&e.infoPanel));
    EXPECT_TRUE (screenshot ("info_panel").existsAsFile());

    const auto childrenBeforeClosing = e.getChildren();
    click (e.panelToggleHitbox);
    EXPECT_FALSE (e.infoPanel.isVisible()) << "hidden at once; the fade shows a picture of it";
    EXPECT_TRUE (e.componentAnimator.isAnimating (&e.infoPanel));
    const auto added = childrenAddedSince (childrenBeforeClosing);
    ASSERT_EQ (added.size(), 1) << "the closing fade runs on a proxy";
    juce::Component::SafePointer<juce::Component> proxy (added.getFirst());
    EXPECT_EQ (proxy->getBounds(), e.infoPanel.getBounds());
    EXPECT_TRUE (proxy->isVisible());

    ASSERT_TRUE (panelFadeEnds (e.infoPanel));
    EXPECT_EQ (proxy, nullptr) << "the proxy goes with the fade";
    EXPECT_EQ (e.infoPanel.getAlpha(), 0.0f) << "left transparent by the fade";
    EXPECT_FALSE (e.infoPanel.isVisible());

    click (e.panelToggleHitbox);
    EXPECT_TRUE (e.infoPanel.isVisible());
    EXPECT_EQ (e.infoPanel.getAlpha(), 0.0f) << "the opening fade starts transparent";
    EXPECT_TRUE (e.componentAnimator.isAnimating (&e.infoPanel));
    ASSERT_TRUE (panelFadeEnds (e.infoPanel));
    EXPECT_EQ (e.infoPanel.getAlpha(), 1.0f);

    // A toggle in the middle of a fade takes over: the panel ends as the last click left it.
    click (e.panelToggleHitbox);
    click (e.panelToggleHitbox);
    EXPECT_TRUE (e.infoPanel.isVisible());
    ASSERT_TRUE (panelFadeEnds (e.infoPanel));
    EXPECT_TRUE (e.infoPanel.isVisible());
    EXPECT_EQ (e.infoPanel.getAlpha(), 1.0f);

    // "+" opens the extra panel; that click is outside the info panel and closes it.
    click (e.extraPanelButton);
    EXPECT_TRUE (e.extraPanel.isVisible());
    EXPECT_EQ (e.extraPanelButton.getButtonText(), "-");
    EXPECT_FALSE (e.infoPanel.isVisible());
    EXPECT_TRUE (pumpUntil ([&e] { return ! e.componentAnimator.isAnimating(); }));
    EXPECT_EQ (e.extraPanel.getAlpha(), 1.0f);
    EXPECT_FALSE (e.infoPanel.isVisible());
    EXPECT_TRUE (screenshot ("extra_panel").existsAsFile());

    click (e.panelToggleHitbox);
    EXPECT_TRUE (pumpUntil ([&e] { return ! e.componentAnimator.isAnimating(); }));
    EXPECT_TRUE (e.infoPanel.isVisible() && e.extraPanel.isVisible());
    EXPECT_TRUE (screenshot ("both_panels").existsAsFile());

    // A click on the background closes the info panel and gives the window the keys.
    clickAt ({ 300, 500 });
    EXPECT_FALSE (e.infoPanel.isVisible());
    EXPECT_TRUE (pumpUntil ([&e] { return e.hasKeyboardFocus (true); }));

    // Every shortcut, through the window's own key handling.
    EXPECT_TRUE (press (letter ('i')));
    EXPECT_FALSE (e.extraPanel.isVisible());
    EXPECT_EQ (e.extraPanelButton.getButtonText(), "+");
    EXPECT_TRUE (press (letter ('I')));
    EXPECT_TRUE (e.extraPanel.isVisible());

    EXPECT_TRUE (press (letter ('a')));
    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_TRUE (e.slotAButton.isSelected());

    EXPECT_TRUE (press (letter ('b')));
    EXPECT_EQ (value ("bypassOn"), 1.0f);
    EXPECT_TRUE (press (letter ('B')));
    EXPECT_EQ (value ("bypassOn"), 0.0f);

    set ("zevraDrive", 0.55f);
    EXPECT_TRUE (press (letter ('c')));
    EXPECT_TRUE (e.buttonFlash.isVisible()) << "the flash starts with the key; only its timer ends it";
    EXPECT_EQ (e.buttonFlash.getBounds(), e.slotBButton.getBounds());

    EXPECT_TRUE (press (letter ('m')));
    EXPECT_EQ (value ("zevraSwitch"), 1.0f);

    const auto before = e.slotPresetPath[e.activeSlot];
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (e.slotPresetPath[e.activeSlot], before);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    const auto stepped = e.slotPresetPath[e.activeSlot];
    EXPECT_NE (stepped, before);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (e.slotPresetPath[e.activeSlot], before);

    // Last, because the browser it opens takes the keys.
    EXPECT_TRUE (press (letter ('p')));
    EXPECT_TRUE (pumpUntil ([&e] { return e.presetBrowserCallout != nullptr; }));

    // B holds the copy made by C.
    e.closePresetBrowser();
    e.switchToSlot (1);
    EXPECT_NEAR (value ("zevraDrive"), 0.55f, 1.0e-3f);
}

// The state is copied within the plug-in: what another program left on the display's
// clipboard stays there through a copy and a paste, by menu and by key.
TEST_F (EditorWindowRun, CopyAndPasteLeaveTheDisplaysClipboardAlone)
{
    auto& e = *editor;
    juce::SystemClipboard::copyTextToClipboard ("left by another program");

    set ("zevraDrive", 0.3f);
    rightClick (e.slotAButton);
    auto* menu = settledStateMenu();
    ASSERT_NE (menu, nullptr);
    click (menu->copyStateRow);
    ASSERT_TRUE (stateMenuCloses());
    EXPECT_TRUE (press (letter ('c')));

    // The key copied A into B as well: B gets a value of its own, so that only the
    // paste can bring A's back.
    click (e.slotBButton);
    ASSERT_FALSE (processor->isSlotALive());
    set ("zevraDrive", 0.8f);
    rightClick (e.slotBButton);
    menu = settledStateMenu();
    ASSERT_NE (menu, nullptr);
    click (menu->pasteStateRow);
    ASSERT_TRUE (stateMenuCloses());
    EXPECT_NEAR (value ("zevraDrive"), 0.3f, 1.0e-3f) << "B now holds A's state";

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "left by another program");
}

TEST_F (EditorWindowRun, KeysTypedIntoATextFieldStayThere)
{
    auto& e = *editor;

    // Stands for the preset-name field of the save dialog.
    juce::TextEditor field;
    field.setBounds (40, 420, 200, 24);
    e.addAndMakeVisible (field);

    // Without a window manager a late focus-in can still hand the focus to the editor
    // between two keys; each key is sent once the field surely holds the focus.
    ASSERT_TRUE (focusSettlesOn (field));
    press (letter ('a'));
    ASSERT_TRUE (focusSettlesOn (field));
    press (letter ('B'));
    EXPECT_EQ (field.getText(), "aB");
    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_EQ (value ("bypassOn"), 0.0f);

    e.removeChildComponent (&field);
    clickAt ({ 300, 500 });
    ASSERT_TRUE (pumpUntil ([&e] { return e.hasKeyboardFocus (true); }));
    EXPECT_TRUE (press (letter ('a')));
    EXPECT_FALSE (processor->isSlotALive());
}

TEST_F (EditorWindowRun, LettersWithCtrlAltOrShiftInATextFieldFireNothing)
{
    auto& e = *editor;
    juce::TextEditor field;
    field.setBounds (40, 420, 200, 24);
    e.addAndMakeVisible (field);

    // As the X11 peer reports them: with Ctrl the text is the control character and
    // only the key code names the letter.
    const juce::KeyPress keys[] = {
        juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0x02),
        juce::KeyPress ('b', juce::ModifierKeys::altModifier, 'b'),
        juce::KeyPress ('B', juce::ModifierKeys::shiftModifier, 'B'),
        juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0x01),
    };

    for (const auto& key : keys)
    {
        ASSERT_TRUE (focusSettlesOn (field));
        press (key);
        EXPECT_EQ (value ("bypassOn"), 0.0f) << key.getTextDescription();
        EXPECT_TRUE (processor->isSlotALive()) << key.getTextDescription();
    }

    e.removeChildComponent (&field);
    clickAt ({ 300, 500 });
    ASSERT_TRUE (e.hasKeyboardFocus (true));
    EXPECT_TRUE (press (keys[0]));
    EXPECT_EQ (value ("bypassOn"), 1.0f);
}
