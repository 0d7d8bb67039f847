#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui_kit/KivDialogHost.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zevra_test
{
    /** Stands in for the plug-in editor's side of the dialog hosting: owns the
        adopted hosts in order, keeps the newest on top and counts them.
    */
    class DialogTestOwner : public juce::Component,
                            public KivDialogHostOwner
    {
    public:
        DialogTestOwner()
        {
            setSize (512, 528);
        }

        ~DialogTestOwner() override
        {
            for (auto& host : hosts)
                removeChildComponent (host.get());

            hosts.clear();
        }

        juce::Component* adoptDialogHost (std::unique_ptr<juce::Component> host) override
        {
            if (host == nullptr)
                return nullptr;

            auto* raw = host.get();
            hosts.push_back (std::move (host));
            raw->setVisible (true);
            addChildComponent (raw);
            raw->setBounds (getLocalBounds());
            activeHost = raw;
            ++openCount;
            ++adoptCalls;
            raw->toFront (true);
            grabFocusIfShowing (*raw);
            return raw;
        }

        std::unique_ptr<juce::Component> removeDialogHost (juce::Component* host) override
        {
            ++removeCalls;
            const auto it = std::find_if (hosts.begin(), hosts.end(), [host] (const auto& h) { return h.get() == host; });

            if (host == nullptr || it == hosts.end())
                return {};

            host->setLookAndFeel (nullptr);
            removeChildComponent (host);
            auto owned = std::move (*it);
            hosts.erase (it);
            openCount = std::max (0, openCount - 1);
            activeHost = hosts.empty() ? nullptr : hosts.back().get();

            if (activeHost != nullptr)
            {
                activeHost->toFront (true);
                grabFocusIfShowing (*activeHost);
            }

            return owned;
        }

        static void grabFocusIfShowing (juce::Component& c)
        {
            if (c.isShowing())
                c.grabKeyboardFocus();
        }

        juce::Component* topHost() const
        {
            return hosts.empty() ? nullptr : hosts.back().get();
        }

        template <typename ContentType>
        ContentType* topContent() const
        {
            if (auto* host = dynamic_cast<KivDialog::EmbeddedDialogHost*> (topHost()))
                return dynamic_cast<ContentType*> (host->getContent());

            return nullptr;
        }

        std::vector<std::unique_ptr<juce::Component>> hosts;
        juce::Component::SafePointer<juce::Component> activeHost;
        int openCount = 0;
        int adoptCalls = 0;
        int removeCalls = 0;
    };
}
