/*
 * Tests the preset path helpers and the editor's preset handling. splitPresetPath splits a
 * relative path into its first and last parts. buildPresetGroups sorts entries into folders in
 * natural order. findPresetFiles walks a real scratch folder that holds symbolic links. The editor
 * tests load presets by path, fall back to Factory/Default when a path no longer names a file, and
 * check that the list changes only when rescanPresets is called. PresetFolderTest and
 * EditorPresetTest write real files, and PresetFolderTest deletes both of its scratch folders in
 * TearDown.
 */
#include "EditorFixture.h"
#include "common/TrackingClock.h"
#include "common/ScratchFolder.h"
#include "state/PresetManager.h"

#include <unistd.h>

using namespace zevra_test;

//==============================================================================
TEST (PresetListTest, SplitsPresetPaths)
{
    // Each row gives a path, whether it splits, and the expected folder and leaf. The folder is
    // the first part and the leaf is the last, so "User/Live/Clean" gives "User" and "Clean" and
    // drops the middle. A path with no slash, an empty first part or an empty last part fails, and
    // its outputs are checked as empty.
    const struct { const char* path; bool ok; const char* folder; const char* leaf; } table[] = {
        { "Factory/Default", true,  "Factory", "Default" },
        { "User/Live/Clean", true,  "User",    "Clean" },
        { "Solo",            false, "",        "" },
        { "/x",              false, "",        "" },
        { "Factory/",        false, "",        "" },
        { "User/Live/",      false, "",        "" },
    };

    for (const auto& row : table)
    {
        // Each row gets fresh strings, so a failed split is checked against empty values.
        juce::String folder, leaf;
        EXPECT_EQ (splitPresetPath (row.path, folder, leaf), row.ok) << row.path;
        EXPECT_EQ (folder, row.folder) << row.path;
        EXPECT_EQ (leaf, row.leaf) << row.path;
    }
}

TEST (PresetListTest, GroupsByFolderInNaturalOrder)
{
    // The entries are listed unsorted, and the third field marks a factory entry. "Solo" has no
    // folder, so it goes to ungrouped instead of into a folder.
    const std::vector<PresetEntry> entries {
        { "User/Preset 10", "User/Preset 10", false },
        { "User/Preset 2",  "User/Preset 2",  false },
        { "User/ABD",       "User/ABD",       false },
        { "User/abc",       "User/abc",       false },
        { "Factory/Default", "Factory/Default", true },
        { "Solo",           "Solo",           false },
    };

    const auto groups = buildPresetGroups (entries, "Factory/Default");

    ASSERT_EQ (groups.folders.size(), 2u);
    std::vector<juce::String> userLeaves;
    for (const auto& entry : groups.folders.at ("User"))
        userLeaves.push_back (entry.displayName);
    // Natural order ignores case and compares runs of digits as numbers. So "abc" comes before
    // "ABD", and "Preset 2" comes before "Preset 10", even though '1' sorts before '2' character
    // by character.
    EXPECT_EQ (userLeaves, (std::vector<juce::String> { "abc", "ABD", "Preset 2", "Preset 10" }));
    EXPECT_TRUE (groups.folders.at ("Factory").front().isFactory);
    EXPECT_EQ (groups.folders.at ("Factory").front().displayName, "Default");
    ASSERT_EQ (groups.ungrouped.size(), 1u);
    EXPECT_EQ (groups.ungrouped.front().displayName, "Solo");

    // No preset at all: one ungrouped entry for the active path.
    const auto empty = buildPresetGroups ({}, "  ");
    // With no entries and a blank active path, the groups still hold one entry: Factory/Default,
    // marked as factory and shown as "Default".
    ASSERT_EQ (empty.ungrouped.size(), 1u);
    EXPECT_EQ (empty.ungrouped.front().path, "Factory/Default");
    EXPECT_EQ (empty.ungrouped.front().displayName, "Default");
    EXPECT_TRUE (empty.ungrouped.front().isFactory);
}

//==============================================================================
class PresetFolderTest : public ::testing::Test
{
protected:
    // Both folders are removed, because the link tests leave links in root that point into
    // outside.
    void TearDown() override    { root.deleteRecursively(); outside.deleteRecursively(); }

