#include "engine/PedalEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    using Filter = juce::dsp::IIR::Filter<float>;

    // The pedal's own ramps use the double constant, so they run one step longer
    // than the processor's smoothers at the common rates (1323 against 1322 at 44.1 kHz).
    constexpr double rampSeconds = 0.03;

    // Above this the drive-dependent filters are rebuilt while the drive glides.
    constexpr float coefficientDriveThreshold = 0.01f;

    float sanitisedDrive (float value) noexcept
    {
        return (std::isfinite (value) && value > 0.0f) ? juce::jmin (value, 10.0f) : 0.0f;
    }

    int rampSteps (float rate) noexcept
    {
        return (int) std::floor ((double) rate * rampSeconds);
    }

    // A peak or shelf placed above Nyquist makes these biquads unstable (they blow
    // up to infinity at 8 kHz, where 5 kHz is out of range). Keep every corner just
    // below Nyquist, with the same margin the processor gives its own cut-offs.
    float cornerBelowNyquist (float hz, float rate) noexcept
    {
        return juce::jmin (hz, rate * 0.49f);
    }

    float dbGain (float decibels) noexcept
    {
        return juce::Decibels::decibelsToGain (decibels);
    }

    // The three drive-dependent designs; f is the drive as a fraction 0..1.
    auto presenceDesign (float rate, float f)
    {
        return Designs::makePeakFilter ((double) rate, cornerBelowNyquist (5000.0f, rate), 0.3f, dbGain (3.0f * f));
    }

    auto shelfDesign (float rate, float f)
    {
        return Designs::makeLowShelf ((double) rate, cornerBelowNyquist (90.0f, rate), 0.3f, dbGain (6.0f * f));
    }

    auto brightDesign (float rate, float f)
    {
        return Designs::makePeakFilter ((double) rate, cornerBelowNyquist (5000.0f, rate), 0.707f,
                                        dbGain (3.0f * f + 2.0f));
    }

    // Writes the design into the bank's shared object, creating it on first use,
    // so a second preparation reuses the storage.
    void assignDesign (Coefficients::Ptr& target, const std::array<float, 6>& design)
    {
        if (target == nullptr)
            target = new Coefficients (design);
        else
            *target = design;
    }

    void bindBank (std::vector<Filter>& bank, const Coefficients::Ptr& coefficients)
    {
        for (auto& filter : bank)
        {
            filter.coefficients = coefficients;
            filter.reset();
        }
    }

    void resetBank (std::vector<Filter>& bank)
    {
        for (auto& filter : bank)
            filter.reset();
    }

    // One filter over a run of samples (output may be the input). The block form
    // does the same arithmetic as processSample, sample by sample.
    void runFilter (Filter& filter, const float* input, float* output, int numSamples)
    {
        if (input != output)
            std::copy (input, input + numSamples, output);

        float* channels[] = { output };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

//==============================================================================
// The drive-derived factors of one sample index. Both channels (and, during a
// fade, both voicings) use the same ones, so they are worked out once.
struct PedalEngine::SampleGains
{
    float blend, boost;
    float firstDrive;          // 12 s + 1
    float slewStep;            // 0.5 / (20 s k + 1)
    float clipDrive;           // v = (7 s + 1) k
    float negativeClipDrive;   // 0.7 v
    float makeUp;              // 1 / (0.4 s k + 1)
    float dryAmount;           // 1 - s

    static SampleGains forDrive (float smoothedDrive) noexcept
    {
        const auto [s, k] = computeDriveShape (smoothedDrive);
        const auto v = (7.0f * s + 1.0f) * k;
        return { s, k, 12.0f * s + 1.0f, 0.5f / (20.0f * s * k + 1.0f), v, 0.7f * v,
                 1.0f / (0.4f * s * k + 1.0f), 1.0f - s };
    }
};

//==============================================================================
PedalEngine::PedalEngine() = default;
PedalEngine::~PedalEngine() = default;

PedalEngine::DriveShape PedalEngine::computeDriveShape (float smoothedDrive) noexcept
{
    const auto h = juce::jlimit (0.0f, 1.0f, smoothedDrive / 10.0f) / 0.45f;
    const auto l = juce::jlimit (0.0f, 1.0f, h);
    const auto e = juce::jmax (h - 1.0f, 0.0f);
    const auto k = 1.1f * e * std::sqrt (e) + 1.0f;
    const auto s = l < 0.5f ? l * 0.5f : (l - 0.5f) * 1.5f + 0.25f;
    return { s, k };
}

float PedalEngine::saturate (float x) noexcept
{
    // Below 2^-12 tanh (x) rounds to x itself; above 9.1 it rounds to +-1. In
    // between, (e - 1) / (e + 1) with e = exp (2 |x|) in double precision has an
    // error far below half a float ulp, so only the final rounding remains.
    const auto magnitude = std::abs ((double) x);

    if (magnitude < 0x1p-12)
        return x;

    if (magnitude > 9.1)
        return std::copysign (1.0f, x);

    const auto e = std::exp (2.0 * magnitude);
    return (float) std::copysign ((e - 1.0) / (e + 1.0), (double) x);
}

int PedalEngine::requestedVoicing() const noexcept
{
    return juce::jlimit (0, 1, requestedMode);
}

void PedalEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    processSpec = spec;
    sampleRate = (std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0) ? (float) spec.sampleRate : 44100.0f;
    numChannels = juce::jmax (1, (int) spec.numChannels);

    const auto channels = (size_t) numChannels;
    slewState.assign (channels, 0.0f);

    for (auto* bank : { &hpFilters, &lowPeakFilters, &presenceFilters, &shelfFilters, &midFilters, &brightFilters })
    {
        bank->resize (channels);
        resetBank (*bank);
    }

    const auto startDrive = sanitisedDrive (drive);
    const auto f = startDrive / 10.0f;

    assignDesign (hpCoefficients, Designs::makeHighPass ((double) sampleRate, cornerBelowNyquist (15.0f, sampleRate), 1.0f));
    assignDesign (lowPeakCoefficients, Designs::makePeakFilter ((double) sampleRate, cornerBelowNyquist (45.0f, sampleRate),
                                                                0.1f, dbGain (5.0f)));
    assignDesign (presenceCoefficients, presenceDesign (sampleRate, f));
    assignDesign (shelfCoefficients, shelfDesign (sampleRate, f));
    assignDesign (midCoefficients, Designs::makePeakFilter ((double) sampleRate, cornerBelowNyquist (1500.0f, sampleRate),
                                                            0.707f, dbGain (2.0f)));
    assignDesign (brightCoefficients, brightDesign (sampleRate, f));

    bindBank (hpFilters, hpCoefficients);
    bindBank (lowPeakFilters, lowPeakCoefficients);
    bindBank (presenceFilters, presenceCoefficients);
    bindBank (shelfFilters, shelfCoefficients);
    bindBank (midFilters, midCoefficients);
    bindBank (brightFilters, brightCoefficients);

    firstModeTrim = dbGain (-5.0f);
    secondModeTrim = dbGain (0.5f);

    const auto steps = rampSteps (sampleRate);
    driveSmoother.reset (steps);
    driveSmoother.setCurrentAndTargetValue (startDrive);
    modeFade.reset (steps);
    modeFade.setCurrentAndTargetValue (1.0f);

    activeMode = fadeFromMode = fadeToMode = requestedVoicing();
    isFading = false;
    lastDriveForCoefficients = startDrive;
    isPrepared = true;

    resetFirstModeFilters();
    resetSecondModeFilters();
}

