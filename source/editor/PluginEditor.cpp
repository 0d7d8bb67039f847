/*
 * Builds and tears down the pedal editor window and keeps track of the callouts it opens. The
 * constructor loads embedded images, binds controls to parameters, builds the panels and top bar,
 * reads slot state from the processor, registers change and parameter listeners, picks initial
 * presets and sets the size last. The destructor first sets destroying, then detaches from
 * callouts and releases attachments, callbacks and listeners. Showing and hiding start and stop
 * the refresh timer. Every callout close is funnelled through postAfterCalloutClosed, which defers
 * afterCalloutClosed to release the hover lock and clear stale hover.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorColours.h"

#include <BinaryData.h>

namespace
{
    // Clears "menuHoverLock" a moment after a callout went away, so the framework has
    // finished its own hide/delete before the hover is looked at again.
    constexpr int calloutSettleDelayMs = 1;

    // Gives an empty image when the named resource is not found. getNamedResource fills size with
    // the data's byte count.
    juce::Image loadEmbeddedImage (const char* resourceName)
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource (resourceName, size))
            return juce::ImageCache::getFromMemory (data, size);

        return {};
    }

    // Asks without creating a message manager, so it returns false when none exists.
    bool isOnMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr && messageManager->isThisTheMessageThread();
    }
}

//==============================================================================
PedalsZevraAudioProcessorEditor::PedalsZevraAudioProcessorEditor (PedalsZevraAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      processor (p),
      presetManager (p.getPresetManager())
{
    auto& tree = processor.getValueTreeState();

    setLookAndFeel (&editorLookAndFeel);
    processor.addChangeListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    // Attached as a key listener here; the destructor removes it before resetting it.
    infoKeyListener = std::make_unique<InfoKeyListener> (*this);
    addKeyListener (infoKeyListener.get());

    backgroundImage = loadEmbeddedImage ("PEDALS_BG_png");
    ledImage = loadEmbeddedImage ("ELE_PEDALS_OD_LED_png");
    bypassSwitchImage = loadEmbeddedImage ("KON_PEDALS_CMP_TOGGLE_png");
    modeSwitchImage = loadEmbeddedImage ("KON_PEDALS_OD_SWITCH_png");

    // Each knob and fader is bound to a parameter ID and stores its attachment in a member. The
    // destructor releases all of them.
    bindBigKnob (driveKnob, "zevraDrive", driveAttachment);
    bindBigKnob (levelKnob, "zevraLevel", levelAttachment);
    bindFader (inputSlider, "inputGain", inputGainAttachment);
    bindFader (outputSlider, "outputGain", outputGainAttachment);
    bindMeters();

    // The window's first refresh runs before the rest is built; whatever it cannot
    // reach yet is refreshed again by the steps below.
    startTimer (refreshIntervalMs);
    // The immediate call means the first refresh does not wait a full interval.
    timerCallback();

    addAndMakeVisible (bypassLed);
    bypassLed.setImage (ledImage);
    bypassLed.setInterceptsMouseClicks (false, false);

    bindImageSwitches();

    // Both panels are added hidden and non-opaque.
    for (auto* panel : { &extraPanel, &infoPanel })
    {
        addAndMakeVisible (*panel);
        panel->setOpaque (false);
        panel->setVisible (false);
    }

    addAndMakeVisible (panelToggleHitbox);
    panelToggleHitbox.setButtonText ({});
    // All four colours are transparent, so the hitbox catches clicks but draws nothing. Its
    // look-and-feel is owned here and is unset in the destructor before being freed.
    for (auto colourId : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                           juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        panelToggleHitbox.setColour (colourId, juce::Colours::transparentBlack);
    panelToggleHitbox.setWantsKeyboardFocus (false);
    hitboxLookAndFeel = std::make_unique<KivDSPHitboxLNF>();
    panelToggleHitbox.setLookAndFeel (hitboxLookAndFeel.get());
    panelToggleHitbox.onClick = [this] { toggleInfoPanel(); };

    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
    {
        infoPanel.addAndMakeVisible (*button);
        button->addListener (this);
        button->lightText = false;
        button->filledStyle = true;
        button->accentStyle = true;
        button->setAutoContrastText();
    }

    shortcutsButton.getProperties().set ("role", "shortcut");
    shortcutsButton.setButtonText ("SHORTCUTS");
    // Toggle state and fill colour follow the processor's shortcut setting: accent when on, dark
    // when off.
    shortcutsButton.setToggleState (processor.areShortcutsEnabled(), juce::dontSendNotification);
    shortcutsButton.setCustomColours (processor.areShortcutsEnabled() ? EditorColours::accent : EditorColours::dark,
                                      EditorColours::white);
    shortcutsButton.setAccentHoverOutline (false);

    bindExtraPanelButtons();
    bindDelayControl();
    bindSmallKnobs();

    extraPanel.addAndMakeVisible (versionLabel);
    versionLabel.setText (juce::String ("ZEVRA v") + ZEVRA_VERSION_STRING, juce::dontSendNotification);
    versionLabel.setFont (makeMontserratBoldFont (16.0f));
    versionLabel.setColour (juce::Label::textColourId, EditorColours::white);
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setInterceptsMouseClicks (false, false);

    for (auto* button : { &previousPresetButton, &nextPresetButton })
    {
        addTopBarButton (*button, false);
        button->lightText = true;
        button->setWantsKeyboardFocus (false);
    }

    addTopBarButton (presetDisplay, false);
    presetDisplay.justification = juce::Justification::centred;
    presetDisplay.lightText = true;
    // The preset display reacts on mouse down rather than on release.
    presetDisplay.setTriggeredOnMouseDown (true);
    presetDisplay.getProperties().set ("isPresetDisplay", true);

    addTopBarButton (slotAButton, false);
    addTopBarButton (slotBButton, false);
    // A right click opens that slot's state menu anchored on the clicked button.
    slotAButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (0, &slotAButton); };
    slotBButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (1, &slotBButton); };

    // The selected button and activeSlot both come from the processor's live slot.
    const auto slotALive = processor.isSlotALive();
    slotAButton.setSelected (slotALive);
    slotBButton.setSelected (! slotALive);
    activeSlot = slotALive ? 0 : 1;

    // A slot that the processor reports with an empty path keeps the path the editor already
    // holds.
    takeNonEmptySlotPaths();
    lastStateGeneration = processor.getStateGeneration();

    addTopBarButton (extraPanelButton, true);
    extraPanelButton.onClick = [this] { setExtraPanelVisible (extraPanelButton.getToggleState()); };

    styleTopBar();

    addChildComponent (bypassVeil);
    bypassVeil.setInterceptsMouseClicks (false, false);
    bypassVeil.colour = EditorColours::black;
    bypassVeil.cornerRadius = 0.0f;

    addChildComponent (presetFlash);
    presetFlash.colour = EditorColours::white;
    presetFlash.cornerRadius = 0.0f;
    presetFlash.roundTopLeft = presetFlash.roundTopRight = presetFlash.roundBottomRight = presetFlash.roundBottomLeft = false;

    addChildComponent (buttonFlash);

    refreshLimiterButton();
    refreshFilterAndPhaseButtons();

    // Listener registration order; the processor's bit order is a different one.
    trackedParameterIds = { "inputGain", "outputGain", "zevraDrive", "zevraLevel", "zevraSwitch", "limiterButton",
                            "filterButton", "hpfHz", "lpfHz", "globalMix", "wetPolarity", "msDelayForPhase",
                            "channelMode" };

    // Both slots start with an invalid baseline, not dirty and all zeros. Only the active slot
    // then captures a real baseline.
    for (int slot = 0; slot < 2; ++slot)
    {
        slotBaselineValid[slot] = false;
        slotDirty[slot] = false;
        std::fill (std::begin (slotBaselines[slot]), std::end (slotBaselines[slot]), 0.0f);
    }

    captureSlotBaseline (activeSlot);

    // Only IDs that the tree knows get a listener. The destructor repeats the same check, so
    // additions and removals match.
    for (const auto& id : trackedParameterIds)
        if (tree.getParameter (id) != nullptr)
            tree.addParameterListener (id, this);

    // bypassOn is listened to separately from the tracked list.
    tree.addParameterListener ("bypassOn", this);

    lastInputChannels = processor.getTotalNumInputChannels();
    lastOutputChannels = processor.getTotalNumOutputChannels();
    refreshChannelModeButton();

    showInitialBypassState();

    // Presets are scanned before both slots choose their initial preset from the same default
    // name.
    if (! presetsScanned)
        rescanPresets();

    const auto defaultName = defaultPresetName();
    chooseInitialPreset (0, defaultName);
    chooseInitialPreset (1, defaultName);
    refreshPresetDisplay();

    // true also routes the children's mouse events to the outside-click listener.
    outsideClickListener = std::make_unique<KivDSPPanelOutsideClickListener> (*this);
    addMouseListener (outsideClickListener.get(), true);

    setSize (editorWidth, editorHeight);
}

PedalsZevraAudioProcessorEditor::~PedalsZevraAudioProcessorEditor()
{
    // Set first, so callbacks triggered during teardown that check it, such as the visibility,
    // callout and menu paths, return early.
    destroying = true;

    // Component trees belong to the message thread; a host that deletes the window
    // anywhere else gets the bookkeeping below, but nothing drawn or restacked.
    jassert (isOnMessageThread());

    removeMouseListener (outsideClickListener.get());
    outsideClickListener.reset();

    inputMeter.reset();
    outputMeter.reset();

    // The callouts are owned by the framework and may outlive this window; they must
    // not call back into it, whichever thread deletes it.
    for (auto* callout : { presetBrowserCallout.getComponent(), stateMenuCallout.getComponent() })
        if (callout != nullptr)
            callout->removeComponentListener (this);

    // On the message thread the menus and dialogs are closed properly. Otherwise only the pointers
    // and counters are forgotten.
    if (isOnMessageThread())
    {
        componentAnimator.cancelAllAnimations (true);
        closeStateMenu();
        closePresetBrowser();
        removeAllDialogHosts();
        stopAnimationsAndTimers();
    }
    else
    {
        presetBrowserCallout = nullptr;
        stateMenuCallout = nullptr;
        dialogHosts.clear();
        activeDialogHost = nullptr;
        openDialogCount = 0;
    }

    // Attachments are released before the parameter listeners are removed below.
    driveAttachment.reset();
    levelAttachment.reset();
    inputGainAttachment.reset();
    outputGainAttachment.reset();
    hpfAttachment.reset();
    lpfAttachment.reset();
    mixAttachment.reset();
    modeSwitchAttachment.reset();
    bypassAttachment.reset();
    filterPlacementAttachment.reset();
    phaseFlipAttachment.reset();
    channelModeAttachment.reset();

    // All click callbacks are cleared, so no click can reach a half-destroyed editor.
    extraPanelButton.onClick = nullptr;
    panelToggleHitbox.onClick = nullptr;

    for (auto* button : { &previousPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton,
                          &extraPanelButton, &manualButton, &websiteButton, &shortcutsButton, &channelModeButton,
                          &limiterModeButton, &phaseFlipButton, &filterPlacementButton })
    {
        button->onClick = nullptr;
        button->onRightClick = nullptr;
        button->removeListener (this);
    }

    processor.removeChangeListener (this);

    auto& tree = processor.getValueTreeState();
    for (const auto& id : trackedParameterIds)
        if (tree.getParameter (id) != nullptr)
            tree.removeParameterListener (id, this);

    tree.removeParameterListener ("bypassOn", this);

    removeKeyListener (infoKeyListener.get());
    infoKeyListener.reset();

    // The hitbox drops its look-and-feel before that object is freed, and the editor drops its own
    // last.
    panelToggleHitbox.setLookAndFeel (nullptr);
    hitboxLookAndFeel.reset();

    setLookAndFeel (nullptr);
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::takeNonEmptySlotPaths()
{
    juce::String pathA, pathB;
    processor.getSlotPresetNames (pathA, pathB);

    // An empty path from the processor leaves the current one in place.
    if (pathA.isNotEmpty())
        slotPresetPath[0] = pathA;

    if (pathB.isNotEmpty())
        slotPresetPath[1] = pathB;
}

void PedalsZevraAudioProcessorEditor::styleTopBar()
{
    // Every top-bar button starts fully rounded. The display then loses its rounding, and previous
    // and next keep two corners each, so the three read as one strip.
    for (auto* button : { &previousPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton,
                          &extraPanelButton })
    {
        button->menuRowStyle = true;
        button->cornerRadius = topBarCornerRadius;
        button->setRoundedCorners (true, true, true, true);
    }

    presetDisplay.cornerRadius = 0.0f;
    presetDisplay.setRoundedCorners (false, false, false, false);
    previousPresetButton.setRoundedCorners (true, false, false, true);
    nextPresetButton.setRoundedCorners (false, true, true, false);
}

void PedalsZevraAudioProcessorEditor::showInitialBypassState()
{
    auto* bypass = processor.getValueTreeState().getParameter ("bypassOn");
    // Bypass counts as on when the normalised value is above 0.5. When bypassed, the LED is hidden
    // and the veil is raised and held at veilAlpha.
    const auto bypassed = bypass != nullptr && bypass->getValue() > 0.5f;

    cachedBypass = bypassed;
    bypassLed.setVisible (! bypassed);
    veilShown = bypassed;

    if (bypassed)
    {
        bypassVeil.toFront (false);
        bypassVeil.fadeInAndHold (1, veilAlpha);
    }
    else
    {
        bypassVeil.setAlpha (0.0f);
        bypassVeil.setVisible (false);
    }
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    // Walks up from the focused component. If the editor or any of its children already has focus,
    // focus is left where it is.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (c == this)
            return;

    grabKeyboardFocus();
}

void PedalsZevraAudioProcessorEditor::visibilityChanged()
{
    followShowingState();
}

void PedalsZevraAudioProcessorEditor::parentHierarchyChanged()
{
    followShowingState();
}

void PedalsZevraAudioProcessorEditor::followShowingState()
{
    if (destroying)
        return;

    // The timer runs only while the editor is showing. On becoming visible, the channel-mode
    // button is refreshed and one tick runs at once.
    if (isShowing())
    {
        refreshChannelModeButton();
        startTimer (refreshIntervalMs);
        timerCallback();
    }
    else
    {
        stopTimer();
    }
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    // Showing and hiding of any callout box both post the deferred follow-up.
    if (! destroying && dynamic_cast<juce::CallOutBox*> (&component) != nullptr)
        postAfterCalloutClosed();
}

void PedalsZevraAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (destroying)
        return;

    // This runs inside ~Component, where the box is no longer a CallOutBox to
    // dynamic_cast: the callouts are recognised by address.
    auto wasCallout = false;

    // Both pointers are checked, without else, so a box matching either one is cleared.
    if (&component == presetBrowserCallout.getComponent())
    {
        presetBrowserCallout = nullptr;
        wasCallout = true;
    }

    if (&component == stateMenuCallout.getComponent())
    {
        stateMenuCallout = nullptr;
        wasCallout = true;
    }

    if (wasCallout)
        postAfterCalloutClosed();
}

void PedalsZevraAudioProcessorEditor::postAfterCalloutClosed()
{
    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    // The 1 ms delay runs the follow-up after the framework's own hide and delete. The SafePointer
    // skips it if the editor has gone by then.
    juce::Timer::callAfterDelay (calloutSettleDelayMs, [editor]
    {
        if (editor != nullptr)
            editor->afterCalloutClosed();
    });
}

void PedalsZevraAudioProcessorEditor::afterCalloutClosed()
{
    if (destroying)
        return;

    auto* browser = presetBrowserCallout.getComponent();
    const auto browserStillShowing = dynamic_cast<juce::CallOutBox*> (browser) != nullptr && browser->isShowing();

    // The hover lock stays on while the preset browser is still open.
    if (! browserStillShowing)
        setMenuHoverLock (false);

    resetPresetBarHover();
}

void PedalsZevraAudioProcessorEditor::setMenuHoverLock (bool locked)
{
    for (auto* button : { &previousPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", locked);
}

void PedalsZevraAudioProcessorEditor::resetPresetBarHover()
{
    // The mouse position is converted into editor coordinates. Each button not under the pointer
    // fades its hover to zero.
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());

    for (auto* button : { &previousPresetButton, &presetDisplay, &nextPresetButton })
        if (! button->getBounds().toFloat().contains (mouse))
            button->animateHoverTo (0.0f);
}
