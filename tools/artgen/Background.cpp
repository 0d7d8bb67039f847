/*
 * Builds the 1024 x 1056 picture through a single Graphics whose transform scales by pixelScale,
 * so every helper below measures in window coordinates. renderBackground paints back to front:
 * backdrop, fader slots, enclosure with its shadows and screws, knob scales, switch legends,
 * divider, LED and footswitch, wordmark, and the top bar last, so that its cast shadow lies over
 * everything beneath. The LED, footswitch and switch come from drawLed, drawFootswitch and
 * drawModeSwitch, the same functions that draw their overlay images. renderAll only calls it with
 * complete typefaces.
 */
#include "ArtworkPainter.h"
#include "PaintHelpers.h"

// The editor background: everything that no widget paints. The widgets that sit on
// it (top-bar buttons, faders and meters, knobs, switches, LED) are drawn by the
// plug-in; this picture gives them their surroundings: the top bar with the preset
// tray and the maker mark, the fader slots with their scales, and the pedal itself
// with legends, knob scales and shadows, the toggle in its second position, the unlit
// LED, the footswitch at rest and the wordmark.
namespace zevra::artwork
{
namespace
{
    const juce::Colour ink (0xfff4ebdc);          // screen-print cream
    const juce::Colour accent (0xffd368ac);       // the plug-in's accent pink
    // Spans x 124 to 388, which leaves 124 on either side of the 512-wide window, so the pedal is
    // centred horizontally.
    const juce::Rectangle<float> enclosure (124.0f, 80.0f, 264.0f, 428.0f);
    constexpr float enclosureCorner = 22.0f;
    // The knob shadows below use this radius so that the plug-in's knob lands exactly on them.
    constexpr float knobRadius = 37.5f;           // as drawn in the knob picture

    juce::Path roundedRect (juce::Rectangle<float> r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        return p;
    }

