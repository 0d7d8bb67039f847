#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "state/StateConstants.h"

/*
    Free helpers of the A/B slot code, some of them shared with the preset loader:
    editing state trees before they become slot blobs or live state, applying a tree
    to the parameters, the display-precision key used to compare values with a
    baseline, and the integer reading used for chunk attributes.
*/

/** Removes what never travels with a slot: the root properties "isStateA" and
    "presetName" and every PARAM child of "bypassOn". */
void stripSlotExclusions (juce::ValueTree& tree);

/** A slot blob of the tree: its exclusions stripped, then the framework's binary XML
    form, its numbers written as in the "C" locale whatever the host's (see NumberText).
    Empty when no element could be made. */
juce::MemoryBlock slotBlobFromTree (juce::ValueTree tree);

/** Removes every direct PARAM child whose "id" equals parameterId exactly. */
void removeParamNode (juce::ValueTree& tree, const juce::String& parameterId);

/** Replaces the target's PARAM children of parameterId with a deep copy of the
    source's first one, appended last. False (and none left in the target) when the
    source has no such child. */
bool copyParamNode (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& parameterId);

/** A new tree of the loaded tree's type holding only what the plug-in understands: the
    first PARAM child (tag spelled exactly so) for each parameter of the tree, with its
    "id" and, when it reads as a finite number (see SafeXml::readNumber), its "value".
    A PARAM without a usable value makes the parameter tree fall back to the default.

    Everything else a file or blob may carry (root attributes, other elements, other
    attributes, unknown parameters, a parameter under another tag) is dropped: kept, it
    would travel into every later blob, chunk and saved preset, where JUCE's writer can
    make it several times longer than it was read and past what the readers accept. And
    the parameter tree matches children by "id" whatever their tag, so a stray element
    would set a parameter that no blob keeps. */
juce::ValueTree knownParametersOnly (const juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters);

/** Appends a copy of each live PARAM whose parameter the tree does not mention: a slot
    or preset that leaves a parameter out leaves its value alone, where JUCE 7's
    replaceState would reset it to its default. */
void keepUnmentionedParameters (juce::ValueTree& tree, const juce::ValueTree& live);

/** Makes the tree the parameter tree's state, and then lands every parameter the tree
    gives a value on that very value wherever the parameter can take it exactly: the
    parameter tree sets values through their normalised form, and on a skewed range the
    float arithmetic there and back can move a value by a few ulps (102.499969 Hz would
    come back as 102.500008 Hz and show "103Hz"). A value the parameter cannot take
    lands on the nearest one it can, as the parameter tree puts it. Restoring a slot and
    loading a preset both go through here, so what was saved comes back bit for bit and
    saving it again writes the same bytes.

    Parameters change on the calling thread, with host notifications; callers raise
    their loading flag around it so the audio thread passes audio through meanwhile. */
void replaceStateOnExactValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree);

/** True for a preset path the slots can hold and every writer can write so that its
    reader takes it back: at most StateConstants::maxPresetPathBytes of UTF-8 (no longer
    path names a file on Linux) and only characters from U+0001 to U+10FFFF (a listing
    that decodes names it never checked can produce more; no XML reference names them). */
bool isWritablePresetPath (const juce::String& path) noexcept;

/** Sets "value" of every PARAM descendant that names a parameter of the tree to
    that parameter's default, snapped to a legal value. */
void resetParamsToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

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
