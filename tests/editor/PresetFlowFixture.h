#pragma once

#include "EditorFixture.h"
#include "presets/PresetTestSupport.h"
#include "ui_kit_widgets/WidgetTestSupport.h"

#include "editor/PresetBrowserContent.h"
#include "state/PresetManager.h"
#include "ui_kit/KivDialog.h"

namespace zevra_test
{
    /** An editor (whose presets live in the fixture's own HOME, with the ten factory
        presets) with helpers to answer the dialogs it shows.
    */
    class PresetFlowFixture : public EditorFixture
    {
    protected:
        void TearDown() override
        {
            EditorFixture::TearDown();
            pumpMessages (40);   // handed-back hosts, closed boxes and delayed re-anchoring finish here
        }

        juce::File presetsDir() const     { return home.presetsDir(); }
        juce::File factoryDir() const     { return home.factoryDir(); }
        juce::File userDir() const        { return presetsDir().getChildFile ("User"); }
        // User presets are .kiv files in the User folder below the presets folder.
        juce::File userFile (const juce::String& name) const { return userDir().getChildFile (name + ".kiv"); }

        //==============================================================================
        KivDialog::EmbeddedDialogHost* topHost() const
        {
            // The last entry of dialogHosts counts as the top dialog. The result is null when the
            // list is empty or the host is not an embedded one.
            return editor->dialogHosts.empty() ? nullptr
                                               : dynamic_cast<KivDialog::EmbeddedDialogHost*> (editor->dialogHosts.back().get());
        }

        KivDialog::PresetNameContent* nameDialog() const
        {
            return topHost() != nullptr ? dynamic_cast<KivDialog::PresetNameContent*> (topHost()->getContent()) : nullptr;
        }

        KivDialog::ConfirmContent* messageDialog() const
        {
            return topHost() != nullptr ? dynamic_cast<KivDialog::ConfirmContent*> (topHost()->getContent()) : nullptr;
        }

        juce::String messageTitle() const   { return messageDialog() != nullptr ? messageDialog()->titleLabel.getText() : "<none>"; }
        juce::String messageText() const    { return messageDialog() != nullptr ? messageDialog()->messageLabel.getText() : "<none>"; }

        /** Clicks the top dialog's confirm or cancel button (the result arrives at once). */
        void answer (bool confirm)
        {
            auto* host = topHost();
            ASSERT_NE (host, nullptr);

            juce::Button* button = nullptr;

            // Only name and confirm contents are recognised. Any other content leaves button null
            // and fails the assertion below.
            if (auto* name = dynamic_cast<KivDialog::PresetNameContent*> (host->getContent()))
                button = confirm ? &name->confirmButton : &name->cancelButton;
            else if (auto* message = dynamic_cast<KivDialog::ConfirmContent*> (host->getContent()))
                button = confirm ? &message->confirmButton : &message->cancelButton;

            ASSERT_NE (button, nullptr);
            ASSERT_NE (button->onClick, nullptr);
            // Calls the handler directly instead of simulating a mouse click, so the dialog's
            // result arrives before answer returns.
            button->onClick();
        }

        /** Opens "Save Preset", types the name and confirms it. */
        void saveAs (const juce::String& typedName)
        {
            editor->showSavePresetDialog();
            ASSERT_NE (nameDialog(), nullptr);
            nameDialog()->textEditor.setText (typedName);
            answer (true);
        }

        float realValue (const char* id)
        {
            // The raw parameter value is in real units, unlike getValue, which is normalised to
            // 0..1.
            return processor->getValueTreeState().getRawParameterValue (id)->load();
        }

        void setRealValue (const char* id, float value)
        {
            auto& p = parameter (id);
            // convertTo0to1 maps the real value into the parameter's normalised range before the
            // host is notified.
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        juce::String slotPath (int slot) const
        {
            juce::String a, b;
            processor->getSlotPresetNames (a, b);
            return slot == 0 ? a : b;
        }

        /** Leaves exactly these preset files (paths below the presets folder) and rescans. */
        void replacePresetFiles (const juce::StringArray& paths)
        {
            // Deletes every .kiv file anywhere below the presets folder, factory presets included.
            for (const auto& child : presetsDir().findChildFiles (juce::File::findFiles, true, "*.kiv"))
                child.deleteFile();

            // Each path gets the Default factory preset's text, so the files differ only in name
            // and location.
            for (const auto& path : paths)
                presets_test::writeBytes (presetsDir().getChildFile (path + ".kiv"),
                                          presets_test::factoryPresetText (presets_test::factoryPreset ("Default")));

            // The editor only sees the new set of files after this rescan.
            editor->rescanPresets();
        }

        //==============================================================================
        juce::CallOutBox* browserBox() const
        {
            return dynamic_cast<juce::CallOutBox*> (editor->presetBrowserCallout.getComponent());
        }

        ZevraPresetCalloutContent* browser() const
        {
            // The content is found by scanning the callout box's children for the browser content
            // type.
            if (auto* box = browserBox())
                for (auto* child : box->getChildren())
                    if (auto* content = dynamic_cast<ZevraPresetCalloutContent*> (child))
                        return content;

            return nullptr;
        }

        /** Clicks the preset display's way into the browser and lets the posted open run. */
        void toggleBrowser()
        {
            editor->togglePresetBrowser();
            // The browser opens from a posted message, so five messages are pumped to let it run.
            pumpMessages (5);
        }

        /** The row with that label or key, or -1 (a failure when no browser is open). */
        int rowIndex (const juce::String& labelOrKey) const
        {
            // The first visible row whose label or key equals the text wins.
            return findRow ([&labelOrKey] (const auto& row) { return row.label == labelOrKey || row.key == labelOrKey; });
        }

        int rowOfKind (int kind) const
        {
            return findRow ([kind] (const auto& row) { return row.kind == kind; });
        }

        void clickRow (int row)
        {
            auto* content = browser();
            ASSERT_NE (content, nullptr) << "no preset browser is open to click row " << row << " of";
            // Sends a click at the list's origin for the given row index.
            content->listBoxItemClicked (row, mouseEventAt (content->getList(), {}));
        }

    private:
        template <typename Matches>
        int findRow (Matches&& matches) const
        {
            auto* content = browser();

            if (content == nullptr)
            {
                ADD_FAILURE() << "no preset browser is open to find a row in";
                return -1;
            }

            const auto& rows = content->getVisibleRows();

            // Indices count only visible rows, matching what listBoxItemClicked receives.
            for (size_t i = 0; i < rows.size(); ++i)
                if (matches (rows[i]))
                    return (int) i;

            return -1;
        }
    };
}
