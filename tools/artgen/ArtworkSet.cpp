/*
 * Loads the three fonts, renders the six pictures under the file names the plug-in embeds, lays
 * such a set out as the editor would for a preview, and writes pictures as PNG. loadTypefaces
 * feeds renderAll, which renders nothing unless all three typefaces loaded. composePreview looks
 * each picture up by file name, so a picture missing from the set is simply left out. Every
 * placement goes through drawAt, which maps a window rectangle into the double-resolution picture.
 */
#include "ArtworkPainter.h"

namespace zevra::artwork
{
namespace
{
    // TrueType (0x00010000 or "true") or OpenType ("OTTO"): anything else never reaches FreeType.
    bool looksLikeFont (const juce::MemoryBlock& data)
    {
        // The size check also makes sure that the four bytes read below exist.
        if (data.getSize() < 12)
            return false;

        const auto* b = static_cast<const unsigned char*> (data.getData());
        return (b[0] == 0x00 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00)
            || (b[0] == 'O' && b[1] == 'T' && b[2] == 'T' && b[3] == 'O')
            || (b[0] == 't' && b[1] == 'r' && b[2] == 'u' && b[3] == 'e');
    }

    juce::Typeface::Ptr loadTypeface (const juce::File& file)
    {
        juce::MemoryBlock data;

        // A missing file, a read failure and a wrong signature all give the same null Ptr, which
        // isComplete then reports.
        if (! file.existsAsFile() || ! file.loadFileAsData (data) || ! looksLikeFont (data))
            return {};

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    // Draws a picture the way the plug-in does, into a window picture at pixelScale.
    void drawAt (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> windowArea,
                 const juce::AffineTransform& turn = {})
    {
        const auto area = windowArea.toFloat() * pixelScale;
        // The image is scaled to fit the doubled area and centred in it; the turn acts first, in
        // image pixels, so a rotation pivots on the image's own centre. Example: the LED's 80 x 80
        // window area becomes 160 x 160 at (432, 576); with the 160 x 160 LED picture, s = 1 and
        // both offsets are 0.
        const float s = juce::jmin (area.getHeight() / (float) image.getHeight(), area.getWidth() / (float) image.getWidth());
        g.drawImageTransformed (image, turn.scaled (s).translated (area.getX() + (area.getWidth() - s * (float) image.getWidth()) * 0.5f,
                                                                   area.getY() + (area.getHeight() - s * (float) image.getHeight()) * 0.5f));
    }

    void drawKnobAt (juce::Graphics& g, const juce::Image& knob, juce::Rectangle<int> windowArea, float proportion)
    {
        // The travel runs from 1.2 pi to 2.8 pi, so proportion 0.5 gives 2 pi, which is upright.
        // The proportion is not clamped.
        const float start = juce::MathConstants<float>::twoPi - knobHalfTravel;
        const float end = juce::MathConstants<float>::twoPi + knobHalfTravel;
        const float angle = start + proportion * (end - start);
        drawAt (g, knob, windowArea,
                juce::AffineTransform::rotation (angle, (float) knob.getWidth() * 0.5f, (float) knob.getHeight() * 0.5f));
    }

    // Linear search in which the first matching name wins; when nothing matches, the result is an
    // invalid image, which each caller tests with isValid.
    juce::Image find (const std::vector<Artwork>& set, const juce::String& name)
    {
        for (const auto& art : set)
            if (art.fileName == name)
                return art.image;

        return {};
    }
}

bool Typefaces::isComplete() const noexcept
{
    return jostBlack != nullptr && montserratBold != nullptr && montserratMedium != nullptr;
}

Typefaces loadTypefaces (const juce::File& fontFolder)
{
    return { loadTypeface (fontFolder.getChildFile ("JostBlack.ttf")),
             loadTypeface (fontFolder.getChildFile ("MontserratBold.ttf")),
             loadTypeface (fontFolder.getChildFile ("MontserratMedium.ttf")) };
}

std::vector<Artwork> renderAll (const Typefaces& fonts)
{
    // An empty set makes composePreview return an invalid image, because it finds no background.
    if (! fonts.isComplete())
        return {};

    return { { "PEDALS_BG.png", renderBackground (fonts) },
             { "KON_PEDALS_OD_KNOB.png", renderPedalKnob() },
             { "PEDALS_WHITE_KNOB.png", renderWhiteKnob() },
             { "ELE_PEDALS_OD_LED.png", renderLitLed() },
             { "KON_PEDALS_OD_SWITCH.png", renderModeSwitchFirstPosition() },
             { "KON_PEDALS_CMP_TOGGLE.png", renderPressedFootswitch() } };
}

juce::Image composePreview (const std::vector<Artwork>& set, float driveProportion, float levelProportion,
                            bool modeSwitchInFirstPosition, bool footswitchHeld)
{
    const auto background = find (set, "PEDALS_BG.png");

    if (! background.isValid())
        return {};

    // juce::Image copies share their pixels, so without createCopy the drawing would also change
    // the background held in the set.
    auto preview = background.createCopy();
    juce::Graphics g (preview);
    // Rotated knobs are resampled, and high quality keeps their edges smooth.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (auto knob = find (set, "KON_PEDALS_OD_KNOB.png"); knob.isValid())
    {
        drawKnobAt (g, knob, layout::driveKnob, driveProportion);
        drawKnobAt (g, knob, layout::levelKnob, levelProportion);
    }

    if (auto led = find (set, "ELE_PEDALS_OD_LED.png"); led.isValid())
        drawAt (g, led, layout::led);

    // The background already shows the switch in its second position, so this image is only laid
    // over it for the first.
    if (auto modeSwitch = find (set, "KON_PEDALS_OD_SWITCH.png"); modeSwitch.isValid() && modeSwitchInFirstPosition)
        drawAt (g, modeSwitch, layout::modeSwitch);

    // The background shows the footswitch at rest, so the pressed image is only drawn while it is
    // held.
    if (auto footswitch = find (set, "KON_PEDALS_CMP_TOGGLE.png"); footswitch.isValid() && footswitchHeld)
    {
        g.setOpacity (0.85f);   // the bypass switch draws itself at 0.85 while held
        drawAt (g, footswitch, layout::footswitch);
        g.setOpacity (1.0f);
    }

    return preview;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;

    // Nothing is written for an invalid image or a failed encode.
    if (! image.isValid() || ! png.writeImageToStream (image, stream))
        return false;

    // Creates the parent folder when it is missing; replaceWithData overwrites any existing file.
    return file.getParentDirectory().createDirectory() && file.replaceWithData (stream.getData(), stream.getDataSize());
}
}
