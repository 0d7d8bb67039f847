#pragma once

#include <juce_core/juce_core.h>

/**
    A hover amount gliding from where it is to a target over a fixed time, timed with
    the kit's millisecond counter (differences taken as unsigned 32-bit numbers). A
    widget starts it on mouse enter and exit and steps it from its own timer, which it
    stops once the glide has arrived.
*/
/** How long every hover glide of the kit takes. */
inline constexpr float kHoverGlideMs = 150.0f;

class HoverGlide
{
public:
    enum class Curve
    {
        linear,
        smoothstep   // eases in and out: t * t * (3 - 2t)
    };

    HoverGlide (float durationMsIn, Curve curveIn) noexcept : durationMs (durationMsIn), curve (curveIn) {}

    /** Starts a glide from the current amount to target (limited to 0..1) at nowMs. */
    void start (float currentAmount, float target, juce::uint32 nowMs) noexcept
    {
        from = currentAmount;
        to = juce::jlimit (0.0f, 1.0f, target);
        startMs = nowMs;
        moving = true;
    }

    /** The amount at nowMs; once the glide's time is up it is the target and the glide stops. */
    float amountAt (juce::uint32 nowMs) noexcept
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (float) (juce::uint32) (nowMs - startMs) / durationMs);

        if (t >= 1.0f)
        {
            moving = false;
            return to;
        }

        return from + (to - from) * (curve == Curve::smoothstep ? t * t * (3.0f - 2.0f * t) : t);
    }

    /** Ends any glide and rests at amount (limited to 0..1). */
    void jumpTo (float amount) noexcept
    {
        from = to = juce::jlimit (0.0f, 1.0f, amount);
        moving = false;
    }

    bool isMoving() const noexcept    { return moving; }

private:
    float durationMs;
    Curve curve;
    float from = 0.0f, to = 0.0f;
    juce::uint32 startMs = 0;
    bool moving = false;
};
