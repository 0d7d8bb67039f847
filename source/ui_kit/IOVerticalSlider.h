#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The vertical gain fader used for input and output gain.

    It paints itself: an invisible track, a white round thumb with a soft shadow
    above and a stronger one below, and in a 60 px area at the bottom either its
    label ("IN", "OUT") or, while the user handles it and for 1.5 s after, its
    value text, which then fades out over 250 ms while the label fades back in
    over another 250 ms. Its own look-and-feel hands the framework slider the
    same track geometry that the painting uses, so pointer and thumb agree.
    Shift gives a fine, relative drag. Message thread only.
*/
class IOVerticalSlider : public juce::Slider,
                         private juce::Timer
{
public:
    //==============================================================================
    /** Track and thumb geometry for a slider of a given size and thumb height. */
    struct Geometry
    {
        int labelHeight = 0;      // L: the text area at the bottom
        int trackAreaHeight = 0;  // A: the part above the text area
        int thumbRadius = 0;      // r
        int trackTop = 0;         // t
        int bottomMargin = 0;     // m
        int trackLength = 0;      // n: travel of the thumb centre, 0 when there is no room
        float thumbDiameter = 0.0f;
        float thumbCentreX = 0.0f;

        juce::Rectangle<int> sliderBounds;
        juce::Rectangle<int> hitArea;
        juce::Rectangle<int> textBox;

        static Geometry compute (int width, int height, int thumbHeight) noexcept;
    };

    //==============================================================================
    /** Gives the framework slider this fader's track geometry; other sliders get
        the whole component as their track.
    */
    class IoInteractionLnf : public juce::LookAndFeel_V4
    {
    public:
        IoInteractionLnf() = default;

        int getSliderThumbRadius (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IoInteractionLnf)
    };

    //==============================================================================
    explicit IOVerticalSlider (const juce::String& label);
    ~IOVerticalSlider() override;

    void setThumbHeight (int newThumbHeight);
    int getThumbHeight() const noexcept                 { return thumbHeight; }

    Geometry getGeometry() const noexcept;

    /** 0 idle, 1 holding the value, 2 value fading out, 3 label fading in. */
    int getFadeStage() const noexcept                   { return fadeStage; }
    bool isShowingValue() const noexcept                { return showingValue; }
    float getTextAlpha() const noexcept                 { return textAlpha; }
    bool isFadeTimerRunning() const noexcept            { return isTimerRunning(); }

    /** The text the bottom area shows right now (label or value text). */
    juce::String getDisplayedText();

    /** "-0.00 dB" -> "0.00 dB": a minus sign in front of a number that is all
        zeros is dropped; anything else is returned unchanged.
    */
    static juce::String stripMinusZero (const juce::String& text);

    //==============================================================================
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** A non-finite proposal from the framework's drag keeps the current value. */
    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

    /** One step of the text fade; the slider's own 16 ms timer calls it. */
    void timerCallback() override;

private:
    void showValue();
    void applyDragSensitivity (const juce::MouseEvent&);
    bool hasTravel() const noexcept;

    IoInteractionLnf interactionLnf;
    juce::String labelText;
    int thumbHeight = 16;
    int normalDragPixels = 500;
    int fineDragPixels = 4000;
    bool showingValue = false;
    float textAlpha = 1.0f;
    int fadeStage = 0;
    juce::uint32 fadeStartMs = 0;

    // Whether the framework slider got this press; a press on a fader without
    // travel is kept away from it, so its release must be too.
    bool frameworkDragActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOVerticalSlider)
};
