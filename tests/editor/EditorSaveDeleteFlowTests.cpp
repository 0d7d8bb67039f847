/*
 * Tests the save and delete flows end to end through the editor's dialogs. A typed name is
 * checked, may raise an overwrite question, and is then written under User and loaded back. A
 * failed or refused save leaves the live settings and the slot path as they were. Delete asks
 * first and, once confirmed, checks again what the slot's path resolves to before removing it. It
 * refuses factory files, links out of the folders, files that are not regular, and files changed
 * in the meantime, each with its own message. The tests answer dialogs with answer and read them
 * back through messageTitle, messageText, messageDialog and nameDialog.
 */
#include "PresetFlowFixture.h"

#include <fstream>

#include <sys/stat.h>

using namespace zevra_test;
using presets_test::readBytes;

namespace
{
    // Returns -1 when the file does not parse or its root is not ZEVRAParamsV1, and otherwise the
    // number of PARAM children. So a file of the wrong kind cannot pass as a preset with zero
    // parameters.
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

    // Reads slot A's path from the state chunk the host would store, not from the editor. "<no
    // chunk>" stands out when the chunk holds no XML.
    juce::String chunkPathOfSlotA (PedalsZevraAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return xml != nullptr ? xml->getStringAttribute ("slotPresetA") : "<no chunk>";
    }

    // Refusal texts shared by the delete tests, which compare the dialog text against them
    // exactly.
    const char* const notRegularRefusal = "This preset is not a regular file in the presets folder and cannot be deleted here.";
    const char* const changedRefusal = "This preset file has changed or no longer exists. Nothing was deleted.";
    const char* const factoryRefusal = "Factory presets cannot be deleted.";

    /** A name of count guitars, four bytes each in UTF-8. */
    juce::String guitars (int count)
    {
        // Code point 0x1F3B8 is four bytes in UTF-8, so the name is 4 * count bytes long: 59 gives
        // 236 and 62 gives 248.
        return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x1F3B8), count);
    }

    /** Writes bytes without a temporary sibling (the name may leave no room for one). */
    void writeInPlace (const juce::File& file, const std::string& bytes)
    {
        // Writes through std::ofstream straight to the final name, so a file can exist under a
        // name too long for the temporary form.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        out << bytes;
    }
}

class SaveFlowTest : public PresetFlowFixture
{
protected:
    void changeLiveSettings()
    {
        setRealValue ("zevraDrive", 3.3f);
        setRealValue ("zevraLevel", -4.0f);
    }

    /** Answers the "Save Failed" message and checks that the save changed nothing:
        the live settings stay as changeLiveSettings left them, the slot keeps its preset. */
    void expectSaveFailedKeepingTheLiveSettings()
    {
        // Asserts that the dialog exists before reading it, answers it, and then checks that
        // nothing the save touched has moved.
        ASSERT_NE (messageDialog(), nullptr);
        EXPECT_EQ (messageTitle(), "Save Failed");
        EXPECT_EQ (messageText(), "Could not write the preset file.\n\nPlease try a different name.");
        answer (true);

        EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 3.3f);
        EXPECT_FLOAT_EQ (realValue ("zevraLevel"), -4.0f);
        // Both the editor's slot path and the processor's slot path must still be Factory/Default.
        EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");
        EXPECT_EQ (slotPath (0), "Factory/Default");
    }
};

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

    // The drive changes while the dialog is open. The display marks it dirty, and the save then
    // takes the live value at the moment of answering.
    setRealValue ("zevraDrive", 7.5f);
    tick();
    EXPECT_TRUE (editor->presetDisplay.getButtonText().endsWith ("*"));

    nameDialog()->textEditor.setText ("Warm Lead");
    answer (true);

    EXPECT_TRUE (userFile ("Warm Lead").existsAsFile());
    // The written file parses as ZEVRAParamsV1 and holds 14 PARAM entries.
    EXPECT_EQ (countParams (userFile ("Warm Lead")), 14);
    EXPECT_EQ (editor->slotPresetPath[0], "User/Warm Lead");
    EXPECT_EQ (slotPath (0), "User/Warm Lead");
    // The new path also reaches the state chunk a host would save.
    EXPECT_EQ (chunkPathOfSlotA (*processor), "User/Warm Lead");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 7.5f);

    // After the next tick the display shows the new name with no dirty mark, because the saved
    // preset matches the live settings.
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
    // Accepting the proposed name finds the file already there and opens the overwrite question
    // instead of writing.
    answer (true);

    EXPECT_EQ (messageTitle(), "Overwrite Preset");
    EXPECT_EQ (messageText(), "\"Warm Lead\" already exists. Overwrite it?");
    ASSERT_NE (messageDialog(), nullptr);
    EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "OVERWRITE");
    EXPECT_EQ (messageDialog()->cancelButton.getButtonText(), "CANCEL");

    // Cancelling leaves the file byte for byte as it was and closes every dialog.
    answer (false);
    EXPECT_EQ (readBytes (userFile ("Warm Lead")), original);
    EXPECT_TRUE (editor->dialogHosts.empty());

    // saveAs types and confirms the name in one call, and the overwrite question still follows.
    saveAs ("Warm Lead");
    EXPECT_EQ (messageTitle(), "Overwrite Preset");
    answer (true);
    EXPECT_NE (readBytes (userFile ("Warm Lead")), original);
    EXPECT_EQ (editor->slotPresetPath[0], "User/Warm Lead");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 2.0f);
}

