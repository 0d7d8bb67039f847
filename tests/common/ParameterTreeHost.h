/*
 * Wraps an AudioProcessorValueTreeState built from a given layout in a processor whose audio,
 * program and state overrides do nothing, so tests can read and set parameters in real units
 * through value and setValue.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/StateConstants.h"

/** The smallest processor that owns a parameter tree, so state code can be exercised
    without the plug-in's processor. */
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    /* The tree has no undo manager, and its root type is StateConstants::liveStateType; the layout
       is moved in, so its parameters belong to this processor. */
    explicit ParameterTreeHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : apvts (*this, nullptr, StateConstants::liveStateType, std::move (layout))
    {
    }

    const juce::String getName() const override                    { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override                      {}
    void releaseResources() override                               {}
    /* The using line keeps the double-precision overload visible, which this float override would
       otherwise hide. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override                   { return 0.0; }
    bool acceptsMidi() const override                              { return false; }
    bool producesMidi() const override                             { return false; }
    juce::AudioProcessorEditor* createEditor() override            { return nullptr; }
    bool hasEditor() const override                                { return false; }
    int getNumPrograms() override                                  { return 1; }
    int getCurrentProgram() override                               { return 0; }
    void setCurrentProgram (int) override                          {}
    const juce::String getProgramName (int) override               { return {}; }
    void changeProgramName (int, const juce::String&) override     {}
    /* Saving and restoring through the processor keeps nothing, so state can only be reached
       through apvts. */
    void getStateInformation (juce::MemoryBlock&) override         {}
    void setStateInformation (const void*, int) override           {}

    /** The real (denormalised) value of a parameter. */
    float value (const char* id) const
    {
        return apvts.getRawParameterValue (id)->load();
    }

    void setValue (const char* id, float realValue)
    {
        auto* parameter = apvts.getParameter (id);
        /* setValueNotifyingHost takes a 0 to 1 value, so the real value first goes through the
           parameter's range: on a linear 0 to 10 range, 2.5 becomes 0.25. */
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    juce::AudioProcessorValueTreeState apvts;
};
