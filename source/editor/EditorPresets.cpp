/*
 * Decides which preset path each slot names and loads presets into the processor through the
 * preset manager. Entries are scanned on first need, and paths are checked by resolving them to a
 * file; a missing path falls back to the factory default, then the plain default, then a scanned
 * entry. Loads that find a file end in switchToPreset, which closes the browser, loads or applies
 * the preset, restores the bypass state from before, rewrites the slot path and refreshes the
 * buttons, flash, baseline and display. refreshPresetDisplay checks the active slot's path before
 * showing its name and dirty marker.
 */
#include "editor/PluginEditor.h"
#include "state/PresetManager.h"

namespace
{
    constexpr int presetFlashFadeInMs = 50;
    constexpr int presetFlashFadeOutMs = 300;
    constexpr float presetFlashAlpha = 0.4f;
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::rescanPresets()
{
    // Without a preset manager the entries and the scanned flag stay as they were, so later
    // callers try to scan again.
    if (presetManager == nullptr)
        return;

    presetEntries = scanPresetEntries (presetManager);
    presetsScanned = true;
}

PresetGroups PedalsZevraAudioProcessorEditor::buildPresetGroups() const
{
    // The leading :: calls the free function of the same name, not this member.
    return ::buildPresetGroups (presetEntries, slotPresetPath[activeSlot]);
}

//==============================================================================
juce::File PedalsZevraAudioProcessorEditor::resolveUsablePresetFile (const juce::String& path) const
{
    if (presetManager == nullptr)
        return {};

    // A regular file only: anything else (a pipe, a socket) could never be read.
    return presetManager->findPresetFile (path);
}

bool PedalsZevraAudioProcessorEditor::presetExists (const juce::String& path) const
{
    const auto trimmed = path.trim();
    // A blank or whitespace-only path counts as missing; otherwise it exists when the manager
    // resolves it to a non-empty File.
    return trimmed.isNotEmpty() && resolveUsablePresetFile (trimmed) != juce::File();
}

juce::String PedalsZevraAudioProcessorEditor::getFallbackPreset()
{
    if (! presetsScanned)
        rescanPresets();

    // The two known defaults are tried first, then each scanned entry in order; if none exists the
    // plain default path is returned anyway, so the caller always gets a path.
    for (const auto* candidate : { factoryDefaultPresetPath, plainDefaultPresetPath })
        if (presetExists (candidate))
            return candidate;

    for (const auto& entry : presetEntries)
        if (presetExists (entry.path))
            return entry.path;

    return plainDefaultPresetPath;
}

juce::String PedalsZevraAudioProcessorEditor::defaultPresetName() const
{
    // With no entries the plain default is returned without any check.
    if (presetEntries.empty())
        return plainDefaultPresetPath;

    // Matches scanned paths only, with no lookup on disk: the factory default wins over the plain
    // default, then the first factory entry, then the first entry of all.
    for (const auto* exact : { factoryDefaultPresetPath, plainDefaultPresetPath })
        for (const auto& entry : presetEntries)
            if (entry.path == exact)
                return entry.path;

    for (const auto& entry : presetEntries)
        if (entry.isFactory)
            return entry.path;

    return presetEntries.front().path;
}

void PedalsZevraAudioProcessorEditor::chooseInitialPreset (int slot, const juce::String& defaultName)
{
    auto path = slotPresetPath[slot].trim();

    // An empty path or the plain default placeholder is replaced by defaultName, so a slot stored
    // with the plain default still picks up the chosen default.
    if (path.isEmpty() || path == plainDefaultPresetPath)
        path = defaultName;

    // The existence check runs only with a manager; without one the path from above is kept.
    if (presetManager != nullptr && ! presetExists (path))
    {
        if (presetExists (factoryDefaultPresetPath))
            path = factoryDefaultPresetPath;
        else if (presetExists (plainDefaultPresetPath))
            path = plainDefaultPresetPath;
        else if (! presetEntries.empty())
            path = presetEntries.front().path;
        else
            path = plainDefaultPresetPath;
    }

    // A blank defaultName or entry path could reach here, so a blank result still ends as the
    // plain default.
    if (path.trim().isEmpty())
        path = plainDefaultPresetPath;

    slotPresetPath[slot] = path;
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::loadPresetByName (const juce::String& path)
{
    if (presetManager == nullptr)
        return;

    auto name = path.trim();
    // A blank request loads the fallback preset instead.
    if (name.isEmpty())
        name = getFallbackPreset();

    auto file = resolveUsablePresetFile (name);

    // While no file has resolved, the factory default is tried and then the plain default; a
    // fallback equal to the name that just failed is skipped. Once the factory default resolves,
    // the file is set and the plain default is skipped.
    for (const auto* fallback : { factoryDefaultPresetPath, plainDefaultPresetPath })
    {
        if (file != juce::File() || name == fallback)
            continue;

        if (auto fallbackFile = resolveUsablePresetFile (fallback); fallbackFile != juce::File())
        {
            name = fallback;
            file = fallbackFile;
        }
    }

    // When nothing resolves, the slot is reset to the plain default and marked clean, and no
    // preset is loaded, so the live parameters stay as they are.
    if (file == juce::File())
    {
        slotPresetPath[activeSlot] = plainDefaultPresetPath;
        slotDirty[activeSlot] = false;
        refreshPresetDisplay();
        return;
    }

    // An empty ValueTree makes switchToPreset load from the file instead of applying a tree
    // already read.
    switchToPreset (name, file, {});
}

bool PedalsZevraAudioProcessorEditor::loadSavedPreset (const juce::String& path, const juce::File& savedFile)
{
    if (presetManager == nullptr)
        return false;

    // No fallback here: the preset just written must be the file its path names and
    // must read back before anything changes. Otherwise the live settings and the
    // slot stay as they are, rather than the default preset replacing the sound
    // that was just saved.
    const auto file = presetManager->findPresetFile (path);
    const auto preset = file != juce::File() && file == savedFile ? presetManager->readPreset (file)
                                                                   : juce::ValueTree();

    if (! preset.isValid())
        return false;

    // Rescanned so the new preset is in the entries that presetExists and the display rely on.
    rescanPresets();
    switchToPreset (path, file, preset);
    return true;
}

void PedalsZevraAudioProcessorEditor::switchToPreset (const juce::String& name, const juce::File& file,
                                                      const juce::ValueTree& preset)
{
    closePresetBrowser();

    auto* bypass = processor.getValueTreeState().getParameter ("bypassOn");
    // Read before the load, which can change the bypass parameter.
    const auto wasBypassed = bypass != nullptr && bypass->getValue() > 0.5f;

    const auto slot = activeSlot;
    slotPresetPath[slot] = name;
    processor.setSlotPresetName (slot, name);

    // A tree already read by loadSavedPreset is applied as it is; otherwise the manager loads the
    // file itself.
    if (preset.isValid())
        presetManager->applyPreset (preset, file);
    else
        presetManager->loadPreset (file);

    // A preset file carries a bypass state of its own; loading a sound must not
    // switch the effect in or out.
    restoreBypass (wasBypassed);

    refreshLimiterButton();
    refreshFilterAndPhaseButtons();
    refreshChannelModeButton();

    // The processor's preset-loaded notification stored the file's display name for
    // the slot during the load; the path is what the slot must keep.
    slotPresetPath[slot] = name;
    processor.setSlotPresetName (slot, name);

    flashPresetDisplay();
    presetDisplay.animateHoverTo (0.0f);
    // The baseline is taken from the values just loaded, and the slot's dirty flag is then copied
    // from the processor.
    captureSlotBaseline (slot);
    refreshPresetDisplay();
    refreshZOrder();
}

void PedalsZevraAudioProcessorEditor::restoreBypass (bool wasBypassed)
{
    auto* bypass = processor.getValueTreeState().getParameter ("bypassOn");
    if (bypass == nullptr)
        return;

    const auto wanted = wasBypassed ? 1.0f : 0.0f;
    // Set only when it differs, so the host is not told of a change that did not happen.
    if (bypass->getValue() != wanted)
        bypass->setValueNotifyingHost (wanted);
}

void PedalsZevraAudioProcessorEditor::flashPresetDisplay()
{
    // The flash takes the display's bounds each time it fires, so it follows any later layout.
    presetFlash.setBounds (presetDisplay.getBounds());
    presetFlash.toFront (false);
    presetFlash.startFlash (presetFlashFadeInMs, presetFlashFadeOutMs, presetFlashAlpha, 1);
}

//==============================================================================
void PedalsZevraAudioProcessorEditor::refreshPresetDisplay()
{
    if (! presetsScanned)
        rescanPresets();

    const auto slot = activeSlot;
    auto path = slotPresetPath[slot].trim();

    // With no scanned entries the plain default is shown unchecked; otherwise a blank or missing
    // path becomes getFallbackPreset's choice, and the result is written back so the slot keeps
    // what is shown.
    if (presetEntries.empty())
        path = plainDefaultPresetPath;
    else if (path.isEmpty() || ! presetExists (path))
        path = getFallbackPreset();

    slotPresetPath[slot] = path;

    juce::String folder, name;
    // A path that does not split into folder and name is shown whole.
    if (! splitPresetPath (path, folder, name))
        name = path;

    if (name.isEmpty())
        name = plainDefaultPresetPath;

    presetDisplay.getProperties().set ("presetName", name);
    presetDisplay.getProperties().set ("presetDirty", slotDirty[slot]);
    // A dirty preset named Warm reads " Warm *", a clean one " Warm " with a trailing space.
    presetDisplay.setButtonText (" " + name + " " + (slotDirty[slot] ? "*" : ""));
}
