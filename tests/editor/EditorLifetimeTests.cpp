#include "EditorFixture.h"
#include "../ui_kit_widgets/WidgetTestSupport.h"

#include <atomic>
#include <cmath>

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

TEST_F (EditorLifetimeTest, SanitizerCheckAHundredWindowsComeAndGoWhileAudioRuns)
{
    // Meant for AddressSanitizer and UndefinedBehaviorSanitizer, which watch every
    // window's construction and teardown racing the audio thread; what this test can
    // see itself is that both sides really ran interleaved and that the processor is
    // left whole.
    constexpr int windowCount = 100;
    constexpr int blockWaitMs = 10000;

    editor.reset();
    processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocksProcessed { 0 };
    juce::WaitableEvent blockDone;

    std::thread audio ([&]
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

            ++blocksProcessed;
            blockDone.signal();
        }
    });

    int windowsWithAudio = 0, windowsAttached = 0;

    for (int i = 0; i < windowCount; ++i)
    {
        // Opened as a host opens it, so the processor knows its window.
        editor.reset (dynamic_cast<PedalsZevraAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        if (editor == nullptr)
            break;

        if (processor->getActiveEditor() == editor.get())
            ++windowsAttached;

        tick();

        // Each window lives until the audio thread has finished a block during its life.
        blockDone.reset();
        if (blockDone.wait (blockWaitMs))
            ++windowsWithAudio;

        pumpMessages (1);
        editor.reset();
    }

    running = false;
    audio.join();

    EXPECT_EQ (windowsAttached, windowCount);
    EXPECT_EQ (windowsWithAudio, windowCount) << "the audio thread stalled";
    EXPECT_GE (blocksProcessed.load(), windowCount);
    EXPECT_EQ (processor->getActiveEditor(), nullptr);

    // The processor still answers: a block of signal comes out finite, and its state
    // can be written and read back.
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < block.getNumSamples(); ++n)
            block.setSample (ch, n, 0.25f * std::sin (0.05f * (float) n));

    processor->processBlock (block, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < block.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (block.getSample (ch, n))) << ch << " " << n;

    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    EXPECT_GT (chunk.getSize(), 0u);

    processor->releaseResources();

    // And it opens a working window again.
    openEditor();
    tick();
    EXPECT_EQ (editor->getWidth(), PedalsZevraAudioProcessorEditor::editorWidth);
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

    // Meant for AddressSanitizer: the box lives on (its own parent is gone) and must not
    // call the freed window. What the test sees: the box's listeners really are called
    // when it hides, and the window's teardown left the box alive.
    struct HeardVisibility : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component&) override    { ++calls; }
        int calls = 0;
    } probe;

    editor->removeChildComponent (callout.box);
    std::thread host ([this] { editor.reset(); });
    host.join();

    juce::Component::SafePointer<juce::Component> box (callout.box);
    ASSERT_NE (box, nullptr) << "the box belongs to the framework, not to the window";

    callout.box->addComponentListener (&probe);
    callout.box->setVisible (false);
    EXPECT_EQ (probe.calls, 1);

    callout.box->removeComponentListener (&probe);
    delete callout.box;
    EXPECT_EQ (box, nullptr);
}
