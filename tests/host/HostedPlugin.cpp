/*
 * Helpers for host-side tests that load the plug-in this build made, as a host would.
 * describeBuiltPlugin picks the compiled-in format whose name matches formatName and looks the
 * plug-in up: a VST3 by its bundle path, an LV2 by its URI after scanning the bundle's folder. It
 * must yield exactly one description. loadBuiltPlugin turns that description into a running
 * instance at a given rate and block size, and processOneBlock drives it once.
 * pluginValueInLv2State reads a parameter back out of the state a host saved, by decoding two
 * nested base-64 binary-XML layers.
 */
#include "HostedPlugin.h"

#include <limits>

const char* formatName (HostedFormat format)
{
    // Any value other than vst3 maps to "LV2". describeBuiltPlugin compares these strings with the
    // names the registered formats report, so they must match exactly.
    return format == HostedFormat::vst3 ? "VST3" : "LV2";
}

bool describeBuiltPlugin (juce::AudioPluginFormatManager& formats, HostedFormat format,
                          juce::PluginDescription& description, juce::String& error)
{
    juce::AudioPluginFormat* pluginFormat = nullptr;

    // Every matching format is assigned, so if two formats share a name the last one wins.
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

    // Zero and several matches both fail, because the tests need one unambiguous plug-in. Two
    // matches, for example, give the error "2 plug-ins found for " followed by the identifier.
    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found for " + identifier;
        return false;
    }

    // Copies the description out, because found owns its entries and deletes them when it leaves
    // scope.
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::AudioPluginFormatManager& formats,
                                                            HostedFormat format,
                                                            double sampleRate, int blockSize,
                                                            juce::String& error)
{
    juce::PluginDescription description;

    // On this path describeBuiltPlugin has already filled error, and an empty pointer is returned.
    if (! describeBuiltPlugin (formats, format, description, error))
        return {};

    // A failed instantiation reports its reason through the same error string.
    return formats.createPluginInstance (description, sampleRate, blockSize, error);
}

void processOneBlock (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
{
    // The plug-in gets an empty MIDI buffer and processes the audio in place.
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

float pluginValueInLv2State (const juce::MemoryBlock& hostState, const juce::String& parameterId)
{
    // NaN marks every missing piece; callers need isnan, since NaN compares unequal to everything,
    // itself included.
    constexpr auto notFound = std::numeric_limits<float>::quiet_NaN();

    // The host writes the state as Turtle; the plug-in's chunk is the quoted text of its
    // "StateString" property, in JUCE's base-64 form.
    const auto turtle = hostState.toString();
    const auto property = turtle.indexOf ("StateString");
    // The value is the text between the first two double quotes that follow the property name.
    const auto open = turtle.indexOfChar (property, '"');
    const auto close = turtle.indexOfChar (open + 1, '"');

    // If any of the three searches finds nothing, the result is NaN.
    if (property < 0 || open < 0 || close < 0)
        return notFound;

    juce::MemoryBlock chunk;

    // Text that does not decode as JUCE base-64 also gives NaN.
    if (! chunk.fromBase64Encoding (turtle.substring (open + 1, close)))
        return notFound;

    // The chunk holds both slots' parameter trees; the live one has the parameters the
    // plug-in is running with.
    const auto root = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    if (root == nullptr)
        return notFound;

    // The bypass switch is one for both slots, kept on the chunk's root.
    if (parameterId == "bypassOn")
        return root->hasAttribute ("globalBypassOn") ? (float) root->getIntAttribute ("globalBypassOn") : notFound;

    // When isStateA is absent it defaults to 1, so STATE_A is read; any nonzero value also selects
    // STATE_A.
    const auto* liveSlot = root->getChildByName (root->getIntAttribute ("isStateA", 1) != 0 ? "STATE_A" : "STATE_B");
    juce::MemoryBlock blob;

    // The slot's text is itself base-64 of a second binary-XML blob, which is decoded in a
    // separate step.
    if (liveSlot == nullptr || ! blob.fromBase64Encoding (liveSlot->getAllSubText().trim()))
        return notFound;

    const auto tree = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (tree == nullptr)
        return notFound;

    // Takes the first child whose id equals parameterId. A matching child with no value attribute
    // falls back to the NaN default.
    if (const auto* parameter = tree->getChildByAttribute ("id", parameterId))
        return (float) parameter->getDoubleAttribute ("value", (double) notFound);

    return notFound;
}
