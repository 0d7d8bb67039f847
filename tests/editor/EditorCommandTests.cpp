/*
 * Tests the editor's keyboard shortcuts, its button actions and its handling of command ids. Key
 * presses are handed straight to the editor's info key listener. RecordingEditor replaces
 * handleCommandMessage so a test sees which commands a key posted; other tests let the real
 * handler run and check what it does to parameters, slots, presets and the flash overlay. Keys are
 * built both as JUCE usually reports them and as its X11 peer does with modifiers held.
 * GestureCounter checks that each toggle is a single gesture, and OpenedPages keeps links from
 * reaching a real browser.
 */
#include "StateMenuSupport.h"
#include "editor/EditorColours.h"
#include "editor/WebPages.h"
#include "state/PresetManager.h"

using namespace zevra_test;
using Editor = PedalsZevraAudioProcessorEditor;

namespace
{
    /** The editor with its command handler replaced by a recorder. */
    struct RecordingEditor : public Editor
    {
        using Editor::Editor;

        // Only records the id, so a test sees exactly which commands one key produced and none of
        // their effects.
        void handleCommandMessage (int commandId) override
        {
            commands.push_back (commandId);
        }

        std::vector<int> commands;
    };

    /** Counts the host gestures the processor reports, per parameter index. */
    struct GestureCounter : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Counts go into maps keyed by parameter index; reading an index that never fired gives 0
        // through operator[].
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override  { ++begun[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override    { ++ended[index]; }

        std::map<int, int> begun, ended;
    };

    // The key code is always the lower-case letter, while the typed text is the character as
    // given. So letter ('I', shift) has code 'i' and text 'I', and letter ('C') gives upper-case
    // text with no Shift held.
    juce::KeyPress letter (char c, int modifiers = 0)
    {
        return juce::KeyPress (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c), juce::ModifierKeys (modifiers),
                               (juce::juce_wchar) c);
    }

    juce::KeyPress arrow (int keyCode, int modifiers = 0)
    {
        // Arrow and space keys are built with no text character, only the key code and modifiers.
        return juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0);
    }

    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    /** A letter key as JUCE's X11 peer hands it on: the text is what XLookupString
        types, which with Ctrl held is the control character (Ctrl+B types 0x02); the
        key code is then the key's own symbol, upper case only with Shift.
    */
    juce::KeyPress asX11Reports (char lowerCaseLetter, int modifiers)
    {
        // Worked example: 'b' with Ctrl gives symbol 'b' and text 'B' (0x42) minus '@' (0x40),
        // which is 0x02. With Ctrl and Shift the symbol becomes 'B' but the text is still 0x02.
        // With Alt alone the text is just 'b'.
        const juce::ModifierKeys mods (modifiers);
        const auto upperCase = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) lowerCaseLetter);
        const auto symbol = mods.isShiftDown() ? upperCase : (juce::juce_wchar) lowerCaseLetter;
        const auto text = mods.isCtrlDown() ? (juce::juce_wchar) (upperCase - '@') : symbol;
        return juce::KeyPress ((int) symbol, mods, text);
    }

    /** Puts a recorder in place of the browser launcher for as long as it lives. */
    struct OpenedPages
    {
        // The lambda captures this, so the recorder must outlive every click that could open a
        // page. The destructor puts the earlier launcher back.
        OpenedPages()   { WebPages::openInBrowser = [this] (const juce::URL& url) { addresses.add (url.toString (true)); }; }
        ~OpenedPages()  { WebPages::openInBrowser = previous; }

        // A default member initialiser runs before the constructor body, so this holds the
        // launcher that was in place before the recorder replaced it.
        std::function<void (const juce::URL&)> previous { WebPages::openInBrowser };
        juce::StringArray addresses;
    };

    class EditorCommandTest : public StateMenuFixture
    {
    protected:
        bool press (const juce::KeyPress& key)
        {
            // Returns whether the listener consumed the key; a false result means the key was left
            // for the host.
            return editor->infoKeyListener->keyPressed (key, editor.get());
        }

        int parameterIndex (const char* id)
        {
            return parameter (id).getParameterIndex();
        }
    };
}

