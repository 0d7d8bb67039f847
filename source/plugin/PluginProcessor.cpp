/*
 * Builds the processor: stereo-in/stereo-out buses, the parameter tree from createParameterLayout,
 * the slot bank and the preset manager. It caches each parameter's raw value pointer and prepares
 * the signal chain for playback. prepareToPlay marks the processor prepared only when every raw
 * pointer was found, and releaseResources clears that mark again. The program methods report one
 * program named "Default", with nothing to select or rename.
 */
#include "plugin/PluginProcessor.h"
#include "editor/EditorFactory.h"
#include "state/PresetManager.h"

#include <cmath>

// bypassOn is left out, matching its tracked flag of false in the table, which leaves 13 IDs.
const char* const kTrackedParameterIds[kNumTrackedParameters] = {
    ParamIds::inputGain, ParamIds::zevraDrive, ParamIds::zevraSwitch, ParamIds::zevraLevel, ParamIds::outputGain,
    ParamIds::limiterButton, ParamIds::channelMode, ParamIds::hpfHz, ParamIds::lpfHz, ParamIds::filterButton,
    ParamIds::wetPolarity, ParamIds::msDelayForPhase, ParamIds::globalMix
};

double PedalsZevraAudioProcessor::systemClockSeconds() noexcept
{
    // The high-resolution millisecond counter, converted to seconds.
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

//==============================================================================
PedalsZevraAudioProcessor::PedalsZevraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, StateConstants::liveStateType, createParameterLayout()),
      slotBank (apvts, *this, isLoadingState, kTrackedParameterIds)
{
    rawInputGain       = apvts.getRawParameterValue (ParamIds::inputGain);
    rawDrive           = apvts.getRawParameterValue (ParamIds::zevraDrive);
    rawMode            = apvts.getRawParameterValue (ParamIds::zevraSwitch);
    rawLevel           = apvts.getRawParameterValue (ParamIds::zevraLevel);
    rawOutputGain      = apvts.getRawParameterValue (ParamIds::outputGain);
    rawBypass          = apvts.getRawParameterValue (ParamIds::bypassOn);
    rawLimiterMode     = apvts.getRawParameterValue (ParamIds::limiterButton);
    rawChannelMode     = apvts.getRawParameterValue (ParamIds::channelMode);
    rawFilterPlacement = apvts.getRawParameterValue (ParamIds::filterButton);
    rawHpf             = apvts.getRawParameterValue (ParamIds::hpfHz);
    rawLpf             = apvts.getRawParameterValue (ParamIds::lpfHz);
    rawPolarity        = apvts.getRawParameterValue (ParamIds::wetPolarity);
    rawPhaseDelay      = apvts.getRawParameterValue (ParamIds::msDelayForPhase);
    rawMix             = apvts.getRawParameterValue (ParamIds::globalMix);

    // prepareToPlay checks this flag and returns early without marking the processor prepared when
    // any pointer is missing.
    allParametersPresent = rawInputGain != nullptr && rawDrive != nullptr && rawMode != nullptr
                        && rawLevel != nullptr && rawOutputGain != nullptr && rawBypass != nullptr
                        && rawLimiterMode != nullptr && rawChannelMode != nullptr
                        && rawFilterPlacement != nullptr && rawHpf != nullptr && rawLpf != nullptr
                        && rawPolarity != nullptr && rawPhaseDelay != nullptr && rawMix != nullptr;

    // The preset manager shares isLoadingState with the processor and routes its tracking
    // suppression and preset-loaded notices into the slot bank.
    presetManager = std::make_unique<PresetManager> (apvts, "ZEVRA", &isLoadingState,
                                                     [this] (int ms) { slotBank.suppressChangeTracking (ms); },
                                                     [this] (const juce::String& name) { slotBank.handlePresetLoaded (name); });

    // Both timestamps start at construction, so the first idle and decay measurements count from
    // now rather than from clock zero.
    const auto now = meterClockSeconds();
    lastAudioTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    // A timer update is marked pending either way. The async request is posted only if a
    // MessageManager already exists, since getInstanceWithoutCreating never creates one.
    timerUpdatePending.store (true);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        triggerAsyncUpdate();
}

PedalsZevraAudioProcessor::~PedalsZevraAudioProcessor()
{
    // The timer and any pending async update are cancelled first, so neither callback runs while
    // the members are being destroyed.
    stopTimer();
    cancelPendingUpdate();
}

//==============================================================================
const juce::String PedalsZevraAudioProcessor::getName() const          { return "ZEVRA"; }
// A tail of 0 s tells the host that output stops when input does.
double PedalsZevraAudioProcessor::getTailLengthSeconds() const         { return 0.0; }
bool PedalsZevraAudioProcessor::acceptsMidi() const                    { return false; }
bool PedalsZevraAudioProcessor::producesMidi() const                   { return false; }
bool PedalsZevraAudioProcessor::hasEditor() const                      { return true; }
// One fixed program: the index is always 0 and selecting one does nothing.
int PedalsZevraAudioProcessor::getNumPrograms()                        { return 1; }
int PedalsZevraAudioProcessor::getCurrentProgram()                     { return 0; }
void PedalsZevraAudioProcessor::setCurrentProgram (int)                {}
// Hosts list the one program by this name (the VST3 program list, the LV2 preset's
// label); a nameless entry shows up empty there.
const juce::String PedalsZevraAudioProcessor::getProgramName (int)     { return "Default"; }
// Renaming is ignored, so the name stays "Default".
void PedalsZevraAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* PedalsZevraAudioProcessor::createEditor()
{
    // The editor comes from createZevraEditor.
    return createZevraEditor (*this);
}

// Only mono-to-mono and stereo-to-stereo are accepted; mismatched layouts such as mono in and
// stereo out are rejected.
bool PedalsZevraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    const auto outChannels = out.size();

    if (outChannels != 1 && outChannels != 2)
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void PedalsZevraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Cleared first, so an early return below leaves the processor unprepared.
    isPrepared = false;

    const double fs = workingSampleRate (sampleRate);
    // A non-positive block size falls back to 64 samples.
    const int block = maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : 64;

    if (! allParametersPresent)
        return;

    // The inactive slot is seeded here, once all parameters are known to exist.
    slotBank.seedInactiveSlotOnce();

    // The meters restart from silence, with fresh timestamps, on each prepare.
    inputMeterLevel.store (0.0f, std::memory_order_relaxed);
    outputMeterLevel.store (0.0f, std::memory_order_relaxed);
    inputMeterPosition.store (0.0f, std::memory_order_relaxed);
    outputMeterPosition.store (0.0f, std::memory_order_relaxed);
    const auto now = meterClockSeconds();
    lastAudioTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    {
        // The play-head poll interval is about 50 ms of samples, at least 64; 48 kHz gives 2400. A
        // non-finite or sub-one product falls back to 64.
        double x = fs * 0.05;
        if (! std::isfinite (x) || x < 1.0)
            x = 64.0;
        playHeadPollInterval = (int) std::max (64L, std::lround (x));
        playHeadPollCountdown = 0;
    }

    // Two channels whatever the layout: a mono block runs on the same chain.
    chain.prepare (fs, block, 2);
    // Resetting with the current settings starts the chain from the present parameter values.
    chain.reset (readChainSettings());

    isPrepared = true;
}

void PedalsZevraAudioProcessor::releaseResources()
{
    // Only clears the prepared flag; the chain keeps its allocations.
    isPrepared = false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host owns and deletes the returned processor.
    return new PedalsZevraAudioProcessor();
}
