/*
 * Builds the four-row state menu. The constructor styles each row through setUpRow and wires its
 * action to it. It rounds only the top corners of the first row and the bottom corners of the
 * last, so the stack reads as one rounded block. It also disables the paste row when the caller
 * has no compatible state. resized stacks the rows top to bottom.
 */
#include "editor/KivStateMenu.h"
#include "ui_kit/KivFonts.h"

namespace
{
    constexpr float rowFontHeight = 18.0f;
    constexpr int rowTextInset = 16;
    constexpr float rowCornerRadius = 12.0f;
}

KivStateMenu::KivStateMenu (const juce::String& copyToOtherText, bool pasteEnabled,
                            std::function<void()> copyToOtherAction, std::function<void()> copyStateAction,
                            std::function<void()> pasteStateAction, std::function<void()> resetAction)
    : copyToOtherRow (copyToOtherText, makeMontserratFont (rowFontHeight)),
      copyStateRow ("Copy state", makeMontserratFont (rowFontHeight)),
      pasteStateRow ("Paste state", makeMontserratFont (rowFontHeight)),
      resetRow ("Reset to default", makeMontserratFont (rowFontHeight))
{
    setOpaque (false);

    setUpRow (copyToOtherRow, std::move (copyToOtherAction));
    copyToOtherRow.setRoundedCorners (true, true, false, false);

    setUpRow (copyStateRow, std::move (copyStateAction));
    copyStateRow.setRoundedCorners (false, false, false, false);

    setUpRow (pasteStateRow, std::move (pasteStateAction));
    pasteStateRow.setRoundedCorners (false, false, false, false);

    setUpRow (resetRow, std::move (resetAction));
    resetRow.setRoundedCorners (false, false, true, true);

    // A disabled paste row shows that the clipboard holds no compatible state, and its action
    // cannot be clicked.
    pasteStateRow.setEnabled (pasteEnabled);
}

void KivStateMenu::setUpRow (BarButton& row, std::function<void()> action)
{
    addAndMakeVisible (row);
    row.lightText = true;
    row.menuRowStyle = true;
    row.justification = juce::Justification::centredLeft;
    row.textInset = rowTextInset;
    row.cornerRadius = rowCornerRadius;

    // Each click runs the row's action first and dismisses the surrounding callout second.
    row.onClick = [this, action = std::move (action)]
    {
        // The action may close the window that owns this menu, and with it the menu.
        juce::Component::SafePointer<KivStateMenu> menu (this);

        if (action)
            action();

        // The callout is dismissed only if the menu survived its action and still sits inside one.
        if (menu != nullptr)
            if (auto* callout = menu->findParentComponentOfClass<juce::CallOutBox>())
                callout->dismiss();
    };
}

void KivStateMenu::resized()
{
    auto y = 0;

    for (auto* row : { &copyToOtherRow, &copyStateRow, &pasteStateRow, &resetRow })
    {
        // Each row gets at most rowHeight of what is left. At 128 pixels that is four rows of 32;
        // at 80 pixels it is 32, 32, 16 and 0.
        const auto height = juce::jmin (rowHeight, juce::jmax (0, getHeight() - y));
        row->setBounds (0, y, getWidth(), height);
        y += height;
    }
}
