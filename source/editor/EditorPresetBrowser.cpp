#include "editor/PluginEditor.h"
#include "editor/EditorCallOuts.h"
#include "editor/PresetBrowserContent.h"
#include "ui_kit/KitClock.h"

namespace
{
    // A click on the preset display that closes the browser must not open it again
    // right away, however the framework orders the click and the box's own dismissal.
    constexpr juce::uint32 browserReopenGuardMs = 220;

    constexpr int browserFadeInMs = 150;
    constexpr int anchorOffsetX = -80;
    constexpr int anchorGapY = 6;
    constexpr int hoverResetDelayMs = 1;

    // The framework lays the box out again after it is shown; re-anchoring once right
    // after and once a frame later keeps its top-left where the browser belongs.
    constexpr int reanchorDelaysMs[] = { 1, 16 };
}

//==============================================================================
bool PedalsZevraAudioProcessorEditor::isInsideReopenGuard() const
{
    // The counter wraps every 49.7 days, so the deadline is compared through the time
    // left until it, a difference of unsigned 32-bit readings taken as signed (as the
    // kit's animations do). A plain "counter < deadline" would reopen at once when the
    // deadline itself wrapped, and refuse for days when the counter wraps after it.
    // The upper bound keeps a deadline from long ago (or the 0 of a browser never
    // closed) from counting as half a cycle ahead.
    const auto remaining = (juce::int32) (browserReopenDeadline - kitMillisecondCounter());
    return remaining > 0 && remaining <= (juce::int32) browserReopenGuardMs;
}

void PedalsZevraAudioProcessorEditor::togglePresetBrowser()
{
    if (destroying)
        return;

    if (presetBrowserCallout != nullptr)
    {
        closePresetBrowser();
        browserReopenDeadline = kitMillisecondCounter() + browserReopenGuardMs;
        return;
    }

    if (isInsideReopenGuard())
        return;

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    juce::MessageManager::callAsync ([editor]
    {
        if (editor == nullptr || editor->destroying || editor->presetBrowserCallout != nullptr
            || editor->isInsideReopenGuard())
            return;

        editor->openPresetBrowser();
    });
}

void PedalsZevraAudioProcessorEditor::openPresetBrowser()
{
    if (destroying)
        return;

    if (! presetsScanned)
        rescanPresets();

    closeStateMenu();

    const auto activePath = slotPresetPath[activeSlot];
    auto rows = buildPresetRows (buildPresetGroups(), activePath);
    const auto deleteEnabled = ! isFactoryPresetPath (activePath);
    const auto numVisible = (int) ZevraPresetCalloutContent::selectVisibleRows (rows, expandedFolders).size();

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    auto dismissBrowser = [editor]
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (editor->presetBrowserCallout.getComponent()))
            box->dismiss();
    };

    auto content = std::make_unique<ZevraPresetCalloutContent> (
        std::move (rows),
        [editor] (const juce::String& path)
        {
            if (editor != nullptr)
                editor->loadPresetByName (path);
        },
        [editor, dismissBrowser]
        {
            if (editor == nullptr)
                return;

            dismissBrowser();
            editor->showSavePresetDialog();
        },
        [editor, dismissBrowser]
        {
            if (editor == nullptr)
                return;

            dismissBrowser();
            editor->confirmDeletePreset();
        },
        deleteEnabled,
        &expandedFolders);

    setMenuHoverLock (true);

    for (auto* button : { &previousPresetButton, &presetDisplay, &nextPresetButton })
        button->animateHoverTo (1.0f);

    const auto ax = previousPresetButton.getX() + anchorOffsetX;
    const auto by = presetDisplay.getBottom();
    const juce::Point<int> anchor (ax, by + anchorGapY);

    const auto width = ZevraPresetCalloutContent::contentWidth;
    const auto height = ZevraPresetCalloutContent::heightForRows (numVisible);
    content->setSize (width, height);

    juce::Component::SafePointer<ZevraPresetCalloutContent> safeContent (content.get());
    auto& box = launchEditorCallOut (std::move (content), { ax, by, width, 1 }, this);

    if (&box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());

    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (width, height);

    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);

    auto placeAtAnchor = [editor, safeBox, safeContent, anchor]
    {
        if (editor == nullptr || safeBox == nullptr)
            return;

        auto* parent = safeBox->getParentComponent();
        const auto position = parent != nullptr ? parent->getLocalPoint (editor.getComponent(), anchor)
                                                : editor->localPointToGlobal (anchor);
        safeBox->setTopLeftPosition (position);

        if (safeContent != nullptr)
            safeContent->setAnchorPosition (position);
    };

    placeAtAnchor();

    for (auto delayMs : reanchorDelaysMs)
        juce::Timer::callAfterDelay (delayMs, placeAtAnchor);

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, browserFadeInMs);

    presetBrowserCallout = &box;
    refreshZOrder();
}

void PedalsZevraAudioProcessorEditor::closePresetBrowser()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        presetBrowserCallout = nullptr;
        return;
    }

    auto* box = dynamic_cast<juce::CallOutBox*> (presetBrowserCallout.getComponent());
    presetBrowserCallout = nullptr;

    // With no box open there is no lock to release and no hover to settle.
    if (box == nullptr)
        return;

    juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
    box->removeComponentListener (this);
    box->setLookAndFeel (nullptr);
    box->dismiss();

    setMenuHoverLock (false);

    // A window on its way out has no hover to settle; a timer posted now could
    // outlive the message loop and never run.
    if (destroying)
        return;

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    juce::Timer::callAfterDelay (hoverResetDelayMs, [editor]
    {
        if (editor != nullptr)
            editor->resetPresetBarHover();
    });
}
