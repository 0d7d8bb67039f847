/*
 * Tests how the editor hosts its dialogs. Each dialog sits in a host component that covers the
 * whole editor. The hosts are kept in dialogHosts with the newest last, activeDialogHost names the
 * top one, and openDialogCount follows how many are open. Results reach callbacks through the
 * message loop, so nothing is delivered until messages are pumped, and destroying the editor first
 * means they are never delivered. Fixture helpers open, answer and find dialogs.
 */
#include "PresetFlowFixture.h"

using namespace zevra_test;

using DialogHostingTest = PresetFlowFixture;

namespace
{
    juce::Rectangle<int> boundsInEditor (juce::Component& editor, juce::Component& c)
    {
        // Maps a component's bounds into editor coordinates, however deeply it is nested inside
        // the host.
        return editor.getLocalArea (&c, c.getLocalBounds());
    }
}

//==============================================================================
TEST_F (DialogHostingTest, PlacesTheNameDialogAndConfirmationsOverTheWholeWindow)
{
    editor->showSavePresetDialog();
    ASSERT_NE (nameDialog(), nullptr);
    EXPECT_EQ (topHost()->getBounds(), editor->getLocalBounds());
    // The layouts are fixed in pixels: the name dialog is 480 by 192 at (16, 168), and its two
    // buttons sit at x 118 and 266.
    EXPECT_EQ (boundsInEditor (*editor, *nameDialog()), juce::Rectangle<int> (16, 168, 480, 192));
    EXPECT_EQ (boundsInEditor (*editor, nameDialog()->confirmButton).getPosition(), juce::Point<int> (118, 316));
    EXPECT_EQ (boundsInEditor (*editor, nameDialog()->cancelButton).getPosition(), juce::Point<int> (266, 316));
    answer (false);

    // A message dialog is 180 tall at y 174. With two buttons they sit at x 118 and 266; with only
    // a confirm button it is centred at x 192.
    editor->showMessageDialog ("Overwrite Preset", "x", "Overwrite", "Cancel", nullptr);
    ASSERT_NE (messageDialog(), nullptr);
    EXPECT_EQ (boundsInEditor (*editor, *messageDialog()), juce::Rectangle<int> (16, 174, 480, 180));
    EXPECT_EQ (boundsInEditor (*editor, messageDialog()->confirmButton).getPosition(), juce::Point<int> (118, 310));
    EXPECT_EQ (boundsInEditor (*editor, messageDialog()->cancelButton).getPosition(), juce::Point<int> (266, 310));
    answer (false);

    editor->showMessageDialog ("Invalid Name", "x", "OK", {}, nullptr);
    ASSERT_NE (messageDialog(), nullptr);
    EXPECT_EQ (boundsInEditor (*editor, messageDialog()->confirmButton).getPosition(), juce::Point<int> (192, 310));
    answer (true);
    // Once the last dialog has been answered, no host is left.
    EXPECT_TRUE (editor->dialogHosts.empty());
}

