/*
 * Renders knobs and buttons through the kit's look-and-feels and reads the pixels back. It checks
 * that PhatLookAndFeel turns, scales and centres a knob picture, picks the white picture from the
 * "knob_image" property, and falls back to a vector knob. It also checks that the shared
 * small-knob look-and-feel puts its dot on the rotary arc, that JUCE shutdown releases the kit's
 * singletons, that the hitbox look-and-feel darkens with the hover amount, and that the callout
 * look-and-feel is shared while held. Synthetic pictures with known colours let pixel predicates,
 * centroids and bounding boxes locate pointers. Tests that attach a look-and-feel to a knob detach
 * it again before they end.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "KitTestHelpers.h"
#include "ui_kit/InteractiveSlider.h"
#include "ui_kit/KitWidgets.h"
#include "ui_kit/KnobLookAndFeels.h"
#include "ui_kit/PanelPainter.h"

#include <vector>

namespace
{
    // A knob picture whose pointer is a red dot at the top, on a grey disc.
    juce::Image makePointerPicture (int size)
    {
        // The picture starts fully transparent, so only the disc and the dot count as visible
        // pixels.
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        const auto s = (float) size;
        g.setColour (juce::Colours::grey);
        g.fillEllipse (s * 0.1f, s * 0.1f, s * 0.8f, s * 0.8f);
        g.setColour (juce::Colours::red);
        // The dot centre sits at (0.5 s, 0.14 s). For 160 px that is (80, 22.4), 57.6 px above the
        // picture centre, which gives the 58 px used below.
        g.fillEllipse (s * 0.5f - s * 0.06f, s * 0.14f - s * 0.06f, s * 0.12f, s * 0.12f);
        return image;
    }

    juce::Image makeSquarePicture (int size, juce::Colour colour)
    {
        // The picture is left uncleared here, but the next line fills all of it with the opaque
        // colour.
        juce::Image image (juce::Image::ARGB, size, size, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    // Grey fails the red threshold because its red channel is 128, so only the pointer dot passes.
    // Anti-aliased edge pixels with alpha of 200 or less are left out.
    bool isRed (juce::Colour c)         { return c.getAlpha() > 200 && c.getRed() > 180 && c.getGreen() < 90; }
    bool isVisible (juce::Colour c)     { return c.getAlpha() > 128; }
    bool isDarkDot (juce::Colour c)     { return c.getAlpha() > 200 && c.getRed() < 0x70; }

    // Returns the centre of the bounding box of all visible pixels, so it measures where the knob
    // was drawn without assuming its position.
    juce::Point<double> boundsCentre (const juce::Image& image)
    {
        juce::Rectangle<int> area;
        bool first = true;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isVisible (image.getPixelAt (x, y)))
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    // The first visible pixel seeds the box, and every later pixel only widens it.
                    area = first ? pixel : area.getUnion (pixel);
                    first = false;
                }

        // Example: visible columns 0..63 give x 0 + 64 / 2 = 32.
        return { area.getX() + area.getWidth() / 2.0, area.getY() + area.getHeight() / 2.0 };
    }

    // The position is the normalised slider value, and the bearing is in degrees as measured by
    // kit_test::bearingDegrees.
    struct KnobPosition { double position; double bearing; };

    // With JUCE's default rotary arc (1.2 pi to 2.8 pi) the pointer sweeps from
    // -144 degrees through straight up to +144 degrees.
    const std::vector<KnobPosition> defaultArcPositions { { 0.0, -144.0 }, { 0.5, 0.0 }, { 1.0, 144.0 } };

    // Callers must set the knob's look-and-feel back to nullptr before the look-and-feel is
    // destroyed.
    void setUpKnob (InteractiveSlider& knob, juce::LookAndFeel& lnf, int size)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange (0.0, 1.0);
        knob.setLookAndFeel (&lnf);
        knob.setSize (size, size);
    }
}

//==============================================================================
TEST (KnobLookAndFeels, BigKnobPictureTurnsWithTheValue)
{
    PhatLookAndFeel lnf;
    lnf.odKnobImage = makePointerPicture (160);

    InteractiveSlider knob;
    setUpKnob (knob, lnf, 100);

    for (const auto& p : defaultArcPositions)
    {
        SCOPED_TRACE (p.position);
        knob.setValue (p.position, juce::dontSendNotification);
        const auto image = kit_test::render (knob);

        const auto pointer = kit_test::centroid (image, isRed);
        ASSERT_TRUE (pointer.has_value());

        // 160 px picture in 100 px: scale 0.625, the dot sits 58 px from the centre.
        const juce::Point<double> centre (50.0, 50.0);
        // Angles are allowed 2 degrees of error for the anti-aliased dot edge.
        EXPECT_NEAR (kit_test::bearingDegrees (centre, *pointer), p.bearing, 2.0);
        EXPECT_NEAR (centre.getDistanceFrom (*pointer), 58.0 * 0.625, 1.5);
    }

    // Detaches the local look-and-feel before it goes out of scope.
    knob.setLookAndFeel (nullptr);
}

TEST (KnobLookAndFeels, BigKnobPictureIsScaledToFitAndCentred)
{
    // 160 x 160 in a 100 x 60 area: scale 60 / 160 = 0.375, 20 px free on each side.
    PhatLookAndFeel lnf;
    lnf.odKnobImage = makeSquarePicture (160, juce::Colours::blue);
    juce::Slider slider;

    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 0, 0, 100, 60, 0.5f, 0.0f, 0.0f, slider);
    }

    // The picture covers columns 20..79 (20 + 160 x 0.375 = 80). The samples sit one or two pixels
    // clear of each anti-aliased edge.
    EXPECT_LT (image.getPixelAt (18, 30).getAlpha(), 10);
    EXPECT_GT (image.getPixelAt (21, 30).getAlpha(), 245);
    EXPECT_GT (image.getPixelAt (78, 30).getAlpha(), 245);
    EXPECT_LT (image.getPixelAt (81, 30).getAlpha(), 10);
    // Row 1 is opaque because the height of 60 is filled completely.
    EXPECT_GT (image.getPixelAt (50, 1).getAlpha(), 245);
}

// The property value is matched case-sensitively, so "Pedals_White" still gives the OD picture.
TEST (KnobLookAndFeels, KnobImagePropertyPicksTheWhitePictureOnlyWhenSpelledExactly)
{
    PhatLookAndFeel lnf;
    lnf.odKnobImage = makeSquarePicture (32, juce::Colours::blue);
    lnf.whiteKnobImage = makeSquarePicture (32, juce::Colours::green);

    struct Case { const char* property; juce::Colour expected; };
    const std::vector<Case> cases {
        { nullptr,        juce::Colours::blue },
        { "pedals_white", juce::Colours::green },
        { "Pedals_White", juce::Colours::blue },
    };

    for (const auto& c : cases)
    {
        // SCOPED_TRACE cannot take a null pointer, so the empty case is labelled "none".
        SCOPED_TRACE (c.property == nullptr ? "none" : c.property);
        // Each case uses a fresh slider so no property carries over from the previous case.
        juce::Slider slider;

        if (c.property != nullptr)
            slider.getProperties().set ("knob_image", c.property);

        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            lnf.drawRotarySlider (g, 0, 0, 40, 40, 0.5f, 0.0f, 0.0f, slider);
        }
        // The centre pixel of an opaque square picture shows that picture's exact colour.
        EXPECT_EQ (image.getPixelAt (20, 20), c.expected);
    }

    // Without a white picture the OD picture is drawn even when asked for white.
    lnf.whiteKnobImage = {};
    juce::Slider slider;
    slider.getProperties().set ("knob_image", "pedals_white");
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 0, 0, 40, 40, 0.5f, 0.0f, 0.0f, slider);
    }
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::blue);
}

TEST (KnobLookAndFeels, BigKnobFallsBackToTheVectorKnobWithoutAPicture)
{
    PhatLookAndFeel lnf;
    lnf.odKnobImage = {};
    lnf.whiteKnobImage = {};

    InteractiveSlider knob;
    setUpKnob (knob, lnf, 80);
    knob.setValue (0.5, juce::dontSendNotification);

    const auto image = kit_test::render (knob);
    // Only checks that something visible is drawn, not the vector knob's shape.
    EXPECT_TRUE (kit_test::centroid (image, isVisible).has_value());

    knob.setLookAndFeel (nullptr);
}

// Follows whichever resources are built into BinaryData: present resources must load at their
// sizes, and absent ones must leave the images invalid.
TEST (KnobLookAndFeels, BigKnobLoadsTheEmbeddedPicturesWhenPresent)
{
    PhatLookAndFeel lnf;
    int size = 0;

    if (BinaryData::getNamedResource ("KON_PEDALS_OD_KNOB_png", size) != nullptr)
    {
        ASSERT_TRUE (lnf.odKnobImage.isValid());
        EXPECT_EQ (lnf.odKnobImage.getWidth(), 160);
        EXPECT_EQ (lnf.odKnobImage.getHeight(), 160);
    }
    else
    {
        EXPECT_FALSE (lnf.odKnobImage.isValid());
    }

    if (BinaryData::getNamedResource ("PEDALS_WHITE_KNOB_png", size) != nullptr)
        EXPECT_EQ (lnf.whiteKnobImage.getWidth(), 128);
    else
        EXPECT_FALSE (lnf.whiteKnobImage.isValid());

    // Compares typeface pointers, so a "Jost" request must return the very object
    // getJostBlackTypeface hands out.
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font ("Jost", 12.0f, juce::Font::plain)).get(), getJostBlackTypeface().get());
}

//==============================================================================
TEST (KnobLookAndFeels, SmallKnobDotFollowsTheValue)
{
    InteractiveSlider knob;
    // gWhiteSmallKnobLnf returns a shared instance, so this knob must detach from it before the
    // test ends.
    setUpKnob (knob, gWhiteSmallKnobLnf(), 64);

    for (const auto& p : defaultArcPositions)
    {
        SCOPED_TRACE (p.position);
        knob.setValue (p.position, juce::dontSendNotification);
        const auto image = kit_test::render (knob);

        // The centre comes from the drawn pixels; only its x is pinned to the middle of the 64 px
        // knob.
        const auto centre = boundsCentre (image);
        const auto dot = kit_test::centroid (image, isDarkDot);
        ASSERT_TRUE (dot.has_value());

        EXPECT_NEAR (centre.x, 32.0, 1.0);
        EXPECT_NEAR (kit_test::bearingDegrees (centre, *dot), p.bearing, 2.0);
        // Here r is 32, so the dot should sit 20 px from the centre.
        EXPECT_NEAR (centre.getDistanceFrom (*dot), 0.625 * 32.0, 1.0);  // 0.625 r
    }

    knob.setLookAndFeel (nullptr);
}

TEST (KnobLookAndFeels, SmallKnobArcMiddlePointsUpWhateverTheArc)
{
    // Arc -2.5 .. 2.5 rad: position 0.5 is straight up, 0 is 2.5 rad anticlockwise of it.
    struct Case { float position; double bearing; };
    // 2.5 rad is about 143.2 degrees, so the ends of this arc lie slightly inside the default
    // +/-144.
    const std::vector<Case> cases { { 0.5f, 0.0 }, { 0.0f, -juce::radiansToDegrees (2.5) }, { 1.0f, juce::radiansToDegrees (2.5) } };

    juce::Slider slider;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (image);
            // Passes the arc angles explicitly, so the slider's own rotary parameters play no
            // part.
            gWhiteSmallKnobLnf().drawRotarySlider (g, 0, 0, 64, 64, c.position, -2.5f, 2.5f, slider);
        }

        const auto dot = kit_test::centroid (image, isDarkDot);
        ASSERT_TRUE (dot.has_value());
        EXPECT_NEAR (kit_test::bearingDegrees ({ 32.0, 32.0 }, *dot), c.bearing, 2.0);
    }
}

TEST (KnobLookAndFeels, SmallKnobLookAndFeelIsOneInstance)
{
    // Every call must return the same object.
    EXPECT_EQ (&gWhiteSmallKnobLnf(), &gWhiteSmallKnobLnf());
}

// Objects with static storage are destroyed after JUCE's shutdown: a look-and-feel
// there trips JUCE's check against look-and-feels that outlive the GUI, typefaces and
// cached images trip its leak checks. JUCE's shutdown (DeletedAtShutdown) must release
// the small-knob look-and-feel, the embedded typefaces with the label font, and the
// shadow pictures; a later use gets fresh, working ones. Run in a child process: the
// shutdown step tears down JUCE's other singletons too.
TEST (KitLifetimeDeathTest, KitSingletonsAreReleasedByJuceShutdown)
{
    // The threadsafe style starts the child by re-running the test binary for this one test, not
    // by forking the running process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // heldByKit first proves the kit really held a typeface reference and a cache entry, so the
    // later checks show release rather than nothing ever being held. std::_Exit skips static
    // destructors, so the exit code alone reports the result.
    EXPECT_EXIT (
        {
            juce::WeakReference<juce::LookAndFeel> knobLnf (&gWhiteSmallKnobLnf());
            const juce::Typeface::Ptr typeface = getMontserratMediumTypeface();
            getCachedShadowImage (20, 20, 4.0f, juce::Colour (0x80000000), 4);
            const bool heldByKit = typeface->getReferenceCount() > 1 && getShadowImageCacheSize() > 0;

            juce::DeletedAtShutdown::deleteAll();

            const bool released = knobLnf.get() == nullptr
                                  && typeface->getReferenceCount() == 1
                                  && getShadowImageCacheSize() == 0;
            const bool fresh = dynamic_cast<KivDSPWhiteSmallKnobVectorLNF*> (&gWhiteSmallKnobLnf()) != nullptr
                               && gLabelFont().getTypefacePtr() != nullptr
                               && gLabelFont().getTypefacePtr().get() != typeface.get();
            std::_Exit (heldByKit && released && fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

//==============================================================================
TEST (KnobLookAndFeels, HitboxDarkeningFollowsTheHoverAmount)
{
    KivDSPHitboxLNF lnf;
    KivDSPPanelToggleHitboxButton hitbox ("hitbox");
    hitbox.setSize (60, 40);

    // 0.8 x amount x 255: 0.5 -> 102; nothing at or below 0.001.
    struct Case { float amount; int alpha; };
    // At an amount of 1.0 the alpha is 0.8 x 255 = 204.
    const std::vector<Case> cases { { 0.5f, 102 }, { 1.0f, 204 }, { 0.0005f, 0 }, { 0.0f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        // hoverAmount is set directly, and the darkening follows it even though over and down are
        // both passed as true below.
        hitbox.hoverAmount = c.amount;
        juce::Image image (juce::Image::ARGB, 60, 40, true);
        {
            juce::Graphics g (image);
            lnf.drawButtonBackground (g, hitbox, juce::Colours::red, true, true);
        }

        const auto centre = image.getPixelAt (30, 20);
        EXPECT_EQ (centre.getAlpha(), c.alpha);

        if (c.alpha > 0)
        {
            EXPECT_NEAR (centre.getRed(), 0x1c, 1);  // premultiplied storage rounds
            EXPECT_EQ (centre.getRed(), centre.getBlue());
        }

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);  // rounded corner, radius 12
    }
}

TEST (KnobLookAndFeels, HitboxDarkensOtherButtonsOnlyWhileHoveredOrDown)
{
    KivDSPHitboxLNF lnf;
    juce::TextButton button ("other");
    button.setSize (60, 40);

    struct Case { bool over, down; int alpha; };
    // For buttons that are not hitboxes, over or down gives the full 204, the same as a hover
    // amount of 1.0.
    const std::vector<Case> cases { { false, false, 0 }, { true, false, 204 }, { false, true, 204 } };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 60, 40, true);
        {
            juce::Graphics g (image);
            lnf.drawButtonBackground (g, button, juce::Colours::red, c.over, c.down);
        }
        EXPECT_EQ (image.getPixelAt (30, 20).getAlpha(), c.alpha);
    }
}

TEST (KnobLookAndFeels, CalloutLookAndFeelIsSharedWhileHeld)
{
    // getShared hands out shared ownership of a single instance while any holder remains.
    auto first = TransparentCalloutLookAndFeel::getShared();
    auto second = TransparentCalloutLookAndFeel::getShared();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first.get(), second.get());

    std::weak_ptr<TransparentCalloutLookAndFeel> watcher = first;
    first.reset();
    // second still holds the instance, so releasing first alone does not destroy it.
    EXPECT_FALSE (watcher.expired());
    second.reset();
    EXPECT_TRUE (watcher.expired());

    const auto third = TransparentCalloutLookAndFeel::getShared();
    EXPECT_NE (third, nullptr);
    // Once all holders are gone, getShared creates a new instance and does not revive the old one.
    EXPECT_TRUE (watcher.expired());
}
