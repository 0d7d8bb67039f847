/*
 * Draws the pedal's hardware with the paint helpers at window coordinates taken from layout.
 * renderArea gives each picture its own ARGB image of one window rectangle at pixelScale, using
 * windowToImage. Each render function returns one such picture: the drive knob, a separate 64-unit
 * white knob, the lit LED, the toggle in its first position and the pressed footswitch. drawKnob
 * builds a knob from skirt to cap in back-to-front order, and each later layer covers the middle
 * of the earlier ones.
 */
#include "ArtworkPainter.h"
#include "PaintHelpers.h"

// The pedal's hardware: knobs, the mode toggle, the footswitch and the LED. The
// toggle, footswitch and LED are drawn by the same functions into the background
// (resting state) and into their own pictures (the other state), at the same window
// coordinates, so the two always coincide.
namespace zevra::artwork
{
namespace
{
    // Colours for skirt, knurl, pointer and cap. ringStrength is passed on as the strength of the
    // machined rings on the cap face.
    struct KnobStyle
    {
        juce::Colour skirtInner, skirtOuter, knurl, pointer;
        juce::Colour capCentre, capEdge, capLine;
        float ringStrength;
    };

    // The knob pictures are turned about their centre when drawn, so all shading here is
    // round (the same at every angle); only the pointers mark a direction: 12 o'clock.
    void drawKnob (juce::Graphics& g, juce::Point<float> c, float radius, const KnobStyle& style, juce::int64 seed)
    {
        // All the parts are circles about the same centre, which keeps the shading the same at
        // every angle.
        auto circle = [c] (float r) { return juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c); };

        // Skirt.
        juce::ColourGradient skirt (style.skirtInner, c, style.skirtOuter, c.translated (radius, 0.0f), true);
        // Inner colour held flat to 72% of the radius, then fading to the outer colour at the rim.
        skirt.addColour (0.72, style.skirtInner);
        g.setGradientFill (skirt);
        g.fillEllipse (circle (radius));

        // Knurled edge of the skirt.
        const int ridges = 60;
        for (int i = 0; i < ridges; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
            // Each ridge spans pi/60 radians, half the 2pi/60 spacing, so ridges and gaps are
            // equal. Each fills from 0.84 to 1 of a radius slightly inside the skirt.
            const float half = juce::MathConstants<float>::pi / (float) ridges * 0.5f;
            juce::Path ridge;
            ridge.addPieSegment (circle (radius * 0.985f), a - half, a + half, 0.84f);
            g.setColour (style.knurl);
            g.fillPath (ridge);
        }

        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawEllipse (circle (radius * 0.955f), radius * 0.02f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (circle (radius - 0.35f), 0.7f);

        // Pointer line on the skirt.
        g.setColour (style.pointer);
        // Negative y is up, so the line runs from 0.68 to 0.95 of the radius at 12 o'clock.
        g.drawLine ({ c.translated (0.0f, -radius * 0.68f), c.translated (0.0f, -radius * 0.95f) }, radius * 0.075f);

        // The cap stands on the skirt and shades it all round.
        paint::softShadow (g, [&] { juce::Path p; p.addEllipse (circle (radius * 0.62f)); return p; }(),
                           juce::Colours::black.withAlpha (0.55f), radius * 0.08f, {}, pixelScale);

        // The cap wall is the 0.62 to 0.56 ring that remains once the face is drawn over it.
        juce::ColourGradient wall (style.capEdge.darker (0.5f), c, style.capEdge.darker (0.9f), c.translated (radius * 0.62f, 0.0f), true);
        wall.addColour (0.9, style.capEdge.darker (0.3f));
        g.setGradientFill (wall);
        g.fillEllipse (circle (radius * 0.62f));

        // Cap face.
        // Lit from straight above: a bright band part-way out, as on a satin dome.
        const auto capMid = style.capCentre.interpolatedWith (style.capEdge, 0.3f);
        // Stops: capMid at the centre, capCentre at half radius (the bright band), capMid again at
        // 0.8, capEdge at the rim.
        juce::ColourGradient face (capMid, c, style.capEdge, c.translated (radius * 0.56f, 0.0f), true);
        face.addColour (0.5, style.capCentre);
        face.addColour (0.8, capMid);
        g.setGradientFill (face);
        g.fillEllipse (circle (radius * 0.56f));
        // Each knob passes its own seed, so the two knobs get different ring patterns, but each
        // repeats on every run.
        paint::machinedRings (g, c, radius * 0.56f, style.ringStrength, seed, pixelScale);

        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawEllipse (circle (radius * 0.55f), radius * 0.018f);

        // Engraved line on the cap: dark groove with a lit lower edge.
        const juce::Line<float> groove (c.translated (0.0f, -radius * 0.14f), c.translated (0.0f, -radius * 0.48f));
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        // Negative shortening lengthens the line by 0.2 at each end. The wider light stroke goes
        // under the narrower dark one, so only a thin lit rim remains round the groove.
        g.drawLine (groove.withShortenedStart (-0.2f).withShortenedEnd (-0.2f), radius * 0.085f);
        g.setColour (style.capLine);
        g.drawLine (groove, radius * 0.06f);
    }

