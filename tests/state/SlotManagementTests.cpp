/*
 * Exercises the A/B slot compare of the processor: selecting slots, copying, resetting, storing
 * blobs, loading presets, and the windows during which parameter changes are not counted. Every
 * test starts from the fixture below. In that fixture slot A is live, its baseline is captured and
 * its dirty mask is clear, and the fake clock reads 10000 ms so window edges can be hit exactly.
 * Tests call the public slot methods, then read the bank's atomics and, through blobOf, the stored
 * blobs. A dirty-mask bit stands for one tracked parameter by its baseline index, so zevraDrive at
 * index 1 shows up as 2.
 */
#include "state/StateFixture.h"

#include <cmath>
#include <limits>

/** A processor with a fake clock and slot A's baseline taken, as after the editor opened. */
class SlotManagement : public StateFixture
{
protected:
    void SetUp() override
    {
        // Base setup comes first: it points HOME at a scratch folder and builds the processor that
        // the calls below use.
        StateFixture::SetUp();
        // Fake time starts at 10000 ms so a test can move it by exact amounts, for example to
        // 10080 for the end of an 80 ms window.
        useFakeClock (10000);
        processor->captureBaselineFromLive (0);
        // Cleared so every test starts with slot A reported unchanged, whatever the construction
        // or capture recorded.
        processor->slotBank.slotDirtyMask[0].store (0);
    }

    juce::MemoryBlock blobOf (int slot)
    {
        // The copy returned below is built while the lock is still held, because the lock object
        // is destroyed only after the return value exists.
        const juce::SpinLock::ScopedLockType lock (processor->slotBank.slotStateLock);
        return slot == 0 ? processor->slotBank.slotStateA : processor->slotBank.slotStateB;
    }

    std::pair<juce::String, juce::String> paths()
    {
        std::pair<juce::String, juce::String> result;
        // Fills first with slot A's preset name and second with slot B's.
        processor->getSlotPresetNames (result.first, result.second);
        return result;
    }
};

TEST_F (SlotManagement, SelectingTheLiveSlotDoesNothing)
{
    // Flags cleared and generation noted so the test can show that reselecting A raises nothing
    // and bumps nothing.
    processor->pendingChangeFlags.store (0);
    const auto generation = processor->slotBank.stateGeneration.load();

    processor->selectSlotA();

    EXPECT_TRUE (processor->slotBank.isStateA.load());
    EXPECT_EQ (processor->pendingChangeFlags.load(), 0);
    EXPECT_EQ (processor->slotBank.stateGeneration.load(), generation);
    // Reselecting the live slot does not capture it, so A's stored blob stays empty.
    EXPECT_TRUE (blobOf (0).isEmpty());
}

TEST_F (SlotManagement, FirstSwitchToAnEmptySlotCopiesTheLiveSettings)
{
    set ("zevraDrive", 7.5f);
    set ("hpfHz", 300.0f);
    // The two set calls above marked A dirty; clearing the mask isolates what the switch itself
    // does.
    processor->slotBank.slotDirtyMask[0].store (0);
    const auto generation = processor->slotBank.stateGeneration.load();
    processor->pendingChangeFlags.store (0);

    processor->selectSlotB();

    EXPECT_FALSE (processor->slotBank.isStateA.load());
    // B was empty, so it takes A's live values instead of loading anything.
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 7.5f);
    EXPECT_NEAR (get ("hpfHz"), 300.0f, 0.01f);
    EXPECT_TRUE (processor->slotBank.slotBaselineValid[1].load());
    EXPECT_FLOAT_EQ (processor->slotBank.slotBaseline[1][1].load(), processor->apvts.getParameter ("zevraDrive")->getValue());
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 0);
    // One switch raises the generation by exactly one and sets both the state and slot-info flags.
    EXPECT_EQ (processor->slotBank.stateGeneration.load(), generation + 1);
    EXPECT_EQ (processor->pendingChangeFlags.load(), ChangeFlags::stateChanged | ChangeFlags::slotInfoChanged);
    // A deadline of 0 here goes with SuccessfulSwitchCountsChangesAtOnce: after a completed
    // switch, edits count straight away.
    EXPECT_EQ (processor->slotBank.trackingDeadlineMs.load(), 0u);
    // Leaving A captures its live settings into A's stored blob in real units: 7.5, not the
    // normalised value.
    EXPECT_DOUBLE_EQ (valueInBlob (blobOf (0), "zevraDrive"), 7.5);
}

