#include "PresetFlowFixture.h"

#include <fstream>

using namespace zevra_test;
using presets_test::readBytes;

namespace
{
    int countParams (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);

        if (xml == nullptr || ! xml->hasTagName ("ZEVRAParamsV1"))
            return -1;

        int count = 0;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            count += param != nullptr ? 1 : 0;

        return count;
    }

    juce::String chunkPathOfSlotA (PedalsZevraAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return xml != nullptr ? xml->getStringAttribute ("slotPresetA") : "<no chunk>";
    }

    /** Writes bytes without a temporary sibling (the name may leave no room for one). */
    void writeInPlace (const juce::File& file, const std::string& bytes)
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        out << bytes;
    }
}

using SaveFlowTest = PresetFlowFixture;
using DeleteFlowTest = PresetFlowFixture;

//==============================================================================
TEST_F (SaveFlowTest, SavesANewPresetLoadsItAndShowsItUnmodified)
{
    ASSERT_EQ (editor->slotPresetPath[0], "Factory/Default");
    editor->showSavePresetDialog();
    ASSERT_NE (nameDialog(), nullptr);
    EXPECT_EQ (nameDialog()->titleLabel.getText(), "Save Preset");
    EXPECT_EQ (nameDialog()->messageLabel.getText(), "Enter a name for the new preset");
    EXPECT_EQ (nameDialog()->textEditor.getText(), "My Preset");

    setRealValue ("zevraDrive", 7.5f);
    tick();
    EXPECT_TRUE (editor->presetDisplay.getButtonText().endsWith ("*"));

    nameDialog()->textEditor.setText ("Warm Lead");
    answer (true);

    EXPECT_TRUE (userFile ("Warm Lead").existsAsFile());
    EXPECT_EQ (countParams (userFile ("Warm Lead")), 14);
    EXPECT_EQ (editor->slotPresetPath[0], "User/Warm Lead");
    EXPECT_EQ (slotPath (0), "User/Warm Lead");
    EXPECT_EQ (chunkPathOfSlotA (*processor), "User/Warm Lead");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 7.5f);

    tick();
    EXPECT_EQ (editor->presetDisplay.getButtonText(), " Warm Lead ");
    EXPECT_EQ (editor->presetDisplay.getProperties()["presetDirty"], juce::var (false));
    EXPECT_TRUE (editor->dialogHosts.empty());
}

TEST_F (SaveFlowTest, SavingUnderAnExistingNameAsksFirstAndOnlyOverwriteWrites)
{
    saveAs ("Warm Lead");
    const auto original = readBytes (userFile ("Warm Lead"));
    setRealValue ("zevraDrive", 2.0f);

    // A user preset proposes its own name, which leads straight to the question.
    editor->showSavePresetDialog();
    ASSERT_NE (nameDialog(), nullptr);
    EXPECT_EQ (nameDialog()->textEditor.getText(), "Warm Lead");
    answer (true);

    EXPECT_EQ (messageTitle(), "Overwrite Preset");
    EXPECT_EQ (messageText(), "\"Warm Lead\" already exists. Overwrite it?");
    ASSERT_NE (messageDialog(), nullptr);
    EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "OVERWRITE");
    EXPECT_EQ (messageDialog()->cancelButton.getButtonText(), "CANCEL");

    answer (false);
    EXPECT_EQ (readBytes (userFile ("Warm Lead")), original);
    EXPECT_TRUE (editor->dialogHosts.empty());

    saveAs ("Warm Lead");
    EXPECT_EQ (messageTitle(), "Overwrite Preset");
    answer (true);
    EXPECT_NE (readBytes (userFile ("Warm Lead")), original);
    EXPECT_EQ (editor->slotPresetPath[0], "User/Warm Lead");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 2.0f);
}

TEST_F (SaveFlowTest, NamesWithNothingUsableAreRefusedAndWriteNothing)
{
    for (const auto* typed : { "...", "   ", " . . ", ".kiv.kiv", "CON", "///" })
    {
        saveAs (typed);

        ASSERT_NE (messageDialog(), nullptr) << typed;
        EXPECT_EQ (messageTitle(), "Invalid Name") << typed;
        EXPECT_EQ (messageText(), "Enter a preset name to continue.") << typed;
        EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "OK") << typed;
        EXPECT_FALSE (messageDialog()->cancelButton.isVisible()) << typed;

        answer (true);
        EXPECT_TRUE (editor->dialogHosts.empty()) << typed;
        EXPECT_TRUE (userDir().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << typed;
        EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default") << typed;
    }
}