    juce::Image renderArea (juce::Rectangle<int> windowArea, const std::function<void (juce::Graphics&)>& draw)
    {
        // Image size is the window size times pixelScale, rounded. The 64 x 64 white-knob area at
        // a scale of 2 gives 128 x 128.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) windowArea.getWidth() * pixelScale),
                           juce::roundToInt ((float) windowArea.getHeight() * pixelScale), true);
        juce::Graphics g (image);
        // After this transform the draw callback works in plain window coordinates.
        g.addTransform (windowToImage (windowArea));
        draw (g);
        return image;
    }

    juce::Path circlePath (juce::Point<float> c, float r)
    {
        juce::Path p;
        p.addEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c));
        return p;
    }

    // A soft round highlight, brightest at its centre.
    void glint (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
    {
        // The gradient reaches zero at the area's right edge, so the filled ellipse fades out
        // before its rim.
        juce::ColourGradient light (juce::Colours::white.withAlpha (alpha), area.getCentre(),
                                    juce::Colours::white.withAlpha (0.0f), { area.getRight(), area.getCentreY() }, true);
        g.setGradientFill (light);
        g.fillEllipse (area);
    }
}

juce::AffineTransform windowToImage (juce::Rectangle<int> windowArea)
{
    // Shifts first and then scales, so window (x, y) maps to ((x - X) * s, (y - Y) * s), the
    // inverse of the pictures' placement.
    return juce::AffineTransform::translation ((float) -windowArea.getX(), (float) -windowArea.getY()).scaled (pixelScale);
}

void drawModeSwitch (juce::Graphics& g, int position)
{
    const auto c = layout::modeSwitch.toFloat().getCentre();

    // Recessed well that the lever swings in.
    juce::Path well;
    // A corner radius of half the 22-unit height makes both ends full semicircles.
    well.addRoundedRectangle (juce::Rectangle<float> (42.0f, 22.0f).withCentre (c), 11.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a0a0c), c.x, c.y - 11.0f,
                                             juce::Colour (0xff202024), c.x, c.y + 11.0f, false));
    g.fillPath (well);
    // The shadow is offset downwards, so the well's upper rim shades the floor beneath it.
    paint::innerShadow (g, well, juce::Colours::black.withAlpha (0.9f), 3.0f, { 0.0f, 1.6f }, pixelScale);
    // The stroke fades from clear at the centre line to 22% white at the bottom, lighting only the
    // lower lip of the well.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), c.x, c.y,
                                             juce::Colours::white.withAlpha (0.22f), c.x, c.y + 11.0f, false));
    g.strokePath (well, juce::PathStrokeType (0.8f));

    // Nut and bushing.
    paint::hexNut (g, c, 8.6f, juce::MathConstants<float>::pi / 6.0f, juce::Colour (0xff8d9098));
    paint::chromeDisc (g, c, 5.4f, 0.95f);
    g.setColour (juce::Colour (0xff060607));
    g.fillEllipse (juce::Rectangle<float> (6.6f, 6.6f).withCentre (c));

    // Bat lever, tilted towards its label.
    const float dir = position == 0 ? -1.0f : 1.0f;
    const auto tip = c.translated (dir * 14.0f, 0.0f);
    // The lever tapers from 5 units wide at the pivot to 3.8 at the tip.
    juce::Path lever;
    lever.startNewSubPath (c.translated (0.0f, -2.5f));
    lever.lineTo (tip.translated (0.0f, -1.9f));
    lever.lineTo (tip.translated (0.0f, 1.9f));
    lever.lineTo (c.translated (0.0f, 2.5f));
    lever.closeSubPath();

    auto ball = circlePath (tip, 3.5f);
    juce::Path leverAndBall (lever);
    leverAndBall.addPath (ball);

    {
        // Clipping to the well lets the lever's shadow fall only on the well floor, never on the
        // panel around it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (well);
        paint::softShadow (g, leverAndBall, juce::Colours::black.withAlpha (0.7f), 2.4f, { 0.0f, 2.4f }, pixelScale);
    }

    // A vertical gradient across the lever's 5-unit thickness, light on top and dark below, reads
    // as a rounded bar.
    juce::ColourGradient bar (juce::Colour (0xfff7f7f9), c.x, c.y - 2.5f, juce::Colour (0xff4e5058), c.x, c.y + 2.5f, false);
    bar.addColour (0.3, juce::Colour (0xffe0e2e8));
    bar.addColour (0.6, juce::Colour (0xff9a9ca4));
    g.setGradientFill (bar);
    g.fillPath (lever);
    // Drawn after the lever so the pivot covers the lever's root.
    paint::chromeDisc (g, c, 2.6f, 0.9f);   // pivot

    paint::chromeDisc (g, tip, 3.5f, 1.0f);
    glint (g, juce::Rectangle<float> (2.6f, 1.8f).withCentre (tip.translated (-0.9f, -1.2f)), 0.9f);
}

