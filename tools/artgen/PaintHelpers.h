#pragma once

#include <juce_graphics/juce_graphics.h>

// Small painting tools shared by the artwork: blurred shadows at device resolution,
// deterministic surface textures, metal shading and text turned into paths.
namespace zevra::artwork::paint
{
    // A soft shadow of a shape. The blur is computed at pixelScale device pixels per
    // unit, so shadows stay smooth in a scaled Graphics.
    void softShadow (juce::Graphics&, const juce::Path& shape, juce::Colour, float blurRadius,
                     juce::Point<float> offset, float pixelScale);

    // The shadow that the rim of a recess casts into it.
    void innerShadow (juce::Graphics&, const juce::Path& recess, juce::Colour, float blurRadius,
                      juce::Point<float> offset, float pixelScale);

    enum class Texture
    {
        grain,      // fine speckle: powder coat, plastic
        flake,      // grain with sparse bright flakes: metallic paint
        brushed     // horizontal streaks: brushed metal
    };

    // A texture laid over a shape. The same seed always gives the same pixels.
    void texture (juce::Graphics&, const juce::Path& area, Texture, float strength, juce::int64 seed,
                  float pixelScale);

    // Concentric machining rings on a round metal face (same under any rotation).
    void machinedRings (juce::Graphics&, juce::Point<float> centre, float radius, float strength,
                        juce::int64 seed, float pixelScale);

    // A hexagon nut seen from above, each facet lit from the upper left.
    void hexNut (juce::Graphics&, juce::Point<float> centre, float cornerRadius, float rotation,
                 juce::Colour base);

    // A round chrome part: radial shading with the light from the upper left.
    void chromeDisc (juce::Graphics&, juce::Point<float> centre, float radius, float brightness);

    // Text as a path, its ink centred (or aligned) in the area.
    juce::Path textPath (const juce::Typeface::Ptr&, const juce::String& text, float height,
                         float tracking, juce::Rectangle<float> area, juce::Justification);

    // Screen-printed text with a slight relief: a dark edge below, a faint light edge above.
    void printedText (juce::Graphics&, const juce::Path& text, juce::Colour ink, float relief,
                      float pixelScale);
}
