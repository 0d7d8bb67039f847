#include <gtest/gtest.h>

#include "HostedPlugin.h"

// The VST3 SDK's headers do not compile cleanly under the project's warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wzero-as-null-pointer-constant", "-Wextra-semi",
                                     "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace
{
    // What the tests host the plug-in at.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The plug-in's own parameters, in the order the processor creates them.
    const std::vector<juce::String> expectedNames { "Bypass", "Input", "Output", "Drive", "Mode", "Level",
                                                    "Limiter Mode", "Channel Mode (ignored in mono)", "HPF", "LPF",
                                                    "Filters Placement", "Phase Flip", "Delay (ms)", "Global Mix" };

    const std::map<juce::String, std::set<juce::String>> expectedGroups {
        { "General",  { "Bypass", "Input", "Output" } },
        { "Pedal",    { "Drive", "Mode", "Level" } },
        { "Advanced", { "Limiter Mode", "Channel Mode (ignored in mono)", "HPF", "LPF", "Filters Placement",
                        "Phase Flip", "Delay (ms)", "Global Mix" } }
    };

    /** The names in the plug-in's VST3 program list, read as VST3 hosts read them.
        JUCE's own VST3 hosting lists programs only for a plug-in with a
        program-change parameter, which JUCE's wrapper makes only for more than one. */
    juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin)
    {
        using namespace Steinberg;

        struct ComponentFinder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override  { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        };

        ComponentFinder finder;
        plugin.getExtensions (finder);
        auto* component = finder.component;

        juce::StringArray names;
        Vst::IUnitInfo* units = nullptr;

        if (component == nullptr || component->queryInterface (Vst::IUnitInfo::iid, (void**) &units) != kResultOk || units == nullptr)
            return names;

        Vst::ProgramListInfo list {};

        if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == kResultOk)
        {
            for (int32 i = 0; i < list.programCount; ++i)
            {
                Vst::String128 name {};

                if (units->getProgramName (list.id, i, name) == kResultOk)
                    names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
            }
        }

        units->release();
        return names;
    }

    juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    // A quiet sine with a NaN and both infinities on every channel of the first block.
    void fillBlock (juce::AudioBuffer<float>& buffer, int blockIndex)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = 0.25f * std::sin (0.05f * (float) (blockIndex * buffer.getNumSamples() + i));

            if (blockIndex == 0)
            {
                samples[3] = std::numeric_limits<float>::quiet_NaN();
                samples[100] = std::numeric_limits<float>::infinity();
                samples[200] = -std::numeric_limits<float>::infinity();
            }
        }
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }
}

/** One instance of the built plug-in per test, loaded the way a host loads it. */
class HostedPlugin : public ::testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        formats.addDefaultFormats();
        juce::String error;
        plugin = loadBuiltPlugin (formats, GetParam(), sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();

        plugin.reset();
    }

    /** The parameters the plug-in itself declares: the format's own bypass switch left out. */
    juce::Array<juce::AudioProcessorParameter*> ownParameters() const
    {
        auto parameters = plugin->getParameters();
        parameters.removeFirstMatchingValue (plugin->getBypassParameter());
        return parameters;
    }

    /** Runs enough blocks for the start-up fade; every block must come out finite. */
    void expectCleanAudibleOutput (int numChannels)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        for (int block = 0; block < 10; ++block)
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            fillBlock (buffer, block);
            processOneBlock (*plugin, buffer);
            ASSERT_TRUE (allFinite (buffer));
        }

        // The non-finite samples must not have left the filters or the delay line unstable.
        for (int ch = 0; ch < numChannels; ++ch)
            EXPECT_GT (buffer.getRMSLevel (ch, 0, blockSize), 0.01f) << "channel " << ch;
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPlugin, IdentifiesAsZevraByKivDsp)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, ZEVRA_PRODUCT_NAME);
    EXPECT_EQ (description.manufacturerName, ZEVRA_COMPANY_NAME);
    EXPECT_EQ (plugin->getName(), "ZEVRA");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_TRUE (description.category.contains ("Distortion")) << description.category;
    }
}

