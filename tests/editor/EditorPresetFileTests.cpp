#include "PresetFlowFixture.h"

#include <set>

using namespace zevra_test;
using presets_test::factoryPreset;
using presets_test::factoryPresetText;
using presets_test::writeBytes;

// The files behind the preset list: the row the user picks is the file that is
// loaded and deleted, wherever the User folder really lives, and nothing but
// presets is ever shown or stepped onto.

namespace
{
    std::set<juce::String> pathsOf (const std::vector<PresetEntry>& entries)
    {
        const auto paths = presetPathsOf (entries);
        return { paths.begin(), paths.end() };
    }

    std::set<juce::String> factoryPaths()
    {
        std::set<juce::String> paths;

        for (const auto& preset : presets_test::factoryPresetTable())
            paths.insert ("Factory/" + juce::String (preset.name));

        return paths;
    }
}

using PresetFileFlowTest = PresetFlowFixture;

//==============================================================================
TEST_F (PresetFileFlowTest, EachRowLoadsAndDeletesItsOwnFileWhenOneNameIsTheOtherPlusTheExtension)
{
    const auto lead = userFile ("Lead");          // User/Lead.kiv
    const auto leadKiv = userFile ("Lead.kiv");   // User/Lead.kiv.kiv
    ASSERT_TRUE (writeBytes (lead, factoryPresetText (factoryPreset ("Grindy Pedal"))));
    ASSERT_TRUE (writeBytes (leadKiv, factoryPresetText (factoryPreset ("Slight Push"))));
    editor->rescanPresets();

    const struct { const char* label; const char* path; float drive; } rows[] {
        { "Lead",     "User/Lead",     10.0f },
        { "Lead.kiv", "User/Lead.kiv", 1.82f },
    };

    for (const auto& row : rows)
    {
        clock.advance (1000);
        toggleBrowser();
        ASSERT_NE (browser(), nullptr);

        const auto index = rowIndex (row.label);
        ASSERT_GE (index, 0) << row.label;
        EXPECT_EQ (browser()->getVisibleRows()[(size_t) index].key, row.path);

        clickRow (index);
        EXPECT_EQ (editor->slotPresetPath[0], row.path);
        EXPECT_NEAR (realValue ("zevraDrive"), row.drive, 1.0e-4f) << row.label;
        EXPECT_TRUE (pumpUntil ([this] { return browserBox() == nullptr; }));
    }

    // "Delete Current Preset" on the row "Lead.kiv" takes that file and no other.
    clock.advance (1000);
    toggleBrowser();
    ASSERT_NE (browser(), nullptr);
    clickRow (rowOfKind (PresetRowKind::deleteCurrentPreset));
    EXPECT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/Lead.kiv\"?");
    answer (true);

    EXPECT_FALSE (leadKiv.exists());
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_EQ (pathsOf (editor->presetEntries).count ("User/Lead.kiv"), 0u);
    EXPECT_EQ (pathsOf (editor->presetEntries).count ("User/Lead"), 1u);
}

