#include "plugin/PluginProcessor.h"
#include "state/SafeXml.h"
#include "state/SlotHelpers.h"

namespace
{
    constexpr size_t kMaxChunkBytes = 4194304;
    constexpr int kMaxSlotTextChars = 2097152;
    constexpr size_t kMaxBlobBytes = 1048576;

    const char* const slotTags[2] = { "SLOT_A", "SLOT_B" };
    const char* const stateTags[2] = { "STATE_A", "STATE_B" };

    /** First child whose tag matches, letter case ignored (getChildByName asserts on a case mismatch). */
    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    juce::String baselineText (const std::atomic<float> (&values)[kNumTrackedParameters])
    {
        juce::String text;

        for (int i = 0; i < kNumTrackedParameters; ++i)
        {
            if (i > 0)
                text << ",";

            text << juce::String ((double) values[i].load(), 7);
        }

        return text;
    }

    /** Splits at every ",", keeping empty pieces; stops counting once past what can be used. */
    juce::StringArray splitBaseline (const juce::String& text)
    {
        juce::StringArray pieces;
        int start = 0;

        for (;;)
        {
            const auto comma = text.indexOfChar (start, ',');
            pieces.add (text.substring (start, comma < 0 ? text.length() : comma));

            if (comma < 0 || pieces.size() > kNumTrackedParameters)
                return pieces;

            start = comma + 1;
        }
    }

    bool readWantedSlotIsA (const juce::XmlElement& root)
    {
        if (! root.hasAttribute ("isStateA"))
            return true;

        const auto first = *root.getStringAttribute ("isStateA").getCharPointer().findEndOfWhitespace();
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    /** The slot's text decoded, or an empty block when the text is missing or unusable. */
    juce::MemoryBlock decodeSlotText (const juce::XmlElement* element)
    {
        juce::MemoryBlock block;

        if (element == nullptr)
            return block;

        const auto text = element->getAllSubText().trim();

        if (text.isEmpty() || text.length() > kMaxSlotTextChars
             || ! SafeXml::decodeMemoryBlockText (text, block, kMaxBlobBytes))
            block.reset();

        return block;
    }
}

//==============================================================================
void PedalsZevraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        // Waits for a slot switch or chunk read in progress, so the blobs, isStateA and
        // the live parameters written below belong together.
        const juce::ScopedLock operation (slotBank.slotOperationLock);

        const bool liveIsA = slotBank.isStateA.load();

        juce::XmlElement root ("ZEVRAStateV1");
        root.setAttribute ("isStateA", liveIsA ? "1" : "0");
        root.setAttribute ("uiShortcutsEnabled", uiShortcutsEnabled.load() ? "1" : "0");
        root.setAttribute ("globalBypassOn",
                           rawBypass != nullptr && rawBypass->load (std::memory_order_relaxed) > 0.5f ? "1" : "0");

        juce::String pathA, pathB;
        slotBank.getSlotPresetNames (pathA, pathB);
        root.setAttribute ("slotPresetA", pathA);
        root.setAttribute ("slotPresetB", pathB);

        auto* meta = root.createNewChildElement ("PRESET_META");

        for (int slot = 0; slot < 2; ++slot)
        {
            auto* element = meta->createNewChildElement (slotTags[slot]);

            juce::String path;
            {
                const juce::SpinLock::ScopedLockType lock (slotBank.slotNameLock);
                path = slot == 0 ? slotBank.slotPresetA : slotBank.slotPresetB;
            }

            element->setAttribute ("presetPath", path);
            element->setAttribute ("dirtyMask", juce::String (slotBank.slotDirtyMask[slot].load()));
            element->setAttribute ("baseline", baselineText (slotBank.slotBaseline[slot]));
            element->setAttribute ("baselineValid", slotBank.slotBaselineValid[slot].load() ? "1" : "0");
        }

        juce::String textA, textB;

        {
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);

            // A preset being applied right now is half in the tree; the stored blob is
            // the last consistent state of the live slot.
            if (! isLoadingState.load (std::memory_order_relaxed))
                slotBank.captureLiveState (liveIsA ? slotBank.slotStateA : slotBank.slotStateB);

            textA = slotBank.slotStateA.toBase64Encoding();
            textB = slotBank.slotStateB.toBase64Encoding();
        }

        root.createNewChildElement ("STATE_A")->addTextElement (textA);
        root.createNewChildElement ("STATE_B")->addTextElement (textB);

        root.setAttribute ("pluginVersion", "1.2.0");

        copyXmlToBinary (root, destData);
    }
    catch (...)
    {
        destData.reset();
    }
}

void PedalsZevraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Whatever the host hands over, nothing may escape into the host.
    try
    {
        if (data == nullptr || sizeInBytes < 1 || (size_t) sizeInBytes > kMaxChunkBytes)
            return;

        const auto root = SafeXml::getXmlFromBinary (data, (size_t) sizeInBytes);

        if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("ZEVRAStateV1"))
            return;

        const juce::ScopedLock operation (slotBank.slotOperationLock);

        const auto bypass = readLeadingInteger (root->getStringAttribute ("globalBypassOn"));

        const juce::String rootPaths[2] = { root->getStringAttribute ("slotPresetA", "Factory/Default"),
                                            root->getStringAttribute ("slotPresetB", "Factory/Default") };
        slotBank.setSlotPresetNames (rootPaths[0], rootPaths[1]);

        uiShortcutsEnabled.store (! root->hasAttribute ("uiShortcutsEnabled")
                                  || readLeadingInteger (root->getStringAttribute ("uiShortcutsEnabled")) != 0);

        for (int slot = 0; slot < 2; ++slot)
        {
            slotBank.slotDirtyMask[slot].store (0);
            slotBank.slotBaselineValid[slot].store (false);
        }

        if (auto* meta = findChildIgnoringCase (*root, "PRESET_META"))
        {
            for (int slot = 0; slot < 2; ++slot)
            {
                auto* element = findChildIgnoringCase (*meta, slotTags[slot]);

                if (element == nullptr)
                    continue;

                slotBank.setSlotPresetName (slot, element->hasAttribute ("presetPath") ? element->getStringAttribute ("presetPath")
                                                                              : rootPaths[slot]);
                slotBank.slotDirtyMask[slot].store (readLeadingInteger (element->getStringAttribute ("dirtyMask")));

                const auto pieces = splitBaseline (element->getStringAttribute ("baseline"));

                if (pieces.size() == kNumTrackedParameters)
                {
                    for (int i = 0; i < kNumTrackedParameters; ++i)
                        slotBank.slotBaseline[slot][i].store (SlotBank::clampNormalised ((float) SafeXml::readNumber (pieces[i])));

                    // A slot that was never compared is written with placeholder values and
                    // "baselineValid" 0; taking those as a real baseline would show it modified.
                    const bool markedInvalid = element->hasAttribute ("baselineValid")
                                            && readLeadingInteger (element->getStringAttribute ("baselineValid")) == 0;
                    slotBank.slotBaselineValid[slot].store (! markedInvalid);
                }
            }
        }

        {
            auto blobA = decodeSlotText (findChildIgnoringCase (*root, stateTags[0]));
            auto blobB = decodeSlotText (findChildIgnoringCase (*root, stateTags[1]));

            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);
            slotBank.slotStateA.swapWith (blobA);
            slotBank.slotStateB.swapWith (blobB);
        }

        const bool wantedIsA = readWantedSlotIsA (*root);
        int appliedSlot = -1;

        juce::MemoryBlock wanted;
        {
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);
            // Copy-constructed: copy-assigning an empty block hands memcpy a null pointer.
            wanted = juce::MemoryBlock (wantedIsA ? slotBank.slotStateA : slotBank.slotStateB);
        }

        if (slotBank.runBlobApplySteps (wanted))
        {
            appliedSlot = wantedIsA ? 0 : 1;
            slotBank.stateGeneration.fetch_add (1);
            raiseStateChanged();
        }
        else
        {
            const juce::SpinLock::ScopedLockType lock (slotBank.slotStateLock);
            const auto other = wantedIsA ? slotBank.slotStateB : slotBank.slotStateA;

            if (slotBank.applyStateBlob (other))
                appliedSlot = wantedIsA ? 1 : 0;
        }

        if (appliedSlot < 0)
            return;

        slotBank.isStateA.store (appliedSlot == 0);
        slotBank.ensureSlotBaseline (appliedSlot);
        slotBank.recomputeDirtyMask (appliedSlot);
        slotBank.trackingDeadlineMs.store (0, std::memory_order_relaxed);

        if (auto* bypassParameter = apvts.getParameter ("bypassOn"))
        {
            bypassParameter->beginChangeGesture();
            bypassParameter->setValueNotifyingHost (bypass != 0 ? 1.0f : 0.0f);
            bypassParameter->endChangeGesture();
        }

        raiseChangeFlags (ChangeFlags::slotInfoChanged);
        requestTimerUpdate();
    }
    catch (...)
    {
    }
}
