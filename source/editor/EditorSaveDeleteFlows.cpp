#include "editor/PluginEditor.h"
#include "state/PresetFiles.h"
#include "state/PresetManager.h"
#include "state/PresetNames.h"
#include "ui_kit/KivDialog.h"

namespace
{
    const char* const proposedPresetName = "My Preset";
    const char* const userPresetPrefix = "User/";
    const char* const presetExtension = ".kiv";

    const char* const deleteTitle = "Delete Preset";

    /** What the user is told when a preset is not deleted, one reason each. */
    juce::String deleteRefusalText (PresetManager::DeleteRefusal refusal)
    {
        switch (refusal)
        {
            case PresetManager::DeleteRefusal::factoryPreset:
                return "Factory presets cannot be deleted.";

            case PresetManager::DeleteRefusal::missing:
                return "This preset file has changed or no longer exists. Nothing was deleted.";

            case PresetManager::DeleteRefusal::notARegularFile:
            case PresetManager::DeleteRefusal::none:
                break;
        }

        return "This preset is not a regular file in the presets folder and cannot be deleted here.";
    }

    /** The typed name as the file name it will be saved under, or an empty string.

        The sanitiser takes one ".kiv" off the end, so "Lead.kiv.kiv" would come out as
        "Lead.kiv" and be written as "Lead.kiv.kiv" on disk; its preset path
        "User/Lead.kiv" then resolves to "User/Lead.kiv" with the extension cut, a
        different file. Cleaning again until no extension is left keeps every saved
        file reachable by the path it is loaded and listed under.
    */
    juce::String cleanPresetName (const juce::String& typedText)
    {
        auto name = sanitisePresetName (typedText);

        while (name.endsWithIgnoreCase (presetExtension))
            name = sanitisePresetName (name);

        return name;
    }
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::showNameDialog (const juce::String& title, const juce::String& message,
                                                      const juce::String& initialText,
                                                      std::function<void (int, const juce::String&)> onResult)
{
    if (destroying)
        return;

    closeStateMenu();
    closePresetBrowser();

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    KivDialog::showPresetNameDialog (this, title, message, initialText,
                                     [editor, onResult = std::move (onResult)] (int result, const juce::String& text)
    {
        if (onResult != nullptr)
            onResult (result, text);

        if (editor != nullptr)
            editor->repaint();
    });
}

void PedalsZevraAudioProcessorEditor::showMessageDialog (const juce::String& title, const juce::String& message,
                                                         const juce::String& confirmText, const juce::String& cancelText,
                                                         std::function<void (int)> onResult)
{
    if (destroying)
        return;

    closeStateMenu();
    closePresetBrowser();

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    KivDialog::showConfirmDialog (this, title, message, confirmText, cancelText,
                                  [editor, onResult = std::move (onResult)] (int result)
    {
        if (onResult != nullptr)
            onResult (result);

        if (editor != nullptr)
            editor->repaint();
    });
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::showSavePresetDialog()
{
    if (! presetsScanned)
        rescanPresets();

    // A factory preset never proposes its own name; a user preset does, which leads
    // to the overwrite question.
    juce::String proposal (proposedPresetName);
    const auto current = slotPresetPath[activeSlot].trim();

    if (current.isNotEmpty() && ! isFactoryPresetPath (current))
    {
        juce::String folder, leaf;
        proposal = splitPresetPath (current, folder, leaf) ? leaf : current;

        if (proposal.isEmpty())
            proposal = proposedPresetName;
    }

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    showNameDialog ("Save Preset", "Enter a name for the new preset", proposal,
                    [editor] (int result, const juce::String& typedText)
    {
        if (editor != nullptr)
            editor->handlePresetNameEntered (result, typedText);
    });
}

void PedalsZevraAudioProcessorEditor::handlePresetNameEntered (int result, const juce::String& typedText)
{
    if (result != KivDialog::confirmed)
    {
        repaint();
        return;
    }

    const auto name = cleanPresetName (typedText);

    if (name.isEmpty())
    {
        showMessageDialog ("Invalid Name", "Enter a preset name to continue.", "OK", {}, [] (int) {});
        repaint();
        return;
    }

    // Refused here, before anything is written: every name the flow accepts must save.
    if (! PresetFiles::fileNamesFit (name))
    {
        showMessageDialog ("Name Too Long", "This name is too long for a file name.\nPlease use a shorter name.", "OK", {},
                           [] (int) {});
        repaint();
        return;
    }

    const auto file = presetManager != nullptr ? presetManager->getUserPresetFile (name) : juce::File();

    if (file != juce::File() && file.existsAsFile())
    {
        juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

        showMessageDialog ("Overwrite Preset", "\"" + name + "\" already exists. Overwrite it?", "Overwrite", "Cancel",
                           [editor, name] (int answer)
        {
            if (editor == nullptr)
                return;

            if (answer == KivDialog::confirmed)
                editor->writeUserPreset (name);

            editor->repaint();
        });
        return;
    }

    writeUserPreset (name);
    repaint();
}

void PedalsZevraAudioProcessorEditor::writeUserPreset (const juce::String& name)
{
    if (presetManager == nullptr)
        return;

    const auto file = presetManager->getUserPresetFile (name);

    // A failed overwrite leaves the old file in place, so its presence proves
    // nothing: loading it would throw away the settings the user meant to keep.
    // The new preset must also load back under its own path; the usual fallback
    // to the default preset would replace the sound that was just saved.
    if (! presetManager->savePreset (file) || ! loadSavedPreset (userPresetPrefix + name, file))
        showMessageDialog ("Save Failed", "Could not write the preset file.\n\nPlease try a different name.", "OK", {},
                           [] (int) {});
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::confirmDeletePreset()
{
    if (! presetsScanned)
        rescanPresets();

    const auto path = slotPresetPath[activeSlot];

    if (path.isEmpty())
    {
        showMessageDialog (deleteTitle, "No preset selected. Select a preset to delete.", "OK", {}, [] (int) {});
        return;
    }

    // The file is resolved once, here: by the time the answer comes, the same path
    // may name another file (a user preset of the same bare name saved meanwhile).
    const auto file = presetManager != nullptr ? presetManager->resolvePresetFile (path) : juce::File();
    const auto identity = PresetFiles::identityOf (file);
    auto refusal = isFactoryPresetPath (path) ? PresetManager::DeleteRefusal::factoryPreset
                 : presetManager != nullptr   ? presetManager->whyNotDeletable (file)
                                              : PresetManager::DeleteRefusal::notARegularFile;

    if (refusal == PresetManager::DeleteRefusal::none && ! identity.has_value())
        refusal = PresetManager::DeleteRefusal::missing;

    if (refusal != PresetManager::DeleteRefusal::none)
    {
        showMessageDialog (deleteTitle, deleteRefusalText (refusal), "OK", {}, [] (int) {});
        return;
    }

    juce::Component::SafePointer<PedalsZevraAudioProcessorEditor> editor (this);

    showMessageDialog (deleteTitle, "Are you sure you want to permanently delete\n\"" + path + "\"?", "Delete", "Cancel",
                       [editor, file, identity = *identity] (int result)
    {
        if (editor != nullptr)
            editor->deletePresetFile (result, file, identity);
    });
}

void PedalsZevraAudioProcessorEditor::deletePresetFile (int result, const juce::File& file,
                                                        const PresetFiles::FileIdentity& identity)
{
    if (result != KivDialog::confirmed)
    {
        repaint();
        return;
    }

    if (presetManager == nullptr)
        return;

    // The question stayed open while the disk could change under it: only the very
    // file it named goes, unchanged, and only while it may still be deleted.
    auto refusal = presetManager->whyNotDeletable (file);

    if (PresetFiles::identityOf (file) != identity)
        refusal = PresetManager::DeleteRefusal::missing;

    if (refusal != PresetManager::DeleteRefusal::none)
    {
        showMessageDialog (deleteTitle, deleteRefusalText (refusal), "OK", {}, [] (int) {});
        return;
    }

    file.deleteFile();
    rescanPresets();

    juce::String choice (plainDefaultPresetPath);

    if (presetManager->findPresetFile (factoryDefaultPresetPath) != juce::File())
        choice = factoryDefaultPresetPath;
    else if (presetManager->findPresetFile (plainDefaultPresetPath) != juce::File())
        choice = plainDefaultPresetPath;
    else if (! presetEntries.empty())
        choice = presetEntries.front().path;

    loadPresetByName (choice);
    repaint();
}
