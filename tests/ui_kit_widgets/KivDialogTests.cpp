/*
 * Checks the embedded dialogs that KivDialog puts over an editor. showConfirmDialog,
 * showPresetNameDialog and showEmbedded give a host to a DialogTestOwner, which keeps it in its
 * KivDialogHostStack, and each result function appends a Result to the fixture's list. Keys on the
 * host are delivered only after messages are pumped, while button clicks and Return in the name
 * field deliver at once. A finished host leaves the component tree immediately but is deleted only
 * later, from the message loop. The file also checks content layouts, text measuring and the host
 * stack on its own.
 */
#include "WidgetTestSupport.h"
#include "DialogTestOwner.h"

#include "ui_kit/KivDialog.h"
#include "ui_kit/KivFonts.h"

#include <thread>

#include <memory>
#include <vector>

using zevra_test::DialogTestOwner;
using zevra_test::mouseEventAt;
using zevra_test::leftButton;
using zevra_test::pumpMessages;

namespace
{
    // Ctrl+Return is built with the ctrl modifier and no text character.
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress ctrlReturnKey (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0);

    // One delivered result: the dialog's code, and the text for the name dialog, which is left
    // empty for confirmations.
    struct Result
    {
        int code;
        juce::String text;

        // Lets EXPECT_EQ compare whole result lists in delivery order.
        bool operator== (const Result& other) const { return code == other.code && text == other.text; }
    };

    using Results = std::vector<Result>;

    /** A press and release through the button's own mouse handling (not onClick). */
    void clickWithMouse (juce::Component& button)
    {
        // Presses and releases at the button's centre, so the click runs through the button's own
        // press and release handling.
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (mouseEventAt (button, centre));
        button.mouseUp (mouseEventAt (button, centre, juce::ModifierKeys()));
    }

    void typeText (juce::TextEditor& field, const juce::String& text)
    {
        // Each character is sent as a key press to the field, which must consume it.
        for (auto c : text)
            ASSERT_TRUE (field.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c)));
    }

    /** The editor's window and the dialogs opened on it. */
    struct DialogFixture : public ::testing::Test
    {
        ~DialogFixture() override
        {
            // The editor goes first, then the pump destroys any hosts still waiting for deletion
            // while results still exists.
            editor.reset();
            pumpMessages();   // hosts waiting for deletion go now
        }

        void openConfirm (const juce::String& confirmText = "Overwrite", const juce::String& cancelText = "Cancel")
        {
            // In these tests confirm delivers code 1, and cancel or Escape delivers code 0.
            KivDialog::showConfirmDialog (editor.get(), "Overwrite Preset", "Replace it?", confirmText, cancelText,
                                          [this] (int code) { results.push_back ({ code, {} }); });
        }

        void openName (const juce::String& initialName = "My Preset")
        {
            KivDialog::showPresetNameDialog (editor.get(), "Save Preset", "Name:", initialName,
                                             [this] (int code, const juce::String& text) { results.push_back ({ code, text }); });
        }

        KivDialog::EmbeddedDialogHost* topHost() const
        {
            return dynamic_cast<KivDialog::EmbeddedDialogHost*> (editor->topHost());
        }

        // Held by unique_ptr so a test can destroy the editor partway through.
        std::unique_ptr<DialogTestOwner> editor = std::make_unique<DialogTestOwner>();
        Results results;
    };

    /** A content without buttons, whose Return does not confirm. */
    struct NoReturnContent : public KivDialog::KivModalContent
    {
        // Tells the host not to confirm on a plain Return.
        bool returnKeyConfirms() const override     { return false; }
    };
}