void drawFootswitch (juce::Graphics& g, bool pressed)
{
    const auto c = layout::footswitch.toFloat().getCentre();

    // Rotation 0 puts the nut's corners at left and right.
    paint::hexNut (g, c, 21.0f, 0.0f, juce::Colour (0xff8a8d95));
    paint::chromeDisc (g, c, 16.0f, 0.92f);
    // A fixed seed gives identical rings in the background and in the pressed picture, where the
    // same collar is drawn again.
    paint::machinedRings (g, c, 16.0f, 0.09f, 77, pixelScale);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The 32-unit circle outlines the 16-unit chrome collar.
    g.drawEllipse (juce::Rectangle<float> (32.0f, 32.0f).withCentre (c), 0.6f);

    // The plunger sits in a dark opening; pressed, it sinks deeper and catches less light.
    auto opening = circlePath (c, 12.9f);
    g.setColour (juce::Colour (0xff0d0d0f));
    g.fillPath (opening);

    // Unpressed, the cap leaves a 1-unit dark gap inside the 12.9-unit opening. Pressed, it
    // shrinks to 11, drops by 0.5 and leaves a wider gap.
    const float capRadius = pressed ? 11.0f : 11.9f;
    const auto capCentre = c.translated (0.0f, pressed ? 0.5f : 0.0f);
    const auto cap = circlePath (capCentre, capRadius);

    {
        // The cap's shadow stays inside the dark opening. Pressed, it is lighter and nearer to the
        // cap, because the cap sits lower.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (opening);
        paint::softShadow (g, cap, juce::Colours::black.withAlpha (pressed ? 0.5f : 0.8f), 1.6f,
                           { 0.0f, pressed ? 0.5f : 1.4f }, pixelScale);
    }

    // Pressed, the lower brightness and the weaker glint and darker outline below all read as less
    // light reaching the sunken cap.
    paint::chromeDisc (g, capCentre, capRadius, pressed ? 0.74f : 1.0f);
    glint (g, juce::Rectangle<float> (capRadius * 1.0f, capRadius * 0.62f).withCentre (capCentre.translated (-capRadius * 0.28f, -capRadius * 0.42f)),
           pressed ? 0.35f : 0.85f);
    g.setColour (juce::Colours::black.withAlpha (pressed ? 0.55f : 0.35f));
    g.drawEllipse (juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre (capCentre), 0.5f);
}

