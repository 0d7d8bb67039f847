/*
 * Checks the generated pedal artwork. The fixture loads the fonts and renders every picture once
 * per suite, and every fixture test reads from that shared vector through picture(). The tests
 * check each picture's size, format and variety, the knobs' round shape and pointer, that each
 * overlay hides the resting state the background shows at the same spot, that drawing gives the
 * same result twice, and that the committed PNG files have the expected headers. A last test
 * checks that files which are not fonts give no typefaces and no pictures.
 */
#include "ArtworkPainter.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace art = zevra::artwork;

namespace
{
    struct ExpectedPicture
    {
        const char* fileName;
        int width, height;
        bool opaque;    // the background covers the whole window; the rest sit on it
    };

    // The first test requires renderAll to yield exactly this many pictures, and the file test
    // reads each of these names from disk.
    const ExpectedPicture expectedPictures[] = {
        { "PEDALS_BG.png",             1024, 1056, true },
        { "KON_PEDALS_OD_KNOB.png",     160,  160, false },
        { "PEDALS_WHITE_KNOB.png",      128,  128, false },
        { "ELE_PEDALS_OD_LED.png",      160,  160, false },
        { "KON_PEDALS_OD_SWITCH.png",    96,   96, false },
        { "KON_PEDALS_CMP_TOGGLE.png",   96,   96, false },
    };

    struct PixelSummary
    {
        // Both shares are fractions of all pixels; lumaDeviation is the standard deviation of luma
        // over the visible pixels only.
        double transparentShare = 0, opaqueShare = 0, lumaDeviation = 0;
        size_t distinctColours = 0;
    };

    // Rec. 709 luma weights applied to 0..255 channels, so the result also lies in 0..255.
    float luma (juce::Colour c)
    {
        return 0.2126f * (float) c.getRed() + 0.7152f * (float) c.getGreen() + 0.0722f * (float) c.getBlue();
    }

    PixelSummary summarise (const juce::Image& image)
    {
        PixelSummary s;
        std::unordered_set<juce::uint32> colours;
        double sum = 0, sumSquares = 0;
        int visible = 0;
        const double total = (double) image.getWidth() * image.getHeight();

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Partly transparent pixels count towards neither share, so the two shares can add
                // up to less than 1.
                s.transparentShare += c.getAlpha() == 0 ? 1 : 0;
                s.opaqueShare += c.getAlpha() == 255 ? 1 : 0;

                if (c.getAlpha() > 0)
                {
                    colours.insert (c.getARGB());
                    const double l = luma (c);
                    sum += l;
                    sumSquares += l * l;
                    ++visible;
                }
            }
        }

        s.transparentShare /= total;
        s.opaqueShare /= total;
        s.distinctColours = colours.size();

        // A fully transparent picture keeps a deviation of 0, which fails the later check for more
        // than 12.
        if (visible > 0)
        {
            const double mean = sum / visible;
            // Variance is the mean of the squares minus the square of the mean. jmax keeps a tiny
            // negative rounding result away from sqrt.
            s.lumaDeviation = std::sqrt (juce::jmax (0.0, sumSquares / visible - mean * mean));
        }

        return s;
    }

    // Draws one state of a part in isolation, the way the background and the part's
    // own picture draw it: into a transparent picture of its window rectangle.
    juce::Image drawPart (juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& draw)
    {
        // The picture is twice the area in each dimension, the same scale the overlay test uses
        // when it reads the background at the area position times 2.
        juce::Image image (juce::Image::ARGB, area.getWidth() * 2, area.getHeight() * 2, true);
        juce::Graphics g (image);
        g.addTransform (art::windowToImage (area));
        draw (g);
        return image;
    }

    // The largest difference over the four channels, 0..255.
    int maxChannelDifference (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
    }
}

class Artwork : public ::testing::Test
{
protected:
    // Rendering every picture is shared work, so it runs once for the suite and TearDownTestSuite
    // frees it.
    static void SetUpTestSuite()
    {
        fonts = new art::Typefaces (art::loadTypefaces (juce::File (ZEVRA_ARTGEN_FONT_DIR)));
        pictures = new std::vector<art::Artwork> (art::renderAll (*fonts));
    }

    static void TearDownTestSuite()
    {
        delete pictures;
        delete fonts;
        pictures = nullptr;
        fonts = nullptr;
    }

    // A name that is not found returns an invalid image, and every caller asserts isValid before
    // using it.
    static juce::Image picture (const juce::String& fileName)
    {
        for (const auto& p : *pictures)
            if (p.fileName == fileName)
                return p.image;

        return {};
    }

    static inline art::Typefaces* fonts = nullptr;
    static inline std::vector<art::Artwork>* pictures = nullptr;
};

