#include "editor/PluginEditor.h"

juce::Component* PedalsZevraAudioProcessorEditor::adoptDialogHost (std::unique_ptr<juce::Component>)
{
    return nullptr;
}

std::unique_ptr<juce::Component> PedalsZevraAudioProcessorEditor::removeDialogHost (juce::Component*)
{
    return {};
}

void PedalsZevraAudioProcessorEditor::removeAllDialogHosts()
{
}
