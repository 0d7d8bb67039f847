#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui_kit/BarButton.h"

//==============================================================================
/**
    The small menu a right click on "A" or "B" opens in a callout: copy the slot to
    the other one, copy its state, paste a copied state into it, reset it.

    The menu only draws its four rows over the transparent callout. A row click runs
    its action and then dismisses the callout around the menu.
*/
class KivStateMenu : public juce::Component
{
public:
    KivStateMenu (const juce::String& copyToOtherText, bool pasteEnabled,
                  std::function<void()> copyToOtherAction, std::function<void()> copyStateAction,
                  std::function<void()> pasteStateAction, std::function<void()> resetAction);
    ~KivStateMenu() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override;

    static constexpr int menuWidth = 160;
    static constexpr int menuHeight = 128;
    static constexpr int rowHeight = 32;

    BarButton copyToOtherRow, copyStateRow, pasteStateRow, resetRow;

private:
    void setUpRow (BarButton& row, std::function<void()> action);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivStateMenu)
};
