/*
 * Fixed ARGB colours for the editor; being const at namespace scope, each one has internal
 * linkage, so every file that includes this header holds its own copy.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours the editor gives its buttons and flashes. */
namespace EditorColours
{
    const juce::Colour dark        { 0xff2d2d2d };
    const juce::Colour light       { 0xffe6e7e8 };
    const juce::Colour white       { 0xffffffff };
    const juce::Colour black       { 0xff000000 };
    const juce::Colour greyText    { 0xff8e8e8e };
    const juce::Colour dimmedDark  { 0x8c2d2d2d };
    const juce::Colour slotFlash   { 0xffb84444 };
    const juce::Colour accent      { 0xffd368ac };
}
