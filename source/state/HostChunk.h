#pragma once

#include <juce_core/juce_core.h>

#include "state/SlotBank.h"

/** What the host chunk carries about one slot besides its blob. */
struct HostChunkSlotMeta
{
    /** Written: the slot's path, or the default path when it is not one every reader can
        take back (see isWritablePresetPath). Read: the element's "presetPath", or the
        root's path for the slot when the element has none. */
    juce::String presetPath { StateConstants::defaultPresetPath };
    int dirtyMask = 0;
    float baseline[kNumTrackedParameters] {};
    bool baselineValid = false;

    /** Read only: the slot's element was there at all. */
    bool present = false;
    /** Read only: "baseline" held exactly one value per tracked parameter (as read, not
        yet limited to 0..1); without it the values above mean nothing. */
    bool baselineRead = false;
};

/** The host chunk's content as plain values, both slots and the live switches. */
struct HostChunkState
{
    bool isStateA = true;
    bool uiShortcutsEnabled = true;
    /** Written as "1" or "0"; read as an integer, any non-zero value meaning on. */
    int globalBypass = 0;
    juce::String slotPreset[2] { StateConstants::defaultPresetPath, StateConstants::defaultPresetPath };
    /** Read only: the chunk had a PRESET_META element. */
    bool hasPresetMeta = false;
    HostChunkSlotMeta slotMeta[2];
    /** Slot blobs, carried byte for byte; a slot whose text is missing or unusable reads
        as an empty block. */
    juce::MemoryBlock slotState[2];
};

/**
    The host chunk's byte form: the framework's binary XML around a "ZEVRAStateV1"
    element. Pure conversion, no processor and no parameters, so it can be tested and
    fuzzed alone.
*/
namespace HostChunkCodec
{
    /** Replaces destination's content with the chunk of state. */
    void encode (const HostChunkState& state, juce::MemoryBlock& destination);

    /** Reads a chunk. False, leaving state alone, for anything that is not one: no data,
        a size outside the chunk limits, bytes that do not parse, another root element. */
    bool decode (const void* data, size_t sizeInBytes, HostChunkState& state);
}