TEST_F (SlotManagement, SwitchingBackRestoresTheSlotButKeepsTheLiveBypass)
{
    set ("zevraDrive", 2.0f);
    set ("zevraSwitch", 1.0f);
    // B starts as a copy of A's drive 2 and switch 1, and is then edited to 8 and 0.
    processor->selectSlotB();

    set ("zevraDrive", 8.0f);
    set ("zevraSwitch", 0.0f);
    // Set while B is live, to show that bypass belongs to neither slot.
    set ("bypassOn", 1.0f);

    processor->selectSlotA();
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 2.0f);
    EXPECT_FLOAT_EQ (get ("zevraSwitch"), 1.0f);
    // Bypass stays at 1: the live bypass is kept rather than taken from A's blob.
    EXPECT_FLOAT_EQ (get ("bypassOn"), 1.0f);

    // B's edits survive because switching to A captured them into B's blob.
    processor->selectSlotB();
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 8.0f);
    EXPECT_FLOAT_EQ (get ("zevraSwitch"), 0.0f);
}

TEST_F (SlotManagement, FailedSwitchKeepsTheSlotAndItsWindow)
{
    {
        const juce::SpinLock::ScopedLockType lock (processor->slotBank.slotStateLock);
        // A blob whose root tag the slot reader does not accept, so the next switch to B cannot
        // load it.
        processor->slotBank.slotStateB = blobFromXml ("<OTHER/>");
    }

    const auto generation = processor->slotBank.stateGeneration.load();
    // The switch fails. Slot A stays live, the loading flag is cleared and the generation is
    // unchanged, yet the 80 ms window that opened at 10000 ms stays in force.
    processor->selectSlotB();

    EXPECT_TRUE (processor->slotBank.isStateA.load());
    EXPECT_FALSE (processor->isLoadingState.load());
    EXPECT_EQ (processor->slotBank.stateGeneration.load(), generation);

    // The 80 ms window stays open: a change at 79 ms is ignored, one at 80 ms counts.
    FakeClock::now().store (10079);
    set ("zevraDrive", 9.0f);
    EXPECT_EQ (processor->slotBank.slotDirtyMask[0].load(), 0);

    FakeClock::now().store (10080);
    set ("zevraDrive", 1.0f);
    EXPECT_NE (processor->slotBank.slotDirtyMask[0].load(), 0);
}

TEST_F (SlotManagement, SuccessfulSwitchCountsChangesAtOnce)
{
    processor->selectSlotB();
    set ("zevraDrive", 9.0f);
    // Mask 2 is bit 1, zevraDrive's baseline index, counted at once because no window is left open
    // after a successful switch.
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 2);
}

TEST_F (SlotManagement, CopySlotEdgeCases)
{
    set ("zevraDrive", 3.0f);
    // Surrounding spaces are trimmed when the name is stored, as the path check below shows.
    processor->setSlotPresetName (0, "  User/Crunch  ");
    // A nonzero source mask, to show the copy does not carry it over: the destination ends with 1
    // instead of 6.
    processor->slotBank.slotDirtyMask[0].store (6);

    // Copying a slot onto itself succeeds without writing anything, so B stays empty.
    EXPECT_TRUE (processor->copySlot (0, 0));
    EXPECT_TRUE (blobOf (1).isEmpty());

    // Out-of-range indices are clamped, -3 to slot 0 and 9 to slot 1, so this call copies A into
    // B.
    EXPECT_TRUE (processor->copySlot (-3, 9));
    EXPECT_DOUBLE_EQ (valueInBlob (blobOf (1), "zevraDrive"), 3.0);
    EXPECT_EQ (paths().second, "User/Crunch");
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 1);
    EXPECT_TRUE (processor->slotBank.slotBaselineValid[1].load());

    // B's baseline must equal A's baseline, value for value.
    for (int i = 0; i < kNumTrackedParameters; ++i)
        EXPECT_EQ (processor->slotBank.slotBaseline[1][i].load(), processor->slotBank.slotBaseline[0][i].load()) << i;

    EXPECT_FLOAT_EQ (get ("zevraDrive"), 3.0f);   // the live slot was only read
}

