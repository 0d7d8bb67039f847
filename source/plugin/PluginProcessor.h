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

class PresetManager;

//==============================================================================
/** Bits of the processor's pending-change word. */
struct ChangeFlags
{
    enum : int
    {
        stateChanged    = 1,  // the parameter state was replaced
        slotInfoChanged = 4   // a slot's dirty mask, preset path, baseline or metadata changed
    };
};

/** Number of parameters whose changes mark a slot as modified (all but "bypassOn"). */
constexpr int kNumTrackedParameters = 13;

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
                                  public juce::AsyncUpdater
{
public:
    class TrackedParamListener;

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
    void raiseChangeFlags (int flags);
    void requestTimerUpdate();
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
    // Slot state blobs.
    void captureLiveState (juce::MemoryBlock& destination);
    bool isCompatibleStateBlob (const juce::MemoryBlock& blob) const;
    bool applyStateBlob (const juce::MemoryBlock& blob);

    // A/B slots and baselines.
    void getSlotPresetNames (juce::String& presetA, juce::String& presetB) const;
    void setSlotPresetNames (const juce::String& presetA, const juce::String& presetB);
    void setSlotPresetName (int slot, const juce::String& path);
    void selectSlotA();
    void selectSlotB();
    bool copySlot (int from, int to);
    bool resetSlotToDefault (int slot);
    bool storeSlotState (int slot, const juce::MemoryBlock& blob);
    bool getSlotState (int slot, juce::MemoryBlock& destination) const;
    void getSlotBaseline (int slot, std::vector<float>& destination) const;
    void setSlotMeta (int slot, const juce::String& path, bool modified, bool baselineValid,
                      const std::vector<float>& baseline);
    void ensureSlotBaseline (int slot);
    void captureBaselineFromLive (int slot);
    void markSlotPresetLoaded (int slot, const juce::String& path);
    void handlePresetLoaded (const juce::String& displayName);

    // Dirty tracking.
    void suppressChangeTracking (int milliseconds);
    void recomputeDirtyMask (int slot);
    static bool matchesBaseline (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                 float currentNormalised, float baselineNormalised);
    static float clampNormalised (float value);

    // Helpers shared by the slot, chunk and tracking code.
    bool runBlobApplySteps (const juce::MemoryBlock& blob);
    juce::ValueTree parseStateBlob (const juce::MemoryBlock& blob) const;
    void selectSlot (int slot);
    void raiseTrackingDeadline (juce::uint32 target) noexcept;
    bool isTrackingWindowOpen() const noexcept;
    juce::uint32 trackingNow() const noexcept;

    //==============================================================================
    // What the editor reads and calls. The editor goes through these functions only,
    // never through the members below, so the members can move without touching it.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept  { return apvts; }
    PresetManager* getPresetManager() noexcept                         { return presetManager.get(); }

    /** True while slot A is live. */
    bool isSlotALive() const noexcept                  { return isStateA.load (std::memory_order_relaxed); }
    /** Counts applied host states; the editor re-reads everything when it changes. */
    int getStateGeneration() const noexcept            { return stateGeneration.load (std::memory_order_relaxed); }
    int getSlotDirtyMask (int slot) const noexcept     { return slotDirtyMask[juce::jlimit (0, 1, slot)].load (std::memory_order_relaxed); }
    bool isSlotBaselineValid (int slot) const noexcept { return slotBaselineValid[juce::jlimit (0, 1, slot)].load (std::memory_order_relaxed); }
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

    // Serialises whole slot operations (switch, store, chunk read and write) between
    // the message thread and the host's state thread; taken before either spin lock.
    juce::CriticalSection slotOperationLock;

    juce::SpinLock slotStateLock;
    juce::MemoryBlock slotStateA, slotStateB;
    std::atomic<bool> isStateA { true };
    bool inactiveSlotSeeded = false;
    std::atomic<bool> isLoadingState { false };
    std::atomic<int> stateGeneration { 0 };

    juce::SpinLock slotNameLock;
    juce::String slotPresetA { "Factory/Default" }, slotPresetB { "Factory/Default" };
    std::atomic<bool> uiShortcutsEnabled { true };
    std::atomic<float> slotBaseline[2][kNumTrackedParameters] {};
    std::atomic<int> slotDirtyMask[2] { { 0 }, { 0 } };
    std::atomic<bool> slotBaselineValid[2] { { false }, { false } };
    juce::RangedAudioParameter* trackedParams[kNumTrackedParameters] {};
    juce::String trackedParamIds[kNumTrackedParameters];
    std::unique_ptr<TrackedParamListener> trackedParamListener;
    std::atomic<juce::uint32> trackingDeadlineMs { 0 };
    std::atomic<int> trackingSuppressCount { 0 };

    /** The millisecond counter the tracking windows are timed with (tests replace it). */
    juce::uint32 (*trackingClock)() = juce::Time::getMillisecondCounter;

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

//==============================================================================
/** Watches the tracked parameters and keeps the live slot's dirty mask up to date. */
class PedalsZevraAudioProcessor::TrackedParamListener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit TrackedParamListener (PedalsZevraAudioProcessor& ownerIn) : owner (ownerIn) {}

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    PedalsZevraAudioProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackedParamListener)
};
