/*
 * Checks the engine's block processing against a plain step-by-step restatement of the same stage.
 * Two engines are prepared alike on two channels of seeded noise. On each of 300 calls both get
 * the same drive and requested mode. The first processes its slice in place; the second is stepped
 * by referenceProcess. Every output sample must then match within 1e-6.
 */
#include <gtest/gtest.h>

#include "pedal/PedalTestRig.h"

#include <cmath>

using namespace pedal_test;

// The engine runs its filters in passes over a few samples per channel, shares
// the drive factors between channels and uses its own tanh. This runs the same
// stage sample by sample, channel inside sample, with std::tanh, on a second
// engine's filters and state, and expects the two to agree to float rounding
// through drive glides, fades and an overtaken fade.
namespace
{
    // High-pass then low peak, clamp to -1..1, scale by (12 s + 1) k, shape with the odd and even
    // polynomial, then tanh and trim. For example, s = 1 and k = 1 give a gain of 13 before
    // shaping.
    float firstVoicing (PedalEngine& e, size_t c, float x, float s, float k)
    {
        const auto y = e.lowPeakFilters[c].processSample (e.hpFilters[c].processSample (x));
        const auto a = juce::jlimit (-1.0f, 1.0f, y) * (12.0f * s + 1.0f) * k;
        return std::tanh (a + 0.2f * a * a - 0.6f * a * a * a + 0.4f * a * a * a * a * a) * e.firstModeTrim;
    }

    float secondVoicing (PedalEngine& e, size_t c, float x, float s, float k)
    {
        const auto y = e.brightFilters[c].processSample (e.midFilters[c].processSample (e.shelfFilters[c].processSample (x)));
        // The slew step shrinks as drive rises: s = 0 allows 0.5 per sample, while s = 1 with k
        // near 2.49 allows about 0.5 / 50.8, roughly 0.0098.
        const auto delta = 0.5f / (20.0f * s * k + 1.0f);
        const auto p = e.slewState[c];
        // Moves q from the previous output p towards y by at most delta either way; slewState
        // keeps p per channel across samples and calls.
        const auto q = y < p - delta ? p - delta : std::min (p + delta, y);
        e.slewState[c] = q;
        const auto v = (7.0f * s + 1.0f) * k;
        // The negative half-wave is driven at 0.7 of the positive gain.
        const auto u = q > 0.0f ? std::tanh (v * q) : std::tanh (0.7f * v * q);
        const auto w = 1.0f / (0.4f * s * k + 1.0f);
        // s blends the clipped, gain-compensated signal against the filtered dry y.
        return e.presenceFilters[c].processSample (u * w * s + (1.0f - s) * y) * e.secondModeTrim;
    }

    float voicing (PedalEngine& e, int mode, size_t c, float x, float s, float k)
    {
        // Any mode other than 1 runs the first voicing.
        return mode == 1 ? secondVoicing (e, c, x, s, k) : firstVoicing (e, c, x, s, k);
    }