TEST_F (SlotManagement, CopyingAnUncomparedSlotGivesAnInvalidBaseline)
{
    // Gives A a name, the flags true and false, and no baseline values; copying A then gives B an
    // invalid baseline and clears B's stale mask of 5.
    processor->setSlotMeta (0, "User/X", true, false, {});
    processor->slotBank.slotDirtyMask[1].store (5);

    ASSERT_TRUE (processor->copySlot (0, 1));
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 0);
    EXPECT_FALSE (processor->slotBank.slotBaselineValid[1].load());
}

TEST_F (SlotManagement, CopyFromANeverFilledSlotFails)
{
    juce::MemoryBlock block ("junk", 4);
    // A slot that was never filled yields false and also empties the caller's block, which held
    // four bytes.
    EXPECT_FALSE (processor->getSlotState (1, block));
    EXPECT_TRUE (block.isEmpty());

    // Copying needs a readable source, so copying the empty slot B onto A fails.
    EXPECT_FALSE (processor->copySlot (1, 0));
}

TEST_F (SlotManagement, ResetInactiveSlotGivesDefaultsAndLeavesTheLiveSlot)
{
    set ("zevraDrive", 9.0f);
    set ("hpfHz", 500.0f);

    // Slot 1 is inactive, so only its stored state and metadata change.
    ASSERT_TRUE (processor->resetSlotToDefault (1));

    EXPECT_FLOAT_EQ (get ("zevraDrive"), 9.0f);
    EXPECT_EQ (paths().second, "Factory/Default");
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 0);
    EXPECT_TRUE (processor->slotBank.slotBaselineValid[1].load());
    // Baselines hold normalised values: the default drive of 5.0 reads as 0.5 here, while the blob
    // holds the real 5.0.
    EXPECT_FLOAT_EQ (processor->slotBank.slotBaseline[1][1].load(), 0.5f);   // zevraDrive
    EXPECT_FLOAT_EQ (processor->slotBank.slotBaseline[1][8].load(), 1.0f);   // lpfHz
    EXPECT_FLOAT_EQ (processor->slotBank.slotBaseline[1][7].load(), 0.0f);   // hpfHz
    EXPECT_DOUBLE_EQ (valueInBlob (blobOf (1), "zevraDrive"), 5.0);
    EXPECT_DOUBLE_EQ (valueInBlob (blobOf (1), "hpfHz"), 10.0);
}

TEST_F (SlotManagement, ResetLiveSlotSetsEverythingButBypassToDefaults)
{
    set ("zevraDrive", 9.0f);
    set ("globalMix", 20.0f);
    set ("limiterButton", 2.0f);
    set ("bypassOn", 1.0f);

    // Resetting the live slot applies the defaults to the parameters at once.
    ASSERT_TRUE (processor->resetSlotToDefault (0));

    EXPECT_FLOAT_EQ (get ("zevraDrive"), 5.0f);
    EXPECT_FLOAT_EQ (get ("globalMix"), 100.0f);
    EXPECT_FLOAT_EQ (get ("limiterButton"), 0.0f);
    EXPECT_FLOAT_EQ (get ("bypassOn"), 1.0f);
}