TEST_P (HostedPlugin, HasOneProgramNamedDefault)
{
    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_EQ (vst3ProgramNames (*plugin), juce::StringArray ("Default"));
    }
    else
    {
        // The bundle's manifest lists the program as a preset labelled with its name.
        EXPECT_EQ (plugin->getNumPrograms(), 1);
        EXPECT_EQ (plugin->getProgramName (0), "Default");
    }
}

TEST_P (HostedPlugin, ExposesFourteenNamedParameters)
{
    const auto parameters = ownParameters();
    ASSERT_EQ (parameters.size(), 14);

    std::vector<juce::String> names;
    for (auto* parameter : parameters)
        names.push_back (parameter->getName (100));

    // VST3 keeps the processor's order; LV2 lists its parameters by symbol.
    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_EQ (names, expectedNames);
    }
    else
    {
        EXPECT_EQ (std::multiset<juce::String> (names.begin(), names.end()),
                   std::multiset<juce::String> (expectedNames.begin(), expectedNames.end()));
    }
}

TEST_P (HostedPlugin, ExposesTheThreeGroups)
{
    const auto groups = plugin->getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);

    std::map<juce::String, std::set<juce::String>> found;
    for (auto* group : groups)
        for (auto* parameter : group->getParameters (false))
            found[group->getName()].insert (parameter->getName (100));

    EXPECT_EQ (found, expectedGroups);

    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_EQ (groups[0]->getName(), "General");
        EXPECT_EQ (groups[1]->getName(), "Pedal");
        EXPECT_EQ (groups[2]->getName(), "Advanced");
    }
}

TEST_P (HostedPlugin, StereoBlockWithNonFiniteSamplesComesOutFinite)
{
    ASSERT_TRUE (plugin->setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    plugin->prepareToPlay (sampleRate, blockSize);
    expectCleanAudibleOutput (2);
}

TEST_P (HostedPlugin, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (makeLayout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (Set::createLCR(), Set::createLCR())));

    // JUCE's LV2 wrapper publishes only the default stereo ports, so mono is a VST3 matter.
    EXPECT_EQ (plugin->checkBusesLayoutSupported (makeLayout (Set::mono(), Set::mono())),
               GetParam() == HostedFormat::vst3);
}

TEST_P (HostedPlugin, MonoBlockWithNonFiniteSamplesComesOutFinite)
{
    if (GetParam() != HostedFormat::vst3)
        GTEST_SKIP() << "the LV2 bundle has stereo ports only";

    ASSERT_TRUE (plugin->setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    plugin->prepareToPlay (sampleRate, blockSize);
    expectCleanAudibleOutput (1);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin,
                          ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& testInfo) { return std::string (formatName (testInfo.param)); });

