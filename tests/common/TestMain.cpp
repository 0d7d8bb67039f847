#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE GUI initialiser for the whole test program: it starts the message
// manager on this thread, so timers, async updates and components work headless.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    return result;
}
