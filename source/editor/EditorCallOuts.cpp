#include "editor/EditorCallOuts.h"

namespace
{
    // Only touched on the message thread.
    bool callOutsInTheForeground = false;

    /** What launchAsynchronously makes, without its check of the foreground: the box
        over its content, modal, and deleted with the content by the modal manager once
        the box is dismissed. */
    class ForegroundCallOut : public juce::ModalComponentManager::Callback
    {
    public:
        ForegroundCallOut (std::unique_ptr<juce::Component> contentToOwn, juce::Rectangle<int> targetArea, juce::Component* parent)
            : content (std::move (contentToOwn)),
              callout (*content, targetArea, parent)
        {
            callout.setVisible (true);
            callout.enterModalState (true, this);
        }

        void modalStateFinished (int) override {}

        std::unique_ptr<juce::Component> content;
        juce::CallOutBox callout;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForegroundCallOut)
    };
}

juce::CallOutBox& launchEditorCallOut (std::unique_ptr<juce::Component> content,
                                       juce::Rectangle<int> targetArea,
                                       juce::Component* parent)
{
    if (callOutsInTheForeground)
        return (new ForegroundCallOut (std::move (content), targetArea, parent))->callout;

    return juce::CallOutBox::launchAsynchronously (std::move (content), targetArea, parent);
}

ScopedEditorCallOutsInTheForeground::ScopedEditorCallOutsInTheForeground()
    : previouslyInTheForeground (callOutsInTheForeground)
{
    callOutsInTheForeground = true;
}

ScopedEditorCallOutsInTheForeground::~ScopedEditorCallOutsInTheForeground()
{
    callOutsInTheForeground = previouslyInTheForeground;
}
