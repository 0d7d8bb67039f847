#include "state/StateFixture.h"
#include "state/PresetManager.h"
#include "common/HostileXmlTexts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace
{
    /** Runs the work on a thread of its own. A parse that never returns cannot be
        stopped, so instead of hanging the whole test run the program ends with
        the failure reported. The limit only tells a hang from slow work on a busy
        machine; how fast the refusal is, is measured by the benchmarks. */
    void expectFinishes (const juce::String& what, std::function<void()> work)
    {
        constexpr int limitSeconds = 60;
        std::packaged_task<void()> task (std::move (work));
        auto done = task.get_future();
        std::thread worker (std::move (task));

        if (done.wait_for (std::chrono::seconds (limitSeconds)) != std::future_status::ready)
        {
            ADD_FAILURE() << what << " did not finish within " << limitSeconds << " s";
            std::fflush (stdout);
            std::_Exit (EXIT_FAILURE);
        }

        worker.join();
        EXPECT_NO_THROW (done.get()) << what;
    }

    /** The processor's own host chunk, edited. */
    juce::MemoryBlock editedChunk (PedalsZevraAudioProcessor& processor, const std::function<void (juce::XmlElement&)>& edit)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);

        auto xml = SafeXml::getXmlFromBinary (chunk.getData(), chunk.getSize());
        edit (*xml);

        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        return edited;
    }

    /** A valid host chunk of the processor whose live slot A holds the given blob. */
    juce::MemoryBlock chunkCarrying (PedalsZevraAudioProcessor& processor, const juce::MemoryBlock& slotBlob)
    {
        return editedChunk (processor, [&slotBlob] (juce::XmlElement& root)
        {
            root.getChildByName ("STATE_A")->deleteAllTextElements();
            root.getChildByName ("STATE_A")->addTextElement (slotBlob.toBase64Encoding());
            root.getChildByName ("STATE_B")->deleteAllTextElements();
            root.getChildByName ("STATE_B")->addTextElement ("0.");
        });
    }
}

using HostileXml = StateFixture;

TEST_F (HostileXml, IsRefusedWithoutHangingThroughEveryEntryPoint)
{
    set ("zevraDrive", 3.0f);
    const auto presetFile = processor->getPresetManager()->userDir.getChildFile ("Hostile.kiv");
    juce::String presetPathBefore, presetPathB;
    processor->getSlotPresetNames (presetPathBefore, presetPathB);

    for (const auto& hostile : zevra_test::hostileXmlTexts())
    {
        const auto blob = wrapText (hostile.text);
        const auto chunk = chunkCarrying (*processor, blob);
        ASSERT_TRUE (presetFile.replaceWithText (hostile.text)) << hostile.shape;

        expectFinishes (juce::String ("chunk: ") + hostile.shape,
                                     [&] { restore (*processor, blob); });
        expectFinishes (juce::String ("chunk holding the blob: ") + hostile.shape,
                                     [&] { restore (*processor, chunk); });
        expectFinishes (juce::String ("blob: ") + hostile.shape, [&]
        {
            EXPECT_FALSE (processor->isCompatibleStateBlob (blob)) << hostile.shape;
            EXPECT_FALSE (processor->applyStateBlob (blob)) << hostile.shape;
        });
        expectFinishes (juce::String ("preset file: ") + hostile.shape,
                                     [&] { processor->getPresetManager()->loadPreset (presetFile); });

        EXPECT_FLOAT_EQ (get ("zevraDrive"), 3.0f) << hostile.shape;
        juce::String presetPathA;
        processor->getSlotPresetNames (presetPathA, presetPathB);
        EXPECT_EQ (presetPathA, presetPathBefore) << hostile.shape;
        EXPECT_FALSE (processor->isLoadingState.load()) << hostile.shape;
    }
}

TEST_F (HostileXml, LongExponentsInABaselineAreReadWithoutOverflow)
{
    // JUCE's number reader overflowed an int on an exponent of eleven digits.
    const auto chunk = editedChunk (*processor, [] (juce::XmlElement& root)
    {
        auto* slotB = root.getChildByName ("PRESET_META")->getChildByName ("SLOT_B");
        slotB->setAttribute ("baseline", "1e99999999999,-1e99999999999,5e-99999999999,0.25,0,0,0,0,0,0,0,0,0");
        slotB->setAttribute ("baselineValid", "1");
    });

    auto fresh = makeProcessor();
    restore (*fresh, chunk);

    ASSERT_TRUE (fresh->isSlotBaselineValid (1));
    const float expected[] = { 0.0f, 0.0f, 0.0f, 0.25f };

    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_EQ (fresh->slotBank.slotBaseline[1][i].load(), expected[i]) << i;
}
