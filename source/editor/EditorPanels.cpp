#include "editor/PluginEditor.h"

KivDSPPanelOutsideClickListener::KivDSPPanelOutsideClickListener (PedalsZevraAudioProcessorEditor& editorToWatch)
    : editor (&editorToWatch)
{
}

void KivDSPPanelOutsideClickListener::mouseDown (const juce::MouseEvent&)
{
}

void PedalsZevraAudioProcessorEditor::toggleInfoPanel()
{
}

void PedalsZevraAudioProcessorEditor::setExtraPanelVisible (bool)
{
}
