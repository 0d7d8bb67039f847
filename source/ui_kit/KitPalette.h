#pragma once

#include <juce_core/juce_core.h>

/** The kit's colours that more than one widget paints with, as 32-bit ARGB values. */
namespace KitPalette
{
    inline constexpr juce::uint32 charcoal   = 0xff2d2d2d;   // filled buttons, fields, meter and delay-box backgrounds
    inline constexpr juce::uint32 graphite   = 0xff4c4c4c;   // plain buttons, hover and drag shades, dialog backdrop
    inline constexpr juce::uint32 ironGrey   = 0xff383838;   // menu rows, scroll-bar tracks
    inline constexpr juce::uint32 nearBlack  = 0xff1c1c1c;   // dark text, knob hover shade
    inline constexpr juce::uint32 cream      = 0xfff2f0e9;   // light text
    inline constexpr juce::uint32 silver     = 0xffe6e7e8;   // light knob face, delay box holding a value
    inline constexpr juce::uint32 accentPink = 0xffd368ac;   // accent fills and outlines
    inline constexpr juce::uint32 faintWhite = 0x33ffffff;   // panel outlines, overlay flashes
}