TEST_F (SlotManagement, StoreSlotStateRefusesAndStrips)
{
    // A blob with a root other than ZEVRAParamsV1 is refused, and B stays empty.
    EXPECT_FALSE (processor->storeSlotState (1, blobFromXml ("<ZEVRAStateV1/>")));
    EXPECT_TRUE (blobOf (1).isEmpty());

    processor->pendingChangeFlags.store (0);
    // The accepted blob carries slot fields and bypass; all three are stripped before storing.
    // Only the slot-info flag is raised because B is inactive.
    ASSERT_TRUE (processor->storeSlotState (1, blobFromXml ("<ZEVRAParamsV1 isStateA=\"1\" presetName=\"x\">"
                                                            "<PARAM id=\"bypassOn\" value=\"1\"/><PARAM id=\"zevraDrive\" value=\"4\"/>"
                                                            "</ZEVRAParamsV1>")));
    EXPECT_EQ (processor->pendingChangeFlags.load(), ChangeFlags::slotInfoChanged);

    const auto stored = blobOf (1);
    // Skips the 8-byte header (magic and length, as wrapText writes them) and the trailing zero
    // byte to reach the stored XML text.
    const auto text = juce::String::fromUTF8 ((const char*) stored.getData() + 8, (int) stored.getSize() - 9);
    EXPECT_FALSE (text.contains ("isStateA"));
    EXPECT_FALSE (text.contains ("presetName"));
    EXPECT_FALSE (text.contains ("bypassOn"));

    // Into the live slot it is applied as well.
    ASSERT_TRUE (processor->storeSlotState (0, stored));
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 4.0f);
}

TEST_F (SlotManagement, SetSlotMetaLimitsBaselineValues)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // A blank name falls back to Factory/Default. Baseline values are clamped into 0..1, NaN and
    // infinity become 0, and entries not given read as 0.
    processor->setSlotMeta (1, "   ", true, true, { 0.25f, 1.5f, -0.5f, nan, inf });

    EXPECT_EQ (paths().second, "Factory/Default");
    const float expected[kNumTrackedParameters] = { 0.25f, 1.0f, 0.0f, 0.0f, 0.0f };

    for (int i = 0; i < kNumTrackedParameters; ++i)
        EXPECT_EQ (processor->slotBank.slotBaseline[1][i].load(), expected[i]) << i;   // NaN used to pass through

    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 1);
    EXPECT_TRUE (processor->slotBank.slotBaselineValid[1].load());

    // With the last flag false and no baseline values, B's mask goes back to 0.
    processor->setSlotMeta (1, "User/A", true, false, {});
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 0);
}

TEST_F (SlotManagement, PresetLoadedMarksTheActiveSlot)
{
    processor->selectSlotB();
    set ("zevraDrive", 9.0f);
    ASSERT_NE (processor->slotBank.slotDirtyMask[1].load(), 0);
    const auto generation = processor->slotBank.stateGeneration.load();
    processor->pendingChangeFlags.store (0);

    // Loading a preset into live B renames it, takes the live values as the new baseline (drive
    // 9.0 becomes 0.9) and clears B's mask.
    processor->handlePresetLoaded ("User/Heavy");

    EXPECT_EQ (paths().second, "User/Heavy");
    EXPECT_EQ (processor->slotBank.slotDirtyMask[1].load(), 0);
    EXPECT_FLOAT_EQ (processor->slotBank.slotBaseline[1][1].load(), 0.9f);
    EXPECT_EQ (processor->slotBank.stateGeneration.load(), generation + 1);
    EXPECT_EQ (processor->pendingChangeFlags.load(), ChangeFlags::stateChanged | ChangeFlags::slotInfoChanged);
}

TEST_F (SlotManagement, BeforeLoadCallbackOpensA60MillisecondWindow)
{
    // Opens a 60 ms window from 10000 ms, so edits before 10060 ms are not counted.
    processor->suppressChangeTracking (60);
    set ("zevraDrive", 9.0f);
    EXPECT_EQ (processor->slotBank.slotDirtyMask[0].load(), 0);

    FakeClock::now().store (10060);
    set ("zevraDrive", 8.0f);
    EXPECT_NE (processor->slotBank.slotDirtyMask[0].load(), 0);
}

TEST_F (SlotManagement, FirstPreparationSeedsTheEmptyInactiveSlotOnce)
{
    set ("zevraDrive", 6.0f);
    // The first preparation copies the live settings into the empty slot B; A's blob stays empty
    // since A is live.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (valueInBlob (blobOf (1), "zevraDrive"), 6.0);
    EXPECT_TRUE (blobOf (0).isEmpty());

    set ("zevraDrive", 1.0f);
    // A second preparation leaves the seeded blob alone even though the live drive has changed.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (valueInBlob (blobOf (1), "zevraDrive"), 6.0);

    // A later switch to B brings back the seeded settings.
    processor->selectSlotB();
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 6.0f);
}