//==============================================================================
TEST_F (EditorCommandTest, EveryShortcutReachesItsCommandInEitherCaseAndWithAnyModifier)
{
    // The fixture's editor is destroyed before the recorder is built. The recorder then takes its
    // place, so press() reaches the recorder's own key listener.
    editor.reset();
    auto recording = std::make_unique<RecordingEditor> (*processor);
    auto& recorder = *recording;
    editor = std::move (recording);

    // Each letter shortcut is tried in both cases, with Ctrl and Alt samples. Shift with Right or
    // Left steps through the presets.
    const struct { juce::KeyPress key; int command; } keys[] = {
        { letter ('i'), Editor::commandExtraPanel },      { letter ('I', shift), Editor::commandExtraPanel },
        { letter ('a'), Editor::commandSwitchSlot },      { letter ('A', shift), Editor::commandSwitchSlot },
        { letter ('b'), Editor::commandBypass },          { letter ('B', shift), Editor::commandBypass },
        { letter ('c'), Editor::commandCopyToOther },     { letter ('C'), Editor::commandCopyToOther },
        { letter ('m'), Editor::commandPedalMode },       { letter ('M', shift), Editor::commandPedalMode },
        { letter ('p'), Editor::commandPresetBrowser },   { letter ('P', shift), Editor::commandPresetBrowser },
        { letter ('a', juce::ModifierKeys::ctrlModifier), Editor::commandSwitchSlot },
        { letter ('m', juce::ModifierKeys::altModifier),  Editor::commandPedalMode },
        { arrow (juce::KeyPress::rightKey, shift), Editor::commandNextPreset },
        { arrow (juce::KeyPress::leftKey, shift),  Editor::commandPreviousPreset },
    };

    for (const auto& k : keys)
    {
        recorder.commands.clear();
        EXPECT_TRUE (press (k.key)) << k.key.getTextDescription();
        // Each key must post exactly one command, the listed one, and no others.
        EXPECT_EQ (recorder.commands, std::vector<int> { k.command }) << k.key.getTextDescription();
    }

    // Plain arrows, Shift+Up, other letters, digits and space must all stay unconsumed.
    const juce::KeyPress ignored[] = {
        arrow (juce::KeyPress::rightKey), arrow (juce::KeyPress::leftKey), arrow (juce::KeyPress::upKey, shift),
        letter ('x'), letter ('D', shift), letter ('1'), arrow (juce::KeyPress::spaceKey),
    };

    recorder.commands.clear();
    for (const auto& key : ignored)
        EXPECT_FALSE (press (key)) << key.getTextDescription();

    EXPECT_TRUE (recorder.commands.empty());
}

TEST_F (EditorCommandTest, LettersReachTheirCommandsWhateverModifierTheSystemReportsWithThem)
{
    editor.reset();
    auto recording = std::make_unique<RecordingEditor> (*processor);
    auto& recorder = *recording;
    editor = std::move (recording);

    const struct { char letter; int command; } letters[] = {
        { 'i', Editor::commandExtraPanel }, { 'a', Editor::commandSwitchSlot },  { 'b', Editor::commandBypass },
        { 'c', Editor::commandCopyToOther }, { 'm', Editor::commandPedalMode },  { 'p', Editor::commandPresetBrowser },
    };

    for (const auto& l : letters)
    {
        for (auto modifiers : { ctrl, alt, shift, ctrl | shift, ctrl | alt, alt | shift })
        {
            // Every letter is tried with every mix of one or two modifiers, in the X11 form, where
            // with Ctrl held the text is a control character.
            const auto key = asX11Reports (l.letter, modifiers);
            recorder.commands.clear();
            EXPECT_TRUE (press (key)) << key.getTextDescription();
            EXPECT_EQ (recorder.commands, std::vector<int> { l.command }) << key.getTextDescription();
        }
    }

    // Other letters stay free with any modifier, Ctrl+X and Ctrl+D among them.
    recorder.commands.clear();
    for (auto key : { asX11Reports ('x', ctrl), asX11Reports ('d', ctrl | shift), asX11Reports ('z', alt) })
        EXPECT_FALSE (press (key)) << key.getTextDescription();

    EXPECT_TRUE (recorder.commands.empty());
}