void PedalEngine::reset()
{
    if (! isPrepared)
        return;

    activeMode = fadeFromMode = fadeToMode = requestedVoicing();
    isFading = false;
    modeFade.setCurrentAndTargetValue (1.0f);

    resetFirstModeFilters();
    resetSecondModeFilters();

    const auto snappedDrive = sanitisedDrive (drive);
    driveSmoother.setCurrentAndTargetValue (snappedDrive);
    updateDriveCoefficients (snappedDrive);
}

void PedalEngine::updateDriveCoefficients (float newDrive)
{
    if (sampleRate <= 0.0f || presenceCoefficients == nullptr || shelfCoefficients == nullptr
        || brightCoefficients == nullptr)
        return;

    // Assigning into the existing objects keeps every channel's filter bound to
    // them and allocates nothing (the storage was made in prepare).
    const auto f = sanitisedDrive (newDrive) / 10.0f;
    *presenceCoefficients = presenceDesign (sampleRate, f);
    *brightCoefficients = brightDesign (sampleRate, f);
    *shelfCoefficients = shelfDesign (sampleRate, f);
    lastDriveForCoefficients = newDrive;
}

void PedalEngine::resetFirstModeFilters()
{
    resetBank (hpFilters);
    resetBank (lowPeakFilters);
}

void PedalEngine::resetSecondModeFilters()
{
    resetBank (presenceFilters);
    resetBank (shelfFilters);
    resetBank (midFilters);
    resetBank (brightFilters);
    std::fill (slewState.begin(), slewState.end(), 0.0f);
}

