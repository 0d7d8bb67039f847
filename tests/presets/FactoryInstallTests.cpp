#include "PresetTestSupport.h"

#include <BinaryData.h>

#include <map>

using namespace presets_test;

// The factory install runs once per process, so what the first construction of a
// process does is checked in a process of its own: the tests below start this test
// program again, with HOME pointing at their temporary folder, and run one of the
// DISABLED_ tests (which never run on their own).

namespace
{
    juce::File factoryFolderOfThisProcess()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("kivDSP/ZEVRA/Presets/Factory");
    }

    void expectFactoryPresetsAsShipped (const juce::File& factory)
    {
        for (const auto& preset : factoryPresetTable())
        {
            const auto file = factory.getChildFile (juce::String (preset.name) + ".kiv");
            EXPECT_EQ (file.getSize(), preset.bytes) << preset.name;
            EXPECT_EQ (readBytes (file), factoryPresetText (preset)) << preset.name;
        }
    }

    struct ChildResult
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs one test of this program in a new process, which inherits HOME. */
    ChildResult runInNewProcess (const juce::String& testName)
    {
        const juce::StringArray command {
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=" + testName,
            "--gtest_also_run_disabled_tests",
        };

        juce::ChildProcess child;
        ChildResult result;

        if (! child.start (command))
            return result;

        result.output = child.readAllProcessOutput();

        if (child.waitForProcessToFinish (60000))
            result.exitCode = (int) child.getExitCode();

        return result;
    }

    void expectChildPasses (const juce::String& testName)
    {
        const auto result = runInNewProcess (testName);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("[  PASSED  ] 1 test")) << result.output;
    }
}

//==============================================================================
// Run only as a child process.

TEST (FactoryInstallInNewProcess, DISABLED_FirstProcessorInstalls)
{
    const auto factory = factoryFolderOfThisProcess();
    PedalsZevraAudioProcessor first;

    expectFactoryPresetsAsShipped (factory);

    // Images and fonts stay inside the plug-in.
    EXPECT_TRUE (factory.findChildFiles (juce::File::findFiles, true, "*.png;*.ttf").isEmpty());

    // The processor's preset manager loaded the default preset right away.
    EXPECT_FLOAT_EQ (first.apvts.getRawParameterValue ("zevraDrive")->load(), 5.0f);
    EXPECT_FALSE (first.isLoadingState.load());
}

TEST (FactoryInstallInNewProcess, DISABLED_SecondProcessorLeavesEditsAlone)
{
    const auto grindy = factoryFolderOfThisProcess().getChildFile ("Grindy Pedal.kiv");

    {
        PedalsZevraAudioProcessor first;
        EXPECT_EQ (readBytes (grindy), factoryPresetText (factoryPreset ("Grindy Pedal")));
    }

    ASSERT_TRUE (writeBytes (grindy, "edited by the user"));

    PedalsZevraAudioProcessor second;
    EXPECT_EQ (readBytes (grindy), "edited by the user");
}

//==============================================================================
TEST (FactoryInstall, AFreshHomeGetsTheTenFactoryPresets)
{
    ScopedTemporaryHome home;
    const auto factory = home.presetsDir().getChildFile ("Factory");

    expectChildPasses ("FactoryInstallInNewProcess.DISABLED_FirstProcessorInstalls");

    expectFactoryPresetsAsShipped (factory);
    EXPECT_TRUE (home.presetsDir().getChildFile ("User").isDirectory());
}

TEST (FactoryInstall, EditedPresetSurvivesTheProcessAndIsRestoredByTheNext)
{
    ScopedTemporaryHome home;
    const auto factory = home.presetsDir().getChildFile ("Factory");
    const auto grindy = factory.getChildFile ("Grindy Pedal.kiv");
    const auto mine = factory.getChildFile ("Mine.kiv");

    // First process: installs, then the user's edit outlives a second processor.
    expectChildPasses ("FactoryInstallInNewProcess.DISABLED_SecondProcessorLeavesEditsAlone");
    EXPECT_EQ (readBytes (grindy), "edited by the user");

    // A deleted factory preset comes back too; other files in the folder stay.
    ASSERT_TRUE (factory.getChildFile ("Slight Push.kiv").deleteFile());
    ASSERT_TRUE (writeBytes (mine, "mine"));

    // Next process: the first construction puts every factory preset back.
    expectChildPasses ("FactoryInstallInNewProcess.DISABLED_FirstProcessorInstalls");
    expectFactoryPresetsAsShipped (factory);
    EXPECT_EQ (readBytes (mine), "mine");
}

