#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** The look of a floating surface (info panel, dialogs, preset browser). */
struct PanelStyle
{
    juce::Colour shadow1Colour { 0x00000000 };  // wide shadow
    int shadow1Blur = 52;
    float shadow1Spread = 8.0f;
    float shadow1OffsetY = 16.0f;

    juce::Colour shadow2Colour { 0x00000000 };  // close shadow
    int shadow2Blur = 28;
    float shadow2Spread = 2.0f;
    float shadow2OffsetY = 3.0f;

    juce::Colour topColour { 0x00000000 };      // body gradient, top edge
    juce::Colour bottomColour { 0x00000000 };   // body gradient, bottom edge
    juce::Colour outlineColour { 0x00000000 };
    juce::Colour highlightColour { 0x00000000 }; // top band, fading downwards
    juce::Colour shadeColour { 0x00000000 };     // bottom band, growing downwards

    float cornerRadius = 18.0f;
    float outlineThickness = 1.0f;
};

/** The standard dark panel. */
PanelStyle makeDefaultPanelStyle();

/** A panel tinted from a base colour (the preset browser passes KitPalette::graphite). */
PanelStyle makeCalloutPanelStyle (juce::Colour base);

/** Paints a panel into bounds: shadows, gradient body, highlight and shade bands and
    outline, all clipped to the rounded rectangle. The Graphics state is unchanged
    afterwards.
*/
void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style);

/** One soft shadow of a rounded rectangle, grown by spread on every side and moved
    down by offsetY. A colour with alpha 0 draws nothing.
*/
void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                     juce::Colour colour, int blur, float spread, float offsetY);

/** The blurred shadow picture of a w x h rounded rectangle (plus its padding on every
    side), rendered once per distinct size, radius, blur and colour and kept until
    JUCE shuts down. The reference stays valid until then: the cache only grows.
    Message thread only.
*/
const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius,
                                         juce::Colour colour, int blur);

/** Renders a shadow picture without the cache: the rounded rectangle in colour on a
    transparent image padded by max (6, 2 * blur + 6) pixels, then stack-blurred.
*/
juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur);

/** Number of shadow pictures rendered and kept so far. */
size_t getShadowImageCacheSize();

/** In-place Stack Blur of an image of the named pixel format; radius is clamped to 2..254. */
void stackBlurARGB (juce::Image& image, int radius);
void stackBlurRGB (juce::Image& image, int radius);
void stackBlurSingleChannel (juce::Image& image, int radius);
