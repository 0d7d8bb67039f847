#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The knob control: a slider without a text box whose full range takes a 500 px
    drag, or 4000 px while Shift is held. Painted by its look-and-feel.
*/
class InteractiveSlider : public juce::Slider
{
public:
    InteractiveSlider();

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    int normalDragPixels = 500;
    int fineDragPixels = 4000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