//==============================================================================
TEST_F (DialogFixture, ConfirmationIsAdoptedOverTheWholeEditorWithItsContentCentred)
{
    openConfirm();

    ASSERT_EQ ((size_t) editor->stack.getNumOpen(), 1u);
    auto* host = topHost();
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (host->getParentComponent(), editor.get());
    EXPECT_EQ (editor->stack.getActiveHost(), host);
    EXPECT_EQ (editor->stack.getNumOpen(), 1);
    // The 480 by 180 confirmation is centred in the 512 by 528 editor: (512 - 480) / 2 = 16 and
    // (528 - 180) / 2 = 174.
    EXPECT_EQ (host->getContent()->getBounds(), juce::Rectangle<int> (16, 174, 480, 180));
    // The host draws with the look-and-feel object held by its content.
    EXPECT_EQ (&host->getLookAndFeel(), &host->getContent()->lookAndFeel);

    bool self = false, children = false;
    host->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_TRUE (children);
    EXPECT_TRUE (host->getWantsKeyboardFocus());
    // The host takes keyboard focus, but a mouse click on it does not grab focus.
    EXPECT_FALSE (host->getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, EscapeTwiceDeliversOneCancel)
{
    openConfirm();
    auto* host = topHost();

    EXPECT_TRUE (host->keyPressed (escapeKey));
    // The host consumes both Escapes.
    EXPECT_TRUE (host->keyPressed (escapeKey));
    EXPECT_TRUE (results.empty()) << "a key on the host always goes through the message loop";

    pumpMessages();
    // Only one cancel arrives, because the second posted Escape finds the dialog already finished.
    EXPECT_EQ (results, (Results { { 0, {} } }));
    EXPECT_EQ (editor->stack.getNumOpen(), 0);
    EXPECT_EQ (editor->stack.getNumOpen(), 0);
    EXPECT_EQ (editor->stack.getActiveHost(), nullptr);
    // Exactly one remove reaches the owner.
    EXPECT_EQ (editor->removeCalls, 1);
}

TEST_F (DialogFixture, EscapeThenAClickDeliversTheClickOnly)
{
    openConfirm();
    auto* content = editor->topContent<KivDialog::ConfirmContent>();
    ASSERT_NE (content, nullptr);

    topHost()->keyPressed (escapeKey);          // posted
    clickWithMouse (content->confirmButton);    // delivered at once, inside the click
    EXPECT_EQ (results, (Results { { 1, {} } }));

    pumpMessages();                             // the posted cancel finds the dialog finished
    EXPECT_EQ (results, (Results { { 1, {} } }));
    EXPECT_EQ (editor->stack.getNumOpen(), 0);
}

TEST_F (DialogFixture, AClickLeavesTheHostAliveUntilItsHandlerHasReturned)
{
    openConfirm();
    juce::Component::SafePointer<juce::Component> host (topHost());
    auto* content = editor->topContent<KivDialog::ConfirmContent>();

    clickWithMouse (content->cancelButton);

    // The click delivers its result at once, inside the button's click.
    EXPECT_EQ (results, (Results { { 0, {} } }));
    EXPECT_EQ (editor->stack.getNumOpen(), 0);
    EXPECT_EQ (editor->getNumChildComponents(), 0) << "out of the component tree at once";
    EXPECT_NE (host.getComponent(), nullptr) << "but not deleted inside the button's own click";

    pumpMessages();
    EXPECT_EQ (host.getComponent(), nullptr);
}

TEST_F (DialogFixture, ReturnInTheNameFieldConfirmsWithTheTypedText)
{
    openName ("Old Name");
    auto* prompt = editor->topContent<KivDialog::PresetNameContent>();
    ASSERT_NE (prompt, nullptr);
    juce::Component::SafePointer<juce::Component> host (topHost());

    // "Old Name" is 8 characters long, so the selection covers 0 to 8.
    EXPECT_EQ (prompt->textEditor.getHighlightedRegion(), juce::Range<int> (0, 8)) << "initial name selected";
    typeText (prompt->textEditor, "Crunch 2 ");   // replaces the selection; not trimmed

    // Return in the field confirms at once, with the text exactly as typed, trailing space
    // included.
    EXPECT_TRUE (prompt->textEditor.keyPressed (returnKey));
    EXPECT_EQ (results, (Results { { 1, "Crunch 2 " } }));
    EXPECT_NE (host.getComponent(), nullptr);
    // The host leaves the tree at once, but the SafePointer shows it is not yet deleted.
    EXPECT_EQ (editor->getNumChildComponents(), 0);

    pumpMessages();
    EXPECT_EQ (host.getComponent(), nullptr);
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (DialogFixture, EscapeInTheNameFieldLeavesTheDialogOpenAndCancelPassesTheText)
{
    openName();
    auto* prompt = editor->topContent<KivDialog::PresetNameContent>();

    EXPECT_TRUE (prompt->textEditor.keyPressed (escapeKey));   // consumed by the field
    pumpMessages();
    EXPECT_TRUE (results.empty());
    ASSERT_EQ ((size_t) editor->stack.getNumOpen(), 1u);

    clickWithMouse (prompt->cancelButton);
    // Cancel still passes the field's current text, here the initial name.
    EXPECT_EQ (results, (Results { { 0, "My Preset" } }));
}

TEST_F (DialogFixture, ReturnOnTheHostFollowsTheContentAndCtrlReturnAlwaysConfirms)
{
    openConfirm();
    // ConfirmContent lets Return confirm, so Return on the host is consumed and delivers code 1
    // after the pump.
    EXPECT_TRUE (topHost()->keyPressed (returnKey));
    pumpMessages();
    EXPECT_EQ (results, (Results { { 1, {} } }));

    results.clear();
    // Arguments: owner, content, an empty setup function and a result function that receives the
    // content and the code.
    KivDialog::showEmbedded (editor.get(), std::make_unique<NoReturnContent>(), {},
                             [this] (KivDialog::KivModalContent*, int code) { results.push_back ({ code, {} }); });
    auto* host = topHost();
    // Without returnKeyConfirms a plain Return goes unhandled, but Ctrl+Return is consumed and
    // confirms.
    EXPECT_FALSE (host->keyPressed (returnKey));
    EXPECT_TRUE (host->keyPressed (ctrlReturnKey));
    pumpMessages();
    EXPECT_EQ (results, (Results { { 1, {} } }));
}

TEST_F (DialogFixture, OtherKeysTravelOnToTheEditor)
{
    openConfirm();
    auto* host = topHost();

    // Letters, shift plus an arrow key, and Space all go unhandled, so the editor behind the
    // dialog still gets them.
    for (const auto& key : { juce::KeyPress ('a', {}, 'a'), juce::KeyPress ('I', {}, 'I'),
                             juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0),
                             juce::KeyPress (juce::KeyPress::spaceKey) })
        EXPECT_FALSE (host->keyPressed (key)) << key.getTextDescription();

    pumpMessages();
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, ADialogOpenedFromAResultFunctionStacksAboveAndStaysOpen)
{
    juce::Component* secondHost = nullptr;
    size_t hostsWhileDelivering = 0;

    // The result function opens a second dialog while the first one is still being delivered.
    KivDialog::showPresetNameDialog (editor.get(), "Save Preset", "Name:", "Lead", [&] (int code, const juce::String& text)
    {
        results.push_back ({ code, text });
        KivDialog::showConfirmDialog (editor.get(), "Overwrite Preset", "Replace it?", "Overwrite", "Cancel",
                                      [&] (int c) { results.push_back ({ c, "second" }); });
        hostsWhileDelivering = (size_t) editor->stack.getNumOpen();
        secondHost = editor->topHost();
    });

    auto* prompt = editor->topContent<KivDialog::PresetNameContent>();
    prompt->textEditor.keyPressed (returnKey);

    EXPECT_EQ (hostsWhileDelivering, 2u) << "the new host is adopted before the old one goes";
    // After delivery only the second dialog remains, and it is both the top host and the active
    // one.
    ASSERT_EQ ((size_t) editor->stack.getNumOpen(), 1u);
    EXPECT_EQ (editor->topHost(), secondHost);
    EXPECT_EQ (editor->stack.getActiveHost(), secondHost);
    EXPECT_EQ (editor->stack.getNumOpen(), 1);

    pumpMessages();
    // Pumping deletes the first host and leaves the second one open.
    ASSERT_EQ ((size_t) editor->stack.getNumOpen(), 1u);
    clickWithMouse (editor->topContent<KivDialog::ConfirmContent>()->confirmButton);
    // The results arrive in order: the name dialog first, then the confirmation opened from it.
    EXPECT_EQ (results, (Results { { 1, "Lead" }, { 1, "second" } }));
    EXPECT_EQ (editor->stack.getNumOpen(), 0);
    EXPECT_EQ (editor->stack.getActiveHost(), nullptr);
}

TEST_F (DialogFixture, NothingIsDeliveredAfterTheEditorIsGone)
{
    openConfirm();
    // The Escape is only posted here, and the editor is destroyed before it can be delivered.
    topHost()->keyPressed (escapeKey);
    editor.reset();
    pumpMessages();
    // The posted cancel finds no editor and delivers nothing.
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, AResultFunctionThatClosesTheEditorIsSafe)
{
    // An empty cancel text gives a dialog with only an OK button.
    KivDialog::showConfirmDialog (editor.get(), "Title", "Message", "OK", {}, [this] (int code)
    {
        results.push_back ({ code, {} });
        // Destroying the editor inside its own result function; the fixture's destructor then
        // resets a pointer that is already null.
        editor.reset();
    });

    topHost()->keyPressed (escapeKey);
    pumpMessages();
    EXPECT_EQ (results, (Results { { 0, {} } }));
}

TEST_F (DialogFixture, FinishFunctionsRaceToOneResult)
{
    KivDialog::FinishFunction finish;
    // The setup function receives the content, a component and the dialog's FinishFunction. The
    // test keeps a copy of the FinishFunction to call later.
    KivDialog::showEmbedded (editor.get(), std::make_unique<NoReturnContent>(),
                             [&] (KivDialog::KivModalContent*, juce::Component*, KivDialog::FinishFunction f) { finish = f; },
                             [this] (KivDialog::KivModalContent*, int code) { results.push_back ({ code, {} }); });
    ASSERT_NE (finish, nullptr);

    // Off the message thread the first call wins and the delivery is posted.
    std::thread worker ([&] { finish (0); finish (1); });
    worker.join();
    // Back on the message thread after the worker's first call has won, this call does nothing.
    finish (1);
    // The winning result was posted, so nothing has arrived before the pump.
    EXPECT_TRUE (results.empty());

    pumpMessages();
    EXPECT_EQ (results, (Results { { 0, {} } }));
    EXPECT_EQ (editor->stack.getNumOpen(), 0);

    finish (1);   // a copy that outlived its dialog does nothing
    pumpMessages();
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (DialogFixture, MissingEditorContentOrOwnerShowsNothing)
{
    int calls = 0;
    auto count = [&calls] (KivDialog::KivModalContent*, int) { ++calls; };

    // A null editor, null content, a plain component that is not a dialog host owner, and a
    // confirmation on a null editor all show nothing.
    KivDialog::showEmbedded (nullptr, std::make_unique<NoReturnContent>(), {}, count);
    KivDialog::showEmbedded (editor.get(), nullptr, {}, count);

    juce::Component notAnOwner;
    KivDialog::showEmbedded (&notAnOwner, std::make_unique<NoReturnContent>(), {}, count);
    KivDialog::showConfirmDialog (nullptr, "T", "M", "OK", {}, [&calls] (int) { ++calls; });

    EXPECT_EQ (notAnOwner.getNumChildComponents(), 0);
    EXPECT_EQ (editor->stack.getNumOpen(), 0);
    pumpMessages();
    // No result function runs for any of the refused calls, even after pumping.
    EXPECT_EQ (calls, 0);
}

TEST_F (DialogFixture, ContentWithoutASizeIsGivenTheDefaultAndCentred)
{
    KivDialog::showEmbedded (editor.get(), std::make_unique<NoReturnContent>(), {}, {});
    // Content with no size of its own gets 480 by 384, centred at (16, 72) in the 512 by 528
    // editor.
    EXPECT_EQ (topHost()->getContent()->getBounds(), juce::Rectangle<int> ((512 - 480) / 2, (528 - 384) / 2, 480, 384));
}

//==============================================================================
TEST (KivDialogContent, ConfirmationLayoutAndTexts)
{
    KivDialog::ConfirmContent content ("Overwrite Preset", "Replace it?", "Overwrite", "Cancel");
    EXPECT_EQ (content.getWidth(), 480);
    EXPECT_EQ (content.getHeight(), 180);
    // Button texts are shown in upper case.
    EXPECT_EQ (content.confirmButton.getButtonText(), "OVERWRITE");
    EXPECT_EQ (content.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (content.headerLabel.getText(), "kivDSP  |");
    EXPECT_TRUE (content.returnKeyConfirms());

    EXPECT_EQ (content.headerLabel.getY(), 6);
    EXPECT_EQ (content.headerLabel.getHeight(), 28);
    // The title starts 12 px after the header's width.
    EXPECT_EQ (content.titleLabel.getX(), 12 + content.headerLabel.getWidth());
    EXPECT_EQ (content.titleLabel.getRight(), 468);
    EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 68));
    // Two 128 px buttons with a 20 px gap span 276 px, centred: (480 - 276) / 2 = 102. Their y is
    // 180 - 12 - 32 = 136.
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (102, 136, 128, 32));
    EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (250, 136, 128, 32));
    EXPECT_TRUE (content.confirmButton.lightText && content.confirmButton.filledStyle && content.confirmButton.accentStyle);
}

