#include "editor/PluginEditor.h"

void PedalsZevraAudioProcessorEditor::togglePresetBrowser()
{
}

void PedalsZevraAudioProcessorEditor::openPresetBrowser()
{
}

void PedalsZevraAudioProcessorEditor::closePresetBrowser()
{
}

bool PedalsZevraAudioProcessorEditor::isInsideReopenGuard() const
{
    return false;
}
