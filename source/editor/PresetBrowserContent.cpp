/*
 * Builds the flat row list for the preset browser and shows it in a list box inside a callout.
 * buildPresetRows puts the factory folder first, then the other folders, then the ungrouped
 * presets under a header of their own, and ends with a separator and the save and delete actions.
 * ZevraPresetCalloutContent keeps the full list in allRows and filters it into visibleRows
 * according to folder expansion state, which it keeps either in a map the caller passes in or in
 * its own. Folding a header rebuilds the visible rows, resizes the content and its CallOutBox, and
 * adjusts the scroll position. Clicks run the select, save or delete callback and then close the
 * callout.
 */
#include "editor/PresetBrowserContent.h"

#include "ui_kit/KivFonts.h"
#include "ui_kit/PanelPainter.h"

#include <algorithm>

namespace
{
    // Compared ignoring case, so a folder called "factory" or "FACTORY" also goes first.
    const char* const factoryFolderName = "Factory";
    // Used both as the header's key and, upper-cased, as its label.
    const char* const ungroupedHeader = "User Presets";

    const juce::Colour currentRowColour { 0xff1c1c1c };
    const juce::Colour hoveredRowColour { 0xd98e8e8e };
    const juce::Colour panelBaseColour { 0xff4c4c4c };
    const juce::Colour textColour { 0xffffffff };
    const juce::Colour disabledTextColour = juce::Colour::fromString ("FF1C1C1C");

    constexpr float panelCornerRadius = 12.0f;
    constexpr float rowCornerRadius = 12.0f;
    const juce::Justification rowTextJustification (juce::Justification::centredLeft);

    // One-shot re-anchoring after the framework has laid the box out again.
    constexpr int settleDelayMs = 1;

    // Lower-casing both names makes the order ignore case, so "Bass 10" and "bass 2" are compared
    // as "bass 10" and "bass 2".
    bool lowerCaseNaturallyBefore (const juce::String& a, const juce::String& b)
    {
        return naturallyBefore (a.toLowerCase(), b.toLowerCase());
    }

    // A row is current only when its path equals activePath exactly, and that comparison is
    // case-sensitive; the fifth field comes from isFactoryPresetPath.
    PresetRow makePresetRow (const PresetEntry& entry, const juce::String& activePath)
    {
        return { PresetRowKind::preset, entry.path, entry.displayName, entry.path == activePath,
                 isFactoryPresetPath (entry.path) };
    }

    // Only these kinds react to the mouse; headers and separators never show the hover highlight.
    bool isPresetOrAction (int kind) noexcept
    {
        return kind == PresetRowKind::preset || kind == PresetRowKind::savePreset
            || kind == PresetRowKind::deleteCurrentPreset;
    }
}

//==============================================================================
std::vector<PresetRow> buildPresetRows (const PresetGroups& groups, const juce::String& activePath)
{
    // Folder names come from the map keys and are then put in sorted order below.
    std::vector<juce::String> folderNames;

    for (const auto& folder : groups.folders)
        folderNames.push_back (folder.first);

    std::sort (folderNames.begin(), folderNames.end(), lowerCaseNaturallyBefore);

    // Only the first folder whose name matches ignoring case is moved.
    const auto factory = std::find_if (folderNames.begin(), folderNames.end(),
                                       [] (const juce::String& name) { return name.equalsIgnoreCase (factoryFolderName); });

    // rotate moves the factory folder to the front and keeps the others in order, so [Bass,
    // Factory, Leads] becomes [Factory, Bass, Leads].
    if (factory != folderNames.end())
        std::rotate (folderNames.begin(), factory, factory + 1);

    std::vector<PresetRow> rows;

    for (const auto& folderName : folderNames)
    {
        // A copy, so sorting here leaves groups untouched; at() cannot throw because the name was
        // read from the same map.
        auto entries = groups.folders.at (folderName);
        std::sort (entries.begin(), entries.end(), [] (const PresetEntry& a, const PresetEntry& b)
        {
            return lowerCaseNaturallyBefore (a.displayName, b.displayName);
        });

        // The key keeps the folder's own spelling for expansion lookups, and only the label is
        // upper-cased.
        rows.push_back ({ PresetRowKind::folderHeader, folderName, folderName.toUpperCase(), false, false });

        for (const auto& entry : entries)
            rows.push_back (makePresetRow (entry, activePath));
    }

    if (! groups.ungrouped.empty())
    {
        auto entries = groups.ungrouped;
        // Unlike folder contents, ungrouped presets are sorted by path rather than by display
        // name.
        std::sort (entries.begin(), entries.end(), [] (const PresetEntry& a, const PresetEntry& b)
        {
            return lowerCaseNaturallyBefore (a.path, b.path);
        });

        const juce::String header (ungroupedHeader);
        rows.push_back ({ PresetRowKind::folderHeader, header, header.toUpperCase(), false, false });

        for (const auto& entry : entries)
            rows.push_back (makePresetRow (entry, activePath));
    }

    // These three rows are always added, so the list never has fewer than three rows, even with no
    // presets.
    rows.push_back ({ PresetRowKind::separator, {}, {}, false, false });
    rows.push_back ({ PresetRowKind::savePreset, {}, {}, false, false });
    rows.push_back ({ PresetRowKind::deleteCurrentPreset, {}, {}, false, false });
    return rows;
}