// The state saved through the loaded binary restores into a fresh instance of the
// same binary: every parameter comes back, and saving again gives the same bytes.
TEST_P (HostedPlugin, SavedStateRestoresIntoAFreshInstance)
{
    plugin->prepareToPlay (sampleRate, blockSize);

    const auto parameters = ownParameters();
    ASSERT_EQ (parameters.size(), 14);

    // Switches and choices at their last entry, the rest on values their steps can hold.
    const std::set<juce::String> discrete { "Bypass", "Mode", "Limiter Mode", "Channel Mode (ignored in mono)",
                                            "Filters Placement", "Phase Flip" };

    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (discrete.count (parameters[i]->getName (100)) > 0 ? 1.0f : 0.15f + 0.05f * (float) i);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillBlock (buffer, 1);
    processOneBlock (*plugin, buffer);   // hosted formats hand parameter changes over with a block

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    juce::String error;
    auto fresh = loadBuiltPlugin (formats, GetParam(), sampleRate, blockSize, error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->prepareToPlay (sampleRate, blockSize);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    fillBlock (buffer, 1);
    processOneBlock (*fresh, buffer);

    auto freshParameters = fresh->getParameters();
    freshParameters.removeFirstMatchingValue (fresh->getBypassParameter());
    ASSERT_EQ (freshParameters.size(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (freshParameters[i]->getValue(), parameters[i]->getValue(), 1.0e-4f) << parameters[i]->getName (100);

    juce::MemoryBlock savedAgain;
    fresh->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);

    fresh->releaseResources();
}

// An LV2 host's menu for an enumerated parameter sends the value the bundle gives the
// label picked: each label must select the choice of that name in the plug-in. The
// names in choice order come from the VST3 build, whose host sees the plug-in's own
// texts; what the plug-in then holds is read from the state it saves.
TEST (HostedLv2Menus, EachLabelSelectsTheChoiceOfThatName)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto lv2 = loadBuiltPlugin (formats, HostedFormat::lv2, sampleRate, blockSize, error);
    ASSERT_NE (lv2, nullptr) << error;
    auto vst3 = loadBuiltPlugin (formats, HostedFormat::vst3, sampleRate, blockSize, error);
    ASSERT_NE (vst3, nullptr) << error;

    std::map<juce::String, juce::StringArray> choiceNames;

    for (auto* parameter : vst3->getParameters())
    {
        if (parameter == vst3->getBypassParameter() || ! parameter->isDiscrete())
            continue;

        auto& names = choiceNames[parameter->getName (100)];
        const auto lastIndex = parameter->getNumSteps() - 1;

        for (int index = 0; index <= lastIndex; ++index)
            names.add (parameter->getText ((float) index / (float) lastIndex, 100));
    }

    lv2->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::map<juce::String, float> selected;   // "<parameter>/<label>" -> the value the plug-in holds

    for (auto* parameter : lv2->getParameters())
    {
        const auto names = choiceNames.find (parameter->getName (100));
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);

        if (names == choiceNames.end() || hosted == nullptr || parameter == lv2->getBypassParameter())
            continue;

        // The hosted ID is the parameter's URI: the plug-in's own ID follows the last ':'.
        const auto id = hosted->getParameterID().fromLastOccurrenceOf (":", false, false);

        for (int index = 0; index < names->second.size(); ++index)
        {
            const auto& label = names->second[index];
            parameter->setValueNotifyingHost (parameter->getValueForText (label));
            fillBlock (buffer, 1);
            processOneBlock (*lv2, buffer);   // the change reaches the plug-in with a block

            juce::MemoryBlock state;
            lv2->getStateInformation (state);
            const auto held = pluginValueInLv2State (state, id);
            selected[names->first + "/" + label] = held;

            // A choice's (or switch's) value is its index.
            EXPECT_EQ (held, (float) index) << names->first << ": " << label;
        }
    }

    EXPECT_EQ (selected["Limiter Mode/Off"], 0.0f);
    EXPECT_EQ (selected["Limiter Mode/Safe"], 1.0f);
    EXPECT_EQ (selected["Limiter Mode/Aggro"], 2.0f);

    lv2->releaseResources();
}

// A host may keep one format of the plug-in loaded while it loads, unloads and loads
// the other again (as a scan followed by a session does). Each binary must keep JUCE's
// process-wide lists (such as the FFT engines every JUCE binary registers when it is
// loaded) to itself: shared through exported symbols, the list of the binary loaded
// first keeps pointing into a binary the host has since unloaded, and the next load
// crashes. A crash ends this program; run alone it is the first load of the process.
TEST (HostedFormats, OneFormatLoadsAgainWhileTheOtherStaysLoaded)
{
    juce::AudioPluginFormatManager vst3Formats;
    vst3Formats.addDefaultFormats();
    juce::String error;
    auto vst3 = loadBuiltPlugin (vst3Formats, HostedFormat::vst3, sampleRate, blockSize, error);
    ASSERT_NE (vst3, nullptr) << error;

    for (int load = 0; load < 3; ++load)
    {
        SCOPED_TRACE ("LV2 load " + std::to_string (load));
        juce::AudioPluginFormatManager lv2Formats;   // its own, so that the binary is unloaded with it
        lv2Formats.addDefaultFormats();
        auto lv2 = loadBuiltPlugin (lv2Formats, HostedFormat::lv2, sampleRate, blockSize, error);
        ASSERT_NE (lv2, nullptr) << error;

        lv2->prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        fillBlock (buffer, 1);
        processOneBlock (*lv2, buffer);
        EXPECT_TRUE (allFinite (buffer));
        lv2->releaseResources();
    }
}

