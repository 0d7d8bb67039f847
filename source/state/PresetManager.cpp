#include "state/PresetManager.h"
#include "state/StateConstants.h"

#include "state/PresetNames.h"
#include "state/SafeXml.h"
#include "state/SlotHelpers.h"

#include <cmath>
#include <filesystem>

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

    /** The file's location with every symlink and "." / ".." resolved (the parts
        that do not exist yet are taken as written); empty when it cannot be found. */
    juce::File realLocation (const juce::File& file)
    {
        std::error_code error;
        const auto resolved = std::filesystem::weakly_canonical (
            std::filesystem::u8path (file.getFullPathName().toStdString()), error);

        if (error)
            return {};

        return juce::File (juce::String::fromUTF8 (resolved.u8string().c_str()));
    }

    /** Cuts a preset path before the last lower-case ".kiv"; unchanged when there is none. */
    juce::String withoutKivExtension (const juce::String& path)
    {
        const auto cut = path.lastIndexOf (".kiv");
        return cut >= 0 ? path.substring (0, cut) : path;
    }

    /** A parameter the file does not mention keeps its current value. JUCE 7's
        replaceState would set it to its default, so its live PARAM is carried over. */
    void keepUnmentionedParameters (juce::ValueTree& tree, const juce::ValueTree& live)
    {
        for (const auto& param : live)
            if (param.hasType ("PARAM") && ! tree.getChildWithProperty ("id", param.getProperty ("id")).isValid())
                tree.appendChild (param.createCopy(), nullptr);
    }

    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
    {
        // Read as text first: JUCE's file-based XML reader would follow SYSTEM
        // entities into other local files. The cap also stops devices and huge files.
        juce::FileInputStream in (file);

        if (! in.openedOk() || in.getTotalLength() > PresetManager::maxPresetFileBytes)
            return nullptr;

        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, (ssize_t) PresetManager::maxPresetFileBytes + 1);

        if (bytes.isEmpty() || (juce::int64) bytes.getSize() > PresetManager::maxPresetFileBytes)
            return nullptr;

        return SafeXml::parseUntrustedXml (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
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
        factoryDir = presetsDir.getChildFile ("Factory");
        userDir = presetsDir.getChildFile ("User");

        presetsDir.createDirectory();
        factoryDir.createDirectory();
        userDir.createDirectory();
    }

    installFactoryPresets();

    const auto defaultPreset = resolvePresetFile (StateConstants::defaultPresetPath);

    if (defaultPreset.existsAsFile())
        loadPreset (defaultPreset);
}

PresetManager::~PresetManager() = default;

//==============================================================================
bool PresetManager::isInsidePresetsFolder (const juce::File& file) const
{
    if (presetsDir == juce::File() || ! file.isAChildOf (presetsDir))
        return false;

    // The lexical test alone would let a symlink inside the folder lead elsewhere.
    const auto realRoot = realLocation (presetsDir);
    return realRoot != juce::File() && realLocation (file).isAChildOf (realRoot);
}

juce::File PresetManager::resolvePresetFile (const juce::String& presetPath) const
{
    if (presetsDir == juce::File())
        return {};

    auto path = presetPath.trim().replaceCharacter ('\\', '/');

    if (path.endsWithIgnoreCase (".kiv"))
        path = withoutKivExtension (path).trim();

    if (! path.containsChar ('/'))
    {
        const auto userFile = fileInFolder (userDir, path + ".kiv");

        if (userFile.existsAsFile() && isInsidePresetsFolder (userFile))
            return userFile;

        const auto rootFile = fileInFolder (presetsDir, path + ".kiv");
        return isInsidePresetsFolder (rootFile) ? rootFile : juce::File();
    }

    // getChildFile would take a leading "~" for a home folder; here it begins the
    // name of a folder inside the presets folder.
    const auto file = presetsDir.getChildFile ((path.startsWithChar ('~') ? "./" : "") + path + ".kiv");
    return isInsidePresetsFolder (file) ? file : juce::File();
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

    return withoutKivExtension (relative);
}

juce::File PresetManager::getUserPresetFile (const juce::String& presetName) const
{
    // The name becomes a file name as it stands: refuse anything the preset-name
    // rules would have changed (path separators, "..", device names and so on).
    if (! isSanitisedPresetName (presetName))
        return {};

    return fileInFolder (userDir, presetName + ".kiv");
}

//==============================================================================
void PresetManager::loadPreset (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    if (onBeforeLoad)
        onBeforeLoad (60);

    const auto xml = readPresetXml (file);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || tree.getType() != state.state.getType())
        return;

    tree.removeProperty ("isStateA", nullptr);
    dropNonFiniteParamValues (tree);
    keepUnmentionedParameters (tree, state.copyState());

    {
        const LoadingFlagGuard guard (loadingFlag);
        state.replaceState (tree);
    }

    if (onPresetLoaded)
        onPresetLoaded (getPresetDisplayName (file));
}

bool PresetManager::savePreset (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    file.getParentDirectory().createDirectory();

    auto tree = state.copyState();
    tree.removeProperty ("isStateA", nullptr);

    const auto xml = tree.createXml();

    // writeTo goes through a temporary file beside the target, so a failed write
    // leaves an existing preset as it was.
    return xml != nullptr && xml->writeTo (file);
}
