/*
 * Lays out, paints and drives the gain fader. Geometry::compute derives the track from the size
 * and thumb height, and the look-and-feel hands that same track to the framework slider. The mouse
 * handlers keep the framework's drag away from a zero-length track and show the value text. A
 * timer then steps the text through a hold, a fade-out and a fade-in of the label.
 */
#include "ui_kit/IOVerticalSlider.h"

#include "ui_kit/KitClock.h"
#include "ui_kit/KivFonts.h"
#include "ui_kit/KnobLookAndFeels.h"

#include <cmath>

namespace
{
    constexpr int textAreaHeight = 60;
    constexpr juce::uint32 holdMs = 1500;
    constexpr float fadeMs = 250.0f;
    constexpr int fadeTimerIntervalMs = 16;
}

//==============================================================================
IOVerticalSlider::Geometry IOVerticalSlider::Geometry::compute (int width, int height, int thumbH) noexcept
{
    // Example: width 40, height 200, thumbH 16 gives label 60, track area 140, radius 2+12=14,
    // trackTop 14, margin 16, length 140-14-16=110, diameter 24 and centre x 20.
    Geometry g;
    g.labelHeight = juce::jmin (height, textAreaHeight);
    g.trackAreaHeight = height - g.labelHeight;
    g.thumbRadius = juce::jmax (2, 2 + juce::roundToInt (0.75f * (float) thumbH));
    g.trackTop = juce::jmin (g.trackAreaHeight, g.thumbRadius);
    g.bottomMargin = juce::jmax (g.thumbRadius, thumbH);

    const auto below = g.trackAreaHeight - g.trackTop;
    // The jmin stops the length going negative: when the margin is larger than the room below
    // trackTop, the length is 0 and the fader has no travel.
    g.trackLength = below - juce::jmin (below, g.bottomMargin);

    g.thumbDiameter = 1.5f * (float) thumbH;
    g.thumbCentreX = (float) (width / 2);

    g.sliderBounds = { 0, g.trackTop, width, g.trackLength };
    // Reaches one thumb radius above and below the track so a thumb at either end stays clickable;
    // the jmax calls keep the size from going negative.
    g.hitArea = { 0, g.trackTop - g.thumbRadius, juce::jmax (0, width), juce::jmax (0, g.trackLength + 2 * g.thumbRadius) };
    // A 60 px square, centred across the width and raised by thumbH. When the height leaves less
    // than 60 px for the label, it moves up by half the shortfall; height 40 puts it at y =
    // (40-60)/2 - 16 = -26.
    g.textBox = { (width - textAreaHeight) / 2,
                  g.trackAreaHeight + (g.labelHeight - textAreaHeight) / 2 - thumbH,
                  textAreaHeight, textAreaHeight };
    return g;
}

//==============================================================================
int IOVerticalSlider::IoInteractionLnf::getSliderThumbRadius (juce::Slider& slider)
{
    if (auto* io = dynamic_cast<IOVerticalSlider*> (&slider))
        return io->getGeometry().thumbRadius;

    // Other sliders get half their thinner side as the radius, capped at 12.
    return juce::jmin (12, slider.isHorizontal() ? slider.getHeight() / 2
                                                 : slider.getWidth() / 2);
}

juce::Slider::SliderLayout IOVerticalSlider::IoInteractionLnf::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;

    if (auto* io = dynamic_cast<IOVerticalSlider*> (&slider))
        layout.sliderBounds = io->getGeometry().sliderBounds;
    else
        layout.sliderBounds = slider.getLocalBounds();

    return layout;
}

//==============================================================================
IOVerticalSlider::IOVerticalSlider (const juce::String& label)
    : labelText (label)
{
    setLookAndFeel (&interactionLnf);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (false);
    setMouseDragSensitivity (normalDragPixels);
    onValueChange = [this] { repaint(); };
}

IOVerticalSlider::~IOVerticalSlider()
{
    // The look-and-feel is a member that dies with this slider, so the slider stops using it here;
    // a look-and-feel set from outside is left in place.
    if (&getLookAndFeel() == &interactionLnf)
        setLookAndFeel (nullptr);

    stopTimer();
}