//==============================================================================
ZevraPresetCalloutContent::ZevraPresetCalloutContent (std::vector<PresetRow> rows,
                                                      std::function<void (const juce::String&)> onSelectPreset,
                                                      std::function<void()> onSavePreset,
                                                      std::function<void()> onDeletePreset,
                                                      bool deleteIsEnabled,
                                                      std::map<juce::String, bool>* expansionStateToUse)
    : visibleRows (std::move (rows)),
      expansionState (expansionStateToUse),
      onSelect (std::move (onSelectPreset)),
      onSave (std::move (onSavePreset)),
      onDelete (std::move (onDeletePreset)),
      deleteEnabled (deleteIsEnabled)
{
    // Not opaque, so the parent shows through outside the rounded panel that paint draws.
    setOpaque (false);
    addAndMakeVisible (list);
    // Cleared again in the destructor.
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, currentRowColour);

    // allRows keeps every row, and visibleRows is rebuilt from it whenever a folder is folded or
    // unfolded.
    allRows = visibleRows;

    // A folder seen for the first time is unfolded; known ones keep their state.
    for (const auto& row : allRows)
        if (row.kind == PresetRowKind::folderHeader)
            expansion().insert ({ headerKey (row), true });

    // No CallOutBox parent exists yet at this point, so this call only sets the component's own
    // height.
    rebuildVisibleRows();

    // The scroll is left to resized, through scrollToCurrentPending, because the list has no size
    // yet.
    if (const auto current = findFirstCurrentRow(); current >= 0)
    {
        list.selectRow (current, true, true);
        scrollToCurrentPending = true;
    }

    setWantsKeyboardFocus (true);
}

ZevraPresetCalloutContent::~ZevraPresetCalloutContent()
{
    // Detaches the model before the list member is destroyed, so the list cannot call back into an
    // object that is being torn down.
    list.setModel (nullptr);
}

//==============================================================================
int ZevraPresetCalloutContent::heightForRows (int numVisibleRows) noexcept
{
    // Beyond maxRowsShown rows the height stops growing and the list scrolls; with zero rows only
    // the two insets remain.
    return rowHeight * juce::jmin (maxRowsShown, numVisibleRows) + 2 * listInset;
}

// expanded starts true, so preset rows before the first header are always shown; headers,
// separators and action rows are always kept, and preset rows are kept only while the last header
// seen is expanded.
std::vector<PresetRow> ZevraPresetCalloutContent::selectVisibleRows (const std::vector<PresetRow>& rows,
                                                                   const std::map<juce::String, bool>& expansionMap)
{
    std::vector<PresetRow> shown;
    bool expanded = true;

    for (const auto& row : rows)
    {
        if (row.kind == PresetRowKind::folderHeader)
        {
            expanded = isExpandedIn (expansionMap, row);
            shown.push_back (row);
        }
        else if (row.kind != PresetRowKind::preset || expanded)
        {
            shown.push_back (row);
        }
    }

    return shown;
}

