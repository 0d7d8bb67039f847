#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** The vertical bar meter beside the gain faders.

    It owns no timer: the editor's refresh timer calls tick(), which pulls a
    level (0..1) and an activity flag from two functions the editor supplies,
    smooths the level with a fast attack and a slower release, and repaints only
    when the bar would visibly change. Never takes clicks or focus. Message
    thread only.
*/
class SimpleVUMeter : public juce::Component
{
public:
    SimpleVUMeter();
    ~SimpleVUMeter() override = default;

    void setSources (std::function<float()> level, std::function<bool()> active);

    /** One metering step; see the class comment. */
    void tick();

    /** Forgets both sources and drops the display to silence. */
    void reset();

    float getDisplayLevel() const noexcept       { return displayLevel; }
    float getTargetLevel() const noexcept        { return targetLevel; }
    int getSilentTicks() const noexcept          { return silentTicks; }
    float getLastPaintedLevel() const noexcept   { return lastPaintedLevel; }

    bool hitTest (int, int) override             { return false; }
    void paint (juce::Graphics&) override;

private:
    void requestRepaintIfOnMessageThread();

    std::function<float()> levelSource;
    std::function<bool()> activeSource;
    juce::uint32 lastTickMs = 0;
    int silentTicks = 3;
    float targetLevel = 0.0f;
    float displayLevel = 0.0f;
    float lastPaintedLevel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleVUMeter)
};
