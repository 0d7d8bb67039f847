/*
 * Works out the limiter's fixed threshold and ceiling once at load and runs the per-sample gain
 * computer. setMode and setChannelMode keep the release coefficient and the three stored gains
 * consistent between blocks. process then uses either the linked gain over both channels or one
 * gain per channel, carrying each gain from block to block.
 */
#include "engine/PeakLimiter.h"

#include <cmath>

namespace
{
    // Worked out when the library loads, never on the audio thread.
    const float kThreshold = std::pow (10.0f, -0.0005f);
    const float kCeiling = std::pow (10.0f, -0.00015f);
}

float PeakLimiter::threshold() noexcept
{
    return kThreshold;
}

float PeakLimiter::ceiling() noexcept
{
    return kCeiling;
}

float PeakLimiter::releaseCoefficient (int mode, float sampleRate) noexcept
{
    const float seconds = mode == 2 ? 0.01f : 0.15f;
    // At 48 kHz the Aggro coefficient is exp (-1 / 480), about 0.9979, so the gain closes about
    // 0.2 % of its gap to the target each sample.
    return std::exp (-1.0f / (seconds * sampleRate));
}

void PeakLimiter::reset (int mode, bool dualMonoIn, float sampleRate) noexcept
{
    limiterGain[0] = limiterGain[1] = limiterGain[2] = 1.0f;
    limiterMode = mode;
    limiterReleaseCoeff = releaseCoefficient (mode, sampleRate);
    dualMono = dualMonoIn ? 1 : 0;
}

void PeakLimiter::setMode (int mode, float sampleRate) noexcept
{
    if (mode != limiterMode)
    {
        limiterReleaseCoeff = releaseCoefficient (mode, sampleRate);
        limiterMode = mode;
    }
}

bool PeakLimiter::setChannelMode (int ch, bool dualMonoIn) noexcept
{
    const bool dual = ch == 2 && dualMonoIn;

    if (ch == 2 && (dual ? 1 : 0) != dualMono)
    {
        // Non-finite gains restart at unity before one is copied into another.
        for (auto& g : limiterGain)
            if (! std::isfinite (g))
                g = 1.0f;

        // Start the new detector from where the old one was so the gain does not jump up.
        if (dual)
            limiterGain[0] = limiterGain[1] = limiterGain[2];
        else
            limiterGain[2] = std::min (limiterGain[0], limiterGain[1]);

        dualMono = dual ? 1 : 0;
    }

    return ch == 2 && ! dual;
}

float PeakLimiter::limit (float g, float release, float* left, float* right, int len) noexcept
{
    const float thresholdValue = kThreshold;
    const float ceilingValue = kCeiling;

    for (int i = 0; i < len; ++i)
    {
        const float a = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i]))
                                         : std::abs (left[i]);
        // A peak of 2 gives a target of about 0.4994, which brings the output just under the
        // threshold; anything at or below the threshold aims for unity gain.
        const float target = a > thresholdValue ? thresholdValue / a : 1.0f;

        if (g > target)
            g = target;
        else
            g = (1.0f - release) * target + release * g;

        left[i] = juce::jlimit (-ceilingValue, ceilingValue, g * left[i]);

        if (right != nullptr)
            right[i] = juce::jlimit (-ceilingValue, ceilingValue, g * right[i]);
    }

    return g;
}

void PeakLimiter::process (juce::dsp::AudioBlock<float> view, int ch, int len, bool linked) noexcept
{
    const float release = limiterReleaseCoeff;

    if (linked)
    {
        // Linked mode reads channels 0 and 1 together, so it needs a two-channel view.
        limiterGain[2] = limit (limiterGain[2], release, view.getChannelPointer (0), view.getChannelPointer (1), len);
        return;
    }

    for (int c = 0; c < ch; ++c)
        limiterGain[c] = limit (limiterGain[c], release, view.getChannelPointer ((size_t) c), nullptr, len);
}
