/*
 * Paints rounded panels with soft shadows. drawPanel clips to the panel's rounded outline and lays
 * down two shadows through drawSoftShadow. It then fills a vertical gradient, a top highlight, a
 * bottom shade and an outline. Each shadow is a rounded rectangle rendered once into a padded ARGB
 * image and blurred in place with Stack Blur. The result is kept in a grow-only, message-thread
 * cache keyed by size, corner radius, blur and colour, released at JUCE shutdown.
 * makeDefaultPanelStyle and makeCalloutPanelStyle provide the two ready-made styles.
 */
#include "ui_kit/PanelPainter.h"
#include "ui_kit/KitPalette.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace
{
    // Rounds half-way cases to the even neighbour, so placement and cache keys do
    // not drift with the sign of a coordinate.
    int nearest (double v) noexcept
    {
        // Under the default rounding mode, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
        return (int) std::nearbyint (v);
    }

    int shadowPad (int blur) noexcept
    {
        // Margin left around the rectangle so the blur can spread without being cut off: blur 52
        // gives 110, and blur 0 or less gives 6.
        return juce::jmax (6, 2 * blur + 6);
    }

    //==========================================================================
    // Stack Blur's divisor tables: for radius r the stack sums to (r + 1)^2 times the
    // pixel value, and (sum * mul[r]) >> shr[r] divides by that. shr is the smallest
    // shift that puts the multiplier above 256 and mul rounds 2^shr / (r + 1)^2 up;
    // this reproduces the published 255-entry tables exactly.
    struct StackBlurTables
    {
        // Indexed by radius: entry r divides by (r + 1)^2, which is why stackBlurImage reads
        // mul[radius] and shr[radius].
        std::array<juce::uint16, 255> mul {};
        std::array<juce::uint8, 255> shr {};

        StackBlurTables()
        {
            for (size_t r = 0; r < mul.size(); ++r)
            {
                const juce::uint64 divisor = (juce::uint64) (r + 1) * (r + 1);
                juce::uint64 shift = 0;

                // For r = 2 the divisor is 9, the loop stops at shift 12 (4096 > 2304), and mul =
                // ceil(4096 / 9) = 456; a stack of 200s sums to 1800, and 1800 * 456 >> 12 gives
                // 200.
                while ((((juce::uint64) 1) << shift) <= 256 * divisor)
                    ++shift;

                mul[r] = (juce::uint16) (((((juce::uint64) 1) << shift) + divisor - 1) / divisor);
                shr[r] = (juce::uint8) shift;
            }
        }
    };

    const StackBlurTables& getStackBlurTables()
    {
        static const StackBlurTables tables;
        return tables;
    }

    // One pass of Stack Blur along a line of `count` pixels of `channels` bytes each,
    // `step` bytes apart, in place. The edge pixel repeats beyond both ends.
    template <int channels>
    void stackBlurLine (juce::uint8* line, int count, int step, int radius,
                        std::vector<juce::uint8>& stack, juce::uint64 mul, int shr)
    {
        // The stack holds radius pixels on each side plus the centre.
        const int div = 2 * radius + 1;
        const int last = count - 1;

        // sum holds the weighted total; sumOut and sumIn hold the plain totals of the leaving
        // (left) and entering (right) halves. 64-bit sums leave ample room even at radius 254.
        std::array<juce::uint64, (size_t) channels> sum {}, sumIn {}, sumOut {};

        auto pixelAt = [line, step] (int index) { return line + (size_t) index * (size_t) step; };
        auto stackAt = [&stack] (int index) { return stack.data() + (size_t) index * channels; };

        // The left half and centre are all copies of the first pixel, weighted 1 up to radius + 1,
        // which repeats the edge before the line starts.
        for (int i = 0; i <= radius; ++i)
        {
            auto* s = stackAt (i);
            const auto* p = pixelAt (0);

            for (int c = 0; c < channels; ++c)
            {
                s[c] = p[c];
                sum[(size_t) c] += (juce::uint64) p[c] * (juce::uint64) (i + 1);
                sumOut[(size_t) c] += p[c];
            }
        }

        // The right half holds pixels 1..radius, weighted radius down to 1; indices past the end
        // reuse the last pixel, so a 3-pixel line at radius 5 repeats its third pixel.
        for (int i = 1; i <= radius; ++i)
        {
            auto* s = stackAt (i + radius);
            const auto* p = pixelAt (juce::jmin (i, last));

            for (int c = 0; c < channels; ++c)
            {
                s[c] = p[c];
                sum[(size_t) c] += (juce::uint64) p[c] * (juce::uint64) (radius + 1 - i);
                sumIn[(size_t) c] += p[c];
            }
        }

        // sp marks the centre slot of the circular stack; xp is the last pixel read into it.
        int sp = radius;
        int xp = juce::jmin (radius, last);

        for (int x = 0; x < count; ++x)
        {
            auto* dst = pixelAt (x);

            for (int c = 0; c < channels; ++c)
            {
                // Multiplying and shifting divides by (radius + 1)^2; jmin caps any rounding
                // overshoot at 255.
                dst[c] = (juce::uint8) juce::jmin ((juce::uint64) 255, (sum[(size_t) c] * mul) >> shr);
                // Moving one pixel right drops one weight from every pixel of the leaving half.
                sum[(size_t) c] -= sumOut[(size_t) c];
            }

            // This is (sp + radius + 1) mod div, the oldest slot, which the incoming pixel
            // overwrites.
            int stackStart = sp + div - radius;

            if (stackStart >= div)
                stackStart -= div;

            auto* s = stackAt (stackStart);

            for (int c = 0; c < channels; ++c)
                sumOut[(size_t) c] -= s[c];

            // xp stops at the last pixel, so the right edge repeats.
            if (xp < last)
                ++xp;

            // Reads stay ahead of the writes (xp > x) except on the clamped last pixel,
            // whose re-read value is never used again.
            const auto* p = pixelAt (xp);

            for (int c = 0; c < channels; ++c)
            {
                s[c] = p[c];
                sumIn[(size_t) c] += p[c];
                sum[(size_t) c] += sumIn[(size_t) c];
            }

            // The centre advances one slot around the circular stack.
            if (++sp >= div)
                sp = 0;

            s = stackAt (sp);

            for (int c = 0; c < channels; ++c)
            {
                // The new centre pixel moves from the entering half's total to the leaving half's.
                sumOut[(size_t) c] += s[c];
                sumIn[(size_t) c] -= s[c];
            }
        }
    }

    template <int channels>
    void stackBlurImage (juce::Image& image, int radius)
    {
        if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
            return;

        // Keeps the radius inside the 255-entry tables; radii below 2 are raised to 2.
        radius = juce::jlimit (2, 254, radius);

        const auto& tables = getStackBlurTables();
        const auto mul = (juce::uint64) tables.mul[(size_t) radius];
        const auto shr = (int) tables.shr[(size_t) radius];

        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        // BitmapData gives direct access to the pixels for the in-place passes.
        jassert (data.pixelStride >= channels);

        // One scratch stack is reused for every row and column.
        std::vector<juce::uint8> stack ((size_t) (2 * radius + 1) * channels);

        // A horizontal pass over rows, then a vertical pass over columns stepping by lineStride,
        // gives the two-dimensional blur.
        for (int y = 0; y < data.height; ++y)
            stackBlurLine<channels> (data.getLinePointer (y), data.width, data.pixelStride, radius, stack, mul, shr);

        for (int x = 0; x < data.width; ++x)
            stackBlurLine<channels> (data.getPixelPointer (x, 0), data.height, data.lineStride, radius, stack, mul, shr);
    }

    //==========================================================================
    struct ShadowKey
    {
        int width, height, radiusHundredths, blur;
        juce::uint32 colour;

        // std::tie gives the lexicographic ordering that std::map needs.
        bool operator< (const ShadowKey& other) const noexcept
        {
            return std::tie (width, height, radiusHundredths, blur, colour)
                 < std::tie (other.width, other.height, other.radiusHundredths, other.blur, other.colour);
        }
    };

    // Grow-only, from the first shadow until JUCE shuts down. A plain static would
    // keep its images past JUCE's shutdown and trip JUCE's leak checks; being
    // DeletedAtShutdown releases them with JUCE's own image cache.
    struct ShadowImageCache : private juce::DeletedAtShutdown
    {
        ~ShadowImageCache() override   { clearSingletonInstance(); }

        std::map<ShadowKey, juce::Image> images;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ShadowImageCache)
    };

    JUCE_IMPLEMENT_SINGLETON (ShadowImageCache)

    std::map<ShadowKey, juce::Image>& getShadowImageCache()
    {
        // The map has no lock, so every access must come from the message thread.
        JUCE_ASSERT_MESSAGE_THREAD
        return ShadowImageCache::getInstance()->images;
    }
}

