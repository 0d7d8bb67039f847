/*
 * Tests BarButton's timed hover glide, its mouse and key handling, its painted colours and
 * corners, and the static helpers that lay out and shorten a preset name. The ShownBarButton
 * fixture puts the button in a desktop window so that it is showing. It also replaces the kit
 * clock with a controllable one starting at 5000 ms. Each tick advances that clock and calls
 * timerCallback directly, so glide progress depends only on the milliseconds advanced. Rendering
 * checks sample single pixels from kit_test::render and compare brightness, the mean of the three
 * colour channels.
 */
#include <gtest/gtest.h>

#include "KitTestHelpers.h"
#include "ui_kit/BarButton.h"
#include "ui_kit/KitClock.h"
#include "ui_kit/KivFonts.h"

#include <vector>

namespace
{
    // The hover glide only runs while the button is on screen, so these tests give it a
    // real (virtual-display) window and step its timer by hand against the kit clock.
    class ShownBarButton : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // addToDesktop needs a display; without one the button would not be showing and every
            // glide would stop at once.
            if (! kit_test::hasDisplay())
                GTEST_SKIP() << "needs a display (run under xvfb-run)";

            window.setSize (200, 40);
            window.addAndMakeVisible (button);
            button.setBounds (window.getLocalBounds());
            window.addToDesktop (0);
            window.setVisible (true);
            // Failing here ends the test before any glide check can pass or fail against a button
            // that is not showing.
            ASSERT_TRUE (button.isShowing());
        }

        void TearDown() override
        {
            // Takes the window off the desktop before the fixture's members are destroyed.
            window.removeFromDesktop();
        }

        // Runs a glide to the end so the next one starts from a known amount.
        void settleAt (float amount)
        {
            // 150 ms is the full glide length, so one tick after advancing that far lands exactly
            // on the target.
            button.animateHoverTo (amount);
            clock.advance (150);
            button.timerCallback();
            ASSERT_FLOAT_EQ (button.getHoverAmount(), amount);
        }

        void tickAfter (juce::uint32 ms)
        {
            clock.advance (ms);
            button.timerCallback();
        }

        // Members are constructed in declaration order, so the clock override is in place before
        // the button exists and before any glide starts.
        ScopedKitClockOverride clock { 5000 };
        juce::Component window;
        BarButton button { "Preset", makeMontserratFont (17.0f) };
    };

    // Integer mean of red, green and blue, ignoring alpha; a grey of 76 per channel gives (76 + 76
    // + 76) / 3 = 76.
    int brightness (juce::Colour c)   { return (c.getRed() + c.getGreen() + c.getBlue()) / 3; }
}

//==============================================================================
TEST_F (ShownBarButton, HoverGlidesLinearlyOver150Milliseconds)
{
    // Each case gives a start amount, a target, and the expected amounts at 75 and 150 ms. A
    // linear glide is halfway at 75 ms, so 0.4 to 1.0 gives (0.4 + 1.0) / 2 = 0.7.
    struct Case { float from, to, at75, at150; };
    const std::vector<Case> cases { { 0.4f, 1.0f, 0.7f, 1.0f }, { 0.0f, 1.0f, 0.5f, 1.0f }, { 1.0f, 0.0f, 0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        settleAt (c.from);

        button.animateHoverTo (c.to);
        // The glide counts as running as soon as a target is set, before any tick.
        EXPECT_TRUE (button.isHoverAnimating());

        tickAfter (75);
        EXPECT_NEAR (button.getHoverAmount(), c.at75, 1.0e-5);
        EXPECT_TRUE (button.isHoverAnimating());

        tickAfter (75);
        EXPECT_FLOAT_EQ (button.getHoverAmount(), c.at150);
        // The glide ends on the very tick that reaches 150 ms.
        EXPECT_FALSE (button.isHoverAnimating());
    }
}

TEST_F (ShownBarButton, GlideSurvivesTheMillisecondCounterWrapping)
{
    // Starts 31 ms before the 32-bit counter wraps. After 75 ms the clock reads 44, yet the
    // elapsed time must still come out as 75 ms, giving 0.5.
    clock.setTime (0xffffffffu - 30u);
    button.animateHoverTo (1.0f);
    tickAfter (75);  // the counter wraps past zero here
    EXPECT_NEAR (button.getHoverAmount(), 0.5f, 1.0e-5);
}

TEST_F (ShownBarButton, TargetIsClampedAndMenuHoverLockKeepsTheHoverLit)
{
    // A target of 3 is clamped to 1, so a full glide ends at exactly 1.
    button.animateHoverTo (3.0f);
    tickAfter (150);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 1.0f);

    // While menuHoverLock is true, leaving the button starts no glide down; once it is cleared,
    // the same exit fades the hover to 0.
    button.getProperties().set ("menuHoverLock", true);
    // x 250 lies outside the 200 px wide button, as a real exit would.
    button.mouseExit (kit_test::mouseEvent (button, { 250.0f, 20.0f }));
    EXPECT_FALSE (button.isHoverAnimating());

    button.getProperties().set ("menuHoverLock", false);
    button.mouseExit (kit_test::mouseEvent (button, { 250.0f, 20.0f }));
    EXPECT_TRUE (button.isHoverAnimating());
    tickAfter (150);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f);
}

