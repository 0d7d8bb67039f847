/*
 * Keeps the two A/B slots: their stored parameter blobs, preset paths, baselines and dirty masks,
 * and switching, copying, resetting and storing between them. slotOperationLock serialises whole
 * operations and is taken before the spin locks; slotStateLock guards the two blobs and
 * slotNameLock the two paths. A switch captures the live parameters into the slot being left,
 * applies the target slot's blob, then fills the baseline if needed and recomputes the dirty mask.
 * The loading flag, trackingDeadlineMs and trackingSuppressCount keep the parameter changes these
 * steps cause from counting as edits. Each change is reported to the owner as ChangeFlags bits,
 * and stateGeneration is bumped whenever the live state is replaced.
 */
#include "state/SlotBank.h"
#include "state/SlotHelpers.h"

namespace
{
    const juce::String defaultPresetPath (StateConstants::defaultPresetPath);

    // Maps any index onto the two slots: -3 becomes 0 and 5 becomes 1.
    int clampSlot (int slot) noexcept
    {
        return slot < 0 ? 0 : (slot > 1 ? 1 : slot);
    }

    /** A slot's path as stored: trimmed, and the default when that leaves nothing or a
        path no file can have (which no writer could carry back either). */
    juce::String applyPathRule (const juce::String& path)
    {
        const auto trimmed = path.trim();
        return trimmed.isEmpty() || ! isWritablePresetPath (trimmed) ? defaultPresetPath : trimmed;
    }
}

//==============================================================================
SlotBank::SlotBank (juce::AudioProcessorValueTreeState& apvtsIn, SlotBankOwner& ownerIn,
                    std::atomic<bool>& isLoadingStateIn, const char* const* trackedIds)
    : apvts (apvtsIn), owner (ownerIn), isLoadingState (isLoadingStateIn)
{
    // trackedIds must hold kNumTrackedParameters entries; an ID the tree does not know leaves a
    // null pointer, which the baseline code turns into 0.
    for (int i = 0; i < kNumTrackedParameters; ++i)
    {
        trackedParamIds[i] = trackedIds[i];
        trackedParams[i] = apvts.getParameter (trackedParamIds[i]);
    }

    trackedParamListener = std::make_unique<TrackedParamListener> (*this);

    // Only IDs the tree knows get the listener attached.
    for (auto& id : trackedParamIds)
        if (apvts.getParameter (id) != nullptr)
            apvts.addParameterListener (id, trackedParamListener.get());
}

SlotBank::~SlotBank()
{
    for (auto& id : trackedParamIds)
        apvts.removeParameterListener (id, trackedParamListener.get());
}

// The flag is set even when the inactive slot already held a blob, so later calls return at once;
// an inactive slot that already holds a blob is left as it is.
void SlotBank::seedInactiveSlotOnce()
{
    if (inactiveSlotSeeded)
        return;

    const juce::SpinLock::ScopedLockType lock (slotStateLock);

    if (isStateA.load() && slotStateB.isEmpty())
        captureLiveState (slotStateB);
    else if (! isStateA.load() && slotStateA.isEmpty())
        captureLiveState (slotStateA);

    inactiveSlotSeeded = true;
}

//==============================================================================
void SlotBank::getSlotPresetNames (juce::String& presetA, juce::String& presetB) const
{
    const juce::SpinLock::ScopedLockType lock (slotNameLock);
    presetA = slotPresetA;
    presetB = slotPresetB;
}

// Both paths are normalised before the lock is taken, so the spin lock covers only the two
// assignments.
void SlotBank::setSlotPresetNames (const juce::String& presetA, const juce::String& presetB)
{
    const auto a = applyPathRule (presetA);
    const auto b = applyPathRule (presetB);

    const juce::SpinLock::ScopedLockType lock (slotNameLock);
    slotPresetA = a;
    slotPresetB = b;
}

void SlotBank::setSlotPresetName (int slot, const juce::String& path)
{
    const auto stored = applyPathRule (path);

    const juce::SpinLock::ScopedLockType lock (slotNameLock);
    (clampSlot (slot) == 0 ? slotPresetA : slotPresetB) = stored;
}

//==============================================================================
void SlotBank::selectSlotA()    { selectSlot (0); }
void SlotBank::selectSlotB()    { selectSlot (1); }

