#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

#include "state/StateConstants.h"

//==============================================================================
/** Bits of the owner's pending-change word. */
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

/** What the slot bank needs from whoever owns it besides the parameter tree: a way to
    tell the message thread that something changed. Both may be called from any thread,
    the audio thread included, and must not block. */
class SlotBankOwner
{
public:
    virtual ~SlotBankOwner() = default;

    /** ORs ChangeFlags bits into the pending word and wakes the message thread. */
    virtual void raiseChangeFlags (int flags) = 0;

    /** Asks the message thread to re-evaluate its timer. */
    virtual void requestTimerUpdate() = 0;
};

//==============================================================================
/**
    The two A/B slots: their state blobs, preset paths, baselines and dirty masks, the
    listener that keeps the live slot's mask up to date, and the windows and counters
    that keep the system's own parameter changes from counting as edits.

    It sees the parameters through the parameter tree alone and tells its owner about
    changes through SlotBankOwner; the loading flag is the owner's (its audio code reads
    it), so the bank holds a reference to it.
*/
class SlotBank
{
public:
    class TrackedParamListener;

    /** trackedIds: the kNumTrackedParameters IDs in dirty-mask bit order. */
    SlotBank (juce::AudioProcessorValueTreeState& apvts, SlotBankOwner& owner, std::atomic<bool>& isLoadingState,
              const char* const* trackedIds);
    ~SlotBank();

    //==============================================================================
    // Slot state blobs.
    void captureLiveState (juce::MemoryBlock& destination);
    bool isCompatibleStateBlob (const juce::MemoryBlock& blob) const;
    bool applyStateBlob (const juce::MemoryBlock& blob);

    /** Fills the inactive slot from the live state the first time audio is prepared, so
        switching before any edit compares against the same settings. */
    void seedInactiveSlotOnce();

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

    int activeSlot() const noexcept    { return isStateA.load() ? 0 : 1; }

    //==============================================================================
    juce::AudioProcessorValueTreeState& apvts;
    SlotBankOwner& owner;
    std::atomic<bool>& isLoadingState;

    // Serialises whole slot operations (switch, store, chunk read and write) between
    // the message thread and the host's state thread; taken before either spin lock.
    juce::CriticalSection slotOperationLock;

    juce::SpinLock slotStateLock;
    juce::MemoryBlock slotStateA, slotStateB;
    std::atomic<bool> isStateA { true };
    bool inactiveSlotSeeded = false;
    std::atomic<int> stateGeneration { 0 };

    juce::SpinLock slotNameLock;
    juce::String slotPresetA { StateConstants::defaultPresetPath }, slotPresetB { StateConstants::defaultPresetPath };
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

private:
    void raiseChangeFlags (int flags)    { owner.raiseChangeFlags (flags); }
    void raiseStateChanged()             { owner.raiseChangeFlags (ChangeFlags::stateChanged); }
    void requestTimerUpdate()            { owner.requestTimerUpdate(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotBank)
};

//==============================================================================
/** Watches the tracked parameters and keeps the live slot's dirty mask up to date. */
class SlotBank::TrackedParamListener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit TrackedParamListener (SlotBank& ownerIn) : owner (ownerIn) {}

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    SlotBank& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackedParamListener)
};
