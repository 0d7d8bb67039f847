#include "editor/PluginEditor.h"

#include <algorithm>

juce::Component* PedalsZevraAudioProcessorEditor::adoptDialogHost (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return nullptr;

    // A browser left open would sit above the veil and keep taking clicks.
    closePresetBrowser();

    auto* raw = host.get();
    dialogHosts.push_back (std::move (host));

    raw->setVisible (true);
    addChildComponent (raw);
    raw->setBounds (getLocalBounds());

    activeDialogHost = raw;
    ++openDialogCount;

    refreshZOrder();

    // Focus needs a window; an editor that is not on screen has none to give.
    if (raw->isShowing())
        raw->grabKeyboardFocus();

    return raw;
}

std::unique_ptr<juce::Component> PedalsZevraAudioProcessorEditor::removeDialogHost (juce::Component* host)
{
    const auto held = std::find_if (dialogHosts.begin(), dialogHosts.end(),
                                    [host] (const auto& candidate) { return candidate.get() == host; });

    if (host == nullptr || held == dialogHosts.end())
        return {};

    // The look-and-feel the dialog installed on its host is a member of the content.
    host->setLookAndFeel (nullptr);
    removeChildComponent (host);

    auto removed = std::move (*held);
    dialogHosts.erase (held);

    if (openDialogCount.fetch_sub (1) <= 1)
        openDialogCount = 0;

    activeDialogHost = dialogHosts.empty() ? nullptr : dialogHosts.back().get();
    refreshZOrder();

    if (auto* next = activeDialogHost.getComponent(); next != nullptr && next->isShowing())
        next->grabKeyboardFocus();

    // Handed back rather than deleted: this runs inside the click or key handling of
    // a component the host owns, and the dialog framework deletes it once that is over.
    return removed;
}

void PedalsZevraAudioProcessorEditor::removeAllDialogHosts()
{
    for (auto& host : dialogHosts)
    {
        host->setLookAndFeel (nullptr);
        removeChildComponent (host.get());
    }

    dialogHosts.clear();
    activeDialogHost = nullptr;
    openDialogCount = 0;
    refreshZOrder();
}
