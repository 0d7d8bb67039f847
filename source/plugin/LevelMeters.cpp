#include "plugin/LevelMeters.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
    constexpr float kAudibleLevel = 1.0e-5f;
    constexpr double kIdleBeforeDecaySeconds = 0.05;
    constexpr double kHostStoppedAfterSeconds = 0.2;
    constexpr double kIdleDecaySeconds = 0.15;

    double nowSeconds() noexcept
    {
        return juce::Time::getMillisecondCounterHiRes() * 0.001;
    }

    float relaxedLoad (const std::atomic<float>& value) noexcept
    {
        return value.load (std::memory_order_relaxed);
    }

    void relaxedStore (std::atomic<float>& value, float newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
    }
}

//==============================================================================
float dbToMeterPosition (float decibels) noexcept
{
    const float a = decibels < -80.0f ? -80.0f : std::min (decibels, 0.0f);
    const float b = juce::jlimit (0.0f, 1.0f, (a + 30.0f) / 12.0f);
    const float low = (a + 80.0f) / 56.0f * 0.5f;
    const float high = (a + 24.0f) / 24.0f * 0.5f + 0.5f;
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
    const float g = (sampleRate <= 1.0 || numSamples <= 0 || seconds <= 0.0)
                        ? 1.0f
                        : (float) std::exp (-seconds / (double) 0.1f);

    if (p >= level)
        level = p;
    else
        level = (1.0f - g) * p + g * level;

    position = levelToMeterPosition (level);
}

//==============================================================================
void PedalsZevraAudioProcessor::updateOutputMeter (const juce::AudioBuffer<float>& block)
{
    const int numChannels = std::min (block.getNumChannels(), 2);
    const int numSamples = block.getNumSamples();
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        float m = block.getMagnitude (c, 0, numSamples);

        if (! std::isfinite (m))
        {
            // Skip the samples that are not numbers instead of letting them pin the meter.
            m = 0.0f;
            const auto* data = block.getReadPointer (c);

            for (int i = 0; i < numSamples; ++i)
                if (std::isfinite (data[i]))
                    m = std::max (m, std::abs (data[i]));
        }

        peak = std::max (peak, m);
    }

    float level = relaxedLoad (outputMeterLevel);
    float position = relaxedLoad (outputMeterPosition);
    updateMeterBallistics (level, position, peak, workingSampleRate (getSampleRate()), numSamples);
    relaxedStore (outputMeterLevel, level);
    relaxedStore (outputMeterPosition, position);
}

void PedalsZevraAudioProcessor::activateMetersIfAudible()
{
    if (relaxedLoad (inputMeterLevel) <= kAudibleLevel && relaxedLoad (outputMeterLevel) <= kAudibleLevel)
        return;

    bool expected = false;

    // Only the transition from idle to active asks for the timer, so a steady stream of
    // audio posts nothing to the message thread.
    if (metersActive.compare_exchange_strong (expected, true))
        requestTimerUpdate();
}

void PedalsZevraAudioProcessor::decayIdleMeters()
{
    const double now = nowSeconds();
    const double idle = now - lastAudioTime.load (std::memory_order_relaxed);

    if (idle >= kHostStoppedAfterSeconds)
        hostIsPlaying.store (false, std::memory_order_relaxed);

    if (idle < kIdleBeforeDecaySeconds)
    {
        lastMeterDecayTime.store (now, std::memory_order_relaxed);
        return;
    }

    const double lastDecay = lastMeterDecayTime.load (std::memory_order_relaxed);
    const double dt = lastDecay > 0.0 ? now - lastDecay : 1.0 / 60.0;
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    const auto f = (float) std::exp (-juce::jlimit (0.0, kIdleDecaySeconds, dt) / kIdleDecaySeconds);
    const float inLevel = relaxedLoad (inputMeterLevel) * f;
    const float outLevel = relaxedLoad (outputMeterLevel) * f;

    if (inLevel < kAudibleLevel && outLevel < kAudibleLevel)
    {
        relaxedStore (inputMeterLevel, 0.0f);
        relaxedStore (outputMeterLevel, 0.0f);
        relaxedStore (inputMeterPosition, 0.0f);
        relaxedStore (outputMeterPosition, 0.0f);
        metersActive.store (false);
        requestTimerUpdate();
        return;
    }

    relaxedStore (inputMeterLevel, inLevel);
    relaxedStore (outputMeterLevel, outLevel);
    relaxedStore (inputMeterPosition, levelToMeterPosition (inLevel));
    relaxedStore (outputMeterPosition, levelToMeterPosition (outLevel));
}
