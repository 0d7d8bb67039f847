/*
 * Keeps the editor in step with the processor by deferring UI work from notifications to a timer.
 * parameterChanged and changeListenerCallback only set pending flags and cache the bypass value;
 * timerCallback first resyncs everything when the processor's state generation has changed, then
 * clears each flag and runs its refresh, ticks the meters, and restacks children when something
 * changed or the channel counts moved. The remaining methods restyle the channel-mode, filter,
 * phase and limiter buttons from parameters, mirror slot baselines and dirty flags from the
 * processor, and place the shared flash overlay over a button.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorColours.h"

namespace
{
    constexpr int veilFadeMs = 200;
    constexpr int flashFadeInMs = 60;
    constexpr int flashFadeOutMs = 260;
    constexpr float slotFlashAlpha = 0.4f;
    constexpr float fallbackFlashCornerRadius = 12.0f;

    bool isParameterOn (juce::AudioProcessorValueTreeState& tree, const char* parameterId)
    {
        auto* parameter = tree.getParameter (parameterId);
        // A missing parameter reads as off; a normalised value above 0.5 counts as on.
        return parameter != nullptr && parameter->getValue() > 0.5f;
    }

    void styleTwoStateButton (BarButton& button, bool on, const juce::String& onText, const juce::String& offText)
    {
        button.setButtonText (on ? onText : offText);
        // On uses the light fill, off the dark one; the text is white in both.
        button.setCustomColours (on ? EditorColours::light : EditorColours::dark, EditorColours::white);
        button.setAccentHoverOutline (false);
    }
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Once teardown has begun no flag is set, so the timer finds nothing new to do.
    if (destroying)
        return;

    if (parameterID == "bypassOn")
    {
        // Only the value is cached here; the LED and veil follow it on the next timer tick.
        cachedBypass = newValue > 0.5f;
        bypassPending = true;
        return;
    }

    // Filter placement and wet polarity share one flag because a single refresh restyles both
    // buttons.
    if (parameterID == "filterButton" || parameterID == "wetPolarity")
        filterPhasePending = true;
    else if (parameterID == "limiterButton")
        limiterPending = true;
    else if (parameterID == "channelMode")
        channelModePending = true;
}

void PedalsZevraAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only change messages from this editor's processor count.
    if (! destroying && source == static_cast<juce::ChangeBroadcaster*> (&processor))
        slotsPending = true;
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::timerCallback()
{
    if (destroying)
        return;

    // Runs before the flags; when the generation changed it also sets displayRefreshPending, so
    // the display is refreshed again further down in the same tick.
    syncSlotsFromProcessor();

    auto changed = false;

    if (bypassPending.exchange (false))
        changed = followBypass() || changed;

    if (limiterPending.exchange (false))
    {
        refreshLimiterButton();
        changed = true;
    }

    if (filterPhasePending.exchange (false))
    {
        refreshFilterAndPhaseButtons();
        changed = true;
    }

    if (channelModePending.exchange (false))
    {
        refreshChannelModeButton();
        changed = true;
    }

    if (displayRefreshPending.exchange (false))
    {
        refreshPresetDisplay();
        changed = true;
    }

    if (slotsPending.exchange (false))
    {
        takeNonEmptySlotPaths();

        // Each slot counts as dirty when the processor's dirty mask for it is non-zero.
        for (int slot = 0; slot < 2; ++slot)
            slotDirty[slot] = processor.getSlotDirtyMask (slot) != 0;

        refreshChannelModeButton();
        refreshPresetDisplay();
        changed = true;
    }

    // Meter activity follows whether the host is playing, read again on every tick.
    metersActive = processor.isHostPlaying();
    inputMeter.tick();
    outputMeter.tick();

    const auto ins = processor.getTotalNumInputChannels();
    const auto outs = processor.getTotalNumOutputChannels();

    // A new channel layout can switch the channel-mode button between stereo and mono, so it is
    // restyled and restacked; otherwise restacking happens only when a flag above did some work.
    if (ins != lastInputChannels || outs != lastOutputChannels)
    {
        lastInputChannels = ins;
        lastOutputChannels = outs;
        refreshChannelModeButton();
        refreshZOrder();
    }
    else if (changed)
    {
        refreshZOrder();
    }
}

bool PedalsZevraAudioProcessorEditor::followBypass()
{
    const bool bypassed = cachedBypass;
    // The LED is shown only while not bypassed and is set on every call, even when the veil stays
    // as it is.
    bypassLed.setVisible (! bypassed);

    // veilShown holds the last state acted on, so a repeated bypass value starts no fade and
    // reports no change.
    if (bypassed == veilShown)
        return false;

    veilShown = bypassed;
    // Raised first so the fade runs above the panels.
    bypassVeil.toFront (false);

    if (bypassed)
    {
        // Fades in to the member veilAlpha and holds there.
        bypassVeil.fadeInAndHold (veilFadeMs, veilAlpha);
    }
    else if (bypassVeil.isVisible() || bypassVeil.getAlpha() > 0.001f)
    {
        // From wherever the veil stands now, so a fade-in cut short does not jump.
        bypassVeil.fadeOutAndHide (veilFadeMs);
    }

    return true;
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::syncSlotsFromProcessor()
{
    // The generation check limits the full resync to one run per processor state change rather
    // than one per tick.
    const auto generation = processor.getStateGeneration();
    if (generation == lastStateGeneration)
        return;

    lastStateGeneration = generation;

    const auto slotALive = processor.isSlotALive();
    // Slot A live maps to index 0, otherwise 1, and the two slot buttons are selected as
    // opposites.
    activeSlot = slotALive ? 0 : 1;
    slotAButton.setSelected (slotALive);
    slotBButton.setSelected (! slotALive);

    takeNonEmptySlotPaths();

    if (! presetsScanned)
        rescanPresets();

    // Both slots are checked, but only the active slot's baseline is recaptured from the live
    // values.
    validateSlotPresetName (0);
    validateSlotPresetName (1);
    captureSlotBaseline (activeSlot);

    refreshLimiterButton();
    refreshFilterAndPhaseButtons();
    refreshChannelModeButton();
    refreshPresetDisplay();

    displayRefreshPending = true;
}

void PedalsZevraAudioProcessorEditor::validateSlotPresetName (int slot)
{
    auto path = slotPresetPath[slot].trim();

    if (path.isEmpty())
        path = getFallbackPreset();

    if (! presetExists (path))
        path = getFallbackPreset();

    slotPresetPath[slot] = path;
    // Written to the editor and the processor alike, so both name the same path.
    processor.setSlotPresetName (slot, path);
}

void PedalsZevraAudioProcessorEditor::mirrorSlotFromProcessor (int slot)
{
    std::vector<float> baseline;
    processor.getSlotBaseline (slot, baseline);

    // Copies up to kNumTrackedParameters values and pads a shorter baseline with 0; a baseline of
    // 3 values leaves index 3 and above at 0.
    for (int i = 0; i < kNumTrackedParameters; ++i)
        slotBaselines[slot][i] = i < (int) baseline.size() ? baseline[(size_t) i] : 0.0f;

    slotDirty[slot] = processor.getSlotDirtyMask (slot) != 0;
    // Validity comes from the processor, replacing whatever the editor had marked.
    slotBaselineValid[slot] = processor.isSlotBaselineValid (slot);
}

void PedalsZevraAudioProcessorEditor::captureSlotBaseline (int slot)
{
    // Slot indices other than 0 and 1 are ignored.
    if (slot != 0 && slot != 1)
        return;

    slotBaselineValid[slot] = false;
    processor.captureBaselineFromLive (slot);
    mirrorSlotFromProcessor (slot);
    displayRefreshPending = true;
}

void PedalsZevraAudioProcessorEditor::refreshSlotFromProcessor (int slot)
{
    if (slot != 0 && slot != 1)
        return;

    juce::String paths[2];
    processor.getSlotPresetNames (paths[0], paths[1]);

    const auto path = paths[slot].trim();
    // An empty processor-side name becomes the factory default path here, with no existence check
    // or getFallbackPreset.
    slotPresetPath[slot] = path.isEmpty() ? juce::String (factoryDefaultPresetPath) : path;

    mirrorSlotFromProcessor (slot);
    refreshPresetDisplay();
    repaint();
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::refreshChannelModeButton()
{
    // Stereo needs exactly two inputs and two outputs; any other layout, such as 1 in and 2 out,
    // shows MONO.
    const auto stereo = processor.getTotalNumInputChannels() == 2 && processor.getTotalNumOutputChannels() == 2;

    // The toggle starts from the button's own state and is replaced by the channelMode parameter
    // when the tree has one.
    auto on = channelModeButton.getToggleState();
    if (auto* channelMode = processor.getValueTreeState().getParameter ("channelMode"))
        on = channelMode->getValue() > 0.5f;

    channelModeButton.setToggleState (on, juce::dontSendNotification);
    channelModeButton.setHoverOutlineEnabled (false);

    if (stereo)
    {
        channelModeButton.setInterceptsMouseClicks (true, true);
        channelModeButton.setClickingTogglesState (true);
        // On reads DUAL MONO with light fill and black text; off reads STEREO with dark fill and
        // white text.
        channelModeButton.setButtonText (on ? "DUAL MONO" : "STEREO");
        channelModeButton.setCustomColours (on ? EditorColours::light : EditorColours::dark,
                                            on ? EditorColours::black : EditorColours::white);
    }
    else
    {
        // In mono the setting does nothing, so the button stops taking clicks; a hover
        // it had when that happened would otherwise stay lit.
        channelModeButton.setClickingTogglesState (false);
        channelModeButton.setInterceptsMouseClicks (false, false);
        channelModeButton.clearHoverInstantly();
        channelModeButton.setButtonText ("MONO");
        channelModeButton.setCustomColours (EditorColours::dimmedDark, EditorColours::greyText);
    }

    channelModeButton.repaint();
}

void PedalsZevraAudioProcessorEditor::refreshFilterAndPhaseButtons()
{
    auto& tree = processor.getValueTreeState();
    styleTwoStateButton (filterPlacementButton, isParameterOn (tree, "filterButton"), "FILTERS: POST", "FILTERS: PRE");
    styleTwoStateButton (phaseFlipButton, isParameterOn (tree, "wetPolarity"), "PH 180", "PH 0");
}

int PedalsZevraAudioProcessorEditor::getLimiterIndex() const
{
    auto index = 0;

    if (auto* limiter = processor.getValueTreeState().getParameter ("limiterButton"))
    {
        // A choice parameter gives its index directly; any other parameter's normalised value is
        // mapped back to its range and rounded.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (limiter))
            index = choice->getIndex();
        else
            index = juce::roundToInt (limiter->convertFrom0to1 (limiter->getValue()));
    }

    // Clamped to 0..2 so it can index the three texts below; a raw 3 becomes 2, AGGRO.
    return juce::jlimit (0, 2, index);
}

void PedalsZevraAudioProcessorEditor::refreshLimiterButton()
{
    static const char* const texts[] = { "OFF", "SAFE", "AGGRO" };
    const auto index = getLimiterIndex();

    limiterModeButton.setButtonText (texts[index]);

    if (index == 0)
        limiterModeButton.setCustomColours (EditorColours::dark, EditorColours::white);
    else if (index == 1)
        limiterModeButton.setCustomColours (EditorColours::light, EditorColours::white);
    else
        limiterModeButton.setCustomColours (EditorColours::light, EditorColours::dark);

    // Only AGGRO gets the accent hover outline, drawn with dark text on the light fill.
    limiterModeButton.setAccentHoverOutline (index == 2);
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::startButtonFlash (juce::Component* button, juce::Colour colour, float alpha,
                                                        int repeats)
{
    if (button == nullptr)
        return;

    buttonFlash.colour = colour;
    buttonFlash.repaint();

    // A BarButton lends its corner radius and its rounded corners, so the flash matches its shape;
    // any other component gets 12 px on all four corners.
    if (auto* bar = dynamic_cast<BarButton*> (button))
    {
        buttonFlash.cornerRadius = bar->cornerRadius;
        buttonFlash.roundTopLeft = bar->isTopLeftRounded();
        buttonFlash.roundTopRight = bar->isTopRightRounded();
        buttonFlash.roundBottomRight = bar->isBottomRightRounded();
        buttonFlash.roundBottomLeft = bar->isBottomLeftRounded();
    }
    else
    {
        buttonFlash.cornerRadius = fallbackFlashCornerRadius;
        buttonFlash.roundTopLeft = buttonFlash.roundTopRight = buttonFlash.roundBottomRight = buttonFlash.roundBottomLeft = true;
    }

    buttonFlash.repaint();

    // The flash joins the button's parent, so the button's bounds, given in that parent's space,
    // place it exactly over the button; a button with no parent falls back to the editor.
    auto* targetParent = button->getParentComponent() != nullptr ? button->getParentComponent()
                                                                 : static_cast<juce::Component*> (this);

    // Moved only when the parent differs, and taken off its old parent first.
    if (buttonFlash.getParentComponent() != targetParent)
    {
        if (auto* oldParent = buttonFlash.getParentComponent())
            oldParent->removeChildComponent (&buttonFlash);

        // addChildComponent does not change visibility, so the flash is made visible before it is
        // added.
        buttonFlash.setVisible (true);
        targetParent->addChildComponent (buttonFlash);
    }

    buttonFlash.setBounds (button->getBounds());
    buttonFlash.toFront (false);
    buttonFlash.startFlash (flashFadeInMs, flashFadeOutMs, alpha, repeats);

    // Restacks so live callouts and the active dialog host stay above the new flash.
    refreshZOrder();
}

void PedalsZevraAudioProcessorEditor::flashButton (juce::Component* button, float alpha)
{
    startButtonFlash (button, EditorColours::white, alpha, 1);
}

void PedalsZevraAudioProcessorEditor::flashSlotButton (int slot)
{
    // Any other index flashes the slot that is not live: B while A is live, otherwise A.
    if (slot != 0 && slot != 1)
        slot = processor.isSlotALive() ? 1 : 0;

    // Slot flashes use the slot colour at alpha 0.4 with a repeat count of 2, where flashButton
    // passes white, the given alpha and 1.
    startButtonFlash (slot == 0 ? &slotAButton : &slotBButton, EditorColours::slotFlash, slotFlashAlpha, 2);
}
