#include "editor/PluginEditor.h"

void PedalsZevraAudioProcessorEditor::switchToSlot (int)
{
}

void PedalsZevraAudioProcessorEditor::copyLiveSlotToOther()
{
}

void PedalsZevraAudioProcessorEditor::showStateMenu (int, juce::Component*)
{
}

void PedalsZevraAudioProcessorEditor::closeStateMenu()
{
}

bool PedalsZevraAudioProcessorEditor::copySlotState (int)
{
    return false;
}

bool PedalsZevraAudioProcessorEditor::pasteSlotState (int)
{
    return false;
}