TEST_F (EditorCommandTest, CtrlAltAndShiftBEachToggleBypass)
{
    // Bypass is read as its normalised value, 0 or 1.
    auto bypass = [this] { return parameter ("bypassOn").getValue(); };

    // Each of Ctrl+B, Alt+B and Shift+B toggles bypass once, so the value goes 1, 0, 1.
    EXPECT_TRUE (press (asX11Reports ('b', ctrl)));
    EXPECT_EQ (bypass(), 1.0f);
    EXPECT_TRUE (press (asX11Reports ('b', alt)));
    EXPECT_EQ (bypass(), 0.0f);
    EXPECT_TRUE (press (asX11Reports ('b', shift)));
    EXPECT_EQ (bypass(), 1.0f);

    // The SHORTCUTS switch stops them like any other key.
    click (editor->shortcutsButton);
    // With shortcuts off, no form of B is consumed, and bypass keeps the 1 it had.
    for (auto modifiers : { ctrl, alt, shift })
        EXPECT_FALSE (press (asX11Reports ('b', modifiers)));

    EXPECT_EQ (bypass(), 1.0f);
}

TEST_F (EditorCommandTest, ShortcutsSwitchedOffConsumeNothingAndTheSavedStateKeepsTheSwitch)
{
    auto& e = *editor;
    // Shortcuts start enabled, and plain B turns bypass on before the switch is tried.
    ASSERT_TRUE (e.shortcutsButton.getToggleState());
    ASSERT_TRUE (press (letter ('b')));
    ASSERT_EQ (parameter ("bypassOn").getValue(), 1.0f);

    // One click turns the switch off in the processor, in the button's toggle state and in its
    // colours.
    click (e.shortcutsButton);
    EXPECT_FALSE (processor->areShortcutsEnabled());
    EXPECT_FALSE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.getCustomBackground(), juce::Colour (0xff2d2d2d));
    EXPECT_EQ (e.shortcutsButton.getCustomTextColour(), juce::Colour (0xffffffff));

    // The tracked values are captured before the keys are pressed. With shortcuts off, each key
    // goes unconsumed and must leave the values, bypass, the live slot and the extra panel as they
    // were.
    const auto before = trackedValues (*processor);
    for (auto key : { letter ('i'), letter ('a'), letter ('b'), letter ('c'), letter ('m'), letter ('p'),
                      arrow (juce::KeyPress::rightKey, shift), arrow (juce::KeyPress::leftKey, shift) })
        EXPECT_FALSE (press (key)) << key.getTextDescription();

    EXPECT_EQ (trackedValues (*processor), before);
    EXPECT_EQ (parameter ("bypassOn").getValue(), 1.0f);
    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_FALSE (e.extraPanel.isVisible());

    // The host's project keeps the switch, and a reopened window shows it.
    juce::MemoryBlock chunk;
    // The state is saved and loaded into a fresh processor, which must carry the switch's off
    // setting.
    processor->getStateInformation (chunk);
    PedalsZevraAudioProcessor reloaded;
    reloaded.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FALSE (reloaded.areShortcutsEnabled());

    // A new window on the same processor must show the switch off from the start.
    openEditor();
    EXPECT_FALSE (editor->shortcutsButton.getToggleState());
    EXPECT_EQ (editor->shortcutsButton.getCustomBackground(), juce::Colour (0xff2d2d2d));

    // Turning the switch back on makes the keys work again, here I.
    click (editor->shortcutsButton);
    EXPECT_TRUE (processor->areShortcutsEnabled());
    EXPECT_EQ (editor->shortcutsButton.getCustomBackground(), juce::Colour (0xffd368ac));
    EXPECT_TRUE (press (letter ('i')));
}

