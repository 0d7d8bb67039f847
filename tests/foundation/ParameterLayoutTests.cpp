/*
 * Compares the processor's parameter tree with a hand-written table of what a host should see. The
 * table lists three groups in order and, for each parameter, its ID, name, class, range, step,
 * skew, default and choice labels. Other tests check the host's flat parameter order and count,
 * the state tree type, and the skewed frequency travel. They also check the order of the 13
 * tracked parameters held by slotBank. Finally they check that kParameterTable's tracked flags and
 * defaults agree with kTrackedParameterIds and with a default-constructed ChainSettings.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // Picks which JUCE parameter class a row must cast to.
    enum class Kind { boolean, real, choice };

    // One row of the expected table, with booleans written as a 0..1 range in steps of 1.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        Kind kind;
        // start, end and interval must equal the normalisable range, while defaultValue is in
        // plain units, not 0..1. An interval of 0, as on hpfHz and lpfHz, means continuous travel.
        float start, end, interval, defaultValue;
        std::vector<const char*> choices;
    };

    struct ExpectedGroup
    {
        const char* id;
        const char* name;
        std::vector<ExpectedParameter> parameters;
    };

    // What a host sees, in order.
    const std::vector<ExpectedGroup> expectedGroups {
        { "general", "General", {
            { "bypassOn",   "Bypass", Kind::boolean, 0, 1, 1, 0, {} },
            { "inputGain",  "Input",  Kind::real, -30, 30, 0.01f, 0, {} },
            { "outputGain", "Output", Kind::real, -30, 30, 0.01f, 0, {} } } },
        { "zevra", "Pedal", {
            { "zevraDrive",  "Drive", Kind::real, 0, 10, 0.01f, 5, {} },
            { "zevraSwitch", "Mode",  Kind::choice, 0, 1, 1, 0, { "ZEVRA", "DERIVUR" } },
            { "zevraLevel",  "Level", Kind::real, -24, 24, 0.01f, 0, {} } } },
        { "advanced", "Advanced", {
            { "limiterButton",   "Limiter Mode", Kind::choice, 0, 2, 1, 0, { "Off", "Safe", "Aggro" } },
            { "channelMode",     "Channel Mode (ignored in mono)", Kind::choice, 0, 1, 1, 0, { "Stereo", "Dual Mono" } },
            { "hpfHz",           "HPF", Kind::real, 10, 20000, 0, 10, {} },
            { "lpfHz",           "LPF", Kind::real, 10, 20000, 0, 20000, {} },
            { "filterButton",    "Filters Placement", Kind::choice, 0, 1, 1, 0, { "Pre Pedal", "Post Pedal" } },
            { "wetPolarity",     "Phase Flip", Kind::boolean, 0, 1, 1, 0, {} },
            { "msDelayForPhase", "Delay (ms)", Kind::real, 0, 6, 0.01f, 0, {} },
            { "globalMix",       "Global Mix", Kind::real, 0, 100, 0.01f, 100, {} } } }
    };

    // Only these two IDs may have a skewed range; every other parameter must have skew 1.
    bool isFrequency (const juce::String& id)  { return id == "hpfHz" || id == "lpfHz"; }
}

TEST (ParameterLayout, GroupsAndParametersMatchTheTable)
{
    PedalsZevraAudioProcessor processor;
    // Only top-level groups are returned, so a group nested inside another would not be counted
    // here.
    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), (int) expectedGroups.size());

    // 1000 Hz at mid-travel: solve ((1000 - 10) / (20000 - 10))^skew = 0.5 for the skew.
    const double frequencySkew = std::log (0.5) / std::log (990.0 / 19990.0);

    for (size_t g = 0; g < expectedGroups.size(); ++g)
    {
        const auto& expected = expectedGroups[g];
        const auto* group = groups[(int) g];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (group->getID(), expected.id);
        EXPECT_EQ (group->getName(), expected.name);
        EXPECT_EQ (group->getSeparator(), "/");

        const auto parameters = group->getParameters (false);
        ASSERT_EQ (parameters.size(), (int) expected.parameters.size());

        for (size_t i = 0; i < expected.parameters.size(); ++i)
        {
            const auto& e = expected.parameters[i];
            SCOPED_TRACE (e.id);
            // Every parameter must cast, since all the checks below go through
            // RangedAudioParameter.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
            ASSERT_NE (ranged, nullptr);

            EXPECT_EQ (ranged->getParameterID(), e.id);
            EXPECT_EQ (ranged->getVersionHint(), 0);
            // The 100-character limit is long enough that "Channel Mode (ignored in mono)" is
            // compared whole.
            EXPECT_EQ (ranged->getName (100), e.name);
            EXPECT_EQ (ranged->getLabel(), "");
            EXPECT_TRUE (ranged->isAutomatable());

            const auto& range = ranged->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, e.start);
            EXPECT_FLOAT_EQ (range.end, e.end);
            EXPECT_FLOAT_EQ (range.interval, e.interval);
            // For the two frequencies the skew is about 0.2306, from ln 0.5 ≈ -0.693 divided by ln
            // (990 / 19990) ≈ -3.005.
            EXPECT_NEAR (range.skew, isFrequency (e.id) ? frequencySkew : 1.0, 1.0e-6);
            // The default is stored normalised and converted back here, so Drive is compared as 5
            // on its 0..10 range.
            EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue);

            switch (e.kind)
            {
                case Kind::boolean:
                    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                    break;
                case Kind::real:
                    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                    break;
                case Kind::choice:
                {
                    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                    ASSERT_NE (choice, nullptr);
                    juce::StringArray expectedChoices;
                    for (auto* c : e.choices)
                        expectedChoices.add (c);
                    // The whole label array is compared, so the order and count of the choices
                    // matter as well as the text.
                    EXPECT_EQ (choice->choices, expectedChoices);
                    break;
                }
            }
        }
    }
}

TEST (ParameterLayout, HostSeesFourteenParametersInTableOrder)
{
    PedalsZevraAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // 14 is 3 + 3 + 8 from the table's three groups.
    ASSERT_EQ (parameters.size(), 14);

    // index walks the host's flat list while the loops walk the table group by group, so host
    // order must equal table order across group borders.
    int index = 0;
    for (const auto& group : expectedGroups)
        for (const auto& e : group.parameters)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[index++])->getParameterID(), e.id);

    EXPECT_EQ (processor.apvts.state.getType().toString(), "ZEVRAParamsV1");
}

TEST (ParameterLayout, FrequencyTravelPutsOneKilohertzAtTheMiddle)
{
    PedalsZevraAudioProcessor processor;

    for (auto* id : { "hpfHz", "lpfHz" })
    {
        SCOPED_TRACE (id);
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        // Mid-travel must land on 1000 Hz within 0.01 Hz, which is a relative tolerance of 1e-5.
        EXPECT_NEAR (parameter->convertFrom0to1 (0.5f), 1000.0f, 1000.0f * 1.0e-5f);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (0.0f), 10.0f);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (1.0f), 20000.0f);

        // The host writing normalised 0.5 is what the engine then reads as raw Hz.
        parameter->setValueNotifyingHost (0.5f);
        // The raw value holds plain Hz, not the normalised 0.5 the host wrote.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (id)->load(), 1000.0f, 1000.0f * 1.0e-5f);
    }
}

TEST (ParameterLayout, TrackedParametersAreAllButBypassInBitOrder)
{
    const char* const expected[] = { "inputGain", "zevraDrive", "zevraSwitch", "zevraLevel", "outputGain",
                                     "limiterButton", "channelMode", "hpfHz", "lpfHz", "filterButton",
                                     "wetPolarity", "msDelayForPhase", "globalMix" };
    // 13 is the 14 host parameters minus bypassOn.
    ASSERT_EQ (kNumTrackedParameters, 13);

    PedalsZevraAudioProcessor processor;

    for (int i = 0; i < kNumTrackedParameters; ++i)
    {
        EXPECT_STREQ (kTrackedParameterIds[i], expected[i]);
        // slotBank must hold the same IDs in the same order, and its pointers must be the APVTS's
        // own parameter objects.
        EXPECT_EQ (processor.slotBank.trackedParamIds[i], expected[i]);
        EXPECT_EQ (processor.slotBank.trackedParams[i], processor.apvts.getParameter (expected[i]));
    }
}

// The table's tracked flags and the dirty-tracking list name the same parameters.
TEST (ParameterTable, TrackedFlagsNameTheTrackedIds)
{
    for (const auto& spec : kParameterTable)
    {
        // Each row is checked by a linear search of the tracked list. A list entry that names no
        // table row is not caught by this loop.
        const auto* end = kTrackedParameterIds + kNumTrackedParameters;
        const bool listed = std::find_if (kTrackedParameterIds, end,
                                          [&spec] (const char* id) { return juce::String (id) == spec.id; }) != end;
        EXPECT_EQ (spec.tracked, listed) << spec.id;
    }
}

// A processor at its parameters' defaults hands the chain the chain's own resting settings.
TEST (ParameterTable, DefaultsAreTheChainsRestingSettings)
{
    PedalsZevraAudioProcessor processor;

    for (const auto& spec : kParameterTable)
    {
        auto* parameter = processor.apvts.getParameter (spec.id);
        // Defaults go in through the host-facing path, so readChainSettings reads what a host
        // would have written.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (spec.defaultValue));
    }

    const auto read = processor.readChainSettings();
    // A default-constructed ChainSettings stands for the chain's resting state.
    const ChainSettings resting;

    EXPECT_EQ (read.inputGainDb, resting.inputGainDb);
    EXPECT_EQ (read.outputGainDb, resting.outputGainDb);
    EXPECT_EQ (read.levelDb, resting.levelDb);
    EXPECT_EQ (read.drive, resting.drive);
    EXPECT_EQ (read.pedalMode, resting.pedalMode);
    EXPECT_EQ (read.limiterMode, resting.limiterMode);
    EXPECT_EQ (read.dualMono, resting.dualMono);
    // The frequencies pass through the skewed normalised round trip, so they get a float
    // tolerance; every other field must match exactly.
    EXPECT_FLOAT_EQ (read.highPassHz, resting.highPassHz);
    EXPECT_FLOAT_EQ (read.lowPassHz, resting.lowPassHz);
    EXPECT_EQ (read.filtersPostPedal, resting.filtersPostPedal);
    EXPECT_EQ (read.polarityInverted, resting.polarityInverted);
    EXPECT_EQ (read.phaseDelayMs, resting.phaseDelayMs);
    EXPECT_EQ (read.wetShare, resting.wetShare);
    EXPECT_EQ (read.bypassed, resting.bypassed);
}