TEST_F (Artwork, EveryPictureHasItsSizeAndIsNotBlank)
{
    // Checked before the count, so missing fonts are reported by name and not as a size mismatch.
    ASSERT_TRUE (fonts->isComplete()) << "fonts missing in " << ZEVRA_ARTGEN_FONT_DIR;
    ASSERT_EQ (pictures->size(), std::size (expectedPictures));

    for (const auto& expected : expectedPictures)
    {
        SCOPED_TRACE (expected.fileName);
        const auto image = picture (expected.fileName);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

        const auto s = summarise (image);
        // More than 150 colours and a luma deviation above 12 reject a picture that is a flat or
        // nearly flat fill.
        EXPECT_GT (s.distinctColours, 150u);
        EXPECT_GT (s.lumaDeviation, 12.0);

        if (expected.opaque)
        {
            EXPECT_EQ (s.opaqueShare, 1.0);
        }
        else
        {
            // A part with a transparent surround (the LED's solid part is only its bezel).
            EXPECT_GT (s.transparentShare, 0.1);
            // A part must be more than 10% fully transparent and more than 2% fully opaque.
            EXPECT_GT (s.opaqueShare, 0.02);
        }
    }
}

TEST_F (Artwork, KnobsAreRoundAndPointAtTwelveOClock)
{
    // radiusShare is the knob's radius as a fraction of half the width. A 160-pixel knob has
    // centre 80 and radius 80 * 37.5 / 40 = 75; a 128-pixel knob has radius 64 * 30 / 32 = 60.
    struct Case { const char* fileName; float radiusShare; bool lightPointer; };

    for (const auto& c : { Case { "KON_PEDALS_OD_KNOB.png", 37.5f / 40.0f, true },
                           Case { "PEDALS_WHITE_KNOB.png", 30.0f / 32.0f, false } })
    {
        SCOPED_TRACE (c.fileName);
        const auto image = picture (c.fileName);
        ASSERT_TRUE (image.isValid());
        const int size = image.getWidth();
        const float centre = (float) size * 0.5f;
        const float radius = centre * c.radiusShare;

        // Transparent outside the knob, so turning the picture shows no corners.
        for (auto corner : { juce::Point<int> (0, 0), { size - 1, 0 }, { 0, size - 1 }, { size - 1, size - 1 },
                             { (int) centre, 1 }, { 1, (int) centre } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);

        EXPECT_EQ (image.getPixelAt ((int) centre, (int) centre).getAlpha(), 255);

        // Sample 0.8 of the radius out at 12, 3, 6 and 9 o'clock: only 12 carries the pointer,
        // the other three look alike (the shading is the same at every angle).
        auto at = [&] (float dx, float dy) { return image.getPixelAt ((int) (centre + dx * radius * 0.8f), (int) (centre + dy * radius * 0.8f)); };
        const auto up = at (0, -1), right = at (1, 0), down = at (0, 1), left = at (-1, 0);

        EXPECT_LT (maxChannelDifference (right, down), 24);
        EXPECT_LT (maxChannelDifference (left, down), 24);

        // The pointer must differ from the 6 o'clock shading by more than 120 luma: brighter for
        // the light pointer, darker for the other.
        if (c.lightPointer)
            EXPECT_GT (luma (up), luma (down) + 120.0f);
        else
            EXPECT_LT (luma (up), luma (down) - 120.0f);
    }
}

// The background shows the mode switch in its second position, the footswitch at rest
// and the LED unlit; each picture drawn over it must hide that state completely and
// show the other one, at exactly the same place.
TEST_F (Artwork, OverlaysCoverWhatTheBackgroundShowsBeneathThem)
{
    struct Case
    {
        const char* fileName;
        juce::Rectangle<int> area;
        // resting draws the part in the state the background already shows.
        std::function<void (juce::Graphics&)> resting;
    };

    const Case cases[] = {
        { "KON_PEDALS_OD_SWITCH.png", art::layout::modeSwitch,
          [] (juce::Graphics& g) { art::drawModeSwitch (g, 1); } },
        { "KON_PEDALS_CMP_TOGGLE.png", art::layout::footswitch,
          [] (juce::Graphics& g) { art::drawFootswitch (g, false); } },
        { "ELE_PEDALS_OD_LED.png", art::layout::led,
          [] (juce::Graphics& g) { art::drawLed (g, false); } },
    };

    const auto background = picture ("PEDALS_BG.png");
    ASSERT_TRUE (background.isValid());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto overlay = picture (c.fileName);
        ASSERT_TRUE (overlay.isValid());
        const auto resting = drawPart (c.area, c.resting);
        ASSERT_EQ (overlay.getBounds(), resting.getBounds());

        int uncovered = 0, misplaced = 0, restingPixels = 0, changed = 0;

        for (int y = 0; y < overlay.getHeight(); ++y)
        {
            for (int x = 0; x < overlay.getWidth(); ++x)
            {
                const auto under = resting.getPixelAt (x, y);
                // The background is read at the area's window position times 2, on the same scale
                // as the doubled overlay.
                const auto bg = background.getPixelAt (c.area.getX() * 2 + x, c.area.getY() * 2 + y);

                // Only fully opaque resting pixels are checked: there the overlay needs alpha of
                // at least 250, and the resting drawing must match the background within 6 per
                // channel.
                if (under.getAlpha() == 255)
                {
                    ++restingPixels;
                    uncovered += overlay.getPixelAt (x, y).getAlpha() < 250 ? 1 : 0;
                    misplaced += maxChannelDifference (under, bg) > 6 ? 1 : 0;
                }

                // This counts pixels across the whole picture, whatever their alpha, that differ
                // from the resting state by more than 24.
                changed += maxChannelDifference (overlay.getPixelAt (x, y), under) > 24 ? 1 : 0;
            }
        }

        // More than 400 resting pixels keeps the checks from passing on an almost empty
        // comparison.
        EXPECT_GT (restingPixels, 400);
        EXPECT_EQ (uncovered, 0) << "resting-state pixels the picture does not hide";
        EXPECT_EQ (misplaced, 0) << "the background's part is not where the picture goes";
        EXPECT_GT (changed, 200) << "the picture should show a visibly different state";
    }
}

