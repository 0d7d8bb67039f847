#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Sets every sample of the first numChannels channels that is NaN or infinite to 0. */
void sanitiseBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
