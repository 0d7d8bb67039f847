/*
 * Two meter methods of the processor, both with empty bodies.
 */
#include "engine/PluginProcessor.h"

void PedalsZevraAudioProcessor::activateMetersIfAudible()
{
}

void PedalsZevraAudioProcessor::decayIdleMeters()
{
}
