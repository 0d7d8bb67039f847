#include "editor/EditorFactory.h"
#include "plugin/PluginProcessor.h"

juce::AudioProcessorEditor* createZevraEditor (PedalsZevraAudioProcessor& processor)
{
    // The pedal window is not built yet; until it is, the host gets JUCE's generic
    // parameter editor so every parameter stays reachable.
    return new juce::GenericAudioProcessorEditor (processor);
}
