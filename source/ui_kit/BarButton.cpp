/*
 * Paints and drives the kit's bar button. Setters store a style flag and repaint, and the mouse
 * handlers start a hover glide that a 33 ms timer steps into hoverAmount. paintButton reads that
 * amount to blend the background, choose the text colour and fade in an outline. Right-clicks are
 * handled here and kept from the framework button, so mouseDown and mouseUp stay paired through
 * rightButtonDown. Static helpers measure text, fit it with "..." and lay out the preset display,
 * which paintButton draws as two glyph runs on one baseline.
 */
#include "ui_kit/BarButton.h"

#include <cmath>

#include "ui_kit/KitClock.h"
#include "ui_kit/KnobLookAndFeels.h"
#include "ui_kit/KitPalette.h"

namespace BarColours
{
    constexpr juce::uint32 filledBackground  = KitPalette::charcoal;
    constexpr juce::uint32 filledHoverDark   = KitPalette::graphite;
    constexpr juce::uint32 accent            = KitPalette::accentPink;
    constexpr juce::uint32 accentLight       = 0xffdc91c2;
    constexpr juce::uint32 plainBackground   = KitPalette::graphite;
    constexpr juce::uint32 menuRowBackground = KitPalette::ironGrey;
    constexpr juce::uint32 lightText         = KitPalette::cream;
    constexpr juce::uint32 darkText          = KitPalette::nearBlack;
}

namespace
{
    // Period of the hover glide's timer, roughly thirty steps a second; the glide's own length is
    // set separately by HoverGlide.
    constexpr int hoverTimerIntervalMs = 33;
    // Pixels kept clear on each side of the preset display's text; layOutPresetDisplay and
    // paintButton both read it, so their text areas agree.
    constexpr int presetDisplayInset = 2;
}

//==============================================================================
BarButton::BarButton (const juce::String& buttonText, const juce::Font& f)
    : juce::Button (buttonText), font (f)
{
    setButtonText (buttonText);
}

BarButton::~BarButton()
{
    // Stops the glide timer before the button's members go away, so no step runs on a
    // half-destroyed button.
    stopTimer();
}

void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomRight = bottomRight;
    roundBottomLeft = bottomLeft;
    repaint();
}

void BarButton::setHoverOutlineEnabled (bool shouldDrawOutline)
{
    hoverOutlineEnabled = shouldDrawOutline;
    repaint();
}

void BarButton::setAutoContrastText()
{
    // One-way switch: nothing here turns automatic contrast off again.
    autoContrastText = true;
    repaint();
}

void BarButton::setAccentHoverOutline (bool useAccent)
{
    accentHoverOutline = useAccent;
    repaint();
}

void BarButton::setCustomColours (juce::Colour background, juce::Colour textColour)
{
    customBackground = background;
    customText = textColour;
    // Custom colours take effect only in the filled style; the plain branch of paintButton never
    // reads them.
    useCustomColours = true;
    repaint();
}

void BarButton::setSelected (bool shouldBeSelected)
{
    // An unchanged selection returns early and does not repaint.
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

//==============================================================================
void BarButton::animateHoverTo (float target)
{
    // The glide starts from the current hoverAmount, so an exit during an enter glide turns back
    // from where it is instead of jumping.
    hoverGlide.start (hoverAmount, target, kitMillisecondCounter());
    startTimer (hoverTimerIntervalMs);
}

void BarButton::clearHoverInstantly()
{
    stopTimer();
    // Both the glide and the stored amount are reset, so a later animateHoverTo starts from 0 and
    // not from the old value.
    hoverGlide.jumpTo (0.0f);
    hoverAmount = 0.0f;
    repaint();
}

void BarButton::timerCallback()
{
    // A hidden button stops stepping and keeps its current hoverAmount until the next
    // animateHoverTo or clearHoverInstantly.
    if (! isShowing())
    {
        stopTimer();
        return;
    }

    hoverAmount = hoverGlide.amountAt (kitMillisecondCounter());

    // The final value is stored before the timer stops, so the last repaint shows where the glide
    // ended.
    if (! hoverGlide.isMoving())
        stopTimer();

    repaint();
}

//==============================================================================
void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    animateHoverTo (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    // While the component property "menuHoverLock" is set, leaving keeps the hover lit; some other
    // call has to dim it later.
    if (! (bool) getProperties()["menuHoverLock"])
        animateHoverTo (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // A right-click is the button's own: the framework button never sees the
        // press, so it neither goes down nor clicks.
        rightButtonDown = true;
        animateHoverTo (1.0f);

        // onRightClick may be empty; the hover lights up either way.
        if (onRightClick != nullptr)
            onRightClick (e);

        return;
    }

    // A left press clears any leftover right-press flag, so its release reaches the framework
    // button.
    rightButtonDown = false;
    juce::Button::mouseDown (e);
    animateHoverTo (1.0f);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    // The release of a right-press is swallowed, because the framework button never saw the
    // matching press.
    if (rightButtonDown)
    {
        rightButtonDown = false;
        return;
    }

    juce::Button::mouseUp (e);
}

bool BarButton::keyPressed (const juce::KeyPress&)
{
    // Keys travel on to the parent's shortcuts even when a bar button has the focus.
    return false;
}

//==============================================================================
bool BarButton::isBrightColour (juce::Colour colour) noexcept
{
    // Weighted RGB brightness on 0..1 channels, with weights summing to 1: white gives sqrt(1) = 1
    // (bright), pure green sqrt(0.691) ≈ 0.83 (bright), pure red sqrt(0.241) ≈ 0.49 (dark).
    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) > 0.65f;
}