TEST (KivDialogContent, MessageBoxHasOneCentredOkButton)
{
    // Empty confirm and cancel texts give a message box.
    KivDialog::ConfirmContent content ("Error", "Could not save.", {}, {});
    EXPECT_EQ (content.confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (content.cancelButton.isVisible());
    // A lone OK button is centred: (480 - 128) / 2 = 176.
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (176, 136, 128, 32));
}

TEST (KivDialogContent, PresetNameLayout)
{
    KivDialog::PresetNameContent content ("Save Preset", "Name:", "Lead");
    EXPECT_EQ (content.getWidth(), 480);
    EXPECT_EQ (content.getHeight(), 192);
    EXPECT_EQ (content.headerLabel.getBounds().getY(), 6);
    EXPECT_EQ (content.headerLabel.getHeight(), 36);
    EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (12, 74, 456, 16));
    EXPECT_EQ (content.textEditor.getBounds(), juce::Rectangle<int> (24, 96, 432, 32));
    // The buttons again sit 12 px above the bottom edge: 192 - 12 - 32 = 148.
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (102, 148, 128, 32));
    EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (250, 148, 128, 32));
    EXPECT_EQ (content.confirmButton.getButtonText(), "CONFIRM");
    EXPECT_EQ (content.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (content.textEditor.getText(), "Lead");
    EXPECT_FALSE (content.textEditor.isMultiLine());
    EXPECT_FALSE (content.textEditor.getReturnKeyStartsNewLine());
}