void drawLed (juce::Graphics& g, bool lit)
{
    const auto c = layout::led.toFloat().getCentre();
    const juce::Colour red (0xffff2d55);

    if (lit)
    {
        // Radial glow reaching zero at 38 units, just inside the 39-unit radius of the filled
        // circle, so it shows no hard edge.
        juce::ColourGradient glow (red.withAlpha (0.6f), c, red.withAlpha (0.0f), c.translated (38.0f, 0.0f), true);
        glow.addColour (0.12, red.withAlpha (0.42f));
        glow.addColour (0.35, red.withAlpha (0.14f));
        glow.addColour (0.65, red.withAlpha (0.04f));
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (78.0f, 78.0f).withCentre (c));
    }

    // Chrome bezel and its dark seat.
    paint::chromeDisc (g, c, 9.0f, 0.95f);
    // The outline matches the 9-unit bezel, and the dark seat (radius 6.9) sits just outside the
    // 6-unit lens.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (c), 0.5f);
    g.setColour (juce::Colour (0xff0a0a0b));
    g.fillEllipse (juce::Rectangle<float> (13.8f, 13.8f).withCentre (c));

    // Lens.
    const auto lensArea = juce::Rectangle<float> (12.0f, 12.0f).withCentre (c);
    // The hot spot is shifted up-left to match the light direction of the other parts.
    const auto hot = c.translated (-0.8f, -1.0f);

    if (lit)
    {
        juce::ColourGradient lens (juce::Colour (0xfffff2f5), hot, juce::Colour (0xffb00a33), c.translated (6.5f, 0.0f), true);
        lens.addColour (0.25, juce::Colour (0xffff7d95));
        lens.addColour (0.7, juce::Colour (0xfff0164a));
        g.setGradientFill (lens);
    }
    else
    {
        juce::ColourGradient lens (juce::Colour (0xff6e1a2a), hot, juce::Colour (0xff180308), c.translated (6.5f, 0.0f), true);
        lens.addColour (0.55, juce::Colour (0xff3c0913));
        g.setGradientFill (lens);
    }

    g.fillEllipse (lensArea);
    glint (g, juce::Rectangle<float> (3.6f, 2.4f).withCentre (c.translated (-2.0f, -2.5f)), lit ? 0.85f : 0.6f);

    if (lit)
    {
        // Light spilling onto the bezel.
        juce::ColourGradient spill (red.withAlpha (0.0f), c, red.withAlpha (0.0f), c.translated (12.0f, 0.0f), true);
        spill.addColour (0.5, red.withAlpha (0.45f));
        g.setGradientFill (spill);
        g.fillEllipse (juce::Rectangle<float> (24.0f, 24.0f).withCentre (c));
    }
}

juce::Image renderPedalKnob()
{
    const KnobStyle style { juce::Colour (0xff2a2a2f), juce::Colour (0xff0b0b0d), juce::Colours::black.withAlpha (0.35f),
                            juce::Colour (0xfff6f0e4), juce::Colour (0xffe2e3e7), juce::Colour (0xff6c6f78),
                            juce::Colour (0xff222226), 0.035f };

    // The knob is drawn at the drive knob's layout centre, so the picture's centre is the point it
    // turns about.
    return renderArea (layout::driveKnob, [&] (juce::Graphics& g)
    {
        drawKnob (g, layout::driveKnob.toFloat().getCentre(), 37.5f, style, 11);
    });
}

juce::Image renderWhiteKnob()
{
    const KnobStyle style { juce::Colour (0xfff3f1ec), juce::Colour (0xffb9b5ac), juce::Colours::black.withAlpha (0.10f),
                            juce::Colour (0xff1f1f23), juce::Colour (0xffffffff), juce::Colour (0xffd9d6cf),
                            juce::Colour (0xff2b2b30), 0.012f };
    // The white knob has its own area at the origin rather than a layout position. Radius 30
    // leaves a 2-unit margin inside the 64 units.
    const juce::Rectangle<int> area (0, 0, 64, 64);

    return renderArea (area, [&] (juce::Graphics& g)
    {
        drawKnob (g, area.toFloat().getCentre(), 30.0f, style, 12);
    });
}

juce::Image renderLitLed()
{
    // Only the lit state gets a picture; the other states below likewise get one picture each.
    return renderArea (layout::led, [] (juce::Graphics& g) { drawLed (g, true); });
}

juce::Image renderModeSwitchFirstPosition()
{
    return renderArea (layout::modeSwitch, [] (juce::Graphics& g) { drawModeSwitch (g, 0); });
}

juce::Image renderPressedFootswitch()
{
    return renderArea (layout::footswitch, [] (juce::Graphics& g) { drawFootswitch (g, true); });
}
}
