/*
 * Covers building preset rows and the preset browser callout. buildPresetRows is checked for
 * grouping, ordering and the current flag. Rows are painted offscreen to compare names in other
 * scripts and the colours of current and hovered rows. The fixture's toggleBrowser, browser,
 * browserBox, rowIndex and clickRow drive the callout to test its size and scroll position, the
 * reopen guard timed on the fixture's clock, folding folders, loading, saving and deleting, and
 * closing the window while the browser is open.
 */
#include "PresetFlowFixture.h"
#include "common/ImageCompare.h"
#include "ui_kit/KivFonts.h"

using namespace zevra_test;

using PresetBrowserTest = PresetFlowFixture;

namespace
{
    // Action rows become bracketed markers and separators become "---", so an expected row list
    // reads as a single array of strings.
    std::vector<juce::String> labelsOf (const std::vector<PresetRow>& rows)
    {
        std::vector<juce::String> labels;

        for (const auto& row : rows)
            labels.push_back (row.kind == PresetRowKind::separator ? "---"
                            : row.kind == PresetRowKind::savePreset ? "[save]"
                            : row.kind == PresetRowKind::deleteCurrentPreset ? "[delete]"
                            : row.label);

        return labels;
    }

    // Paths run from "User/Preset 1" to "User/Preset N"; a count of zero gives an empty array.
    juce::StringArray userPresets (int count)
    {
        juce::StringArray paths;

        for (int i = 1; i <= count; ++i)
            paths.add ("User/Preset " + juce::String (i));

        return paths;
    }

    // Paints a single unhovered row into a 398 by 28 image. The sample at (6, 14), mid-height and
    // left of where the Latin reference below starts its text at x 10, reads the row's background
    // rather than a glyph.
    juce::Colour rowBackground (ZevraPresetCalloutContent& content, int row)
    {
        juce::Image image (juce::Image::ARGB, 398, 28, true);
        juce::Graphics g (image);
        content.paintListBoxItem (row, g, 398, 28, false);
        return image.getPixelAt (6, 14);
    }
}

//==============================================================================
TEST (PresetRowsTest, FactoryFirstThenFoldersInNaturalOrderThenPresetsWithoutAFolder)
{
    const std::vector<PresetEntry> entries {
        { "User/x", "User/x", false },          { "factory/Clean", "factory/Clean", false },
        { "Amps/Lead 10", "Amps/Lead 10", false }, { "Amps/Lead 9", "Amps/Lead 9", false },
        { "Solo", "Solo", false },              { "Amps/lead 2", "Amps/lead 2", false },
    };

    // "Amps/Lead 9" is passed as the current preset key.
    const auto rows = buildPresetRows (buildPresetGroups (entries, {}), "Amps/Lead 9");

    // Folder headers are upper-cased and "factory" comes first. Inside AMPS the order is natural
    // and ignores case: 2, 9, then 10. USER follows, then the folderless "Solo" under USER
    // PRESETS, then the separator, save and delete rows.
    EXPECT_EQ (labelsOf (rows), (std::vector<juce::String> { "FACTORY", "Clean", "AMPS", "lead 2", "Lead 9", "Lead 10",
                                                              "USER", "x", "USER PRESETS", "Solo",
                                                              "---", "[save]", "[delete]" }));

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.isCurrent, row.key == "Amps/Lead 9") << row.key;
        EXPECT_FALSE (row.isFactory) << row.key;   // "factory/" is not the Factory prefix
    }

    // A header's key is the folder name as written, lowercase "factory" here. The folderless
    // group's header at index 8 has the key "User Presets".
    EXPECT_EQ (rows[0].key, "factory");
    EXPECT_EQ (rows[8].key, "User Presets");
}