TEST_F (SaveFlowTest, NamesWithNothingUsableAreRefusedAndWriteNothing)
{
    // A name beginning with "." would make a hidden file that the list never shows.
    for (const auto* typed : { "...", "   ", " . . ", ".kiv.kiv", "CON", "///", ".Lead", " .Secret.kiv" })
    {
        // Every one of these names is refused. Some are empty once spaces, dots and .kiv are
        // removed. "CON" is a reserved device name on Windows, "///" is only slashes, and ".Lead"
        // and " .Secret.kiv" would start with a dot. All get the same OK-only dialog and leave
        // User empty.
        saveAs (typed);

        ASSERT_NE (messageDialog(), nullptr) << typed;
        EXPECT_EQ (messageTitle(), "Invalid Name") << typed;
        EXPECT_EQ (messageText(), "Enter a preset name to continue.") << typed;
        EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "OK") << typed;
        EXPECT_FALSE (messageDialog()->cancelButton.isVisible()) << typed;

        answer (true);
        EXPECT_TRUE (editor->dialogHosts.empty()) << typed;
        // findFilesAndDirectories would also catch any stray file or folder left behind by a
        // refused name.
        EXPECT_TRUE (userDir().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << typed;
        EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default") << typed;
    }
}

TEST_F (SaveFlowTest, ExtensionsInTheNameNeverMakeAPresetThatLoadsSomethingElse)
{
    // Every trailing .kiv is removed, in any case, together with the dots before it, and one .kiv
    // is added back for the file. So "Amp..kiv.kiv" gives the path User/Amp and the file Amp.kiv.
    // A .kiv that is not at the end, as in "Crunch.kiv x", stays part of the name.
    const struct { const char* typed; const char* path; const char* fileName; } table[] = {
        { "Warm Lead.kiv",  "User/Warm Lead", "Warm Lead.kiv" },
        { "Lead.kiv.kiv",   "User/Lead",      "Lead.kiv" },
        { "Lead.KIV.kiv",   "User/Lead",      "Lead.kiv" },
        { "Amp..kiv.kiv",   "User/Amp",       "Amp.kiv" },
        { "Crunch.kiv x",   "User/Crunch.kiv x", "Crunch.kiv x.kiv" },
    };

    for (const auto& row : table)
    {
        // User is emptied first, so each row's save is the only file in it.
        for (const auto& child : userDir().findChildFiles (juce::File::findFiles, false))
            child.deleteFile();

        // The row's index plus one gives each row its own drive: 1, 2, 3, 4 and 5.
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
        // Rows are built the way the browser builds them, with the slot's path as the current one.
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
    // Fails for root too: a folder that is not empty (an empty one would simply be
    // replaced) where the file must go.
    presets_test::writeBytes (userFile ("Warm Lead").getChildFile ("keeps the folder.txt"), "x");
    // The rescan lists the blocking folder's name before the save, so the entry count can be
    // compared afterwards.
    editor->rescanPresets();
    const auto entriesBefore = editor->presetEntries.size();

    changeLiveSettings();
    saveAs ("Warm Lead");

    expectSaveFailedKeepingTheLiveSettings();
    // A failed write adds no entry to the list.
    EXPECT_EQ (editor->presetEntries.size(), entriesBefore);
}

TEST_F (SaveFlowTest, ASaveThatCannotBeReadBackReplacesNothingAndKeepsTheLiveSettingsAndTheSlot)
{
    // 300,000 ">" in a root attribute carried in with an earlier preset: the writer
    // escapes each as "&gt;", and the file it writes is past the read limit.
    const auto original = presets_test::factoryPresetText (presets_test::factoryPreset ("Grindy Pedal"));
    ASSERT_TRUE (presets_test::writeBytes (userFile ("Warm Lead"), original));
    editor->rescanPresets();
    const auto pathsBefore = presetPathsOf (editor->presetEntries);

    // The text is set as a property on the parameter state, so every preset written after this
    // carries it.
    processor->getValueTreeState().state.setProperty ("notes", juce::String::repeatedString (">", 300000), nullptr);

    // One save is under a new name and one overwrites an existing file. Both must fail and leave
    // the disk as it was.
    const struct { const char* name; bool overwrites; } table[] = {
        { "Too Big",   false },
        { "Warm Lead", true },
    };

    for (const auto& row : table)
    {
        changeLiveSettings();
        saveAs (row.name);

        if (row.overwrites)
        {
            // The overwrite question still comes first, and the failure shows only after it is
            // confirmed.
            ASSERT_EQ (messageTitle(), "Overwrite Preset");
            answer (true);
        }

        expectSaveFailedKeepingTheLiveSettings();

        // What the disk holds now is what the list shows after any later scan.
        editor->rescanPresets();
        EXPECT_EQ (presetPathsOf (editor->presetEntries), pathsBefore) << row.name;
    }

    // The overwritten file keeps its original bytes, and the new name leaves no file behind.
    EXPECT_EQ (readBytes (userFile ("Warm Lead")), original);
    EXPECT_FALSE (userFile ("Too Big").exists());
}

TEST_F (SaveFlowTest, NamesTooLongForAFileNameAreRefusedBeforeAnythingIsWritten)
{
    // Linux allows 255 bytes in a name, and every write goes through
    // ".<name>_temp<8 hex digits>.kiv": 18 bytes more than the name. A preset another
    // tool wrote under a name that long stays as it is.
    const auto original = presets_test::factoryPresetText (presets_test::factoryPreset ("Grindy Pedal"));
    // 62 guitars make 248 bytes, which fits within 255. The temporary name would be 248 + 18 = 266
    // bytes, so the file is written in place.
    writeInPlace (userFile (guitars (62)), original);

    // 60 guitars make 240 + 18 = 258 bytes and 62 make 266, both over 255 in the temporary form,
    // and 64 make 256 bytes even without it. All three are refused, including the existing name at
    // 62, which keeps its bytes.
    for (const int count : { 60, 62, 64 })
    {
        changeLiveSettings();
        saveAs (guitars (count));

        ASSERT_NE (messageDialog(), nullptr) << count;
        EXPECT_EQ (messageTitle(), "Name Too Long") << count;
        EXPECT_EQ (messageText(), "This name is too long for a file name.\nPlease use a shorter name.") << count;
        EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "OK") << count;
        EXPECT_FALSE (messageDialog()->cancelButton.isVisible()) << count;
        answer (true);
        EXPECT_TRUE (editor->dialogHosts.empty()) << count;
        EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default") << count;
    }

    EXPECT_EQ (readBytes (userFile (guitars (62))), original);
    // Only the file written in place is there, so no temporary file was left behind.
    EXPECT_EQ (userDir().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    // The longest name that fits saves and loads back like any other.
    setRealValue ("zevraDrive", 6.5f);
    // 59 guitars make 236 bytes, and 236 + 18 = 254 fits within 255.
    saveAs (guitars (59));
    EXPECT_TRUE (editor->dialogHosts.empty()) << messageTitle();
    EXPECT_TRUE (userFile (guitars (59)).existsAsFile());
    EXPECT_EQ (editor->slotPresetPath[0], "User/" + guitars (59));
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 6.5f);
}

