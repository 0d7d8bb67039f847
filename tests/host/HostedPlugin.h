#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

/** The plug-in formats the host test loads, each from the bundle this build made. */
enum class HostedFormat
{
    vst3,
    lv2
};

const char* formatName (HostedFormat format);

/** Finds the built plug-in in the given format and describes it; false (with a reason) when it cannot. */
bool describeBuiltPlugin (juce::AudioPluginFormatManager& formats, HostedFormat format,
                          juce::PluginDescription& description, juce::String& error);

/** Finds and instantiates the built plug-in, as a host does; null (with a reason) on failure. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::AudioPluginFormatManager& formats,
                                                            HostedFormat format,
                                                            double sampleRate, int blockSize,
                                                            juce::String& error);

/** Runs one block through a prepared instance. */
void processOneBlock (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer);

/** Lets GoogleTest print the format by name. */
inline void PrintTo (HostedFormat format, std::ostream* os)  { *os << formatName (format); }

/** The value the plug-in itself holds for one of its parameters, read from the state a
    JUCE host saved for the LV2 instance (the plug-in's own chunk inside it); NaN when
    the state does not hold it. */
float pluginValueInLv2State (const juce::MemoryBlock& hostState, const juce::String& parameterId);
