/*
 * Builds the in-window dialog contents, lays them out in fixed pixel sizes and connects them to
 * the embedding host. A show function first checks for an editor and the message thread. It then
 * constructs the content and hands it to showEmbedded together with a configure function and a
 * result function. The configure step casts to the concrete content class, wires the buttons to
 * the host's finish function and installs the content's look-and-feel on the host. The result
 * function later reads the content, such as the typed name, and passes the code on to the caller's
 * callback.
 */
#include "ui_kit/KivDialog.h"

#include "ui_kit/KivFonts.h"
#include "ui_kit/KitPalette.h"

#include <cmath>

namespace KivDialog
{
namespace
{
    const juce::String makerLabel ("kivDSP  |");

    const juce::Colour headerTextColour (KitPalette::cream);
    const juce::Colour messageTextColour (0xffffffff);
    const juce::Colour fieldBackgroundColour (KitPalette::charcoal);
    const juce::Colour accentColour (KitPalette::accentPink);

    constexpr int buttonWidth = 128;
    constexpr int buttonHeight = 32;
    constexpr int buttonGap = 20;
    constexpr int bothButtonsWidth = 2 * buttonWidth + buttonGap;   // 276

    juce::Font buttonFont()        { return makeMontserratFont (16.0f); }

    // Messages quote names (a preset to delete or overwrite) and the field holds the
    // name being typed: both may be in any script.
    juce::Font nameOrMessageFont (float height)   { return makeUserTextFont (makeMontserratFont (height)); }

    void setUpLabel (juce::Component& parent, juce::Label& label, const juce::String& text,
                     const juce::Font& font, juce::Colour colour, juce::Justification justification)
    {
        parent.addAndMakeVisible (label);
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        label.setJustificationType (justification);
    }

    void setUpHeader (juce::Component& parent, juce::Label& header, juce::Label& title, const juce::String& titleText)
    {
        // The header's bold 16 px font must match the one layOutHeaderRow measures with, or the
        // title would overlap the header or leave a gap.
        setUpLabel (parent, header, makerLabel, makeMontserratBoldFont (16.0f), headerTextColour, juce::Justification::centredLeft);
        setUpLabel (parent, title, titleText, makeMontserratFont (16.0f), headerTextColour, juce::Justification::centredLeft);
    }

    /** A dark filled bar with white text whose hover glides to the accent colour. */
    void setUpButton (juce::Component& parent, BarButton& button, const juce::String& text)
    {
        parent.addAndMakeVisible (button);
        // The text is upper-cased here, so "Delete" shows as DELETE whatever the constructor was
        // given.
        button.setButtonText (text.toUpperCase());
        button.lightText = true;
        button.filledStyle = true;
        button.accentStyle = true;
        button.setAccentHoverOutline (false);
        button.cornerRadius = 12.0f;
        button.setRoundedCorners (true, true, true, true);
    }

    /** The header label takes the width of its text; the title starts where it ends. */
    void layOutHeaderRow (juce::Label& header, juce::Label& title, int width, int headerHeight)
    {
        // The row is inset 12 px at the sides and 6 px at top and bottom: a 480 x 40 header gives
        // 456 x 28. Both extents are floored at 0 for tiny sizes.
        const juce::Rectangle<int> row (12, 6, juce::jmax (0, width - 24), juce::jmax (0, headerHeight - 12));
        // Clamping to the row means an over-long maker label leaves the title a width of 0 rather
        // than a negative one.
        const auto headerWidth = juce::jmin (row.getWidth(), measureDialogTextWidth (header.getText(), makeMontserratBoldFont (16.0f)));

        header.setBounds (row.getX(), row.getY(), headerWidth, row.getHeight());
        title.setBounds (row.getX() + headerWidth, row.getY(), row.getWidth() - headerWidth, row.getHeight());
    }

    void layOutButtonPair (BarButton& confirm, BarButton& cancel, int width, int y)
    {
        // Centred on the fixed 276 px total: at width 480, x0 = 102, so confirm spans 102 to 230
        // and cancel 250 to 378.
        const auto x0 = (width - bothButtonsWidth) / 2;
        confirm.setBounds (x0, y, buttonWidth, buttonHeight);
        cancel.setBounds (x0 + buttonWidth + buttonGap, y, buttonWidth, buttonHeight);
    }

    void installDialogLookAndFeel (KivModalContent& content, juce::Component& host)
    {
        // getLookAndFeel returns the effective look-and-feel, so the host is only reassigned when
        // it does not already use the content's one.
        if (&host.getLookAndFeel() != &content.lookAndFeel)
            host.setLookAndFeel (&content.lookAndFeel);
    }

    /** Contents are components: build them only where they can be shown. */
    bool canShowOver (juce::Component* editor)
    {
        // When this fails, the show functions return before building anything, so onResult is
        // never called.
        return editor != nullptr && juce::MessageManager::existsAndIsCurrentThread();
    }

