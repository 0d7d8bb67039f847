#include <gtest/gtest.h>

#include "ui_kit/PanelPainter.h"

#include <vector>

namespace
{
    // Stack Blur with radius r is a separable tent filter with weights
    // (r + 1 - |i|) / (r + 1)^2. Across a straight edge of a uniform rectangle the
    // alpha therefore falls off as triangular numbers T(n) = n (n + 1) / 2:
    //   d pixels outside the edge:        A * T(r + 1 - d) / (r + 1)^2
    //   k pixels inside (k = 0 is first): A * (1 - T(r - k) / (r + 1)^2)
    double triangular (int n)   { return n <= 0 ? 0.0 : n * (n + 1) / 2.0; }

    double outsideFraction (int r, int d)   { return triangular (r + 1 - d) / ((r + 1) * (r + 1)); }
    double insideFraction (int r, int k)    { return 1.0 - triangular (r - k) / ((r + 1) * (r + 1)); }

    int alphaAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getAlpha();
    }

    constexpr int alphaTolerance = 3;
}

TEST (PanelPainter, ShadowPictureHasTheAlphaProfileOfAStackBlur)
{
    // A 60 x 60 rectangle blurred with radius 10 is padded by 2 * 10 + 6 = 26 pixels,
    // so it covers columns and rows 26..85 of a 112 x 112 picture.
    constexpr int size = 60, blur = 10, pad = 26;
    constexpr int first = pad, last = pad + size - 1, middle = pad + size / 2;

    for (const auto alpha : { 255, 0x7a })
    {
        SCOPED_TRACE (alpha);
        const auto image = renderShadowImage (size, size, 8.0f, juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) alpha), blur);

        ASSERT_EQ (image.getWidth(), size + 2 * pad);
        ASSERT_EQ (image.getHeight(), size + 2 * pad);
        EXPECT_NEAR (alphaAt (image, middle, middle), alpha, alphaTolerance);

        struct Sample { int k; bool inside; };
        const std::vector<Sample> samples { { 0, true }, { 5, true }, { 1, false }, { 6, false }, { 11, false }, { 20, false } };

        for (const auto& s : samples)
        {
            SCOPED_TRACE (juce::String (s.inside ? "inside " : "outside ") + juce::String (s.k));
            const double expected = alpha * (s.inside ? insideFraction (blur, s.k) : outsideFraction (blur, s.k));
            const int offset = s.inside ? s.k : -s.k;

            EXPECT_NEAR (alphaAt (image, first + offset, middle), expected, alphaTolerance);  // left edge
            EXPECT_NEAR (alphaAt (image, last - offset, middle), expected, alphaTolerance);   // right edge
            EXPECT_NEAR (alphaAt (image, middle, first + offset), expected, alphaTolerance);  // top edge
            EXPECT_NEAR (alphaAt (image, middle, last - offset), expected, alphaTolerance);   // bottom edge
        }
    }
}

TEST (PanelPainter, SoftShadowIsPlacedAtSpreadAndOffsetAndPaintedInItsOwnColour)
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);

    // White is what a caller often leaves behind after drawing text; the shadow must
    // not take it, and the caller must get it back.
    g.setColour (juce::Colours::white);

    // Bounds (60, 50, 60 x 60), spread 4, offset 5: the blurred core is the 68 x 68
    // rectangle starting at (56, 51).
    drawSoftShadow (g, { 60.0f, 50.0f, 60.0f, 60.0f }, 8.0f, juce::Colour (0xff000000), 10, 4.0f, 5.0f);

    const int left = 56, top = 51, right = 56 + 67, bottom = 51 + 67, midX = 56 + 34, midY = 51 + 34;
    const double edge = 255.0 * insideFraction (10, 0), oneOut = 255.0 * outsideFraction (10, 1);

    EXPECT_NEAR (alphaAt (image, left, midY), edge, alphaTolerance);
    EXPECT_NEAR (alphaAt (image, left - 1, midY), oneOut, alphaTolerance);
    EXPECT_NEAR (alphaAt (image, right, midY), edge, alphaTolerance);
    EXPECT_NEAR (alphaAt (image, midX, top), edge, alphaTolerance);
    EXPECT_NEAR (alphaAt (image, midX, bottom + 1), oneOut, alphaTolerance);
    EXPECT_EQ (alphaAt (image, midX, midY), 255);

    const auto shadowPixel = image.getPixelAt (left, midY);
    EXPECT_EQ (shadowPixel.getRed(), 0);
    EXPECT_EQ (shadowPixel.getGreen(), 0);
    EXPECT_EQ (shadowPixel.getBlue(), 0);

    g.fillRect (0, 0, 1, 1);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);
}

TEST (PanelPainter, PanelLeavesEverythingOutsideItsRoundedRectangleUntouched)
{
    const juce::Colour background (0xff204060);
    juce::Image image (juce::Image::ARGB, 320, 240, false);
    image.clear (image.getBounds(), background);

    auto style = makeDefaultPanelStyle();
    style.cornerRadius = 12.0f;
    const juce::Rectangle<float> bounds (50.0f, 40.0f, 200.0f, 120.0f);

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawPanel (g, bounds, style);
    }

    // Allow one pixel of anti-aliasing around the outline.
    juce::Path nearPanel;
    nearPanel.addRoundedRectangle (bounds.expanded (1.0f), style.cornerRadius + 1.0f);

    int touchedOutside = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! nearPanel.contains ((float) x + 0.5f, (float) y + 0.5f) && image.getPixelAt (x, y) != background)
                ++touchedOutside;

    EXPECT_EQ (touchedOutside, 0);

    // The corner pixel itself lies outside the rounding; below the panel, where the
    // shadows would fall (offsets 16 and 5), nothing shows either.
    EXPECT_EQ (image.getPixelAt (50, 40), background);
    EXPECT_EQ (image.getPixelAt (150, 175), background);
    EXPECT_NE (image.getPixelAt (150, 100), background);
}

