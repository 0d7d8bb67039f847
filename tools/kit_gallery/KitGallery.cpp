#include "KitGallery.h"
#include "MessageLoop.h"

#include "ui_kit/KivFonts.h"

KitGallery::KitGallery()
{
    setOpaque (true);
}

KitGallery::~KitGallery()
{
    // Children first: some of them still point at the look-and-feels.
    for (auto& widget : widgets)
        widget->setLookAndFeel (nullptr);

    removeAllChildren();
    widgets.clear();
    lookAndFeels.clear();
}

void KitGallery::addCaption (const juce::String& text, juce::Rectangle<int> bounds)
{
    captions.emplace_back (text, bounds);
    repaint();
}

void KitGallery::advanceTime (juce::uint32 milliseconds)
{
    clock.advance (milliseconds);

    // Long enough for every running 16 or 33 ms timer to fire at least once.
    zevra_test::runMessageLoopFor (100);
}

void KitGallery::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202024));

    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (makeMontserratBoldFont (13.0f));

    for (const auto& [text, bounds] : captions)
        g.drawText (text, bounds, juce::Justification::centredLeft, true);
}