// Slot 0 means A and any other value means B; asking for the slot already live does nothing.
void SlotBank::selectSlot (int slot)
{
    const juce::ScopedLock operation (slotOperationLock);

    const bool toA = (slot == 0);

    if (isStateA.load() == toA)
        return;

    // The leaving slot is the live one; capturing it keeps its edits, which live only in the
    // parameters until a switch.
    auto& leaving = toA ? slotStateB : slotStateA;
    auto& target  = toA ? slotStateA : slotStateB;
    juce::MemoryBlock targetCopy;

    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        captureLiveState (leaving);
    }

    {
        // A target that was never filled takes the live state, so the switch changes no parameter.
        // The copy lets the blob be applied without holding the spin lock.
        const juce::SpinLock::ScopedLockType lock (slotStateLock);

        if (target.isEmpty())
            captureLiveState (target);

        targetCopy = juce::MemoryBlock (target);
    }

    {
        // The loading flag and an 80 ms window keep the listener from marking the target dirty
        // while its values are applied.
        const ScopedLoadingFlag loading (isLoadingState);
        raiseTrackingDeadline (trackingNow() + 80);

        // On failure the previous slot stays live and the 80 ms window runs out by itself.
        if (! runBlobApplySteps (targetCopy))
            return;
    }

    // A baseline is taken from the just-applied values only when the slot has none yet.
    if (! slotBaselineValid[slot].load())
        captureBaselineFromLive (slot);

    recomputeDirtyMask (slot);

    // isStateA flips only after a successful apply, so an early return leaves the previous slot
    // current.
    trackingDeadlineMs.store (0, std::memory_order_relaxed);
    isStateA.store (toA);
    stateGeneration.fetch_add (1);
    raiseChangeFlags (ChangeFlags::stateChanged | ChangeFlags::slotInfoChanged);
    requestTimerUpdate();
}

//==============================================================================
bool SlotBank::copySlot (int from, int to)
{
    // Both ends are clamped first; copying a slot onto itself succeeds without touching anything.
    from = clampSlot (from);
    to = clampSlot (to);

    if (from == to)
        return true;

    const juce::ScopedLock operation (slotOperationLock);

    juce::MemoryBlock block;

    // For the live slot this captures the current parameters rather than the stored blob.
    if (! getSlotState (from, block))
        return false;

    std::vector<float> baseline;
    getSlotBaseline (from, baseline);

    juce::String pathA, pathB;
    getSlotPresetNames (pathA, pathB);
    // An empty trimmed path becomes the default; setSlotMeta keeps the modified flag only when the
    // baseline is valid.
    const auto path = (from == 0 ? pathA : pathB).trim();
    const bool modified = slotDirtyMask[from].load() != 0;
    const bool valid = slotBaselineValid[from].load();

    if (! storeSlotState (to, block))
        return false;

    setSlotMeta (to, path.isEmpty() ? defaultPresetPath : path, modified, valid, baseline);
    return true;
}

bool SlotBank::resetSlotToDefault (int slot)
{
    slot = clampSlot (slot);

    const juce::ScopedLock operation (slotOperationLock);

    // Starting from the live tree means every parameter node exists before its default is written.
    auto state = apvts.copyState();
    resetParamsToDefaults (state, apvts);
    const auto block = slotBlobFromTree (state);

    if (block.isEmpty())
        return false;

    // The baseline holds each tracked parameter's normalised default; a missing parameter stays 0.
    std::vector<float> defaults ((size_t) kNumTrackedParameters, 0.0f);

    for (int i = 0; i < kNumTrackedParameters; ++i)
        if (auto* parameter = trackedParams[i])
            defaults[(size_t) i] = clampNormalised (parameter->getDefaultValue());

    if (! storeSlotState (slot, block))
        return false;

    setSlotMeta (slot, defaultPresetPath, false, true, defaults);
    return true;
}

