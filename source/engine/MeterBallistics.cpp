/*
 * Turns block peaks into meter positions. updateMeterBallistics smooths the level, then
 * levelToMeterPosition converts it to decibels and dbToMeterPosition places it on the 0..1 scale.
 */
#include "engine/MeterBallistics.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

float dbToMeterPosition (float decibels) noexcept
{
    const float a = decibels < -80.0f ? -80.0f : std::min (decibels, 0.0f);
    const float b = juce::jlimit (0.0f, 1.0f, (a + 30.0f) / 12.0f);
    const float low = (a + 80.0f) / 56.0f * 0.5f;
    const float high = (a + 24.0f) / 24.0f * 0.5f + 0.5f;
    // A smoothstep weight blends the two lines. At -24 dB, b is 0.5 and both lines give 0.5, so p
    // is 0.5.
    const float p = low + (high - low) * b * b * (3.0f - 2.0f * b);

    if (! std::isfinite (p) || p < 0.0f)
        return 0.0f;

    return std::min (p, 1.0f);
}

float levelToMeterPosition (float level) noexcept
{
    const float d = 20.0f * std::log10 (std::max (level, 1.0e-7f));
    float position = d <= -80.0f ? 0.0f : dbToMeterPosition (d);

    if (! std::isfinite (position) || position < 0.0f)
        position = 0.0f;

    position = std::min (position, 1.0f);
    return position < 0.0005f ? 0.0f : position;
}

void updateMeterBallistics (float& level, float& position, float peak, double sampleRate, int numSamples) noexcept
{
    const float p = (std::isfinite (peak) && peak >= 0.0f) ? peak : 0.0f;

    const double seconds = sampleRate > 1.0 ? (double) numSamples / sampleRate : 0.0;
    // 512 samples at 48 kHz give a g of about 0.899, so a falling level closes about 10 % of its
    // gap to the peak each block.
    const float g = (sampleRate <= 1.0 || numSamples <= 0 || seconds <= 0.0)
                        ? 1.0f
                        : (float) std::exp (-seconds / (double) 0.1f);

    if (p >= level)
        level = p;
    else
        level = (1.0f - g) * p + g * level;

    position = levelToMeterPosition (level);
}