    void wireButtons (BarButton& confirm, BarButton& cancel, const FinishFunction& finish)
    {
        // finish is copied into each lambda; a null finish leaves both buttons clickable but
        // without effect.
        confirm.onClick = [finish] { if (finish != nullptr) finish (confirmed); };
        cancel.onClick = [finish] { if (finish != nullptr) finish (cancelled); };
    }
}

//==============================================================================
void KivDialogTextEditor::returnPressed()
{
    // Without a handler, Return falls back to TextEditor's own behaviour.
    if (onReturnPressed != nullptr)
        onReturnPressed();
    else
        juce::TextEditor::returnPressed();
}

//==============================================================================
int measureDialogTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The text is laid out on one line at the origin. With includeWhitespace false, the box runs
    // from the first to the last non-blank glyph, so leading and trailing spaces are not counted.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, false);
    // Rounding up keeps a label given this width from clipping its last glyph; empty text measures
    // 0.
    return (int) std::ceil (box.getWidth());
}

//==============================================================================
ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
    : confirmButton (confirmText.isEmpty() ? juce::String ("OK") : confirmText, buttonFont()),
      cancelButton (cancelText.isEmpty() ? juce::String ("CANCEL") : cancelText, buttonFont())
{
    setUpHeader (*this, headerLabel, titleLabel, title);
    setUpLabel (*this, messageLabel, message, nameOrMessageFont (16.0f), messageTextColour, juce::Justification::centred);

    // The buttons were constructed with the same fallback texts; setUpButton sets them again,
    // upper-cased.
    setUpButton (*this, confirmButton, confirmText.isEmpty() ? juce::String ("OK") : confirmText);
    setUpButton (*this, cancelButton, cancelText.isEmpty() ? juce::String ("CANCEL") : cancelText);

    // Without a cancel text this is a message box with a single button.
    if (cancelText.isEmpty())
        cancelButton.setVisible (false);

    // setSize triggers resized, which picks the layout by the cancel button's visibility, so
    // hiding it has to come first.
    setSize (480, 180);
}

void ConfirmContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At 480 x 180 the header is 40 px, the message sits at y 46 with height min(140, 80) − 12 =
    // 68, and the buttons sit at y 136.
    const auto headerHeight = juce::jmin (h, 40);

    layOutHeaderRow (headerLabel, titleLabel, w, headerHeight);
    messageLabel.setBounds (14, headerHeight + 6, juce::jmax (0, w - 28), juce::jmax (0, juce::jmin (h - headerHeight, 80) - 12));

    // Visibility is the only record of the message-box case; a lone confirm button is centred at x
    // (480 − 128) / 2 = 176.
    if (cancelButton.isVisible())
    {
        layOutButtonPair (confirmButton, cancelButton, w, h - 44);
    }
    else
    {
        confirmButton.setBounds ((w - buttonWidth) / 2, h - 44, buttonWidth, buttonHeight);
    }
}

//==============================================================================
TextInputContent::TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : confirmButton ("CONFIRM", buttonFont()),
      cancelButton ("CANCEL", buttonFont())
{
    setUpHeader (*this, headerLabel, titleLabel, title);
    setUpLabel (*this, messageLabel, message, nameOrMessageFont (16.0f), messageTextColour, juce::Justification::centred);

    addAndMakeVisible (textEditor);
    textEditor.setMultiLine (false, false);
    textEditor.setReturnKeyStartsNewLine (false);
    textEditor.setFont (nameOrMessageFont (16.0f));   // before the text, so the text takes it
    textEditor.setText (initialText, true);
    textEditor.setColour (juce::TextEditor::backgroundColourId, fieldBackgroundColour);
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    // The selection is the accent at alpha 0x42 over the dark field. Both outlines are fully
    // transparent, so the field has no border, focused or not.
    textEditor.setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha ((juce::uint8) 0x42));
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
    textEditor.setColour (juce::CaretComponent::caretColourId, accentColour);
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
    textEditor.setColour (juce::ScrollBar::trackColourId, juce::Colour (KitPalette::ironGrey));
    textEditor.setJustification (juce::Justification::centred);
    textEditor.setPopupMenuEnabled (true);

    setUpButton (*this, confirmButton, "CONFIRM");
    setUpButton (*this, cancelButton, "CANCEL");

    // The editor's handler is always set, so its default Return behaviour never runs. Return does
    // nothing until a configure step fills onReturn.
    textEditor.onReturnPressed = [this] { if (onReturn != nullptr) onReturn(); };

    // This setSize runs resized; a subclass that calls setSize again gets its own resized.
    setSize (480, 384);
}

void TextInputContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At 480 x 384 the header is 48 px, the message sits at y 54 and is 28 px high, the field is
    // 432 x 32 at y 88, and the buttons sit at y 340.
    const auto headerHeight = juce::jmin (h, 48);
    const auto messageHeight = juce::jmin (h - headerHeight, 40);

    layOutHeaderRow (headerLabel, titleLabel, w, headerHeight);
    messageLabel.setBounds (12, headerHeight + 6, juce::jmax (0, w - 24), juce::jmax (0, messageHeight - 12));
    textEditor.setBounds (24, headerHeight + messageHeight, juce::jmax (0, w - 48),
                          juce::jmax (0, juce::jmin (h - headerHeight - messageHeight, 32)));
    layOutButtonPair (confirmButton, cancelButton, w, h - 44);
}