void ZevraPresetCalloutContent::setAnchorPosition (juce::Point<int> position)
{
    anchorPosition = position;
    hasAnchor = true;
}

// The borrowed map is reached through a stored raw pointer, so a map that is passed in has to
// outlive this object.
std::map<juce::String, bool>& ZevraPresetCalloutContent::expansion() noexcept
{
    return expansionState != nullptr ? *expansionState : ownExpansionState;
}

// Falls back to the label when a header has no key.
juce::String ZevraPresetCalloutContent::headerKey (const PresetRow& row)
{
    return row.key.isNotEmpty() ? row.key : row.label;
}

// A folder that is missing from the map counts as expanded.
bool ZevraPresetCalloutContent::isExpandedIn (const std::map<juce::String, bool>& expansionMap, const PresetRow& row)
{
    const auto known = expansionMap.find (headerKey (row));
    return known == expansionMap.end() || known->second;
}

bool ZevraPresetCalloutContent::isFolderExpanded (const PresetRow& row) const
{
    // Picks the same map as expansion(), but through a const path.
    return isExpandedIn (expansionState != nullptr ? *expansionState : ownExpansionState, row);
}

void ZevraPresetCalloutContent::toggleFolder (const PresetRow& row)
{
    const auto key = headerKey (row);
    // Writes an explicit value, so a folder that was not in the map becomes folded on its first
    // click.
    expansion()[key] = ! isFolderExpanded (row);
    lastToggledKey = key;
    scrollToToggledPending = true;
    rebuildVisibleRows();
}

int ZevraPresetCalloutContent::findFirstCurrentRow() const
{
    // Returns the first match only, and returns -1 when the current preset sits in a folded
    // folder.
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == PresetRowKind::preset && visibleRows[i].isCurrent)
            return (int) i;

    return -1;
}

void ZevraPresetCalloutContent::rebuildVisibleRows()
{
    auto* viewport = list.getViewport();
    // The view position is saved before the content changes, so it can be restored below.
    const auto remembered = viewport != nullptr ? viewport->getViewPosition() : juce::Point<int>();
    // exchange reads the flag and clears it in one step, so only this rebuild scrolls to the
    // toggled header.
    const auto toggled = std::exchange (scrollToToggledPending, false);

    visibleRows = selectVisibleRows (allRows, expansion());

    list.updateContent();
    updateSizeAndPosition();

    auto toggledIndex = -1;

    if (toggled)
        for (size_t i = 0; i < visibleRows.size() && toggledIndex < 0; ++i)
            if (visibleRows[i].kind == PresetRowKind::folderHeader && headerKey (visibleRows[i]) == lastToggledKey)
                toggledIndex = (int) i;

    // The header just folded or unfolded becomes the top row, as far as the list scrolls.
    if (toggledIndex >= 0 && viewport != nullptr)
        viewport->setViewPosition (remembered.x, toggledIndex * rowHeight);
    else if (toggledIndex >= 0)
        list.scrollToEnsureRowIsOnscreen (toggledIndex);
    else if (viewport != nullptr)
        viewport->setViewPosition (remembered);

    // The current row is selected again, or the selection is cleared when the current preset is
    // folded out of view.
    if (const auto current = findFirstCurrentRow(); current >= 0)
        list.selectRow (current, true, true);
    else
        list.deselectAllRows();

    repaint();
}

void ZevraPresetCalloutContent::updateSizeAndPosition()
{
    const auto h = heightForRows ((int) visibleRows.size());
    auto* box = findParentComponentOfClass<juce::CallOutBox>();

    // Outside a callout, only the component's own height follows the row count.
    if (box == nullptr)
    {
        if (getHeight() != h)
            setSize (getWidth(), h);

        return;
    }

    // Without an anchor, the box stays wherever it sits now.
    const auto target = hasAnchor ? anchorPosition : box->getPosition();

    if (getHeight() != h)
    {
        setSize (getWidth(), h);
        // The box is given the new size as well, so it fits the content again.
        box->setSize (getWidth(), h);
    }

    box->setTopLeftPosition (target);

    // The box re-fits itself around a resized content; put it back once that is done.
    juce::Component::SafePointer<juce::CallOutBox> safeBox (box);
    // SafePointer lets the delayed call skip its work if the box has been deleted before it runs.
    juce::Timer::callAfterDelay (settleDelayMs, [safeBox, target]
    {
        if (auto* b = safeBox.getComponent())
            b->setTopLeftPosition (target);
    });
}