void IOVerticalSlider::setThumbHeight (int newThumbHeight)
{
    thumbHeight = newThumbHeight;
    resized();   // the framework slider re-reads its track from the look-and-feel
    repaint();
}

IOVerticalSlider::Geometry IOVerticalSlider::getGeometry() const noexcept
{
    return Geometry::compute (getWidth(), getHeight(), thumbHeight);
}

bool IOVerticalSlider::hasTravel() const noexcept
{
    return getGeometry().trackLength > 0;
}

juce::String IOVerticalSlider::getDisplayedText()
{
    return showingValue ? stripMinusZero (getTextFromValue (getValue())) : labelText;
}

//==============================================================================
juce::String IOVerticalSlider::stripMinusZero (const juce::String& text)
{
    // Only texts that start with "-0" can lose their sign. "-0.00 dB" stops at the space and
    // becomes "0.00 dB", "-0.50 dB" meets '5' and stays as it is, and "-0" runs to its end and
    // becomes "0".
    if (! text.startsWithChar ('-') || text.length() < 2 || text[1] != '0')
        return text;

    for (auto p = text.getCharPointer() + 1; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '0' || c == '.' || c == ',')
            continue;

        if (c >= '1' && c <= '9')
            return text;

        break;   // the number ends here
    }

    return text.substring (1);
}

//==============================================================================
bool IOVerticalSlider::hitTest (int x, int y)
{
    return getGeometry().hitArea.contains (x, y);
}

void IOVerticalSlider::applyDragSensitivity (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragPixels : normalDragPixels);
}

void IOVerticalSlider::mouseDown (const juce::MouseEvent& e)
{
    // With Shift held the thumb does not jump to the pointer, so a fine drag starts from the
    // current value.
    setSliderSnapsToMousePosition (! e.mods.isShiftDown());
    applyDragSensitivity (e);

    // Without travel the framework's absolute drag divides by the zero track
    // length; such a fader has no position to take from the pointer anyway.
    frameworkDragActive = hasTravel();

    if (frameworkDragActive)
        juce::Slider::mouseDown (e);

    showValue();
}

void IOVerticalSlider::mouseDrag (const juce::MouseEvent& e)
{
    applyDragSensitivity (e);

    // Travel is checked again because the slider can be resized mid-drag, which would make the
    // framework divide by a zero track length.
    if (isEnabled() && frameworkDragActive && hasTravel())
        juce::Slider::mouseDrag (e);

    showValue();
}

void IOVerticalSlider::mouseUp (const juce::MouseEvent& e)
{
    if (frameworkDragActive)
        juce::Slider::mouseUp (e);

    frameworkDragActive = false;
    // Snapping goes back on, so the next press without Shift jumps to the pointer again.
    setSliderSnapsToMousePosition (true);

    stopTimer();
    // Stage 1 begins at release: the value stays fully visible for holdMs, counted from
    // fadeStartMs.
    fadeStage = 1;
    fadeStartMs = kitMillisecondCounter();
    startTimer (fadeTimerIntervalMs);
}

double IOVerticalSlider::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    // A NaN or infinity, such as one from a zero-length track, keeps the current value rather than
    // reaching the framework.
    if (! std::isfinite (attemptedValue))
        return getValue();

    return juce::Slider::snapValue (attemptedValue, dragMode);
}

void IOVerticalSlider::showValue()
{
    showingValue = true;
    textAlpha = 1.0f;
    stopTimer();
    fadeStage = 0;
    repaint();
}

