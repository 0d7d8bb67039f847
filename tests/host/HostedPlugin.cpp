#include "HostedPlugin.h"

const char* formatName (HostedFormat format)
{
    return format == HostedFormat::vst3 ? "VST3" : "LV2";
}

bool describeBuiltPlugin (juce::AudioPluginFormatManager& formats, HostedFormat format,
                          juce::PluginDescription& description, juce::String& error)
{
    juce::AudioPluginFormat* pluginFormat = nullptr;

    for (auto* f : formats.getFormats())
        if (f->getName() == formatName (format))
            pluginFormat = f;

    if (pluginFormat == nullptr)
    {
        error = juce::String ("format not compiled in: ") + formatName (format);
        return false;
    }

    juce::String identifier;

    if (format == HostedFormat::vst3)
    {
        identifier = ZEVRA_VST3_BUNDLE;
    }
    else
    {
        // LV2 plug-ins are known by URI: first let the format read the folder holding the bundle.
        const juce::File bundle (ZEVRA_LV2_BUNDLE);
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()),
                                             false, false);
        identifier = ZEVRA_LV2_URI;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier);

    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found for " + identifier;
        return false;
    }

    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::AudioPluginFormatManager& formats,
                                                            HostedFormat format,
                                                            double sampleRate, int blockSize,
                                                            juce::String& error)
{
    juce::PluginDescription description;

    if (! describeBuiltPlugin (formats, format, description, error))
        return {};

    return formats.createPluginInstance (description, sampleRate, blockSize, error);
}

void processOneBlock (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}