bool SlotBank::storeSlotState (int slot, const juce::MemoryBlock& blob)
{
    // The blob is re-encoded with known parameters only, so foreign nodes and properties are
    // dropped before storing.
    const auto tree = parseStateBlob (blob);

    if (! tree.isValid())
        return false;

    // Written anew, so only what the slot can carry back: JUCE's writer may make
    // foreign content longer than the reader takes.
    const auto block = slotBlobFromTree (knownParametersOnly (tree, apvts));

    if (block.isEmpty())
        return false;

    slot = clampSlot (slot);

    const juce::ScopedLock operation (slotOperationLock);

    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        (slot == 0 ? slotStateA : slotStateB) = block;
    }

    // Storing into the live slot also applies it; if that apply fails, the blob stays stored and
    // false is returned.
    if (slot == (isStateA.load() ? 0 : 1))
    {
        if (! runBlobApplySteps (block))
            return false;

        stateGeneration.fetch_add (1);
        raiseStateChanged();
        return true;
    }

    raiseChangeFlags (ChangeFlags::slotInfoChanged);
    return true;
}

bool SlotBank::getSlotState (int slot, juce::MemoryBlock& destination) const
{
    slot = clampSlot (slot);

    // The live slot's stored blob is not updated while its parameters are edited, so the current
    // state is captured instead.
    if (slot == (isStateA.load() ? 0 : 1))
    {
        // Capturing only reads the tree; the cast keeps this query const for callers.
        const_cast<SlotBank&> (*this).captureLiveState (destination);

        if (destination.isEmpty())
            return false;
    }
    else
    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        destination = juce::MemoryBlock (slot == 0 ? slotStateA : slotStateB);
    }

    return isCompatibleStateBlob (destination);
}

void SlotBank::getSlotBaseline (int slot, std::vector<float>& destination) const
{
    slot = clampSlot (slot);
    // The vector always ends up with exactly kNumTrackedParameters entries, whatever size it had.
    destination.resize ((size_t) kNumTrackedParameters);

    for (int i = 0; i < kNumTrackedParameters; ++i)
        destination[(size_t) i] = slotBaseline[slot][i].load();
}

// Baseline entries beyond the given vector are stored as 0. The mask becomes 1 only when modified
// and baselineValid are both true: modified true with baselineValid false gives 0.
void SlotBank::setSlotMeta (int slot, const juce::String& path, bool modified, bool baselineValid,
                                             const std::vector<float>& baseline)
{
    slot = clampSlot (slot);
    setSlotPresetName (slot, path);

    // clampNormalised also turns NaN and infinities into 0, which a plain "limit to 1,
    // negatives to 0" would let through.
    for (int i = 0; i < kNumTrackedParameters; ++i)
        slotBaseline[slot][i].store ((size_t) i < baseline.size() ? clampNormalised (baseline[(size_t) i]) : 0.0f);

    slotBaselineValid[slot].store (baselineValid);
    slotDirtyMask[slot].store (baselineValid && modified ? 1 : 0);
    raiseChangeFlags (ChangeFlags::slotInfoChanged);
}

void SlotBank::ensureSlotBaseline (int slot)
{
    slot = clampSlot (slot);

    if (! slotBaselineValid[slot].load())
        captureBaselineFromLive (slot);
}

void SlotBank::captureBaselineFromLive (int slot)
{
    // The suppress count and the deadline bracket the reads, and the deadline is cleared when
    // done.
    trackingSuppressCount.fetch_add (1);
    raiseTrackingDeadline (trackingNow() + 80);

    slot = clampSlot (slot);

    for (int i = 0; i < kNumTrackedParameters; ++i)
        slotBaseline[slot][i].store (trackedParams[i] != nullptr ? clampNormalised (trackedParams[i]->getValue()) : 0.0f);

    slotBaselineValid[slot].store (true);

    trackingSuppressCount.fetch_sub (1);
    trackingDeadlineMs.store (0, std::memory_order_relaxed);
}

// A fresh baseline from the current values and a zero mask make the slot read as unmodified under
// the new path.
void SlotBank::markSlotPresetLoaded (int slot, const juce::String& path)
{
    slot = clampSlot (slot);
    setSlotPresetName (slot, path);
    captureBaselineFromLive (slot);

    slotDirtyMask[slot].store (0);
    slotBaselineValid[slot].store (true);
    trackingDeadlineMs.store (0, std::memory_order_relaxed);
    raiseChangeFlags (ChangeFlags::slotInfoChanged);
}

void SlotBank::handlePresetLoaded (const juce::String& displayName)
{
    // The preset is recorded against whichever slot is live.
    markSlotPresetLoaded (isStateA.load() ? 0 : 1, displayName);
    stateGeneration.fetch_add (1);
    raiseChangeFlags (ChangeFlags::stateChanged | ChangeFlags::slotInfoChanged);
    requestTimerUpdate();
}
