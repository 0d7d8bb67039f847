#include "engine/LinearDelayLine.h"

#include <algorithm>

namespace
{
    // Blocks written before the history is moved back to the front: the move costs
    // one history length, spread over this many samples.
    constexpr int kRoomSamples = 4096;
}

void LinearDelayLine::prepare (int maxDelaySamples, int maxBlockSize)
{
    maxDelay = juce::jmax (0, maxDelaySamples);

    // The interpolation reads one sample further back than the longest delay.
    historyLength = maxDelay + 1;
    room = juce::jmax (kRoomSamples, maxBlockSize);

    for (auto& line : lines)
        line.assign ((size_t) (historyLength + room), 0.0f);

    reset();
    setDelay (delay);
}

void LinearDelayLine::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        std::fill (lines[c].begin(), lines[c].end(), 0.0f);
        writePositions[c] = historyLength;
    }
}

void LinearDelayLine::setDelay (float newDelayInSamples) noexcept
{
    delay = juce::jlimit (0.0f, (float) maxDelay, newDelayInSamples);
    wholeDelay = (int) std::floor (delay);
    delayFraction = delay - (float) wholeDelay;
}

void LinearDelayLine::process (int channel, float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= maxChannels || lines[channel].empty())
        return;

    auto* line = lines[channel].data();
    auto& write = writePositions[channel];
    const auto fraction = delayFraction;

    for (int done = 0; done < numSamples;)
    {
        const int count = juce::jmin (numSamples - done, room);

        if (write + count > historyLength + room)
        {
            std::copy (line + write - historyLength, line + write, line);
            write = historyLength;
        }

        auto* block = samples + done;
        std::copy (block, block + count, line + write);

        // value1 is the sample wholeDelay back, value2 the one before it; this is the
        // framework's value1 + frac * (value2 - value1), term for term.
        const auto* newer = line + write - wholeDelay;
        const auto* older = newer - 1;

        for (int i = 0; i < count; ++i)
            block[i] = newer[i] + fraction * (older[i] - newer[i]);

        write += count;
        done += count;
    }
}
