/*
 * Supplies the kit's knob, call-out and hit-box look-and-feels. PhatLookAndFeel loads two knob
 * pictures in its constructor. On each paint it picks one from the slider's "knob_image" property,
 * rotates it to the slider position and scales it to fit, deferring to LookAndFeel_V4 when no
 * usable picture exists. The small vector knob is owned by a DeletedAtShutdown singleton reached
 * through gWhiteSmallKnobLnf. The transparent call-out look-and-feel is handed out through a
 * weak_ptr, so it lives only while someone holds it. The hit-box look-and-feel turns a hover
 * amount into a darkening alpha through alphaByteFromAmount.
 */
#include "ui_kit/KnobLookAndFeels.h"

#include <BinaryData.h>

#include <cmath>

#include "ui_kit/KitWidgets.h"
#include "ui_kit/KitPalette.h"

namespace
{
    // Images are looked up by name so the kit builds and falls back to the vector
    // knob while a picture is not (yet) embedded.
    juce::Image loadEmbeddedImage (const char* resourceName)
    {
        // A null pointer or non-positive size gives an empty, invalid Image, which
        // drawRotarySlider takes as its cue to fall back.
        int size = 0;

        if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
            return juce::ImageCache::getFromMemory (data, size);

        return {};
    }

    // Wrapping the look-and-feel in a DeletedAtShutdown singleton lets JUCE's shutdown delete it;
    // the destructor clears the singleton pointer so a later getInstance builds a fresh one.
    struct SmallKnobLnfHolder : private juce::DeletedAtShutdown
    {
        ~SmallKnobLnfHolder() override   { clearSingletonInstance(); }

        KivDSPWhiteSmallKnobVectorLNF lnf;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SmallKnobLnfHolder)
    };

    JUCE_IMPLEMENT_SINGLETON (SmallKnobLnfHolder)
}

// Clamping first keeps the rounded result inside 0..255; for example 0.8 * 0.5 = 0.4 gives 0.4 *
// 255 = 102.
juce::uint8 alphaByteFromAmount (float amount) noexcept
{
    if (amount <= 0.0f)
        return 0;

    if (amount >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (amount * 255.0f);
}

//==============================================================================
PhatLookAndFeel::PhatLookAndFeel()
{
    // getTypefaceForFont repeats this call before every lookup, so a font asked for before or
    // after construction resolves the same way.
    preloadEmbeddedTypefaces();
    odKnobImage = loadEmbeddedImage ("KON_PEDALS_OD_KNOB_png");
    whiteKnobImage = loadEmbeddedImage ("PEDALS_WHITE_KNOB_png");
}

PhatLookAndFeel::~PhatLookAndFeel() = default;

// Same resolution as KivGlobalLNF, but the embedded typefaces are preloaded first.
juce::Typeface::Ptr PhatLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    preloadEmbeddedTypefaces();

    if (auto typeface = chooseEmbeddedTypeface (font))
        return typeface;

    return getMontserratMediumTypeface();
}

void PhatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Only the exact string "pedals_white" picks the white picture; any other value or a missing
    // property gives the OD picture, as does a white request when that picture is not embedded.
    const bool wantsWhite = slider.getProperties()["knob_image"].toString() == "pedals_white";
    const auto& image = (wantsWhite && whiteKnobImage.isValid()) ? whiteKnobImage : odKnobImage;

    // With neither picture usable, the stock V4 knob is drawn in the same box.
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    // Linear position on the arc; with start -2.4, end 2.4 and sliderPos 0.5 the angle is 0 and
    // the picture is drawn unrotated.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto iw = (float) image.getWidth();
    const auto ih = (float) image.getHeight();
    // A uniform scale that fits the whole picture in the box: a 200x200 picture in a 100x80 box
    // gives s = min(0.4, 0.5) = 0.4, an 80x80 knob.
    const float s = juce::jmin ((float) height / ih, (float) width / iw);

    // Rotate about the picture's own centre, then scale, then shift so the scaled picture is
    // centred; in the example above the x shift is (100 - 80) / 2 = 10 past x.
    const auto transform = juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
                               .scaled (s)
                               .translated ((float) x + ((float) width - s * iw) * 0.5f,
                                            (float) y + ((float) height - s * ih) * 0.5f);

    // The picture is both scaled and rotated, so high-quality resampling keeps its edges smooth.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (image, transform, false);
}

//==============================================================================
void KivDSPWhiteSmallKnobVectorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                      juce::Slider&)
{
    // The disc's diameter is the shorter side of the box and it is centred in it.
    const auto d = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    const float r = d * 0.5f;

    g.setColour (juce::Colour (KitPalette::silver));
    g.fillEllipse (cx - r, cy - r, d, d);

    // A screen angle (0 = right, clockwise): the middle of the arc points up.
    const float a = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle)
                  - (rotaryStartAngle + rotaryEndAngle) * 0.5f - 1.5707964f;

    // With start -2.4, end 2.4 and sliderPos 0.5, a is -pi/2, so cos 0 and sin -1 put the dot
    // straight above the centre. The dot's radius is r/8 and its centre sits 5/8 of r out, so its
    // outer edge reaches 0.75 r, inside the disc.
    const float rd = r * 0.125f;
    const float rp = r * 0.625f;

    g.setColour (juce::Colour (KitPalette::charcoal));
    g.fillEllipse (cx + std::cos (a) * rp - rd, cy + std::sin (a) * rp - rd, 2.0f * rd, 2.0f * rd);
}

KivDSPWhiteSmallKnobVectorLNF& gWhiteSmallKnobLnf()
{
    // A static object would be destroyed after JUCE has shut down (and JUCE checks
    // that no look-and-feel outlives the GUI); DeletedAtShutdown releases it in
    // JUCE's own shutdown, after every editor and knob is gone.
    JUCE_ASSERT_MESSAGE_THREAD
    return SmallKnobLnfHolder::getInstance()->lnf;
}

//==============================================================================
std::shared_ptr<TransparentCalloutLookAndFeel> TransparentCalloutLookAndFeel::getShared()
{
    // Lock and cache share one function-local static, whose construction C++ makes thread-safe.
    struct Shared
    {
        juce::SpinLock lock;
        std::weak_ptr<TransparentCalloutLookAndFeel> cached;
    };

    static Shared shared;

    // The lock covers both the lookup and the creation, so two threads cannot each make an
    // instance.
    const juce::SpinLock::ScopedLockType scopedLock (shared.lock);

    // The weak_ptr keeps nothing alive; it yields the instance only while some caller still holds
    // a shared_ptr to it.
    if (auto existing = shared.cached.lock())
        return existing;

    auto created = std::make_shared<TransparentCalloutLookAndFeel>();
    shared.cached = created;
    return created;
}

//==============================================================================
void KivDSPHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool isMouseOverButton, bool isButtonDown)
{
    // Hit-box buttons fade with their own hoverAmount; any other button snaps between 0 and full.
    float amount = 0.0f;

    if (auto* hitbox = dynamic_cast<KivDSPPanelToggleHitboxButton*> (&button))
        amount = hitbox->hoverAmount;
    else if (isMouseOverButton || isButtonDown)
        amount = 1.0f;

    // Near-zero amounts paint nothing, which skips invisible fills at the tail of a fade.
    if (amount <= 0.001f)
        return;

    // Full hover gives 0.8 * 255 rounded, alpha 204.
    g.setColour (juce::Colour (KitPalette::nearBlack).withAlpha (alphaByteFromAmount (0.8f * amount)));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 12.0f);
}
