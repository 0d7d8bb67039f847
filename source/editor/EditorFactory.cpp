/*
 * Creates the editor with new; the caller takes ownership of it.
 */
#include "editor/EditorFactory.h"
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* createZevraEditor (PedalsZevraAudioProcessor& processor)
{
    return new PedalsZevraAudioProcessorEditor (processor);
}
