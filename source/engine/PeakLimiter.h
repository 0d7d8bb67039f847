#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    A brick-wall peak limiter: instant attack, exponential release ("Safe" 0.15 s,
    "Aggro" 0.01 s) and a hard ceiling just above the threshold. A stereo block is
    limited with one linked gain unless it is dual mono; a mono block always uses the
    left gain.

    Mode 0 (off) still keeps the gains: switching the limiter off freezes them, and
    switching it on again resumes from there.
*/
class PeakLimiter
{
public:
    PeakLimiter() = default;

    /** -0.01 dB: where the gain starts to come down. */
    static float threshold() noexcept;

    /** -0.003 dB: the clip that catches what the gain computer lets through. */
    static float ceiling() noexcept;

    /** exp (-1 / (release time * fs)) in single precision; only "Aggro" (2) releases fast. */
    static float releaseCoefficient (int mode, float sampleRate) noexcept;

    /** Gains back to 1, mode and channel mode taken as they are. */
    void reset (int mode, bool dualMonoIn, float sampleRate) noexcept;

    /** A new mode changes the release; the gains carry on. */
    void setMode (int mode, float sampleRate) noexcept;

    /** Applies a stereo block's channel mode, handing the detector state over so that
        the gain does not jump up; a mono block (ch 1) changes nothing. Returns true
        when the block is limited with the linked gain. */
    bool setChannelMode (int ch, bool dualMonoIn) noexcept;

    bool isOn() const noexcept    { return limiterMode != 0; }

    /** Limits ch channels of len samples in place. */
    void process (juce::dsp::AudioBlock<float> view, int ch, int len, bool linked) noexcept;

    /** One gain over one or two channels; returns the gain after the last sample. */
    static float limit (float gain, float release, float* left, float* right, int len) noexcept;

    //==============================================================================
    float limiterGain[3] { 1.0f, 1.0f, 1.0f };   // left (or the only channel), right, linked
    float limiterReleaseCoeff = 0.0f;
    int limiterMode = -1;                        // -1 until the first reset
    int dualMono = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakLimiter)
};