//==============================================================================
namespace
{
    /** A resource list like the generated one, with odd entries and no default preset. */
    const char* const fakeNames[]     { "Bass_Madness_kiv", "Default_kiv", "Odd_kiv",        "Art_png", nullptr,  "",        "Nameless_kiv" };
    const char* const fakeFiles[]     { "Bass Madness.kiv", "Default.kiv", "sub\\Odd.KIV",   "Art.png", "x.kiv", "y.kiv",   "" };

    const char* lookUpFake (const char* name, int& size)
    {
        static const std::map<std::string, std::string> contents {
            { "Bass_Madness_kiv", factoryPresetText (factoryPreset ("Bass Madness")) },
            { "Default_kiv",      "" },   // present but empty
            { "Odd_kiv",          "odd" },
            { "Art_png",          "png bytes" },
            { "Nameless_kiv",     "nameless" },
        };

        const auto found = name != nullptr ? contents.find (name) : contents.end();
        size = found != contents.end() ? (int) found->second.size() : 0;
        return found != contents.end() ? found->second.data() : nullptr;
    }

    PresetManager::ResourceTable fakeTable()
    {
        PresetManager::ResourceTable table;
        table.size = (int) std::size (fakeNames);
        table.resourceNames = fakeNames;
        table.originalFilenames = fakeFiles;
        table.getNamedResource = lookUpFake;
        return table;
    }

    juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }
}

TEST (FactoryInstall, WritesOnlyPresetResourcesAndSavesTheDefaultWhenItsResourceIsEmpty)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    rec.manager.factoryDir.deleteRecursively();
    rec.host.setValue ("zevraDrive", 7.0f);

    rec.manager.writeFactoryPresets (fakeTable());

    const auto factory = rec.manager.factoryDir;
    EXPECT_EQ (fileNamesIn (factory), juce::StringArray ({ "Bass Madness.kiv", "Default.kiv", "Odd.KIV" }));
    EXPECT_EQ (readBytes (factory.getChildFile ("Bass Madness.kiv")), factoryPresetText (factoryPreset ("Bass Madness")));

    // The default preset came from the live parameters instead.
    const auto defaultText = readBytes (factory.getChildFile ("Default.kiv"));
    EXPECT_NE (defaultText.find ("<PARAM id=\"zevraDrive\" value=\"7.0\"/>\r\n"), std::string::npos) << defaultText;
}

TEST (FactoryInstall, ADefaultPresetThatCannotBeWrittenLeavesTheRestInstalled)
{
    ScopedTemporaryHome home;
    RecordingPresetManager rec;
    const auto factory = rec.manager.factoryDir;

    // Something that is not a file stands where the default preset goes.
    const auto blocked = factory.getChildFile ("Default.kiv");
    blocked.deleteRecursively();
    ASSERT_TRUE (writeBytes (blocked.getChildFile ("keep.txt"), "x"));

    rec.manager.writeFactoryPresets (PresetManager::ResourceTable::embedded());

    for (const auto& preset : factoryPresetTable())
    {
        if (std::string (preset.name) != "Default")
        {
            EXPECT_EQ (readBytes (factory.getChildFile (juce::String (preset.name) + ".kiv")), factoryPresetText (preset));
        }
    }

    EXPECT_TRUE (blocked.getChildFile ("keep.txt").existsAsFile());

    // A manager made now finds no default preset to load and leaves the parameters alone.
    RecordingPresetManager later;
    EXPECT_TRUE (later.loadedNames.isEmpty());
}

TEST (FactoryInstall, TheConstructorLoadsTheFactoryDefault)
{
    ScopedTemporaryHome home;
    RecordingPresetManager first;   // whether or not it installs, the install is done after it

    auto text = factoryPresetText (factoryPreset ("Default"));
    const auto drive = text.find ("value=\"5.0\"");
    ASSERT_NE (drive, std::string::npos);
    text.replace (drive, 11, "value=\"7.5\"");
    ASSERT_TRUE (writeBytes (first.manager.factoryDir.getChildFile ("Default.kiv"), text));

    RecordingPresetManager second;
    EXPECT_FLOAT_EQ (second.host.value ("zevraDrive"), 7.5f);
    EXPECT_EQ (second.beforeLoadCalls, std::vector<int> { 60 });
    EXPECT_EQ (second.loadedNames, juce::StringArray ("Factory/Default"));
    EXPECT_FALSE (second.loading.load());
}
