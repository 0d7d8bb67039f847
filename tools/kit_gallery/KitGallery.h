#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

#include "ui_kit/KitClock.h"

//==============================================================================
/** The gallery window: owns the widgets and look-and-feels that the two halves of
    the kit add, paints a dark background with section captions, and steps the kit
    clock so that hover glides and fades can be shown at chosen moments.
*/
class KitGallery : public juce::Component
{
public:
    KitGallery();
    ~KitGallery() override;

    /** Creates a widget, adds it as a visible child and keeps it for the gallery's life. */
    template <typename WidgetType, typename... Args>
    WidgetType& addWidget (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto widget = std::make_unique<WidgetType> (std::forward<Args> (args)...);
        auto& ref = *widget;
        addAndMakeVisible (ref);
        ref.setBounds (bounds);
        widgets.push_back (std::move (widget));
        return ref;
    }

    /** Keeps a look-and-feel alive until every widget is gone. */
    template <typename LookAndFeelType>
    LookAndFeelType& addLookAndFeel (std::unique_ptr<LookAndFeelType> lnf)
    {
        auto& ref = *lnf;
        lookAndFeels.push_back (std::move (lnf));
        return ref;
    }

    /** A grey caption above a group of widgets. */
    void addCaption (const juce::String& text, juce::Rectangle<int> bounds);

    /** Moves the kit clock on and lets the widgets' timers run, so animations started
        before the call have progressed by that many milliseconds. Animations only
        run while the gallery is on screen (it is when a display is available).
    */
    void advanceTime (juce::uint32 milliseconds);

    void paint (juce::Graphics& g) override;

private:
    ScopedKitClockOverride clock { 100000 };
    std::vector<std::unique_ptr<juce::LookAndFeel>> lookAndFeels;   // outlive the widgets
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitGallery)
};

/** Fonts, panel painter, knobs, look-and-feels and bar buttons. */
void addFontKnobAndButtonSamples (KitGallery& gallery, juce::Rectangle<int> area);

/** Sliders, meters, overlays, toggles, delay control and dialogs. */
void addFaderToggleAndDialogSamples (KitGallery& gallery, juce::Rectangle<int> area);
