#include "engine/PluginProcessor.h"

void PedalsZevraAudioProcessor::captureLiveState (juce::MemoryBlock& destination)
{
    destination.reset();
}
