#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/KivDialogHost.h"

namespace zevra_test
{
    /** Stands in for the plug-in editor's side of the dialog hosting and counts
        the framework's calls.
    */
    class DialogTestOwner : public juce::Component,
                            public KivDialogHostOwner
    {
    public:
        DialogTestOwner()
        {
            setSize (512, 528);
        }

        juce::Component* adoptDialogHost (std::unique_ptr<juce::Component> host) override
        {
            ++adoptCalls;
            return stack.adopt (std::move (host));
        }

        std::unique_ptr<juce::Component> removeDialogHost (juce::Component* host) override
        {
            ++removeCalls;
            return stack.remove (host);
        }

        juce::Component* topHost() const
        {
            /* The newest host is the last one in the stack, at index getNumOpen() - 1. */
            return stack.getHost (stack.getNumOpen() - 1);
        }

        template <typename ContentType>
        ContentType* topContent() const
        {
            /* Gives null when the top host is not an EmbeddedDialogHost or when its content is not
               of the requested type. Tests can therefore ASSERT_NE on the result before using it. */
            if (auto* host = dynamic_cast<KivDialog::EmbeddedDialogHost*> (topHost()))
                return dynamic_cast<ContentType*> (host->getContent());

            return nullptr;
        }

        KivDialogHostStack stack { *this };
        int adoptCalls = 0;
        int removeCalls = 0;
    };
}
