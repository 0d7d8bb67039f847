#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/*
    Free helpers of the A/B slot code: editing state trees before they become slot
    blobs, the display-precision key used to compare values with a baseline, and
    the integer reading used for chunk attributes.
*/

/** Removes what never travels with a slot: the root properties "isStateA" and
    "presetName" and every PARAM child of "bypassOn". */
void stripSlotExclusions (juce::ValueTree& tree);

/** A slot blob of the tree: its exclusions stripped, then the framework's binary XML
    form. Empty when no element could be made. */
juce::MemoryBlock slotBlobFromTree (juce::ValueTree tree);

/** Removes every direct PARAM child whose "id" equals parameterId exactly. */
void removeParamNode (juce::ValueTree& tree, const juce::String& parameterId);

/** Replaces the target's PARAM children of parameterId with a deep copy of the
    source's first one, appended last. False (and none left in the target) when the
    source has no such child. */
bool copyParamNode (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& parameterId);

/** The loaded tree with only its PARAM children that name a parameter of the tree,
    plus a copy of each live PARAM it lacks. Anything else in a blob would otherwise
    be carried along in the live state, and into every later blob and chunk; and the
    parameter tree resets a parameter without a child to its default, where a slot
    that does not mention a parameter should leave it alone. */
juce::ValueTree withKnownParamsOnly (const juce::ValueTree& loaded, const juce::ValueTree& live,
                                     juce::AudioProcessorValueTreeState& parameters);

/** Sets "value" of every PARAM descendant that names a parameter of the tree to
    that parameter's default, snapped to a legal value. */
void resetParamsToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

/** Reads the "value" of every direct child as a number (see SafeXml::readNumber)
    and stores that number in place of the text; a value that is not a finite number
    is removed, so the parameter tree falls back to the parameter's default instead
    of taking NaN. */
void dropNonFiniteParamValues (juce::ValueTree& tree);

/** The display precision a value is compared at, as an integer: whole units for the
    filters, the mix and the choices, hundredths for gains, drive, level and delay. Two
    values have equal keys exactly when their display texts (whole numbers, or two
    decimals with "-0.00" read as "0.00") are equal; it allocates nothing. */
juce::int64 comparisonKey (const juce::String& parameterId, float realValue) noexcept;

/** Reads an integer the way the C library does (leading whitespace and a sign
    allowed, stops at the first non-digit, no digits give 0), saturating instead
    of overflowing. */
int readLeadingInteger (const juce::String& text) noexcept;

//==============================================================================
/** Sets a loading flag for its lifetime and clears it on every exit, exceptions included. */
class ScopedLoadingFlag
{
public:
    explicit ScopedLoadingFlag (std::atomic<bool>& flagIn) noexcept : flag (flagIn)
    {
        flag.store (true, std::memory_order_relaxed);
    }

    ~ScopedLoadingFlag()
    {
        flag.store (false, std::memory_order_relaxed);
    }

private:
    std::atomic<bool>& flag;

    JUCE_DECLARE_NON_COPYABLE (ScopedLoadingFlag)
};
