#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "engine/ChainSettings.h"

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

//==============================================================================
/** One of the plug-in's parameters: everything the layout, the engine's reader, the
    clamps and the tests need to know about it. A value read from the engine's side
    falls back to the default and is clamped to minimum..maximum. */
struct ParameterSpec
{
    enum class Kind { toggle, number, choice };

    const char* id;
    const char* name;
    const char* groupId;
    Kind kind;
    float minimum, maximum;
    float step;                   // 0: continuous
    float centre;                 // the value at mid-travel of a skewed range; 0: no skew
    float defaultValue;           // a choice's or toggle's index
    const char* choices[3];
    bool tracked;                 // changes mark the live slot as modified

    /** The largest index of a choice or toggle. */
    constexpr int largestIndex() const noexcept   { return (int) maximum; }
};

struct ParameterGroupSpec
{
    const char* id;
    const char* name;
};

/** The three groups, in the order the host lists them. */
inline constexpr ParameterGroupSpec kParameterGroups[] = {
    { "general", "General" }, { "zevra", "Pedal" }, { "advanced", "Advanced" }
};

/** The 14 parameters in creation order (grouped as the host lists them). */
inline constexpr ParameterSpec kParameterTable[] = {
    { ParamIds::bypassOn,        "Bypass",       "general",  ParameterSpec::Kind::toggle, 0.0f, 1.0f,     1.0f,  0.0f,    0.0f,     {},                         false },
    { ParamIds::inputGain,       "Input",        "general",  ParameterSpec::Kind::number, -30.0f, 30.0f,  0.01f, 0.0f,    0.0f,     {},                         true },
    { ParamIds::outputGain,      "Output",       "general",  ParameterSpec::Kind::number, -30.0f, 30.0f,  0.01f, 0.0f,    0.0f,     {},                         true },
    { ParamIds::zevraDrive,      "Drive",        "zevra",    ParameterSpec::Kind::number, 0.0f, 10.0f,    0.01f, 0.0f,    5.0f,     {},                         true },
    { ParamIds::zevraSwitch,     "Mode",         "zevra",    ParameterSpec::Kind::choice, 0.0f, 1.0f,     1.0f,  0.0f,    0.0f,     { "ZEVRA", "DERIVUR" },     true },
    { ParamIds::zevraLevel,      "Level",        "zevra",    ParameterSpec::Kind::number, -24.0f, 24.0f,  0.01f, 0.0f,    0.0f,     {},                         true },
    { ParamIds::limiterButton,   "Limiter Mode", "advanced", ParameterSpec::Kind::choice, 0.0f, 2.0f,     1.0f,  0.0f,    0.0f,     { "Off", "Safe", "Aggro" }, true },
    { ParamIds::channelMode,     "Channel Mode (ignored in mono)", "advanced", ParameterSpec::Kind::choice, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, { "Stereo", "Dual Mono" }, true },
    { ParamIds::hpfHz,           "HPF",          "advanced", ParameterSpec::Kind::number, 10.0f, 20000.0f, 0.0f, 1000.0f, 10.0f,    {},                         true },
    { ParamIds::lpfHz,           "LPF",          "advanced", ParameterSpec::Kind::number, 10.0f, 20000.0f, 0.0f, 1000.0f, 20000.0f, {},                         true },
    { ParamIds::filterButton,    "Filters Placement", "advanced", ParameterSpec::Kind::choice, 0.0f, 1.0f, 1.0f, 0.0f,  0.0f,     { "Pre Pedal", "Post Pedal" }, true },
    { ParamIds::wetPolarity,     "Phase Flip",   "advanced", ParameterSpec::Kind::toggle, 0.0f, 1.0f,     1.0f,  0.0f,    0.0f,     {},                         true },
    { ParamIds::msDelayForPhase, "Delay (ms)",   "advanced", ParameterSpec::Kind::number, 0.0f, 6.0f,     0.01f, 0.0f,    0.0f,     {},                         true },
    { ParamIds::globalMix,       "Global Mix",   "advanced", ParameterSpec::Kind::number, 0.0f, 100.0f,   0.01f, 0.0f,    100.0f,   {},                         true },
};

namespace ParameterTableDetail
{
    constexpr bool sameText (const char* a, const char* b) noexcept
    {
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }

        return *a == *b;
    }
}

/** The table entry of a parameter ID, or nullptr when the table has no such ID. */
constexpr const ParameterSpec* findParameterSpec (const char* id) noexcept
{
    for (const auto& spec : kParameterTable)
        if (ParameterTableDetail::sameText (spec.id, id))
            return &spec;

    return nullptr;
}

/** The table entry of an ID known when compiling: bind the result to a constexpr
    reference, and an ID the table does not hold does not compile. */
constexpr const ParameterSpec& parameterSpec (const char* id) noexcept
{
    return *findParameterSpec (id);
}

/** A parameter's range as the parameter tree holds it. */
juce::NormalisableRange<float> makeParameterRange (const ParameterSpec& spec);

//==============================================================================
/** Returns value when it is finite, otherwise fallback. */
float finiteOr (float value, float fallback) noexcept;

/** Reads a float parameter's raw value: null or non-finite gives the fallback, then clamps
    to minimum..maximum (the lower bound is tested first). */
float readClampedParameter (const std::atomic<float>* raw, float fallback, float minimum, float maximum) noexcept;

/** Reads a choice index: null or non-finite gives 0, then rounds half away from zero and
    clamps to 0..largestIndex. */
int readChoiceIndex (const std::atomic<float>* raw, int largestIndex) noexcept;

/** readClampedParameter with the parameter's own default and range. */
float readClampedParameter (const std::atomic<float>* raw, const ParameterSpec& spec) noexcept;

/** readChoiceIndex over the parameter's own indices. */
int readChoiceIndex (const std::atomic<float>* raw, const ParameterSpec& spec) noexcept;