//==============================================================================
TEST_F (EditorCommandTest, LetterCommandsActAndEachParameterToggleIsOneGesture)
{
    auto& e = *editor;
    GestureCounter gestures;
    // The counter listens on the processor, where the host gestures are reported.
    processor->addListener (&gestures);

    EXPECT_TRUE (press (letter ('B', shift)));
    EXPECT_EQ (parameter ("bypassOn").getValue(), 1.0f);
    EXPECT_TRUE (press (letter ('m')));
    EXPECT_EQ (parameter ("zevraSwitch").getValue(), 1.0f);
    EXPECT_TRUE (press (letter ('m')));
    EXPECT_EQ (parameter ("zevraSwitch").getValue(), 0.0f);

    // Each toggle must be one begin and end pair: one for bypass, two for the two presses of M.
    EXPECT_EQ (gestures.begun[parameterIndex ("bypassOn")], 1);
    EXPECT_EQ (gestures.ended[parameterIndex ("bypassOn")], 1);
    EXPECT_EQ (gestures.begun[parameterIndex ("zevraSwitch")], 2);
    EXPECT_EQ (gestures.ended[parameterIndex ("zevraSwitch")], 2);

    // Drive is 0.25 in slot A. After switching to B it is set to 0.75, which gives C a difference
    // to copy.
    parameter ("zevraDrive").setValueNotifyingHost (0.25f);
    EXPECT_TRUE (press (letter ('A', shift)));
    EXPECT_FALSE (processor->isSlotALive());
    EXPECT_TRUE (e.slotBButton.isSelected());
    EXPECT_EQ (parameter ("bypassOn").getValue(), 1.0f) << "bypass stays live across slots";
    parameter ("zevraDrive").setValueNotifyingHost (0.75f);

    // C copies the live slot (B) into the other slot (A) and flashes over the A button. Switching
    // back to A then shows drive at 0.75.
    EXPECT_TRUE (press (letter ('c')));
    EXPECT_TRUE (e.buttonFlash.isVisible());
    EXPECT_EQ (e.buttonFlash.getBounds(), e.slotAButton.getBounds());
    EXPECT_TRUE (press (letter ('a')));
    EXPECT_TRUE (processor->isSlotALive());
    EXPECT_EQ (parameter ("zevraDrive").getValue(), 0.75f) << "C wrote B's settings into A";

    // The listener is removed before the counter on the stack goes out of scope.
    processor->removeListener (&gestures);
}

TEST_F (EditorCommandTest, LimiterButtonCyclesOffSafeAggroWithOneGesturePerClick)
{
    auto& e = *editor;
    ASSERT_EQ (e.limiterModeButton.getButtonText(), "OFF");
    GestureCounter gestures;
    processor->addListener (&gestures);

    // Four clicks starting from OFF go through SAFE, AGGRO, OFF and SAFE, one gesture per click.
    // The index ends at 1.
    for (auto* expected : { "SAFE", "AGGRO", "OFF", "SAFE" })
    {
        click (e.limiterModeButton);
        EXPECT_EQ (e.limiterModeButton.getButtonText(), expected);
    }

    EXPECT_EQ (gestures.begun[parameterIndex ("limiterButton")], 4);
    EXPECT_EQ (gestures.ended[parameterIndex ("limiterButton")], 4);
    EXPECT_EQ (e.getLimiterIndex(), 1);
    processor->removeListener (&gestures);
}

