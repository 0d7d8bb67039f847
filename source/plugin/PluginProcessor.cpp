#include "plugin/PluginProcessor.h"
#include "editor/EditorFactory.h"
#include "state/PresetManager.h"

#include <cmath>

const char* const kTrackedParameterIds[kNumTrackedParameters] = {
    "inputGain", "zevraDrive", "zevraSwitch", "zevraLevel", "outputGain", "limiterButton", "channelMode",
    "hpfHz", "lpfHz", "filterButton", "wetPolarity", "msDelayForPhase", "globalMix"
};

namespace
{
    double nowSeconds()
    {
        return juce::Time::getMillisecondCounterHiRes() * 0.001;
    }

    // The single-precision 0.03f widened to double: 1322 steps at 44.1 kHz, not 1323.
    constexpr double kSmoothingSeconds = (double) 0.03f;
}

double PedalsZevraAudioProcessor::workingSampleRate (double sampleRate) noexcept
{
    return (std::isfinite (sampleRate) && sampleRate >= 8000.0) ? sampleRate : 44100.0;
}

int PedalsZevraAudioProcessor::smoothingSteps (double sampleRate) noexcept
{
    return (int) std::floor (sampleRate * kSmoothingSeconds);
}

//==============================================================================
PedalsZevraAudioProcessor::PedalsZevraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ZEVRAParamsV1", createParameterLayout())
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

    allParametersPresent = rawInputGain != nullptr && rawDrive != nullptr && rawMode != nullptr
                        && rawLevel != nullptr && rawOutputGain != nullptr && rawBypass != nullptr
                        && rawLimiterMode != nullptr && rawChannelMode != nullptr
                        && rawFilterPlacement != nullptr && rawHpf != nullptr && rawLpf != nullptr
                        && rawPolarity != nullptr && rawPhaseDelay != nullptr && rawMix != nullptr;

    for (int i = 0; i < kNumTrackedParameters; ++i)
    {
        trackedParamIds[i] = kTrackedParameterIds[i];
        trackedParams[i] = apvts.getParameter (trackedParamIds[i]);
    }

    trackedParamListener = std::make_unique<TrackedParamListener> (*this);

    for (auto& id : trackedParamIds)
        if (apvts.getParameter (id) != nullptr)
            apvts.addParameterListener (id, trackedParamListener.get());

    presetManager = std::make_unique<PresetManager> (apvts, "ZEVRA", &isLoadingState,
                                                     [this] (int ms) { suppressChangeTracking (ms); },
                                                     [this] (const juce::String& name) { handlePresetLoaded (name); });

    const auto now = nowSeconds();
    lastAudioTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    timerUpdatePending.store (true);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        triggerAsyncUpdate();
}

PedalsZevraAudioProcessor::~PedalsZevraAudioProcessor()
{
    stopTimer();
    cancelPendingUpdate();

    if (trackedParamListener != nullptr)
    {
        for (auto& id : trackedParamIds)
            apvts.removeParameterListener (id, trackedParamListener.get());

        trackedParamListener.reset();
    }
}