int BarButton::measureTextWidth (const juce::Font& f, const juce::String& text)
{
    if (text.isEmpty())
        return 0;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);
    // The bounding box counts whitespace, so leading and trailing spaces add width; the preset
    // layout's padding spaces depend on this.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
}

juce::String BarButton::fitTextWithEllipsis (const juce::Font& f, const juce::String& text, int width)
{
    static const juce::String ellipsis ("...");

    if (text.isEmpty() || width <= 0)
        return {};

    if (measureTextWidth (f, text) <= width)
        return text;

    // When even "..." does not fit, it is returned anyway and may overflow the width.
    if (measureTextWidth (f, ellipsis) >= width)
        return ellipsis;

    // Binary search for the longest prefix length lo whose prefix plus "..." fits. lo=0 is known
    // to fit from the check above. mid rounds up, so every step moves lo or hi; e.g. length 10:
    // mid 6, then lo becomes 6 or hi becomes 5, until lo == hi.
    int lo = 0, hi = text.length();

    while (lo < hi)
    {
        const int mid = (lo + hi + 1) / 2;

        if (measureTextWidth (f, text.substring (0, mid) + ellipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }

    return text.substring (0, lo) + ellipsis;
}

BarButton::PresetDisplayText BarButton::layOutPresetDisplay (const juce::Font& f, const juce::String& name,
                                                             bool dirty, int width, int height)
{
    PresetDisplayText result;
    result.star = dirty ? "*" : "";

    // The name's budget is the area less two padding spaces and the star: width 120 gives area
    // 116, and with a 3 px space and a 5 px star the budget is 116-3-3-5 = 105.
    const int areaWidth = juce::jmax (0, width - 2 * presetDisplayInset);
    const int spaceWidth = measureTextWidth (f, " ");
    const int budget = juce::jmax (0, areaWidth - spaceWidth - spaceWidth - measureTextWidth (f, result.star));

    result.main = " " + fitTextWithEllipsis (f, name, budget) + " ";
    // Centres the ascent-plus-descent box vertically: height 24, ascent 10, descent 4 gives
    // (24-14)/2 + 10 = 15.
    result.baseline = ((float) height - (f.getAscent() + f.getDescent())) / 2.0f + f.getAscent();

    const int textWidth = measureTextWidth (f, result.main) + measureTextWidth (f, result.star);
    result.x = (float) presetDisplayInset;

    // Centred only when narrower than the area; otherwise it starts at the inset, so the start of
    // the name stays visible.
    if (textWidth < areaWidth)
        result.x += (float) (areaWidth - textWidth) / 2.0f;

    return result;
}

//==============================================================================
juce::Path BarButton::makeBarPath (juce::Rectangle<float> area, float radius) const
{
    juce::Path path;

    // A plain rectangle is used when the radius is zero or no corner is rounded. JUCE's corner
    // flags run top-left, top-right, bottom-left, bottom-right, hence the last two members swap
    // places in the call.
    if (radius <= 0.0f || ! (roundTopLeft || roundTopRight || roundBottomRight || roundBottomLeft))
        path.addRectangle (area);
    else
        path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                                  roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);

    return path;
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    // Clamped for colour blending only; the outline test below reads the raw hoverAmount.
    const float hover = juce::jlimit (0.0f, 1.0f, hoverAmount);
    juce::Colour fill, textColour;

    if (filledStyle)
    {
        const auto background = useCustomColours ? customBackground : juce::Colour (BarColours::filledBackground);
        const auto chosenText = useCustomColours ? customText : juce::Colours::white;

        // The lighter accent applies only to an accent-style button whose "role" is "shortcut" and
        // whose background is exactly the accent colour.
        const bool shortcutAccent = accentStyle
                                    && getProperties()["role"].toString() == "shortcut"
                                    && background == juce::Colour (BarColours::accent);

        juce::Colour hoverTarget;

        if (shortcutAccent)
            hoverTarget = juce::Colour (BarColours::accentLight);
        else if (accentStyle)
            hoverTarget = juce::Colour (BarColours::accent);
        else
            hoverTarget = isBrightColour (background) ? juce::Colours::white : juce::Colour (BarColours::filledHoverDark);

        // At hover 0 the fill is the background, at 1 the hover target, and at 0.5 halfway
        // between.
        fill = background.interpolatedWith (hoverTarget, hover);

        // lightText wins. Auto-contrast judges the blended fill, so the text can flip between
        // black and white during a glide. A shortcut accent keeps its chosen text colour.
        if (lightText)
            textColour = juce::Colours::white;
        else if (autoContrastText && ! shortcutAccent)
            textColour = isBrightColour (fill) ? juce::Colours::black : juce::Colours::white;
        else
            textColour = chosenText;
    }
    else
    {
        const bool enabled = isEnabled();
        fill = juce::Colour (BarColours::plainBackground);

        // A menu row blends from its own background toward the plain background on hover, and only
        // while enabled.
        if (menuRowStyle)
            fill = juce::Colour (BarColours::menuRowBackground).interpolatedWith (juce::Colour (BarColours::plainBackground),
                                                                                 enabled ? hover : 0.0f);

        // A disabled button always gets dark text, even when toggled, selected or lightText.
        textColour = (enabled && (lightText || getToggleState() || selected)) ? juce::Colour (BarColours::lightText)
                                                                              : juce::Colour (BarColours::darkText);
    }

    g.setColour (fill);
    g.fillPath (makeBarPath (bounds, cornerRadius));

    g.setFont (font);

    // The preset display ignores justification and textInset and lays its text out itself.
    const bool presetDisplay = (bool) getProperties()["isPresetDisplay"];
    const int inset = presetDisplay ? presetDisplayInset : textInset;
    const auto textArea = juce::Rectangle<int> (inset, 0, juce::jmax (0, getWidth() - 2 * inset), getHeight());

    if (presetDisplay)
    {
        const auto& props = getProperties();
        // A "presetName" property, when present, replaces the button text.
        const auto name = props.contains ("presetName") ? props["presetName"].toString() : getButtonText();
        const auto layout = layOutPresetDisplay (font, name, (bool) props["presetDirty"], getWidth(), getHeight());

        g.setColour (textColour);

        juce::GlyphArrangement mainRun;
        mainRun.addLineOfText (font, layout.main, layout.x, layout.baseline);
        mainRun.draw (g);

        if (layout.star.isNotEmpty())
        {
            juce::GlyphArrangement starRun;
            // The star starts at the measured width of the main run, trailing space included, so
            // it sits one space after the name.
            starRun.addLineOfText (font, layout.star, layout.x + (float) measureTextWidth (font, layout.main), layout.baseline);
            starRun.draw (g);
        }
    }
    else
    {
        g.setColour (textColour);
        // The final argument lets drawText shorten text that is too wide with an ellipsis.
        g.drawText (getButtonText(), textArea.toFloat(), juce::Justification (justification), true);
    }

    // The outline is drawn only in the plain, non-menu style, and only once hover is above a tiny
    // threshold, so a hover of exactly 0 strokes nothing.
    if (! filledStyle && ! menuRowStyle && hoverAmount > 0.001f && hoverOutlineEnabled)
    {
        juce::Colour outline;

        if (autoContrastText)
            outline = isBrightColour (fill) ? juce::Colours::black : juce::Colours::white;
        else if (accentHoverOutline)
            outline = juce::Colour (BarColours::accent);
        else
            outline = juce::Colours::white;

        // The area is inset by half a pixel and the radius reduced by half a pixel, so the 1 px
        // stroke lies inside the bounds and follows the fill's corners.
        const auto outlineArea = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                                         juce::jmax (0.0f, bounds.getHeight() - 1.0f));
        const auto path = makeBarPath (outlineArea, juce::jmax (0.0f, cornerRadius - 0.5f));

        if (! g.getClipBounds().isEmpty() && ! path.isEmpty())
        {
            // The outline's alpha is taken from hoverAmount, so the outline fades with the glide.
            g.setColour (outline.withAlpha (alphaByteFromAmount (hoverAmount)));
            g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}