//==============================================================================
TEST_F (EditorCommandTest, PresetStepsFollowTheListInNaturalOrderAndWrapAround)
{
    auto& e = *editor;

    // Numbered names put natural order to the test: "Take 2" comes before "Take 10".
    for (auto* name : { "Take 10", "Take 2" })
        ASSERT_TRUE (processor->getPresetManager()->savePreset (processor->getPresetManager()->getUserPresetFile (name)));

    // The editor's list is rescanned so the two new user presets appear in it.
    e.rescanPresets();
    const auto& entries = e.presetEntries;
    // The two user presets must come last, with "Take 2" before "Take 10", so the order is natural
    // rather than plain text order.
    ASSERT_GE (entries.size(), 12u);
    EXPECT_EQ (entries[entries.size() - 2].path, "User/Take 2");
    EXPECT_EQ (entries.back().path, "User/Take 10");

    // current() reads the preset path stored for the slot that is active now.
    const auto current = [&e] { return e.slotPresetPath[e.activeSlot]; };

    // Starting from "Take 2", Shift+Right goes to "Take 10" and then wraps to the first entry.
    e.loadPresetByName (entries[entries.size() - 2].path);
    EXPECT_TRUE (press (arrow (juce::KeyPress::rightKey, shift)));
    EXPECT_EQ (current(), "User/Take 10");
    EXPECT_TRUE (press (arrow (juce::KeyPress::rightKey, shift)));
    EXPECT_EQ (current(), entries.front().path) << "> on the last preset wraps to the first";

    // Right without Shift is not consumed and does not change the preset.
    EXPECT_FALSE (press (arrow (juce::KeyPress::rightKey)));
    EXPECT_EQ (current(), entries.front().path) << "Right alone does nothing";

    // The buttons step the same way as the keys, wrapping in both directions.
    click (e.previousPresetButton);
    EXPECT_EQ (current(), "User/Take 10") << "< on the first preset wraps to the last";
    EXPECT_TRUE (press (arrow (juce::KeyPress::leftKey, shift)));
    EXPECT_EQ (current(), "User/Take 2");
    click (e.nextPresetButton);
    EXPECT_EQ (current(), "User/Take 10");

    // A path that is not in the list counts as the first entry.
    tick();
    // buttonClicked is called directly with a path missing from the list. The step must land on
    // entries[1], as if the path had been the first entry.
    e.slotPresetPath[e.activeSlot] = "User/Gone";
    e.buttonClicked (&e.nextPresetButton);
    EXPECT_EQ (current(), entries[1].path);
}

//==============================================================================
TEST_F (EditorCommandTest, EveryListenedButtonButThePresetDisplayFlashesWhite)
{
    auto& e = *editor;
    // The recorder stays in place for the whole test, so the manual and website buttons open no
    // real browser.
    const OpenedPages pages;

    for (auto* button : { &e.previousPresetButton, &e.nextPresetButton, &e.slotAButton, &e.slotBButton,
                          &e.extraPanelButton, &e.manualButton, &e.websiteButton, &e.shortcutsButton,
                          &e.limiterModeButton, &e.phaseFlipButton, &e.filterPlacementButton })
    {
        // The flash is hidden before each click, so seeing it afterwards proves this click showed
        // it. It must be placed in the button's parent with the button's bounds, in white, with a
        // target alpha of 0.4.
        e.buttonFlash.setVisible (false);
        click (*button);
        EXPECT_TRUE (e.buttonFlash.isVisible()) << button->getName();
        EXPECT_EQ (e.buttonFlash.getParentComponent(), button->getParentComponent()) << button->getName();
        EXPECT_EQ (e.buttonFlash.getBounds(), button->getBounds()) << button->getName();
        EXPECT_EQ (e.buttonFlash.colour, EditorColours::white) << button->getName();
        EXPECT_FLOAT_EQ (e.buttonFlash.targetAlpha, 0.4f) << button->getName();
    }

    e.buttonFlash.setVisible (false);
    // Clicking the preset display must not show the flash.
    click (e.presetDisplay);
    EXPECT_FALSE (e.buttonFlash.isVisible());
}

TEST_F (EditorCommandTest, ManualAndWebsiteOpenExactlyTheBuildsAddresses)
{
    const OpenedPages pages;
    click (editor->manualButton);
    click (editor->websiteButton);

    // Both addresses come from build-time macros and must be recorded in the order the buttons
    // were clicked.
    EXPECT_EQ (pages.addresses, juce::StringArray (ZEVRA_MANUAL_URL, ZEVRA_WEBSITE_URL));
}

TEST_F (EditorCommandTest, UnknownCommandIdsChangeNothing)
{
    auto& e = *editor;
    juce::MemoryBlock before, after;
    // The whole saved state is taken before and after and compared byte for byte.
    processor->getStateInformation (before);

    // None of these ids may change state, show the panel or the flash, or switch slots. Among them
    // are 0, -1 and the largest int.
    for (auto id : { 0, -1, 31792, 31798, 31801, 31805, 0x7fffffff })
        e.handleCommandMessage (id);

    processor->getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_FALSE (e.extraPanel.isVisible());
    EXPECT_FALSE (e.buttonFlash.isVisible());
    EXPECT_TRUE (processor->isSlotALive());
}