//==============================================================================
void stackBlurARGB (juce::Image& image, int radius)            { stackBlurImage<4> (image, radius); }
void stackBlurRGB (juce::Image& image, int radius)             { stackBlurImage<3> (image, radius); }
void stackBlurSingleChannel (juce::Image& image, int radius)   { stackBlurImage<1> (image, radius); }

juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur)
{
    const int pad = shadowPad (blur);
    // The image starts cleared to transparent, with pad pixels of margin on every side.
    juce::Image image (juce::Image::ARGB, width + 2 * pad, height + 2 * pad, true, juce::NativeImageType());

    if (! image.isValid())
        return image;

    {
        // The Graphics must be gone before the blur reads the pixels.
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) pad, (float) pad, (float) width, (float) height, cornerRadius);
    }

    // Blur 0 or less leaves the sharp rectangle; blur 1 is raised to radius 2.
    if (image.getWidth() > 0 && image.getHeight() > 0 && blur > 0)
    {
        const int radius = juce::jlimit (2, 254, blur);

        // Dispatches on the image's actual format so the pass uses its real channel count.
        switch (image.getFormat())
        {
            case juce::Image::ARGB:            stackBlurARGB (image, radius); break;
            case juce::Image::RGB:             stackBlurRGB (image, radius); break;
            case juce::Image::SingleChannel:   stackBlurSingleChannel (image, radius); break;
            case juce::Image::UnknownFormat:   break;
        }
    }

    return image;
}

