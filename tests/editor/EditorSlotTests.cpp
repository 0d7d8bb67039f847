/*
 * Tests the editor's A/B slot buttons and its right-click slot menu against a live processor,
 * driving parameters with setValueNotifyingHost and acting through buttons, menu rows or editor
 * calls. Each test checks both sides: the processor's own state (which slot is live, slot preset
 * names, dirty mask, state generation) and the editor's copies of it (activeSlot, slotPresetPath,
 * slotDirty, slotBaselines, buttonFlash). tick() is called before dirty marks are read because the
 * editor's copies only catch up on it. The copy and paste tests move state between processor
 * instances through the clipboard returned by getSlotStateClipboard.
 */
#include "StateMenuSupport.h"
#include "editor/EditorColours.h"

using namespace zevra_test;

using EditorSlotTest = StateMenuFixture;

namespace
{
    // True only when the editor's single buttonFlash overlay is visible, covers exactly the
    // button's bounds, has the given colour, and has a target alpha within 1e-6 of alpha. These
    // tests expect 0.4 for slot copies, 0.3 for copy state and reset, and 0.35 for paste.
    bool flashesOver (PedalsZevraAudioProcessorEditor& e, juce::Component& button, juce::Colour colour, float alpha)
    {
        return e.buttonFlash.isVisible() && e.buttonFlash.getBounds() == button.getBounds()
               && e.buttonFlash.colour == colour && std::abs (e.buttonFlash.targetAlpha - alpha) < 1.0e-6f;
    }

    // Reads the path from the processor, not the editor, so it can differ from slotPresetPath
    // while the editor lags. Slot 0 gives A and any other value gives B.
    juce::String slotPathInProcessor (PedalsZevraAudioProcessor& p, int slot)
    {
        juce::String a, b;
        p.getSlotPresetNames (a, b);
        return slot == 0 ? a : b;
    }
}

//==============================================================================
TEST_F (EditorSlotTest, SwitchingKeepsEachSlotsSettingsWhileBypassStaysLive)
{
    auto& e = *editor;
    // Drive is 0.2 on A and later 0.8 on B, so each switch below must restore that slot's own
    // value.
    parameter ("zevraDrive").setValueNotifyingHost (0.2f);

    click (e.slotBButton);
    EXPECT_FALSE (processor->isSlotALive());
    EXPECT_EQ (e.activeSlot, 1);
    EXPECT_TRUE (e.slotBButton.isSelected());
    EXPECT_FALSE (e.slotAButton.isSelected());

    parameter ("zevraDrive").setValueNotifyingHost (0.8f);
    parameter ("bypassOn").setValueNotifyingHost (1.0f);

    click (e.slotAButton);
    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_TRUE (e.slotAButton.isSelected());
    EXPECT_NEAR (parameter ("zevraDrive").getValue(), 0.2f, 1.0e-3f);
    // bypassOn was set while B was live and still reads 1 on A, so bypass is not stored per slot.
    EXPECT_EQ (parameter ("bypassOn").getValue(), 1.0f);

    click (e.slotBButton);
    EXPECT_NEAR (parameter ("zevraDrive").getValue(), 0.8f, 1.0e-3f);
    EXPECT_EQ (parameter ("bypassOn").getValue(), 1.0f);
}

TEST_F (EditorSlotTest, ClickingTheLiveSlotMakesTheCurrentValuesItsReference)
{
    auto& e = *editor;
    auto& drive = parameter ("zevraDrive");
    const auto atOpen = drive.getValue();

    drive.setValueNotifyingHost (0.9f);
    tick();
    ASSERT_TRUE (e.slotDirty[0]);

    // Clicking the slot that is already live does not switch. It takes the current values as slot
    // A's new baseline, so 0.9 becomes drive's reference.
    click (e.slotAButton);
    tick();
    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_TRUE (e.slotDirty[0]) << "the mark stays until a value returns to the new reference";
    EXPECT_NEAR (e.slotBaselines[0][1], 0.9f, 1.0e-3f);   // drive is the second tracked parameter

    drive.setValueNotifyingHost (atOpen);
    tick();
    EXPECT_TRUE (e.slotDirty[0]) << "the value at opening is no longer the reference";

    drive.setValueNotifyingHost (0.9f);
    tick();
    // Drive is back at its baseline value of 0.9, which clears the mark.
    EXPECT_FALSE (e.slotDirty[0]);
}

