/*
 * Shows dialog panels inside an owner component rather than as windows of their own. showEmbedded
 * wraps the content in a full-area veil host, gives it to the owner through adoptDialogHost, and
 * then runs the configure function with a finish function. Escape and Return on the host, and any
 * call of the finish function, all reach finishOnce, where one shared atomic flag lets only the
 * first result through. deliverResult calls the result function, checks the owner again because
 * that function may have closed it, takes the host back and deletes it from a posted message.
 * KivDialogHostStack keeps the adopted hosts in order, with the newest on top and focused.
 */
#include "ui_kit/KivDialogHost.h"

#include "ui_kit/PanelPainter.h"
#include "ui_kit/KitPalette.h"

#include <algorithm>

namespace KivDialog
{
namespace
{
    // Used when the content has no size of its own yet: in a 1000 x 800 host, a 480 x 384 panel
    // lands at (260, 208).
    constexpr int defaultContentWidth = 480;
    constexpr int defaultContentHeight = 384;
    // ARGB with alpha 0x80, which is black at about half opacity.
    const juce::Colour veilColour (0x80000000);

    bool isOnMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    /** Deletes a host that has already left the component tree once the event
        that led here (a click, a key in the name field) has been fully handled.
    */
    void deleteFromMessageLoop (std::unique_ptr<juce::Component> host)
    {
        if (host == nullptr)
            return;

        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;   // no loop to defer to: the host goes right here

        // std::function needs a copyable callable, so ownership moves into a shared_ptr. The
        // posted lambda holds the last reference, and `mutable` lets it reset that copy, which
        // deletes the host once the message runs.
        std::shared_ptr<juce::Component> pending (std::move (host));
        juce::MessageManager::callAsync ([pending]() mutable { pending.reset(); });
    }

    // Every copy of the returned function shares the same flag, so whichever copy runs first
    // delivers the result and the rest do nothing.
    FinishFunction makeFinishFunction (std::shared_ptr<std::atomic<bool>> done, DialogResultRoute route)
    {
        return [done = std::move (done), route = std::move (route)] (int code)
        {
            finishOnce (*done, route, code);
        };
    }
}

} // namespace KivDialog

//==============================================================================
juce::Component* KivDialogHostStack::adopt (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return nullptr;

    auto* raw = host.get();
    // The newest host goes to the back of the list, which is where remove looks for the next
    // active host.
    hosts.push_back (std::move (host));
    // addChildComponent does not make a component visible, so visibility is set first.
    raw->setVisible (true);
    owner.addChildComponent (raw);
    raw->setBounds (owner.getLocalBounds());
    activeHost = raw;
    bringActiveHostToFront();
    return raw;
}

std::unique_ptr<juce::Component> KivDialogHostStack::remove (juce::Component* host)
{
    const auto it = std::find_if (hosts.begin(), hosts.end(), [host] (const auto& h) { return h.get() == host; });

    if (host == nullptr || it == hosts.end())
        return {};

    host->setLookAndFeel (nullptr);   // it is a member of the content, which the host deletes
    owner.removeChildComponent (host);
    // Ownership is moved out before erase, because erasing the element would otherwise delete the
    // host.
    auto removed = std::move (*it);
    hosts.erase (it);

    // The newest remaining host becomes active. With hosts A, B, C, removing B leaves C active,
    // and removing C after that makes B active.
    activeHost = hosts.empty() ? nullptr : hosts.back().get();
    bringActiveHostToFront();
    return removed;
}

void KivDialogHostStack::removeAll()
{
    // Each host is detached from the owner and has its look-and-feel dropped before clear()
    // deletes it, in the same order remove uses.
    for (auto& host : hosts)
    {
        host->setLookAndFeel (nullptr);
        owner.removeChildComponent (host.get());
    }

    hosts.clear();
    activeHost = nullptr;
}

void KivDialogHostStack::bringActiveHostToFront()
{
    if (auto* host = activeHost.getComponent())
    {
        // The bounds are fitted again each time because the owner may have been resized since the
        // host was adopted.
        host->setBounds (owner.getLocalBounds());
        host->toFront (true);

        // Focus needs a window; headless there is nothing to give it to.
        if (host->isShowing())
            host->grabKeyboardFocus();
    }
}

namespace KivDialog
{
//==============================================================================
LookAndFeel::LookAndFeel()
{
    // Sets the dialog background to the kit's graphite colour.
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (KitPalette::graphite));
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // hasKeyboardFocus (true) also counts focus held by a child, so the outline shows while the
    // editor or anything inside it is focused.
    if (! editor.hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colour (0xffffffff));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 12.0f, 2.0f);
}

//==============================================================================
KivModalContent::KivModalContent()
{
    setOpaque (false);
}

