/*
 * Saves and restores the host chunk. getStateInformation gathers both slots' blobs, preset paths,
 * dirty masks and baselines, plus the live-slot flag, the shortcut setting and bypass, into a
 * HostChunkState and encodes it. setStateInformation decodes a chunk, writes its metadata and
 * blobs into the slot bank, then applies the wanted slot's blob, falling back to the other slot.
 * Both methods hold slotOperationLock throughout and take slotNameLock or slotStateLock around the
 * fields those spin locks guard. On an exception getStateInformation leaves an empty block, while
 * setStateInformation keeps whatever it had already written.
 */
#include "plugin/PluginProcessor.h"
#include "state/HostChunk.h"

//==============================================================================
void PedalsZevraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        // Waits for a slot switch or chunk read in progress, so the blobs, isStateA and
        // the live parameters written below belong together.
        const juce::ScopedLock operation (slotBank.slotOperationLock);

        HostChunkState state;
        state.isStateA = slotBank.isStateA.load();
        state.uiShortcutsEnabled = uiShortcutsEnabled.load();
        // Bypass goes into the chunk as 1 or 0 with a 0.5 threshold; a missing raw pointer stores
        // 0.
        state.globalBypass = rawBypass != nullptr && rawBypass->load (std::memory_order_relaxed) > 0.5f ? 1 : 0;
        slotBank.getSlotPresetNames (state.slotPreset[0], state.slotPreset[1]);

        for (int slot = 0; slot < 2; ++slot)
        {
            auto& meta = state.slotMeta[slot];

            {
                const juce::SpinLock::ScopedLockType lock (slotBank.slotNameLock);
                meta.presetPath = slot == 0 ? slotBank.slotPresetA : slotBank.slotPresetB;
            }

            // Each slot's dirty mask, baseline values and baseline-valid flag are copied one
            // atomic at a time, so they are consistent only because slotOperationLock is held.
            meta.dirtyMask = slotBank.slotDirtyMask[slot].load();

            for (int i = 0; i < kNumTrackedParameters; ++i)
                meta.baseline[i] = slotBank.slotBaseline[slot][i].load();

            meta.baselineValid = slotBank.slotBaselineValid[slot].load();
        }

        {
            // While this lock is held, the live slot's stored blob is refreshed from the
            // parameters before both blobs are copied, so the chunk carries the current sound
            // rather than the one last stored.
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);

            // A preset being applied right now is half in the tree; the stored blob is
            // the last consistent state of the live slot.
            if (! isLoadingState.load (std::memory_order_relaxed))
                slotBank.captureLiveState (state.isStateA ? slotBank.slotStateA : slotBank.slotStateB);

            // Copy-constructed: copy-assigning an empty block hands memcpy a null pointer.
            state.slotState[0] = juce::MemoryBlock (slotBank.slotStateA);
            state.slotState[1] = juce::MemoryBlock (slotBank.slotStateB);
        }

        // The codec turns the gathered state into bytes.
        HostChunkCodec::encode (state, destData);
    }
    catch (...)
    {
        // Any failure hands the host an empty block rather than a partly written one.
        destData.reset();
    }
}

void PedalsZevraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Whatever the host hands over, nothing may escape into the host.
    try
    {
        HostChunkState chunk;

        // Empty or undecodable data returns before any lock is taken or any state changes, so the
        // current session stays as it was.
        if (sizeInBytes < 1 || ! HostChunkCodec::decode (data, (size_t) sizeInBytes, chunk))
            return;

        // The lock is taken only after decoding, so parsing a large chunk does not hold up slot
        // operations.
        const juce::ScopedLock operation (slotBank.slotOperationLock);

        slotBank.setSlotPresetNames (chunk.slotPreset[0], chunk.slotPreset[1]);
        uiShortcutsEnabled.store (chunk.uiShortcutsEnabled);

        // Both slots are cleared first. A slot the chunk marks as not present then ends up
        // unmodified with an invalid baseline, instead of keeping the previous session's marks.
        for (int slot = 0; slot < 2; ++slot)
        {
            slotBank.slotDirtyMask[slot].store (0);
            slotBank.slotBaselineValid[slot].store (false);
        }

        for (int slot = 0; slot < 2; ++slot)
        {
            const auto& meta = chunk.slotMeta[slot];

            if (! meta.present)
                continue;

            slotBank.setSlotPresetName (slot, meta.presetPath);
            slotBank.slotDirtyMask[slot].store (meta.dirtyMask);

            // Baselines are overwritten only when the chunk carried them, and each value is
            // clamped through clampNormalised.
            if (meta.baselineRead)
            {
                for (int i = 0; i < kNumTrackedParameters; ++i)
                    slotBank.slotBaseline[slot][i].store (SlotBank::clampNormalised (meta.baseline[i]));

                slotBank.slotBaselineValid[slot].store (meta.baselineValid);
            }
        }

        {
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);
            // swapWith moves the decoded blobs in without copying; the chunk is left holding the
            // old ones.
            slotBank.slotStateA.swapWith (chunk.slotState[0]);
            slotBank.slotStateB.swapWith (chunk.slotState[1]);
        }

        const bool wantedIsA = chunk.isStateA;
        int appliedSlot = -1;

        juce::MemoryBlock wanted;
        {
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);
            // A copy is taken under the spin lock so that runBlobApplySteps runs without holding
            // it.
            wanted = juce::MemoryBlock (wantedIsA ? slotBank.slotStateA : slotBank.slotStateB);
        }

        // Only this path bumps stateGeneration and raises the state-changed notice; the fallback
        // below does neither.
        if (slotBank.runBlobApplySteps (wanted))
        {
            appliedSlot = wantedIsA ? 0 : 1;
            slotBank.stateGeneration.fetch_add (1);
            raiseStateChanged();
        }
        else
        {
            // If the wanted blob fails, the other slot's blob is tried instead. For example, if
            // the chunk names B but B's blob will not apply and A's does, appliedSlot becomes 0
            // and A is marked live.
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);
            const auto other = wantedIsA ? slotBank.slotStateB : slotBank.slotStateA;

            if (slotBank.applyStateBlob (other))
                appliedSlot = wantedIsA ? 1 : 0;
        }

        // When neither blob applies, the live flag, baselines, dirty masks and bypass are left as
        // the metadata steps above set them.
        if (appliedSlot < 0)
            return;

        // The live flag follows the slot that actually applied, not the one the chunk asked for.
        slotBank.isStateA.store (appliedSlot == 0);
        slotBank.ensureSlotBaseline (appliedSlot);
        slotBank.recomputeDirtyMask (appliedSlot);
        slotBank.trackingDeadlineMs.store (0, std::memory_order_relaxed);

        if (auto* bypassParameter = apvts.getParameter (ParamIds::bypassOn))
        {
            // The gesture brackets the bypass change so the host records it as one edit.
            bypassParameter->beginChangeGesture();
            bypassParameter->setValueNotifyingHost (chunk.globalBypass != 0 ? 1.0f : 0.0f);
            bypassParameter->endChangeGesture();
        }

        // These two calls tell the editor the slot information changed and ask for a timer update.
        raiseChangeFlags (ChangeFlags::slotInfoChanged);
        requestTimerUpdate();
    }
    catch (...)
    {
    }
}
