/*
 * Paints shadows, textures and metal shading by building small off-screen pictures at device
 * resolution and drawing them back into the window through the inverse transform. DeviceFrame
 * rounds a window rectangle outward to whole device pixels. softShadow fills the shape into a
 * single-channel mask, blurs it and draws it in the chosen colour, and innerShadow reuses it on a
 * ring around a recess. texture and machinedRings fill ARGB pictures with signed grey from a
 * seeded juce::Random, so a given seed repeats its pixels. textPath places text as a path, and
 * printedText draws that path with a shadow and a faint light edge.
 */
#include "PaintHelpers.h"

#include <cmath>
#include <vector>

namespace zevra::artwork::paint
{
namespace
{
    // Three passes of a running box average approximate a Gaussian blur.
    void boxBlur (std::vector<float>& values, int width, int height, int radius)
    {
        // With a radius below one the values are left untouched. For example, blurredMask turns a
        // blurRadius of 1 at scale 1 into round (0.33) = 0, which gives no blur.
        if (radius < 1)
            return;

        // The scratch line is sized for the longer side, so the same buffer holds either a row or
        // a column.
        std::vector<float> line ((size_t) juce::jmax (width, height));

        // The line is copied out first because the results are written back in place and would
        // otherwise feed into the sums of later samples.
        auto blurLine = [&] (float* first, int count, int stride)
        {
            for (int i = 0; i < count; ++i)
                line[(size_t) i] = first[(size_t) (i * stride)];

            // Samples outside the line count as zero but the divisor stays 2r+1, so edges fade
            // towards zero. With radius 2, a lone 255 at index 0 gives 255/5 = 51 there.
            const float norm = 1.0f / (float) (2 * radius + 1);
            float sum = 0.0f;

            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < count) ? line[(size_t) i] : 0.0f;

            // Sliding window: after writing sample i, drop i-r and add i+r+1, so each output costs
            // two additions whatever the radius.
            for (int i = 0; i < count; ++i)
            {
                first[(size_t) (i * stride)] = sum * norm;
                const int leaving = i - radius;
                const int entering = i + radius + 1;
                sum -= (leaving >= 0) ? line[(size_t) leaving] : 0.0f;
                sum += (entering < count) ? line[(size_t) entering] : 0.0f;
            }
        };

        // Each pass blurs every row and then every column (stride = width). Three such passes
        // shape the box into a near-Gaussian falloff.
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int y = 0; y < height; ++y)
                blurLine (values.data() + (size_t) y * (size_t) width, width, 1);

            for (int x = 0; x < width; ++x)
                blurLine (values.data() + x, height, width);
        }
    }

    // The device-pixel frame of a window-coordinate area: whole device pixels, so that
    // pictures made in it land exactly on the pixels of the target.
    struct DeviceFrame
    {
        // Rounds outward: at scale 2 an area from x 10.3 to 20.7 becomes pixels 20 to 42, so width
        // 22. jmax keeps an empty area one pixel wide so that the image is never zero-sized.
        DeviceFrame (juce::Rectangle<float> area, float scale)
        {
            const auto x0 = std::floor (area.getX() * scale);
            const auto y0 = std::floor (area.getY() * scale);
            const auto x1 = std::ceil (area.getRight() * scale);
            const auto y1 = std::ceil (area.getBottom() * scale);
            pixels = { (int) x0, (int) y0, juce::jmax (1, (int) (x1 - x0)), juce::jmax (1, (int) (y1 - y0)) };
            pixelScale = scale;
        }

        // Maps window coordinates into the frame's picture.
        juce::AffineTransform toPicture() const
        {
            // Scales first and then shifts by the whole-pixel origin, so window x 10.3 at scale 2
            // lands at 20.6 - 20 = 0.6 in the picture.
            return juce::AffineTransform::scale (pixelScale)
                .translated ((float) -pixels.getX(), (float) -pixels.getY());
        }

        // Maps the frame's picture back into window coordinates.
        juce::AffineTransform toWindow() const
        {
            // The exact inverse of toPicture: shift back to the origin, then divide by the scale.
            return juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                .scaled (1.0f / pixelScale);
        }

        juce::Rectangle<int> pixels;
        float pixelScale = 1.0f;
    };

    juce::Image blurredMask (const juce::Path& shape, const DeviceFrame& frame, float blurRadius)
    {
        // A cleared single-channel image, so everything outside the shape starts at zero coverage.
        juce::Image mask (juce::Image::SingleChannel, frame.pixels.getWidth(), frame.pixels.getHeight(), true);

        {
            // Kept in its own scope so the Graphics is gone before BitmapData reads the filled
            // pixels.
            juce::Graphics mg (mask);
            mg.setColour (juce::Colours::white);
            mg.fillPath (shape, frame.toPicture());
        }

        const int w = mask.getWidth();
        const int h = mask.getHeight();
        std::vector<float> values ((size_t) w * (size_t) h);
        juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values[(size_t) (y * w + x)] = *data.getPixelPointer (x, y);

        // Three box passes widen the blur to about three radii, so the device-pixel radius is
        // divided by three. blurRadius 3 at scale 2 gives round (6 / 3) = 2.
        boxBlur (values, w, h, juce::roundToInt (blurRadius * frame.pixelScale / 3.0f));

        // The blurred floats stay within 0..255, but they are rounded and clamped before being
        // stored back as bytes.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *data.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (values[(size_t) (y * w + x)]));

        return mask;
    }

    // Premultiplied white at alpha a has channels equal to a, and black has zero channels. Value
    // -0.5 at strength 0.4 gives alpha 51 with level 0, a 20% darkening. Values beyond ±1 (flakes)
    // raise alpha further, up to 255.
    void setSigned (juce::PixelARGB& pixel, float value, float strength)
    {
        // Positive values lighten, negative ones darken; stored premultiplied.
        const auto alpha = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (std::abs (value) * strength * 255.0f));
        const auto level = value > 0.0f ? alpha : (juce::uint8) 0;
        pixel.setARGB (alpha, level, level, level);
    }
}