//==============================================================================
void ZevraPresetCalloutContent::paint (juce::Graphics& g)
{
    auto style = makeCalloutPanelStyle (panelBaseColour);
    style.cornerRadius = panelCornerRadius;
    drawPanel (g, getLocalBounds().toFloat(), style);
}

void ZevraPresetCalloutContent::resized()
{
    // jmax keeps the list's size at zero or above when the content is smaller than the two insets.
    list.setBounds (listInset, listInset, juce::jmax (0, getWidth() - 2 * listInset),
                    juce::jmax (0, getHeight() - 2 * listInset));

    // exchange makes only the first resize after construction scroll to the current preset.
    if (! std::exchange (scrollToCurrentPending, false))
        return;

    const auto current = findFirstCurrentRow();

    if (current < 0)
        return;

    list.selectRow (current, true, true);

    // One row above the current preset stays in view, so it is seen in context.
    if (auto* viewport = list.getViewport())
        viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, current - 1) * rowHeight);
    else
        list.scrollToEnsureRowIsOnscreen (current);
}

int ZevraPresetCalloutContent::getNumRows()
{
    return (int) visibleRows.size();
}

void ZevraPresetCalloutContent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    // Rejects negative row numbers and indices past the end of visibleRows.
    if (! juce::isPositiveAndBelow (rowNumber, visibleRows.size()))
        return;

    const auto& row = visibleRows[(size_t) rowNumber];
    const auto isCurrentPreset = row.kind == PresetRowKind::preset && row.isCurrent;
    const auto isHovered = isPresetOrAction (row.kind) && list.getHoveredRow() == rowNumber;

    if (isCurrentPreset || isHovered)
    {
        g.setColour (isCurrentPreset ? currentRowColour : hoveredRowColour);
        // The highlight is inset 4 px at the sides and 2 px at the top and bottom.
        g.fillRoundedRectangle (4.0f, 2.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 4),
                                rowCornerRadius);
    }

    // Leaves 20 px free of text on the right.
    const auto w = juce::jmax (0, width - 20);
    const auto h = juce::jmax (0, height);

    switch (row.kind)
    {
        case PresetRowKind::folderHeader:
        {
            g.setFont (makeUserTextFont (makeMontserratBoldFont (18.0f)));   // folder names are the user's
            g.setColour (textColour);
            // Text width leaves up to 26 px for the folder icon, which is drawn at x = w - 10 and
            // is 20 px wide.
            g.drawText (row.label, 10, 0, w - juce::jmin (26, w), h, rowTextJustification, true);
            drawFolderIcon (g, { (float) (w - 10), 6.0f, 20.0f, (float) juce::jmax (0, height - 12) },
                            isFolderExpanded (row) ? 0.9f : 0.45f);
            break;
        }

        case PresetRowKind::preset:
        {
            g.setFont (makeMontserratFallbackFont (17.0f));
            g.setColour (textColour);

            if (row.isCurrent)
            {
                // The tick takes up to 16 px, and the label is drawn to its right.
                const auto t = juce::jmin (16, w);
                drawTickMark (g, { 12.0f, 6.0f, (float) juce::jmax (0, t - 4), (float) juce::jmax (0, height - 12) });
                g.drawText ("  " + row.label, t + 10, 0, w - t, h, rowTextJustification, true);
            }
            else
            {
                // Padded so the names line up with the ticked one.
                g.drawText ("       " + row.label, 10, 0, w, h, rowTextJustification, true);
            }

            break;
        }

        case PresetRowKind::separator:
        {
            g.setColour (juce::Colours::black);
            // A 1 px line across the middle of the row, 8 px in from each side.
            g.drawLine (8.0f, (float) (height / 2), (float) (width - 8), (float) (height / 2), 1.0f);
            break;
        }

        case PresetRowKind::savePreset:
        case PresetRowKind::deleteCurrentPreset:
        {
            const auto isSave = row.kind == PresetRowKind::savePreset;
            g.setFont (makeMontserratFallbackFont (17.0f));
            // The delete label is dimmed when deleteEnabled is false; the save label is never
            // dimmed.
            g.setColour (isSave || deleteEnabled ? textColour : disabledTextColour);
            g.drawText (isSave ? "Save Preset" : "Delete Current Preset", 10, 0, w, h, rowTextJustification, true);
            break;
        }

        default:
            break;
    }
}

