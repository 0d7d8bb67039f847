#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/**
    The copied slot state, one per process, shared by every editor of every plug-in
    instance loaded in it: a state copied in one instance can be pasted into another.

    The system clipboard is deliberately not used: a slot blob is binary and only
    meaningful to this plug-in, and other programs have no business seeing it. Nothing
    here is saved with the project; the store lives until the plug-in is unloaded.

    Every field is guarded by lock, held only while fields are copied in or out.
*/
struct SlotStateClipboard
{
    juce::CriticalSection lock;
    juce::MemoryBlock state;        // the copied slot blob; empty until the first copy
    juce::String presetName;        // the copied slot's preset path
    bool dirty = false;             // the copied slot was modified
    bool baselineValid = false;
    std::vector<float> baseline;    // normalised, in the processor's tracked-parameter order
};

/** The process-wide store, made on first use. */
SlotStateClipboard& getSlotStateClipboard();