const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur)
{
    // Clamping before the key is built means widths 0 and 1, for example, share one entry.
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    blur = juce::jmax (2, blur);

    // The corner radius is keyed in hundredths, so 18.0 and 18.004 both give 1800 and share the
    // picture drawn with whichever radius came first; the full ARGB colour, alpha included, is
    // part of the key.
    const ShadowKey key { width, height, nearest ((double) cornerRadius * 100.0), blur, colour.getARGB() };
    auto& cache = getShadowImageCache();

    // std::map references stay valid across later inserts and nothing is erased, so the returned
    // reference lasts until shutdown.
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    // A miss renders the picture once and stores it.
    return cache.emplace (key, renderShadowImage (width, height, cornerRadius, colour, blur)).first->second;
}

size_t getShadowImageCacheSize()
{
    return getShadowImageCache().size();
}

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                     juce::Colour colour, int blur, float spread, float offsetY)
{
    // A fully transparent shadow returns before touching the cache.
    if (colour.getAlpha() == 0)
        return;

    // getCachedShadowImage raises blur to at least 2 before rendering, so the pad is computed from
    // the same raised value.
    const int b = juce::jmax (2, blur);
    const int pad = shadowPad (b);

    // Size is the bounds plus spread on each side: 300x200 with spread 8 gives 316x216; negative
    // totals become 0 and then 1.
    const int sw = juce::jmax (1, nearest (juce::jmax (0.0, (double) bounds.getWidth() + 2.0 * spread)));
    const int sh = juce::jmax (1, nearest (juce::jmax (0.0, (double) bounds.getHeight() + 2.0 * spread)));

    const auto& image = getCachedShadowImage (sw, sh, cornerRadius, colour, blur);

    if (! image.isValid())
        return;

    // The top-left corner moves out by the spread, down by offsetY and back by the pad margin: x =
    // 20, spread 8 and blur 52 give 12 - 110 = -98.
    const int x0 = nearest ((double) bounds.getX() - spread) - pad;
    const int y0 = nearest ((double) bounds.getY() - spread + offsetY) - pad;

    // The picture already carries the shadow's alpha; paint it as a mask with the
    // shadow's own opaque colour, set inside a saved state so the caller's brush
    // (often white after drawing text) neither tints the shadow nor is changed.
    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (colour.withAlpha ((juce::uint8) 0xff));
    g.drawImageAt (image, x0, y0, true);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    juce::Path panelPath;
    panelPath.addRoundedRectangle (bounds, style.cornerRadius);

    juce::Graphics::ScopedSaveState saved (g);
    // Everything after this, shadows included, paints only inside the rounded outline; the saved
    // state restores the clip on return.
    g.reduceClipRegion (panelPath);

    drawSoftShadow (g, bounds, style.cornerRadius, style.shadow1Colour, style.shadow1Blur, style.shadow1Spread, style.shadow1OffsetY);
    drawSoftShadow (g, bounds, style.cornerRadius, style.shadow2Colour, style.shadow2Blur, style.shadow2Spread, style.shadow2OffsetY);

    // A vertical gradient from topColour at the top edge to bottomColour at the bottom edge.
    g.setGradientFill (juce::ColourGradient (style.topColour, x, y, style.bottomColour, x, y + h, false));
    g.fillRoundedRectangle (bounds, style.cornerRadius);

    // Highlight and shade are inset 1.5 px on each side, so they stay inside the outline; the jmax
    // stops panels under 3 px from giving negative sizes.
    const float w3 = juce::jmax (0.0f, w - 3.0f);
    const float h3 = juce::jmax (0.0f, h - 3.0f);
    const float cx = x + 1.5f + w3 / 2.0f;

    // The highlight covers the top 46% of the height, capped by the inner height, fading to
    // transparent; h = 200 gives h3 = 197 and hb = 92.
    const float hb = juce::jmin (h3, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.highlightColour, cx, y + 1.5f,
                                             style.highlightColour.withAlpha ((juce::uint8) 0), cx, y + 1.5f + hb, false));
    g.fillRect (juce::Rectangle<float> (x + 1.5f, y + 1.5f, w3, hb));

    // The shade covers the bottom 52% and ends at the inner bottom edge; h = 200 gives sb = 104
    // and ts = y + 94.5.
    const float sb = juce::jmin (h3, 0.52f * h);
    const float ts = y + 1.5f + h3 - sb;
    g.setGradientFill (juce::ColourGradient (style.shadeColour.withAlpha ((juce::uint8) 0), cx, ts,
                                             style.shadeColour, cx, ts + sb, false));
    g.fillRect (juce::Rectangle<float> (x + 1.5f, ts, w3, sb));

    g.setColour (style.outlineColour);
    // The half-pixel inset keeps a 1 px stroke inside the bounds.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            style.cornerRadius, style.outlineThickness);
}

