#include <gtest/gtest.h>
#include "common/MessageLoop.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// The test main prepares a bare X server for JUCE's windows; a real window must
// open and show there (GUI suites rely on it). Skipped without a display.
TEST (TestHarness, WindowOpensOnBareDisplay)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";

    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    window.setVisible (true);
    zevra_test::runMessageLoopFor (100);

    EXPECT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (window.isShowing());
    window.removeFromDesktop();
}
