/*
 * Adds just a caption to the given area, taken from its top.
 */
#include "KitGallery.h"

void addSecondHalfWidgets (KitGallery& gallery, juce::Rectangle<int> area)
{
    juce::ignoreUnused (gallery);
    gallery.addCaption ("Second half of the kit", area.removeFromTop (18));
}
