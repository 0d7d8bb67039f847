#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/MessageLoop.h"
#include "ui_kit/KitClock.h"

#include <functional>

namespace zevra_test
{
    inline juce::ModifierKeys leftButton (int extraFlags = 0)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraFlags);
    }

    /** A mouse event as the framework would deliver it to `target`. */
    inline juce::MouseEvent mouseEventAt (juce::Component& target,
                                          juce::Point<float> position,
                                          juce::ModifierKeys mods = leftButton(),
                                          juce::Point<float> downPosition = {},
                                          int clicks = 1,
                                          bool wasDragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                 position, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &target, &target, now, downPosition, now, clicks, wasDragged);
    }

    inline juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f, bool reversed = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        return details;
    }

    /** Runs the message loop for the given time and then on until no message is
        waiting, so that every message already posted (and those they post in turn)
        has run however slowly the machine dispatched them.
    */
    inline void pumpMessages (int ms = 30)
    {
        zevra_test::runMessageLoopFor (ms);

        // Bounded, for a timer that always has a tick waiting on a machine too slow to
        // keep up with it.
        for (int dispatched = 0; dispatched < 10000; ++dispatched)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                break;
    }

    /** Without a window manager, X can deliver a late focus-in to a window, which
        JUCE answers by focusing the window's top component. Waits until c still has
        the focus after the loop has run (giving it back when such a late event took it).
    */
    inline bool focusSettlesOn (juce::Component& c)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            if (! c.hasKeyboardFocus (false))
                c.grabKeyboardFocus();

            pumpMessages (50);

            if (c.hasKeyboardFocus (false))
                return true;
        }

        return false;
    }

    /** Puts c on the desktop as a window of its own and gives that window the keyboard
        focus; true once it has it. A call-out box closes itself shortly after opening
        unless a window of the process has the focus, so window tests start here.
    */
    inline bool showAsFocusedWindow (juce::Component& c, int timeoutMs = outcomeWaitMs)
    {
        c.setTopLeftPosition (100, 60);
        c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        c.setVisible (true);

        if (c.getPeer() == nullptr)
            return false;

        c.grabKeyboardFocus();
        const auto focused = pumpUntil ([&c] { return c.getPeer()->isFocused(); }, timeoutMs);
        pumpMessages (100);
        return focused;
    }

    /** Sends one mouse event to c's window at a position in c, as the platform would. */
    inline void sendMouseToWindow (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods)
    {
        c.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                       juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation,
                                       juce::Time::currentTimeMillis());
    }

    inline juce::Colour pixelAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }
}
