#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "ui_kit_widgets/WidgetTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
    using Editor = PedalsZevraAudioProcessorEditor;

    // Starting an application and painting its first frame is slow on a busy machine
    // under the sanitizers; the wait ends as soon as the window shows the editor.
    constexpr int windowWaitMs = 60000;

    // The window and the offscreen picture are drawn by the same code with the same
    // fonts; what may differ is the hover of whatever control the display's pointer
    // happens to rest on, and rounding in the display's pixel format.
    constexpr int channelTolerance = 12;
    constexpr double requiredMatchingShare = 0.98;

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

    /** The editor sits at the bottom of the window, below the title and notification
        bars, inside the window's border, which is equally wide on every side. */
    juce::Rectangle<int> editorAreaOf (const juce::Image& window)
    {
        const auto border = (window.getWidth() - Editor::editorWidth) / 2;
        return { border, window.getHeight() - border - Editor::editorHeight, Editor::editorWidth, Editor::editorHeight };
    }

    /** The share of the picture's pixels that the window shows, within the tolerance,
        in the editor's area; 0 when the window is too small to hold the editor. */
    double shareShownAsExpected (const juce::Image& window, const juce::Image& expected)
    {
        const auto area = editorAreaOf (window);

        if (! window.getBounds().contains (area) || expected.getBounds().withZeroOrigin() != area.withZeroOrigin())
            return 0.0;

        const auto close = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= channelTolerance; };
        long matching = 0;

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto shown = window.getPixelAt (area.getX() + x, area.getY() + y);
                const auto wanted = expected.getPixelAt (x, y);

                if (close (shown.getRed(), wanted.getRed()) && close (shown.getGreen(), wanted.getGreen())
                    && close (shown.getBlue(), wanted.getBlue()))
                    ++matching;
            }
        }

        return (double) matching / (double) (area.getWidth() * area.getHeight());
    }

    /** A fresh editor painted offscreen, as the Standalone's fresh instance shows it;
        `change` may alter it first. */
    juce::Image paintFreshEditor (std::function<void (Editor&)> change = {})
    {
        PedalsZevraAudioProcessor processor;
        processor.handleUpdateNowIfNeeded();
        Editor editor (processor);

        if (change != nullptr)
            change (editor);

        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f)
                     .convertedToFormat (juce::Image::RGB);
    }

    void savePicture (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (ZEVRA_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();

        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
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

    const auto expected = paintFreshEditor();
    savePicture (expected, "standalone_expected.png");

    // The comparison tells the editor from the editor in another state: the same
    // picture with the extra panel open is not taken for it.
    const auto withExtraPanel = paintFreshEditor ([] (Editor& e)
    {
        e.setExtraPanelVisible (true);
        e.componentAnimator.cancelAllAnimations (true);
    });
    const auto extraPanelShare = shareShownAsExpected (withExtraPanel, expected);
    ASSERT_LT (extraPanelShare, requiredMatchingShare) << "the tolerance accepts anything";

    const DisplayConnection connection;
    ASSERT_NE (connection.display, nullptr);

    StandaloneProcess standalone (executable);
    ASSERT_TRUE (standalone.isRunning());

    // The window appears, is sized and is painted in separate steps; the wait ends once
    // the editor's area shows the editor.
    juce::Image shown;
    auto share = 0.0;

    const auto showsTheEditor = [&]
    {
        if (! standalone.isRunning())
            return true;

        if (const auto window = findWindowOf (connection.display, DefaultRootWindow (connection.display),
                                              standalone.getPid()))
        {
            if (auto capture = captureWindow (connection.display, window); capture.isValid())
            {
                shown = capture;
                share = shareShownAsExpected (shown, expected);
            }
        }

        return share >= requiredMatchingShare;
    };

    zevra_test::pumpUntil (showsTheEditor, windowWaitMs);
    ASSERT_TRUE (standalone.isRunning()) << "the Standalone application ended on its own";
    ASSERT_TRUE (shown.isValid()) << "no window of the Standalone application appeared";
    savePicture (shown, "standalone.png");

    EXPECT_GE (share, requiredMatchingShare)
        << "(the editor with its extra panel open matches " << extraPanelShare << ") "
        << "the window's editor area differs from the editor painted offscreen (build/tests/screenshots/"
           "standalone.png against standalone_expected.png)";
   #endif
}
