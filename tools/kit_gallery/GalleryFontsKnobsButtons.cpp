/*
 * Builds the left-hand column of the gallery: sample text in each embedded font, two panel styles
 * over stripes, rotary knobs under three look-and-feels, rows of bar buttons in different states,
 * and hit boxes at two fixed hover amounts. Rows are stacked from the top by a local helper that
 * leaves a 6-pixel gap after each. Bar buttons in a row are placed left to right by a second
 * helper. Hover glides are started only after every widget exists, then moved on in two 200 ms
 * steps.
 */
#include "KitGallery.h"

#include "ui_kit/BarButton.h"
#include "ui_kit/InteractiveSlider.h"
#include "ui_kit/KitWidgets.h"
#include "ui_kit/KivFonts.h"
#include "ui_kit/KnobLookAndFeels.h"
#include "ui_kit/PanelPainter.h"

namespace
{
    class TextSample : public juce::Component
    {
    public:
        // A default Colour is transparent, so with no backdrop the fill leaves the gallery
        // background showing.
        TextSample (const juce::String& t, const juce::Font& f, juce::Colour back = {})
            : text (t), font (f), backdrop (back) {}

        void paint (juce::Graphics& g) override
        {
            g.fillAll (backdrop);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            // The last argument lets text that is too long end in an ellipsis instead of
            // overflowing.
            g.drawText (text, getLocalBounds(), juce::Justification::centredLeft, true);
        }

    private:
        juce::String text;
        juce::Font font;
        juce::Colour backdrop;
    };

    // A panel over a striped backdrop, so the see-through body and its shadow show.
    class PanelSample : public juce::Component
    {
    public:
        explicit PanelSample (const PanelStyle& s) : style (s) {}

        void paint (juce::Graphics& g) override
        {
            // Stripes are 16 pixels wide; the parity of x / 16 alternates the two colours.
            for (int x = 0; x < getWidth(); x += 16)
            {
                g.setColour ((x / 16) % 2 == 0 ? juce::Colour (0xff8a5a3c) : juce::Colour (0xffc9a26b));
                g.fillRect (x, 0, 16, getHeight());
            }

            // The 14-pixel inset leaves stripes visible around the panel.
            drawPanel (g, getLocalBounds().toFloat().reduced (14.0f), style);

            g.setColour (juce::Colours::white);
            g.setFont (makeMontserratFont (15.0f));
            g.drawText ("drawPanel", getLocalBounds(), juce::Justification::centred, false);
        }

    private:
        PanelStyle style;
    };

