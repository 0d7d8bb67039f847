/*
 * Runs a vertical level meter that is driven from outside: each tick() pulls a level from
 * levelSource, clamps it to 0..1, forces it to zero after three quiet ticks when activeSource
 * reports no activity, and eases displayLevel towards it with an exponential attack or release. A
 * repaint is requested only when the bar crosses the silence threshold or moves by at least 0.002.
 * paint() draws a rounded charcoal background, then the bar rising from the bottom, with the part
 * inside the top redZonePixels drawn in red. setSources() and reset() share the state that tick()
 * keeps and return it to silence.
 */
#include "ui_kit/SimpleVUMeter.h"

#include "ui_kit/KitClock.h"
#include "ui_kit/KitPalette.h"

#include <cmath>

namespace
{
    // One threshold serves three places: the activity gate, the repaint decision and the painting
    // cut-off.
    constexpr float silenceLevel = 0.0005f;
    constexpr float attackSeconds = 0.05f;
    constexpr float releaseSeconds = 0.2f;
    constexpr float maxRisePerSecond = 20.0f;
    constexpr float maxFallPerSecond = 10.0f;
    // Caps the time step, so a long stall between ticks moves the bar at most as far as a
    // quarter-second step would.
    constexpr float maxTickSeconds = 0.25f;
    constexpr float redZonePixels = 16.0f;
    constexpr float cornerSize = 3.0f;

    const juce::Colour backgroundColour (KitPalette::charcoal);
    const juce::Colour barColour (0xffffffff);
    const juce::Colour topZoneColour (0xffc01c2c);
}

SimpleVUMeter::SimpleVUMeter()
    : lastTickMs (kitMillisecondCounter())
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

// From any other thread the state is still reset, but no repaint is requested.
void SimpleVUMeter::requestRepaintIfOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void SimpleVUMeter::setSources (std::function<float()> level, std::function<bool()> active)
{
    levelSource = std::move (level);
    activeSource = std::move (active);
    // A lastPaintedLevel of -1 differs from 0 by 1, so the next visible tick repaints even though
    // the level is silent.
    lastTickMs = kitMillisecondCounter();
    silentTicks = 3;
    targetLevel = displayLevel = 0.0f;
    lastPaintedLevel = -1.0f;
    requestRepaintIfOnMessageThread();
}

void SimpleVUMeter::reset()
{
    levelSource = nullptr;
    activeSource = nullptr;
    targetLevel = displayLevel = 0.0f;
    lastPaintedLevel = -1.0f;
    lastTickMs = 0;
    silentTicks = 3;
    requestRepaintIfOnMessageThread();
}

void SimpleVUMeter::tick()
{
    if (levelSource == nullptr)
        return;

    const auto now = kitMillisecondCounter();

    // Keeping lastTickMs current while hidden stops the hidden time from counting as one step once
    // the meter is shown again.
    if (! isVisible())
    {
        lastTickMs = now;
        return;
    }

    // The unsigned subtraction stays correct when the millisecond counter wraps. A lastTickMs of 0
    // counts as no earlier tick and uses 1/30 s. Example: 33 ms since the last tick gives dt =
    // 0.033.
    auto dt = lastTickMs == 0 ? 1.0f / 30.0f
                              : (float) (juce::uint32) (now - lastTickMs) * 0.001f;
    lastTickMs = now;
    dt = juce::jlimit (0.0f, maxTickSeconds, dt);

    auto v = levelSource();

    if (! std::isfinite (v) || v < 0.0f)
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;

    // Gate: a meter of a stream that stopped drops to zero after three quiet
    // ticks instead of showing a stale residue.
    if (activeSource != nullptr)
    {
        if (activeSource() || v > silenceLevel)
        {
            silentTicks = 0;
        }
        else
        {
            // The count stops at 3 instead of growing further; the level is forced to zero from
            // the third consecutive quiet tick on.
            silentTicks = juce::jmin (3, silentTicks + 1);

            if (silentTicks >= 3)
                v = 0.0f;
        }
    }
    else
    {
        silentTicks = 0;
    }

    targetLevel = v;

    const auto timeConstant = targetLevel > displayLevel ? attackSeconds : releaseSeconds;
    // Example with dt = 0.033: attack gives 1 - exp(-0.66), about 0.48 of the gap per tick, and
    // release gives 1 - exp(-0.165), about 0.15.
    auto coefficient = 1.0f - std::exp (-dt / timeConstant);
    coefficient = std::isfinite (coefficient) ? juce::jlimit (0.0f, 1.0f, coefficient) : 1.0f;

    auto next = displayLevel + (targetLevel - displayLevel) * coefficient;
    const auto step = next - displayLevel;

    if (step > maxRisePerSecond * dt)
        next = displayLevel + maxRisePerSecond * dt;
    else if (step < -maxFallPerSecond * dt)
        next = displayLevel - maxFallPerSecond * dt;

    next = std::isfinite (next) ? juce::jlimit (0.0f, 1.0f, next) : 0.0f;
    displayLevel = next;

    const auto wasSilent = lastPaintedLevel <= silenceLevel;
    const auto isSilent = displayLevel <= silenceLevel;

    // 0.002 is 0.4 pixel on a 200-pixel meter, so smaller moves skip the repaint.
    if (wasSilent != isSilent || std::abs (displayLevel - lastPaintedLevel) >= 0.002f)
    {
        lastPaintedLevel = displayLevel;
        repaint();
    }
}

void SimpleVUMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);

    const auto level = juce::jlimit (0.0f, 1.0f, displayLevel);

    if (level <= silenceLevel)
        return;

    const auto barHeight = h * level;

    // A bar of half a pixel or less would not show, so only the background is painted.
    if (barHeight <= 0.5f)
        return;

    const juce::Rectangle<float> bar (0.0f, h - barHeight, w, barHeight);

    // Example: h = 200 and level 0.95 give a bar from y = 10. Because that is above 16, red covers
    // 10..16 and white covers 16..200.
    if (bar.getY() >= redZonePixels)
    {
        g.setColour (barColour);
        g.fillRoundedRectangle (bar, cornerSize);
        return;
    }

    // Both fills draw the same full rounded rectangle under different clips, so the colour change
    // falls on a straight line while the rounded corners stay intact.
    juce::Graphics::ScopedSaveState outer (g);
    g.reduceClipRegion (bar.getSmallestIntegerContainer());

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 0, getWidth(), (int) redZonePixels);
        g.setColour (topZoneColour);
        g.fillRoundedRectangle (bar, cornerSize);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, (int) redZonePixels, getWidth(), juce::jmax (0, getHeight() - (int) redZonePixels));
        g.setColour (barColour);
        g.fillRoundedRectangle (bar, cornerSize);
    }
}