//==============================================================================
TEST_F (PresetFileFlowTest, AUserFolderKeptElsewhereThroughALinkListsLoadsSavesAndDeletes)
{
    // Users keep their presets in a synced folder and link the User folder to it.
    const auto synced = home.home.getChildFile ("Sync/ZEVRA User");
    const auto outside = home.home.getChildFile ("Outside");
    ASSERT_TRUE (writeBytes (synced.getChildFile ("Lead.kiv"), factoryPresetText (factoryPreset ("Grindy Pedal"))));
    ASSERT_TRUE (writeBytes (outside.getChildFile ("Stolen.kiv"), factoryPresetText (factoryPreset ("Spitty Pedal"))));
    ASSERT_TRUE (userDir().deleteRecursively());
    ASSERT_TRUE (synced.createSymbolicLink (userDir(), true));

    // Links inside it that lead outside every preset folder stay refused.
    ASSERT_TRUE (outside.createSymbolicLink (synced.getChildFile ("Away"), true));
    ASSERT_TRUE (outside.getChildFile ("Stolen.kiv").createSymbolicLink (synced.getChildFile ("Stolen.kiv"), true));
    editor->rescanPresets();

    const auto listed = pathsOf (editor->presetEntries);
    EXPECT_EQ (listed.count ("User/Lead"), 1u);
    EXPECT_EQ (listed.count ("User/Stolen"), 0u);
    EXPECT_EQ (listed.count ("User/Away/Stolen"), 0u);

    editor->loadPresetByName ("User/Lead");
    EXPECT_EQ (editor->slotPresetPath[0], "User/Lead");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 10.0f);

    // The saved preset loads back under its own path; the default preset does not
    // take its place.
    setRealValue ("zevraDrive", 3.3f);
    saveAs ("Synced");
    EXPECT_TRUE (editor->dialogHosts.empty()) << messageTitle();
    EXPECT_TRUE (synced.getChildFile ("Synced.kiv").existsAsFile());
    EXPECT_EQ (editor->slotPresetPath[0], "User/Synced");
    EXPECT_EQ (slotPath (0), "User/Synced");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 3.3f);

    editor->confirmDeletePreset();
    EXPECT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/Synced\"?");
    answer (true);
    EXPECT_FALSE (synced.getChildFile ("Synced.kiv").exists());
    EXPECT_TRUE (userDir().isSymbolicLink());
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");

    for (const char* path : { "User/Stolen", "User/Away/Stolen" })
    {
        editor->loadPresetByName (path);
        EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default") << path;
        EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 5.0f) << path;

        // Both lead out of every preset folder, so neither names a preset file here.
        editor->slotPresetPath[0] = path;
        editor->confirmDeletePreset();
        EXPECT_EQ (messageText(), "This preset is not a regular file in the presets folder and cannot be deleted here.") << path;
        answer (true);
    }

    EXPECT_TRUE (outside.getChildFile ("Stolen.kiv").existsAsFile());
    EXPECT_TRUE (synced.getChildFile ("Stolen.kiv").isSymbolicLink());
}

//==============================================================================
TEST_F (PresetFileFlowTest, HiddenTemporaryAndHiddenFilesAreNeitherShownNorSteppedOnto)
{
    // What interrupted writes leave behind, and the user's own hidden files.
    const char* const planted[] {
        "Factory/.Grindy Pedal_temp323b04f3", "User/.Warm_tempdeadbeef", "User/.Secret", "User/.drafts/Idea",
    };

    for (const auto* path : planted)
        ASSERT_TRUE (writeBytes (presetsDir().getChildFile (juce::String (path) + ".kiv"),
                                 factoryPresetText (factoryPreset ("Spitty Pedal")))) << path;

    // A visible name is the user's, even one in the temporary files' form.
    ASSERT_TRUE (writeBytes (userFile ("Warm"), factoryPresetText (factoryPreset ("Slight Push"))));
    ASSERT_TRUE (writeBytes (userFile ("Warm_temp1a2b3c4d"), factoryPresetText (factoryPreset ("Spitty Pedal"))));
    editor->rescanPresets();

    auto expected = factoryPaths();
    expected.insert ("User/Warm");
    expected.insert ("User/Warm_temp1a2b3c4d");
    EXPECT_EQ (pathsOf (editor->presetEntries), expected);

    toggleBrowser();
    ASSERT_NE (browser(), nullptr);

    for (const auto& row : browser()->getVisibleRows())
    {
        if (row.kind == PresetRowKind::preset)
        {
            EXPECT_EQ (expected.count (row.key), 1u) << row.key;
        }
    }

    // ">" and "<" walk the whole list both ways without landing on any of them.
    for (const auto step : { 1, -1 })
    {
        editor->loadPresetByName ("Factory/Default");
        std::set<juce::String> visited;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            editor->stepPreset (step);
            visited.insert (editor->slotPresetPath[0]);
        }

        EXPECT_EQ (visited, expected) << "step " << step;
    }
}
