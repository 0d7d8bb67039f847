#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PresetList.h"
#include "ui_kit/HoverListBox.h"

#include <functional>
#include <map>
#include <vector>

//==============================================================================
namespace PresetRowKind
{
    enum
    {
        folderHeader = 0,
        preset = 1,
        separator = 2,
        savePreset = 3,
        deleteCurrentPreset = 4
    };
}

/** One row of the preset browser. */
struct PresetRow
{
    int kind = PresetRowKind::separator;
    juce::String key;       // header: the folder (its folding key); preset: the path to load
    juce::String label;     // header: the folder in capitals; preset: the leaf name
    bool isCurrent = false; // the active slot's preset
    bool isFactory = false;
};

/** The browser's rows: the Factory folder first, the other folders and their presets
    in natural order, presets without a folder under "USER PRESETS" last, then the
    separator and the two action rows.
*/
std::vector<PresetRow> buildPresetRows (const PresetGroups& groups, const juce::String& activePath);

//==============================================================================
/**
    The panel inside the preset browser's call-out box: a list of folder headers
    that fold and unfold, presets (the current one ticked) and the "Save Preset"
    and "Delete Current Preset" rows.

    The box follows the list's height (at most 14 rows) and keeps its top-left at
    the anchor the editor gives it. Folding is kept in the map the editor hands
    in, so it outlives the box.
*/
class ZevraPresetCalloutContent : public juce::Component,
                                  public juce::ListBoxModel
{
public:
    ZevraPresetCalloutContent (std::vector<PresetRow> rows,
                               std::function<void (const juce::String& path)> onSelectPreset,
                               std::function<void()> onSavePreset,
                               std::function<void()> onDeletePreset,
                               bool deleteIsEnabled,
                               std::map<juce::String, bool>* expansionStateToUse);
    ~ZevraPresetCalloutContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void setAnchorPosition (juce::Point<int> position);

    /** Content height for a number of visible rows. */
    static int heightForRows (int numVisibleRows) noexcept;

    /** The rows shown for this folding: headers, separator and actions always, presets
        only below an unfolded header (a folder missing from the map counts as unfolded).
    */
    static std::vector<PresetRow> selectVisibleRows (const std::vector<PresetRow>& rows,
                                                     const std::map<juce::String, bool>& expansion);

    /** The folding key of a header: its folder, or its label when it has none. */
    static juce::String headerKey (const PresetRow& row);

    static constexpr int contentWidth = 406;
    static constexpr int rowHeight = 28;
    static constexpr int listInset = 4;
    static constexpr int maxRowsShown = 14;

    const std::vector<PresetRow>& getVisibleRows() const noexcept     { return visibleRows; }
    KivDialog::HoverListBox& getList() noexcept                        { return list; }

private:
    static bool isExpandedIn (const std::map<juce::String, bool>& expansionMap, const PresetRow& row);
    bool isFolderExpanded (const PresetRow& row) const;
    void toggleFolder (const PresetRow& row);
    void rebuildVisibleRows();
    void updateSizeAndPosition();
    std::map<juce::String, bool>& expansion() noexcept;
    int findFirstCurrentRow() const;
    void dismissCallout();

    static void drawFolderIcon (juce::Graphics&, juce::Rectangle<float> area, float alpha);
    static void drawTickMark (juce::Graphics&, juce::Rectangle<float> area);

    std::vector<PresetRow> visibleRows;
    std::vector<PresetRow> allRows;
    std::map<juce::String, bool>* expansionState = nullptr;
    std::map<juce::String, bool> ownExpansionState;
    std::function<void (const juce::String& path)> onSelect;
    std::function<void()> onSave, onDelete;
    bool deleteEnabled = false;
    bool scrollToCurrentPending = false;
    juce::String lastToggledKey;
    bool scrollToToggledPending = false;
    juce::Point<int> anchorPosition;
    bool hasAnchor = false;
    KivDialog::HoverListBox list { "PresetList", nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZevraPresetCalloutContent)
};
