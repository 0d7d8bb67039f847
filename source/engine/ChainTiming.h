#pragma once

#include <algorithm>
#include <cmath>

/** The chain's ramps last 30 ms: the single-precision 0.03f widened to double, so a
    ramp takes 1322 steps at 44.1 kHz, not 1323. */
constexpr double kSmoothingSeconds = (double) 0.03f;

/** Longest sub-block processed while a smoother ramps, so block-rate values follow the ramp. */
constexpr int kRampingSubBlockLength = 32;

/** Longest sub-block processed at rest; also the size of the chain's scratch buffers. */
constexpr int kRestingSubBlockLength = 128;

/** The working sample rate: the given rate when finite and at least 8000 Hz, else 44100. */
inline double workingSampleRate (double sampleRate) noexcept
{
    return (std::isfinite (sampleRate) && sampleRate >= 8000.0) ? sampleRate : 44100.0;
}

/** Smoother and gain-ramp length: floor (fs * 0.03f), with the single-precision constant. */
inline int smoothingSteps (double sampleRate) noexcept
{
    return (int) std::floor (sampleRate * kSmoothingSeconds);
}

/** The sub-block length for a whole call: 32 samples while a smoother ramps, 128
    otherwise, never more than the prepared maximum block (or the call's own length
    when nothing was prepared). */
inline int chooseSubBlockLength (bool smootherRamping, int preparedMaxBlockSize, int numSamples) noexcept
{
    const int sub = smootherRamping ? kRampingSubBlockLength : kRestingSubBlockLength;
    return std::min (sub, preparedMaxBlockSize > 0 ? preparedMaxBlockSize : numSamples);
}
