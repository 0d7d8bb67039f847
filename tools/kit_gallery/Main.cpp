// zevra_kit_gallery <output.png>
//
// Lays out every widget of the UI kit in one window and writes a picture of it, so
// the kit can be looked at without the plug-in. With a display (xvfb-run is enough)
// the gallery window is put on screen, which lets hover glides and fades run; without
// one the picture is still written, with every animation at rest.

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>

#include "KitGallery.h"

namespace
{
    // A bare X server without a window manager lacks the WM atoms JUCE expects when it
    // creates a window (it fails with BadAtom). Interning them first makes Xvfb
    // behave like a desktop; the connection stays open so the server keeps them.
    class WindowManagerAtoms
    {
    public:
        WindowManagerAtoms()
        {
            const char* displayName = std::getenv ("DISPLAY");

            if (displayName == nullptr || *displayName == 0 || (display = XOpenDisplay (displayName)) == nullptr)
                return;

            for (const char* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                      "_NET_WM_STATE_SKIP_TASKBAR", "_NET_FRAME_EXTENTS",
                                      "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
                XInternAtom (display, atom, False);

            XSync (display, False);

            // JUCE sets a forgiving X error handler only in standalone applications; without
            // one, a harmless BadWindow (another process's window just closed) ends the run.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        }

        ~WindowManagerAtoms()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        bool available() const noexcept   { return display != nullptr; }

    private:
        Display* display = nullptr;
    };

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        if (! file.getParentDirectory().createDirectory())
            return false;

        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zevra_kit_gallery <output.png>\n";
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    const WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    bool written = false;

    {
        KitGallery gallery;
        gallery.setSize (1120, 780);

        const bool onScreen = atoms.available()
                              && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;

        if (onScreen)
        {
            gallery.addToDesktop (0);
            gallery.setVisible (true);
        }
        else
        {
            std::cerr << "zevra_kit_gallery: no display, animations stay at rest\n";
        }

        auto area = gallery.getLocalBounds().reduced (16);
        const auto leftColumn = area.removeFromLeft ((area.getWidth() - 16) / 2);
        area.removeFromLeft (16);

        addFontKnobAndButtonSamples (gallery, leftColumn);
        addFaderToggleAndDialogSamples (gallery, area);

        const auto picture = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
        written = writePng (picture, output);

        if (onScreen)
            gallery.removeFromDesktop();
    }

    if (! written)
    {
        std::cerr << "zevra_kit_gallery: could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
