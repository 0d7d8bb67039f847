/*
 * Declares the pedal editor window, two small listener helpers that act on it, and a nested
 * controller for the small-knob labels. InfoKeyListener and KivDSPPanelOutsideClickListener each
 * reach the editor through a SafePointer, so either one can tell from a null pointer that the
 * window is gone. The editor listens to its own buttons, the parameter tree, change broadcasters
 * and its child components, and polls the processor on its refresh timer. Each
 * SmallKnobLabelController runs its own timer to cross-fade one knob's name and value labels.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "editor/PresetList.h"
#include "plugin/PluginProcessor.h"
#include "state/PresetFiles.h"
#include "ui_kit/BarButton.h"
#include "ui_kit/IOVerticalSlider.h"
#include "ui_kit/InteractiveSlider.h"
#include "ui_kit/KitWidgets.h"
#include "ui_kit/KivDialogHost.h"
#include "ui_kit/KivFonts.h"
#include "ui_kit/KnobLookAndFeels.h"
#include "ui_kit/MsDelayForPhaseControl.h"
#include "ui_kit/SimpleVUMeter.h"

// Only a raw pointer to PresetManager is stored here, so a forward declaration is enough.
class PresetManager;
// Needed because both listener classes refer to the editor before its definition below.
class PedalsZevraAudioProcessorEditor;

//==============================================================================
/** Turns the editor's keyboard shortcuts into its command IDs. */
class InfoKeyListener : public juce::KeyListener
{
public:
    explicit InfoKeyListener (PedalsZevraAudioProcessorEditor& editorToServe);
    ~InfoKeyListener() override = default;

    // As with any juce::KeyListener, returning true marks the key press as used so it is not
    // passed on.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // A SafePointer reads as null once the editor component has been deleted, rather than
    // dangling.
    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoKeyListener)
};

//==============================================================================
/** Sees every mouse-down inside the editor and closes the info panel on a click
    outside it.
*/
class KivDSPPanelOutsideClickListener : public juce::MouseListener
{
public:
    explicit KivDSPPanelOutsideClickListener (PedalsZevraAudioProcessorEditor& editorToWatch);
    ~KivDSPPanelOutsideClickListener() override = default;

    void mouseDown (const juce::MouseEvent& event) override;

    // Same SafePointer rule as InfoKeyListener::editor: check it for null before every use.
    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDSPPanelOutsideClickListener)
};

