#include "EditorFixture.h"
#include "../ui_kit_widgets/WidgetTestSupport.h"

#include <atomic>

using namespace zevra_test;

using EditorLifetimeTest = EditorFixture;

namespace
{
    /** A callout over the editor, listened to by it, as the browser and state menu open
        theirs. The box does not own its content; the content outlives it here.
    */
    struct Callout
    {
        explicit Callout (PedalsZevraAudioProcessorEditor& editor)
        {
            content.setSize (100, 40);
            box = new juce::CallOutBox (content, { 10, 60, 20, 1 }, &editor);
            box->addComponentListener (&editor);
        }

        juce::Component content;
        juce::CallOutBox* box = nullptr;
    };
}

TEST_F (EditorLifetimeTest, CreatedAndDeletedAHundredTimesWhileAudioRuns)
{
    editor.reset();
    processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([this, &running]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < block.getNumSamples(); ++n)
                    block.setSample (ch, n, random.nextFloat() - 0.5f);

            processor->processBlock (block, midi);
            parameter ("zevraDrive").setValueNotifyingHost (random.nextFloat());
            parameter ("bypassOn").setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        openEditor();
        tick();
        pumpMessages (1);
        editor.reset();
    }

    running = false;
    audio.join();
    processor->releaseResources();
}

TEST_F (EditorLifetimeTest, DeletedCalloutIsRecognisedByAddress)
{
    auto& e = *editor;
    e.setMenuHoverLock (true);

    Callout callout (e);
    e.presetBrowserCallout = callout.box;
    delete callout.box;

    EXPECT_EQ (e.presetBrowserCallout.getComponent(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) e.presetDisplay.getProperties()["menuHoverLock"]; }));
    EXPECT_FALSE ((bool) e.previousPresetButton.getProperties()["menuHoverLock"]);
    EXPECT_FALSE ((bool) e.nextPresetButton.getProperties()["menuHoverLock"]);
}

TEST_F (EditorLifetimeTest, TeardownOffTheMessageThreadLeavesNoListenerOnACallout)
{
    Callout callout (*editor);
    editor->stateMenuCallout = callout.box;

    // The box lives on (its own parent is gone) and must not call the freed window.
    editor->removeChildComponent (callout.box);
    std::thread host ([this] { editor.reset(); });
    host.join();

    callout.box->setVisible (false);
    delete callout.box;
    pumpMessages (20);
    SUCCEED();
}