//==============================================================================
void IOVerticalSlider::timerCallback()
{
    const auto now = kitMillisecondCounter();
    // Unsigned subtraction keeps elapsed correct when the 32-bit counter wraps between start and
    // now.
    const auto elapsed = (juce::uint32) (now - fadeStartMs);
    const auto fadeProgress = juce::jlimit (0.0f, 1.0f, (float) elapsed / fadeMs);

    switch (fadeStage)
    {
        case 1:
            // Stage 1 changes nothing visible, so it does not repaint; it only restarts the clock
            // for the fade.
            if (elapsed >= holdMs)
            {
                fadeStage = 2;
                fadeStartMs = now;
            }
            break;

        case 2:
            // At 125 ms into stage 2, progress is 0.5 and alpha is 0.5. At the end the text
            // switches to the label at alpha 0, and stage 3 raises it back to 1 over another 250
            // ms.
            textAlpha = 1.0f - fadeProgress;

            if (fadeProgress >= 1.0f)
            {
                showingValue = false;
                fadeStage = 3;
                fadeStartMs = now;
            }

            repaint();
            break;

        case 3:
            textAlpha = fadeProgress;
            repaint();

            if (fadeProgress >= 1.0f)
            {
                stopTimer();
                fadeStage = 0;
            }
            break;

        default:
            break;
    }
}

//==============================================================================
void IOVerticalSlider::paint (juce::Graphics& g)
{
    const auto geo = getGeometry();
    const auto width = getWidth();
    const auto height = getHeight();

    // The track itself stays invisible: only the thumb shows where the value is.
    const auto range = getRange();
    auto proportion = 0.0;

    // An empty or reversed range leaves the proportion at 0, which puts the thumb at the bottom of
    // its travel.
    if (range.getEnd() > range.getStart())
        proportion = juce::jlimit (0.0, 1.0, (getValue() - range.getStart()) / (range.getEnd() - range.getStart()));

    if (! std::isfinite (proportion))
        proportion = 0.0;

    const auto diameter = geo.thumbDiameter;
    const auto centreX = geo.thumbCentreX;
    // Proportion 0 puts the centre at trackTop + trackLength and 1 puts it at trackTop. With
    // trackTop 14 and length 110, a proportion of 0.5 gives y = 69.
    const auto centreY = (float) geo.trackTop + (float) geo.trackLength - (float) proportion * (float) geo.trackLength;
    const auto thumbTop = centreY - diameter / 2.0f;
    const auto centreRow = juce::roundToInt (centreY);

    const auto shadowHeight = 0.45f * diameter;
    const auto shadowWidth = 1.35f * diameter;
    const auto shadowLeft = centreX - shadowWidth / 2.0f;

    {
        juce::Graphics::ScopedSaveState state (g);
        // The faint upper shadow is clipped to the rows above the thumb's centre, and the strong
        // lower one to the rows from the centre down, so the two never overlap.
        g.reduceClipRegion (0, 0, width, centreRow);
        const auto top = thumbTop - 0.8f * shadowHeight;
        g.setGradientFill (juce::ColourGradient (juce::Colour::fromRGBA (0, 0, 0, 13), centreX, top + shadowHeight,
                                                 juce::Colour::fromRGBA (0, 0, 0, 0), centreX, top, false));
        g.fillEllipse (shadowLeft, top, shadowWidth, shadowHeight);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, centreRow, width, height - centreRow);
        const auto top = thumbTop + diameter - 0.2f * shadowHeight;
        g.setGradientFill (juce::ColourGradient (juce::Colour::fromRGBA (0, 0, 0, 102), centreX, top,
                                                 juce::Colour::fromRGBA (0, 0, 0, 0), centreX, top + shadowHeight, false));
        g.fillEllipse (shadowLeft, top, shadowWidth, shadowHeight);
    }

    g.setColour (juce::Colour (0xffffffff));
    g.fillEllipse (centreX - diameter / 2.0f, thumbTop, diameter, diameter);

    // Made per paint from the shared typeface: a font kept in a static would hold
    // the typeface past JUCE's shutdown, which releases the embedded typefaces.
    const auto textFont = makeMontserratFont (18.0f);
    g.setFont (textFont);
    g.setColour (juce::Colours::white.withAlpha (alphaByteFromAmount (textAlpha)));
    g.drawText (getDisplayedText(), geo.textBox, juce::Justification::centred, false);
}