//==============================================================================
PanelStyle makeDefaultPanelStyle()
{
    // Two shadows: blur 52, spread 8 and a 16 px drop, plus a tighter blur 32, spread 4 and a 5 px
    // drop.
    PanelStyle style;
    style.shadow1Colour = juce::Colour (0x7a000000);
    style.shadow1Blur = 52;
    style.shadow1Spread = 8.0f;
    style.shadow1OffsetY = 16.0f;
    style.shadow2Colour = juce::Colour (0x3b000000);
    style.shadow2Blur = 32;
    style.shadow2Spread = 4.0f;
    style.shadow2OffsetY = 5.0f;
    style.topColour = juce::Colour (0xde0f0f12);
    style.bottomColour = juce::Colour (0xd1030305);
    style.outlineColour = juce::Colour (KitPalette::faintWhite);
    style.highlightColour = juce::Colour (0x1affffff);
    style.shadeColour = juce::Colour (0x3d000000);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}

PanelStyle makeCalloutPanelStyle (juce::Colour base)
{
    PanelStyle style;
    style.shadow1Colour = juce::Colour (0x4c000000);
    style.shadow1Blur = 36;
    style.shadow1Spread = 5.0f;
    style.shadow1OffsetY = 10.0f;
    // The second shadow and the fill gradient are derived from base with fixed alphas, so the
    // callout panel takes on the tint of the colour passed in.
    style.shadow2Colour = base.brighter (0.24f).withAlpha ((juce::uint8) 0x24);
    style.shadow2Blur = 24;
    style.shadow2Spread = 2.0f;
    style.shadow2OffsetY = 2.0f;
    style.topColour = base.brighter (0.16f).withAlpha ((juce::uint8) 0xe6);
    style.bottomColour = base.darker (0.24f).withAlpha ((juce::uint8) 0xd6);
    style.outlineColour = juce::Colour (0x2effffff);
    style.highlightColour = juce::Colour (0x08ffffff);
    style.shadeColour = juce::Colour (0x2e000000);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}