//==============================================================================
TEST_F (EditorSlotTest, CopyAToBMakesBsPathAndValuesEqualAs)
{
    auto& e = *editor;
    // The preset is loaded into the live slot A and level is then moved off it, so A is both named
    // and modified.
    e.loadPresetByName ("Factory/Bass Madness");
    parameter ("zevraLevel").setValueNotifyingHost (0.75f);
    tick();
    const auto valuesA = trackedValues (*processor);

    auto* menu = rightClickSlot (e, 0);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->copyToOtherRow.getButtonText(), "Copy A to B");
    // The first row's text names the copy direction, which comes from the slot that was
    // right-clicked.
    click (menu->copyToOtherRow);

    // The copy reaches the processor's slot B and the editor's path for B at once, without a tick,
    // and B takes over A's modified mark.
    EXPECT_EQ (slotPathInProcessor (*processor, 1), "Factory/Bass Madness");
    EXPECT_EQ (e.slotPresetPath[1], "Factory/Bass Madness");
    EXPECT_TRUE (e.slotDirty[1]);
    EXPECT_TRUE (flashesOver (e, e.slotBButton, EditorColours::slotFlash, 0.4f));
    EXPECT_EQ (e.buttonFlash.repeats, 2);
    // The menu closes through the message loop, so pumpUntil runs messages until the callout
    // pointer clears.
    EXPECT_TRUE (pumpUntil ([&e] { return e.stateMenuCallout == nullptr; })) << "a row click closes the menu";

    click (e.slotBButton);
    // Switching to B shows exactly the tracked values captured on A before the copy.
    EXPECT_EQ (trackedValues (*processor), valuesA);
}

TEST_F (EditorSlotTest, CopyBToAChangesTheLiveSlotAtOnce)
{
    auto& e = *editor;
    click (e.slotBButton);
    parameter ("zevraDrive").setValueNotifyingHost (0.1f);
    click (e.slotAButton);
    // B now holds drive 0.1 and the live A holds 0.6.
    parameter ("zevraDrive").setValueNotifyingHost (0.6f);

    auto* menu = rightClickSlot (e, 1);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->copyToOtherRow.getButtonText(), "Copy B to A");
    // Copying onto the live slot replaces the live parameters immediately, so drive reads B's 0.1
    // with no switch.
    click (menu->copyToOtherRow);

    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_NEAR (parameter ("zevraDrive").getValue(), 0.1f, 1.0e-3f);
    EXPECT_TRUE (flashesOver (e, e.slotAButton, EditorColours::slotFlash, 0.4f));
}

TEST_F (EditorSlotTest, CommandCCopiesAndFlashesTheProcessorsOtherSlotEvenWhenTheWindowLagsBehind)
{
    auto& e = *editor;
    parameter ("zevraDrive").setValueNotifyingHost (0.3f);
    click (e.slotBButton);
    e.loadPresetByName ("Factory/Kick Slammer");
    const auto valuesB = trackedValues (*processor);

    // The host switches back to A; the window has not had its refresh tick yet.
    processor->selectSlotA();
    // The processor is on A but the editor still shows B, because no tick has run.
    ASSERT_EQ (e.activeSlot, 1);
    parameter ("zevraDrive").setValueNotifyingHost (0.3f);

    // The command copies from the processor's live slot (A) to B and ignores the editor's stale
    // activeSlot, so Kick Slammer in B is overwritten.
    e.handleCommandMessage (PedalsZevraAudioProcessorEditor::commandCopyToOther);

    EXPECT_TRUE (flashesOver (e, e.slotBButton, EditorColours::slotFlash, 0.4f)) << "B is the slot that was written";
    EXPECT_EQ (e.slotPresetPath[1], slotPathInProcessor (*processor, 1));
    EXPECT_NE (e.slotPresetPath[1], "Factory/Kick Slammer");

    // The tick brings activeSlot back to A first, so clicking B is a switch and not a click on the
    // live slot.
    tick();
    click (e.slotBButton);
    EXPECT_NE (trackedValues (*processor), valuesB);
    EXPECT_NEAR (parameter ("zevraDrive").getValue(), 0.3f, 1.0e-3f);
}

