/*
 * Lays out and paints the editor at fixed pixel positions and keeps its children stacked in a set
 * order. paint stretches the background image over the whole window; resized places the controls,
 * derives each fader's bounds from its meter and then restacks. refreshZOrder raises visible
 * panels, then the top-bar buttons, then visible flashes, then live callout boxes, and last the
 * active dialog host, so each later group ends above the earlier ones. Raising a callout or dialog
 * keeps keyboard focus that already sits inside it.
 */
#include "editor/PluginEditor.h"

namespace
{
    constexpr int topBarHeight = 64;
    constexpr int smallKnobLabelY = 272;
    constexpr int smallKnobColumnStep = 72;

    /** Fader geometry follows from its meter: 60 wide, centred on the 8-wide meter,
        14 px above its top and 76 px below its bottom.
    */
    juce::Rectangle<int> faderAroundMeter (juce::Rectangle<int> meter)
    {
        // For the input meter at (64, 176, 8, 176) this gives (38, 162, 60, 266): x is 64 - 26, y
        // is 176 - 14, and the height is 176 + 14 + 76, with both centred on x 68.
        return { meter.getX() - 26, meter.getY() - 14, 60, meter.getHeight() + 14 + 76 };
    }

    bool isLiveCallout (juce::Component* component)
    {
        // A null pointer or a component of another type fails the cast, so only an existing
        // CallOutBox counts.
        return dynamic_cast<juce::CallOutBox*> (component) != nullptr;
    }
}

void PedalsZevraAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Drawn only when the image is valid, and scaled to the window without keeping its aspect
    // ratio.
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PedalsZevraAudioProcessorEditor::resized()
{
    previousPresetButton.setBounds (136, 15, 32, 34);
    nextPresetButton.setBounds (344, 15, 32, 34);
    presetDisplay.setBounds (168, 15, 176, 34);
    slotAButton.setBounds (382, 15, 34, 34);
    slotBButton.setBounds (422, 15, 34, 34);
    extraPanelButton.setBounds (462, 15, 34, 34);

    driveKnob.setBounds (152, 128, 80, 80);
    levelKnob.setBounds (280, 128, 80, 80);
    bypassLed.setBounds (216, 288, 80, 80);
    modeSwitch.setBounds (232, 200, 48, 48);
    bypassSwitch.setBounds (232, 352, 48, 48);

    // The meters are placed first because each fader's rectangle is computed from its meter's
    // bounds.
    inputMeter.setBounds (64, 176, 8, 176);
    outputMeter.setBounds (440, 176, 8, 176);
    inputSlider.setBounds (faderAroundMeter (inputMeter.getBounds()));
    outputSlider.setBounds (faderAroundMeter (outputMeter.getBounds()));
    // Each meter is put just behind its fader, so the fader is drawn over the meter it surrounds.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);

    panelToggleHitbox.setBounds (16, 0, 112, 64);
    infoPanel.setBounds (8, 72, 240, 288);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);

    extraPanel.setBounds (256, 72, 240, 344);
    channelModeButton.setBounds (56, 24, 128, 32);
    limiterModeButton.setBounds (56, 64, 128, 32);
    phaseFlipButton.setBounds (56, 104, 60, 32);
    delayControl.setBounds (124, 104, 60, 32);
    filterPlacementButton.setBounds (56, 144, 128, 32);
    hpfKnob.setBounds (16, 200, 64, 64);
    mixKnob.setBounds (88, 200, 64, 64);
    lpfKnob.setBounds (160, 200, 64, 64);

    juce::Label* nameLabels[] = { &hpfNameLabel, &mixNameLabel, &lpfNameLabel };
    juce::Label* valueLabels[] = { &hpfValueLabel, &mixValueLabel, &lpfValueLabel };

    for (int i = 0; i < 3; ++i)
    {
        // Columns step 72 px from x 16, giving 16, 88 and 160, the x positions of the hpf, mix and
        // lpf knobs, so each label sits under its knob.
        nameLabels[i]->setBounds (16 + smallKnobColumnStep * i, smallKnobLabelY, 64, 16);
        // Each value label takes exactly its name label's rectangle.
        valueLabels[i]->setBounds (nameLabels[i]->getBounds());
    }

    versionLabel.setBounds (16, 304, 208, 16);
    // The veil leaves the 64 px top bar uncovered; jmax keeps its height at zero rather than
    // negative when the window is shorter than the bar.
    bypassVeil.setBounds (0, topBarHeight, getWidth(), juce::jmax (0, getHeight() - topBarHeight));

    // Restacking here also resets the active dialog host's bounds to the new window size.
    refreshZOrder();
}

void PedalsZevraAudioProcessorEditor::raiseWithoutStealingTextFocus (juce::Component& component)
{
    // Every refresh that restacks ends here; taking the focus each time would pull it
    // out of a dialog's name field while the user types, and the next letters would
    // become shortcuts. Focus already inside the component stays where it is.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus counts as inside when the focused component is this component itself or any of its
    // descendants.
    const auto focusInside = focused != nullptr && (focused == &component || component.isParentOf (focused));

    // toFront with true would also take the keyboard focus, so true is passed only when the focus
    // is not already inside.
    component.toFront (! focusInside);
}

void PedalsZevraAudioProcessorEditor::refreshZOrder()
{
    // Each toFront lands above the previous one, so when all three are visible the veil ends above
    // both panels.
    for (auto* panel : { static_cast<juce::Component*> (&extraPanel), static_cast<juce::Component*> (&infoPanel),
                         static_cast<juce::Component*> (&bypassVeil) })
        if (panel->isVisible())
            panel->toFront (false);

    // These are raised whether visible or not, so the top bar stays above the panels and the
    // bypass veil.
    for (auto* button : { static_cast<juce::Component*> (&previousPresetButton),
                          static_cast<juce::Component*> (&presetDisplay),
                          static_cast<juce::Component*> (&nextPresetButton),
                          static_cast<juce::Component*> (&slotAButton),
                          static_cast<juce::Component*> (&slotBButton),
                          static_cast<juce::Component*> (&extraPanelButton),
                          static_cast<juce::Component*> (&panelToggleHitbox) })
        button->toFront (false);

    // Visible flashes go above the top-bar buttons they are drawn over.
    for (auto* flash : { &presetFlash, &buttonFlash })
        if (flash->isVisible())
            flash->toFront (false);

    // A callout pointer that is null or no longer refers to a CallOutBox is skipped.
    for (auto* callout : { presetBrowserCallout.getComponent(), stateMenuCallout.getComponent() })
        if (isLiveCallout (callout))
            raiseWithoutStealingTextFocus (*callout);

    // Raised last and sized to the whole editor each time, so the host covers everything else.
    if (auto* host = activeDialogHost.getComponent())
    {
        host->setBounds (getLocalBounds());
        raiseWithoutStealingTextFocus (*host);
    }
}
