/*
 * Checks the small kit widgets by calling their timer and mouse handlers directly and painting
 * them into images to probe pixels. The EphemeralOverlay tests cover its flash, fade-in-and-hold
 * and fade-out timing, which is counted in timer ticks. The ToggleImageButton tests cover which
 * image is drawn, its opacity and its scaling. The panel toggle hitbox test checks its hover glide
 * against an overridden clock, and InfoPanel is checked for a rounded body. startFlash writes the
 * overlay's fields and starts the timer in the same steps the editor uses.
 */
#include "WidgetTestSupport.h"

#include "ui_kit/KitWidgets.h"

using zevra_test::mouseEventAt;

namespace
{
    /** Starts a flash the way the editor does: write the members, start the timer. */
    void startFlash (EphemeralOverlay& overlay, int repeats)
    {
        // Mode 0 is the flash; the two flash tests use repeats of 0 and 2. The opacity, elapsed
        // time and phase all start at zero.
        overlay.mode = 0;
        overlay.repeats = repeats;
        overlay.elapsedSeconds = 0.0f;
        overlay.startAlpha = 0.0f;
        overlay.phase = 0;
        overlay.setAlpha (0.0f);
        overlay.setVisible (true);
        overlay.startTimer (EphemeralOverlay::timerIntervalMs);
    }

    juce::Image solidImage (juce::Colour colour, int w = 20, int h = 10)
    {
        // The final true clears the image, so only what is filled in counts.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (colour);
        return image;
    }

    juce::Image paintButton (ToggleImageButton& button, bool down)
    {
        juce::Image canvas (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (canvas);
        // Calls paintButton directly with the given down state and without hover.
        button.paintButton (g, false, down);
        return canvas;
    }
}

//==============================================================================
TEST (EphemeralOverlay, StartsHiddenTransparentAndClickThrough)
{
    EphemeralOverlay overlay;
    EXPECT_FALSE (overlay.isVisible());
    // Visibility and alpha both start at zero.
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);

    bool self = true, children = true;
    // The overlay takes neither its own clicks nor its children's, so whatever lies under it keeps
    // getting the mouse.
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (EphemeralOverlay, DefaultFlashPeaksAfterThreeTicksAndHidesEighteenTicksLater)
{
    EphemeralOverlay overlay;
    startFlash (overlay, 0);

    overlay.timerCallback();
    overlay.timerCallback();
    // The checks allow one 8-bit alpha step of tolerance, 1/255.
    EXPECT_LT (overlay.getAlpha(), 0.2f);
    overlay.timerCallback();
    EXPECT_NEAR (overlay.getAlpha(), 0.2f, 1.0f / 255.0f);
    // Phase 1 is the fade-out, which is reached on the third tick at the 0.2 peak.
    EXPECT_EQ (overlay.phase, 1);

    for (int i = 0; i < 17; ++i)
        overlay.timerCallback();

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_GT (overlay.getAlpha(), 0.0f);
    EXPECT_TRUE (overlay.isTimerRunning());

    // The fade-out takes 18 ticks. The overlay hides and stops its timer only on the last of them.
    overlay.timerCallback();   // the 18th tick of the fade-out
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST (EphemeralOverlay, TwoRepeatsFlashTwiceAndReappearAtZeroBetween)
{
    EphemeralOverlay overlay;
    startFlash (overlay, 2);

    // 3 + 18 ticks is one full flash.
    for (int i = 0; i < 3 + 18; ++i)
        overlay.timerCallback();

    EXPECT_TRUE (overlay.isVisible());          // second flash starts at opacity 0
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);
    EXPECT_EQ (overlay.phase, 0);
    // The repeat count goes down by one at the end of each flash. The second flash then starts
    // again from phase 0 at opacity 0.
    EXPECT_EQ (overlay.repeats, 1);

    for (int i = 0; i < 3; ++i)
        overlay.timerCallback();
    EXPECT_NEAR (overlay.getAlpha(), 0.2f, 1.0f / 255.0f);

    for (int i = 0; i < 18; ++i)
        overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST (EphemeralOverlay, FadeInAndHoldClampsItsArgumentsAndStaysVisible)
{
    struct Case { int fadeMs; float target; float held; };
    // The fade time is clamped to at least 1 ms and the target opacity to the range 0 to 1. For
    // example, 1.4 is held at 1.0 and -0.3 at 0.0.
    const Case cases[] = { { 0, 1.4f, 1.0f }, { -20, 0.5f, 0.5f }, { 1, -0.3f, 0.0f } };

    for (const auto& c : cases)
    {
        EphemeralOverlay overlay;
        overlay.fadeInAndHold (c.fadeMs, c.target);
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.fadeInMs, 1);

        overlay.timerCallback();   // 1 ms is over within one tick
        EXPECT_NEAR (overlay.getAlpha(), c.held, 1.0f / 255.0f) << c.fadeMs;
        // Once the fade-in is done the timer stops, but the overlay stays visible and holds its
        // target opacity.
        EXPECT_FALSE (overlay.isTimerRunning());
        EXPECT_TRUE (overlay.isVisible());
    }
}

TEST (EphemeralOverlay, FadeOutModeHidesAtTheEnd)
{
    EphemeralOverlay overlay;
    overlay.fadeInAndHold (50, 0.6f);
    for (int i = 0; i < 3; ++i)
        overlay.timerCallback();
    ASSERT_NEAR (overlay.getAlpha(), 0.6f, 1.0f / 255.0f);

    // Mode 2 is the fade-out. Its fields are set by hand, starting from the opacity that was just
    // held.
    overlay.mode = 2;
    overlay.fadeOutMs = 100;   // 6 ticks
    overlay.startAlpha = overlay.getAlpha();
    overlay.phase = 1;
    overlay.elapsedSeconds = 0.0f;
    overlay.startTimer (EphemeralOverlay::timerIntervalMs);

    for (int i = 0; i < 3; ++i)
        overlay.timerCallback();
    // After three of the six ticks the opacity is halfway, 0.6 down to 0.3, so the fade-out is
    // linear.
    EXPECT_NEAR (overlay.getAlpha(), 0.3f, 1.0f / 255.0f);
    EXPECT_TRUE (overlay.isVisible());

    for (int i = 0; i < 3; ++i)
        overlay.timerCallback();
    // The end of the fade-out hides the overlay and leaves it at opacity 0.
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);
}

