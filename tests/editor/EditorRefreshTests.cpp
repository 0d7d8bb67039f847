/*
 * Tests how the editor follows processor state at each tick. Bypass drives the veil and the LED
 * with timed fades, parameter values set the mode buttons' texts and colours, and the bus layout
 * can make the channel button inert. A host state restore or a slot change is picked up at the
 * next tick. Overlays are stepped by calling their timer callbacks directly, one 1/60 s step per
 * call, so fade lengths are counted in calls instead of waited for. The meter test feeds real
 * blocks through processBlock with a play head that reports playing.
 */
#include "EditorFixture.h"
#include "editor/EditorColours.h"

using namespace zevra_test;

using EditorRefreshTest = EditorFixture;

namespace
{
    /** Runs the overlay's own 16 ms steps until its fade has stopped. */
    int runOverlay (EphemeralOverlay& overlay, int maxTicks = 200)
    {
        // Stops when the overlay's timer stops or after maxTicks calls, so a fade that never ends
        // shows up as a wrong count instead of a hang. Returns the number of steps taken.
        int ticks = 0;
        while (overlay.isTimerRunning() && ticks < maxTicks)
        {
            overlay.timerCallback();
            ++ticks;
        }
        return ticks;
    }

    // Reports only that playback is running; every other position field stays unset.
    struct ScriptedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            return info;
        }
    };
}

TEST_F (EditorRefreshTest, VeilAndLedFollowBypassWithTheirFades)
{
    auto& e = *editor;
    ASSERT_FALSE (e.bypassVeil.isVisible());
    ASSERT_TRUE (e.bypassLed.isVisible());

    // The parameter changes off the message thread, and the editor shows the change after the next
    // tick.
    setFromOtherThread ("bypassOn", 1.0f);
    tick();
    EXPECT_FALSE (e.bypassLed.isVisible());
    EXPECT_TRUE (e.bypassVeil.isVisible());

    // 200 ms of 1/60 s steps: 12 ticks, then held at 0.72.
    EXPECT_EQ (runOverlay (e.bypassVeil), 12);
    EXPECT_NEAR (e.bypassVeil.getAlpha(), 0.72f, 0.005f);

    // Bypass off in the middle of a new fade-in: the fade-out starts where the veil stands.
    setFromOtherThread ("bypassOn", 0.0f);
    tick();
    EXPECT_TRUE (e.bypassLed.isVisible());
    // One step into the fade-out, the alpha is only a little below 0.72. This shows the fade
    // started from the level the veil had reached.
    e.bypassVeil.timerCallback();
    EXPECT_LT (e.bypassVeil.getAlpha(), 0.72f);
    EXPECT_GT (e.bypassVeil.getAlpha(), 0.6f);
    runOverlay (e.bypassVeil);
    EXPECT_FALSE (e.bypassVeil.isVisible());

    // Several changes within one tick: the last one counts, no fade when it matches.
    setFromOtherThread ("bypassOn", 1.0f);
    setFromOtherThread ("bypassOn", 0.0f);
    tick();
    EXPECT_TRUE (e.bypassLed.isVisible());
    // Bypass ends where it began, so no fade timer is started.
    EXPECT_FALSE (e.bypassVeil.isTimerRunning());
}

TEST_F (EditorRefreshTest, WindowOpenedBypassedShowsTheVeilAtOnce)
{
    // The editor is closed first so bypass can be on before the new editor opens.
    editor.reset();
    parameter ("bypassOn").setValueNotifyingHost (1.0f);
    openEditor();

    EXPECT_FALSE (editor->bypassLed.isVisible());
    EXPECT_TRUE (editor->bypassVeil.isVisible());
    // A single step already gives full veil alpha, so an editor opened while bypassed has no
    // fade-in to wait for.
    editor->bypassVeil.timerCallback();
    EXPECT_NEAR (editor->bypassVeil.getAlpha(), 0.72f, 0.005f);
}

