#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/KivGlobalLNF.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

//==============================================================================
/** What the dialog framework needs from the window that shows its dialogs
    (the plug-in editor implements it).

    Dialogs are never windows of their own: each content panel sits on a host
    component that covers the whole owner with a translucent veil. The
    framework builds the host and hands it over with adoptDialogHost; once the
    dialog's result has been delivered it asks for it back with
    removeDialogHost.
*/
class KivDialogHostOwner
{
public:
    virtual ~KivDialogHostOwner() = default;

    /** Takes ownership of a new host. The owner closes whatever popup would sit
        above it (the preset browser), adds the host as a visible child over its
        whole area (0, 0, width, height), records it as the active host and
        counts it, brings it to the front and gives it keyboard focus.
        Returns the host, or null when given none.
    */
    virtual juce::Component* adoptDialogHost (std::unique_ptr<juce::Component> host) = 0;

    /** Takes the host out of the owner at once: drops its look-and-feel, removes
        it from the owner's children and from the owner's list, uncounts it, makes
        the most recently adopted remaining host (if any) the active one and
        restores the stacking order. Returns ownership of the host, or null for a
        host the owner does not hold.

        The host is handed back rather than deleted here because the call can
        come from inside the event handling of a component the host owns (a
        button's click, the name field's Return key); the framework deletes it
        from the message loop once that handler has returned.
    */
    virtual std::unique_ptr<juce::Component> removeDialogHost (juce::Component* host) = 0;
};

//==============================================================================
/** Ready-made bookkeeping for a KivDialogHostOwner: the adopted hosts in order of
    adoption, each a child over the owner's whole area, the newest on top with
    the keyboard focus. An owner forwards its two callbacks here and adds what
    is its own around them (closing its popups, restoring its stacking order).
*/
class KivDialogHostStack
{
public:
    explicit KivDialogHostStack (juce::Component& ownerComponent) : owner (ownerComponent) {}
    ~KivDialogHostStack()       { removeAll(); }

    /** Adds the host over the owner, on top and focused; null when given none. */
    juce::Component* adopt (std::unique_ptr<juce::Component> host);

    /** Takes the host out of the owner and hands it back; null for a host not held. */
    std::unique_ptr<juce::Component> remove (juce::Component* host);

    /** Removes and deletes every host (for the owner's destructor). */
    void removeAll();

    /** Puts the active host back on top of the owner's other children, focused. */
    void bringActiveHostToFront();

    juce::Component* getActiveHost() const noexcept     { return activeHost.getComponent(); }
    int getNumOpen() const noexcept                     { return (int) hosts.size(); }
    juce::Component* getHost (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, hosts.size()) ? hosts[(size_t) index].get() : nullptr;
    }

private:
    juce::Component& owner;
    std::vector<std::unique_ptr<juce::Component>> hosts;
    juce::Component::SafePointer<juce::Component> activeHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDialogHostStack)
};

//==============================================================================
namespace KivDialog
{
    /** Result codes delivered to a dialog's result function. */
    enum ResultCode
    {
        cancelled = 0,
        confirmed = 1
    };

    //==============================================================================
    /** The look-and-feel every dialog draws with: embedded fonts, rounded name
        field with a white outline while focused, no window borders or title bars.
    */
    class LookAndFeel : public KivGlobalLNF
    {
    public:
        LookAndFeel();

        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
        void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*, bool) override {}

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };

    //==============================================================================
    /** Base of every dialog's visible panel: paints the shadowed panel and owns
        the look-and-feel that the host installs for the whole dialog.
    */
    class KivModalContent : public juce::Component
    {
    public:
        KivModalContent();
        ~KivModalContent() override = default;

        void paint (juce::Graphics&) override;

        /** Whether Return pressed on the host confirms the dialog. */
        virtual bool returnKeyConfirms() const      { return true; }

        LookAndFeel lookAndFeel;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivModalContent)
    };

    //==============================================================================
    using FinishFunction = std::function<void (int)>;
    using ConfigureFunction = std::function<void (KivModalContent*, juce::Component*, FinishFunction)>;
    using ResultFunction = std::function<void (KivModalContent*, int)>;

    //==============================================================================
    /** The full-window component that carries one dialog: a half-transparent
        black veil that takes every click, the content centred on it, Escape to
        cancel and Return to confirm.
    */
    class EmbeddedDialogHost : public juce::Component
    {
    public:
        explicit EmbeddedDialogHost (std::unique_ptr<KivModalContent> contentToOwn);
        ~EmbeddedDialogHost() override;

        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        /** Posts onResult (code) to the message loop, also from the message
            thread, so a key never deletes the host inside its own handling.
        */
        void finish (int code);

        KivModalContent* getContent() const noexcept        { return content.get(); }

        std::unique_ptr<KivModalContent> content;
        FinishFunction onResult;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedDialogHost)
    };

    //==============================================================================
    /** What a finish function carries to the delivery. Only weak references to
        the owner and the host: a finish function that outlives its dialog does
        nothing.
    */
    struct DialogResultRoute
    {
        juce::Component::SafePointer<juce::Component> editor;
        juce::Component::SafePointer<juce::Component> host;
        KivModalContent* content = nullptr;   // owned by the host; valid while the host lives
        ResultFunction onResult;
    };

    /** Shows content over the editor (which must implement KivDialogHostOwner).
        Does nothing but delete the content when the editor or content is null,
        the editor is no KivDialogHostOwner, or this is not the message thread.
    */
    void showEmbedded (juce::Component* editor,
                       std::unique_ptr<KivModalContent> content,
                       ConfigureFunction configure,
                       ResultFunction onResult);

    /** The body of every finish function: the first call of any copy sharing
        `done` wins; later ones are ignored. Delivers at once on the message
        thread, through a posted message from any other.
    */
    void finishOnce (std::atomic<bool>& done, const DialogResultRoute& route, int code);

    /** Calls the result function, then has the owner remove the host, which is
        deleted from the message loop. Nothing happens when owner or host is gone.
    */
    void deliverResult (DialogResultRoute route, int code);
}
