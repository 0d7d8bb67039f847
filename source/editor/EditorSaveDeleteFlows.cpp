#include "editor/PluginEditor.h"

void PedalsZevraAudioProcessorEditor::showSavePresetDialog()
{
}

void PedalsZevraAudioProcessorEditor::handlePresetNameEntered (int, const juce::String&)
{
}

void PedalsZevraAudioProcessorEditor::writeUserPreset (const juce::String&)
{
}

void PedalsZevraAudioProcessorEditor::confirmDeletePreset()
{
}

void PedalsZevraAudioProcessorEditor::deletePresetFile (int, juce::String)
{
}

void PedalsZevraAudioProcessorEditor::showNameDialog (const juce::String&, const juce::String&, const juce::String&,
                                                      std::function<void (int, const juce::String&)>)
{
}

void PedalsZevraAudioProcessorEditor::showMessageDialog (const juce::String&, const juce::String&,
                                                         const juce::String&, const juce::String&,
                                                         std::function<void (int)>)
{
}
