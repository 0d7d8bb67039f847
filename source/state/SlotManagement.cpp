/*
 * Gives the processor its preset-loaded handler, which ignores the path and returns at once.
 */
#include "engine/PluginProcessor.h"

void PedalsZevraAudioProcessor::handlePresetLoaded (const juce::String&)
{
}
