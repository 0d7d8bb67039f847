#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

float readClampedParameter (const std::atomic<float>* raw, float fallback, float minimum, float maximum) noexcept
{
    float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
    v = finiteOr (v, fallback);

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

    if (v >= (float) largestIndex + 1.0f)
        return largestIndex;

    const auto i = (int) std::lroundf (v);
    return juce::jlimit (0, largestIndex, i);
}

juce::NormalisableRange<float> makeFrequencyRange()
{
    juce::NormalisableRange<float> range (10.0f, 20000.0f, 0.0f, 1.0f);
    range.setSkewForCentre (1000.0f);
    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout PedalsZevraAudioProcessor::createParameterLayout()
{
    using namespace juce;

    auto pid = [] (const char* id) { return ParameterID { id, 0 }; };

    auto general = std::make_unique<AudioProcessorParameterGroup> ("general", "General", "/");
    general->addChild (std::make_unique<AudioParameterBool> (pid (ParamIds::bypassOn), "Bypass", false));
    general->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::inputGain), "Input", -30.0f, 30.0f, 0.0f));
    general->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::outputGain), "Output", -30.0f, 30.0f, 0.0f));

    auto pedal = std::make_unique<AudioProcessorParameterGroup> ("zevra", "Pedal", "/");
    pedal->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::zevraDrive), "Drive", 0.0f, 10.0f, 5.0f));
    pedal->addChild (std::make_unique<AudioParameterChoice> (pid (ParamIds::zevraSwitch), "Mode", StringArray { "ZEVRA", "DERIVUR" }, 0));
    pedal->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::zevraLevel), "Level", -24.0f, 24.0f, 0.0f));

    auto advanced = std::make_unique<AudioProcessorParameterGroup> ("advanced", "Advanced", "/");
    advanced->addChild (std::make_unique<AudioParameterChoice> (pid (ParamIds::limiterButton), "Limiter Mode", StringArray { "Off", "Safe", "Aggro" }, 0));
    advanced->addChild (std::make_unique<AudioParameterChoice> (pid (ParamIds::channelMode), "Channel Mode (ignored in mono)", StringArray { "Stereo", "Dual Mono" }, 0));
    advanced->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::hpfHz), "HPF", makeFrequencyRange(), 10.0f));
    advanced->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::lpfHz), "LPF", makeFrequencyRange(), 20000.0f));
    advanced->addChild (std::make_unique<AudioParameterChoice> (pid (ParamIds::filterButton), "Filters Placement", StringArray { "Pre Pedal", "Post Pedal" }, 0));
    advanced->addChild (std::make_unique<AudioParameterBool> (pid (ParamIds::wetPolarity), "Phase Flip", false));
    advanced->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::msDelayForPhase), "Delay (ms)", NormalisableRange<float> (0.0f, 6.0f, 0.01f, 1.0f), 0.0f));
    advanced->addChild (std::make_unique<AudioParameterFloat> (pid (ParamIds::globalMix), "Global Mix", 0.0f, 100.0f, 100.0f));

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::move (general), std::move (pedal), std::move (advanced));
    return layout;
}