TEST_F (DialogHostingTest, StacksDialogsNewestOnTopAndCountsThem)
{
    editor->showMessageDialog ("First", "x", "OK", "Cancel", nullptr);
    // back() is the newest host, which is also the one on top.
    auto* first = editor->dialogHosts.back().get();
    editor->showMessageDialog ("Second", "x", "OK", "Cancel", nullptr);
    auto* second = editor->dialogHosts.back().get();

    EXPECT_EQ (editor->openDialogCount.load(), 2);
    EXPECT_EQ (editor->activeDialogHost.getComponent(), second);
    // The newest host must be the editor's last child, so it is painted and hit-tested above
    // everything else.
    EXPECT_EQ (editor->getChildren().getLast(), second);

    // A refresh or a preset load restacks the window: the dialog stays on top.
    tick();
    editor->loadPresetByName ("Factory/Grindy Pedal");
    EXPECT_EQ (editor->getChildren().getLast(), second);
    EXPECT_EQ (second->getBounds(), editor->getLocalBounds());

    // Removing the lower one first leaves the upper one active.
    auto handedBack = editor->removeDialogHost (first);
    EXPECT_EQ (handedBack.get(), first);
    EXPECT_EQ (first->getParentComponent(), nullptr);
    EXPECT_EQ (editor->openDialogCount.load(), 1);
    EXPECT_EQ (editor->activeDialogHost.getComponent(), second);

    EXPECT_EQ (editor->removeDialogHost (first), nullptr);
    EXPECT_EQ (editor->removeDialogHost (nullptr), nullptr);
    EXPECT_EQ (editor->openDialogCount.load(), 1);

    auto last = editor->removeDialogHost (second);
    EXPECT_NE (last, nullptr);
    EXPECT_EQ (editor->activeDialogHost.getComponent(), nullptr);
    EXPECT_EQ (editor->openDialogCount.load(), 0);
    EXPECT_EQ (editor->removeDialogHost (second), nullptr);
    EXPECT_EQ (editor->openDialogCount.load(), 0);
}

TEST_F (DialogHostingTest, AResultThatOpensTheNextDialogStacksItAboveTheFinishingOne)
{
    saveAs ("Warm Lead");
    editor->showSavePresetDialog();
    // The dialog that is finishing is removed, so only the overwrite question is left, and it is
    // the active host.
    answer (true);   // the name exists: the overwrite question opens from the result

    ASSERT_EQ (editor->dialogHosts.size(), 1u);
    EXPECT_EQ (messageTitle(), "Overwrite Preset");
    EXPECT_EQ (editor->activeDialogHost.getComponent(), topHost());
    EXPECT_EQ (editor->openDialogCount.load(), 1);
}

TEST_F (DialogHostingTest, EscapeOnTheHostCancelsOnceThroughTheMessageLoop)
{
    int results = 0, lastCode = -1;
    editor->showMessageDialog ("Delete Preset", "x", "Delete", "Cancel", [&] (int code) { ++results; lastCode = code; });

    auto* host = topHost();
    ASSERT_NE (host, nullptr);
    // Both Escape presses are consumed, but no result arrives before messages are handled. After
    // pumping there must be exactly one result, with code 0.
    EXPECT_TRUE (host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (results, 0);

    pumpMessages (10);
    EXPECT_EQ (results, 1);
    EXPECT_EQ (lastCode, 0);
    EXPECT_TRUE (editor->dialogHosts.empty());
}

TEST_F (DialogHostingTest, OpeningADialogClosesTheBrowser)
{
    toggleBrowser();
    ASSERT_NE (browserBox(), nullptr);

    // Opening a dialog closes the preset browser callout, and the dialog host must end up on top.
    editor->showMessageDialog ("Delete Preset", "x", "OK", {}, nullptr);
    EXPECT_EQ (editor->presetBrowserCallout.getComponent(), nullptr);
    EXPECT_EQ (editor->getChildren().getLast(), topHost());
}

TEST_F (DialogHostingTest, ClosingTheWindowWithDialogsOpenDeliversNothingLater)
{
    int results = 0;
    editor->showMessageDialog ("A", "x", "OK", "Cancel", [&] (int) { ++results; });
    editor->showMessageDialog ("B", "x", "OK", "Cancel", [&] (int) { ++results; });

    // A copy of the top host's finish handler is kept, along with a SafePointer that goes null
    // when the host is deleted. Escape queues a result, then the editor is destroyed. Calling the
    // copied handler and pumping must reach neither callback.
    const auto lateFinish = topHost()->onResult;
    juce::Component::SafePointer<juce::Component> host (topHost());
    topHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    editor.reset();
    EXPECT_EQ (host.getComponent(), nullptr);

    lateFinish (1);
    pumpMessages (10);
    EXPECT_EQ (results, 0);
}
