#include "ui_kit/InteractiveSlider.h"

InteractiveSlider::InteractiveSlider()
{
    setTextBoxIsEditable (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Chosen at every event: the slider measures from the press, so pressing or
    // releasing Shift mid-drag rescales the whole distance dragged so far.
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragPixels : normalDragPixels);

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}
