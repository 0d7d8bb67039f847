#include "editor/PresetFlowFixture.h"

using namespace zevra_test;

namespace
{
    /** The editor in a window of its own with the keyboard focus, driven through its
        peer as the window system would drive it. Each step leaves a screenshot in
        the build folder.
    */
    class EditorFlowsWindow : public PresetFlowFixture
    {
    protected:
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "needs a display (run under xvfb-run)";

            PresetFlowFixture::SetUp();

            ASSERT_TRUE (zevra_test::showAsFocusedWindow (*editor));
        }

        void TearDown() override
        {
            if (editor != nullptr && editor->isOnDesktop())
                editor->removeFromDesktop();

            PresetFlowFixture::TearDown();
        }

        void mouseAt (juce::Point<int> inEditor, juce::ModifierKeys mods)
        {
            zevra_test::sendMouseToWindow (*editor, inEditor.toFloat(), mods);
        }

        void clickAt (juce::Point<int> inEditor)
        {
            mouseAt (inEditor, {});
            mouseAt (inEditor, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            mouseAt (inEditor, {});
            pumpMessages (20);
        }

        void click (juce::Component& c)
        {
            clickAt (editor->getLocalPoint (&c, c.getLocalBounds().getCentre()));
        }

        void press (const juce::KeyPress& key)
        {
            editor->getPeer()->handleKeyPress (key);
        }

        void typeText (const juce::String& text)
        {
            for (auto c : text)
                press (juce::KeyPress ((int) c, {}, c));
        }

        /** Opens the browser as a click on the preset display does, and waits for its fade.
            The browser closes when the window loses the focus, so it is checked once more
            after the loop has run: the steps that follow reach into it. */
        void openBrowser()
        {
            clock.advance (1000);   // clear of the reopen guard
            editor->togglePresetBrowser();
            ASSERT_TRUE (pumpUntil ([this] { return browserBox() != nullptr && browserBox()->getAlpha() >= 1.0f; }));
            pumpMessages (50);
            ASSERT_NE (browser(), nullptr) << "the browser closed by itself";
        }

        /** Clicks a row of the open browser where it is on screen. */
        void clickBrowserRow (int row)
        {
            auto& list = browser()->getList();
            const auto y = row * ZevraPresetCalloutContent::rowHeight + ZevraPresetCalloutContent::rowHeight / 2
                         - list.getViewport()->getViewPositionY();
            clickAt (editor->getLocalPoint (&list, juce::Point<int> (60, y)));
        }

        /** Waits until the dismissed browser no longer holds the modal state. */
        bool browserHasLetGo()
        {
            return pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        }

        void screenshot (const char* name)
        {
            const auto folder = juce::File (ZEVRA_BINARY_DIR).getChildFile ("editor_window");
            folder.createDirectory();
            const auto file = folder.getChildFile (juce::String (name) + ".png");
            file.deleteFile();

            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            EXPECT_TRUE (png.writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out)) << name;
        }

        /** Saves through the browser's "Save Preset" row, typing the name into the field. */
        void saveThroughBrowser (const juce::String& typedName)
        {
            ASSERT_NO_FATAL_FAILURE (openBrowser());
            clickBrowserRow (rowOfKind (PresetRowKind::savePreset));
            ASSERT_TRUE (browserHasLetGo());
            ASSERT_NE (nameDialog(), nullptr);
            ASSERT_TRUE (focusSettlesOn (nameDialog()->textEditor));
            typeText (typedName);
        }
    };
}

//==============================================================================
TEST_F (EditorFlowsWindow, ChoosingARowInTheBrowserLoadsIt)
{
    ASSERT_NO_FATAL_FAILURE (openBrowser());
    // The framework lays the box out again after showing it; the browser puts it back.
    const juce::Point<int> anchored (56, 55);
    pumpUntil ([this, anchored] { return browserBox() == nullptr || browserBox()->getPosition() == anchored; });
    ASSERT_NE (browserBox(), nullptr) << "the browser closed by itself";
    EXPECT_TRUE (browserBox()->getPosition() == anchored) << browserBox()->getPosition().toString();
    screenshot ("preset_browser");

    clickBrowserRow (rowIndex ("Factory/Grindy Pedal"));
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Grindy Pedal");
    EXPECT_EQ (slotPath (0), "Factory/Grindy Pedal");
    EXPECT_TRUE (browserHasLetGo());
    EXPECT_EQ (browserBox(), nullptr);

    // A click on the folder header folds it and keeps the browser open.
    ASSERT_NO_FATAL_FAILURE (openBrowser());
    clickBrowserRow (rowIndex ("FACTORY"));
    EXPECT_NE (browserBox(), nullptr);
    EXPECT_FALSE (editor->expandedFolders.at ("Factory"));
    screenshot ("preset_browser_folded");
}

