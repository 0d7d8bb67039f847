/*
 * Keeps the input and output meters. updateOutputMeter folds each block's peak into the output
 * level and position through the ballistics. activateMetersIfAudible switches the meters on when
 * either level is above the audible threshold. decayIdleMeters lets both levels fall once no audio
 * has been stamped for a while, and switches the meters off when both become inaudible. The
 * levels, positions and timestamps are relaxed atomics; metersActive and requestTimerUpdate link
 * the meters to the processor timer.
 */
#include "engine/MeterBallistics.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
    // Levels at or below 1e-5 (-100 dBFS) count as silence.
    constexpr float kAudibleLevel = 1.0e-5f;
    // The idle time before decay starts.
    constexpr double kIdleBeforeDecaySeconds = 0.05;
    // After this much idle time, hostIsPlaying is cleared.
    constexpr double kHostStoppedAfterSeconds = 0.2;
    // The decay time constant, which is also the longest step one call may apply.
    constexpr double kIdleDecaySeconds = 0.15;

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
void PedalsZevraAudioProcessor::updateOutputMeter (const juce::AudioBuffer<float>& block)
{
    // At most the first two channels are measured.
    const int numChannels = std::min (block.getNumChannels(), 2);
    const int numSamples = block.getNumSamples();
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        // getMagnitude becomes non-finite if any sample is NaN or infinite, which triggers the
        // per-sample scan below.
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

    // The ballistics take the previous level and position and update both in place from this
    // block's peak.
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
    const double now = meterClockSeconds();
    const double idle = now - lastAudioTime.load (std::memory_order_relaxed);

    // The playing flag is only ever cleared here.
    if (idle >= kHostStoppedAfterSeconds)
        hostIsPlaying.store (false, std::memory_order_relaxed);

    // While audio is recent, restamping the decay clock makes the first decay step measure from
    // the end of the audio rather than from an old timestamp.
    if (idle < kIdleBeforeDecaySeconds)
    {
        lastMeterDecayTime.store (now, std::memory_order_relaxed);
        return;
    }

    const double lastDecay = lastMeterDecayTime.load (std::memory_order_relaxed);
    // With no earlier decay stamp, one 60 Hz tick is assumed.
    const double dt = lastDecay > 0.0 ? now - lastDecay : 1.0 / 60.0;
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    // dt is clamped to 0..0.15 s, so a long timer gap cuts a level by at most a factor of e^-1
    // (about 0.37). A 1/60 s tick gives f = exp(-0.111), about 0.895.
    const auto f = (float) std::exp (-juce::jlimit (0.0, kIdleDecaySeconds, dt) / kIdleDecaySeconds);
    const float inLevel = relaxedLoad (inputMeterLevel) * f;
    const float outLevel = relaxedLoad (outputMeterLevel) * f;

    // Once both levels are inaudible, everything is zeroed, the meters go inactive and a timer
    // update is requested. The next audible block then turns them back on through
    // activateMetersIfAudible.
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
    // Positions are recomputed directly from the decayed levels instead of going through the
    // ballistics.
    relaxedStore (inputMeterPosition, levelToMeterPosition (inLevel));
    relaxedStore (outputMeterPosition, levelToMeterPosition (outLevel));
}
