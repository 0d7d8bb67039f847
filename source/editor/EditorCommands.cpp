#include "editor/PluginEditor.h"

InfoKeyListener::InfoKeyListener (PedalsZevraAudioProcessorEditor& editorToServe)
    : editor (&editorToServe)
{
}

bool InfoKeyListener::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

void PedalsZevraAudioProcessorEditor::handleCommandMessage (int)
{
}

void PedalsZevraAudioProcessorEditor::buttonClicked (juce::Button*)
{
}

void PedalsZevraAudioProcessorEditor::stepPreset (int)
{
}

void PedalsZevraAudioProcessorEditor::cycleLimiterMode()
{
}
