#include "state/PresetManager.h"
#include "state/NumberText.h"
#include "state/StateConstants.h"

#include "state/PresetFiles.h"
#include "state/PresetNames.h"
#include "state/SafeXml.h"
#include "state/SlotHelpers.h"

#include <cmath>
#include <cstring>

namespace
{
    /** The per-user application-data folder, or an empty File when there is none.
        On Linux JUCE builds it from $HOME and would name "/.config" when the home
        folder is unknown; the presets must never end up at the file-system root. */
    juce::File findApplicationDataFolder()
    {
       #if JUCE_LINUX || JUCE_BSD
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (home.getFullPathName().isEmpty() || home.isRoot())
            return {};
       #endif

        const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

        if (folder.getFullPathName().isEmpty() || folder.isRoot())
            return {};

        return folder;
    }

    /** dir/name for a plain file name. getChildFile would read a leading "~" as a
        home folder and a leading "/" as an absolute path. */
    juce::File fileInFolder (const juce::File& dir, const juce::String& name)
    {
        if (dir.getFullPathName().isEmpty() || name.isEmpty() || name == "." || name == ".."
             || name.containsAnyOf ("/\\"))
            return {};

        return juce::File (dir.getFullPathName() + juce::File::getSeparatorString() + name);
    }

    /** file, when it can be a preset file: inside the presets folder as written, no
        hidden name on the way (temporary files, the desktop's own folders), not a
        temporary file, and really inside one of the roots; otherwise an empty File. */
    juce::File acceptedPresetFile (const juce::File& file, const juce::File& presetsDir,
                                   const PresetFiles::Roots& roots)
    {
        if (file == juce::File() || ! file.isAChildOf (presetsDir))
            return {};

        const auto relative = file.getRelativePathFrom (presetsDir).replaceCharacter ('\\', '/');

        for (const auto& part : juce::StringArray::fromTokens (relative, "/", {}))
            if (PresetFiles::isHiddenName (part))
                return {};

        if (! PresetFiles::isPresetFileName (file.getFileName()))
            return {};

        return roots.contain (PresetFiles::realLocation (file)) ? file : juce::File();
    }
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateIn,
                              const juce::String& productName,
                              std::atomic<bool>* loadingFlagIn,
                              std::function<void (int)> onBeforeLoadIn,
                              std::function<void (const juce::String&)> onPresetLoadedIn)
    : state (stateIn),
      loadingFlag (loadingFlagIn),
      onBeforeLoad (std::move (onBeforeLoadIn)),
      onPresetLoaded (std::move (onPresetLoadedIn))
{
    const auto base = findApplicationDataFolder();

    if (base != juce::File() && productName.isNotEmpty())
    {
        presetsDir = base.getChildFile ("kivDSP").getChildFile (productName).getChildFile ("Presets");
        factoryDir = presetsDir.getChildFile (PresetFiles::factoryFolderName);
        userDir = presetsDir.getChildFile (PresetFiles::userFolderName);

        presetsDir.createDirectory();
        factoryDir.createDirectory();
        userDir.createDirectory();
    }

    installFactoryPresets();

    const auto defaultPreset = findPresetFile (StateConstants::defaultPresetPath);

    if (defaultPreset != juce::File())
        loadPreset (defaultPreset);
}

PresetManager::~PresetManager() = default;

//==============================================================================
juce::File PresetManager::resolvePresetFile (const juce::String& presetPath) const
{
    if (presetsDir == juce::File())
        return {};

    // A path holding bytes that are not UTF-8 (or code points past U+10FFFF, which JUCE
    // writes back as such bytes) could only name a file the list never shows, and
    // JUCE's own path handling does not expect them.
    const auto* rawPath = presetPath.toRawUTF8();

    if (! SafeXml::isValidUtf8 (rawPath, std::strlen (rawPath)))
        return {};

    // The extension is always added, never taken off: "User/Lead.kiv" is the row the
    // list shows for User/Lead.kiv.kiv and must name that file, not User/Lead.kiv.
    const auto path = presetPath.trim().replaceCharacter ('\\', '/');
    const PresetFiles::Roots roots (presetsDir);

    if (! path.containsChar ('/'))
    {
        const auto userFile = acceptedPresetFile (fileInFolder (userDir, path + PresetFiles::extension), presetsDir, roots);

        if (userFile != juce::File() && PresetFiles::isRegularFile (userFile))
            return userFile;

        return acceptedPresetFile (fileInFolder (presetsDir, path + PresetFiles::extension), presetsDir, roots);
    }

    // getChildFile would take a leading "~" for a home folder; here it begins the
    // name of a folder inside the presets folder.
    const auto file = presetsDir.getChildFile ((path.startsWithChar ('~') ? "./" : "") + path + PresetFiles::extension);
    return acceptedPresetFile (file, presetsDir, roots);
}

