#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    A delay line for up to two channels with linear interpolation, computing exactly
    what juce::dsp::DelayLine<float, Linear> computes (the same split of the delay
    into whole and fractional samples, the same interpolation formula), so its output
    is the same to the bit.

    It exists for speed: the framework's line wraps its read and write positions with
    a division for every sample. Here each channel's history is one straight run of
    memory with room for many blocks after it, so a block is a copy and one loop, and
    the history moves back to the front only when the room runs out.
*/
class LinearDelayLine
{
public:
    LinearDelayLine() = default;

    /** Room for delays up to maxDelaySamples and blocks of any length; allocates. Clears. */
    void prepare (int maxDelaySamples, int maxBlockSize);

    /** Silence in every channel. */
    void reset() noexcept;

    /** The delay in samples, limited to 0..the prepared maximum. */
    void setDelay (float newDelayInSamples) noexcept;

    /** Delays numSamples samples of one channel in place. */
    void process (int channel, float* samples, int numSamples) noexcept;

private:
    static constexpr int maxChannels = 2;

    std::vector<float> lines[maxChannels];
    int writePositions[maxChannels] {};
    int maxDelay = 0, historyLength = 1, room = 0;

    float delay = 0.0f, delayFraction = 0.0f;
    int wholeDelay = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearDelayLine)
};