    // The look-and-feel must outlive the knob. Callers pass either one the gallery owns or the
    // shared small-knob look-and-feel.
    InteractiveSlider& addKnob (KitGallery& gallery, juce::Rectangle<int> bounds, juce::LookAndFeel& lnf, double value)
    {
        auto& knob = gallery.addWidget<InteractiveSlider> (bounds);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange (0.0, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setLookAndFeel (&lnf);
        return knob;
    }

    // The row is cut in place: each call takes its width plus an 8-pixel gap, so successive calls
    // line buttons up left to right. For example, five 74-wide and two 56-wide buttons use 370 +
    // 112 + 56 = 538 pixels.
    BarButton& addBarButton (KitGallery& gallery, juce::Rectangle<int>& row, int width, const juce::String& text, float fontHeight = 15.0f)
    {
        auto& button = gallery.addWidget<BarButton> (row.removeFromLeft (width), text, makeMontserratFont (fontHeight));
        row.removeFromLeft (8);
        return button;
    }
}

void addFontKnobAndButtonSamples (KitGallery& gallery, juce::Rectangle<int> area)
{
    // Returns the top slice of the requested height and discards the 6 pixels below it.
    auto take = [&area] (int height) { auto r = area.removeFromTop (height); area.removeFromTop (6); return r; };

    //==========================================================================
    gallery.addCaption ("Embedded fonts", take (18));
    gallery.addWidget<TextSample> (take (22), "Montserrat Medium 17  ZEVRA drive & level", makeMontserratFont (17.0f));
    // Adjacent-literal concatenation, so ZEVRA_VERSION_STRING has to expand to a string literal.
    gallery.addWidget<TextSample> (take (22), "Montserrat Bold 16  ZEVRA v" ZEVRA_VERSION_STRING, makeMontserratBoldFont (16.0f));
    gallery.addWidget<TextSample> (take (22), "Montserrat Light 17  Phase Flip 0.00 ms",
                                   makeFontFromTypeface (getMontserratLightTypeface(), 17.0f));
    gallery.addWidget<TextSample> (take (30), "JOST BLACK 26  ZEVRA", makeJostFont (26.0f));
    gallery.addWidget<TextSample> (take (20), "label font: hpf  mix  lpf", gLabelFont());

    //==========================================================================
    gallery.addCaption ("Panel painter: default style, call-out style (0xFF4C4C4C)", take (18));
    {
        auto row = take (130);
        auto defaultStyle = makeDefaultPanelStyle();
        // Both styles get the same 12-pixel corner radius, so they differ only in what their
        // factories set.
        defaultStyle.cornerRadius = 12.0f;
        auto calloutStyle = makeCalloutPanelStyle (juce::Colour (0xff4c4c4c));
        calloutStyle.cornerRadius = 12.0f;

        // In a 536-pixel column this gives 264 pixels to the left panel, 8 to the gap and 264 to
        // the right.
        gallery.addWidget<PanelSample> (row.removeFromLeft (row.getWidth() / 2 - 4), defaultStyle);
        row.removeFromLeft (8);
        gallery.addWidget<PanelSample> (row, calloutStyle);
    }

    //==========================================================================
    gallery.addCaption ("Big knobs (picture or vector fallback) at 0, 0.5, 1; fallback; small knobs at 0, 0.5, 1", take (18));
    {
        auto row = take (84);
        auto& phat = gallery.addLookAndFeel (std::make_unique<PhatLookAndFeel>());
        // A second instance with both images cleared, so its knob has no picture to draw.
        auto& vectorOnly = gallery.addLookAndFeel (std::make_unique<PhatLookAndFeel>());
        vectorOnly.odKnobImage = {};
        vectorOnly.whiteKnobImage = {};

        // Three 82-pixel cells, one fallback cell, an 8-pixel gap and three 66-pixel cells use 534
        // pixels.
        for (const auto value : { 0.0, 0.5, 1.0 })
            addKnob (gallery, row.removeFromLeft (82).withSizeKeepingCentre (80, 80), phat, value);

        addKnob (gallery, row.removeFromLeft (82).withSizeKeepingCentre (80, 80), vectorOnly, 0.7);
        row.removeFromLeft (8);

        for (const auto value : { 0.0, 0.5, 1.0 })
            addKnob (gallery, row.removeFromLeft (66).withSizeKeepingCentre (64, 64), gWhiteSmallKnobLnf(), value);
    }

    //==========================================================================
    gallery.addCaption ("Bar buttons: plain, hovered, accent outline, selected, disabled, menu row at 0 and 1", take (18));
    auto plainRow = take (32);
    // Kept as a reference so its hover glide can be started at the end.
    auto& plain = addBarButton (gallery, plainRow, 74, "STEREO");
    auto& plainHover = addBarButton (gallery, plainRow, 74, "SAFE");
    auto& accentOutline = addBarButton (gallery, plainRow, 74, "PH 0");
    accentOutline.setAccentHoverOutline (true);
    auto& selected = addBarButton (gallery, plainRow, 74, "AGGRO");
    selected.setSelected (true);
    auto& disabled = addBarButton (gallery, plainRow, 74, "OFF");
    disabled.setEnabled (false);
    auto& menuRow = addBarButton (gallery, plainRow, 56, "Copy");
    menuRow.menuRowStyle = true;
    menuRow.lightText = true;
    auto& menuRowHover = addBarButton (gallery, plainRow, 56, "Paste");
    menuRowHover.menuRowStyle = true;
    menuRowHover.lightText = true;
    // Only needed as a plain sample, so the reference is otherwise unused.
    juce::ignoreUnused (plain);

    gallery.addCaption ("Filled: default, hovered, accent hovered, shortcut on accent, auto contrast on white, half hover", take (18));
    auto filledRow = take (32);
    auto& filled = addBarButton (gallery, filledRow, 74, "CANCEL");
    filled.filledStyle = true;
    auto& filledHover = addBarButton (gallery, filledRow, 74, "OK");
    filledHover.filledStyle = true;
    auto& accentHover = addBarButton (gallery, filledRow, 74, "SAVE");
    accentHover.filledStyle = true;
    accentHover.accentStyle = true;
    auto& shortcut = addBarButton (gallery, filledRow, 90, "SHORTCUTS");
    shortcut.filledStyle = true;
    shortcut.accentStyle = true;
    shortcut.setCustomColours (juce::Colour (0xffd368ac), juce::Colours::white);
    shortcut.getProperties().set ("role", "shortcut");
    auto& contrast = addBarButton (gallery, filledRow, 74, "MANUAL");
    contrast.filledStyle = true;
    contrast.setCustomColours (juce::Colours::white, juce::Colour (0xff808080));
    // Called after the custom colours are set on this button.
    contrast.setAutoContrastText();
    auto& halfHover = addBarButton (gallery, filledRow, 74, "WEBSITE");
    halfHover.filledStyle = true;
    halfHover.accentStyle = true;

    gallery.addCaption ("Preset bar: clean, dirty, long dirty name fitted with \"...\"", take (18));
    auto presetRow = take (32);
    auto& previous = addBarButton (gallery, presetRow, 28, "<", 18.0f);
    previous.lightText = true;
    previous.setRoundedCorners (true, false, false, true);

    // The button text is always "Default"; the name to show and the dirty flag travel as component
    // properties.
    auto addPresetDisplay = [&] (int width, const juce::String& name, bool dirty) -> BarButton&
    {
        auto& display = addBarButton (gallery, presetRow, width, "Default", 17.0f);
        display.lightText = true;
        display.cornerRadius = 0.0f;
        display.getProperties().set ("isPresetDisplay", true);
        display.getProperties().set ("presetName", name);
        display.getProperties().set ("presetDirty", dirty);
        return display;
    };

    addPresetDisplay (110, "Default", false);
    addPresetDisplay (110, "Crunch", true);
    // A name much longer than its 130-pixel cell.
    addPresetDisplay (130, "Warm Crunch With A Long Name", true);

    auto& next = addBarButton (gallery, presetRow, 28, ">", 18.0f);
    next.lightText = true;
    next.setRoundedCorners (false, true, true, false);
    auto& plus = addBarButton (gallery, presetRow, 32, "+", 23.0f);
    plus.lightText = true;

    //==========================================================================
    gallery.addCaption ("Hit-box darkening at hover 0.5 and 1", take (18));
    {
        auto row = take (48);
        auto& hitboxLnf = gallery.addLookAndFeel (std::make_unique<KivDSPHitboxLNF>());

        // In each cell the hit box is added after the text sample, so it lies in front of it. Its
        // hover amount is set directly, with no glide.
        for (const auto amount : { 0.5f, 1.0f })
        {
            auto cell = row.removeFromLeft (120);
            row.removeFromLeft (8);
            gallery.addWidget<TextSample> (cell, "  kivDSP", makeJostFont (22.0f), juce::Colour (0xff8c8c94));
            auto& hitbox = gallery.addWidget<KivDSPPanelToggleHitboxButton> (cell, "hitbox");
            hitbox.setLookAndFeel (&hitboxLnf);
            hitbox.hoverAmount = amount;
        }
    }

    //==========================================================================
    // Hover states: full glides first, then one button glides back to half way, so
    // every glide has finished (and stays put) when the picture is taken.
    for (auto* button : { &plainHover, &accentOutline, &menuRowHover, &filledHover, &accentHover, &shortcut, &halfHover })
        button->animateHoverTo (1.0f);

    // Long enough for the full glides to finish before the half-way glide starts from 1.
    gallery.advanceTime (200);
    halfHover.animateHoverTo (0.5f);
    // Lets the glide back to 0.5 settle before the snapshot.
    gallery.advanceTime (200);
}