// Names are typed in any script. The rows draw what Montserrat lacks with a system
// font that has it (boxes would make every such name look alike) and keep Montserrat,
// and the row's layout, for everything else.
TEST (PresetBrowserRowsTest, NamesInOtherScriptsShowTheirOwnGlyphsAndLatinNamesStayAsTheyWere)
{
    // Builds content holding a single preset row keyed under "User/", with null callbacks, and
    // paints it like rowBackground does.
    auto paintRow = [] (const char* utf8Label, bool isCurrent)
    {
        const auto label = juce::String::fromUTF8 (utf8Label);
        ZevraPresetCalloutContent content ({ { PresetRowKind::preset, "User/" + label, label, isCurrent, false } },
                                           nullptr, nullptr, nullptr, true, nullptr);
        juce::Image image (juce::Image::ARGB, 398, 28, true);
        juce::Graphics g (image);
        content.paintListBoxItem (0, g, 398, 28, false);
        return image;
    };

    // Each pair is in one script but has different letters. Missing glyphs would draw the same
    // boxes for both names, so differing pixels show that real glyphs were drawn, for both the
    // current and the non-current row.
    const struct { const char* first; const char* second; } namePairs[] = {
        { "αβγ",    "δεζ" },
        { "σοφία",  "θέρος" },
        { "日本語", "中文字" },
    };

    for (const auto& pair : namePairs)
        for (auto isCurrent : { false, true })
            EXPECT_FALSE (samePixels (paintRow (pair.first, isCurrent), paintRow (pair.second, isCurrent)))
                << pair.first << " / " << pair.second;

    // A Latin name: the pixels of the embedded font alone, in the row's own place.
    juce::Image expected (juce::Image::ARGB, 398, 28, true);
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colours::white);
        g.setFont (makeMontserratFont (17.0f));
        // Reproduces the row by hand: white 17-point text in a box inset 10 pixels on each side of
        // the 398-pixel row, with leading spaces matching the row's indent.
        g.drawText ("       Crunch Lead 9", 10, 0, 378, 28, juce::Justification::centredLeft, true);
    }

    // An exact pixel match shows that the font fallback leaves Latin names untouched.
    EXPECT_TRUE (samePixels (paintRow ("Crunch Lead 9", false), expected));
}

// Folders are made by users too: a folder's header, in Montserrat Bold, shows a name in
// another script in its own letters, not as a row of boxes. The private-use characters
// stand for such a name without a fallback: no installed font has them.
TEST (PresetBrowserRowsTest, FolderHeadersInOtherScriptsShowTheirOwnGlyphs)
{
    auto paintHeader = [] (const juce::String& folder)
    {
        // A single entry in the folder makes that folder's header the first row.
        const std::vector<PresetEntry> entries { { folder + "/Lead", folder + "/Lead", false } };
        const auto rows = buildPresetRows (buildPresetGroups (entries, {}), {});
        EXPECT_EQ (rows.front().kind, PresetRowKind::folderHeader);

        ZevraPresetCalloutContent content (rows, nullptr, nullptr, nullptr, true, nullptr);
        juce::Image image (juce::Image::ARGB, 398, 28, true);
        juce::Graphics g (image);
        content.paintListBoxItem (0, g, 398, 28, false);
        return image;
    };

    const juce::String boxes = juce::String::fromUTF8 ("\uE000\uE001\uE002\uE003\uE004");

    // Each real name must paint differently from the row of boxes.
    for (const auto* folder : { "σοφία", "ѡѥѧѩѭ", "あいうえお" })
        EXPECT_FALSE (samePixels (paintHeader (juce::String::fromUTF8 (folder)), paintHeader (boxes))) << folder;
}