    /** One call of the stage written out step by step. */
    void referenceProcess (PedalEngine& e, std::vector<float>* channels, int start, int count)
    {
        // A new request while a fade is running ends that fade at once. The engine keeps whichever
        // side the fade is nearer to (below 0.5 the source), so the next block can start a fresh
        // fade from there.
        if (e.isFading && e.requestedMode != e.fadeToMode)
        {
            e.activeMode = e.modeFade.getCurrentValue() < 0.5f ? e.fadeFromMode : e.fadeToMode;
            e.isFading = false;
            e.modeFade.setCurrentAndTargetValue (1.0f);
        }

        if (! e.isFading && e.requestedMode != e.activeMode)
        {
            e.fadeFromMode = e.activeMode;
            e.fadeToMode = e.requestedMode;
            e.modeFade.setCurrentAndTargetValue (0.0f);
            e.modeFade.setTargetValue (1.0f);
            e.isFading = true;

            // Only the voicing fading in has its filters reset, so it starts from rest while the
            // outgoing one keeps its state.
            if (e.fadeToMode == 1)
                e.resetSecondModeFilters();
            else
                e.resetFirstModeFilters();
        }

        e.driveSmoother.setTargetValue (e.drive);

        // Coefficients are refreshed once per call, before the loop, from the smoother's current
        // value. This happens only when voicing 1 is requested or in a fade, and only if drive
        // moved more than 0.01 since the last refresh.
        if ((e.requestedMode == 1 || (e.isFading && (e.fadeFromMode == 1 || e.fadeToMode == 1)))
            && std::abs (e.driveSmoother.getCurrentValue() - e.lastDriveForCoefficients) > 0.01f)
            e.updateDriveCoefficients (e.driveSmoother.getCurrentValue());

        for (int i = start; i < start + count; ++i)
        {
            const auto g = e.driveSmoother.getNextValue();
            // Example: drive 3 gives h = 0.3 / 0.45 = 0.667, so l = 0.667, s = 0.1667 * 1.5 + 0.25
            // = 0.5, and k = 1. Drive 7 gives ex = 0.556, so k = 1.1 * 0.556 * 0.745 + 1 = 1.455.
            const auto h = juce::jlimit (0.0f, 1.0f, g / 10.0f) / 0.45f;
            const auto l = juce::jlimit (0.0f, 1.0f, h);
            const auto ex = std::max (h - 1.0f, 0.0f);
            const auto k = 1.1f * ex * std::sqrt (ex) + 1.0f;
            const auto s = l < 0.5f ? l * 0.5f : (l - 0.5f) * 1.5f + 0.25f;
            // One fade step per sample, shared by both channels.
            const auto t = e.isFading ? e.modeFade.getNextValue() : 1.0f;

            for (size_t c = 0; c < 2; ++c)
            {
                auto& x = channels[c][(size_t) i];

                if (e.isFading)
                {
                    const auto a = voicing (e, e.fadeFromMode, c, x, s, k);
                    const auto b = voicing (e, e.fadeToMode, c, x, s, k);
                    // Both voicings run on every faded sample, so each one's filter and slew state
                    // advances.
                    x = a + (b - a) * t;
                }
                else
                {
                    x = voicing (e, e.activeMode, c, x, s, k);
                }
            }
        }

        // A fade that finishes in this call switches activeMode only at the end, after the last
        // sample.
        if (e.isFading && ! e.modeFade.isSmoothing())
        {
            e.activeMode = e.fadeToMode;
            e.isFading = false;
            e.modeFade.setCurrentAndTargetValue (1.0f);
        }
    }
}

TEST (PedalReference, MatchesTheStepByStepStageToFloatRounding)
{
    // 300 calls of 100 samples, 30000 per channel.
    const int blockSize = 100, calls = 300;
    std::vector<float> engineOut[] = { noise (blockSize * calls, 0.9f, 31), noise (blockSize * calls, 0.9f, 32) };
    // The reference starts from an exact copy of the same noise.
    std::vector<float> referenceOut[] = { engineOut[0], engineOut[1] };

    PedalEngine engine, reference;
    prepareEngine (engine, 44100.0, 0, 3.0f, 2);
    prepareEngine (reference, 44100.0, 0, 3.0f, 2);

    for (int call = 0; call < calls; ++call)
    {
        // Glides across the knee at 4.5, fades both ways and one overtaken fade.
        const float drives[] = { 3.0f, 8.0f, 1.0f, 10.0f, 4.5f };
        const int modes[] = { 0, 1, 1, 0, 1, 0, 0, 1 };

        for (auto* e : { &engine, &reference })
        {
            // Drive steps every 25 calls and the requested mode every 9. The mode pattern gives
            // changes at several spacings.
            e->drive = drives[(call / 25) % 5];
            e->requestedMode = modes[(call / 9) % 8];
        }

        // The engine overwrites its 100-sample slice of engineOut in place.
        float* channels[] = { engineOut[0].data() + call * blockSize, engineOut[1].data() + call * blockSize };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block));

        // The reference indexes the whole vectors from the call's start offset.
        referenceProcess (reference, referenceOut, call * blockSize, blockSize);
    }

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < engineOut[c].size(); ++i)
            ASSERT_NEAR (engineOut[c][i], referenceOut[c][i], 1.0e-6f) << "channel " << c << " sample " << i;
}