//==============================================================================
void PedalEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (! isPrepared)
        return;

    auto& block = context.getOutputBlock();
    const auto numSamples = (int) block.getNumSamples();
    const auto channels = juce::jmin (numChannels, (int) block.getNumChannels(), 2);

    if (numSamples < 1 || channels < 1)
        return;

    const auto requested = requestedVoicing();

    // A new request in the middle of a fade settles on whichever voicing is
    // nearer, so the fade never jumps back past its midpoint.
    if (isFading && requested != fadeToMode)
    {
        activeMode = modeFade.getCurrentValue() < 0.5f ? fadeFromMode : fadeToMode;
        isFading = false;
        modeFade.setCurrentAndTargetValue (1.0f);
    }

    if (! isFading && requested != activeMode)
    {
        fadeFromMode = activeMode;
        fadeToMode = requested;
        modeFade.setCurrentAndTargetValue (0.0f);
        modeFade.setTargetValue (1.0f);
        isFading = true;

        // The voicing faded in starts from silence rather than from stale state.
        if (fadeToMode == 1)
            resetSecondModeFilters();
        else
            resetFirstModeFilters();
    }

    driveSmoother.setTargetValue (sanitisedDrive (drive));

    const auto secondVoicingRuns = requested == 1 || (isFading && (fadeFromMode == 1 || fadeToMode == 1));

    if (secondVoicingRuns
        && std::abs (driveSmoother.getCurrentValue() - lastDriveForCoefficients) > coefficientDriveThreshold)
        updateDriveCoefficients (driveSmoother.getCurrentValue());

    // The drive and fade values are shared by both channels of a sample index;
    // each channel's filters and slew state are independent, so the channels
    // can then be run one after the other over the pass.
    for (int start = 0; start < numSamples; start += maxSamplesPerPass)
    {
        const auto count = juce::jmin (maxSamplesPerPass, numSamples - start);

        SampleGains gains[maxSamplesPerPass];
        float fadePosition[maxSamplesPerPass];
        auto lastDrive = std::numeric_limits<float>::quiet_NaN();

        for (int i = 0; i < count; ++i)
        {
            // The drive mostly rests, so the factors are only worked out again when it moves.
            const auto g = driveSmoother.getNextValue();
            gains[i] = (i > 0 && g == lastDrive) ? gains[i - 1] : SampleGains::forDrive (g);
            lastDrive = g;
            fadePosition[i] = isFading ? modeFade.getNextValue() : 1.0f;
        }

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samples = block.getChannelPointer ((size_t) channel) + start;

            if (! isFading)
            {
                runVoicing (activeMode, channel, samples, samples, count, gains);
                continue;
            }

            float from[maxSamplesPerPass], to[maxSamplesPerPass];
            runVoicing (fadeFromMode, channel, samples, from, count, gains);
            runVoicing (fadeToMode, channel, samples, to, count, gains);

            for (int i = 0; i < count; ++i)
                samples[i] = from[i] + (to[i] - from[i]) * fadePosition[i];
        }
    }

    if (isFading && ! modeFade.isSmoothing())
    {
        activeMode = fadeToMode;
        isFading = false;
        modeFade.setCurrentAndTargetValue (1.0f);
    }
}

void PedalEngine::runVoicing (int voicing, int channel, const float* input, float* output, int numSamples,
                              const SampleGains* gains)
{
    if (voicing == 1)
        runSecondVoicing (channel, input, output, numSamples, gains);
    else
        runFirstVoicing (channel, input, output, numSamples, gains);
}

void PedalEngine::runFirstVoicing (int channel, const float* input, float* output, int numSamples,
                                   const SampleGains* gains)
{
    const auto c = (size_t) channel;
    runFilter (hpFilters[c], input, output, numSamples);
    runFilter (lowPeakFilters[c], output, output, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto& g = gains[i];
        const auto a = juce::jlimit (-1.0f, 1.0f, output[i]) * g.firstDrive * g.boost;
        const auto a2 = a * a;
        const auto a3 = a2 * a;
        const auto a5 = a3 * a2;
        output[i] = saturate (a + 0.2f * a2 - 0.6f * a3 + 0.4f * a5) * firstModeTrim;
    }
}

void PedalEngine::runSecondVoicing (int channel, const float* input, float* output, int numSamples,
                                    const SampleGains* gains)
{
    const auto c = (size_t) channel;
    runFilter (shelfFilters[c], input, output, numSamples);
    runFilter (midFilters[c], output, output, numSamples);
    runFilter (brightFilters[c], output, output, numSamples);

    auto previous = slewState[c];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto& g = gains[i];
        const auto y = output[i];

        // The slew step shrinks as the drive rises, rounding off fast edges
        // before the clipper.
        const auto step = g.slewStep;
        const auto limited = y < previous - step ? previous - step : juce::jmin (previous + step, y);
        previous = limited;

        // Negative half-waves are driven 30 % less, which makes the clipping asymmetric.
        const auto clipped = saturate ((limited > 0.0f ? g.clipDrive : g.negativeClipDrive) * limited);
        output[i] = clipped * g.makeUp * g.blend + g.dryAmount * y;
    }

    slewState[c] = previous;

    runFilter (presenceFilters[c], output, output, numSamples);

    for (int i = 0; i < numSamples; ++i)
        output[i] *= secondModeTrim;
}