//==============================================================================
// That the display's clipboard is left alone is checked with the window on the display
// (EditorWindowRun), where the tests that share the display take turns.
TEST_F (EditorSlotTest, CopyAndPasteReachAnotherInstance)
{
    auto& first = *editor;
    first.loadPresetByName ("Factory/Grindy Pedal");
    parameter ("zevraDrive").setValueNotifyingHost (0.35f);
    tick();
    ASSERT_TRUE (first.slotDirty[0]);

    auto* menu = rightClickSlot (first, 0);
    ASSERT_NE (menu, nullptr);
    // Nothing is on the slot-state clipboard yet, so the paste row starts disabled.
    EXPECT_FALSE (menu->pasteStateRow.isEnabled());
    click (menu->copyStateRow);
    EXPECT_TRUE (flashesOver (first, first.slotAButton, EditorColours::white, 0.3f));
    const auto valuesCopied = trackedValues (*processor);

    // A second processor and editor in the same process see the copied state through the shared
    // clipboard. handleUpdateNowIfNeeded runs any pending asynchronous update before the editor is
    // built.
    PedalsZevraAudioProcessor otherProcessor;
    otherProcessor.handleUpdateNowIfNeeded();
    auto second = std::make_unique<PedalsZevraAudioProcessorEditor> (otherProcessor);

    auto* otherMenu = rightClickSlot (*second, 1);
    ASSERT_NE (otherMenu, nullptr);
    EXPECT_TRUE (otherMenu->pasteStateRow.isEnabled());
    click (otherMenu->pasteStateRow);

    // The paste flash uses 0.35 alpha, which tells it apart from the 0.3 used by copy and reset.
    EXPECT_TRUE (flashesOver (*second, second->slotBButton, EditorColours::white, 0.35f));
    EXPECT_EQ (slotPathInProcessor (otherProcessor, 1), "Factory/Grindy Pedal");
    EXPECT_EQ (second->slotPresetPath[1], "Factory/Grindy Pedal");
    EXPECT_EQ (otherProcessor.getSlotDirtyMask (1), 1) << "modified and with a valid baseline";
    EXPECT_TRUE (otherProcessor.isSlotALive()) << "pasting into the other slot does not switch";

    click (second->slotBButton);
    EXPECT_EQ (trackedValues (otherProcessor), valuesCopied);

    second.reset();
}

TEST_F (EditorSlotTest, PasteIsOfferedOnlyForAStateTheProcessorAccepts)
{
    auto& e = *editor;

    juce::MemoryBlock otherTree;
    // Valid binary XML whose root tag is not the processor's state type.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOME_OTHER_STATE"), otherTree);
    juce::MemoryBlock goodState;
    processor->captureLiveState (goodState);
    // 1048577 bytes is one byte over 1 MiB. The block is zero-filled and starts with a good state,
    // so only its size disqualifies it.
    juce::MemoryBlock oversized (1048577, true);
    std::memcpy (oversized.getData(), goodState.getData(), goodState.getSize());

    const struct { const char* what; juce::MemoryBlock state; bool offered; } stores[] = {
        { "nothing copied yet",   {},                                     false },
        { "not binary XML",       juce::MemoryBlock ("VC2!garbage", 11), false },
        { "another tree type",    otherTree,                              false },
        { "over 1 MiB",           oversized,                              false },
        { "a slot state",         goodState,                              true },
    };

    for (const auto& store : stores)
    {
        {
            // The clipboard is written under its own lock. The inner block releases the lock
            // before the menu reads it.
            auto& clipboard = getSlotStateClipboard();
            const juce::ScopedLock lock (clipboard.lock);
            clipboard.state = store.state;
        }

        auto* menu = rightClickSlot (e, 1);
        ASSERT_NE (menu, nullptr) << store.what;
        EXPECT_EQ (menu->pasteStateRow.isEnabled(), store.offered) << store.what;

        // pasteSlotState returns whether it applied the state, and the state generation moves only
        // when it did.
        const auto generation = processor->getStateGeneration();
        EXPECT_EQ (e.pasteSlotState (0), store.offered) << store.what;
        EXPECT_EQ (processor->getStateGeneration() != generation, store.offered) << store.what;

        e.closeStateMenu();
        // Closing the menu and pumping messages lets each case open a fresh menu.
        pumpMessages (20);
    }
}