//==============================================================================
/**
    The pedal window: a fixed 512 x 528 component with the knobs, faders, meters,
    switches, preset bar, A/B controls and the two slide-in panels.

    Everything here runs on the message thread except parameterChanged, which may
    come from any thread and only stores atomic flags that the 33 ms refresh timer
    takes back.
*/
class PedalsZevraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Button::Listener,
                                        public juce::ChangeListener,
                                        public juce::AudioProcessorValueTreeState::Listener,
                                        public juce::Timer,
                                        public juce::ComponentListener,
                                        public KivDialogHostOwner
{
public:
    // Declared here but defined after the editor, so its definition can use the editor's scope.
    class SmallKnobLabelController;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    explicit PedalsZevraAudioProcessorEditor (PedalsZevraAudioProcessor&);
    ~PedalsZevraAudioProcessorEditor() override;

    //==============================================================================
    // Window events.
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    //==============================================================================
    // Dialog hosting (KivDialogHostOwner).
    juce::Component* adoptDialogHost (std::unique_ptr<juce::Component> host) override;
    // Ownership moves through unique_ptr in both directions: adoptDialogHost takes a host in and
    // returns a non-owning pointer to it, and removeDialogHost hands that host back to the caller.
    std::unique_ptr<juce::Component> removeDialogHost (juce::Component* host) override;
    void removeAllDialogHosts();

    //==============================================================================
    // Keyboard commands; nothing else in the system uses these values.
    enum CommandIds
    {
        // The values must stay distinct from each other, because handleCommandMessage receives
        // them as plain ints.
        commandExtraPanel     = 31793,
        commandSwitchSlot     = 31794,
        commandBypass         = 31795,
        commandCopyToOther    = 31796,
        commandPedalMode      = 31797,
        commandPresetBrowser  = 31802,
        commandNextPreset     = 31803,
        commandPreviousPreset = 31804
    };

    //==============================================================================
    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;
    // 33 ms gives about 30 refreshes a second (1000 / 33 is about 30.3).
    static constexpr int refreshIntervalMs = 33;
    // An opacity in the 0 to 1 range.
    static constexpr float veilAlpha = 0.72f;
    static constexpr float topBarCornerRadius = 12.0f;

    //==============================================================================
    // Construction and window state.
    void takeNonEmptySlotPaths();
    void styleTopBar();
    void showInitialBypassState();
    void followShowingState();
    void postAfterCalloutClosed();

    // Layout and stacking order.
    void refreshZOrder();
    void raiseWithoutStealingTextFocus (juce::Component& component);

    // Control set-up.
    void bindBigKnob (InteractiveSlider& knob, const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment);
    void bindFader (IOVerticalSlider& fader, const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment);
    void bindMeters();
    void bindImageSwitches();
    void bindExtraPanelButtons();
    void bindDelayControl();
    void bindSmallKnobs();
    void bindSmallKnob (InteractiveSlider& knob, const juce::String& parameterId, double initialValue,
                        std::unique_ptr<SliderAttachment>& attachment, juce::Label& nameLabel, juce::Label& valueLabel,
                        const juce::String& nameText);
    void setupBigKnob (juce::Slider& slider);
    void setupSmallKnob (juce::Slider& slider);
    void setDoubleClickDefault (juce::Slider& slider, const juce::String& parameterId);
    void setupKnobLabel (juce::Label& label, const juce::String& text);
    void addTopBarButton (juce::Button& button, bool clickingTogglesState);
    void stopAnimationsAndTimers();

    // Refresh timer helpers.
    void syncSlotsFromProcessor();
    void validateSlotPresetName (int slot);
    void captureSlotBaseline (int slot);
    void refreshSlotFromProcessor (int slot);
    void refreshChannelModeButton();
    void refreshFilterAndPhaseButtons();
    void refreshLimiterButton();
    bool followBypass();
    void mirrorSlotFromProcessor (int slot);
    int getLimiterIndex() const;
    void startButtonFlash (juce::Component* button, juce::Colour colour, float alpha, int repeats);
    void flashButton (juce::Component* button, float alpha);
    void flashSlotButton (int slot);

    // Callout closing and the preset bar's hover.
    void afterCalloutClosed();
    void setMenuHoverLock (bool locked);
    void resetPresetBarHover();

    // Side panels.
    void toggleInfoPanel();
    void setExtraPanelVisible (bool show);

    // Commands.
    void stepPreset (int step);
    void cycleLimiterMode();

    // A/B controls and the state menu.
    void switchToSlot (int slot);
    void copyLiveSlotToOther();
    void showStateMenu (int slot, juce::Component* anchor);
    void closeStateMenu();
    bool copySlotState (int slot);
    bool pasteSlotState (int slot);

    // Preset list.
    void rescanPresets();
    PresetGroups buildPresetGroups() const;

    // Preset loading and display.
    void loadPresetByName (const juce::String& path);
    bool loadSavedPreset (const juce::String& path, const juce::File& savedFile);
    void switchToPreset (const juce::String& name, const juce::File& file, const juce::ValueTree& preset);
    bool presetExists (const juce::String& path) const;
    juce::String getFallbackPreset();
    void refreshPresetDisplay();
    juce::String defaultPresetName() const;
    void chooseInitialPreset (int slot, const juce::String& defaultName);
    juce::File resolveUsablePresetFile (const juce::String& path) const;
    void restoreBypass (bool wasBypassed);
    void flashPresetDisplay();

    // Save, overwrite and delete.
    void showSavePresetDialog();
    void handlePresetNameEntered (int result, const juce::String& typedText);
    void writeUserPreset (const juce::String& name);
    void confirmDeletePreset();
    void deletePresetFile (int result, const juce::File& file, const PresetFiles::FileIdentity& identity);
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         std::function<void (int, const juce::String&)> onResult);
    void showMessageDialog (const juce::String& title, const juce::String& message,
                            const juce::String& confirmText, const juce::String& cancelText,
                            std::function<void (int)> onResult);

    // Preset browser.
    void togglePresetBrowser();
    void openPresetBrowser();
    void closePresetBrowser();
    bool isInsideReopenGuard() const;

    //==============================================================================
    // Members, in declaration order (construction runs in this order).
    int activeSlot = 0;
    int lastStateGeneration = 0;
    // Both slots start on the factory default path until another preset is assigned.
    juce::String slotPresetPath[2] { factoryDefaultPresetPath, factoryDefaultPresetPath };
    // One flag per slot, in the same 0 and 1 indexing as activeSlot.
    bool slotDirty[2] { false, false };
    // One stored value per tracked parameter for each slot; the {} zero-fills it, and
    // slotBaselineValid records whether a slot's row has been captured.
    float slotBaselines[2][kNumTrackedParameters] {};
    bool slotBaselineValid[2] { false, false };
    std::vector<juce::String> trackedParameterIds;

    // The editor's own typed reference hides the base class's untyped one on purpose.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    PedalsZevraAudioProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    PhatLookAndFeel editorLookAndFeel;
    juce::Image backgroundImage;
    // A raw pointer, so the editor never deletes it; it starts null, and any use has to allow for
    // that.
    PresetManager* presetManager = nullptr;

    std::vector<PresetEntry> presetEntries;
    bool presetsScanned = false;
    // Has the same type as the expansion map that ZevraPresetCalloutContent can borrow, keyed by
    // folder header, so open and closed folders can persist from one browser opening to the next.
    std::map<juce::String, bool> expandedFolders;

    // These are atomics because they are written on whatever thread calls parameterChanged and
    // read on the message thread, with no lock between the two.
    std::atomic<bool> displayRefreshPending { false };
    std::atomic<bool> bypassPending { false }, filterPhasePending { false }, limiterPending { false },
                      channelModePending { false }, slotsPending { false };
    std::atomic<bool> cachedBypass { false };
    // Channel counts are never negative, so -1 cannot match a real count and the first comparison
    // always sees a change.
    int lastInputChannels = -1, lastOutputChannels = -1;

    // Owns every adopted dialog host; activeDialogHost only observes one of them and reads as null
    // once it is deleted.
    std::vector<std::unique_ptr<juce::Component>> dialogHosts;
    juce::Component::SafePointer<juce::Component> activeDialogHost;
    // Atomic so that code on any thread can read the count without a lock.
    std::atomic<int> openDialogCount { 0 };

    juce::Image ledImage, bypassSwitchImage, modeSwitchImage;
    juce::ImageComponent bypassLed;
    InteractiveSlider driveKnob, levelKnob;
    bool metersActive = true;
    IOVerticalSlider inputSlider { "IN" }, outputSlider { "OUT" };
    SimpleVUMeter inputMeter, outputMeter;
    ToggleImageButton modeSwitch { "zevraSwitch" }, bypassSwitch { "bypassOn" };

    BarButton presetDisplay { plainDefaultPresetPath, makeUserTextFont (makeMontserratFont (17.0f)) };   // shows preset names
    BarButton previousPresetButton { "<", makeMontserratFont (18.0f) };
    BarButton nextPresetButton { ">", makeMontserratFont (18.0f) };
    BarButton slotAButton { "A", makeMontserratFont (18.0f) };
    BarButton slotBButton { "B", makeMontserratFont (18.0f) };
    BarButton extraPanelButton { "+", makeMontserratFont (23.0f) };
    BarButton channelModeButton { "STEREO", makeMontserratFont (15.0f) };
    BarButton limiterModeButton { "SAFE", makeMontserratFont (15.0f) };
    BarButton phaseFlipButton { "PH 0", makeMontserratFont (15.0f) };
    MsDelayForPhaseControl delayControl;
    BarButton filterPlacementButton { "FILTERS: POST", makeMontserratFont (15.0f) };

    std::unique_ptr<SliderAttachment> driveAttachment, levelAttachment, inputGainAttachment, outputGainAttachment,
                                      hpfAttachment, lpfAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> modeSwitchAttachment, bypassAttachment, filterPlacementAttachment,
                                      phaseFlipAttachment, channelModeAttachment;

    // SafePointers, because the framework may delete a callout box on its own; each reads as null
    // afterwards.
    juce::Component::SafePointer<juce::Component> presetBrowserCallout, stateMenuCallout;
    juce::uint32 browserReopenDeadline = 0;
    std::unique_ptr<InfoKeyListener> infoKeyListener;
    // Taken from getShared as a shared_ptr, so this editor shares one instance instead of owning a
    // private one.
    std::shared_ptr<TransparentCalloutLookAndFeel> calloutLookAndFeel { TransparentCalloutLookAndFeel::getShared() };
    std::unique_ptr<KivDSPHitboxLNF> hitboxLookAndFeel;
    std::unique_ptr<KivDSPPanelOutsideClickListener> outsideClickListener;

    // Read by callbacks that may arrive on other threads while the window is torn down.
    std::atomic<bool> destroying { false };

    InfoPanel infoPanel;
    KivDSPPanelToggleHitboxButton panelToggleHitbox { "kivDSPPanelToggleHitbox" };
    InfoPanel extraPanel;
    BarButton manualButton { "MANUAL", makeMontserratFont (15.0f) };
    BarButton websiteButton { "WEBSITE", makeMontserratFont (15.0f) };
    BarButton shortcutsButton { "SHORTCUTS", makeMontserratFont (15.0f) };
    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    juce::Label hpfNameLabel, hpfValueLabel, mixNameLabel, mixValueLabel, lpfNameLabel, lpfValueLabel;
    std::unique_ptr<SmallKnobLabelController> hpfLabelController, mixLabelController, lpfLabelController;
    // Three separate overlay components.
    EphemeralOverlay bypassVeil, presetFlash, buttonFlash;
    bool veilShown = false;
    juce::Label versionLabel;
    juce::ComponentAnimator componentAnimator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsZevraAudioProcessorEditor)
};