TEST_F (PresetBrowserTest, SizesItselfToTheRowsTicksTheCurrentPresetAndKeepsItInView)
{
    // Height is 28 per row plus 8. Three presets give USER, 3 presets, separator, save and delete:
    // 7 rows, so 204. Fourteen presets need 18 rows, or 512, so the height stops at 400 and a
    // scrollbar appears. When the list scrolls, the view starts one row above the current row (row
    // 2), so at 28.
    const struct { int presets; int height; bool scrolls; int viewY; } table[] = {
        { 3,  28 * 7 + 8,  false, 0 },
        { 10, 28 * 14 + 8, false, 0 },
        { 14, 400,         true,  28 * 1 },
        { 20, 400,         true,  28 * 1 },
    };

    for (const auto& row : table)
    {
        replacePresetFiles (userPresets (row.presets));
        // Slot 0's path is what marks a row as current.
        editor->slotPresetPath[0] = "User/Preset 2";
        toggleBrowser();

        auto* content = browser();
        ASSERT_NE (content, nullptr) << row.presets;
        EXPECT_EQ (content->getWidth(), 406) << row.presets;
        EXPECT_EQ (content->getHeight(), row.height) << row.presets;
        // The box sits at (56, 55) whatever its height.
        EXPECT_EQ (browserBox()->getBounds(), juce::Rectangle<int> (56, 55, 406, row.height)) << row.presets;
        EXPECT_EQ (content->getList().getVerticalScrollBar().isVisible(), row.scrolls) << row.presets;

        const auto current = rowIndex ("User/Preset 2");
        // Row 0 is the USER header and row 1 is Preset 1, so Preset 2 is row 2.
        ASSERT_EQ (current, 2) << row.presets;
        EXPECT_TRUE (content->getVisibleRows()[(size_t) current].isCurrent);
        EXPECT_EQ (content->getList().getSelectedRow(), current) << row.presets;
        EXPECT_EQ (content->getList().getViewport()->getViewPositionY(), row.viewY) << row.presets;
        // The replaced preset files hold only user presets, so USER heads the list.
        EXPECT_EQ (content->getVisibleRows().front().label, "USER");

        editor->closePresetBrowser();
        pumpMessages (5);
    }
}

TEST_F (PresetBrowserTest, ScrollsALowCurrentPresetIntoViewWithOneRowAboveIt)
{
    replacePresetFiles (userPresets (20));
    editor->slotPresetPath[0] = "User/Preset 6";
    toggleBrowser();

    ASSERT_NE (browser(), nullptr);
    // Preset 6 is row 6, and one row above it is row 5, so the view starts at 28 times 5, which is
    // 140.
    EXPECT_EQ (browser()->getList().getViewport()->getViewPositionY(), 28 * 5);
}

TEST_F (PresetBrowserTest, PaintsTheCurrentRowDarkAndTheHoveredRowGrey)
{
    toggleBrowser();
    auto* content = browser();
    ASSERT_NE (content, nullptr);

    const auto current = rowIndex ("Factory/Default");
    const auto save = rowOfKind (PresetRowKind::savePreset);
    const auto header = rowIndex ("FACTORY");

    // The current row is filled with an opaque dark colour, while the unhovered save row is left
    // transparent.
    EXPECT_EQ (rowBackground (*content, current), juce::Colour (0xff1c1c1c));
    EXPECT_EQ (rowBackground (*content, save).getAlpha(), 0);

    auto& list = content->getList();
    auto hover = [&] (int row)
    {
        // The middle of the row in list terms: a 4-pixel offset above the first row, 28 per row,
        // half a row more, minus the current scroll.
        const auto y = 4 + row * 28 + 14 - list.getViewport()->getViewPositionY();
        list.updateHoveredRow (mouseEventAt (list, { 50.0f, (float) (y - 4) }));
    };

    // Scrolls down five rows so the save row is in view before it is hovered.
    list.getViewport()->setViewPosition (0, 28 * 5);
    hover (save);
    ASSERT_EQ (list.getHoveredRow(), save);
    const auto grey = rowBackground (*content, save);
    EXPECT_NEAR (grey.getRed(), 0x8e, 1);
    EXPECT_EQ (grey.getAlpha(), 0xd9);

    list.getViewport()->setViewPosition (0, 0);
    hover (header);
    ASSERT_EQ (list.getHoveredRow(), header);
    // A hovered header gets no grey; only action and preset rows do.
    EXPECT_EQ (rowBackground (*content, header).getAlpha(), 0);
}

TEST_F (PresetBrowserTest, TwoClicksWithinTheGuardLeaveItClosed)
{
    toggleBrowser();
    ASSERT_NE (browserBox(), nullptr);
    // While the browser is open, the preset display carries menuHoverLock set to true, and closing
    // it clears the flag.
    EXPECT_EQ (editor->presetDisplay.getProperties()["menuHoverLock"], juce::var (true));

    toggleBrowser();
    EXPECT_EQ (browserBox(), nullptr);
    EXPECT_EQ (editor->presetDisplay.getProperties()["menuHoverLock"], juce::var (false));

    // A toggle right after a close falls inside the 220 ms guard and leaves the browser shut.
    toggleBrowser();
    EXPECT_EQ (browserBox(), nullptr);

    // 219 ms is still inside the guard; one more millisecond, reaching 220, is enough for the
    // browser to open.
    clock.advance (219);
    toggleBrowser();
    EXPECT_EQ (browserBox(), nullptr);

    clock.advance (1);
    toggleBrowser();
    EXPECT_NE (browserBox(), nullptr);
}

