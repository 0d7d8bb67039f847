/*
 * Turns the parameter table into the host's parameter tree and reads raw parameter values back
 * into chain settings, with fallbacks and clamps. createParameterLayout builds one group for each
 * kParameterGroups entry and adds, through makeParameter, every table entry whose groupId matches
 * that group. readChainSettings reads each cached raw pointer through readClampedParameter or
 * readChoiceIndex, using that parameter's spec.
 */
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

float readClampedParameter (const std::atomic<float>* raw, float fallback, float minimum, float maximum) noexcept
{
    // NaN or infinity is replaced before the comparisons, because NaN would pass both bound tests
    // unchanged.
    float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
    v = finiteOr (v, fallback);

    // Because the lower bound is tested first, a spec with minimum above maximum yields minimum.
    if (v < minimum)
        return minimum;

    if (v > maximum)
        return maximum;

    return v;
}

int readChoiceIndex (const std::atomic<float>* raw, int largestIndex) noexcept
{
    float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    v = finiteOr (v, 0.0f);

    // Outside the long range lroundf is undefined, so saturate first.
    if (v <= -1.0f)
        return 0;

    // For example, with largestIndex 2: 1.5 rounds to 2, 2.7 rounds to 3 and is clamped to 2, and
    // -0.6 rounds to -1 and is clamped to 0.
    if (v >= (float) largestIndex + 1.0f)
        return largestIndex;

    const auto i = (int) std::lroundf (v);
    return juce::jlimit (0, largestIndex, i);
}

float readClampedParameter (const std::atomic<float>* raw, const ParameterSpec& spec) noexcept
{
    return readClampedParameter (raw, spec.defaultValue, spec.minimum, spec.maximum);
}

int readChoiceIndex (const std::atomic<float>* raw, const ParameterSpec& spec) noexcept
{
    return readChoiceIndex (raw, spec.largestIndex());
}

juce::NormalisableRange<float> makeParameterRange (const ParameterSpec& spec)
{
    // A step of 0 gives a continuous range; a skew of 1 is linear until a centre is set.
    juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.step, 1.0f);

    // Only specs with a positive centre (HPF and LPF, at 1000 Hz) get a skewed range.
    if (spec.centre > 0.0f)
        range.setSkewForCentre (spec.centre);

    return range;
}

namespace
{
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        // The ID carries version hint 0.
        const juce::ParameterID id { spec.id, 0 };

        switch (spec.kind)
        {
            case ParameterSpec::Kind::toggle:
                // A toggle's default is on when its stored index is above 0.5.
                return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f);

            case ParameterSpec::Kind::choice:
            {
                juce::StringArray choices;

                // choices holds three entries, so this loop relies on largestIndex being at most
                // 2.
                for (int i = 0; i <= spec.largestIndex(); ++i)
                    choices.add (spec.choices[i]);

                // The default index is truncated to int.
                return std::make_unique<juce::AudioParameterChoice> (id, spec.name, choices, (int) spec.defaultValue);
            }

            case ParameterSpec::Kind::number:
                // Numbers fall through to the float parameter below.
                break;
        }

        return std::make_unique<juce::AudioParameterFloat> (id, spec.name, makeParameterRange (spec), spec.defaultValue);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout PedalsZevraAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Groups are added in kParameterGroups order, and parameters within a group follow table
    // order. A spec whose groupId matches no group is never added.
    for (const auto& group : kParameterGroups)
    {
        auto groupObject = std::make_unique<juce::AudioProcessorParameterGroup> (group.id, group.name, "/");

        for (const auto& spec : kParameterTable)
            if (ParameterTableDetail::sameText (spec.groupId, group.id))
                groupObject->addChild (makeParameter (spec));

        layout.add (std::move (groupObject));
    }

    return layout;
}

ChainSettings PedalsZevraAudioProcessor::readChainSettings() const noexcept
{
    // The specs are bound once as static constexpr references, so no table search runs on each
    // read.
    static constexpr auto& inputGain = parameterSpec (ParamIds::inputGain);
    static constexpr auto& outputGain = parameterSpec (ParamIds::outputGain);
    static constexpr auto& level = parameterSpec (ParamIds::zevraLevel);
    static constexpr auto& drive = parameterSpec (ParamIds::zevraDrive);
    static constexpr auto& mode = parameterSpec (ParamIds::zevraSwitch);
    static constexpr auto& limiter = parameterSpec (ParamIds::limiterButton);
    static constexpr auto& channels = parameterSpec (ParamIds::channelMode);
    static constexpr auto& highPass = parameterSpec (ParamIds::hpfHz);
    static constexpr auto& lowPass = parameterSpec (ParamIds::lpfHz);
    static constexpr auto& placement = parameterSpec (ParamIds::filterButton);
    static constexpr auto& polarity = parameterSpec (ParamIds::wetPolarity);
    static constexpr auto& delay = parameterSpec (ParamIds::msDelayForPhase);
    static constexpr auto& mix = parameterSpec (ParamIds::globalMix);

    ChainSettings settings;
    settings.inputGainDb = readClampedParameter (rawInputGain, inputGain);
    settings.outputGainDb = readClampedParameter (rawOutputGain, outputGain);
    settings.levelDb = readClampedParameter (rawLevel, level);
    settings.drive = readClampedParameter (rawDrive, drive);
    settings.pedalMode = readChoiceIndex (rawMode, mode);
    settings.limiterMode = readChoiceIndex (rawLimiterMode, limiter);
    // Index 1 of channelMode is "Dual Mono" in the table; index 1 of filterButton is "Post Pedal".
    settings.dualMono = readChoiceIndex (rawChannelMode, channels) == 1;
    settings.highPassHz = readClampedParameter (rawHpf, highPass);
    settings.lowPassHz = readClampedParameter (rawLpf, lowPass);
    settings.filtersPostPedal = readChoiceIndex (rawFilterPlacement, placement) == 1;
    settings.polarityInverted = readChoiceIndex (rawPolarity, polarity) == 1;
    settings.phaseDelayMs = readClampedParameter (rawPhaseDelay, delay);
    // Mix runs 0..100, so dividing by its maximum gives a share: 50 becomes 0.5.
    settings.wetShare = juce::jlimit (0.0f, 1.0f, readClampedParameter (rawMix, mix) / mix.maximum);

    // "bypassOn" alone has no fallback: the processor only reads it when every pointer exists.
    settings.bypassed = rawBypass != nullptr && rawBypass->load (std::memory_order_relaxed) > 0.5f;
    return settings;
}
