#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ScratchFolder.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace
{
    // JUCE installs a forgiving X error handler only in standalone applications; a test
    // program is not one, so Xlib's default handler would end the whole run on the first
    // harmless error, such as BadWindow for a window another test process just closed.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    // JUCE looks up the window-manager atoms with "only if exists" and then uses them
    // as property names; on a bare X server with no window manager they don't exist,
    // and the first window dies with BadAtom. Creating them up front makes a plain
    // Xvfb behave like a desktop. The connection stays open for the whole run: a bare
    // X server resets (and forgets the atoms) when its last client disconnects.
    // Without a display this does nothing.
    struct WindowManagerAtoms
    {
        WindowManagerAtoms()
        {
            const char* name = std::getenv ("DISPLAY");

            if (name == nullptr || *name == 0)
                return;

            display = XOpenDisplay (name);

            if (display == nullptr)
                return;

            static const char* const atomNames[] = {
                "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
                "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS"
            };

            for (auto* atomName : atomNames)
                XInternAtom (display, atomName, False);

            XSync (display, False);
            XSetErrorHandler (ignoreXError);
        }

        ~WindowManagerAtoms()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        Display* display = nullptr;
    };
}

// One JUCE GUI initialiser for the whole test program: it starts the message
// manager on this thread, so timers, async updates and components work headless.
int main (int argc, char** argv)
{
    // JUCE's Linux message queue closes its socket pair's read end before the write
    // end when it shuts down; a thread that posts a message in that instant writes to
    // a socket without a reader. Hosts ignore SIGPIPE for the same reason; a test
    // program must too, or that race ends it with a signal after its tests passed.
    std::signal (SIGPIPE, SIG_IGN);

    ::testing::InitGoogleTest (&argc, argv);
    // Constructing the processor installs the factory presets under HOME: every test
    // program works in a scratch HOME of its own, never in the one it was started with.
    const zevra_test::ScopedScratchHome scratchHome ("zevra-test-home");
    const WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    return result;
}
