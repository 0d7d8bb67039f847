#pragma once

#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "state/PresetFiles.h"
#include "state/PresetManager.h"
#include "common/ParameterTreeHost.h"
#include "common/ScratchFolder.h"

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace juce
{
    /** Lets test failures name the files they compare. */
    inline void PrintTo (const File& file, std::ostream* os)
    {
        *os << "File(\"" << file.getFullPathName() << "\")";
    }
}

namespace presets_test
{

//==============================================================================
/** Points HOME at a fresh temporary folder for its lifetime. JUCE takes the
    application-data folder from $HOME/.config, so every preset folder a test
    makes lands in here. Restores HOME and deletes the folder afterwards. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : home (zevra_test::makeScratchFolder ("zevra-presets-home"))
    {
        remember();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    /** Sets HOME to the given text (an empty one included) without making a folder. */
    explicit ScopedTemporaryHome (const char* homeText)
    {
        remember();
        ::setenv ("HOME", homeText, 1);
    }

    ~ScopedTemporaryHome()
    {
        if (hadHome)
            ::setenv ("HOME", previousHome.c_str(), 1);
        else
            ::unsetenv ("HOME");

        if (home != juce::File())
            home.deleteRecursively (false);
    }

    juce::File presetsDir() const
    {
        return home.getChildFile (".config/kivDSP/ZEVRA/Presets");
    }

    const juce::File home;

private:
    void remember()
    {
        if (const char* current = std::getenv ("HOME"))
        {
            hadHome = true;
            previousHome = current;
        }
    }

    bool hadHome = false;
    std::string previousHome;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};

//==============================================================================
/** A parameter tree like the plug-in's, so the preset manager can be exercised without
    the rest of the plug-in. */
struct PluginParameterTree : ParameterTreeHost
{
    PluginParameterTree() : ParameterTreeHost (PedalsZevraAudioProcessor::createParameterLayout()) {}
};

/** A preset manager on its own parameter tree that records its callbacks. */
struct RecordingPresetManager
{
    RecordingPresetManager()
        : manager (host.apvts, "ZEVRA", &loading,
                   [this] (int ms) { beforeLoadCalls.push_back (ms); },
                   [this] (const juce::String& name) { loadedNames.add (name); })
    {
    }

    PluginParameterTree host;
    std::atomic<bool> loading { false };
    std::vector<int> beforeLoadCalls;
    juce::StringArray loadedNames;
    PresetManager manager;
};

//==============================================================================
/** One factory preset as the product documentation tabulates it. */
struct FactoryPresetValues
{
    const char* name;
    bool lineFeedOnly;   // "Default" and "Kick Slammer" end their lines in LF, the rest in CR LF
    int bytes;
    const char* filterButton;
    const char* hpfHz;
    const char* inputGain;
    const char* limiterButton;
    const char* lpfHz;
    const char* zevraDrive;
    const char* zevraLevel;
    const char* zevraSwitch;
};

inline const std::vector<FactoryPresetValues>& factoryPresetTable()
{
    static const std::vector<FactoryPresetValues> table {
        { "808 On Fire",              false, 672, "0.0", "10.0",              "-4.480000495910645", "0.0", "20000.0",       "2.480000019073486", "0.0",                "0.0" },
        { "Bass Madness",             false, 689, "1.0", "51.95299530029297", "0.0",                "1.0", "8110.828125",   "9.670000076293945", "-4.080000400543213", "1.0" },
        { "Classic Pedal Saturation", false, 656, "0.0", "180.1726684570312", "0.0",                "0.0", "20000.0",       "5.0",               "0.0",                "0.0" },
        { "Crunchy Drum Rooms",       false, 685, "0.0", "90.32498168945312", "0.0",                "1.0", "20000.0",       "3.509999990463257", "-2.140000581741333", "0.0" },
        { "Default",                  true,  625, "0.0", "10.0",              "0.0",                "0.0", "20000.0",       "5.0",               "0.0",                "0.0" },
        { "Grindy Pedal",             false, 644, "0.0", "10.0",              "0.0",                "0.0", "20000.0",       "10.0",              "0.0",                "1.0" },
        { "Kick Slammer",             true,  651, "0.0", "45.6065559387207",  "0.0",                "1.0", "20000.0",       "5.759999752044678", "0.0",                "1.0" },
        { "Natural Crunch",           false, 690, "0.0", "121.6811676025391", "0.0",                "1.0", "9335.47265625", "6.079999923706055", "-6.03000020980835",  "1.0" },
        { "Slight Push",              false, 657, "0.0", "10.0",              "0.0",                "0.0", "20000.0",       "1.819999933242798", "0.0",                "0.0" },
        { "Spitty Pedal",             false, 657, "0.0", "10.0",              "0.0",                "0.0", "20000.0",       "6.089999675750732", "0.0",                "0.0" },
    };

    return table;
}

/** The exact bytes of a factory preset file: declaration, empty line, root and
    the 14 PARAM lines in the order the factory files use. */
inline std::string factoryPresetText (const FactoryPresetValues& p, const char* lineEnd)
{
    const std::pair<const char*, const char*> params[] {
        { "bypassOn", "0.0" },          { "channelMode", "0.0" },      { "filterButton", p.filterButton },
        { "globalMix", "100.0" },       { "hpfHz", p.hpfHz },          { "inputGain", p.inputGain },
        { "limiterButton", p.limiterButton }, { "lpfHz", p.lpfHz },    { "zevraDrive", p.zevraDrive },
        { "zevraLevel", p.zevraLevel }, { "zevraSwitch", p.zevraSwitch }, { "msDelayForPhase", "0.0" },
        { "outputGain", "0.0" },        { "wetPolarity", "0.0" },
    };

    std::string text = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + lineEnd + lineEnd
                     + "<ZEVRAParamsV1>" + lineEnd;

    for (const auto& [id, value] : params)
        text += std::string ("  <PARAM id=\"") + id + "\" value=\"" + value + "\"/>" + lineEnd;

    return text + "</ZEVRAParamsV1>" + lineEnd;
}

inline std::string factoryPresetText (const FactoryPresetValues& p)
{
    return factoryPresetText (p, p.lineFeedOnly ? "\n" : "\r\n");
}

inline const FactoryPresetValues& factoryPreset (const char* name)
{
    for (const auto& p : factoryPresetTable())
        if (std::string (p.name) == name)
            return p;

    throw std::logic_error ("no such factory preset");
}

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline bool writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.data(), bytes.size());
}

//==============================================================================
/** A temporary HOME (see ScopedTemporaryHome) that holds the ten factory presets as
    the plug-in ships them. A processor installs them only once per process, into the
    HOME of the first one made, which may be an earlier test's: a test that needs them
    gets its own copy here, whatever ran before it. */
class ScopedHomeWithFactoryPresets : public ScopedTemporaryHome
{
public:
    ScopedHomeWithFactoryPresets()
    {
        for (const auto& preset : factoryPresetTable())
            writeBytes (factoryDir().getChildFile (juce::String (preset.name) + PresetFiles::extension), factoryPresetText (preset));
    }

    juce::File factoryDir() const
    {
        return presetsDir().getChildFile (PresetFiles::factoryFolderName);
    }
};

} // namespace presets_test
