#include "engine/PluginProcessor.h"

void PedalsZevraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void PedalsZevraAudioProcessor::setStateInformation (const void*, int)
{
}