// The millisecond counter wraps every 49.7 days while a window may stay open; the guard
// must still last exactly 220 ms, whichever side of the wrap its deadline falls on.
TEST_F (PresetBrowserTest, TheReopenGuardLastsItsTimeAcrossTheCounterWrap)
{
    // A browser never closed has nothing to guard, wherever the counter stands.
    clock.setTime (0x90000000u);
    toggleBrowser();
    ASSERT_NE (browserBox(), nullptr);
    editor->closePresetBrowser();
    pumpMessages (5);

    const struct { const char* label; juce::uint32 closedAt; juce::uint32 reopenedAfter; } cases[] = {
        { "deadline past the wrap",                0xffffff38u, 220 },
        { "closed at the last tick",               0xffffffffu, 220 },
        { "counter wraps after the deadline",      0xffffff00u, 0x200 },
        { "reopened a day later across the wrap",  0xfc000000u, 86400000u },
        { "half a cycle later",                    0x10000000u, 0x80000000u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Opening 1000 ms before closedAt keeps the opening itself clear of any guard, so the
        // guard starts from the close at closedAt.
        clock.setTime (c.closedAt - 1000);
        toggleBrowser();
        ASSERT_NE (browserBox(), nullptr);

        clock.setTime (c.closedAt);
        toggleBrowser();
        ASSERT_EQ (browserBox(), nullptr);

        toggleBrowser();
        EXPECT_EQ (browserBox(), nullptr);
        // 219 ms after the close the browser must still stay shut, in every case.
        clock.advance (219);
        toggleBrowser();
        EXPECT_EQ (browserBox(), nullptr);

        // The sum wraps modulo 2^32. For example 0xffffff38 + 220 comes to 0x14, so elapsed time
        // has to be taken as an unsigned difference. The half-cycle case, 0x80000000, must still
        // count as elapsed.
        clock.setTime (c.closedAt + c.reopenedAfter);
        toggleBrowser();
        EXPECT_NE (browserBox(), nullptr);
        editor->closePresetBrowser();
        pumpMessages (5);
    }
}

TEST_F (PresetBrowserTest, FoldingMovesTheHeaderToTheTopAndSurvivesReopening)
{
    replacePresetFiles ({ "Factory/Default", "Factory/Grindy Pedal", "User/A", "User/B", "User/C" });
    toggleBrowser();
    ASSERT_NE (browser(), nullptr);
    // FACTORY with 2 presets, USER with 3, separator, save and delete make 10 rows, so 288.
    EXPECT_EQ (browser()->getHeight(), 28 * 10 + 8);

    // Clicking a header folds it: its presets disappear, the header stays, and the folder is
    // recorded in expandedFolders.
    clickRow (rowIndex ("FACTORY"));

    EXPECT_FALSE (editor->expandedFolders.at ("Factory"));
    ASSERT_NE (browser(), nullptr);
    EXPECT_EQ (labelsOf (browser()->getVisibleRows()),
               (std::vector<juce::String> { "FACTORY", "USER", "A", "B", "C", "---", "[save]", "[delete]" }));
    EXPECT_EQ (browser()->getHeight(), 28 * 8 + 8);
    // The box shrinks in place; its position does not change.
    EXPECT_EQ (browserBox()->getPosition(), juce::Point<int> (56, 55));

    editor->closePresetBrowser();
    pumpMessages (5);
    // Moves the clock well past the 220 ms guard so the next toggle opens.
    clock.advance (1000);

    // A folder seen for the first time comes unfolded; the folded one stays folded.
    replacePresetFiles ({ "Factory/Default", "User/A", "Amps/Lead" });
    toggleBrowser();
    ASSERT_NE (browser(), nullptr);
    EXPECT_EQ (labelsOf (browser()->getVisibleRows()),
               (std::vector<juce::String> { "FACTORY", "AMPS", "Lead", "USER", "A", "---", "[save]", "[delete]" }));
}

TEST_F (PresetBrowserTest, UnfoldingALowHeaderScrollsItToTheTop)
{
    auto paths = userPresets (20);
    paths.add ("Factory/Default");
    replacePresetFiles (paths);
    editor->expandedFolders["User"] = false;
    editor->slotPresetPath[0] = "Factory/Default";
    toggleBrowser();
    ASSERT_NE (browser(), nullptr);
    // FACTORY, Default, USER, separator, save and delete make 6 rows, so 28 times 6 plus 8, which
    // is 176.
    EXPECT_EQ (browser()->getHeight(), 28 * 6 + 8);

    clickRow (rowIndex ("USER"));
    EXPECT_TRUE (editor->expandedFolders.at ("User"));
    ASSERT_NE (browser(), nullptr);
    EXPECT_EQ (browser()->getHeight(), 400);
    // Twenty user presets push the height to the 400 cap, and the clicked header, row 2, is
    // scrolled to the top: 28 times 2.
    EXPECT_EQ (browser()->getList().getViewport()->getViewPositionY(), 28 * 2);
    EXPECT_EQ (browserBox()->getPosition(), juce::Point<int> (56, 55));
}

TEST_F (PresetBrowserTest, RowsLoadSaveAndDeleteAndTheDeleteRowIsInertForFactory)
{
    toggleBrowser();
    // Clicking a preset row loads it into slot 0 and closes the browser.
    clickRow (rowIndex ("Factory/Grindy Pedal"));
    EXPECT_EQ (editor->slotPresetPath[0], "Factory/Grindy Pedal");
    EXPECT_EQ (slotPath (0), "Factory/Grindy Pedal");
    EXPECT_TRUE (pumpUntil ([this] { return browserBox() == nullptr; }));

    clock.advance (1000);
    toggleBrowser();
    // With a factory preset current, the delete row only closes the browser: no dialog opens and
    // the file stays on disk.
    clickRow (rowOfKind (PresetRowKind::deleteCurrentPreset));
    EXPECT_TRUE (pumpUntil ([this] { return browserBox() == nullptr; }));
    EXPECT_TRUE (editor->dialogHosts.empty());
    EXPECT_TRUE (factoryDir().getChildFile ("Grindy Pedal.kiv").existsAsFile());

    toggleBrowser();
    // The save row closes the browser and opens a name dialog; confirming it saves the preset
    // under User and makes it current.
    clickRow (rowOfKind (PresetRowKind::savePreset));
    EXPECT_EQ (browserBox(), nullptr);
    ASSERT_NE (nameDialog(), nullptr);
    nameDialog()->textEditor.setText ("Warm Lead");
    answer (true);
    pumpMessages (5);

    toggleBrowser();
    ASSERT_NE (browser(), nullptr);
    EXPECT_TRUE (browser()->getVisibleRows()[(size_t) rowIndex ("User/Warm Lead")].isCurrent);
    clickRow (rowOfKind (PresetRowKind::deleteCurrentPreset));
    EXPECT_EQ (messageTitle(), "Delete Preset");
    // Deleting a user preset first asks for confirmation, quoting its full path.
    EXPECT_EQ (messageText(), "Are you sure you want to permanently delete\n\"User/Warm Lead\"?");
}

TEST_F (PresetBrowserTest, ClosingTheWindowWithTheBrowserOpenLeavesNothingThatCallsBack)
{
    toggleBrowser();
    ASSERT_NE (browser(), nullptr);
    // Safe pointers tell whether the box and its content outlive the editor.
    juce::Component::SafePointer<juce::Component> box (browserBox());
    const auto selectRow = rowIndex ("Factory/Grindy Pedal");
    juce::Component::SafePointer<ZevraPresetCalloutContent> content (browser());

    editor.reset();

    // A click that reaches the orphaned list before the box is gone loads nothing.
    if (content != nullptr)
        content->listBoxItemClicked (selectRow, mouseEventAt (content->getList(), {}));

    EXPECT_TRUE (pumpUntil ([&] { return box == nullptr; }));
    // Slot 0 keeps the preset it had before, so the click loaded nothing.
    EXPECT_EQ (slotPath (0), "Factory/Default");
}