void KivModalContent::paint (juce::Graphics& g)
{
    // The 12 px corner radius matches the rounded name field drawn by the look-and-feel.
    auto style = makeDefaultPanelStyle();
    style.cornerRadius = 12.0f;
    drawPanel (g, getLocalBounds().toFloat(), style);
}

//==============================================================================
EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<KivModalContent> contentToOwn)
    : content (std::move (contentToOwn))
{
    setOpaque (false);
    // The veil takes every click, so nothing under the dialog reacts. Clicking it does not move
    // focus away from the name field.
    setInterceptsMouseClicks (true, true);
    setMouseClickGrabsKeyboardFocus (false);

    if (content != nullptr)
        addAndMakeVisible (*content);

    // Lets Escape and Return reach keyPressed, either directly or as keys that a focused child
    // leaves unhandled.
    setWantsKeyboardFocus (true);
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    // The look-and-feel set by the configure step is a member of the content,
    // so it must be dropped before the content goes.
    setLookAndFeel (nullptr);
    onResult = nullptr;
    content.reset();
}

void EmbeddedDialogHost::paint (juce::Graphics& g)
{
    g.fillAll (veilColour);
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        finish (cancelled);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Return confirms when the content allows it, or always when Ctrl is held; otherwise false
        // passes the key on.
        if (content != nullptr && (content->returnKeyConfirms() || key.getModifiers().isCtrlDown()))
        {
            finish (confirmed);
            return true;
        }

        return false;
    }

    return false;
}

void EmbeddedDialogHost::resized()
{
    if (content == nullptr)
        return;

    // A zero width or height takes the default, so content that never sized itself still gets a
    // panel.
    const auto w = content->getWidth() > 0 ? content->getWidth() : defaultContentWidth;
    const auto h = content->getHeight() > 0 ? content->getHeight() : defaultContentHeight;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

void EmbeddedDialogHost::finish (int code)
{
    // Without a callback or a message loop there is nowhere to send the code.
    if (onResult == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // The callback is copied into the message, so the call does not depend on the host outliving
    // it.
    juce::MessageManager::callAsync ([callback = onResult, code] { callback (code); });
}

//==============================================================================
void showEmbedded (juce::Component* editor,
                   std::unique_ptr<KivModalContent> content,
                   ConfigureFunction configure,
                   ResultFunction onResult)
{
    auto* owner = dynamic_cast<KivDialogHostOwner*> (editor);

    if (owner == nullptr || content == nullptr || ! isOnMessageThread())
        return;   // the content is deleted on the way out

    auto done = std::make_shared<std::atomic<bool>> (false);

    // Raw pointers are taken before ownership moves into the host and then into the owner; the
    // route reaches the parts only through these pointers.
    auto* contentPtr = content.get();
    auto host = std::make_unique<EmbeddedDialogHost> (std::move (content));
    auto* hostPtr = host.get();

    DialogResultRoute route;
    route.editor = editor;
    route.host = hostPtr;
    route.content = contentPtr;
    route.onResult = std::move (onResult);

    auto finish = makeFinishFunction (std::move (done), std::move (route));
    // The host's keys and the function given to configure share one flag, so only one result is
    // ever delivered.
    hostPtr->onResult = finish;

    // configure runs only after the owner has taken the host.
    if (owner->adoptDialogHost (std::move (host)) == nullptr)
        return;

    if (configure != nullptr)
        configure (contentPtr, hostPtr, finish);
}

void finishOnce (std::atomic<bool>& done, const DialogResultRoute& route, int code)
{
    // exchange returns the previous value, so only the first caller sees false. The flag is set
    // even when the next check ends the call.
    if (done.exchange (true))
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // On the message thread the result is delivered at once; from any other thread a copy of the
    // route is posted.
    if (isOnMessageThread())
    {
        deliverResult (route, code);
        return;
    }

    juce::MessageManager::callAsync ([route, code] { deliverResult (route, code); });
}

void deliverResult (DialogResultRoute route, int code)
{
    // The route is a copy holding SafePointers, so a closed editor or a removed host shows up here
    // as null.
    if (dynamic_cast<KivDialogHostOwner*> (route.editor.getComponent()) == nullptr || route.host == nullptr)
        return;

    // content is owned by the host, which the check above found alive.
    if (route.onResult != nullptr && route.content != nullptr)
        route.onResult (route.content, code);

    // The result function may have closed the editor (and with it every host).
    auto* owner = dynamic_cast<KivDialogHostOwner*> (route.editor.getComponent());

    if (owner == nullptr || route.host == nullptr)
        return;

    // A host the owner no longer holds comes back as null, and deleteFromMessageLoop then does
    // nothing.
    deleteFromMessageLoop (owner->removeDialogHost (route.host.getComponent()));
}
}
