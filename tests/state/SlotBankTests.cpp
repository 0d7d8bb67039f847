// The slot bank on its own: a bare parameter tree with three of the plug-in's parameters
// and an owner that records what it is told, no plug-in processor anywhere.

#include <gtest/gtest.h>

#include "common/ParameterTreeHost.h"
#include "state/SlotBank.h"

namespace
{
    // The position of each id here is its bit in a slot's dirty mask, so "zevraDrive" at index 1
    // and "hpfHz" at index 7 give driveBit and hpfBit below. "bypassOn" is not in the list, so
    // changing it sets no bit.
    const char* const trackedIds[kNumTrackedParameters] = {
        "inputGain", "zevraDrive", "zevraSwitch", "zevraLevel", "outputGain", "limiterButton", "channelMode",
        "hpfHz", "lpfHz", "filterButton", "wetPolarity", "msDelayForPhase", "globalMix"
    };

    constexpr int driveBit = 1 << 1, hpfBit = 1 << 7;

    // Records instead of reacting: raised ORs together every flag the bank announces, and raises
    // and timerRequests count the calls, so a test can check both which flags were raised and how
    // often.
    struct RecordingOwner : SlotBankOwner
    {
        void raiseChangeFlags (int flags) override    { raised |= flags; ++raises; }
        void requestTimerUpdate() override            { ++timerRequests; }

        int raised = 0, raises = 0, timerRequests = 0;
    };

    // Only three parameters, so ten of the thirteen tracked ids have no parameter in this tree and
    // their entries in trackedParams stay null. Drive runs 0 to 10 with default 5, and HPF runs 10
    // to 20000 Hz with default 10.
    juce::AudioProcessorValueTreeState::ParameterLayout bareLayout()
    {
        return { std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypassOn", 0 }, "Bypass", false),
                 std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "zevraDrive", 0 }, "Drive",
                                                              juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f), 5.0f),
                 std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "hpfHz", 0 }, "HPF",
                                                              juce::NormalisableRange<float> (10.0f, 20000.0f), 10.0f) };
    }
}

class SlotBankAlone : public ::testing::Test
{
protected:
    // Converts the real value to the parameter's 0..1 range before notifying, so the tree's
    // listeners, the bank's among them, fire as they would for a host change.
    void set (const char* id, float realValue)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    float get (const char* id)    { return tree.getRawParameterValue (id)->load(); }

    // Members are built in declaration order, so the host and its tree exist before the bank is
    // built from them. The bank sees later writes to loading, which the first test relies on.
    ParameterTreeHost host { bareLayout() };
    juce::AudioProcessorValueTreeState& tree = host.apvts;
    RecordingOwner owner;
    std::atomic<bool> loading { false };
    SlotBank bank { tree, owner, loading, trackedIds };
};

TEST_F (SlotBankAlone, TracksTheParametersTheTreeHasAndTellsTheOwner)
{
    EXPECT_EQ (bank.trackedParams[0], nullptr);   // "inputGain" is not in this tree
    // Slot 0's baseline is the defaults: drive 5, HPF 10 Hz.
    bank.captureBaselineFromLive (0);

    set ("zevraDrive", 7.0f);
    set ("hpfHz", 500.0f);
    set ("bypassOn", 1.0f);
    // Bypass is not tracked, so only the drive and HPF changes leave bits set.
    EXPECT_EQ (bank.slotDirtyMask[0].load(), driveBit | hpfBit);
    EXPECT_EQ (owner.raised, ChangeFlags::slotInfoChanged);
    // Two raises for three changes: the bypass change announced nothing.
    EXPECT_EQ (owner.raises, 2);

    // The owner's loading flag silences the listener: the owner applies states too.
    loading = true;
    set ("zevraDrive", 5.0f);
    loading = false;
    // Drive went back to its baseline of 5 while loading was set, yet its bit stays set because
    // the listener never saw the change.
    EXPECT_EQ (bank.slotDirtyMask[0].load(), driveBit | hpfBit);

    set ("hpfHz", 10.3f);   // shows as the baseline's 10 Hz: the bit clears
    EXPECT_EQ (bank.slotDirtyMask[0].load(), driveBit);
}

TEST_F (SlotBankAlone, SwitchingSlotsKeepsEachSlotsValuesAndTheLiveBypass)
{
    set ("zevraDrive", 2.0f);
    bank.selectSlotB();   // B starts as a copy of A

    EXPECT_FALSE (bank.isStateA.load());
    // Each slot switch adds one to the generation, so it reaches 2 after the switch back below.
    EXPECT_EQ (bank.stateGeneration.load(), 1);
    EXPECT_EQ (owner.raised, ChangeFlags::stateChanged | ChangeFlags::slotInfoChanged);
    EXPECT_EQ (owner.timerRequests, 1);
    EXPECT_TRUE (bank.slotBaselineValid[1].load());
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 2.0f);

    set ("zevraDrive", 9.0f);
    set ("bypassOn", 1.0f);
    EXPECT_EQ (bank.slotDirtyMask[1].load(), driveBit);

    bank.selectSlotA();
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 2.0f);
    // Bypass was turned on while B was live and stays on after switching to A.
    EXPECT_FLOAT_EQ (get ("bypassOn"), 1.0f);
    EXPECT_EQ (bank.stateGeneration.load(), 2);

    bank.selectSlotB();
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 9.0f);
    // B's dirty bit was kept across the two switches.
    EXPECT_EQ (bank.slotDirtyMask[1].load(), driveBit);
}

TEST_F (SlotBankAlone, RefusedBlobsChangeNothing)
{
    juce::MemoryBlock live;
    bank.captureLiveState (live);
    ASSERT_TRUE (bank.isCompatibleStateBlob (live));

    // One byte over the limit, zero-filled.
    juce::MemoryBlock tooLarge (StateConstants::maxBlobBytes + 1, true);
    juce::MemoryBlock otherType;
    // Well-formed, but the root is the chunk tag rather than the one a parameter blob uses.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (StateConstants::chunkRootTag), otherType);

    set ("zevraDrive", 3.0f);

    for (const auto* blob : { &tooLarge, &otherType })
    {
        EXPECT_FALSE (bank.applyStateBlob (*blob));
        EXPECT_FALSE (bank.storeSlotState (1, *blob));
    }

    EXPECT_FLOAT_EQ (get ("zevraDrive"), 3.0f);
    // Neither refusal counted as a state change.
    EXPECT_EQ (bank.stateGeneration.load(), 0);
    EXPECT_FALSE (loading.load());

    EXPECT_TRUE (bank.applyStateBlob (live));
    // The live blob was captured before drive was set to 3, so applying it brings back the default
    // of 5.
    EXPECT_FLOAT_EQ (get ("zevraDrive"), 5.0f);
}