void ZevraPresetCalloutContent::listBoxItemClicked (int rowNumber, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (rowNumber, visibleRows.size()))
        return;

    // A copy, because toggleFolder rebuilds visibleRows, and a reference into that vector would
    // then point into replaced storage.
    const auto row = visibleRows[(size_t) rowNumber];

    switch (row.kind)
    {
        case PresetRowKind::folderHeader:
            toggleFolder (row);
            // The clicked header is left unselected.
            list.deselectAllRows();
            break;

        case PresetRowKind::separator:
            list.deselectAllRows();
            break;

        case PresetRowKind::preset:
            list.selectRow (rowNumber, true, true);

            if (onSelect != nullptr)
                onSelect (row.key);

            // The callback runs first, then the callout closes.
            dismissCallout();
            break;

        case PresetRowKind::savePreset:
            if (onSave != nullptr)
                onSave();

            dismissCallout();
            break;

        case PresetRowKind::deleteCurrentPreset:
            // A disabled delete row still closes the callout, but it does not run the callback.
            if (onDelete != nullptr && deleteEnabled)
                onDelete();

            dismissCallout();
            break;

        default:
            break;
    }
}

void ZevraPresetCalloutContent::dismissCallout()
{
    // Does nothing when the content is not inside a CallOutBox.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
void ZevraPresetCalloutContent::drawFolderIcon (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    // The icon is a square of side s, centred in the area, with a corner radius of 18 % of s
    // capped at 3; a 20 × 28 area gives s = 20, r = 3, and a 4 px top offset.
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    const auto r = juce::jmin (0.18f * s, 3.0f);
    const auto left = area.getX() + (area.getWidth() - s) / 2.0f;
    const auto top = area.getY() + (area.getHeight() - s) / 2.0f;
    const auto bottom = top + s;
    // The body starts a third of the way down, and the tab rises above that line.
    const auto tabLine = top + 0.33f * s;

    juce::Path outline;
    outline.startNewSubPath (left + r, tabLine);
    outline.lineTo (left + 0.1f * s, tabLine);
    outline.lineTo (left + 0.2f * s, top + 0.18f * s);
    outline.lineTo (left + 0.65f * s, top + 0.18f * s);
    outline.lineTo (left + 0.75f * s, tabLine);
    outline.lineTo (left + s - r, tabLine);
    // Each corner is rounded with a quadratic curve that has the corner point as its control
    // point.
    outline.quadraticTo (left + s, tabLine, left + s, tabLine + r);
    outline.lineTo (left + s, bottom - r);
    outline.quadraticTo (left + s, bottom, left + s - r, bottom);
    outline.lineTo (left + r, bottom);
    outline.quadraticTo (left, bottom, left, bottom - r);
    outline.lineTo (left, tabLine + r);
    outline.quadraticTo (left, tabLine, left + r, tabLine);

    g.setColour (textColour.withAlpha (alpha));
    g.strokePath (outline, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ZevraPresetCalloutContent::drawTickMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Path tick;
    // Three points placed as fractions of the area: a short down stroke, then a longer up stroke.
    tick.startNewSubPath (x + 0.15f * w, y + 0.55f * h);
    tick.lineTo (x + 0.4f * w, y + 0.8f * h);
    tick.lineTo (x + 0.85f * w, y + 0.2f * h);

    g.setColour (textColour);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