TEST_F (EditorFlowsWindow, SaveOverwriteAndTheirMessagesThroughTheWindow)
{
    setRealValue ("zevraDrive", 8.0f);
    ASSERT_NO_FATAL_FAILURE (saveThroughBrowser ("Warm Lead"));
    screenshot ("dialog_save_preset");
    EXPECT_EQ (nameDialog()->textEditor.getText(), "Warm Lead");

    click (nameDialog()->confirmButton);
    EXPECT_TRUE (userFile ("Warm Lead").existsAsFile());
    EXPECT_EQ (editor->slotPresetPath[0], "User/Warm Lead");
    EXPECT_TRUE (editor->dialogHosts.empty());

    // Saving again proposes the name; Return in the field confirms it.
    setRealValue ("zevraDrive", 4.0f);
    ASSERT_NO_FATAL_FAILURE (saveThroughBrowser ({}));
    EXPECT_EQ (nameDialog()->textEditor.getText(), "Warm Lead");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (messageTitle(), "Overwrite Preset");
    screenshot ("dialog_overwrite_preset");
    const auto before = presets_test::readBytes (userFile ("Warm Lead"));
    click (messageDialog()->confirmButton);
    EXPECT_NE (presets_test::readBytes (userFile ("Warm Lead")), before);
    EXPECT_TRUE (editor->dialogHosts.empty());

    // A folder that is not empty where the file must go makes the write fail.
    presets_test::writeBytes (userFile ("Blocked").getChildFile ("keeps the folder.txt"), "x");

    const struct { const char* typed; const char* title; const char* screenshotName; } messages[] = {
        { "...",     "Invalid Name", "dialog_invalid_name" },
        { "Blocked", "Save Failed",  "dialog_save_failed" },
    };

    for (const auto& message : messages)
    {
        ASSERT_NO_FATAL_FAILURE (saveThroughBrowser (message.typed));
        click (nameDialog()->confirmButton);
        ASSERT_EQ (messageTitle(), message.title);
        screenshot (message.screenshotName);
        click (messageDialog()->confirmButton);
        EXPECT_TRUE (editor->dialogHosts.empty());
    }

    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 4.0f);
}

TEST_F (EditorFlowsWindow, DeleteAndItsRefusalThroughTheWindow)
{
    ASSERT_NO_FATAL_FAILURE (saveThroughBrowser ("Warm Lead"));
    click (nameDialog()->confirmButton);
    ASSERT_EQ (editor->slotPresetPath[0], "User/Warm Lead");

    ASSERT_NO_FATAL_FAILURE (openBrowser());
    clickBrowserRow (rowOfKind (PresetRowKind::deleteCurrentPreset));
    ASSERT_TRUE (browserHasLetGo());
    ASSERT_EQ (messageTitle(), "Delete Preset");
    screenshot ("dialog_delete_preset");

    click (messageDialog()->confirmButton);
    EXPECT_FALSE (userFile ("Warm Lead").exists());
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");

    // The delete row does nothing for a factory preset; the command still explains why.
    editor->confirmDeletePreset();
    ASSERT_EQ (messageText(), "Factory presets cannot be deleted.");
    screenshot ("dialog_delete_refused");
    click (messageDialog()->confirmButton);
    EXPECT_TRUE (editor->dialogHosts.empty());

    // A name typed in Japanese, in the bar and quoted by the question (the pictures
    // show it in its own letters, not as boxes).
    const auto japanese = juce::String::fromUTF8 ("あいうえお");
    ASSERT_NO_FATAL_FAILURE (saveThroughBrowser (japanese));
    screenshot ("dialog_save_japanese_name");
    click (nameDialog()->confirmButton);
    ASSERT_EQ (editor->slotPresetPath[0], "User/" + japanese);
    screenshot ("preset_bar_japanese_name");

    ASSERT_NO_FATAL_FAILURE (openBrowser());
    clickBrowserRow (rowOfKind (PresetRowKind::deleteCurrentPreset));
    ASSERT_TRUE (browserHasLetGo());
    ASSERT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/" + japanese + "\"?");
    screenshot ("dialog_delete_japanese_name");
    click (messageDialog()->confirmButton);
    EXPECT_FALSE (userFile (japanese).exists());
}
