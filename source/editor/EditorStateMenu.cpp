/*
 * Runs the A/B slot controls: switching the live slot, mirroring the live slot into the other, and
 * the right-click state menu whose four actions copy a slot to the other, copy its state, paste a
 * copied state, or reset it. Copy and paste go through the shared slot-state clipboard, always
 * under its lock. Paste reads a snapshot and works on it after the lock is released. The menu
 * opens in a callout that is stored in stateMenuCallout and has the editor as its component
 * listener, so the editor hears when it hides or is deleted. closeStateMenu undoes that
 * registration before dismissing the box.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorCallOuts.h"
#include "editor/KivStateMenu.h"
#include "editor/SlotStateClipboard.h"

namespace
{
    // The menu sits over its button rather than below it, so it does not hide the pedal.
    constexpr int menuRaisePixels = 12;
    // Fade-in time in milliseconds for the menu callout, which starts at alpha 0 after it is
    // launched.
    constexpr int menuFadeInMs = 150;

    // Strength of the flash on the clicked slot button after a successful copy, paste or reset.
    // Copy-to-other uses flashSlotButton instead.
    constexpr float copyStateFlashAlpha = 0.3f;
    constexpr float pasteStateFlashAlpha = 0.35f;
    constexpr float resetFlashAlpha = 0.3f;

    // Maps any index onto the two slots: negative values give 0 and anything above 1 gives 1, so 5
    // selects slot B.
    int clampSlot (int slot) noexcept
    {
        return juce::jlimit (0, 1, slot);
    }

    // Yields the box only if the component really is a callout and is on screen. A hidden box or a
    // null pointer counts as no open menu.
    juce::CallOutBox* asShowingCallout (juce::Component* component)
    {
        auto* box = dynamic_cast<juce::CallOutBox*> (component);
        return box != nullptr && box->isShowing() ? box : nullptr;
    }
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::switchToSlot (int slot)
{
    // The processor and activeSlot both follow the clamped index, so an out-of-range value like -1
    // selects A in both places.
    if (clampSlot (slot) == 0)
        processor.selectSlotA();
    else
        processor.selectSlotB();

    activeSlot = clampSlot (slot);
    slotAButton.setSelected (activeSlot == 0);
    slotBButton.setSelected (activeSlot == 1);

    // Also for the slot that was already live: a click on its button makes the
    // current values its new reference.
    captureSlotBaseline (activeSlot);
    // Hands the processor the preset path of the slot that is now active, then redraws the name in
    // the top bar.
    processor.setSlotPresetName (activeSlot, slotPresetPath[activeSlot]);
    refreshPresetDisplay();
}

void PedalsZevraAudioProcessorEditor::copyLiveSlotToOther()
{
    // The processor's live slot, not activeSlot: a host state applied since the last
    // refresh tick may have switched slots, and the mirror would name the wrong one.
    const auto live = processor.isSlotALive() ? 0 : 1;
    // With two slots, the other one is 1 minus the live one: live 0 gives 1, and live 1 gives 0.
    const auto other = 1 - live;

    // Only a successful copy refreshes and flashes the destination. On failure the flash is
    // requested with -1 instead of a slot index.
    if (processor.copySlot (live, other))
    {
        refreshSlotFromProcessor (other);
        flashSlotButton (other);
    }
    else
    {
        flashSlotButton (-1);
    }
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::showStateMenu (int slot, juce::Component* anchor)
{
    // No menu is built while the editor is being torn down.
    if (destroying)
        return;

    const auto s = clampSlot (slot);

    // Only one state menu is shown at a time, and the preset browser is closed as well, before the
    // new menu is built.
    if (asShowingCallout (stateMenuCallout.getComponent()) != nullptr)
        closeStateMenu();

    closePresetBrowser();

    // The clipboard blob is copied out under the lock, so the compatibility check below runs
    // without holding it.
    juce::MemoryBlock copiedState;
    {
        auto& clipboard = getSlotStateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        copiedState = clipboard.state;
    }

    // The processor's own check decodes through the guarded XML reader: a pasted blob
    // is outside input, which JUCE's plain binary-XML reader trusts too far.
    const auto pasteOk = processor.isCompatibleStateBlob (copiedState);

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);
    // The button picked from the clamped slot is the fallback anchor and the target of the copy,
    // paste and reset flashes.
    auto* slotButton = s == 0 ? &slotAButton : &slotBButton;

    // The four lambdas are, in order, copy-to-other, copy state, paste state and reset. Each one
    // checks the SafePointer, because the menu lives in a framework-owned callout that can outlive
    // the editor.
    auto menu = std::make_unique<KivStateMenu> (
        s == 0 ? "Copy A to B" : "Copy B to A", pasteOk,
        [editor, s]
        {
            // This action flashes the destination slot through flashSlotButton, while the other
            // three flash this slot's own button.
            if (editor != nullptr && editor->processor.copySlot (s, 1 - s))
            {
                editor->refreshSlotFromProcessor (1 - s);
                editor->flashSlotButton (1 - s);
            }
        },
        [editor, s, slotButton]
        {
            if (editor != nullptr && editor->copySlotState (s))
                editor->flashButton (slotButton, copyStateFlashAlpha);
        },
        [editor, s, slotButton]
        {
            if (editor != nullptr && editor->pasteSlotState (s))
                editor->flashButton (slotButton, pasteStateFlashAlpha);
        },
        [editor, s, slotButton]
        {
            if (editor != nullptr && editor->processor.resetSlotToDefault (s))
            {
                editor->refreshSlotFromProcessor (s);
                editor->flashButton (slotButton, resetFlashAlpha);
            }
        });

    // A fixed size: four rows of rowHeight 32 fill the 128-pixel height exactly.
    menu->setSize (KivStateMenu::menuWidth, KivStateMenu::menuHeight);

    auto* anchorComponent = anchor != nullptr ? anchor : slotButton;
    // The anchor's bounds are converted into editor coordinates, then moved up by 12 pixels.
    const auto targetArea = getLocalArea (anchorComponent, anchorComponent->getLocalBounds()).translated (0, -menuRaisePixels);

    auto& box = launchEditorCallOut (std::move (menu), targetArea, this);

    if (&box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());

    box.setArrowSize (0.0f);

    // The box placed itself with the editor's look-and-feel border and the default
    // arrow; place it again now that both are gone.
    box.updatePosition (targetArea, getLocalBounds());

    // With this registration, componentVisibilityChanged and componentBeingDeleted hear the box
    // close. closeStateMenu and the destructor remove it again.
    box.addComponentListener (this);
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, menuFadeInMs);

    // The box is remembered before restacking, so refreshZOrder can take the menu into account.
    stateMenuCallout = &box;
    refreshZOrder();

    // An open dialog is brought back in front, so the new menu does not cover it.
    if (openDialogCount > 0)
        if (auto* host = activeDialogHost.getComponent())
            host->toFront (true);
}

void PedalsZevraAudioProcessorEditor::closeStateMenu()
{
    // The box is only touched on the message thread. On any other thread only the stored pointer
    // is cleared.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (stateMenuCallout.getComponent()))
        {
            // The fade is cancelled with the box moved to its final state. The listener is removed
            // before dismiss, so the box's own closing no longer reaches this editor.
            juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
            box->removeComponentListener (this);
            box->setLookAndFeel (nullptr);
            box->dismiss();
        }
    }

    stateMenuCallout = nullptr;
}

//==============================================================================
bool PedalsZevraAudioProcessorEditor::copySlotState (int slot)
{
    const auto s = clampSlot (slot);

    juce::MemoryBlock block;
    // If the processor cannot produce the state, the clipboard is left as it was.
    if (! processor.getSlotState (s, block))
        return false;

    // An empty slot path is stored as the factory default path, so a pasted state always carries a
    // preset name.
    const auto path = slotPresetPath[s].trim();

    auto& clipboard = getSlotStateClipboard();
    // All five fields are written under one lock, so a paste never reads a half-updated entry.
    const juce::ScopedLock lock (clipboard.lock);

    clipboard.state = std::move (block);
    clipboard.presetName = path.isEmpty() ? juce::String (factoryDefaultPresetPath) : path;
    clipboard.dirty = slotDirty[s];
    clipboard.baselineValid = slotBaselineValid[s];
    clipboard.baseline.assign (std::begin (slotBaselines[s]), std::end (slotBaselines[s]));
    return true;
}

bool PedalsZevraAudioProcessorEditor::pasteSlotState (int slot)
{
    const auto s = clampSlot (slot);

    juce::MemoryBlock state;
    juce::String presetName;
    bool dirty = false, baselineValid = false;
    std::vector<float> baseline;

    {
        auto& clipboard = getSlotStateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        // A copy is taken under the lock. Validation and storing run on the copy, outside it.
        state = clipboard.state;
        presetName = clipboard.presetName;
        dirty = clipboard.dirty;
        baselineValid = clipboard.baselineValid;
        baseline = clipboard.baseline;
    }

    // The blob is checked again here, because the clipboard may have changed since the menu
    // opened. Metadata is applied only after the state was stored.
    if (! processor.isCompatibleStateBlob (state) || ! processor.storeSlotState (s, state))
        return false;

    // The name, dirty flag and baseline copied with the state are restored alongside it, then the
    // slot's controls are refreshed.
    processor.setSlotMeta (s, presetName.isEmpty() ? juce::String (factoryDefaultPresetPath) : presetName,
                           dirty, baselineValid, baseline);
    refreshSlotFromProcessor (s);
    return true;
}