//==============================================================================
PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialName)
    : TextInputContent (title, message, initialName)
{
    // The base constructor's setSize ran the base resized; changing the size here runs
    // PresetNameContent::resized instead.
    setSize (480, 192);
    // Only the font changes; the label's bounds still come from resized.
    messageLabel.setFont (nameOrMessageFont (15.0f));
}

void PresetNameContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto headerHeight = juce::jmin (h, 48);
    const auto buttonsY = h - 44;

    // Message and field form a 60 px block centred between header and buttons.
    const auto space = juce::jmax (0, buttonsY - headerHeight);
    // At 480 x 192 the buttons sit at y 148, space is 100 and offset is 20. The block then runs
    // from y 68 to 128, with the message at 74 and the field at 96, leaving 20 px above the
    // buttons.
    const auto offset = juce::jmax (0, (space - 60) / 2);

    layOutHeaderRow (headerLabel, titleLabel, w, headerHeight);
    messageLabel.setBounds (12, headerHeight + 6 + offset, juce::jmax (0, w - 24), 16);
    textEditor.setBounds (24, headerHeight + 28 + offset, juce::jmax (0, w - 48), 32);
    layOutButtonPair (confirmButton, cancelButton, w, buttonsY);
}

//==============================================================================
namespace
{
    /** The common configure step: a content of the expected class gets its
        buttons wired and its look-and-feel installed on the host. Any other
        content stays unwired (only Escape and Return on the host finish it).
    */
    template <typename ContentType>
    ContentType* wireContent (KivModalContent* content, juce::Component* host, const FinishFunction& finish)
    {
        auto* typed = dynamic_cast<ContentType*> (content);

        if (typed == nullptr || host == nullptr)
            return nullptr;

        wireButtons (typed->confirmButton, typed->cancelButton, finish);
        installDialogLookAndFeel (*typed, *host);
        return typed;
    }
}

void configureConfirmContent (KivModalContent* content, juce::Component* host, FinishFunction finish)
{
    wireContent<ConfirmContent> (content, host, finish);
}

void configurePresetNameContent (KivModalContent* content, juce::Component* host, FinishFunction finish)
{
    auto* prompt = wireContent<PresetNameContent> (content, host, finish);

    if (prompt == nullptr)
        return;

    // The proposed name is selected, so the first key typed replaces it.
    prompt->textEditor.setSelectAllWhenFocused (true);

    if (prompt->textEditor.isShowing())   // focus needs a window; without one there is nothing to type into
        prompt->textEditor.grabKeyboardFocus();

    // Also selects explicitly, which covers the case where no focus was grabbed and
    // selectAllWhenFocused had nothing to react to.
    prompt->textEditor.selectAll();

    // Only this configure step fills onReturn, so Return in the field confirms the preset prompt
    // with the same finish the buttons use.
    prompt->onReturn = [finish] { if (finish != nullptr) finish (confirmed); };
}

ResultFunction forwardConfirmResult (std::function<void (int)> onResult)
{
    // The content pointer is ignored; only the code is passed on.
    return [onResult = std::move (onResult)] (KivModalContent*, int code)
    {
        if (onResult != nullptr)
            onResult (code);
    };
}

ResultFunction forwardPresetNameResult (std::function<void (int, const juce::String&)> onResult)
{
    return [onResult = std::move (onResult)] (KivModalContent* content, int code)
    {
        if (onResult == nullptr)
            return;

        juce::String text;

        // The text is read when the result arrives, for both codes. A content of another class
        // yields an empty string.
        if (auto* prompt = dynamic_cast<PresetNameContent*> (content))
            text = prompt->textEditor.getText();

        onResult (code, text);
    };
}

//==============================================================================
void showConfirmDialog (juce::Component* editor,
                        const juce::String& title,
                        const juce::String& message,
                        const juce::String& confirmText,
                        const juce::String& cancelText,
                        std::function<void (int)> onResult)
{
    if (! canShowOver (editor))
        return;

    // The content is built only after the check passes, then handed over as a unique_ptr with its
    // configure and result functions.
    showEmbedded (editor,
                  std::make_unique<ConfirmContent> (title, message, confirmText, cancelText),
                  configureConfirmContent,
                  forwardConfirmResult (std::move (onResult)));
}

void showPresetNameDialog (juce::Component* editor,
                           const juce::String& title,
                           const juce::String& message,
                           const juce::String& initialName,
                           std::function<void (int, const juce::String&)> onResult)
{
    if (! canShowOver (editor))
        return;

    // Same path as showConfirmDialog, except that forwardPresetNameResult delivers the field's
    // text along with the code.
    showEmbedded (editor,
                  std::make_unique<PresetNameContent> (title, message, initialName),
                  configurePresetNameContent,
                  forwardPresetNameResult (std::move (onResult)));
}
}