TEST_F (EditorSlotTest, ResetToDefaultRestoresTheDefaultsButNotBypass)
{
    auto& e = *editor;
    e.loadPresetByName ("Factory/Spitty Pedal");
    parameter ("zevraDrive").setValueNotifyingHost (0.95f);
    parameter ("bypassOn").setValueNotifyingHost (1.0f);
    tick();

    auto* menu = rightClickSlot (e, 0);
    ASSERT_NE (menu, nullptr);
    // Reset applies to the slot that was right-clicked, here the live slot A.
    click (menu->resetRow);

    for (auto* id : kTrackedParameterIds)
        EXPECT_EQ (parameter (id).getValue(), parameter (id).getDefaultValue()) << id;

    // Bypass is left alone by reset, just as it is left alone by slot switching.
    EXPECT_EQ (parameter ("bypassOn").getValue(), 1.0f);
    // Reset also names the slot Factory/Default and clears its modified mark.
    EXPECT_EQ (e.slotPresetPath[0], "Factory/Default");
    EXPECT_FALSE (e.slotDirty[0]);
    EXPECT_TRUE (flashesOver (e, e.slotAButton, EditorColours::white, 0.3f));
}

//==============================================================================
TEST_F (EditorSlotTest, MenuHasItsSizeRowsAndTheSharedCalloutLook)
{
    auto& e = *editor;
    auto* menu = rightClickSlot (e, 0);
    ASSERT_NE (menu, nullptr);
    auto* box = e.stateMenuCallout.getComponent();

    // A height of 128 is four rows of 32 pixels stacked from y 0.
    EXPECT_EQ (menu->getWidth(), 160);
    EXPECT_EQ (menu->getHeight(), 128);

    const struct { BarButton* row; const char* text; int y; } rows[] = {
        { &menu->copyToOtherRow, "Copy A to B",      0 },
        { &menu->copyStateRow,   "Copy state",       32 },
        { &menu->pasteStateRow,  "Paste state",      64 },
        { &menu->resetRow,       "Reset to default", 96 },
    };

    for (const auto& r : rows)
    {
        EXPECT_EQ (r.row->getButtonText(), r.text);
        EXPECT_EQ (r.row->getBounds(), juce::Rectangle<int> (0, r.y, 160, 32)) << r.text;
        EXPECT_EQ (r.row->font.getHeight(), 18.0f);
        EXPECT_TRUE (r.row->menuRowStyle);
        EXPECT_EQ (r.row->justification, juce::Justification::centredLeft);
        EXPECT_EQ (r.row->textInset, 16);
    }

    // Only the menu's outer corners are rounded: the top of the first row and the bottom of the
    // last.
    EXPECT_TRUE (menu->copyToOtherRow.isTopLeftRounded() && menu->copyToOtherRow.isTopRightRounded());
    EXPECT_FALSE (menu->copyToOtherRow.isBottomLeftRounded() || menu->copyStateRow.isTopLeftRounded());
    EXPECT_TRUE (menu->resetRow.isBottomLeftRounded() && menu->resetRow.isBottomRightRounded());

    EXPECT_EQ (&box->getLookAndFeel(), e.calloutLookAndFeel.get());
    EXPECT_EQ (box->getParentComponent(), &e);
    // The alpha is still 0 because the fade-in has not run without message pumping.
    EXPECT_EQ (box->getAlpha(), 0.0f) << "it fades in";
}

TEST_F (EditorSlotTest, AMenuOpenedOverAnOpenDialogLeavesTheDialogInFront)
{
    auto& e = *editor;

    // Stands for a dialog host the editor has adopted.
    juce::Component dialogHost;
    // A plain component registered as the adopted dialog host, with one dialog counted as open.
    e.addAndMakeVisible (dialogHost);
    e.activeDialogHost = &dialogHost;
    e.openDialogCount = 1;

    ASSERT_NE (rightClickSlot (e, 0), nullptr);
    // A higher child index is painted later, which keeps the dialog in front of the callout.
    EXPECT_GT (e.getIndexOfChildComponent (&dialogHost), e.getIndexOfChildComponent (e.stateMenuCallout.getComponent()));

    // The menu is closed and the host pointer cleared before dialogHost, a local, goes out of
    // scope.
    e.closeStateMenu();
    e.activeDialogHost = nullptr;
    e.openDialogCount = 0;
    e.removeChildComponent (&dialogHost);
}