// The mask is drawn with the current brush filling its alpha, so colour sets both the tint and the
// maximum opacity of the shadow.
void softShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float blurRadius,
                 juce::Point<float> offset, float pixelScale)
{
    juce::Path shifted (shape);
    shifted.applyTransform (juce::AffineTransform::translation (offset));

    // The margin of 1.5 blur radii plus 2 units leaves room for the blurred fringe, which would
    // otherwise be cut off square at the frame edge.
    const DeviceFrame frame (shifted.getBounds().expanded (blurRadius * 1.5f + 2.0f), pixelScale);
    const auto mask = blurredMask (shifted, frame, blurRadius);

    // Restores the caller's colour and state after the mask is drawn.
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (colour);
    g.drawImageTransformed (mask, frame.toWindow(), true);
}

void innerShadow (juce::Graphics& g, const juce::Path& recess, juce::Colour colour, float blurRadius,
                  juce::Point<float> offset, float pixelScale)
{
    // Shadow of everything around the recess, seen only inside it.
    juce::Path surround;
    // The rectangle reaches past the recess by more than the offset plus twice the blur, so the
    // shifted, blurred outer edge never shows inside the recess.
    surround.addRectangle (recess.getBounds().expanded (blurRadius * 2.0f + offset.getDistanceFromOrigin() + 4.0f));
    surround.addPath (recess);
    // With even-odd winding the rectangle and the recess cancel where they overlap, leaving a
    // solid ring that surrounds the hole.
    surround.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState state (g);
    // Only the part of the ring's shadow that falls into the recess remains visible.
    g.reduceClipRegion (recess);
    softShadow (g, surround, colour, blurRadius, offset, pixelScale);
}

