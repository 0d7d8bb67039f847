#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PedalsZevraAudioProcessor;

/** Builds the plug-in's editor window for a processor; the caller owns it. */
juce::AudioProcessorEditor* createZevraEditor (PedalsZevraAudioProcessor& processor);
