#include "PresetFlowFixture.h"
#include "common/ImageCompare.h"

using namespace zevra_test;

namespace
{
    juce::Image paintOf (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    /** A name as long as name made of private-use characters: no installed font has
        them, so each is drawn as the embedded font's box, the way every character of
        a name in another script would be without a fallback.
    */
    juce::String boxesAsLongAs (const juce::String& name)
    {
        juce::String boxes;

        for (int i = 0; i < name.length(); ++i)
            boxes += juce::String::charToString ((juce::juce_wchar) (0xe000 + i));

        return boxes;
    }

    /** Names whose every character the embedded fonts lack (Montserrat has modern
        Cyrillic, so the Cyrillic name is Old Church Slavonic).
    */
    const struct { const char* script; const char* name; } namesInOtherScripts[] = {
        { "Greek",    "σοφία" },
        { "Cyrillic", "ѡѥѧѩѭ" },
        { "Japanese", "あいうえお" },
    };
}

//==============================================================================
// A preset name is shown in the bar, proposed in the name field and quoted in the
// questions about it. In each place a name in another script must show its own
// letters, not a row of boxes that looks the same for every such name.
class UserTextTest : public PresetFlowFixture
{
protected:
    struct Pictures
    {
        juce::Image bar, nameField, overwriteQuestion, deleteQuestion;
    };

    /** Saves the live settings as a user preset called name, paints each place that
        shows the name, and deletes the preset again.
    */
    Pictures picturesOf (const juce::String& name)
    {
        Pictures pictures;
        saveAs (name);
        EXPECT_EQ (editor->slotPresetPath[0], "User/" + name);
        pictures.bar = paintOf (editor->presetDisplay);

        editor->showSavePresetDialog();
        EXPECT_EQ (nameDialog() != nullptr ? nameDialog()->textEditor.getText() : juce::String(), name);
        pictures.nameField = nameDialog() != nullptr ? paintOf (nameDialog()->textEditor) : juce::Image();

        answer (true);
        EXPECT_EQ (messageText(), "\"" + name + "\" already exists. Overwrite it?");
        pictures.overwriteQuestion = messageDialog() != nullptr ? paintOf (messageDialog()->messageLabel) : juce::Image();
        answer (false);

        editor->confirmDeletePreset();
        EXPECT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/" + name + "\"?");
        pictures.deleteQuestion = messageDialog() != nullptr ? paintOf (messageDialog()->messageLabel) : juce::Image();
        answer (true);

        EXPECT_TRUE (editor->dialogHosts.empty());
        EXPECT_FALSE (userFile (name).exists());
        return pictures;
    }
};

TEST_F (UserTextTest, NamesInOtherScriptsShowTheirLettersInTheBarTheNameFieldAndTheQuestions)
{
    for (const auto& named : namesInOtherScripts)
    {
        SCOPED_TRACE (named.script);
        const auto name = juce::String::fromUTF8 (named.name);
        const auto letters = picturesOf (name);
        const auto boxes = picturesOf (boxesAsLongAs (name));

        EXPECT_FALSE (samePixels (letters.bar, boxes.bar)) << "preset bar";
        EXPECT_FALSE (samePixels (letters.nameField, boxes.nameField)) << "name field";
        EXPECT_FALSE (samePixels (letters.overwriteQuestion, boxes.overwriteQuestion)) << "overwrite question";
        EXPECT_FALSE (samePixels (letters.deleteQuestion, boxes.deleteQuestion)) << "delete question";
    }
}