TEST (EphemeralOverlay, CornerFlagsAndRadiusPickRoundedOrPlainFill)
{
    auto cornerPixel = [] (bool rounded, float radius)
    {
        EphemeralOverlay overlay;
        overlay.colour = juce::Colours::white;
        overlay.roundTopLeft = overlay.roundTopRight = overlay.roundBottomLeft = overlay.roundBottomRight = rounded;
        overlay.cornerRadius = radius;
        overlay.setBounds (0, 0, 40, 40);

        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        overlay.paint (g);
        // The top-left pixel is inside any rounded corner, so its alpha shows whether the corner
        // was cut.
        return image.getPixelAt (0, 0).getAlpha();
    };

    // Only rounded corners with a non-zero radius cut the corner. Either flag off or a radius of 0
    // gives a plain filled rectangle.
    EXPECT_EQ (cornerPixel (true, 12.0f), 0);
    EXPECT_EQ (cornerPixel (false, 12.0f), 255);
    EXPECT_EQ (cornerPixel (true, 0.0f), 255);
}

//==============================================================================
TEST (ToggleImageButton, DrawsTheImageOfItsStateOrFallsBackToTheOther)
{
    ToggleImageButton button ("bypassOn");
    button.setBounds (0, 0, 20, 10);
    // The button toggles itself when clicked and does not take keyboard focus.
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    button.offImage = solidImage (juce::Colours::blue);
    button.setToggleState (true, juce::dontSendNotification);

    // The button is on but has only an off image, so the off image is drawn in its place.
    EXPECT_EQ (paintButton (button, false).getPixelAt (10, 5).getARGB(), 0xff0000ffu);   // off image stands in

    // With noImageFallback, a missing image for the current state means nothing is drawn at all.
    button.noImageFallback = true;
    button.onText = "ON";
    const auto empty = paintButton (button, false);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            ASSERT_EQ (empty.getPixelAt (x, y).getAlpha(), 0) << "nothing at all, not even the text";

    button.onImage = solidImage (juce::Colours::red);
    // Once an on image exists, the on state draws it.
    EXPECT_EQ (paintButton (button, false).getPixelAt (1, 1).getARGB(), 0xffff0000u);
}