TEST_F (EditorRefreshTest, ModeTextsFollowTheirParameters)
{
    auto& e = *editor;

    // Each row sets a value from another thread, ticks, and checks the button text. The limiter's
    // three modes sit at 0, 0.5 and 1 of its normalised range.
    const struct { const char* id; float value; BarButton* button; const char* text; } table[] = {
        { "filterButton",  1.0f, &e.filterPlacementButton, "FILTERS: POST" },
        { "filterButton",  0.0f, &e.filterPlacementButton, "FILTERS: PRE" },
        { "wetPolarity",   1.0f, &e.phaseFlipButton,       "PH 180" },
        { "wetPolarity",   0.0f, &e.phaseFlipButton,       "PH 0" },
        { "limiterButton", 0.0f, &e.limiterModeButton,     "OFF" },
        { "limiterButton", 0.5f, &e.limiterModeButton,     "SAFE" },
        { "limiterButton", 1.0f, &e.limiterModeButton,     "AGGRO" },
        { "channelMode",   1.0f, &e.channelModeButton,     "DUAL MONO" },
        { "channelMode",   0.0f, &e.channelModeButton,     "STEREO" },
    };

    for (const auto& row : table)
    {
        setFromOtherThread (row.id, row.value);
        tick();
        EXPECT_EQ (row.button->getButtonText(), row.text) << row.id << " = " << row.value;
    }

    // Aggro: light background with the accent outline; Safe: light without it.
    EXPECT_EQ (e.limiterModeButton.getCustomBackground(), EditorColours::light);
    setFromOtherThread ("limiterButton", 1.0f);
    tick();
    EXPECT_TRUE (e.limiterModeButton.isAccentHoverOutline());
}

TEST_F (EditorRefreshTest, MonoBusesMakeTheChannelButtonInert)
{
    auto& e = *editor;
    // The button is put into its hovered state first, so the test can see the mono layout clear
    // the hover.
    e.channelModeButton.animateHoverTo (1.0f);
    e.channelModeButton.timerCallback();

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // With mono buses the button reads MONO, ignores clicks, loses its hover and takes the dimmed
    // colours, but isEnabled stays true.
    ASSERT_TRUE (processor->setBusesLayout (mono));
    tick();

    EXPECT_EQ (e.channelModeButton.getButtonText(), "MONO");
    EXPECT_FALSE (takesClicks (e.channelModeButton));
    EXPECT_FALSE (e.channelModeButton.getClickingTogglesState());
    EXPECT_EQ (e.channelModeButton.getHoverAmount(), 0.0f);
    EXPECT_FALSE (e.channelModeButton.isHoverAnimating());
    EXPECT_EQ (e.channelModeButton.getCustomBackground(), EditorColours::dimmedDark);
    EXPECT_EQ (e.channelModeButton.getCustomTextColour(), EditorColours::greyText);
    EXPECT_TRUE (e.channelModeButton.isEnabled());

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (stereo));
    tick();
    EXPECT_EQ (e.channelModeButton.getButtonText(), "STEREO");
    EXPECT_TRUE (takesClicks (e.channelModeButton));
}

TEST_F (EditorRefreshTest, ButtonAndSlotFlashes)
{
    auto& e = *editor;

    e.flashButton (&e.limiterModeButton, 0.4f);
    EXPECT_EQ (e.buttonFlash.getParentComponent(), &e.extraPanel);
    EXPECT_EQ (e.buttonFlash.getBounds(), e.limiterModeButton.getBounds());
    EXPECT_EQ (e.buttonFlash.colour, EditorColours::white);
    // 60 ms in and 260 ms out: 4 + 16 steps of 1/60 s.
    EXPECT_EQ (runOverlay (e.buttonFlash), 20);
    EXPECT_FALSE (e.buttonFlash.isVisible());

    // -1 while A is live flashes "B", red, twice; the overlay takes the button's corners.
    e.flashSlotButton (-1);
    EXPECT_EQ (e.buttonFlash.getParentComponent(), &e);
    EXPECT_EQ (e.buttonFlash.getBounds(), e.slotBButton.getBounds());
    EXPECT_EQ (e.buttonFlash.colour, juce::Colour (0xffb84444));
    EXPECT_EQ (e.buttonFlash.cornerRadius, e.slotBButton.cornerRadius);
    // Two flashes of 20 steps each make 40.
    EXPECT_EQ (runOverlay (e.buttonFlash), 40);
    EXPECT_FALSE (e.buttonFlash.isVisible());
}