TEST_F (ShownBarButton, HoverOutlineFadesInWithTheHover)
{
    // Plain style: outline stroked along the top edge over the 4C4C4C bar, white with
    // the hover amount as alpha: half way 76 + (255 - 76) * 128 / 255 = 166.
    struct Case { float hover; int expected; };
    const std::vector<Case> cases { { 0.0f, 0x4c }, { 0.5f, 166 }, { 1.0f, 255 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hover);
        settleAt (c.hover);
        // Pixel (100, 0) lies on the top edge where the outline is stroked; a tolerance of 2
        // absorbs antialiasing and rounding in the blend.
        EXPECT_NEAR (brightness (kit_test::render (button).getPixelAt (100, 0)), c.expected, 2);
    }

    // The menu-row variant blends its background instead and draws no outline.
    button.menuRowStyle = true;
    settleAt (0.0f);
    // In menu-row style the top-edge pixel is the blended background itself, checked at rest and
    // at full hover.
    EXPECT_EQ (kit_test::render (button).getPixelAt (100, 0), juce::Colour (0xff383838));
    settleAt (1.0f);
    EXPECT_EQ (kit_test::render (button).getPixelAt (100, 0), juce::Colour (0xff4c4c4c));
}

TEST_F (ShownBarButton, ShortcutOnAccentGlidesToTheLighterAccent)
{
    // Each case is a trace label, the accentStyle flag, the role property and the expected fill at
    // full hover.
    struct Case { const char* label; bool accentStyle; const char* role; juce::uint32 hoverFill; };
    const std::vector<Case> cases {
        { "shortcut accent", true,  "shortcut", 0xffdc91c2 },
        { "accent",          true,  "",         0xffd368ac },
        { "no accent style", false, "shortcut", 0xff4c4c4c },  // D368AC is not bright: dark hover target
    };

    // A filled button in D368AC with white text; pixel (3, 20) is sampled near the left edge,
    // inside the fill.
    button.filledStyle = true;
    button.setCustomColours (juce::Colour (0xffd368ac), juce::Colours::white);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        button.accentStyle = c.accentStyle;
        button.getProperties().set ("role", c.role);
        // accentStyle and role are changed before settleAt, so the full-hover render is painted
        // with the new settings.
        settleAt (1.0f);
        EXPECT_EQ (kit_test::render (button).getPixelAt (3, 20), juce::Colour (c.hoverFill));
    }
}

//==============================================================================
TEST (BarButton, GlideStopsWithoutChangeWhenNotShowing)
{
    // There is no window here, so the button is not showing; the first tick must end the glide and
    // leave the amount at 0 instead of advancing it.
    ScopedKitClockOverride clock (100);
    BarButton button ("x", makeMontserratFont (15.0f));
    button.setSize (50, 20);

    button.animateHoverTo (1.0f);
    EXPECT_TRUE (button.isHoverAnimating());
    clock.advance (75);
    button.timerCallback();
    EXPECT_FALSE (button.isHoverAnimating());
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f);
}

TEST (BarButton, RightClickCallsTheHookButNeverClicks)
{
    BarButton button ("A", makeMontserratFont (18.0f));
    button.setSize (40, 30);
    button.setVisible (true);  // an invisible button never goes down

    int clicks = 0, rightClicks = 0;
    button.onClick = [&] { ++clicks; };

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // No hook: the press and its release are simply swallowed.
    button.mouseDown (kit_test::mouseEvent (button, { 10.0f, 10.0f }, right));
    button.mouseUp (kit_test::mouseEvent (button, { 10.0f, 10.0f }, right));
    EXPECT_EQ (clicks, 0);
    // A right press never puts the framework button into its down state.
    EXPECT_FALSE (button.isDown());

    // The hook receives the mouse event, which is checked here to still carry the right-button
    // flag.
    button.onRightClick = [&] (const juce::MouseEvent& e) { ++rightClicks; EXPECT_TRUE (e.mods.isRightButtonDown()); };
    button.mouseDown (kit_test::mouseEvent (button, { 10.0f, 10.0f }, right));
    button.mouseUp (kit_test::mouseEvent (button, { 10.0f, 10.0f }, right));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.isDown());

    // A left click still goes through the framework button.
    button.mouseDown (kit_test::mouseEvent (button, { 10.0f, 10.0f }, left));
    button.mouseUp (kit_test::mouseEvent (button, { 10.0f, 10.0f }, left));
    EXPECT_EQ (clicks, 1);
}