TEST (ToggleImageButton, PaintOnlyWhileDownShowsAtEightyFivePercent)
{
    ToggleImageButton button ("zevraSwitch");
    button.setBounds (0, 0, 20, 10);
    button.offImage = solidImage (juce::Colours::red);
    button.paintOnlyWhileDown = true;

    // With paintOnlyWhileDown, nothing is drawn until the button is down.
    EXPECT_EQ (paintButton (button, false).getPixelAt (10, 5).getAlpha(), 0);
    // When down, the image is drawn at 0.85 opacity: 0.85 * 255 is about 217.
    EXPECT_NEAR (paintButton (button, true).getPixelAt (10, 5).getAlpha(), 217, 1);   // 0.85 x 255
}

TEST (ToggleImageButton, ImageFillsTheButtonKeepingItsAspect)
{
    ToggleImageButton button ("zevraSwitch");
    button.setBounds (0, 0, 40, 10);

    // 10 x 10 image, left half green, right half red: scaled to 40 x 40 and centred,
    // the visible band is the middle rows, green on the left and red on the right.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::lime);
        g.fillRect (0, 0, 5, 10);
        g.setColour (juce::Colours::red);
        g.fillRect (5, 0, 5, 10);
    }
    button.offImage = image;

    const auto canvas = paintButton (button, false);
    // x 5 falls in the scaled green half and x 35 in the red half, so the image was stretched
    // across the full 40 px width.
    EXPECT_EQ (canvas.getPixelAt (5, 5).getARGB(), 0xff00ff00u);
    EXPECT_EQ (canvas.getPixelAt (35, 5).getARGB(), 0xffff0000u);
}

//==============================================================================
TEST (PanelToggleHitbox, HoverGlidesInOneHundredFiftyMillisecondsAndSurvivesAClick)
{
    ScopedKitClockOverride clock (20000);
    KivDSPPanelToggleHitboxButton hitbox ("kivDSPPanelToggleHitbox");
    hitbox.setBounds (0, 0, 60, 60);

    hitbox.mouseEnter (mouseEventAt (hitbox, { 10.0f, 10.0f }, juce::ModifierKeys()));
    // Entering the button starts the hover animation.
    EXPECT_TRUE (hitbox.isHoverAnimating());

    struct Step { juce::uint32 ms; float amount; };
    // The hover amount rises linearly from 0 to 1 over 150 ms, so it is 0.5 at 75 ms.
    const Step steps[] = { { 0, 0.0f }, { 75, 0.5f }, { 150, 1.0f } };

    for (const auto& s : steps)
    {
        clock.setTime (20000 + s.ms);
        hitbox.timerCallback();
        EXPECT_NEAR (hitbox.hoverAmount, s.amount, 1.0e-6f) << s.ms;
    }

    // Once the hover amount reaches 1, the animation stops.
    EXPECT_FALSE (hitbox.isHoverAnimating());

    hitbox.mouseDown (mouseEventAt (hitbox, { 10.0f, 10.0f }));
    hitbox.mouseUp (mouseEventAt (hitbox, { 10.0f, 10.0f }, juce::ModifierKeys()));
    clock.advance (200);
    if (hitbox.isHoverAnimating())
        hitbox.timerCallback();
    // A press and release while hovering leave the hover amount at 1.
    EXPECT_FLOAT_EQ (hitbox.hoverAmount, 1.0f);

    hitbox.mouseExit (mouseEventAt (hitbox, { 100.0f, 100.0f }, juce::ModifierKeys()));
    clock.advance (150);
    // Leaving the button glides the hover amount back to 0 over the same 150 ms.
    hitbox.timerCallback();
    EXPECT_FLOAT_EQ (hitbox.hoverAmount, 0.0f);
}

//==============================================================================
TEST (InfoPanel, PaintsARoundedPanelInsideItsBounds)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 200, 120);

    juce::Image image (juce::Image::ARGB, 200, 120, true);
    juce::Graphics g (image);
    panel.paint (g);

    // The centre pixel is nearly opaque, so the panel fills its body.
    EXPECT_GT (image.getPixelAt (100, 60).getAlpha(), 200);   // the body
    // The rounded corner leaves the top-left pixel less opaque than the body.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), image.getPixelAt (100, 60).getAlpha());   // outside the rounded corner
}