TEST_F (Artwork, DrawingIsRepeatable)
{
    // The background is rendered a second time and compared with the suite's copy at every third
    // pixel in each direction. For 1024 x 1056 that is 342 * 352 = 120,384 samples.
    const auto again = art::renderBackground (*fonts);
    const auto first = picture ("PEDALS_BG.png");
    ASSERT_EQ (again.getBounds(), first.getBounds());

    int differing = 0;
    for (int y = 0; y < first.getHeight(); y += 3)
        for (int x = 0; x < first.getWidth(); x += 3)
            differing += first.getPixelAt (x, y) != again.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST (ArtworkFiles, CommittedPicturesAreEightBitRgbaOfTheirSize)
{
    const auto folder = juce::File (ZEVRA_SOURCE_DIR).getChildFile ("source/resources/images");

    for (const auto& expected : expectedPictures)
    {
        SCOPED_TRACE (expected.fileName);
        juce::MemoryBlock data;
        ASSERT_TRUE (folder.getChildFile (expected.fileName).loadFileAsData (data));
        // An 8-byte signature, the 4-byte chunk length, the 4-byte type, 13 data bytes and a
        // 4-byte CRC make the 33 bytes a complete IHDR needs.
        ASSERT_GT (data.getSize(), 33u);

        // PNG signature, then the IHDR chunk: width, height (big-endian), bit depth, colour type.
        const auto* b = static_cast<const unsigned char*> (data.getData());
        // Bytes 12..15 hold the type of the first chunk, after the signature and its length.
        EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (b + 12), 4), "IHDR");
        // Reads a big-endian 32-bit value starting at byte i; the width is at offset 16 and the
        // height at 20.
        auto be32 = [b] (int i) { return (int) ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]); };
        EXPECT_EQ (be32 (16), expected.width);
        EXPECT_EQ (be32 (20), expected.height);
        EXPECT_EQ (b[24], 8);   // bits per channel
        EXPECT_EQ (b[25], 6);   // RGBA

        // Decoding the file as well confirms that more than the header is readable.
        const auto decoded = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), expected.width);
        EXPECT_EQ (decoded.getHeight(), expected.height);
    }
}

TEST (ArtworkFonts, FilesThatAreNotFontsAreRefused)
{
    const zevra_test::ScopedScratchFolder scratch ("zevra-not-fonts");
    const auto& folder = scratch.getFile();

    // Missing files first, then files whose bytes are not fonts (FreeType must not see them).
    EXPECT_FALSE (art::loadTypefaces (folder).isComplete());

    // Each file now exists but holds HTML text instead of font data.
    for (auto* name : { "JostBlack.ttf", "MontserratBold.ttf", "MontserratMedium.ttf" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<html>not a font at all</html>"));

    const auto refused = art::loadTypefaces (folder);
    EXPECT_EQ (refused.jostBlack, nullptr);
    EXPECT_EQ (refused.montserratBold, nullptr);
    EXPECT_EQ (refused.montserratMedium, nullptr);
    // Without the typefaces, renderAll yields no pictures.
    EXPECT_TRUE (art::renderAll (refused).empty());
}