void texture (juce::Graphics& g, const juce::Path& area, Texture kind, float strength, juce::int64 seed,
              float pixelScale)
{
    const DeviceFrame frame (area.getBounds(), pixelScale);
    const int w = frame.pixels.getWidth();
    const int h = frame.pixels.getHeight();

    juce::Image picture (juce::Image::ARGB, w, h, true);
    // Every random draw below, and their order, decides the pixels for a seed. Adding or
    // reordering calls changes the output of existing seeds.
    juce::Random random (seed);

    {
        juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
        std::vector<float> row ((size_t) w);
        std::vector<float> smooth ((size_t) w);

        for (int y = 0; y < h; ++y)
        {
            if (kind == Texture::brushed)
            {
                // Long streaks: noise averaged along the row, plus a per-row tone.
                for (auto& v : row)
                    v = random.nextFloat() * 2.0f - 1.0f;

                // Moving sum over 18 samples, stored 9 to the left, so smooth[j] averages row[j-8
                // .. j+9] with zeros past the ends. The loop runs 18 past the width to fill the
                // last positions.
                const int run = 18;
                float sum = 0.0f;

                for (int x = 0; x < w + run; ++x)
                {
                    if (x < w)
                        sum += row[(size_t) x];

                    if (x - run >= 0)
                        sum -= row[(size_t) (x - run)];

                    if (x - run / 2 >= 0 && x - run / 2 < w)
                        smooth[(size_t) (x - run / 2)] = sum / (float) run;
                }

                // One tone per row makes whole rows lighter or darker, which reads as long
                // streaks.
                const float rowTone = (random.nextFloat() * 2.0f - 1.0f) * 0.6f;

                for (int x = 0; x < w; ++x)
                {
                    // Averaging 18 values narrows their spread, so the smoothed noise is scaled by
                    // 2.5. A little fresh noise is added on top, and the sum is clamped to ±1.
                    const float v = rowTone + smooth[(size_t) x] * 2.5f + (random.nextFloat() - 0.5f) * 0.5f;
                    setSigned (*reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)),
                               juce::jlimit (-1.0f, 1.0f, v), strength);
                }

                continue;
            }

            for (int x = 0; x < w; ++x)
            {
                auto& pixel = *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                float v = random.nextFloat() * 2.0f - 1.0f;

                // Only the flake kind draws this extra number, about 3% of pixels pass, and their
                // values of 1.2 to 2.5 exceed any grain value.
                if (kind == Texture::flake && random.nextFloat() < 0.03f)
                    v = 1.2f + random.nextFloat() * 1.3f;   // a flake catching the light

                setSigned (pixel, v, strength);
            }
        }
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    // Low resampling keeps single-pixel noise crisp. The frame is whole device pixels, so the
    // picture maps close to one to one.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, frame.toWindow());
}

void machinedRings (juce::Graphics& g, juce::Point<float> centre, float radius, float strength,
                    juce::int64 seed, float pixelScale)
{
    juce::Path disc;
    disc.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    const DeviceFrame frame (disc.getBounds(), pixelScale);
    const int w = frame.pixels.getWidth();
    const int h = frame.pixels.getHeight();

    // One tone per half device pixel of radius, smoothed so that no ring is finer than
    // about two device pixels (finer rings turn into moire when the picture is scaled).
    juce::Random random (seed);
    constexpr float stepsPerPixel = 2.0f;
    // Two tones per device pixel of radius plus two spare entries. Radius 16 at scale 2 gives 64 +
    // 2 = 66 tones.
    const int steps = (int) std::ceil (radius * pixelScale * stepsPerPixel) + 2;
    std::vector<float> tone ((size_t) steps);

    for (auto& t : tone)
        t = random.nextFloat() * 2.0f - 1.0f;

    // Two passes of a 1-2-1 kernel over the inner entries (the ends stay raw). Smoothing lowers
    // the contrast, which the factor 1.6 partly restores.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i < steps - 1; ++i)
            tone[(size_t) i] = (tone[(size_t) i - 1] + 2.0f * tone[(size_t) i] + tone[(size_t) i + 1]) * 0.25f * 1.6f;

    juce::Image picture (juce::Image::ARGB, w, h, true);

    {
        juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
        // The centre in picture pixels. Distances are taken from pixel centres (+0.5), so the
        // rings stay round.
        const auto c = centre * pixelScale - frame.pixels.getPosition().toFloat();

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const float r = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (c);
                // Index 2r follows the two-per-pixel tone spacing. Pixels beyond the last ring
                // reuse the last tone, and the disc clip hides them anyway.
                const int index = juce::jlimit (0, steps - 1, (int) (r * stepsPerPixel));
                setSigned (*reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)), tone[(size_t) index], strength);
            }
        }
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (disc);
    g.drawImageTransformed (picture, frame.toWindow());
}

