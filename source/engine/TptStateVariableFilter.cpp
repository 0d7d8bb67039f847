/*
 * A TPT state-variable filter whose setters recompute its coefficients at once, with state held
 * per channel across blocks. processHighThenLowPass copies each filter's coefficients and one
 * channel's two states into a Runner. It feeds each high-pass output straight into the low-pass
 * sample by sample, writes the states back, and snaps both filters' states toward zero. Both
 * channels share one coefficient set, and only the states differ per channel.
 */
#include "engine/TptStateVariableFilter.h"

// The formulas and types below follow the framework's filter term for term: the
// coefficients in double and rounded to float, the per-sample update in float with
// the same grouping. Any change here changes the output bits.
struct TptStateVariableFilter::Runner
{
    // g + R2 is summed once per block; it is the same float on every sample, so hoisting it out of
    // the loop changes no output.
    Runner (const TptStateVariableFilter& filter, int channel) noexcept
        : g (filter.g), h (filter.h), gPlusR2 (filter.g + filter.R2),
          highPass (filter.type == Type::highpass),
          s1 (filter.s1[channel]), s2 (filter.s2[channel])
    {
    }

    void store (TptStateVariableFilter& filter, int channel) const noexcept
    {
        filter.s1[channel] = s1;
        filter.s2[channel] = s2;
    }

    // Each state takes one trapezoidal step: s1 becomes s1 + 2·g·yHP and s2 becomes s2 + 2·g·yBP,
    // written in this grouping so the rounding matches the framework's.
    float tick (float input) noexcept
    {
        const float yHP = h * (input - s1 * gPlusR2 - s2);

        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;

        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;

        return highPass ? yHP : yLP;
    }

    const float g, h, gPlusR2;
    const bool highPass;
    float s1, s2;
};

// Coefficients come from the defaults (1000 Hz, 44.1 kHz, resonance 1/√2), so the filter has valid
// g, R2 and h even before prepare.
TptStateVariableFilter::TptStateVariableFilter()
{
    update();
}

void TptStateVariableFilter::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    // The states are cleared before update recomputes g and h for the new rate, so no state
    // carries over from the old rate.
    reset();
    update();
}

void TptStateVariableFilter::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        s1[c] = s2[c] = 0.0f;
}

void TptStateVariableFilter::setCutoffFrequency (float newCutoffHz) noexcept
{
    cutoffFrequency = newCutoffHz;
    update();
}

void TptStateVariableFilter::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    update();
}

void TptStateVariableFilter::update() noexcept
{
    // At 1000 Hz and 44.1 kHz: g = tan(0.07124) ≈ 0.07136, R2 = 1/0.7071 ≈ 1.414, and h = 1/(1 +
    // 0.1009 + 0.0051) ≈ 0.904.
    g  = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
    R2 = static_cast<float> (1.0 / resonance);
    h  = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}

void TptStateVariableFilter::snapToZero() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        juce::dsp::util::snapToZero (s1[c]);
        juce::dsp::util::snapToZero (s2[c]);
    }
}

void TptStateVariableFilter::processHighThenLowPass (TptStateVariableFilter& highPass, TptStateVariableFilter& lowPass,
                                                     juce::dsp::AudioBlock<float> block) noexcept
{
    const auto channels = juce::jmin ((int) block.getNumChannels(), maxChannels);
    const auto numSamples = block.getNumSamples();

    // With two channels, the four independent recursions share one loop, so each sample's work on
    // one channel overlaps the other's.
    if (channels == 2)
    {
        Runner highLeft (highPass, 0), lowLeft (lowPass, 0), highRight (highPass, 1), lowRight (lowPass, 1);
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);

        for (size_t i = 0; i < numSamples; ++i)
        {
            left[i] = lowLeft.tick (highLeft.tick (left[i]));
            right[i] = lowRight.tick (highRight.tick (right[i]));
        }

        // The Runners hold the live state during the loop, so the filters' arrays stay stale until
        // these stores.
        highLeft.store (highPass, 0);
        highRight.store (highPass, 1);
        lowLeft.store (lowPass, 0);
        lowRight.store (lowPass, 1);
    }
    else if (channels == 1)
    {
        Runner high (highPass, 0), low (lowPass, 0);
        auto* samples = block.getChannelPointer (0);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = low.tick (high.tick (samples[i]));

        high.store (highPass, 0);
        low.store (lowPass, 0);
    }

    // The framework snaps each filter's state after its block; the high-pass state is
    // not read by the low-pass, so snapping both at the end gives the same state.
    highPass.snapToZero();
    lowPass.snapToZero();
}
