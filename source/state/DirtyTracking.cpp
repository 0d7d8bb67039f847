#include "engine/PluginProcessor.h"

void PedalsZevraAudioProcessor::TrackedParamListener::parameterChanged (const juce::String&, float)
{
}

void PedalsZevraAudioProcessor::suppressChangeTracking (int)
{
}