void hexNut (juce::Graphics& g, juce::Point<float> centre, float cornerRadius, float rotation, juce::Colour base)
{
    // Light points up and to the left in window coordinates, where y grows downwards.
    const juce::Point<float> light (-0.55f, -0.83f);

    for (int k = 0; k < 6; ++k)
    {
        const float a0 = rotation + juce::MathConstants<float>::twoPi * (float) k / 6.0f;
        const float a1 = a0 + juce::MathConstants<float>::twoPi / 6.0f;
        const float mid = (a0 + a1) * 0.5f;

        juce::Path facet;
        facet.startNewSubPath (centre);
        facet.lineTo (centre + juce::Point<float> (std::cos (a0), std::sin (a0)) * cornerRadius);
        facet.lineTo (centre + juce::Point<float> (std::cos (a1), std::sin (a1)) * cornerRadius);
        facet.closeSubPath();

        // The facing is the dot product of the facet's mid direction with the light. With rotation
        // 0, facet 4 has its mid at 270 degrees, straight up, so facing is 0.83 and the facet is
        // brightened by 0.498.
        const float facing = std::cos (mid) * light.x + std::sin (mid) * light.y;
        const auto shade = facing > 0.0f ? base.brighter (facing * 0.6f) : base.darker (-facing * 0.6f);
        g.setColour (shade);
        g.fillPath (facet);
        // Hairline between facets so that the edges read.
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        // Each facet draws only its a0 edge, and the six facets together cover all six radial
        // edges exactly once.
        g.drawLine (juce::Line<float> (centre, centre + juce::Point<float> (std::cos (a0), std::sin (a0)) * cornerRadius), 0.35f);
    }

    juce::Path outline;
    for (int k = 0; k < 6; ++k)
    {
        const float a = rotation + juce::MathConstants<float>::twoPi * (float) k / 6.0f;
        const auto p = centre + juce::Point<float> (std::cos (a), std::sin (a)) * cornerRadius;
        k == 0 ? outline.startNewSubPath (p) : outline.lineTo (p);
    }
    outline.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (outline, juce::PathStrokeType (0.5f));

    // Flat top face inside the chamfered corners.
    const float face = cornerRadius * 0.84f;
    // 0.84 of the corner radius stays inside the hexagon's flats, which lie at cos 30 degrees =
    // 0.866 of it, so the chamfered corners show round the face.
    g.setGradientFill (juce::ColourGradient (base.brighter (0.35f), centre.translated (-face, -face),
                                             base.darker (0.35f), centre.translated (face, face), false));
    g.fillEllipse (juce::Rectangle<float> (face * 2.0f, face * 2.0f).withCentre (centre));
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawEllipse (juce::Rectangle<float> (face * 2.0f, face * 2.0f).withCentre (centre), 0.4f);
}

void chromeDisc (juce::Graphics& g, juce::Point<float> centre, float radius, float brightness)
{
    // All three shades are scaled by brightness. A radial gradient centred up-left and ending
    // down-right places the highlight towards the light.
    const auto lit = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 1.0f).withMultipliedBrightness (brightness);
    const auto mid = juce::Colour (0xffb9bcc4).withMultipliedBrightness (brightness);
    const auto dark = juce::Colour (0xff4a4c54).withMultipliedBrightness (brightness);

    juce::ColourGradient shading (lit, centre.translated (-radius * 0.35f, -radius * 0.45f),
                                  dark, centre.translated (radius * 0.55f, radius * 0.75f), true);
    shading.addColour (0.45, mid);
    g.setGradientFill (shading);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

juce::Path textPath (const juce::Typeface::Ptr& typeface, const juce::String& text, float height,
                     float tracking, juce::Rectangle<float> area, juce::Justification justification)
{
    juce::Path path;

    // A missing typeface yields an empty path rather than text in some other font.
    if (typeface == nullptr)
        return path;

    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);

    juce::GlyphArrangement glyphs;
    // Glyphs are laid out at the origin first. The real ink bounds are then measured and moved, so
    // placement ignores font ascent and descent.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    glyphs.createPath (path);

    const auto ink = path.getBounds();
    // Justification places the ink rectangle inside the area, and the path is shifted by the
    // difference between the two positions.
    const auto placed = justification.appliedToRectangle (ink, area);
    path.applyTransform (juce::AffineTransform::translation (placed.getX() - ink.getX(), placed.getY() - ink.getY()));
    return path;
}

void printedText (juce::Graphics& g, const juce::Path& text, juce::Colour ink, float relief, float pixelScale)
{
    // Drawn first and offset down by relief, so the ink on top leaves only a dark fringe below the
    // letters.
    softShadow (g, text, juce::Colours::black.withAlpha (0.55f), relief * 1.2f, { 0.0f, relief }, pixelScale);

    g.setColour (juce::Colours::white.withAlpha (0.10f));
    // A faint copy shifted up half the relief shows as a thin light edge above each letter once
    // the ink covers the rest.
    g.fillPath (text, juce::AffineTransform::translation (0.0f, -relief * 0.5f));

    g.setColour (ink);
    g.fillPath (text);
}
}
