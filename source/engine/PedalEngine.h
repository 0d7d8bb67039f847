#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    The drive stage: a drive control from 0 to 10 and two voicings with a 30 ms
    crossfade between them. Plain DSP class: prepare / reset / process, at most
    two channels, processed in place.

    Voicing 0 is a high-passed, bass-boosted soft clipper; voicing 1 an EQ'd,
    slew-limited asymmetric clipper blended with its clean filtered input.

    The owner writes `drive` and `requestedMode` directly before `reset` and
    before each `process` call; everything else is internal state, kept public
    so that tests can look at it.
*/
class PedalEngine
{
public:
    PedalEngine();
    ~PedalEngine();

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Snaps to the requested voicing and drive and clears every filter; does nothing before prepare. */
    void reset();

    /** Processes the first min (prepared channels, block channels, 2) channels in place. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context);

    /** Rebuilds the three drive-dependent coefficient sets in place (the filters keep their state). */
    void updateDriveCoefficients (float newDrive);
    void resetFirstModeFilters();
    void resetSecondModeFilters();

    /** The two values of the drive curve that the voicings use. */
    struct DriveShape
    {
        float blend;   // s: rises from 0 to 1 over drive 0..4.5, then stays 1
        float boost;   // k: 1 up to drive 4.5, then grows to about 2.49 at drive 10
    };

    /** The drive curve for a (smoothed) drive value, in single precision. */
    static DriveShape computeDriveShape (float smoothedDrive) noexcept;

    /** Hyperbolic tangent of a float, within one unit in the last place of the
        exact value, at about half the cost of std::tanh (float). */
    static float saturate (float x) noexcept;

    //==============================================================================
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 };
    float sampleRate = 0.0f;
    int numChannels = 0;
    bool isPrepared = false;

    float drive = 0.0f;       // target 0..10, written by the processor before each process call
    int requestedMode = 0;    // 0 or 1, written by the processor before each process call
    int activeMode = 0;

    juce::SmoothedValue<float> driveSmoother;
    int fadeFromMode = 0, fadeToMode = 0;
    bool isFading = false;
    juce::SmoothedValue<float> modeFade;

    std::vector<float> slewState;

    juce::dsp::IIR::Coefficients<float>::Ptr hpCoefficients, lowPeakCoefficients;
    std::vector<juce::dsp::IIR::Filter<float>> hpFilters, lowPeakFilters, presenceFilters,
                                               shelfFilters, midFilters, brightFilters;
    juce::dsp::IIR::Coefficients<float>::Ptr presenceCoefficients, shelfCoefficients,
                                             midCoefficients, brightCoefficients;

    float lastDriveForCoefficients = -1000.0f;
    float secondModeTrim = 1.0f, firstModeTrim = 1.0f;

private:
    /** Samples handled per pass. Short passes let the processor overlap one filter's
        recursion with the next one's; the per-sample factors of a pass live on the stack. */
    static constexpr int maxSamplesPerPass = 16;

    struct SampleGains;

    int requestedVoicing() const noexcept;
    void runVoicing (int voicing, int channel, const float* input, float* output, int numSamples,
                     const SampleGains* gains);
    void runFirstVoicing (int channel, const float* input, float* output, int numSamples,
                          const SampleGains* gains);
    void runSecondVoicing (int channel, const float* input, float* output, int numSamples,
                           const SampleGains* gains);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalEngine)
};