//==============================================================================
const juce::String PedalsZevraAudioProcessor::getName() const          { return "ZEVRA"; }
double PedalsZevraAudioProcessor::getTailLengthSeconds() const         { return 0.0; }
bool PedalsZevraAudioProcessor::acceptsMidi() const                    { return false; }
bool PedalsZevraAudioProcessor::producesMidi() const                   { return false; }
bool PedalsZevraAudioProcessor::hasEditor() const                      { return true; }
int PedalsZevraAudioProcessor::getNumPrograms()                        { return 1; }
int PedalsZevraAudioProcessor::getCurrentProgram()                     { return 0; }
void PedalsZevraAudioProcessor::setCurrentProgram (int)                {}
// Hosts list the one program by this name (the VST3 program list, the LV2 preset's
// label); a nameless entry shows up empty there.
const juce::String PedalsZevraAudioProcessor::getProgramName (int)     { return "Default"; }
void PedalsZevraAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* PedalsZevraAudioProcessor::createEditor()
{
    return createZevraEditor (*this);
}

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
    isPrepared = false;

    const double fs = workingSampleRate (sampleRate);
    const int block = maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : 64;

    if (! allParametersPresent)
        return;

    if (! inactiveSlotSeeded)
    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);

        if (isStateA.load() && slotStateB.isEmpty())
            captureLiveState (slotStateB);
        else if (! isStateA.load() && slotStateA.isEmpty())
            captureLiveState (slotStateA);

        inactiveSlotSeeded = true;
    }

    inputMeterLevel.store (0.0f, std::memory_order_relaxed);
    outputMeterLevel.store (0.0f, std::memory_order_relaxed);
    inputMeterPosition.store (0.0f, std::memory_order_relaxed);
    outputMeterPosition.store (0.0f, std::memory_order_relaxed);
    const auto now = nowSeconds();
    lastAudioTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    {
        double x = fs * 0.05;
        if (! std::isfinite (x) || x < 1.0)
            x = 64.0;
        playHeadPollInterval = (int) std::max (64L, std::lround (x));
        playHeadPollCountdown = 0;
    }

    const juce::dsp::ProcessSpec spec { fs, (juce::uint32) block, 2 };
    prePedal.prepare (spec);
    postPedal.prepare (spec);

    const float drive = readClampedParameter (rawDrive, 5.0f, 0.0f, 10.0f);
    const int mode = readChoiceIndex (rawMode, 1);
    for (auto* pedal : { &prePedal, &postPedal })
    {
        pedal->drive = drive;
        pedal->requestedMode = mode;
        pedal->reset();
    }

    preparedMaxBlockSize = std::max (1, block);

    preChainBuffer.setSize (2, 128, false, false, true);
    postChainBuffer.setSize (2, 128, false, false, true);

    // Cut-offs, limited to just below Nyquist.
    const float lim = (float) fs * 0.49f;
    auto cutoff = [lim] (const std::atomic<float>* raw, float fallback)
    {
        const float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
        if (! std::isfinite (v))
            return std::min (lim, fallback);
        return v < 10.0f ? 10.0f : std::min (lim, v);
    };
    const float hpf = cutoff (rawHpf, 10.0f);
    const float lpf = cutoff (rawLpf, 20000.0f);

    for (auto* f : { &preHighPass, &preLowPass, &postHighPass, &postLowPass })
        f->prepare (spec);

    for (auto* f : { &preHighPass, &postHighPass })
    {
        f->setType (juce::dsp::StateVariableTPTFilterType::highpass);
        f->setResonance (0.707f);
        f->setCutoffFrequency (hpf);
    }

    for (auto* f : { &preLowPass, &postLowPass })
    {
        f->setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        f->setResonance (0.707f);
        f->setCutoffFrequency (lpf);
    }

    for (auto* f : { &preHighPass, &preLowPass, &postHighPass, &postLowPass })
        f->reset();

    const int steps = smoothingSteps (fs);
    hpfSmoother.reset (steps);
    hpfSmoother.setCurrentAndTargetValue (hpf);
    lpfSmoother.reset (steps);
    lpfSmoother.setCurrentAndTargetValue (lpf);
    lastHpfCutoff = hpf;
    lastLpfCutoff = lpf;

    const bool post = readChoiceIndex (rawFilterPlacement, 1) == 1;
    placementSmoother.reset (steps);
    placementSmoother.setCurrentAndTargetValue (post ? 1.0f : 0.0f);
    filtersPostPedal = post;

    limiterGain[0] = limiterGain[1] = limiterGain[2] = 1.0f;

    dryBuffer.setSize (2, 128, false, false, true);

    for (auto* g : { &inputGainDsp, &levelGainDsp, &outputGainDsp })
    {
        g->prepare (spec);
        g->setRampDurationSeconds (kSmoothingSeconds);
    }

    inputGainDsp.setGainLinear (juce::Decibels::decibelsToGain (readClampedParameter (rawInputGain, 0.0f, -30.0f, 30.0f)));
    outputGainDsp.setGainLinear (juce::Decibels::decibelsToGain (readClampedParameter (rawOutputGain, 0.0f, -30.0f, 30.0f)));
    levelGainDsp.setGainLinear (juce::Decibels::decibelsToGain (readClampedParameter (rawLevel, 0.0f, -24.0f, 24.0f)));

    const float mix = juce::jlimit (0.0f, 1.0f, readClampedParameter (rawMix, 100.0f, 0.0f, 100.0f) / 100.0f);
    mixSmoother.reset (steps);
    mixSmoother.setCurrentAndTargetValue (mix);
    bypassSmoother.reset (steps);
    bypassSmoother.setCurrentAndTargetValue (rawBypass->load (std::memory_order_relaxed) > 0.5f ? 0.0f : 1.0f);

    polarityGainDsp.prepare (spec);
    polarityGainDsp.setRampDurationSeconds (kSmoothingSeconds);
    polarityGainDsp.setGainLinear (readChoiceIndex (rawPolarity, 1) == 1 ? -1.0f : 1.0f);

    // A negative or fractional mode rounds like any choice; only "Aggro" releases fast.
    limiterMode = readChoiceIndex (rawLimiterMode, 2);
    limiterReleaseCoeff = std::exp (-1.0f / ((float) fs * (limiterMode == 2 ? 0.01f : 0.15f)));

    dualMono = readChoiceIndex (rawChannelMode, 1) == 1 ? 1 : 0;

    maxPhaseDelaySamples = juce::jlimit (0, 8192, (int) std::ceil ((float) fs * 0.006f));
    phaseDelayLine.prepare (spec);
    phaseDelayLine.reset();

    {
        const float ms = readClampedParameter (rawPhaseDelay, 0.0f, 0.0f, 6.0f);
        float samples = ms * 0.001f * (float) fs;
        samples = samples < 0.0f ? 0.0f : std::min (samples, (float) maxPhaseDelaySamples);
        phaseDelaySmoother.reset (steps);
        phaseDelaySmoother.setCurrentAndTargetValue (samples);
    }

    isPrepared = true;
}

void PedalsZevraAudioProcessor::releaseResources()
{
    isPrepared = false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PedalsZevraAudioProcessor();
}