TEST_F (SaveFlowTest, ExtensionsInTheNameNeverMakeAPresetThatLoadsSomethingElse)
{
    const struct { const char* typed; const char* path; const char* fileName; } table[] = {
        { "Warm Lead.kiv",  "User/Warm Lead", "Warm Lead.kiv" },
        { "Lead.kiv.kiv",   "User/Lead",      "Lead.kiv" },
        { "Lead.KIV.kiv",   "User/Lead",      "Lead.kiv" },
        { "Amp..kiv.kiv",   "User/Amp",       "Amp.kiv" },
        { "Crunch.kiv x",   "User/Crunch.kiv x", "Crunch.kiv x.kiv" },
    };

    for (const auto& row : table)
    {
        for (const auto& child : userDir().findChildFiles (juce::File::findFiles, false))
            child.deleteFile();

        const auto drive = 1.0f + (float) (&row - table);
        setRealValue ("zevraDrive", drive);
        saveAs (row.typed);

        const auto files = userDir().findChildFiles (juce::File::findFiles, false);
        ASSERT_EQ (files.size(), 1) << row.typed;
        EXPECT_EQ (files[0].getFileName(), row.fileName) << row.typed;
        EXPECT_EQ (editor->slotPresetPath[0], row.path) << row.typed;
        EXPECT_FLOAT_EQ (realValue ("zevraDrive"), drive) << row.typed;

        // The browser's row for it loads exactly this preset back.
        setRealValue ("zevraDrive", 9.9f);
        const auto rows = buildPresetRows (editor->buildPresetGroups(), editor->slotPresetPath[0]);
        const auto saved = std::find_if (rows.begin(), rows.end(), [&] (const PresetRow& r) { return r.key == row.path; });
        ASSERT_NE (saved, rows.end()) << row.typed;
        EXPECT_TRUE (saved->isCurrent) << row.typed;

        editor->loadPresetByName (saved->key);
        EXPECT_EQ (editor->slotPresetPath[0], row.path) << row.typed;
        EXPECT_FLOAT_EQ (realValue ("zevraDrive"), drive) << row.typed;
    }
}

TEST_F (SaveFlowTest, AWriteThatFailsSaysSoAndKeepsTheLiveSettings)
{
    // Both ways fail for root too: a folder that is not empty (an empty one would
    // simply be replaced) where the file must go, and an existing
    // preset whose name leaves no room in the file system for the temporary file
    // every write goes through (62 four-byte characters: 252 bytes with ".kiv").
    const auto longName = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x1F3B8), 62);
    const auto original = presets_test::factoryPresetText (presets_test::factoryPreset ("Grindy Pedal"));

    const struct { juce::String name; bool existingFile; } table[] = {
        { "Warm Lead", false },
        { longName,    true },
    };

    for (const auto& row : table)
    {
        if (row.existingFile)
            writeInPlace (userFile (row.name), original);
        else
            presets_test::writeBytes (userFile (row.name).getChildFile ("keeps the folder.txt"), "x");

        editor->rescanPresets();
        const auto entriesBefore = editor->presetEntries.size();

        setRealValue ("zevraDrive", 3.3f);
        setRealValue ("zevraLevel", -4.0f);
        saveAs (row.name);

        if (row.existingFile)
        {
            ASSERT_EQ (messageTitle(), "Overwrite Preset");
            answer (true);
        }

        ASSERT_NE (messageDialog(), nullptr);
        EXPECT_EQ (messageTitle(), "Save Failed");
        EXPECT_EQ (messageText(), "Could not write the preset file.\n\nPlease try a different name.");
        answer (true);

        EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 3.3f);
        EXPECT_FLOAT_EQ (realValue ("zevraLevel"), -4.0f);
        EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");
        EXPECT_EQ (editor->presetEntries.size(), entriesBefore);

        if (row.existingFile)
        {
            EXPECT_EQ (readBytes (userFile (row.name)), original);
        }
    }
}