    juce::Path circle (juce::Point<float> c, float r)
    {
        juce::Path p;
        p.addEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c));
        return p;
    }

    void paintBackdrop (juce::Graphics& g)
    {
        const auto window = layout::window.toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff242428), 0.0f, 64.0f,
                                                 juce::Colour (0xff18181a), 0.0f, window.getBottom(), false));
        g.fillRect (window);
        // texture takes a path; a corner of 0 turns the window into a plain rectangle path.
        paint::texture (g, roundedRect (window, 0.0f), paint::Texture::grain, 0.035f, 1, pixelScale);

        // A radial gradient centred at (256, 300) whose edge point (0, 560) is about 365 px away.
        // The stop at 0.55 keeps roughly the inner 200 px clear, so only the corners darken, up to
        // 0.45 black.
        juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), 256.0f, 300.0f,
                                       juce::Colours::black.withAlpha (0.45f), 0.0f, 560.0f, true);
        vignette.addColour (0.55, juce::Colours::black.withAlpha (0.0f));
        g.setGradientFill (vignette);
        g.fillRect (window);
    }

    void paintMakerMark (juce::Graphics& g, const Typefaces& fonts)
    {
        // "kiv" in cream and "DSP" in the accent colour, on one baseline.
        juce::Font font (fonts.montserratBold);
        font.setHeight (23.0f);
        font.setExtraKerningFactor (0.02f);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "kivDSP", 0.0f, 0.0f);

        juce::Path maker, dsp;
        // The first three glyphs (one per character) form the cream part, and the rest form the
        // accent part.
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            glyphs.getGlyph (i).createPath (i < 3 ? maker : dsp);

        juce::Path whole (maker);
        whole.addPath (dsp);
        // Centring uses the bounds of the ink, not the font metrics, so the visible letters sit in
        // the middle of the panel toggle reduced to x 26 to 118. Both paths get the same move,
        // which keeps them on one baseline.
        const auto inkBounds = whole.getBounds();
        const auto area = layout::panelToggle.toFloat().reduced (10.0f, 0.0f);
        const auto placed = juce::Justification (juce::Justification::centred).appliedToRectangle (inkBounds, area);
        const auto move = juce::AffineTransform::translation (placed.getX() - inkBounds.getX(), placed.getY() - inkBounds.getY());
        maker.applyTransform (move);
        dsp.applyTransform (move);

        paint::printedText (g, maker, juce::Colour (0xfff2f2f4), 0.8f, pixelScale);
        paint::printedText (g, dsp, accent, 0.8f, pixelScale);
    }

    void paintTopBar (juce::Graphics& g, const Typefaces& fonts)
    {
        const juce::Rectangle<float> bar (0.0f, 0.0f, 512.0f, 64.0f);

        // Shadow that the bar casts on the window below it.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0.0f, 64.0f,
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, 76.0f, false));
        // Drawn before the bar, in the 12 px strip just below it, from 0.5 black at y 64 fading to
        // nothing at y 76.
        g.fillRect (0.0f, 64.0f, 512.0f, 12.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a1d), 0.0f, 0.0f,
                                                 juce::Colour (0xff0f0f11), 0.0f, 64.0f, false));
        g.fillRect (bar);
        paint::texture (g, roundedRect (bar, 0.0f), paint::Texture::brushed, 0.05f, 2, pixelScale);

        g.setColour (juce::Colours::white.withAlpha (0.06f));
        // A top highlight, then a black line at the bottom edge with a faint highlight half a
        // pixel above it.
        g.fillRect (0.0f, 0.0f, 512.0f, 0.5f);
        g.setColour (juce::Colours::black);
        g.fillRect (0.0f, 63.0f, 512.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (0.0f, 62.5f, 512.0f, 0.5f);

        // Tray behind the preset bar and the A/B/+ buttons.
        const auto tray = roundedRect ({ 131.0f, 10.5f, 370.0f, 43.0f }, 15.0f);
        g.setColour (juce::Colour (0xff09090a));
        g.fillPath (tray);
        paint::innerShadow (g, tray, juce::Colours::black, 3.0f, { 0.0f, 1.5f }, pixelScale);
        // The stroke is transparent at mid height and rises to 0.09 at the bottom, so only the
        // tray's lower rim catches light.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, 32.0f,
                                                 juce::Colours::white.withAlpha (0.09f), 0.0f, 54.0f, false));
        g.strokePath (tray, juce::PathStrokeType (0.8f));

        paintMakerMark (g, fonts);
    }

    // Scale of a gain fader from -30 dB (meter bottom) to +30 dB (meter top).
    void paintFaderSlot (juce::Graphics& g, const Typefaces& fonts, juce::Rectangle<int> meter, bool labelsOnLeft)
    {
        const auto m = meter.toFloat();
        // The slot extends 4 px beyond the meter on each side and 6 px above and below; for the
        // input meter it spans x 60 to 76 and y 170 to 358.
        const auto slot = roundedRect (m.expanded (4.0f, 6.0f), 8.0f);
        g.setColour (juce::Colour (0xff0a0a0b));
        g.fillPath (slot);
        paint::innerShadow (g, slot, juce::Colours::black, 3.0f, { 0.0f, 1.5f }, pixelScale);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, m.getCentreY(),
                                                 juce::Colours::white.withAlpha (0.1f), 0.0f, m.getBottom() + 6.0f, false));
        g.strokePath (slot, juce::PathStrokeType (0.8f));

        for (int db = -30; db <= 30; db += 6)
        {
            const bool major = (db == -30 || db == 0 || db == 30);
            // dB is mapped linearly onto the meter height. Input meter: -30 gives y 352, 0 gives
            // 264, and +30 gives 176; the step of 6 gives eleven ticks, three of them major.
            const float y = m.getBottom() - (float) (db + 30) / 60.0f * m.getHeight();
            const float length = major ? 9.0f : 5.5f;
            g.setColour (juce::Colours::white.withAlpha (major ? 0.55f : 0.25f));
            // Ticks sit 10 px outside the meter on both sides; a major tick at the left of the
            // input meter spans x 45 to 54.
            g.fillRect (juce::Rectangle<float> (m.getX() - 10.0f - length, y - 0.5f, length, 1.0f));
            g.fillRect (juce::Rectangle<float> (m.getRight() + 10.0f, y - 0.5f, length, 1.0f));

            if (major)
            {
                // Only positive values get a sign added; 0 prints bare and negatives bring their
                // own minus.
                const auto text = db > 0 ? "+" + juce::String (db) : juce::String (db);
                // Left labels end 22 px before the meter (x 18 to 42 for the input meter), just
                // outside the longest tick, and are justified towards it.
                const auto area = labelsOnLeft ? juce::Rectangle<float> (m.getX() - 46.0f, y - 5.0f, 24.0f, 10.0f)
                                               : juce::Rectangle<float> (m.getRight() + 22.0f, y - 5.0f, 24.0f, 10.0f);
                const auto path = paint::textPath (fonts.montserratMedium, text, 8.5f, 0.0f, area,
                                                   labelsOnLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
                g.setColour (juce::Colours::white.withAlpha (0.45f));
                g.fillPath (path);
            }
        }
    }

    void paintScrew (juce::Graphics& g, juce::Point<float> c, float slotAngle)
    {
        // The shadow is slightly larger than the 5.3 px head, so it shows around the chrome.
        paint::softShadow (g, circle (c, 5.4f), juce::Colours::black.withAlpha (0.6f), 1.6f, { 0.0f, 1.0f }, pixelScale);
        paint::chromeDisc (g, c, 5.3f, 0.85f);
        paint::machinedRings (g, c, 5.3f, 0.06f, 31, pixelScale);

        // Two slots at right angles form a cross. Each slot is drawn twice: a pale copy 0.45 px
        // lower shows as a lit lower edge, and the dark slot goes on top.
        for (int arm = 0; arm < 2; ++arm)
        {
            const auto rotate = juce::AffineTransform::rotation (slotAngle + (float) arm * juce::MathConstants<float>::halfPi, c.x, c.y);
            auto slot = roundedRect (juce::Rectangle<float> (6.6f, 1.4f).withCentre (c), 0.6f);
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.fillPath (slot, rotate.translated (0.0f, 0.45f));
            g.setColour (juce::Colour (0xff1a1a1d));
            g.fillPath (slot, rotate);
        }
    }

    void paintEnclosure (juce::Graphics& g)
    {
        const auto body = roundedRect (enclosure, enclosureCorner);
        // A broad, soft shadow and then a tight contact shadow, so that the pedal appears to stand
        // above the backdrop.
        paint::softShadow (g, body, juce::Colours::black.withAlpha (0.8f), 18.0f, { 0.0f, 10.0f }, pixelScale);
        paint::softShadow (g, body, juce::Colours::black.withAlpha (0.6f), 3.0f, { 0.0f, 2.0f }, pixelScale);

        // Metallic berry paint.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff962f6a), 0.0f, enclosure.getY(),
                                                 juce::Colour (0xff5a143f), 0.0f, enclosure.getBottom(), false));
        g.fillPath (body);

        // Clear everywhere except a diagonal band that peaks at 0.06 halfway between the two end
        // points.
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f), enclosure.getX(), enclosure.getY() + 40.0f,
                                    juce::Colours::white.withAlpha (0.0f), enclosure.getRight(), enclosure.getBottom() - 120.0f, false);
        sheen.addColour (0.3, juce::Colours::white.withAlpha (0.0f));
        sheen.addColour (0.5, juce::Colours::white.withAlpha (0.06f));
        sheen.addColour (0.7, juce::Colours::white.withAlpha (0.0f));
        g.setGradientFill (sheen);
        g.fillPath (body);

        paint::texture (g, body, paint::Texture::flake, 0.085f, 3, pixelScale);

        // Rounded die-cast edge: lit along the top and left, in shade along the bottom and right.
        juce::Path edge (body);
        edge.addRoundedRectangle (enclosure.reduced (6.0f), enclosureCorner - 6.0f);
        // With even-odd filling, the outer outline and the one inset by 6 px leave only the 6 px
        // ring between them. The inner corner of 16 keeps that ring evenly wide around the curves.
        edge.setUsingNonZeroWinding (false);
        juce::ColourGradient edgeLight (juce::Colours::white.withAlpha (0.28f), enclosure.getX(), enclosure.getY(),
                                        juce::Colours::black.withAlpha (0.4f), enclosure.getRight(), enclosure.getBottom(), false);
        edgeLight.addColour (0.45, juce::Colours::white.withAlpha (0.04f));
        edgeLight.addColour (0.6, juce::Colours::black.withAlpha (0.08f));
        g.setGradientFill (edgeLight);
        g.fillPath (edge);

        {
            juce::Graphics::ScopedSaveState state (g);
            // The clip keeps the ring's shadow on the inner face only, so the face looks sunk
            // below the rim. The saved state removes the clip again; without it the outlines and
            // screws below would be clipped to the inner face.
            g.reduceClipRegion (roundedRect (enclosure.reduced (6.0f), enclosureCorner - 6.0f));
            paint::softShadow (g, edge, juce::Colours::black.withAlpha (0.25f), 3.0f, { 0.0f, 0.0f }, pixelScale);
        }

        // Three outlines: a faint line where the bevel meets the face, a top highlight that fades
        // out over 60 px, and a dark outer rim.
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (enclosure.reduced (6.0f), enclosureCorner - 6.0f, 0.6f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.45f), 0.0f, enclosure.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, enclosure.getY() + 60.0f, false));
        g.drawRoundedRectangle (enclosure.reduced (0.7f), enclosureCorner - 0.7f, 0.9f);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (enclosure, enclosureCorner, 0.8f);

        // A fixed seed gives the same screw angles, each between 0 and pi, on every render, so the
        // picture can be rebuilt without changing.
        juce::Random screwAngles (5);
        const float inset = 16.0f;
        // Screws sit 16 px in from each corner; the top-left one is at (140, 96).
        for (auto corner : { enclosure.getTopLeft().translated (inset, inset), enclosure.getTopRight().translated (-inset, inset),
                             enclosure.getBottomLeft().translated (inset, -inset), enclosure.getBottomRight().translated (-inset, -inset) })
            paintScrew (g, corner, screwAngles.nextFloat() * juce::MathConstants<float>::pi);
    }

    void paintKnobSurround (juce::Graphics& g, const Typefaces& fonts, juce::Rectangle<int> knob, const juce::String& legend)
    {
        const auto c = knob.toFloat().getCentre();

        // Scale: eleven marks over the knob's travel.
        for (int i = 0; i <= 10; ++i)
        {
            // i = 0 gives -0.8 pi, i = 5 gives 0 and i = 10 gives +0.8 pi. With sin and -cos, 0
            // points straight up and positive angles turn clockwise on screen, so -0.8 pi is the
            // knob's start of 1.2 pi, taken modulo 2 pi.
            const float a = knobHalfTravel * ((float) i / 5.0f - 1.0f);
            const juce::Point<float> dir (std::sin (a), -std::cos (a));
            const bool major = (i == 0 || i == 5 || i == 10);
            // Marks start at radius 42, outside the 37.5 knob, and reach 47.5 for major marks or
            // 45.5 for minor ones.
            const juce::Line<float> mark (c + dir * 42.0f, c + dir * (major ? 47.5f : 45.5f));
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            // A darker, wider line goes underneath as a shadow; the negative shortening lengthens
            // its start by 0.1 px.
            g.drawLine (mark.withShortenedStart (-0.1f), major ? 2.0f : 1.5f);
            g.setColour (ink.withAlpha (major ? 0.95f : 0.7f));
            juce::Path markPath;
            markPath.startNewSubPath (mark.getStart());
            markPath.lineTo (mark.getEnd());
            g.strokePath (markPath, juce::PathStrokeType (major ? 1.5f : 1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        paint::softShadow (g, circle (c, knobRadius), juce::Colours::black.withAlpha (0.75f), 8.0f, { 0.0f, 5.0f }, pixelScale);
        paint::softShadow (g, circle (c, knobRadius - 0.5f), juce::Colours::black.withAlpha (0.7f), 1.5f, { 0.0f, 1.2f }, pixelScale);

        // Both legends share the fixed height y 106, above the knobs' top edge at 128, and are
        // centred on each knob's x (192 and 320).
        const auto text = paint::textPath (fonts.montserratBold, legend, 11.0f, 0.22f,
                                           juce::Rectangle<float> (100.0f, 12.0f).withCentre ({ c.x, 106.0f }),
                                           juce::Justification::centred);
        paint::printedText (g, text, ink, 0.8f, pixelScale);
    }

    void paintModeSwitchSurround (juce::Graphics& g, const Typefaces& fonts)
    {
        const auto area = layout::modeSwitch.toFloat();
        const auto c = area.getCentre();

        // ZEVRA ends 2 px left of the switch area (x 170 to 230) and DERIVUR starts 2 px right of
        // it (x 282 to 342), matching position 0 as lever left and position 1 as lever right.
        const auto left = paint::textPath (fonts.montserratBold, "ZEVRA", 7.5f, 0.14f,
                                           { area.getX() - 62.0f, c.y - 5.0f, 60.0f, 10.0f }, juce::Justification::centredRight);
        const auto right = paint::textPath (fonts.montserratBold, "DERIVUR", 7.5f, 0.14f,
                                            { area.getRight() + 2.0f, c.y - 5.0f, 60.0f, 10.0f }, juce::Justification::centredLeft);
        paint::printedText (g, left, ink, 0.6f, pixelScale);
        paint::printedText (g, right, ink, 0.6f, pixelScale);

        // A faint lit lip below the well, as if it were pressed into the paint.
        const auto well = roundedRect (juce::Rectangle<float> (42.0f, 22.0f).withCentre (c).translated (0.0f, 0.7f), 11.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillPath (well);
        // The background shows position 1; for position 0 the preview lays the switch image on
        // top.
        drawModeSwitch (g, 1);
    }

    // A printed line across the face between the controls and the footswitch section.
    void paintDivider (juce::Graphics& g, const Typefaces& fonts)
    {
        const auto text = paint::textPath (fonts.montserratMedium, "HARMONIC SATURATION", 7.5f, 0.3f,
                                           { enclosure.getX(), 263.0f, enclosure.getWidth(), 10.0f }, juce::Justification::centred);
        const auto bounds = text.getBounds();
        g.setColour (ink.withAlpha (0.35f));
        // The rules run from 22 px inside the enclosure (x 146 on the left) to 10 px short of the
        // text, and the same on the right. Their widths come from the text bounds, so they follow
        // the length of the text.
        g.fillRect (juce::Rectangle<float> (enclosure.getX() + 22.0f, bounds.getCentreY() - 0.4f,
                                            bounds.getX() - 10.0f - (enclosure.getX() + 22.0f), 0.8f));
        g.fillRect (juce::Rectangle<float> (bounds.getRight() + 10.0f, bounds.getCentreY() - 0.4f,
                                            enclosure.getRight() - 22.0f - (bounds.getRight() + 10.0f), 0.8f));
        paint::printedText (g, text, ink.withAlpha (0.7f), 0.5f, pixelScale);
    }

    void paintWordmark (juce::Graphics& g, const Typefaces& fonts)
    {
        const auto word = paint::textPath (fonts.jostBlack, "ZEVRA", 50.0f, 0.05f,
                                           { enclosure.getX(), 414.0f, enclosure.getWidth(), 44.0f }, juce::Justification::centred);
        paint::printedText (g, word, ink, 1.3f, pixelScale);

        const auto maker = paint::textPath (fonts.montserratBold, "kivDSP", 9.0f, 0.3f,
                                            { enclosure.getX(), 468.0f, enclosure.getWidth(), 10.0f }, juce::Justification::centred);
        const auto bounds = maker.getBounds();
        g.setColour (ink.withAlpha (0.45f));
        // Two 22 px dashes, each 8 px away from the maker text.
        g.fillRect (juce::Rectangle<float> (bounds.getX() - 30.0f, bounds.getCentreY() - 0.4f, 22.0f, 0.8f));
        g.fillRect (juce::Rectangle<float> (bounds.getRight() + 8.0f, bounds.getCentreY() - 0.4f, 22.0f, 0.8f));
        paint::printedText (g, maker, ink.withAlpha (0.85f), 0.6f, pixelScale);
    }
}

juce::Image renderBackground (const Typefaces& fonts)
{
    // The sizes work out to 512 x 2 = 1024 and 528 x 2 = 1056; the image starts out cleared to
    // transparent.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (512 * pixelScale), juce::roundToInt (528 * pixelScale), true);
    juce::Graphics g (image);
    // From here on, every coordinate is in window pixels.
    g.addTransform (juce::AffineTransform::scale (pixelScale));

    paintBackdrop (g);
    paintFaderSlot (g, fonts, layout::inputMeter, true);
    paintFaderSlot (g, fonts, layout::outputMeter, false);
    paintEnclosure (g);
    paintKnobSurround (g, fonts, layout::driveKnob, "DRIVE");
    paintKnobSurround (g, fonts, layout::levelKnob, "LEVEL");
    paintModeSwitchSurround (g, fonts);
    paintDivider (g, fonts);

    const auto ledCentre = layout::led.toFloat().getCentre();
    // Shadows go down before the LED and footswitch so that they lie beneath them. The LED is
    // unlit and the footswitch at rest, because the plug-in lays its lit and pressed images over
    // them.
    paint::softShadow (g, circle (ledCentre, 9.0f), juce::Colours::black.withAlpha (0.6f), 2.0f, { 0.0f, 1.2f }, pixelScale);
    drawLed (g, false);

    const auto footCentre = layout::footswitch.toFloat().getCentre();
    paint::softShadow (g, circle (footCentre, 20.0f), juce::Colours::black.withAlpha (0.7f), 5.0f, { 0.0f, 3.0f }, pixelScale);
    drawFootswitch (g, false);

    paintWordmark (g, fonts);
    // Painted last, so the shadow the bar casts falls over everything already drawn below y 64.
    paintTopBar (g, fonts);
    return image;
}
}