TEST_F (EditorRefreshTest, MetersFollowTheProcessorsAudio)
{
    auto& e = *editor;
    // The play head is set before prepareToPlay. It is cleared at the end, together with the
    // resources, so the processor does not keep a pointer to this local object.
    ScriptedPlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    // Twenty blocks of a 0.5-amplitude sine are processed, each followed by 33 ms of clock and a
    // tick. The meters are then expected to read above 0.1.
    for (int i = 0; i < 20; ++i)
    {
        // The buffer is refilled for each block, because processBlock writes its output back into
        // the same buffer.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < block.getNumSamples(); ++n)
                block.setSample (ch, n, 0.5f * std::sin ((float) n * 0.1f));

        processor->processBlock (block, midi);
        clock.advance (33);
        tick();
    }

    EXPECT_TRUE (e.metersActive);
    EXPECT_GT (e.inputMeter.getDisplayLevel(), 0.1f);
    EXPECT_GT (e.outputMeter.getDisplayLevel(), 0.1f);

    processor->setPlayHead (nullptr);
    processor->releaseResources();
}

TEST_F (EditorRefreshTest, HostStateRestoreIsFollowedAtTheNextTick)
{
    auto& e = *editor;

    // The state is captured while slot A is live, so restoring it later must bring the editor back
    // to A.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->selectSlotB();
    ASSERT_FALSE (processor->isSlotALive());

    // selectSlotB changed only the processor. The editor follows at the next tick, which also
    // records the processor's state generation.
    tick();
    EXPECT_EQ (e.activeSlot, 1);
    EXPECT_TRUE (e.slotBButton.isSelected());
    EXPECT_FALSE (e.slotAButton.isSelected());
    EXPECT_EQ (e.lastStateGeneration, processor->getStateGeneration());
    EXPECT_TRUE (processor->isSlotBaselineValid (1));

    // Restoring the captured state makes slot A live again, and the next tick switches the editor
    // back to A.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    tick();
    EXPECT_EQ (e.activeSlot, 0);
    EXPECT_TRUE (e.slotAButton.isSelected());
}

TEST_F (EditorRefreshTest, OpeningOnSlotBTakesOnlySlotBsBaseline)
{
    editor.reset();
    processor->selectSlotB();
    // handleUpdateNowIfNeeded runs any pending async update, so the processor has settled on slot
    // B before the editor opens.
    processor->handleUpdateNowIfNeeded();
    openEditor();

    EXPECT_EQ (editor->activeSlot, 1);
    EXPECT_TRUE (editor->slotBButton.isSelected());
    EXPECT_FALSE (editor->slotAButton.isSelected());
    // Only the live slot's baseline is taken when the editor opens; slot A's baseline stays
    // invalid.
    EXPECT_TRUE (editor->slotBaselineValid[1]);
    EXPECT_FALSE (editor->slotBaselineValid[0]);
}

TEST_F (EditorRefreshTest, AQuietTickLeavesTheStackingOrderAlone)
{
    auto& e = *editor;
    tick();

    // Something the editor did not put there sits on top; a tick with nothing to do
    // must not restack (and so must not move it).
    e.inputMeter.toFront (false);
    // The last child component is the topmost one.
    const auto top = e.getChildComponent (e.getNumChildComponents() - 1);
    tick();
    EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), top);

    // A tick with a real change restacks the children and puts panelToggleHitbox back on top.
    setFromOtherThread ("limiterButton", 1.0f);
    tick();
    EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), &e.panelToggleHitbox);
}