TEST (PanelPainter, ShadowPicturesAreRenderedOncePerPanelSizeAndStyle)
{
    juce::Image image (juce::Image::ARGB, 300, 300, true);
    juce::Graphics g (image);
    auto style = makeDefaultPanelStyle();
    style.cornerRadius = 12.0f;

    const auto before = getShadowImageCacheSize();
    drawPanel (g, { 10.0f, 10.0f, 173.0f, 91.0f }, style);
    EXPECT_EQ (getShadowImageCacheSize(), before + 2);

    // Repainting, or painting a second panel of the same size elsewhere, adds nothing.
    drawPanel (g, { 10.0f, 10.0f, 173.0f, 91.0f }, style);
    drawPanel (g, { 60.0f, 150.0f, 173.0f, 91.0f }, style);
    EXPECT_EQ (getShadowImageCacheSize(), before + 2);

    // A transparent first shadow is skipped and creates no entry.
    style.shadow1Colour = juce::Colour (0x00000000);
    drawPanel (g, { 10.0f, 10.0f, 171.0f, 91.0f }, style);
    EXPECT_EQ (getShadowImageCacheSize(), before + 3);
}

TEST (PanelPainter, CacheKeyRoundsRadiusToHundredthsAndRaisesBlurAndSize)
{
    const juce::Colour colour (0x7a000000);

    // Blur values below 2 count as 2: one picture, padded by 10.
    const auto& blur0 = getCachedShadowImage (37, 23, 5.0f, colour, 0);
    EXPECT_EQ (&getCachedShadowImage (37, 23, 5.0f, colour, 1), &blur0);
    EXPECT_EQ (&getCachedShadowImage (37, 23, 5.0f, colour, 2), &blur0);
    EXPECT_EQ (blur0.getWidth(), 37 + 2 * 10);

    // 12.001 and 12.004 both round to 1200 hundredths; 12.006 rounds to 1201.
    const auto& r12001 = getCachedShadowImage (37, 23, 12.001f, colour, 6);
    EXPECT_EQ (&getCachedShadowImage (37, 23, 12.004f, colour, 6), &r12001);
    EXPECT_NE (&getCachedShadowImage (37, 23, 12.006f, colour, 6), &r12001);

    // A zero-width panel still gets a one pixel core, plus the pad on both sides.
    const auto& thin = getCachedShadowImage (0, 23, 5.0f, colour, 6);
    EXPECT_EQ (thin.getWidth(), 1 + 2 * 18);
    EXPECT_EQ (&getCachedShadowImage (1, 23, 5.0f, colour, 6), &thin);

    // A blur of 300 pads by 606 pixels but blurs with radius 254: the core of a tiny
    // picture is spread so thin that its centre keeps (1/255)^2 of its alpha.
    const auto& huge = getCachedShadowImage (1, 1, 0.0f, juce::Colour (0xff000000), 300);
    EXPECT_EQ (huge.getWidth(), 1 + 2 * 606);
    EXPECT_LE (alphaAt (huge, 606, 606), 2);
}

TEST (PanelPainter, StackBlurLeavesAUniformImageAsItIs)
{
    // Each blur variant divides exactly by its stack weight: a flat image stays flat.
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        SCOPED_TRACE ((int) format);
        juce::Image image (format, 40, 30, false);
        image.clear (image.getBounds(), juce::Colour (0xff808080));
        const auto before = image.getPixelAt (20, 15);

        for (const auto radius : { 2, 7, 254 })
        {
            juce::Image copy = image.createCopy();

            if (format == juce::Image::ARGB)        stackBlurARGB (copy, radius);
            else if (format == juce::Image::RGB)    stackBlurRGB (copy, radius);
            else                                    stackBlurSingleChannel (copy, radius);

            EXPECT_EQ (copy.getPixelAt (0, 0), before);
            EXPECT_EQ (copy.getPixelAt (20, 15), before);
            EXPECT_EQ (copy.getPixelAt (39, 29), before);
        }
    }
}

TEST (PanelPainter, CalloutStyleDerivesItsColoursFromTheBase)
{
    // 0xFF4C4C4C lightened by 0.24: 255 - 179 / 1.24 = 110.6 -> 0x6E; by 0.16:
    // 255 - 179 / 1.16 = 100.7 -> 0x64; darkened by 0.24: 76 / 1.24 = 61.3 -> 0x3D.
    const auto style = makeCalloutPanelStyle (juce::Colour (0xff4c4c4c));
    EXPECT_EQ (style.shadow2Colour.getARGB(), 0x246e6e6eu);
    EXPECT_EQ (style.topColour.getARGB(), 0xe6646464u);
    EXPECT_EQ (style.bottomColour.getARGB(), 0xd63d3d3du);

    // The default style's body colours are the float RGBA values the look was tuned with.
    const auto panel = makeDefaultPanelStyle();
    EXPECT_EQ (panel.topColour.getARGB(), juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f).getARGB());
    EXPECT_EQ (panel.bottomColour.getARGB(), juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f).getARGB());
}
