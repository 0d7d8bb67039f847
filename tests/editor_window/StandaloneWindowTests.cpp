#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unordered_set>

extern char** environ;

namespace
{
    constexpr int editorWidth = 512;
    constexpr int editorHeight = 528;
    constexpr juce::uint32 windowWaitMs = 15000;

    // A window cleared to one colour shows one or two; the artwork and labels give thousands.
    constexpr size_t minimumDistinctColours = 32;

    /** The built Standalone as a child process. It shares this program's DISPLAY and
        scratch HOME, and is killed and reaped however the test ends, so no failed
        assertion leaves an application running on the display.
    */
    class StandaloneProcess
    {
    public:
        explicit StandaloneProcess (const juce::File& executable)
        {
            const auto path = executable.getFullPathName().toStdString();
            char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };

            if (posix_spawn (&pid, path.c_str(), nullptr, nullptr, arguments, environ) != 0)
                pid = 0;
        }

        ~StandaloneProcess()
        {
            if (pid <= 0)
                return;

            ::kill (pid, SIGKILL);
            reap (0);
        }

        bool isRunning()
        {
            return pid > 0 && ! reap (WNOHANG);
        }

        pid_t getPid() const noexcept   { return pid; }

    private:
        // Once reaped the id may be given to another process, so it is forgotten.
        bool reap (int options)
        {
            int status = 0;
            pid_t result;

            do
                result = waitpid (pid, &status, options);
            while (result < 0 && errno == EINTR);

            if (result == 0)
                return false;

            pid = 0;
            return true;
        }

        pid_t pid = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneProcess)
    };

    /** A connection of this test's own; the application draws through its own. */
    struct DisplayConnection
    {
        DisplayConnection()  : display (XOpenDisplay (nullptr)) {}
        ~DisplayConnection() { if (display != nullptr) XCloseDisplay (display); }

        Display* const display;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayConnection)
    };

    /** The bytes of a window property, empty when the window lacks it (or has gone). */
    juce::MemoryBlock readProperty (Display* display, Window window, Atom property)
    {
        juce::MemoryBlock bytes;

        if (property == None)
            return bytes;

        Atom actualType = None;
        int actualFormat = 0;
        unsigned long itemCount = 0, bytesLeft = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, window, property, 0, 256, False, AnyPropertyType,
                                &actualType, &actualFormat, &itemCount, &bytesLeft, &data) == Success
            && data != nullptr)
        {
            // Xlib hands 32-bit items to the client as longs.
            const auto itemSize = actualFormat == 32 ? sizeof (long) : (size_t) actualFormat / 8;
            bytes.append (data, itemCount * itemSize);
        }

        if (data != nullptr)
            XFree (data);

        return bytes;
    }

    bool isWindowOf (Display* display, Window window, pid_t pid)
    {
        const auto owner = readProperty (display, window, XInternAtom (display, "_NET_WM_PID", True));

        if (owner.getSize() < sizeof (long) || *static_cast<const long*> (owner.getData()) != (long) pid)
            return false;

        for (auto nameAtom : { (Atom) XA_WM_NAME, XInternAtom (display, "_NET_WM_NAME", True) })
            if (readProperty (display, window, nameAtom).toString().contains (JucePlugin_Name))
                return true;

        return false;
    }

    /** With no window manager the application's window hangs straight off the root, but
        the whole tree is walked so a reparenting manager would not hide it.
    */
    Window findWindowOf (Display* display, Window parent, pid_t pid)
    {
        Window root = 0, grandParent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;

        if (XQueryTree (display, parent, &root, &grandParent, &children, &childCount) == 0)
            return 0;

        Window found = 0;

        for (unsigned int i = 0; i < childCount && found == 0; ++i)
            found = isWindowOf (display, children[i], pid) ? children[i]
                                                           : findWindowOf (display, children[i], pid);

        if (children != nullptr)
            XFree (children);

        return found;
    }

    int channel (unsigned long pixel, unsigned long mask)
    {
        return mask == 0 ? 0 : (int) ((pixel & mask) >> __builtin_ctzl (mask));
    }

    /** What the window shows now; a null image while it is unmapped or off the screen. */
    juce::Image captureWindow (Display* display, Window window)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return {};

        auto* pixels = XGetImage (display, window, 0, 0, (unsigned int) attributes.width,
                                  (unsigned int) attributes.height, AllPlanes, ZPixmap);

        if (pixels == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);

        {
            const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < attributes.height; ++y)
            {
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (pixels, x, y);
                    out.setPixelColour (x, y, juce::Colour ((juce::uint8) channel (pixel, pixels->red_mask),
                                                            (juce::uint8) channel (pixel, pixels->green_mask),
                                                            (juce::uint8) channel (pixel, pixels->blue_mask)));
                }
            }
        }

        XDestroyImage (pixels);
        return image;
    }

    /** The editor sits at the bottom of the window, below the title and notification bars. */
    size_t countEditorColours (const juce::Image& window)
    {
        std::unordered_set<juce::uint32> colours;
        const auto area = window.getBounds().removeFromBottom (editorHeight);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                colours.insert (window.getPixelAt (x, y).getARGB());

        return colours.size();
    }
}

TEST (StandaloneApplication, ShowsTheEditorInItsWindow)
{
   #ifndef ZEVRA_STANDALONE_PATH
    GTEST_SKIP() << "this build has no Standalone application";
   #else
    const juce::File executable (ZEVRA_STANDALONE_PATH);

    if (! executable.existsAsFile())
        GTEST_SKIP() << "the Standalone application is not built: " << executable.getFullPathName();

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const DisplayConnection connection;
    ASSERT_NE (connection.display, nullptr);

    StandaloneProcess standalone (executable);
    ASSERT_TRUE (standalone.isRunning());

    // The window appears, is sized and is painted in separate steps; the capture counts
    // only once the editor's area shows the artwork.
    const auto deadline = juce::Time::getMillisecondCounter() + windowWaitMs;
    juce::Image shown;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        ASSERT_TRUE (standalone.isRunning()) << "the Standalone application ended on its own";

        if (const auto window = findWindowOf (connection.display, DefaultRootWindow (connection.display),
                                              standalone.getPid()))
        {
            shown = captureWindow (connection.display, window);

            if (shown.getWidth() >= editorWidth && shown.getHeight() >= editorHeight
                && countEditorColours (shown) >= minimumDistinctColours)
                break;
        }

        juce::Thread::sleep (50);
    }

    ASSERT_TRUE (shown.isValid()) << "no window of the Standalone application appeared";

    const auto folder = juce::File (ZEVRA_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile ("standalone.png");
    file.deleteFile();

    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shown, out));
    }

    EXPECT_GE (shown.getWidth(), editorWidth);
    EXPECT_GE (shown.getHeight(), editorHeight);
    EXPECT_GE (countEditorColours (shown), minimumDistinctColours) << "the editor's area is (nearly) blank";
   #endif
}
