#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Parameter IDs, as they appear in the parameter tree, the host chunk, preset files and the editor. */
namespace ParamIds
{
    inline constexpr const char* bypassOn        = "bypassOn";
    inline constexpr const char* inputGain       = "inputGain";
    inline constexpr const char* outputGain      = "outputGain";
    inline constexpr const char* zevraDrive      = "zevraDrive";
    inline constexpr const char* zevraSwitch     = "zevraSwitch";
    inline constexpr const char* zevraLevel      = "zevraLevel";
    inline constexpr const char* limiterButton   = "limiterButton";
    inline constexpr const char* channelMode     = "channelMode";
    inline constexpr const char* hpfHz           = "hpfHz";
    inline constexpr const char* lpfHz           = "lpfHz";
    inline constexpr const char* filterButton    = "filterButton";
    inline constexpr const char* wetPolarity     = "wetPolarity";
    inline constexpr const char* msDelayForPhase = "msDelayForPhase";
    inline constexpr const char* globalMix       = "globalMix";
}

/** Returns value when it is finite, otherwise fallback. */
float finiteOr (float value, float fallback) noexcept;

/** Reads a float parameter's raw value: null or non-finite gives the fallback, then clamps
    to minimum..maximum (the lower bound is tested first). */
float readClampedParameter (const std::atomic<float>* raw, float fallback, float minimum, float maximum) noexcept;

/** Reads a choice index: null or non-finite gives 0, then rounds half away from zero and
    clamps to 0..largestIndex. */
int readChoiceIndex (const std::atomic<float>* raw, int largestIndex) noexcept;

/** The skew that puts 1000 Hz at mid-travel of the 10..20000 Hz filter ranges. */
juce::NormalisableRange<float> makeFrequencyRange();