//==============================================================================
/** Swaps a small knob's name label for its value while the knob is dragged:
    a 150 ms cross-fade to the value, and back 650 ms after the drag ends unless
    another drag has started by then.
*/
class PedalsZevraAudioProcessorEditor::SmallKnobLabelController : public juce::Timer
{
public:
    // unitKind is stored in unit, alongside the percentUnit constant below.
    SmallKnobLabelController (juce::Slider& knob, juce::Label& nameLabelToUse, juce::Label& valueLabelToUse,
                              const juce::String& nameTextToShow, int unitKind);
    ~SmallKnobLabelController() override;

    void dragStarted();
    void valueChanged();
    void dragEnded();
    void stop();

    juce::String formatValueText() const;
    void timerCallback() override;

    static constexpr int percentUnit = 1;
    static constexpr int fadeMs = 150;
    static constexpr int returnDelayMs = 650;
    // At 16 ms a tick, a 150 ms fade takes about ten ticks (150 / 16 is about 9.4).
    static constexpr int timerIntervalMs = 16;

private:
    void startFade (bool showValue);

    // Non-owning pointers, so the knob and both labels have to outlive this controller.
    juce::Slider* slider = nullptr;
    juce::Label* nameLabel = nullptr;
    juce::Label* valueLabel = nullptr;
    juce::String nameText;
    // Defaults to 0, a different value from percentUnit.
    int unit = 0;
    bool enabled = true;
    bool returnPending = false;
    // The alphas at the start of the current fade; the name starts fully shown and the value
    // hidden.
    float nameFromAlpha = 1.0f, valueFromAlpha = 0.0f;
    // The alphas the current fade ends on, with the same starting pattern.
    float nameToAlpha = 1.0f, valueToAlpha = 0.0f;
    // Timestamps counted in milliseconds, like fadeMs and returnDelayMs.
    juce::uint32 fadeStartMs = 0, dragEndedMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnobLabelController)
};
