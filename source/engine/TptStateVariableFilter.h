#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    A two-channel TPT state-variable filter (high-pass or low-pass) with exactly the
    framework's arithmetic (juce::dsp::StateVariableTPTFilter: the same coefficients,
    the same per-sample formula, the same snap to zero after each block), so its
    output is the same to the bit.

    It exists for speed: the framework's filter makes an out-of-line call per sample
    and channel, which leaves the processor waiting on one recursion at a time.
    processHighThenLowPass runs a high-pass and a low-pass on both channels in one
    loop, so four independent recursions overlap.
*/
class TptStateVariableFilter
{
public:
    enum class Type { lowpass, highpass };

    TptStateVariableFilter();

    /** Takes the rate; at most two channels are kept. Clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    void reset() noexcept;

    void setType (Type newType) noexcept               { type = newType; }
    void setCutoffFrequency (float newCutoffHz) noexcept;
    void setResonance (float newResonance) noexcept;

    /** highPass, then lowPass, over up to two channels in place: the same result as
        running the two filters one after the other. */
    static void processHighThenLowPass (TptStateVariableFilter& highPass, TptStateVariableFilter& lowPass,
                                        juce::dsp::AudioBlock<float> block) noexcept;

private:
    static constexpr int maxChannels = 2;

    /** One filter's coefficients and one channel's state, held in registers for a block. */
    struct Runner;

    void update() noexcept;
    void snapToZero() noexcept;

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1[maxChannels] {}, s2[maxChannels] {};

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = (float) (1.0 / std::sqrt (2.0));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TptStateVariableFilter)
};