juce::File PresetManager::findPresetFile (const juce::String& presetPath) const
{
    const auto file = resolvePresetFile (presetPath);
    return file != juce::File() && PresetFiles::isRegularFile (file) ? file : juce::File();
}

void PresetManager::findPresetFiles (const juce::File& presetsFolder, std::vector<juce::String>& out)
{
    PresetFiles::findPresetPaths (presetsFolder, out);
}

PresetManager::DeleteRefusal PresetManager::whyNotDeletable (const juce::File& file) const
{
    if (presetsDir == juce::File() || file == juce::File())
        return DeleteRefusal::notARegularFile;

    if (! PresetFiles::identityOf (file).has_value())
        return DeleteRefusal::missing;

    // Real locations, not the spelling: a folder under User may be a link into Factory.
    const PresetFiles::Roots roots (presetsDir);
    const auto real = PresetFiles::realLocation (file);

    if (roots.factoryContains (real))
        return DeleteRefusal::factoryPreset;

    if (! PresetFiles::isRegularFileItself (file) || ! roots.contain (real))
        return DeleteRefusal::notARegularFile;

    return DeleteRefusal::none;
}

bool PresetManager::canDeletePresetFile (const juce::File& file) const
{
    return whyNotDeletable (file) == DeleteRefusal::none;
}

juce::String PresetManager::getPresetDisplayName (const juce::File& file) const
{
    if (file == juce::File())
        return {};

    if (presetsDir == juce::File())
        return file.getFileNameWithoutExtension();

    const auto relative = file.getRelativePathFrom (presetsDir).replaceCharacter ('\\', '/');

    if (relative.startsWith (".") || relative.contains (".."))
        return file.getFileNameWithoutExtension();

    return PresetFiles::presetPathFromRelativePath (relative);
}

juce::File PresetManager::getUserPresetFile (const juce::String& presetName) const
{
    // The name becomes a file name as it stands: refuse anything the preset-name
    // rules would have changed (path separators, "..", device names and so on), and
    // a name too long for the file system to take, or to take its temporary file.
    const auto fileName = presetName + PresetFiles::extension;

    if (! isSanitisedPresetName (presetName) || ! PresetFiles::isPresetFileName (fileName)
         || ! PresetFiles::fileNamesFit (presetName))
        return {};

    return fileInFolder (userDir, fileName);
}

//==============================================================================
juce::ValueTree PresetManager::readPreset (const juce::File& file) const
{
    // Read as text first: JUCE's file-based XML reader would follow SYSTEM entities
    // into other local files. Pipes, devices and huge files are refused unread.
    juce::MemoryBlock bytes;

    if (! PresetFiles::readRegularFile (file, maxPresetFileBytes, bytes) || bytes.isEmpty())
        return {};

    const auto xml = SafeXml::parseUntrustedXml (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || tree.getType() != state.state.getType())
        return {};

    return knownParametersOnly (tree, state);
}

void PresetManager::applyPreset (const juce::ValueTree& preset, const juce::File& file)
{
    if (! preset.isValid() || preset.getType() != state.state.getType())
        return;

    if (onBeforeLoad)
        onBeforeLoad (60);

    applyPresetTree (preset.createCopy(), file);
}

bool PresetManager::loadPreset (const juce::File& file)
{
    if (! PresetFiles::isRegularFile (file))
        return false;

    if (onBeforeLoad)
        onBeforeLoad (60);

    auto tree = readPreset (file);

    if (! tree.isValid())
        return false;

    applyPresetTree (std::move (tree), file);
    return true;
}

void PresetManager::applyPresetTree (juce::ValueTree tree, const juce::File& file)
{
    keepUnmentionedParameters (tree, state.copyState());

    {
        const LoadingFlagGuard guard (loadingFlag);
        replaceStateOnExactValues (state, tree);
    }

    if (onPresetLoaded)
        onPresetLoaded (getPresetDisplayName (file));
}

bool PresetManager::savePreset (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    const auto folder = file.getParentDirectory();
    folder.createDirectory();
    PresetFiles::removeStaleTemporaryFiles (folder, currentTime());

    auto tree = state.copyState();
    tree.removeProperty ("isStateA", nullptr);

    const auto xml = NumberText::createXml (tree);

    if (xml == nullptr)
        return false;

    juce::MemoryOutputStream text;
    xml->writeTo (text);

    // Through a hidden temporary file and one rename: a failed or interrupted write
    // leaves an existing preset as it was and nothing the preset list would show. The
    // written file is read back by the loader's own rules before it replaces anything:
    // the writer's escaping can take a preset that loads fine past the read limit.
    return PresetFiles::replaceFileAtomically (file, text.getData(), text.getDataSize(),
                                               [this] (const juce::File& written) { return readPreset (written).isValid(); });
}