TEST (BarButton, KeysAreLeftToTheParent)
{
    BarButton button ("A", makeMontserratFont (18.0f));
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // Returning false passes both Return and a letter on to the parent, and neither triggers
    // onClick.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (clicks, 0);
}

TEST (BarButton, AutoContrastTextFollowsTheFillBrightness)
{
    struct Case { juce::uint32 background; bool darkText; };
    // White fill expects dark text, and a dark grey fill expects light text, in both cases despite
    // the grey custom text colour.
    const std::vector<Case> cases { { 0xffffffff, true }, { 0xff2d2d2d, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.background));
        BarButton button ("MMMM", makeMontserratBoldFont (20.0f));
        button.setSize (120, 36);
        button.filledStyle = true;
        button.setCustomColours (juce::Colour (c.background), juce::Colour (0xff808080));
        // Auto contrast must override the grey text colour set on the line above.
        button.setAutoContrastText();

        const auto image = kit_test::render (button);
        int darkest = 255, lightest = 0;

        // Scans the middle of the button, where the bold label is drawn, for its darkest and
        // lightest pixels.
        for (int y = 8; y < 28; ++y)
            for (int x = 20; x < 100; ++x)
            {
                darkest = juce::jmin (darkest, brightness (image.getPixelAt (x, y)));
                lightest = juce::jmax (lightest, brightness (image.getPixelAt (x, y)));
            }

        if (c.darkText)
            EXPECT_LT (darkest, 0x20);   // black text on white, not the grey custom colour
        else
            EXPECT_GT (lightest, 0xe0);  // white text on dark grey
    }
}

TEST (BarButton, SquareCornersWhenRadiusIsZeroOrNoCornerIsRounded)
{
    struct Case { float radius; bool rounded; bool cornerFilled; };
    // cornerFilled means pixel (0, 0) is fully opaque; only a nonzero radius with all corners
    // rounded leaves that pixel transparent.
    const std::vector<Case> cases { { 12.0f, true, false }, { 0.0f, true, true }, { 12.0f, false, true } };

    for (const auto& c : cases)
    {
        BarButton button ("", makeMontserratFont (15.0f));
        button.setSize (60, 30);
        button.cornerRadius = c.radius;
        button.setRoundedCorners (c.rounded, c.rounded, c.rounded, c.rounded);
        EXPECT_EQ (kit_test::render (button).getPixelAt (0, 0).getAlpha() == 255, c.cornerFilled);
    }
}

//==============================================================================
TEST (BarButtonPresetDisplay, EmptyDirtyNameShowsTwoSpacesAndAStarCentred)
{
    const auto font = makeMontserratFont (17.0f);
    // An empty, dirty name laid out in a 200 by 32 area.
    const auto layout = BarButton::layOutPresetDisplay (font, "", true, 200, 32);

    // main is the name with a space on each side, here only the two spaces, and the star is
    // returned separately.
    EXPECT_EQ (layout.main, "  ");
    EXPECT_EQ (layout.star, "*");

    // Text area: 2 px inset each side, 196 wide.
    const int textWidth = BarButton::measureTextWidth (font, "  ") + BarButton::measureTextWidth (font, "*");
    // Centred in the 196 px text area: x = 2 + (196 - width of the two spaces - width of the star)
    // / 2.
    EXPECT_FLOAT_EQ (layout.x, 2.0f + (float) (196 - textWidth) / 2.0f);
    // The baseline centres the ascent-plus-descent box vertically, then moves down by the ascent.
    EXPECT_FLOAT_EQ (layout.baseline, (32.0f - (font.getAscent() + font.getDescent())) / 2.0f + font.getAscent());
}

TEST (BarButtonPresetDisplay, LongNameIsCutWithAnEllipsisThatLeavesRoomForTheStar)
{
    const auto font = makeMontserratFont (17.0f);
    const juce::String name ("Warm Crunch With A Very Long Preset Name");
    const int width = 150;

    for (const bool dirty : { false, true })
    {
        SCOPED_TRACE (dirty);
        const auto layout = BarButton::layOutPresetDisplay (font, name, dirty, width, 32);
        const juce::String star (dirty ? "*" : "");
        // The name's budget is the width minus the 4 px inset, minus the two padding spaces, minus
        // the star when the name is dirty.
        const int budget = (width - 4) - 2 * BarButton::measureTextWidth (font, " ") - BarButton::measureTextWidth (font, star);

        // main is a space, then the fitted name ending in "...", then a space; fitted strips those
        // two spaces and kept also drops the dots.
        ASSERT_TRUE (layout.main.startsWith (" ") && layout.main.endsWith ("... "));
        const auto fitted = layout.main.substring (1, layout.main.length() - 1);
        const auto kept = fitted.dropLastCharacters (3);

        // The longest prefix that fits: one more character would not.
        EXPECT_TRUE (name.startsWith (kept));
        EXPECT_LE (BarButton::measureTextWidth (font, fitted), budget);
        // Proves the kept prefix is the longest one: one more character plus "..." goes over the
        // budget.
        EXPECT_GT (BarButton::measureTextWidth (font, name.substring (0, kept.length() + 1) + "..."), budget);
        EXPECT_EQ (layout.star, star);
    }
}