TEST_F (SaveFlowTest, ANameInTheFormOfATemporaryFileSavesAndStaysListed)
{
    // A date is valid hex: "_temp" and eight hex digits, but no leading ".".
    setRealValue ("zevraDrive", 6.5f);
    saveAs ("Vocal_temp20240315");
    EXPECT_TRUE (editor->dialogHosts.empty()) << messageTitle();
    EXPECT_EQ (editor->slotPresetPath[0], "User/Vocal_temp20240315");
    EXPECT_FLOAT_EQ (realValue ("zevraDrive"), 6.5f);

    // The next save, long after, clears stale temporary files but keeps this one.
    ASSERT_TRUE (userFile ("Vocal_temp20240315").setLastModificationTime (
        juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    // The file's modification time is an hour back, so a cleanup of stale temporary files during
    // this save would remove it if it counted as one. It lacks the leading dot, so it stays.
    saveAs ("Other");
    EXPECT_TRUE (userFile ("Vocal_temp20240315").existsAsFile());

    const auto paths = presetPathsOf (editor->presetEntries);
    EXPECT_NE (std::find (paths.begin(), paths.end(), "User/Vocal_temp20240315"), paths.end());
}

//==============================================================================
TEST_F (DeleteFlowTest, DeletesOnlyTheCurrentUserPresetAndLoadsTheFallback)
{
    // Keep Me is saved first, to show that delete touches only the current preset.
    saveAs ("Keep Me");
    saveAs ("Warm Lead");
    ASSERT_EQ (editor->slotPresetPath[0], "User/Warm Lead");

    editor->confirmDeletePreset();
    EXPECT_EQ (messageTitle(), "Delete Preset");
    EXPECT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/Warm Lead\"?");
    ASSERT_NE (messageDialog(), nullptr);
    EXPECT_EQ (messageDialog()->confirmButton.getButtonText(), "DELETE");

    // Declining leaves the file in place.
    answer (false);
    EXPECT_TRUE (userFile ("Warm Lead").existsAsFile());

    editor->confirmDeletePreset();
    answer (true);

    EXPECT_FALSE (userFile ("Warm Lead").exists());
    EXPECT_TRUE (userFile ("Keep Me").existsAsFile());
    // The factory folder still holds all ten of its files.
    EXPECT_EQ (factoryDir().findChildFiles (juce::File::findFiles, false).size(), 10);
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");
    EXPECT_EQ (slotPath (0), "Factory/Default");

    // The deleted path is gone from the list as well as from the disk.
    for (const auto& entry : editor->presetEntries)
        EXPECT_NE (entry.path, "User/Warm Lead");
}

TEST_F (DeleteFlowTest, RefusesEverythingThatIsNotAUserPresetFile)
{
    const auto outside = home.home.getChildFile ("outside.kiv");
    presets_test::writeBytes (outside, presets_test::factoryPresetText (presets_test::factoryPreset ("Default")));

    // Linked is a folder link into Factory, Pointer a file link to a factory preset, and Escape a
    // file link out of every preset folder. Folder.kiv is a directory with the preset extension,
    // and Pipe is a FIFO made with mode 0644.
    ASSERT_TRUE (factoryDir().createSymbolicLink (userDir().getChildFile ("Linked"), true));
    ASSERT_TRUE (factoryDir().getChildFile ("Default.kiv").createSymbolicLink (userFile ("Pointer"), true));
    ASSERT_TRUE (outside.createSymbolicLink (userFile ("Escape"), true));
    ASSERT_TRUE (userDir().getChildFile ("Folder.kiv").createDirectory());
    ASSERT_EQ (::mkfifo (userFile ("Pipe").getFullPathName().toRawUTF8(), 0644), 0);

    // Each refusal gives its own reason.
    const struct { const char* path; const char* message; } table[] = {
        { "Factory/Default",     factoryRefusal },
        { "User/Linked/Default", factoryRefusal },
        { "User/Pointer",        factoryRefusal },
        { "User/Escape",         notRegularRefusal },
        { "User/Folder",         notRegularRefusal },
        { "User/Pipe",           notRegularRefusal },
        { "User/Gone",           changedRefusal },
        { "Gone",                changedRefusal },
        { "",                    "No preset selected. Select a preset to delete." },
    };

    for (const auto& row : table)
    {
        editor->slotPresetPath[0] = row.path;
        editor->confirmDeletePreset();

        ASSERT_NE (messageDialog(), nullptr) << row.path;
        EXPECT_EQ (messageTitle(), "Delete Preset") << row.path;
        EXPECT_EQ (messageText(), row.message) << row.path;
        // Each refusal is an OK-only message with no cancel button.
        EXPECT_FALSE (messageDialog()->cancelButton.isVisible()) << row.path;
        answer (true);
        EXPECT_TRUE (editor->dialogHosts.empty()) << row.path;
    }

    // After every refusal, nothing has been removed or replaced.
    EXPECT_EQ (factoryDir().findChildFiles (juce::File::findFiles, false).size(), 10);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (userFile ("Pointer").isSymbolicLink());
    EXPECT_TRUE (userFile ("Escape").isSymbolicLink());
    EXPECT_TRUE (userFile ("Folder").isDirectory());
    EXPECT_TRUE (userFile ("Pipe").exists());
}

TEST_F (DeleteFlowTest, AFileSwappedForALinkWhileTheQuestionIsOpenIsNotDeleted)
{
    saveAs ("Warm Lead");
    editor->confirmDeletePreset();
    ASSERT_EQ (messageTitle(), "Delete Preset");

    // The very file moves into Factory and the user folder becomes a link there
    // while the question is open: the same file, now a factory preset.
    const auto movedUser = presetsDir().getChildFile ("User moved");
    ASSERT_TRUE (userFile ("Warm Lead").moveFileTo (factoryDir().getChildFile ("Warm Lead.kiv")));
    ASSERT_TRUE (userDir().moveFileTo (movedUser));
    ASSERT_TRUE (factoryDir().createSymbolicLink (userDir(), true));

    // The confirmed delete checks the file again as it now resolves. Through the new link it is a
    // factory file, so it is refused and stays.
    answer (true);

    EXPECT_EQ (messageText(), factoryRefusal);
    EXPECT_TRUE (factoryDir().getChildFile ("Warm Lead.kiv").existsAsFile());
    answer (true);
}

TEST_F (DeleteFlowTest, TheConfirmedDeleteRemovesTheFileTheQuestionNamed)
{
    // The slot holds a loose preset beside the User folder.
    const auto loose = presetsDir().getChildFile ("Lead.kiv");
    ASSERT_TRUE (presets_test::writeBytes (loose, presets_test::factoryPresetText (presets_test::factoryPreset ("Grindy Pedal"))));
    editor->rescanPresets();
    editor->loadPresetByName ("Lead");
    ASSERT_EQ (editor->slotPresetPath[0], "Lead");

    editor->confirmDeletePreset();
    ASSERT_EQ (messageText(), "Are you sure you want to permanently delete\n\"Lead\"?");

    // Meanwhile another instance saves User/Lead.kiv, which a bare name finds first.
    const auto user = presets_test::factoryPresetText (presets_test::factoryPreset ("Slight Push"));
    ASSERT_TRUE (presets_test::writeBytes (userFile ("Lead"), user));

    // The delete removes the file the question named, presetsDir/Lead.kiv, and not the User file
    // that a lookup of the bare name would now find.
    answer (true);

    EXPECT_FALSE (loose.exists());
    EXPECT_EQ (readBytes (userFile ("Lead")), user);
    // Once the loaded preset is deleted, the slot falls back to Factory/Default.
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Default");
}

TEST_F (DeleteFlowTest, AFileChangedOrRemovedWhileTheQuestionIsOpenIsNotDeleted)
{
    const auto file = userFile ("Warm Lead");
    const auto replacement = presets_test::factoryPresetText (presets_test::factoryPreset ("Spitty Pedal"));

    // Each row changes the file after the question opens and before it is answered.
    const struct { const char* change; std::function<void()> apply; } table[] = {
        { "saved again by another instance", [&] { presets_test::writeBytes (file, replacement); } },
        { "deleted by another instance",     [&] { file.deleteFile(); } },
    };

    for (const auto& row : table)
    {
        ASSERT_TRUE (presets_test::writeBytes (file, presets_test::factoryPresetText (presets_test::factoryPreset ("Grindy Pedal"))));
        editor->rescanPresets();
        editor->loadPresetByName ("User/Warm Lead");
        ASSERT_EQ (editor->slotPresetPath[0], "User/Warm Lead") << row.change;

        editor->confirmDeletePreset();
        ASSERT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/Warm Lead\"?") << row.change;
        row.apply();
        // Recorded before answering, so the check afterwards shows the refused delete left the
        // file as the change made it.
        const auto existsAfterChange = file.existsAsFile();

        answer (true);

        ASSERT_NE (messageDialog(), nullptr) << row.change;
        EXPECT_EQ (messageTitle(), "Delete Preset") << row.change;
        // A rewritten file and a removed file both get the same changed-file refusal.
        EXPECT_EQ (messageText(), changedRefusal) << row.change;
        answer (true);

        EXPECT_EQ (file.existsAsFile(), existsAfterChange) << row.change;

        if (existsAfterChange)
        {
            EXPECT_EQ (readBytes (file), replacement) << row.change;
        }
    }
}