//==============================================================================
TEST_F (DeleteFlowTest, DeletesOnlyTheCurrentUserPresetAndLoadsTheFallback)
{
    saveAs ("Keep Me");
    saveAs ("Warm Lead");
    ASSERT_EQ (editor->slotPresetPath[0], "User/Warm Lead");

    editor->confirmDeletePreset();
    EXPECT_EQ (messageTitle(), "Delete Preset");
    EXPECT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/Warm Lead\"?");
    ASSERT_NE (messageDialog(), nullptr);
    EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "DELETE");

    answer (false);
    EXPECT_TRUE (userFile ("Warm Lead").existsAsFile());

    editor->confirmDeletePreset();
    answer (true);

    EXPECT_FALSE (userFile ("Warm Lead").exists());
    EXPECT_TRUE (userFile ("Keep Me").existsAsFile());
    EXPECT_EQ (factoryDir().findChildFiles (juce::File::findFiles, false).size(), 10);
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");
    EXPECT_EQ (slotPath (0), "Factory/Default");

    for (const auto& entry : editor->presetEntries)
        EXPECT_NE (entry.path, "User/Warm Lead");
}

TEST_F (DeleteFlowTest, RefusesEverythingThatIsNotAUserPresetFile)
{
    const auto outside = home.home.getChildFile ("outside.kiv");
    presets_test::writeBytes (outside, presets_test::factoryPresetText (presets_test::factoryPreset ("Default")));

    ASSERT_TRUE (factoryDir().createSymbolicLink (userDir().getChildFile ("Linked"), true));
    ASSERT_TRUE (factoryDir().getChildFile ("Default.kiv").createSymbolicLink (userFile ("Pointer"), true));
    ASSERT_TRUE (outside.createSymbolicLink (userFile ("Escape"), true));
    ASSERT_TRUE (userDir().getChildFile ("Folder.kiv").createDirectory());

    const struct { const char* path; const char* message; } table[] = {
        { "Factory/Default",     "Factory presets cannot be deleted." },
        { "User/Linked/Default", "Factory presets cannot be deleted." },
        { "User/Pointer",        "Factory presets cannot be deleted." },
        { "User/Escape",         "Factory presets cannot be deleted." },
        { "User/Folder",         "Factory presets cannot be deleted." },
        { "",                    "No preset selected. Select a preset to delete." },
    };

    for (const auto& row : table)
    {
        editor->slotPresetPath[0] = row.path;
        editor->confirmDeletePreset();

        ASSERT_NE (messageDialog(), nullptr) << row.path;
        EXPECT_EQ (messageTitle(), "Delete Preset") << row.path;
        EXPECT_EQ (messageText(), row.message) << row.path;
        EXPECT_FALSE (messageDialog()->cancelButton.isVisible()) << row.path;
        answer (true);
        EXPECT_TRUE (editor->dialogHosts.empty()) << row.path;
    }

    EXPECT_EQ (factoryDir().findChildFiles (juce::File::findFiles, false).size(), 10);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (userFile ("Pointer").isSymbolicLink());
    EXPECT_TRUE (userFile ("Escape").isSymbolicLink());
}

TEST_F (DeleteFlowTest, AFileSwappedForALinkWhileTheQuestionIsOpenIsNotDeleted)
{
    saveAs ("Warm Lead");
    editor->confirmDeletePreset();
    ASSERT_EQ (messageTitle(), "Delete Preset");

    // The user folder becomes a link into Factory while the question is open.
    const auto movedUser = presetsDir().getChildFile ("User moved");
    ASSERT_TRUE (userDir().moveFileTo (movedUser));
    ASSERT_TRUE (factoryDir().getChildFile ("Warm Lead.kiv").replaceWithText ("<ZEVRAParamsV1/>"));
    ASSERT_TRUE (factoryDir().createSymbolicLink (userDir(), true));

    answer (true);

    EXPECT_EQ (messageText(), "Factory presets cannot be deleted.");
    EXPECT_TRUE (factoryDir().getChildFile ("Warm Lead.kiv").existsAsFile());
    answer (true);
}