    // Any missing parent folder is created first. Every file gets the same small XML text, so the
    // scan tests can tell files apart only by name and place.
    void touch (const juce::String& relativePath)
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<x/>");
    }

    // Calls the POSIX symlink function directly and fails the test at once if it returns nonzero.
    // The link is made at relativePath below root and points at target.
    void link (const juce::File& target, const juce::String& relativePath)
    {
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                            root.getChildFile (relativePath).getFullPathName().toRawUTF8()), 0);
    }

    // findPresetFiles takes the folder to walk and the root that paths are made relative to; here
    // both are root. The result is sorted with naturallyBefore so the expected lists can be
    // written in natural order.
    std::vector<juce::String> scan()
    {
        std::vector<juce::String> paths;
        findPresetFiles (root, root, paths);
        std::sort (paths.begin(), paths.end(), naturallyBefore);
        return paths;
    }

    juce::File root = zevra_test::makeScratchFolder ("zevra-preset-folder");
    juce::File outside = zevra_test::makeScratchFolder ("zevra-elsewhere");
};

TEST_F (PresetFolderTest, FindsPresetsBelowTheRootByRelativePath)
{
    touch ("Factory/Default.kiv");
    touch ("User/Live/Clean.kiv");
    touch ("User/Preset 10.kiv");
    touch ("User/Preset 2.kiv");
    touch ("Solo.kiv");
    touch ("a.kiv.kiv");
    touch ("User/notes.txt");

    // Only .kiv files are found, and the extension is removed once: "a.kiv.kiv" becomes "a.kiv",
    // and notes.txt is skipped. Because case is ignored, "a.kiv" sorts before "Factory/Default".
    EXPECT_EQ (scan(), (std::vector<juce::String> { "a.kiv", "Factory/Default", "Solo", "User/Live/Clean",
                                                    "User/Preset 2", "User/Preset 10" }));
}

TEST_F (PresetFolderTest, LinkCyclesEndAndLinksOutOfTheFolderAreNotFollowed)
{
    touch ("User/Mine.kiv");
    // User/Again leads back to User, and User/Root leads back to root. Both stay inside the folder
    // and form cycles. The scan must end them rather than follow them, and no second copy such as
    // "User/Again/Mine" may appear.
    link (root.getChildFile ("User"), "User/Again");
    link (root, "User/Root");

    outside.getChildFile ("Stranger.kiv").create();
    // A folder link and a file link both lead into the other scratch folder, outside root. Neither
    // is followed, so Stranger never appears.
    link (outside, "User/Elsewhere");
    link (outside.getChildFile ("Stranger.kiv"), "User/Stranger.kiv");

    EXPECT_EQ (scan(), (std::vector<juce::String> { "User/Mine" }));
}

TEST_F (PresetFolderTest, AMissingRootGivesNothing)
{
    // A root that does not exist and a default-constructed File both add nothing to the list.
    std::vector<juce::String> paths;
    findPresetFiles (root.getChildFile ("nope"), root, paths);
    findPresetFiles ({}, root, paths);
    EXPECT_TRUE (paths.empty());
}

//==============================================================================
class EditorPresetTest : public EditorFixture
{
protected:
    juce::File presetsDir() const     { return processor->getPresetManager()->presetsDir; }

    /** A copy of the factory default with one value changed. */
    void writeUserPreset (const juce::String& relativePath, float drive)
    {
        // Starts from the factory default's XML, so every other parameter keeps its default value.
        // Only the PARAM whose id is zevraDrive is changed. The value is stored in the parameter's
        // real range, which drive() reads back. The .kiv extension is added and any subfolder is
        // created.
        auto text = presetsDir().getChildFile ("Factory/Default.kiv").loadFileAsString();
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "zevraDrive")
                param->setAttribute ("value", drive);

        auto file = presetsDir().getChildFile (relativePath + ".kiv");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (xml->writeTo (file));
    }

    // Converts the normalised parameter value back to its real range, so it can be compared with
    // the values written into preset files.
    float drive()   { return parameter ("zevraDrive").convertFrom0to1 (parameter ("zevraDrive").getValue()); }

    // The processor returns both slot paths in one call; slot 0 picks A and any other number picks
    // B.
    juce::String processorPath (int slot)
    {
        juce::String a, b;
        processor->getSlotPresetNames (a, b);
        return slot == 0 ? a : b;
    }
};

TEST_F (EditorPresetTest, DisplayShowsDefaultAndMarksAChange)
{
    auto& e = *editor;
    EXPECT_EQ (e.slotPresetPath[0], "Factory/Default");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");
    EXPECT_EQ (e.presetDisplay.getProperties()["presetName"].toString(), "Default");

    zevra_test::stepPastTrackingWindows (*processor);   // past the quiet window that follows the start-up preset load
    parameter ("zevraDrive").setValueNotifyingHost (0.9f);
    tick();
    tick();

    // A trailing "*" in place of the closing space marks unsaved changes, and the presetDirty
    // property shows the same state.
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default *");
    EXPECT_TRUE ((bool) e.presetDisplay.getProperties()["presetDirty"]);
}

