/*
 * Wires the editor's knobs, faders, meters, switches and panel buttons to the processor's
 * parameter tree through slider and button attachments, and lets an Alt double-click reset a knob
 * to its parameter's default. Big knobs, faders and switches go on the editor itself, while small
 * knobs, their labels and the panel buttons go on extraPanel. Each small knob gets a
 * SmallKnobLabelController, driven by the knob's drag and value callbacks. On a timer, it fades
 * from the name label to the value label and fades back a while after the drag ends.
 * stopAnimationsAndTimers detaches those callbacks and stops every timer and meter before
 * teardown.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorColours.h"
#include "ui_kit/KitClock.h"

namespace
{
    constexpr int faderThumbHeight = 16;
    constexpr int labelJustification = juce::Justification::centred;
    // Upper bound, in milliseconds, that the delay control's setter clamps to before normalising,
    // so the control spans 0 to 6 ms.
    constexpr float maxPhaseDelayMs = 6.0f;
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::setupBigKnob (juce::Slider& slider)
{
    // Big knobs sit on the editor itself and small knobs on extraPanel, so only the big ones are
    // added here before the shared rotary styling.
    addAndMakeVisible (slider);
    setupSmallKnob (slider);
}

void PedalsZevraAudioProcessorEditor::setupSmallKnob (juce::Slider& slider)
{
    slider.setWantsKeyboardFocus (false);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.repaint();
}

void PedalsZevraAudioProcessorEditor::setDoubleClickDefault (juce::Slider& slider, const juce::String& parameterId)
{
    // Falls back to the slider's current value when the id names no parameter, so the reset then
    // leaves the knob where it is.
    auto value = slider.getValue();

    if (auto* parameter = processor.getValueTreeState().getParameter (parameterId))
        value = parameter->convertFrom0to1 (parameter->getDefaultValue());

    // Only a double-click with Alt held returns the knob to this value.
    slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}

void PedalsZevraAudioProcessorEditor::setupKnobLabel (juce::Label& label, const juce::String& text)
{
    // Knob labels live on extraPanel, beside the small knobs they name.
    extraPanel.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);

    // The label font is process-wide and owned by the kit: asked for each time, never kept.
    if (label.getFont() != gLabelFont())
    {
        label.setFont (gLabelFont());
        label.repaint();
    }

    label.setColour (juce::Label::textColourId, EditorColours::white);

    // Font and justification are compared first so that calling this again on an unchanged label
    // causes no repaint.
    if (label.getJustificationType().getFlags() != labelJustification)
    {
        label.setJustificationType (labelJustification);
        label.repaint();
    }

    // Clicks pass through the label to the knob beneath it.
    label.setInterceptsMouseClicks (false, false);
}

void PedalsZevraAudioProcessorEditor::addTopBarButton (juce::Button& button, bool clickingTogglesState)
{
    addAndMakeVisible (button);
    button.addListener (this);

    // When false, the button's existing toggle behaviour is left as it is, not switched off.
    if (clickingTogglesState)
        button.setClickingTogglesState (true);
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::bindBigKnob (InteractiveSlider& knob, const juce::String& parameterId,
                                                   std::unique_ptr<SliderAttachment>& attachment)
{
    setupBigKnob (knob);
    attachment = std::make_unique<SliderAttachment> (processor.getValueTreeState(), parameterId, knob);
    setDoubleClickDefault (knob, parameterId);
}

void PedalsZevraAudioProcessorEditor::bindFader (IOVerticalSlider& fader, const juce::String& parameterId,
                                                 std::unique_ptr<SliderAttachment>& attachment)
{
    addAndMakeVisible (fader);
    fader.setThumbHeight (faderThumbHeight);
    attachment = std::make_unique<SliderAttachment> (processor.getValueTreeState(), parameterId, fader);
}

void PedalsZevraAudioProcessorEditor::bindMeters()
{
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    // Each meter sits behind its fader so the fader draws over it.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);

    // The sources are polled by the meter and read the processor and metersActive through this,
    // which is why stopAnimationsAndTimers resets both meters.
    inputMeter.setSources ([this] { return processor.getInputMeterPosition(); }, [this] { return metersActive; });
    outputMeter.setSources ([this] { return processor.getOutputMeterPosition(); }, [this] { return metersActive; });
}

void PedalsZevraAudioProcessorEditor::bindImageSwitches()
{
    auto& tree = processor.getValueTreeState();

    addAndMakeVisible (modeSwitch);
    // The mode switch draws only its off image, with no text in either state.
    modeSwitch.noImageFallback = true;
    modeSwitch.onImage = {};
    modeSwitch.offImage = modeSwitchImage;
    modeSwitch.onText = {};
    modeSwitch.offText = {};
    modeSwitchAttachment = std::make_unique<ButtonAttachment> (tree, "zevraSwitch", modeSwitch);

    addAndMakeVisible (bypassSwitch);
    bypassSwitch.onImage = bypassSwitchImage;
    // An off image set earlier is kept; only a missing one is filled with the on image.
    if (bypassSwitch.offImage.isNull())
        bypassSwitch.offImage = bypassSwitch.onImage;
    bypassSwitch.paintOnlyWhileDown = true;
    bypassAttachment = std::make_unique<ButtonAttachment> (tree, "bypassOn", bypassSwitch);
}

void PedalsZevraAudioProcessorEditor::bindExtraPanelButtons()
{
    auto& tree = processor.getValueTreeState();

    // The three panel buttons share the editor as listener and the same filled, dark-text look,
    // then each gets its own setup below.
    for (auto* button : { &channelModeButton, &limiterModeButton, &phaseFlipButton })
    {
        extraPanel.addAndMakeVisible (*button);
        button->addListener (this);
        button->lightText = false;
        button->filledStyle = true;
    }

    channelModeButton.setClickingTogglesState (true);
    channelModeButton.justification = juce::Justification::centred;
    channelModeButton.cornerRadius = topBarCornerRadius;
    channelModeButton.setRoundedCorners (true, true, true, true);
    channelModeButton.setHoverOutlineEnabled (false);
    channelModeAttachment = std::make_unique<ButtonAttachment> (tree, "channelMode", channelModeButton);

    // The limiter button has no attachment and does not toggle on click: buttonClicked calls
    // cycleLimiterMode, which steps the parameter through 0, 1 and 2.
    limiterModeButton.setAutoContrastText();

    phaseFlipButton.setClickingTogglesState (true);
    phaseFlipButton.setAutoContrastText();
    phaseFlipAttachment = std::make_unique<ButtonAttachment> (tree, "wetPolarity", phaseFlipButton);
}

void PedalsZevraAudioProcessorEditor::bindDelayControl()
{
    auto& tree = processor.getValueTreeState();
    // May be null when the tree has no such id; every callback below checks it, so the control
    // then reads 0 and ignores edits.
    auto* delay = tree.getParameter ("msDelayForPhase");

    extraPanel.addAndMakeVisible (delayControl);

    delayControl.setCallbacks (
        [delay]
        {
            return delay != nullptr ? delay->convertFrom0to1 (delay->getValue()) : 0.0f;
        },
        [delay] (float milliseconds)
        {
            if (delay != nullptr)
                delay->setValueNotifyingHost (delay->convertTo0to1 (juce::jlimit (0.0f, maxPhaseDelayMs, milliseconds)));
        },
        [delay]
        {
            // Begin and end gestures bracket a drag so the host records it as one edit.
            if (delay != nullptr)
                delay->beginChangeGesture();
        },
        [delay]
        {
            if (delay != nullptr)
                delay->endChangeGesture();
        });

    extraPanel.addAndMakeVisible (filterPlacementButton);
    filterPlacementButton.addListener (this);
    filterPlacementButton.setClickingTogglesState (true);
    filterPlacementButton.lightText = false;
    filterPlacementButton.filledStyle = true;
    filterPlacementButton.setAutoContrastText();
    filterPlacementAttachment = std::make_unique<ButtonAttachment> (tree, "filterButton", filterPlacementButton);
}

void PedalsZevraAudioProcessorEditor::bindSmallKnob (InteractiveSlider& knob, const juce::String& parameterId,
                                                     double initialValue, std::unique_ptr<SliderAttachment>& attachment,
                                                     juce::Label& nameLabel, juce::Label& valueLabel,
                                                     const juce::String& nameText)
{
    setupSmallKnob (knob);

    // The small-knob look-and-feel is process-wide: compared by address, never kept.
    if (&knob.getLookAndFeel() != &gWhiteSmallKnobLnf())
        knob.setLookAndFeel (&gWhiteSmallKnobLnf());

    // Only globalMix is treated as a percentage; any other id gets the 10 to 20000 Hz range.
    const auto isPercent = parameterId == "globalMix";

    if (isPercent)
    {
        knob.setRange (0.0, 100.0, 0.01);
    }
    else
    {
        knob.setRange (10.0, 20000.0, 1.0);
        // Puts 1 kHz at the knob's middle position.
        knob.setSkewFactorFromMidPoint (1000.0);
    }

    knob.setValue (initialValue, juce::sendNotificationAsync);
    knob.setTextValueSuffix (isPercent ? "%" : "Hz");

    attachment = std::make_unique<SliderAttachment> (processor.getValueTreeState(), parameterId, knob);
    setDoubleClickDefault (knob, parameterId);
    extraPanel.addAndMakeVisible (knob);

    setupKnobLabel (nameLabel, nameText);
    setupKnobLabel (valueLabel, {});
    // The value label stays invisible until a drag fades it in.
    valueLabel.setAlpha (0.0f);
}

void PedalsZevraAudioProcessorEditor::bindSmallKnobs()
{
    bindSmallKnob (hpfKnob, "hpfHz", 10.0, hpfAttachment, hpfNameLabel, hpfValueLabel, "hpf");
    bindSmallKnob (mixKnob, "globalMix", 100.0, mixAttachment, mixNameLabel, mixValueLabel, "mix");
    bindSmallKnob (lpfKnob, "lpfHz", 20000.0, lpfAttachment, lpfNameLabel, lpfValueLabel, "lpf");

    // Any unit other than percentUnit formats as Hz.
    hpfLabelController = std::make_unique<SmallKnobLabelController> (hpfKnob, hpfNameLabel, hpfValueLabel, "hpf", 0);
    mixLabelController = std::make_unique<SmallKnobLabelController> (mixKnob, mixNameLabel, mixValueLabel, "mix",
                                                                     SmallKnobLabelController::percentUnit);
    lpfLabelController = std::make_unique<SmallKnobLabelController> (lpfKnob, lpfNameLabel, lpfValueLabel, "lpf", 0);

    // Each knob is paired with the unique_ptr that owns its controller, not with the controller
    // itself.
    const std::pair<InteractiveSlider*, std::unique_ptr<SmallKnobLabelController>*> knobs[] = {
        { &hpfKnob, &hpfLabelController }, { &mixKnob, &mixLabelController }, { &lpfKnob, &lpfLabelController }
    };

    // Named copies rather than a structured binding: clang before 16 cannot capture
    // those, and the fuzz build uses clang.
    for (const auto& knobAndController : knobs)
    {
        auto* knob = knobAndController.first;
        auto* controller = knobAndController.second;
        // The lambdas dereference the owning pointer on every call, so they skip quietly once a
        // controller is reset to null.
        knob->onDragStart = [controller] { if (*controller != nullptr) (*controller)->dragStarted(); };
        knob->onValueChange = [controller] { if (*controller != nullptr) (*controller)->valueChanged(); };
        knob->onDragEnd = [controller] { if (*controller != nullptr) (*controller)->dragEnded(); };
    }
}

void PedalsZevraAudioProcessorEditor::stopAnimationsAndTimers()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Timers and components are only touched on the message thread, so this does nothing anywhere
    // else or when no message manager exists.
    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return;

    stopTimer();
    inputMeter.reset();
    outputMeter.reset();

    // Callbacks are cleared before the controllers stop so that no late drag or value change can
    // restart a controller's timer.
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = nullptr;
        knob->onDragEnd = nullptr;
        knob->onValueChange = nullptr;
    }

    for (auto* controller : { hpfLabelController.get(), mixLabelController.get(), lpfLabelController.get() })
        if (controller != nullptr)
            controller->stop();
}

//==============================================================================
PedalsZevraAudioProcessorEditor::SmallKnobLabelController::SmallKnobLabelController (juce::Slider& knob,
                                                                                   juce::Label& nameLabelToUse,
                                                                                   juce::Label& valueLabelToUse,
                                                                                   const juce::String& nameTextToShow,
                                                                                   int unitKind)
    : slider (&knob), nameLabel (&nameLabelToUse), valueLabel (&valueLabelToUse), nameText (nameTextToShow), unit (unitKind)
{
    // Both labels stay visible, and which one shows is decided by alpha alone so the timer can
    // cross-fade them.
    nameLabel->setText (nameText, juce::dontSendNotification);
    nameLabel->setAlpha (1.0f);
    valueLabel->setAlpha (0.0f);
    nameLabel->setVisible (true);
    valueLabel->setVisible (true);
}

PedalsZevraAudioProcessorEditor::SmallKnobLabelController::~SmallKnobLabelController()
{
    // Stopping here keeps timerCallback from running on a destroyed controller.
    stopTimer();
}

juce::String PedalsZevraAudioProcessorEditor::SmallKnobLabelController::formatValueText() const
{
    // Rounds to a whole number, so 1234.6 on a Hz knob reads "1235Hz" and 49.7 on the mix knob
    // reads "50%".
    return juce::String (juce::roundToInt (slider->getValue())) + (unit == percentUnit ? "%" : "Hz");
}

void PedalsZevraAudioProcessorEditor::SmallKnobLabelController::dragStarted()
{
    // After stop, every drag and value call is a no-op.
    if (! enabled)
        return;

    // A new drag cancels a return still waiting from the previous one, so the value stays shown.
    returnPending = false;
    valueLabel->setText (formatValueText(), juce::dontSendNotification);
    startFade (true);
}

void PedalsZevraAudioProcessorEditor::SmallKnobLabelController::valueChanged()
{
    // Only the text follows the knob; the alphas are left to the running fade.
    if (enabled)
        valueLabel->setText (formatValueText(), juce::dontSendNotification);
}

void PedalsZevraAudioProcessorEditor::SmallKnobLabelController::dragEnded()
{
    if (! enabled)
        return;

    valueLabel->setText (formatValueText(), juce::dontSendNotification);

    // The wait is timed on the kit clock by the fade's own timer, so a newer drag
    // (which clears the flag) or the window closing (which stops the timer) cancels it.
    returnPending = true;
    dragEndedMs = kitMillisecondCounter();

    // A running timer is left alone, because the fade's progress comes from fadeStartMs rather
    // than from the timer.
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void PedalsZevraAudioProcessorEditor::SmallKnobLabelController::startFade (bool showValue)
{
    // Fades start from the current alphas, so one interrupted halfway carries on from there
    // without a jump.
    nameFromAlpha = nameLabel->getAlpha();
    valueFromAlpha = valueLabel->getAlpha();
    nameToAlpha = showValue ? 0.0f : 1.0f;
    valueToAlpha = showValue ? 1.0f : 0.0f;
    fadeStartMs = kitMillisecondCounter();
    startTimer (timerIntervalMs);
}

void PedalsZevraAudioProcessorEditor::SmallKnobLabelController::timerCallback()
{
    const auto now = kitMillisecondCounter();

    // The counters are unsigned 32-bit, so the subtraction still gives the right elapsed time when
    // the counter wraps.
    if (returnPending && now - dragEndedMs >= (juce::uint32) returnDelayMs)
    {
        returnPending = false;
        startFade (false);
    }

    const auto elapsed = (float) (now - fadeStartMs);
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / (float) fadeMs);
    // Smoothstep easing: t = 0.25 gives s = 0.15625 and t = 0.5 gives s = 0.5, so the fade starts
    // and ends slowly.
    const auto s = t * t * (3.0f - 2.0f * t);

    nameLabel->setAlpha (nameFromAlpha + (nameToAlpha - nameFromAlpha) * s);
    valueLabel->setAlpha (valueFromAlpha + (valueToAlpha - valueFromAlpha) * s);

    // While a return is pending, the timer keeps ticking with t held at 1, which is what later
    // notices that the delay has passed.
    if (t >= 1.0f && ! returnPending)
        stopTimer();
}

void PedalsZevraAudioProcessorEditor::SmallKnobLabelController::stop()
{
    // Clearing enabled stops the controller for good, since nothing here sets it back.
    enabled = false;
    returnPending = false;
    stopTimer();
}