TEST (KivDialogContent, TextInputLayoutAtItsOwnSize)
{
    KivDialog::TextInputContent content ("Rename", "New name:", "x");
    EXPECT_EQ (content.getHeight(), 384);
    EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (12, 54, 456, 28));
    EXPECT_EQ (content.textEditor.getBounds(), juce::Rectangle<int> (24, 88, 432, 32));
    // The buttons follow the content's own 384 px height: 384 - 12 - 32 = 340.
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (102, 340, 128, 32));
}

TEST (KivDialogContent, NarrowOrFlatContentsNeverGetNegativeSizes)
{
    KivDialog::ConfirmContent confirm ("Title", "Message", "OK", "Cancel");
    confirm.setSize (40, 20);
    // At 40 by 20 the header keeps 16 px and the title gets 0, not a negative width.
    EXPECT_EQ (confirm.titleLabel.getWidth(), 0) << "a header wider than the row leaves the title no room";
    EXPECT_EQ (confirm.headerLabel.getWidth(), 16);

    KivDialog::PresetNameContent prompt ("Save", "Name", "n");
    prompt.setSize (30, 10);
    KivDialog::TextInputContent input ("T", "M", "i");
    input.setSize (30, 10);

    // Every child of all three contents, shrunk far below their normal sizes, must keep a width
    // and height of at least zero.
    for (juce::Component* c : { (juce::Component*) &confirm, (juce::Component*) &prompt, (juce::Component*) &input })
        for (auto* child : c->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
}

TEST (KivDialogContent, MeasuresOnlyTheInkOfTheText)
{
    const auto font = makeMontserratBoldFont (16.0f);
    const auto plain = KivDialog::measureDialogTextWidth ("kivDSP", font);
    EXPECT_GT (plain, 30);
    // Trailing spaces add no width, and an empty string measures 0.
    EXPECT_EQ (KivDialog::measureDialogTextWidth ("kivDSP   ", font), plain);
    EXPECT_EQ (KivDialog::measureDialogTextWidth ({}, font), 0);
}

//==============================================================================
TEST (KivDialogHostStack, KeepsTheNewestOnTopAndIgnoresHostsItDoesNotHold)
{
    juce::Component owner;
    owner.setSize (300, 200);
    juce::Component other;
    owner.addAndMakeVisible (other);

    KivDialogHostStack stack (owner);
    // Adopting null adopts nothing and returns null.
    EXPECT_EQ (stack.adopt (nullptr), nullptr);

    auto* lower = stack.adopt (std::make_unique<juce::Component>());
    auto* upper = stack.adopt (std::make_unique<juce::Component>());
    EXPECT_EQ (stack.getNumOpen(), 2);
    EXPECT_EQ (stack.getActiveHost(), upper);
    // Index 2 comes after the existing child and the lower host, so the newest host is on top.
    EXPECT_EQ (owner.getIndexOfChildComponent (upper), 2);
    // An adopted host fills the owner's bounds.
    EXPECT_EQ (upper->getBounds(), owner.getLocalBounds());

    // remove hands ownership back as a unique_ptr and detaches the host from the owner.
    auto removedLower = stack.remove (lower);   // the lower one first: the upper stays active
    EXPECT_EQ (removedLower.get(), lower);
    EXPECT_EQ (lower->getParentComponent(), nullptr);
    EXPECT_EQ (stack.getActiveHost(), upper);

    EXPECT_EQ (stack.remove (lower), nullptr);  // twice: nothing
    // Removing a host the stack no longer holds, or a component it never adopted, returns null.
    // The unrelated child stays attached.
    EXPECT_EQ (stack.remove (&other), nullptr);
    EXPECT_EQ (other.getParentComponent(), &owner);
    EXPECT_EQ (stack.getNumOpen(), 1);

    stack.removeAll();
    EXPECT_EQ (stack.getNumOpen(), 0);
    EXPECT_EQ (stack.getActiveHost(), nullptr);
    // removeAll takes out only the stack's hosts and leaves the owner's own child.
    EXPECT_EQ (owner.getNumChildComponents(), 1);
}
