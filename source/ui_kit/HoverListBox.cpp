/*
 * Tracks which row is under the mouse: a watcher registered on the viewport's view forwards moves,
 * drags and exits, which are turned into a row index, and only rows whose hover state changed get
 * repainted. Each resize moves the watcher if the viewport's view is no longer the one watched.
 */
#include "ui_kit/HoverListBox.h"

namespace KivDialog
{
HoverListBox::HoverListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : juce::ListBox (listName, listModel)
{
    if (auto* view = getCurrentView())
    {
        view->addMouseListener (&viewWatcher, true);
        listenedView = view;
    }
}

HoverListBox::~HoverListBox()
{
    // listenedView is a weak reference, so a view that was already deleted gives null here and is
    // skipped.
    if (auto* view = listenedView.get())
        view->removeMouseListener (&viewWatcher);

    listenedView = nullptr;
}

juce::Component* HoverListBox::getCurrentView() const
{
    if (auto* listViewport = getViewport())
        return listViewport->getViewedComponent();

    return nullptr;
}

void HoverListBox::resized()
{
    juce::ListBox::resized();
    reattachMouseListener();
}

void HoverListBox::reattachMouseListener()
{
    auto* view = getCurrentView();

    if (view == nullptr)
        return;

    auto* previous = listenedView.get();

    // An unchanged view keeps its single registration, so repeated resizes do not remove and
    // re-add the watcher.
    if (previous == view)
        return;

    if (previous != nullptr)
        previous->removeMouseListener (&viewWatcher);

    view->addMouseListener (&viewWatcher, true);
    listenedView = view;
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    updateHoveredRow (e);
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    updateHoveredRow (e);
}

void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    clearHoveredRow();
}

void HoverListBox::updateHoveredRow (const juce::MouseEvent& e)
{
    // Events arrive from nested row components, so the position is converted to list-box
    // coordinates first; the framework returns -1 when no row is there.
    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto row = getRowContainingPosition (p.x, p.y);

    if (row == hoveredRow)
        return;

    const auto old = hoveredRow;
    hoveredRow = row;

    // The old row is repainted to drop its highlight and the new one to gain it; -1 on either side
    // means there is nothing to repaint.
    if (old >= 0)
        repaintRow (old);

    if (row >= 0)
        repaintRow (row);
}

void HoverListBox::clearHoveredRow()
{
    if (hoveredRow == -1)
        return;

    const auto old = hoveredRow;
    hoveredRow = -1;

    if (old >= 0)
        repaintRow (old);
}
}
