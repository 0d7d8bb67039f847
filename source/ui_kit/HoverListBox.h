#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KivDialog
{
    //==============================================================================
    /** A list box that knows which row is under the mouse, so that its model can
        paint a hover highlight (the preset browser's list).

        The rows are child components inside the list's viewport, so the list box
        watches the viewport's view and everything nested in it for moves, drags
        and exits, turns each move into a row index and repaints only the rows
        whose hover state changed. Clicks, selection and the wheel stay the
        framework list box's own. Message thread only.
    */
    class HoverListBox : public juce::ListBox
    {
    public:
        HoverListBox (const juce::String& listName, juce::ListBoxModel* listModel);
        ~HoverListBox() override;

        /** The row under the mouse, or -1. Already up to date when a row's repaint arrives. */
        int getHoveredRow() const noexcept          { return hoveredRow; }

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void resized() override;

        void updateHoveredRow (const juce::MouseEvent&);
        void reattachMouseListener();

    private:
        /** Only moves, drags and exits of the view reach the list box through this.
            Registering the list box itself would also hand it every press and
            release over a row, and its release handling reports those to the
            model as clicks on the empty background.
        */
        struct ViewWatcher : public juce::MouseListener
        {
            explicit ViewWatcher (HoverListBox& o) : owner (o) {}

            void mouseMove (const juce::MouseEvent& e) override     { owner.updateHoveredRow (e); }
            void mouseDrag (const juce::MouseEvent& e) override     { owner.updateHoveredRow (e); }
            void mouseExit (const juce::MouseEvent&) override       { owner.clearHoveredRow(); }

            HoverListBox& owner;
        };

        void clearHoveredRow();
        juce::Component* getCurrentView() const;

        ViewWatcher viewWatcher { *this };
        juce::WeakReference<juce::Component> listenedView;
        int hoveredRow = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverListBox)
    };
}
