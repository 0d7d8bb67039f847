#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Sets every sample of the first numChannels channels that is NaN or infinite to 0. */
void sanitiseBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

/** Longest sub-block processed while a smoother ramps, so block-rate values follow the ramp. */
constexpr int kRampingSubBlockLength = 32;

/** Longest sub-block processed at rest; also the size of the processor's scratch buffers. */
constexpr int kRestingSubBlockLength = 128;

/** The sub-block length processBlock uses for a whole call: 32 samples while a smoother ramps,
    128 otherwise, never more than the prepared maximum block (or the call's own length when
    nothing was prepared). */
int chooseSubBlockLength (bool smootherRamping, int preparedMaxBlockSize, int numSamples) noexcept;