TEST_F (EditorPresetTest, APresetInASubfolderLoadsByItsPath)
{
    auto& e = *editor;
    writeUserPreset ("User/Live/Clean", 8.0f);
    e.rescanPresets();

    parameter ("bypassOn").setValueNotifyingHost (1.0f);
    // The spaces around the path are trimmed before lookup. Bypass is turned on first, to check
    // that loading a preset leaves it on.
    e.loadPresetByName ("  User/Live/Clean  ");

    EXPECT_NEAR (drive(), 8.0f, 1e-3f);
    EXPECT_EQ (e.slotPresetPath[0], "User/Live/Clean");
    EXPECT_EQ (processorPath (0), "User/Live/Clean");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Clean ");
    EXPECT_GT (parameter ("bypassOn").getValue(), 0.5f) << "bypass kept across the load";
    // The flash overlay covers exactly the display's bounds.
    EXPECT_TRUE (e.presetFlash.isVisible());
    EXPECT_EQ (e.presetFlash.getBounds(), e.presetDisplay.getBounds());
    EXPECT_TRUE (processor->isSlotBaselineValid (0));
}

TEST_F (EditorPresetTest, MissingPresetsFallBack)
{
    auto& e = *editor;
    writeUserPreset ("User/Gone", 9.0f);
    e.rescanPresets();
    e.loadPresetByName ("User/Gone");
    // The preset loads once and then its file is removed. The next load of the same path finds
    // nothing and falls back to Factory/Default, whose drive is 5.
    presetsDir().getChildFile ("User/Gone.kiv").deleteFile();

    e.loadPresetByName ("User/Gone");
    EXPECT_EQ (e.slotPresetPath[0], "Factory/Default");
    EXPECT_NEAR (drive(), 5.0f, 1e-3f);

    // An empty name falls back in the same way.
    e.loadPresetByName ("");
    EXPECT_EQ (e.slotPresetPath[0], "Factory/Default");

    // With every preset gone nothing loads; the slot shows "Default" and the processor keeps its path.
    const auto hidden = presetsDir().getSiblingFile ("Presets-hidden");
    // Moving the whole presets folder aside makes even the fallback unreadable. The folder is
    // moved back at the end.
    ASSERT_TRUE (presetsDir().moveFileTo (hidden));
    e.loadPresetByName ("User/Gone");
    // The editor then shows the bare name "Default" with no dirty mark, while the processor's slot
    // path stays Factory/Default.
    EXPECT_EQ (e.slotPresetPath[0], "Default");
    EXPECT_FALSE (e.slotDirty[0]);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");
    EXPECT_EQ (processorPath (0), "Factory/Default");
    ASSERT_TRUE (hidden.moveFileTo (presetsDir()));
}

TEST_F (EditorPresetTest, ListIsScannedOnceAndSortedNaturally)
{
    auto& e = *editor;
    // presetsScanned shows that the editor already scanned the list when it opened.
    EXPECT_TRUE (e.presetsScanned);
    const auto before = presetPathsOf (e.presetEntries);
    EXPECT_NE (std::find (before.begin(), before.end(), "Factory/Default"), before.end());

    writeUserPreset ("User/Preset 10", 1.0f);
    writeUserPreset ("User/Preset 2", 2.0f);
    // Files written after the scan stay out of the list across a display refresh; only
    // rescanPresets picks them up.
    e.refreshPresetDisplay();
    EXPECT_EQ (presetPathsOf (e.presetEntries), before) << "no rescan outside save and delete";

    e.rescanPresets();
    const auto after = presetPathsOf (e.presetEntries);
    const auto two = std::find (after.begin(), after.end(), "User/Preset 2");
    const auto ten = std::find (after.begin(), after.end(), "User/Preset 10");
    ASSERT_NE (two, after.end());
    ASSERT_NE (ten, after.end());
    EXPECT_LT (two, ten);
}

TEST_F (EditorPresetTest, OpeningWithAStaleSlotPathTakesTheFallback)
{
    // The editor is closed so the processor's slot names can be changed before a new editor opens
    // and reads them.
    editor.reset();
    processor->setSlotPresetName (0, "User/Deleted Long Ago");
    // Slot A names a file that does not exist, and slot B's "Default" has no folder. Both resolve
    // to Factory/Default when the editor opens.
    processor->setSlotPresetName (1, "Default");
    openEditor();

    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");
    EXPECT_EQ (editor->slotPresetPath[1], "Factory/Default");
    EXPECT_EQ (editor->presetDisplay.getButtonText(), " Default ");
}
