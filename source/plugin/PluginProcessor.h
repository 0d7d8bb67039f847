#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "plugin/Parameters.h"
#include "engine/ZevraSignalChain.h"
#include "state/SlotBank.h"

class PresetManager;

/** The tracked parameter IDs; their order is the bit order of dirty masks and of baselines. */
extern const char* const kTrackedParameterIds[kNumTrackedParameters];

//==============================================================================
/**
    The ZEVRA processor: owns the parameter tree, the signal chain, the two A/B
    slots and the preset manager. Everything else in the plug-in talks to it.
*/
class PedalsZevraAudioProcessor : public juce::AudioProcessor,
                                  public juce::ChangeBroadcaster,
                                  public juce::Timer,
                                  public juce::AsyncUpdater,
                                  public SlotBankOwner
{
public:

    PedalsZevraAudioProcessor();
    ~PedalsZevraAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Change notification and the processor timer.
    void raiseStateChanged();
    void raiseChangeFlags (int flags) override;
    void requestTimerUpdate() override;
    void handleAsyncUpdate() override;
    void updateTimerRate();
    void timerCallback() override;

    //==============================================================================
    // Level meters.
    void updateOutputMeter (const juce::AudioBuffer<float>& block);
    void activateMetersIfAudible();
    void decayIdleMeters();
    void stampLastAudioTime();

    //==============================================================================
    // Slot operations: the slot bank's, offered here so the editor and the host need
    // only the processor.
    void captureLiveState (juce::MemoryBlock& destination)                   { slotBank.captureLiveState (destination); }
    bool isCompatibleStateBlob (const juce::MemoryBlock& blob) const         { return slotBank.isCompatibleStateBlob (blob); }
    bool applyStateBlob (const juce::MemoryBlock& blob)                      { return slotBank.applyStateBlob (blob); }
    void getSlotPresetNames (juce::String& presetA, juce::String& presetB) const { slotBank.getSlotPresetNames (presetA, presetB); }
    void setSlotPresetNames (const juce::String& presetA, const juce::String& presetB) { slotBank.setSlotPresetNames (presetA, presetB); }
    void setSlotPresetName (int slot, const juce::String& path)              { slotBank.setSlotPresetName (slot, path); }
    void selectSlotA()                                                       { slotBank.selectSlotA(); }
    void selectSlotB()                                                       { slotBank.selectSlotB(); }
    bool copySlot (int from, int to)                                         { return slotBank.copySlot (from, to); }
    bool resetSlotToDefault (int slot)                                       { return slotBank.resetSlotToDefault (slot); }
    bool storeSlotState (int slot, const juce::MemoryBlock& blob)            { return slotBank.storeSlotState (slot, blob); }
    bool getSlotState (int slot, juce::MemoryBlock& destination) const       { return slotBank.getSlotState (slot, destination); }
    void getSlotBaseline (int slot, std::vector<float>& destination) const   { slotBank.getSlotBaseline (slot, destination); }
    void setSlotMeta (int slot, const juce::String& path, bool modified, bool baselineValid,
                      const std::vector<float>& baseline)                    { slotBank.setSlotMeta (slot, path, modified, baselineValid, baseline); }
    void ensureSlotBaseline (int slot)                                       { slotBank.ensureSlotBaseline (slot); }
    void captureBaselineFromLive (int slot)                                  { slotBank.captureBaselineFromLive (slot); }
    void markSlotPresetLoaded (int slot, const juce::String& path)           { slotBank.markSlotPresetLoaded (slot, path); }
    void handlePresetLoaded (const juce::String& displayName)                { slotBank.handlePresetLoaded (displayName); }
    void suppressChangeTracking (int milliseconds)                           { slotBank.suppressChangeTracking (milliseconds); }
    void recomputeDirtyMask (int slot)                                       { slotBank.recomputeDirtyMask (slot); }

    //==============================================================================
    // What the editor reads and calls. The editor goes through these functions only,
    // never through the members below, so the members can move without touching it.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept  { return apvts; }
    PresetManager* getPresetManager() noexcept                         { return presetManager.get(); }

    /** True while slot A is live. */
    bool isSlotALive() const noexcept                  { return slotBank.isStateA.load (std::memory_order_relaxed); }
    /** Counts applied host states; the editor re-reads everything when it changes. */
    int getStateGeneration() const noexcept            { return slotBank.stateGeneration.load (std::memory_order_relaxed); }
    int getSlotDirtyMask (int slot) const noexcept     { return slotBank.slotDirtyMask[juce::jlimit (0, 1, slot)].load (std::memory_order_relaxed); }
    bool isSlotBaselineValid (int slot) const noexcept { return slotBank.slotBaselineValid[juce::jlimit (0, 1, slot)].load (std::memory_order_relaxed); }
    bool areShortcutsEnabled() const noexcept          { return uiShortcutsEnabled.load (std::memory_order_relaxed); }
    void setShortcutsEnabled (bool enabled) noexcept   { uiShortcutsEnabled.store (enabled, std::memory_order_relaxed); }
    float getInputMeterPosition() const noexcept       { return inputMeterPosition.load (std::memory_order_relaxed); }
    float getOutputMeterPosition() const noexcept      { return outputMeterPosition.load (std::memory_order_relaxed); }
    /** True while audio has arrived within the last 0.2 s. */
    bool isHostPlaying() const noexcept                { return hostIsPlaying.load (std::memory_order_relaxed); }

    //==============================================================================
    // Members, in declaration order (construction runs in this order).
    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float>* rawInputGain = nullptr;
    std::atomic<float>* rawDrive = nullptr;
    std::atomic<float>* rawMode = nullptr;
    std::atomic<float>* rawLevel = nullptr;
    std::atomic<float>* rawOutputGain = nullptr;
    std::atomic<float>* rawBypass = nullptr;
    std::atomic<float>* rawLimiterMode = nullptr;
    std::atomic<float>* rawChannelMode = nullptr;
    std::atomic<float>* rawFilterPlacement = nullptr;
    std::atomic<float>* rawHpf = nullptr;
    std::atomic<float>* rawLpf = nullptr;
    std::atomic<float>* rawPolarity = nullptr;
    std::atomic<float>* rawPhaseDelay = nullptr;
    std::atomic<float>* rawMix = nullptr;
    bool allParametersPresent = false;

    std::atomic<float> inputMeterPosition { 0.0f }, outputMeterPosition { 0.0f };
    std::atomic<float> inputMeterLevel { 0.0f }, outputMeterLevel { 0.0f };
    std::atomic<double> lastAudioTime { 0.0 };
    std::atomic<double> lastMeterDecayTime { 0.0 };

    /** The clock, in seconds, that times the meters' idle decay and the playing flag. The
        audio thread reads it, so it is a plain function; tests put a clock they step in its place. */
    using SecondsClock = double (*)() noexcept;
    static double systemClockSeconds() noexcept;
    SecondsClock meterClockSeconds = systemClockSeconds;

    std::atomic<bool> isLoadingState { false };
    std::atomic<bool> uiShortcutsEnabled { true };
    SlotBank slotBank;

    std::atomic<int> pendingChangeFlags { 0 };
    std::atomic<bool> timerUpdatePending { false };
    std::atomic<bool> metersActive { false };
    int timerRateHz = 0;

    /** The signal path; processBlock hands it the parameters once per block. */
    ZevraSignalChain chain;
    std::unique_ptr<PresetManager> presetManager;
    int playHeadPollInterval = 0, playHeadPollCountdown = 0;
    std::atomic<bool> hostIsPlaying { false };
    bool isPrepared = false;

    /** The chain's settings from the parameters' raw values, by the raw-value rule. */
    ChainSettings readChainSettings() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsZevraAudioProcessor)
};