TEST (BarButtonPresetDisplay, FittingEdgeCases)
{
    const auto font = makeMontserratFont (17.0f);
    const int dotsWidth = BarButton::measureTextWidth (font, "...");
    const int nameWidth = BarButton::measureTextWidth (font, "Default");

    struct Case { const char* text; int width; const char* expected; };
    // Each case gives the text, the pixel budget and the expected result; nullptr marks a case
    // checked only for ending in "..." and fitting. A zero budget yields an empty string, while a
    // 1 px budget still yields "...".
    const std::vector<Case> cases {
        { "Default", nameWidth,     "Default" },  // fits exactly
        { "Default", nameWidth - 1, nullptr },    // must be shortened (checked below)
        { "Default", dotsWidth,     "..." },      // "..." alone is as wide as the budget
        { "Default", 1,             "..." },
        { "Default", 0,             "" },
        { "",        100,           "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.width));
        const auto fitted = BarButton::fitTextWithEllipsis (font, c.text, c.width);

        if (c.expected != nullptr)
            EXPECT_EQ (fitted, c.expected);
        else
            EXPECT_TRUE (fitted.endsWith ("...") && BarButton::measureTextWidth (font, fitted) <= c.width);
    }

    // A budget of 0 leaves the two spaces around an empty name.
    EXPECT_EQ (BarButton::layOutPresetDisplay (font, "Default", false, 4 + 2 * BarButton::measureTextWidth (font, " "), 32).main, "  ");
}

TEST (BarButtonPresetDisplay, PaintsTheNameAndTheDirtyStarWhereTheLayoutSaysSo)
{
    const auto font = makeMontserratFont (17.0f);
    BarButton button ("Default", font);
    button.setSize (200, 32);
    button.lightText = true;
    // isPresetDisplay makes the button paint the preset layout, taking the name from presetName
    // and the star from presetDirty.
    button.getProperties().set ("isPresetDisplay", true);
    button.getProperties().set ("presetName", "Crunch");

    // Returns the span of columns holding any pixel brighter than 0x90, the light text's ink; an
    // image without such pixels gives an empty range.
    auto inkColumns = [] (const juce::Image& image)
    {
        juce::Range<int> columns;
        bool any = false;

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (brightness (image.getPixelAt (x, y)) > 0x90)
                {
                    columns = any ? columns.getUnionWith (juce::Range<int> (x, x + 1)) : juce::Range<int> (x, x + 1);
                    any = true;
                }

        return columns;
    };

    for (const bool dirty : { false, true })
    {
        SCOPED_TRACE (dirty);
        button.getProperties().set ("presetDirty", dirty);
        const auto layout = BarButton::layOutPresetDisplay (font, "Crunch", dirty, 200, 32);
        const auto ink = inkColumns (kit_test::render (button));

        // Ink should begin after the leading space of main.
        const float nameStart = layout.x + (float) BarButton::measureTextWidth (font, " ");
        const float textEnd = layout.x + (float) BarButton::measureTextWidth (font, layout.main)
                            + (float) BarButton::measureTextWidth (font, layout.star);

        EXPECT_NEAR (ink.getStart(), nameStart, 2.0);
        // The extra 1 px allows for antialiased edges just past the measured advance.
        EXPECT_LE (ink.getEnd(), textEnd + 1.0f);

        // The star stands right of the trailing space; without it the ink stops earlier.
        const float starStart = layout.x + (float) BarButton::measureTextWidth (font, layout.main);
        EXPECT_EQ (ink.getEnd() > starStart, dirty);
    }

    // Without "presetName" the button's own text is shown.
    button.getProperties().set ("presetDirty", false);
    button.getProperties().set ("presetName", "Default");
    const auto named = kit_test::render (button);
    button.getProperties().remove ("presetName");
    const auto unnamed = kit_test::render (button);

    // Setting presetName to the button's own text must render pixel for pixel the same as having
    // no presetName.
    bool same = true;

    for (int y = 0; y < 32 && same; ++y)
        for (int x = 0; x < 200 && same; ++x)
            same = named.getPixelAt (x, y) == unnamed.getPixelAt (x, y);

    EXPECT_TRUE (same);
}