// A host's threads meet in the plug-in: its audio thread runs loud blocks (the meters
// wake the processor's timer and change notifications on the plug-in's own message
// thread) while the host's main thread automates, saves and restores the state, then
// stops the audio and unloads the instance. Several instances in turn, as a host that
// opens sessions one after another; a sanitizer build reports any access the plug-in
// makes to memory it no longer owns. Each restore must bring back the state saved.
TEST_P (HostedPlugin, SurvivesAHostsThreadsFromLoadToUnload)
{
    plugin.reset();

    for (int instance = 0; instance < 6; ++instance)
    {
        SCOPED_TRACE ("instance " + std::to_string (instance));
        juce::String error;
        auto hosted = loadBuiltPlugin (formats, GetParam(), sampleRate, blockSize, error);
        ASSERT_NE (hosted, nullptr) << error;
        hosted->prepareToPlay (sampleRate, blockSize);

        std::mutex blocksLock;
        std::condition_variable blockDone;
        bool keepPlaying = true;
        int blocksRun = 0;

        const auto stopPlaying = [&]
        {
            const std::lock_guard<std::mutex> lock (blocksLock);
            keepPlaying = false;
        };

        // Stops and joins the audio thread however the test leaves this scope: a failed
        // assertion returns early, and a thread still joinable then would end the program.
        struct AudioThread
        {
            std::thread thread;
            std::function<void()> stop;

            void stopAndJoin()
            {
                stop();

                if (thread.joinable())
                    thread.join();
            }

            ~AudioThread()    { stopAndJoin(); }
        };

        AudioThread audio { std::thread ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::Random noise (instance);

            for (;;)
            {
                {
                    const std::lock_guard<std::mutex> lock (blocksLock);

                    if (! keepPlaying)
                        return;
                }

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, 0.5f * (noise.nextFloat() * 2.0f - 1.0f));

                processOneBlock (*hosted, buffer);

                {
                    const std::lock_guard<std::mutex> lock (blocksLock);
                    ++blocksRun;
                }

                blockDone.notify_all();
            }
        }), stopPlaying };

        // Returns once the audio thread has run a few more blocks, so what the main
        // thread just did has reached the plug-in; false when it never did.
        const auto waitForBlocks = [&]
        {
            std::unique_lock<std::mutex> lock (blocksLock);
            const auto target = blocksRun + 3;
            return blockDone.wait_for (lock, std::chrono::seconds (30), [&] { return blocksRun >= target; });
        };

        auto parameters = hosted->getParameters();
        parameters.removeFirstMatchingValue (hosted->getBypassParameter());
        ASSERT_TRUE (waitForBlocks());

        juce::MemoryBlock saved;
        hosted->getStateInformation (saved);

        for (int step = 0; step < 40; ++step)
        {
            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost ((float) ((step * 7 + i * 3) % 11) / 10.0f);

            juce::MemoryBlock now;
            hosted->getStateInformation (now);
            ASSERT_GT (now.getSize(), 0u);
            ASSERT_TRUE (waitForBlocks()) << "step " << step;

            if (step % 10 != 9)
                continue;

            // Restored once the automation above has reached the plug-in: a host hands
            // parameter changes over with the next block, after a state set in between.
            hosted->setStateInformation (saved.getData(), (int) saved.getSize());
            ASSERT_TRUE (waitForBlocks()) << "step " << step;

            juce::MemoryBlock restored;
            hosted->getStateInformation (restored);
            EXPECT_EQ (restored, saved) << "step " << step;
        }

        audio.stopAndJoin();
        hosted->releaseResources();
        hosted.reset();
    }
}
