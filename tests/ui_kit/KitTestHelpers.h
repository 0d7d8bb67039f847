#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <optional>

namespace kit_test
{
    /** A mouse event on a component, as JUCE would deliver it, for calling handlers directly. */
    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys mods = {}, juce::Point<float> downPosition = {},
                                        bool dragged = false, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now,
                                 clicks, dragged);
    }

    /** Paints a component and its children into a fresh ARGB image of its size. */
    inline juce::Image render (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    /** Centre of mass of the pixels that pass a test, or nothing when none do. */
    template <typename Predicate>
    std::optional<juce::Point<double>> centroid (const juce::Image& image, Predicate&& isPart)
    {
        double sx = 0.0, sy = 0.0;
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isPart (image.getPixelAt (x, y)))
                {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++count;
                }

        if (count == 0)
            return std::nullopt;

        return juce::Point<double> (sx / count, sy / count);
    }

    /** Bearing of a point seen from a centre, in degrees: 0 straight up, positive clockwise. */
    inline double bearingDegrees (juce::Point<double> centre, juce::Point<double> p)
    {
        return juce::radiansToDegrees (std::atan2 (p.x - centre.x, centre.y - p.y));
    }

    /** True when a real window can be opened (tests run under xvfb-run). */
    inline bool hasDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }
}
