#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/BarButton.h"
#include "ui_kit/KivDialogHost.h"

#include <functional>

//==============================================================================
/*  The in-window dialogs: a confirmation / message box and the preset-name
    prompt, shown over an editor that implements KivDialogHostOwner.

    Result codes: 1 confirmed (confirm button, Return), 0 cancelled (cancel
    button, Escape). Each dialog delivers at most one result; its result
    function may open the next dialog, which then stacks above it.

    Messages quote names and the name field holds one, in any script: both are
    drawn with makeUserTextFont. Titles and buttons are the product's own texts
    and keep to the embedded fonts.
*/
namespace KivDialog
{
    //==============================================================================
    /** The name field: a text editor whose Return key goes to onReturnPressed. */
    class KivDialogTextEditor : public juce::TextEditor
    {
    public:
        KivDialogTextEditor() : juce::TextEditor ({}, 0) {}

        std::function<void()> onReturnPressed;

    protected:
        void returnPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDialogTextEditor)
    };

    //==============================================================================
    /** Confirmation and message box, 480 x 180: header "kivDSP  |" + title, a
        message, and a confirm button with an optional cancel button.
    */
    class ConfirmContent : public KivModalContent
    {
    public:
        /** An empty confirmText shows "OK"; an empty cancelText hides the cancel button. */
        ConfirmContent (const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText);

        void resized() override;

        juce::Label headerLabel, titleLabel, messageLabel;
        BarButton confirmButton, cancelButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmContent)
    };

    //==============================================================================
    /** A name field with fixed "CONFIRM" and "CANCEL" buttons (480 x 384). */
    class TextInputContent : public KivModalContent
    {
    public:
        TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

        void resized() override;
        bool returnKeyConfirms() const override     { return confirmOnReturn; }

        std::function<void()> onReturn;
        juce::Label headerLabel, titleLabel, messageLabel;
        KivDialogTextEditor textEditor;
        BarButton confirmButton, cancelButton;
        bool confirmOnReturn = true;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputContent)
    };

    //==============================================================================
    /** The compact 480 x 192 "Save Preset" prompt. */
    class PresetNameContent : public TextInputContent
    {
    public:
        PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialName);

        void resized() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameContent)
    };

    //==============================================================================
    /** Width of the non-blank glyphs of text on one line in font, rounded up. */
    int measureDialogTextWidth (const juce::String& text, const juce::Font& font);

    /** Wire a ConfirmContent's buttons to finish and install its look-and-feel on the host. */
    void configureConfirmContent (KivModalContent* content, juce::Component* host, FinishFunction finish);

    /** As configureConfirmContent, plus the name field: all of it selected, focused,
        and Return confirming.
    */
    void configurePresetNameContent (KivModalContent* content, juce::Component* host, FinishFunction finish);

    /** A result function that passes the code on to onResult (when set). */
    ResultFunction forwardConfirmResult (std::function<void (int)> onResult);

    /** A result function that passes the code and the name field's whole text,
        as typed, to onResult (when set); the caller sanitises the name.
    */
    ResultFunction forwardPresetNameResult (std::function<void (int, const juce::String&)> onResult);

    //==============================================================================
    /** Shows a confirmation (two buttons) or a message box (empty cancelText). */
    void showConfirmDialog (juce::Component* editor,
                            const juce::String& title,
                            const juce::String& message,
                            const juce::String& confirmText,
                            const juce::String& cancelText,
                            std::function<void (int)> onResult);

    /** Shows the preset-name prompt with initialName selected. onResult gets the
        code and the field's text for both codes.
    */
    void showPresetNameDialog (juce::Component* editor,
                               const juce::String& title,
                               const juce::String& message,
                               const juce::String& initialName,
                               std::function<void (int, const juce::String&)> onResult);
}
