#include "editor/PluginEditor.h"
#include "editor/EditorColours.h"
#include "editor/WebPages.h"

namespace
{
    constexpr float buttonClickFlashAlpha = 0.4f;

    struct LetterShortcut
    {
        juce::juce_wchar upperCase;
        int commandId;
    };

    using Editor = PedalsZevraAudioProcessorEditor;

    const LetterShortcut letterShortcuts[] = {
        { 'I', Editor::commandExtraPanel },
        { 'A', Editor::commandSwitchSlot },
        { 'B', Editor::commandBypass },
        { 'C', Editor::commandCopyToOther },
        { 'M', Editor::commandPedalMode },
        { 'P', Editor::commandPresetBrowser }
    };

    bool isLetter (juce::juce_wchar c, juce::juce_wchar upperCase) noexcept
    {
        return c == upperCase || c == juce::CharacterFunctions::toLowerCase (upperCase);
    }

    /** The command a key stands for, 0 for none. Letters count in either case and
        whatever modifiers are held; the arrows only with Shift, so that plain arrow
        keys stay free for the host.

        A letter is recognised by its key code as well as by its text: with Ctrl held,
        X11 reports the control character as the text (Ctrl+B types 0x02) and only
        the key code still names the letter.
    */
    int commandForKey (const juce::KeyPress& key)
    {
        const auto text = key.getTextCharacter();
        const auto code = (juce::juce_wchar) key.getKeyCode();

        for (const auto& shortcut : letterShortcuts)
            if (isLetter (text, shortcut.upperCase) || isLetter (code, shortcut.upperCase))
                return shortcut.commandId;

        if (! key.getModifiers().isShiftDown())
            return 0;

        if (key.getKeyCode() == juce::KeyPress::rightKey)
            return Editor::commandNextPreset;

        if (key.getKeyCode() == juce::KeyPress::leftKey)
            return Editor::commandPreviousPreset;

        return 0;
    }

    bool isInsideTextField (juce::Component* component)
    {
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
                return true;

        return false;
    }

    /** Sets a parameter the way a user's single edit does: one host gesture. */
    void setAsOneGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedValue);
        parameter.endChangeGesture();
    }

    void toggleParameter (juce::AudioProcessorValueTreeState& tree, const char* parameterId)
    {
        if (auto* parameter = tree.getParameter (parameterId))
            setAsOneGesture (*parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    }
}

//==============================================================================
InfoKeyListener::InfoKeyListener (PedalsZevraAudioProcessorEditor& editorToServe)
    : editor (&editorToServe)
{
}

bool InfoKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto* e = editor.getComponent();

    if (e == nullptr)
        return false;

    // Letters typed into a preset name belong to the name.
    if (isInsideTextField (juce::Component::getCurrentlyFocusedComponent()))
        return false;

    if (! e->processor.areShortcutsEnabled())
        return false;

    const auto commandId = commandForKey (key);

    if (commandId == 0)
        return false;

    e->handleCommandMessage (commandId);
    return true;
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::handleCommandMessage (int commandId)
{
    auto& tree = processor.getValueTreeState();

    switch (commandId)
    {
        case commandExtraPanel:
        {
            const auto show = ! extraPanelButton.getToggleState();
            extraPanelButton.setToggleState (show, juce::dontSendNotification);
            setExtraPanelVisible (show);
            break;
        }

        case commandPedalMode:       toggleParameter (tree, "zevraSwitch"); break;
        case commandBypass:          toggleParameter (tree, "bypassOn"); break;
        case commandSwitchSlot:      switchToSlot (processor.isSlotALive() ? 1 : 0); break;
        case commandCopyToOther:     copyLiveSlotToOther(); break;

        case commandPresetBrowser:
            if (! destroying)
                togglePresetBrowser();
            break;

        // Replayed as clicks, so the key and the button behave alike, flash included.
        case commandNextPreset:      buttonClicked (&nextPresetButton); break;
        case commandPreviousPreset:  buttonClicked (&previousPresetButton); break;

        default: break;
    }
}

void PedalsZevraAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (auto* bar = dynamic_cast<BarButton*> (button); bar != nullptr && bar != &presetDisplay)
        flashButton (bar, buttonClickFlashAlpha);

    if (button == &slotAButton)
    {
        switchToSlot (0);
    }
    else if (button == &slotBButton)
    {
        switchToSlot (1);
    }
    else if (button == &previousPresetButton || button == &nextPresetButton)
    {
        stepPreset (button == &nextPresetButton ? 1 : -1);
    }
    else if (button == &presetDisplay)
    {
        togglePresetBrowser();
    }
    else if (button == &manualButton)
    {
        WebPages::openInBrowser (juce::URL (WebPages::manualAddress));
    }
    else if (button == &websiteButton)
    {
        WebPages::openInBrowser (juce::URL (WebPages::websiteAddress));
    }
    else if (button == &shortcutsButton)
    {
        const auto enabled = ! processor.areShortcutsEnabled();
        processor.setShortcutsEnabled (enabled);
        shortcutsButton.setToggleState (enabled, juce::dontSendNotification);
        shortcutsButton.setCustomColours (enabled ? EditorColours::accent : EditorColours::dark, EditorColours::white);
        shortcutsButton.setAccentHoverOutline (false);
    }
    else if (button == &limiterModeButton)
    {
        cycleLimiterMode();
    }

    // "+" acts through its own click handler; the channel-mode, phase and filter
    // buttons through their parameter attachments.
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::stepPreset (int step)
{
    if (! presetsScanned)
        rescanPresets();

    if (presetManager == nullptr || presetEntries.empty())
        return;

    auto current = slotPresetPath[activeSlot].trim();

    if (current.isEmpty())
        current = presetEntries.front().path;

    auto found = 0;

    for (size_t i = 0; i < presetEntries.size(); ++i)
    {
        if (presetEntries[i].path == current)
        {
            found = (int) i;
            break;
        }
    }

    // A path that is not in the list counts as the first entry.
    const auto count = (int) presetEntries.size();
    const auto next = (count + step + found) % count;

    loadPresetByName (presetEntries[(size_t) next].path);
}

void PedalsZevraAudioProcessorEditor::cycleLimiterMode()
{
    const auto next = (getLimiterIndex() + 1) % 3;

    if (auto* limiter = processor.getValueTreeState().getParameter ("limiterButton"))
        setAsOneGesture (*limiter, limiter->convertTo0to1 ((float) next));

    refreshLimiterButton();
}
