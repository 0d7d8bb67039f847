#pragma once

#include "EditorFixture.h"
#include "../ui_kit_widgets/WidgetTestSupport.h"

#include "editor/KivStateMenu.h"
#include "editor/SlotStateClipboard.h"

namespace zevra_test
{
    /** Empties the process-wide slot store, so a test starts as a fresh process does. */
    inline void clearSlotStateClipboard()
    {
        auto& clipboard = getSlotStateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        clipboard.state.reset();
        clipboard.presetName.clear();
        clipboard.dirty = clipboard.baselineValid = false;
        clipboard.baseline.clear();
    }

    /** The menu inside the editor's open state-menu callout, or nullptr. */
    inline KivStateMenu* openStateMenuOf (PedalsZevraAudioProcessorEditor& e)
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (e.stateMenuCallout.getComponent()))
            for (auto* child : box->getChildren())
                if (auto* menu = dynamic_cast<KivStateMenu*> (child))
                    return menu;

        return nullptr;
    }

    /** Right-clicks "A" (slot 0) or "B" (slot 1) and returns the menu that opened. */
    inline KivStateMenu* rightClickSlot (PedalsZevraAudioProcessorEditor& e, int slot)
    {
        auto& button = slot == 0 ? e.slotAButton : e.slotBButton;
        const juce::Point<float> centre (10.0f, 10.0f);
        button.mouseDown (mouseEventAt (button, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        button.mouseUp (mouseEventAt (button, centre, {}));
        return openStateMenuOf (e);
    }

    /** A click on a button as the framework delivers it, posted and then run. */
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (10);
    }

    /** The tracked parameters' normalised values, in the processor's tracked order. */
    inline std::vector<float> trackedValues (PedalsZevraAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* id : kTrackedParameterIds)
            values.push_back (p.getValueTreeState().getParameter (id)->getValue());
        return values;
    }

    /** The editor fixture with an empty slot store; menus left open are closed and
        their callouts deleted before the next test.
    */
    class StateMenuFixture : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            clearSlotStateClipboard();
            EditorFixture::SetUp();
        }

        void TearDown() override
        {
            EditorFixture::TearDown();
            pumpMessages (50);
            clearSlotStateClipboard();
        }
    };
}
