#include "editor/PluginEditor.h"

namespace
{
    constexpr int panelFadeMs = 200;

    // A new fade of a panel replaces one still running on it. Left alone, a closing
    // fade that is overtaken by an opening would, when it ends, hide the panel that
    // has just been opened again.

    /** Fades the panel out through a proxy; the panel itself is hidden at once. A panel
        that is not on screen is only hidden.
    */
    void closePanel (juce::ComponentAnimator& animator, juce::Component& panel)
    {
        animator.cancelAnimation (&panel, false);
        animator.fadeOut (&panel, panelFadeMs);
    }

    /** Shows the panel; it fades in unless it is still fully opaque, which makes its
        very first opening immediate.
    */
    void openPanel (juce::ComponentAnimator& animator, juce::Component& panel)
    {
        animator.cancelAnimation (&panel, false);
        panel.toFront (false);
        panel.setVisible (true);
        animator.fadeIn (&panel, panelFadeMs);
    }
}

//==============================================================================
KivDSPPanelOutsideClickListener::KivDSPPanelOutsideClickListener (PedalsZevraAudioProcessorEditor& editorToWatch)
    : editor (&editorToWatch)
{
}

void KivDSPPanelOutsideClickListener::mouseDown (const juce::MouseEvent& event)
{
    auto* e = editor.getComponent();

    if (e == nullptr || e->destroying || ! e->infoPanel.isVisible())
        return;

    const auto position = event.getEventRelativeTo (e).position;

    if (e->infoPanel.getBounds().toFloat().contains (position)
        || e->panelToggleHitbox.getBounds().toFloat().contains (position))
        return;

    closePanel (e->componentAnimator, e->infoPanel);
    e->refreshZOrder();
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::toggleInfoPanel()
{
    if (infoPanel.isVisible())
        closePanel (componentAnimator, infoPanel);
    else
        openPanel (componentAnimator, infoPanel);

    refreshZOrder();
}

void PedalsZevraAudioProcessorEditor::setExtraPanelVisible (bool show)
{
    extraPanelButton.setButtonText (show ? "-" : "+");

    if (show)
    {
        refreshLimiterButton();
        refreshFilterAndPhaseButtons();
        openPanel (componentAnimator, extraPanel);
        refreshZOrder();
    }
    else
    {
        closePanel (componentAnimator, extraPanel);
    }
}
