#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    The drive stage: a drive control from 0 to 10 and two voicings with a 30 ms
    crossfade between them. Plain DSP class: prepare / reset / process, at most
    two channels, processed in place.
*/
class PedalEngine
{
public:
    PedalEngine();
    ~PedalEngine();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (const juce::dsp::ProcessContextReplacing<float>& context);

    void updateDriveCoefficients (float newDrive);
    void resetFirstModeFilters();
    void resetSecondModeFilters();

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
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalEngine)
};
