#include "PresetTestSupport.h"

#include "state/PresetNames.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace presets_test;

namespace
{
    /** A temporary HOME with a preset manager on its own parameter tree. */
    class PresetManagerTest : public ::testing::Test
    {
    protected:
        PresetManagerTest()
        {
            // The constructor may have installed and loaded the factory default; the
            // tests look only at what they do themselves.
            rec.beforeLoadCalls.clear();
            rec.loadedNames.clear();
        }

        juce::File presetFile (const juce::String& relativePath) const
        {
            return home.presetsDir().getChildFile (relativePath);
        }

        /** Writes a preset file below the presets folder and returns it. */
        juce::File writePreset (const juce::String& relativePath, const std::string& text) const
        {
            const auto file = presetFile (relativePath);
            EXPECT_TRUE (writeBytes (file, text));
            return file;
        }

        static std::string presetWithParams (const std::string& params, const std::string& rootAttributes = {})
        {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZEVRAParamsV1" + rootAttributes + ">\n"
                   + params + "</ZEVRAParamsV1>\n";
        }

        ScopedTemporaryHome home;
        RecordingPresetManager rec;
        PresetManager& manager = rec.manager;
        ParameterTreeHost& host = rec.host;
    };

    /** Records the loading flag each time a parameter changes. */
    struct LoadingFlagProbe : juce::AudioProcessorValueTreeState::Listener
    {
        LoadingFlagProbe (juce::AudioProcessorValueTreeState& s, const std::atomic<bool>& f)
            : state (s), flag (f)
        {
            state.addParameterListener ("zevraDrive", this);
        }

        ~LoadingFlagProbe() override { state.removeParameterListener ("zevraDrive", this); }

        void parameterChanged (const juce::String&, float) override { seen.push_back (flag.load()); }

        juce::AudioProcessorValueTreeState& state;
        const std::atomic<bool>& flag;
        std::vector<bool> seen;
    };
}

//==============================================================================
TEST_F (PresetManagerTest, FoldersLiveUnderTheUsersConfigFolder)
{
    EXPECT_EQ (manager.presetsDir, home.home.getChildFile (".config/kivDSP/ZEVRA/Presets"));
    EXPECT_EQ (manager.factoryDir, manager.presetsDir.getChildFile ("Factory"));
    EXPECT_EQ (manager.userDir, manager.presetsDir.getChildFile ("User"));

    for (const auto& dir : { manager.presetsDir, manager.factoryDir, manager.userDir })
        EXPECT_TRUE (dir.isDirectory()) << dir.getFullPathName();
}

TEST_F (PresetManagerTest, ResolvesPresetPathsToFiles)
{
    writePreset ("User/Warm.kiv", "x");

    const std::pair<const char*, const char*> cases[] {
        { "Factory/Default",          "Factory/Default.kiv" },
        { "  Factory/Default  ",      "Factory/Default.kiv" },
        { "Factory\\Default",         "Factory/Default.kiv" },
        // the extension is always added, never taken off: "X.kiv" is the list's row for X.kiv.kiv
        { "Factory/Default.kiv",      "Factory/Default.kiv.kiv" },
        { "Factory/Default.kiv ",     "Factory/Default.kiv.kiv" },
        { "Factory/Default.KIV",      "Factory/Default.KIV.kiv" },
        { "User/My Preset",           "User/My Preset.kiv" },
        { "Live/Drums/Room",          "Live/Drums/Room.kiv" },
        { "./User/Warm",              "User/Warm.kiv" },
        { "Factory/../User/Warm",     "User/Warm.kiv" },
        // a bare name finds a user preset first, otherwise the presets folder, never Factory
        { "Warm",                     "User/Warm.kiv" },
        { "Default",                  "Default.kiv" },
        { "~root",                    "./~root.kiv" },
        // a folder whose name starts with "~" is a folder, not a home directory
        { "~Drafts/Idea",             "./~Drafts/Idea.kiv" },
        { "~/outside/Stolen",         "./~/outside/Stolen.kiv" },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (manager.resolvePresetFile (path), presetFile (expected)) << "path: " << path;
}

TEST_F (PresetManagerTest, DisplayNamesArePresetPaths)
{
    const std::pair<juce::File, const char*> cases[] {
        { presetFile ("Factory/Default.kiv"),    "Factory/Default" },
        { presetFile ("User/Warm.kiv"),          "User/Warm" },
        { presetFile ("User/a.kiv.b"),           "User/a" },
        { presetFile ("User/notes.txt"),         "User/notes.txt" },
        { presetFile ("Live/Drums/Room.kiv"),    "Live/Drums/Room" },
        { presetFile ("Loose.kiv"),              "Loose" },
        // outside the presets folder, or below a hidden folder: the bare file name
        { home.home.getChildFile ("Desktop/Elsewhere.kiv"), "Elsewhere" },
        { presetFile (".hidden/Secret.kiv"),     "Secret" },
    };

    for (const auto& [file, expected] : cases)
        EXPECT_EQ (manager.getPresetDisplayName (file), juce::String (expected)) << file.getFullPathName();
}

TEST_F (PresetManagerTest, PresetPathsSurviveTheWayToAFileAndBack)
{
    writePreset ("User/Warm Lead.kiv", "x");

    for (const char* path : { "Factory/Default", "User/Warm Lead", "Factory/808 On Fire", "Live/Drums/Room", "Loose", "~Drafts/Idea" })
        EXPECT_EQ (manager.getPresetDisplayName (manager.resolvePresetFile (path)), juce::String (path));
}

TEST_F (PresetManagerTest, UserPresetFilesAreFormedFromTheNameAsGiven)
{
    EXPECT_EQ (manager.getUserPresetFile ("My Preset"), presetFile ("User/My Preset.kiv"));
    // A leading "~" is part of the name, not somebody's home folder.
    EXPECT_EQ (manager.getUserPresetFile ("~root"), presetFile ("User/~root.kiv"));
}

//==============================================================================
TEST_F (PresetManagerTest, LoadingAppliesTheFileAndReportsIt)
{
    const auto file = writePreset ("User/Hot.kiv", presetWithParams (
        "  <PARAM id=\"zevraDrive\" value=\"7.5\"/>\n"
        "  <PARAM id=\"bypassOn\" value=\"1.0\"/>\n"
        "  <PARAM id=\"zevraSwitch\" value=\"1.0\"/>\n"));

    LoadingFlagProbe probe (host.apvts, rec.loading);
    manager.loadPreset (file);

    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 7.5f);
    EXPECT_FLOAT_EQ (host.value ("bypassOn"), 1.0f);
    EXPECT_FLOAT_EQ (host.value ("zevraSwitch"), 1.0f);

    // The loading flag is up while the parameters change and down afterwards.
    EXPECT_EQ (probe.seen, std::vector<bool> { true });
    EXPECT_FALSE (rec.loading.load());

    EXPECT_EQ (rec.beforeLoadCalls.back(), 60);
    EXPECT_EQ (rec.loadedNames.strings.getLast(), "User/Hot");
}

TEST_F (PresetManagerTest, MissingAndForeignParamsFollowTheFileRules)
{
    host.setValue ("zevraLevel", 6.0f);
    host.setValue ("hpfHz", 300.0f);

    manager.loadPreset (writePreset ("User/Partial.kiv", presetWithParams (
        "  <PARAM id=\"zevraDrive\" value=\"2.0\"/>\n"
        "  <PARAM id=\"hpfHz\"/>\n"
        "  <PARAM id=\"noSuchParameter\" value=\"3.0\"/>\n")));

    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 2.0f);    // in the file
    EXPECT_FLOAT_EQ (host.value ("zevraLevel"), 6.0f);    // no PARAM: keeps its value
    EXPECT_FLOAT_EQ (host.value ("hpfHz"), 10.0f);        // PARAM without value: default
}

TEST_F (PresetManagerTest, FilesThatAreNotPresetsChangeNothing)
{
    host.setValue ("zevraDrive", 3.0f);
    const auto countBefore = rec.beforeLoadCalls.size();

    const std::pair<const char*, std::string> files[] {
        { "User/LowerCase.kiv", "<zevraparamsv1><PARAM id=\"zevraDrive\" value=\"9.0\"/></zevraparamsv1>" },
        { "User/OtherRoot.kiv", "<ZEVRAStateV1><PARAM id=\"zevraDrive\" value=\"9.0\"/></ZEVRAStateV1>" },
        { "User/NotXml.kiv",    "zevraDrive = 9" },
        { "User/Blank.kiv",     "\n" },
        { "User/Broken.kiv",    "<ZEVRAParamsV1><PARAM id=\"zevraDrive\" value=\"9.0\"" },
    };

    for (const auto& [path, text] : files)
        manager.loadPreset (writePreset (path, text));

    manager.loadPreset (presetFile ("User/DoesNotExist.kiv"));
    manager.loadPreset (juce::File());
    manager.loadPreset (manager.userDir);

    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 3.0f);
    EXPECT_TRUE (rec.loadedNames.isEmpty());
    EXPECT_FALSE (rec.loading.load());
    // Only the existing files got as far as announcing a load.
    EXPECT_EQ (rec.beforeLoadCalls.size() - countBefore, std::size (files));
}

//==============================================================================
TEST_F (PresetManagerTest, SavingWritesTheDefaultTextLayout)
{
    // Loading the LF factory file and saving it again gives the same preset in the
    // writer's own layout: CR LF line ends, PARAMs in the live tree's order.
    const auto& defaults = factoryPreset ("Default");
    manager.loadPreset (writePreset ("User/FromFactory.kiv", factoryPresetText (defaults)));

    const auto saved = presetFile ("User/Saved.kiv");
    ASSERT_TRUE (manager.savePreset (saved));
    EXPECT_EQ (readBytes (saved), factoryPresetText (defaults, "\r\n"));
    EXPECT_EQ (saved.getSize(), 625 + 18);
}

TEST_F (PresetManagerTest, SavingWrapsLongRootAttributeLists)
{
    // The writer breaks before the next attribute once the attributes written on
    // the line exceed 60 characters, and lines the next one up under the first.
    // ' author="…"' takes 10 characters plus the value.
    const std::pair<int, const char*> cases[] {
        { 50, " note=\"x\">" },
        { 51, "\r\n               note=\"x\">" },
    };

    for (const auto& [authorLength, afterAuthor] : cases)
    {
        const std::string author ((size_t) authorLength, 'a');
        host.apvts.state.setProperty ("author", juce::String (author), nullptr);
        host.apvts.state.setProperty ("note", "x", nullptr);

        const auto file = presetFile ("User/Wrapped.kiv");
        ASSERT_TRUE (manager.savePreset (file));

        const auto expectedStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZEVRAParamsV1 author=\""
                                   + author + "\"" + afterAuthor + "\r\n  <PARAM ";
        EXPECT_EQ (readBytes (file).substr (0, expectedStart.size()), expectedStart) << "author length " << authorLength;
    }
}

TEST_F (PresetManagerTest, SaveThenLoadRestoresEveryParameter)
{
    const std::pair<const char*, float> settings[] {
        { "bypassOn", 1.0f },      { "inputGain", -4.48f },   { "outputGain", 3.5f },
        { "zevraDrive", 2.48f },   { "zevraSwitch", 1.0f },   { "zevraLevel", -4.08f },
        { "limiterButton", 2.0f }, { "channelMode", 1.0f },   { "hpfHz", 120.0f },
        { "lpfHz", 8000.0f },      { "filterButton", 1.0f },  { "wetPolarity", 1.0f },
        { "msDelayForPhase", 1.25f }, { "globalMix", 55.5f },
    };

    for (const auto& [id, value] : settings)
        host.setValue (id, value);

    // A root attribute is written (the writer saves the live tree as it is), but
    // loading takes only the parameters: nothing else comes back into the live tree.
    host.apvts.state.setProperty ("author", "Kiv", nullptr);
    host.apvts.state.setProperty ("isStateA", true, nullptr);

    std::map<juce::String, float> before;
    for (const auto& [id, value] : settings)
        before[id] = host.value (id);

    const auto file = manager.getUserPresetFile ("Round Trip");
    ASSERT_TRUE (manager.savePreset (file));
    EXPECT_FALSE (readBytes (file).find ("isStateA") != std::string::npos);

    manager.loadPreset (writePreset ("User/Plain.kiv", factoryPresetText (factoryPreset ("Default"))));
    host.apvts.state.removeProperty ("author", nullptr);
    ASSERT_FLOAT_EQ (host.value ("zevraDrive"), 5.0f);

    manager.loadPreset (file);

    for (const auto& [id, value] : settings)
        EXPECT_FLOAT_EQ (host.value (id), before[id]) << id;

    EXPECT_NE (readBytes (file).find ("author=\"Kiv\""), std::string::npos);
    EXPECT_FALSE (host.apvts.state.hasProperty ("author"));
    EXPECT_EQ (rec.loadedNames.strings.getLast(), "User/Round Trip");
}

//==============================================================================
namespace
{
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    /** The float stepsAway representable values above (or below, when negative) value. */
    float floatStepsAway (float value, int stepsAway)
    {
        for (; stepsAway > 0; --stepsAway)
            value = std::nextafter (value, std::numeric_limits<float>::max());

        for (; stepsAway < 0; ++stepsAway)
            value = std::nextafter (value, std::numeric_limits<float>::lowest());

        return value;
    }

    /** Saves the live settings, moves every knob elsewhere, loads the preset back and
        saves it again, counting the values that came back moved and the second files
        that differ from the first. Half of the loads read the file, half apply the tree
        a browser row has read from it: the two ways a preset reaches the parameters. */
    class PresetRoundTrips
    {
    public:
        PresetRoundTrips (PresetManager& managerIn, ParameterTreeHost& hostIn)
            : manager (managerIn), host (hostIn),
              first (manager.getUserPresetFile ("First")), second (manager.getUserPresetFile ("Second"))
        {
        }

        void saveMoveAndLoad (const juce::String& position)
        {
            std::vector<float> saved;

            for (const auto& spec : kParameterTable)
                saved.push_back (host.value (spec.id));

            ASSERT_TRUE (manager.savePreset (first)) << position;

            for (const auto& spec : kParameterTable)
            {
                auto* parameter = host.apvts.getParameter (spec.id);
                parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + 0.5f, 1.0f));
            }

            if (++loads % 2 == 0)
                manager.loadPreset (first);
            else
                manager.applyPreset (manager.readPreset (first), first);

            ++positions;

            for (size_t i = 0; i < saved.size(); ++i)
            {
                const auto* id = kParameterTable[i].id;

                if (! sameBits (host.value (id), saved[i]))
                {
                    ++moved;
                    note (position + ": " + id + " saved as " + juce::String (saved[i], 9)
                          + " came back as " + juce::String (host.value (id), 9));
                }
            }

            ASSERT_TRUE (manager.savePreset (second)) << position;

            if (readBytes (second) != readBytes (first))
            {
                ++rewrittenDifferently;
                note (position + ": saving the loaded preset wrote other bytes");
            }
        }

        /** Fails with the counts and the first few faults unless there were none. */
        void expectNoneMoved() const
        {
            EXPECT_EQ (moved, 0) << moved << " values of " << positions << " saved positions came back moved, "
                                 << rewrittenDifferently << " second saves differ; the first:\n"
                                 << faults.joinIntoString ("\n");
            EXPECT_EQ (rewrittenDifferently, 0);
        }

    private:
        void note (const juce::String& fault)
        {
            if (faults.size() < 12)
                faults.add (fault);
        }

        PresetManager& manager;
        ParameterTreeHost& host;
        const juce::File first, second;
        int loads = 0, positions = 0, moved = 0, rewrittenDifferently = 0;
        juce::StringArray faults;
    };
}

TEST_F (PresetManagerTest, FiltersNearHalfHertzLoadBackBitForBit)
{
    // The filters' ranges are skewed, so the float arithmetic to the normalised value
    // and back can move a value by a few ulps; next to a half hertz that changes the
    // whole number the knob shows (102.499969 Hz shows "102Hz", 102.500008 Hz "103Hz").
    // Every half hertz up to 200 Hz, then points spread evenly in octaves to 20 kHz, each
    // approached from a few floats below to a few above, as a drag or a host reaches it.
    std::vector<float> halfHertzPoints;

    for (int hz = 10; hz < 200; ++hz)
        halfHertzPoints.push_back ((float) hz + 0.5f);

    for (int i = 0; i < 160; ++i)
        halfHertzPoints.push_back (std::floor (200.0f * std::pow (100.0f, (float) i / 160.0f)) + 0.5f);

    ASSERT_GE (halfHertzPoints.size(), 300u);
    PresetRoundTrips trips (manager, host);

    for (size_t i = 0; i < halfHertzPoints.size(); ++i)
    {
        const auto highPass = halfHertzPoints[i], lowPass = halfHertzPoints[halfHertzPoints.size() - 1 - i];

        for (int steps = -4; steps <= 4; steps += 2)
        {
            host.setValue ("hpfHz", floatStepsAway (highPass, steps));
            host.setValue ("lpfHz", floatStepsAway (lowPass, steps));
            trips.saveMoveAndLoad ("HPF near " + juce::String (highPass, 1) + " Hz and LPF near "
                                   + juce::String (lowPass, 1) + " Hz, " + juce::String (steps) + " floats away");
        }
    }

    trips.expectNoneMoved();
}

TEST_F (PresetManagerTest, RandomSettingsOfEveryParameterLoadBackBitForBit)
{
    constexpr unsigned seed = 271213;
    constexpr int numPositions = 600;
    std::mt19937 random (seed);
    PresetRoundTrips trips (manager, host);

    for (int n = 0; n < numPositions; ++n)
    {
        for (const auto& spec : kParameterTable)
        {
            // Mostly anywhere, sometimes an end of the range or next to one.
            const auto anywhere = (float) ((double) random() / (double) std::mt19937::max());
            const float normalised[] { anywhere, anywhere, anywhere, 0.0f, 1.0f, std::ldexp (anywhere, -20),
                                       1.0f - std::ldexp (anywhere, -20) };
            host.apvts.getParameter (spec.id)->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised[random() % std::size (normalised)]));
        }

        trips.saveMoveAndLoad ("seed " + juce::String (seed) + ", position " + juce::String (n));
    }

    trips.expectNoneMoved();
}

//==============================================================================
// Faults found in the preset handling, each with the input that showed it.

TEST_F (PresetManagerTest, PresetFilesCannotPullInOtherFiles)
{
    const auto secret = home.home.getChildFile ("secret.txt");
    ASSERT_TRUE (writeBytes (secret, "top-secret-token"));

    const auto file = writePreset ("User/Entity.kiv",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE ZEVRAParamsV1 [ <!ENTITY % p SYSTEM \"" + secret.getFullPathName().toStdString() + "\">"
        " <!ENTITY leak %p; > ]>\n"
        "<ZEVRAParamsV1 note=\"&leak;\">\n"
        "  <PARAM id=\"zevraDrive\" value=\"9.0\"/>\n"
        "</ZEVRAParamsV1>\n");

    // JUCE's file-based reader would copy the other file into the attribute.
    const auto viaFileReader = juce::XmlDocument (file).getDocumentElement();
    ASSERT_NE (viaFileReader, nullptr);
    ASSERT_EQ (viaFileReader->getStringAttribute ("note"), "top-secret-token");

    manager.loadPreset (file);

    EXPECT_FALSE (host.apvts.state.hasProperty ("note"));
    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 5.0f);
    EXPECT_TRUE (rec.loadedNames.isEmpty());
}

TEST_F (PresetManagerTest, OversizedPresetFilesAreRefused)
{
    const std::string param ("  <PARAM id=\"zevraDrive\" value=\"8.0\"/>\n");
    const auto cap = (size_t) PresetManager::maxPresetFileBytes;

    // A comment of n spaces adds n + 8 bytes.
    const auto paddedTo = [&] (size_t total)
    {
        const auto n = total - presetWithParams (param).size() - 8;
        return presetWithParams (param + "<!--" + std::string (n, ' ') + "-->\n");
    };

    // Exactly at the cap it is still read; one byte more and it is not.
    const auto atCap = writePreset ("User/AtCap.kiv", paddedTo (cap));
    ASSERT_EQ (atCap.getSize(), (juce::int64) cap);
    manager.loadPreset (atCap);
    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 8.0f);

    host.setValue ("zevraDrive", 5.0f);
    manager.loadPreset (writePreset ("User/OverCap.kiv", paddedTo (cap + 1)));
    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 5.0f);
    EXPECT_EQ (rec.loadedNames.size(), 1);
}

TEST_F (PresetManagerTest, NonFiniteValuesFallBackToDefaults)
{
    manager.loadPreset (writePreset ("User/NaN.kiv", presetWithParams (
        "  <PARAM id=\"zevraDrive\" value=\"nan\"/>\n"
        "  <PARAM id=\"inputGain\" value=\"-inf\"/>\n"
        "  <PARAM id=\"outputGain\" value=\"7e99999999999\"/>\n"
        "  <PARAM id=\"zevraLevel\" value=\"3.0\"/>\n")));

    EXPECT_FLOAT_EQ (host.value ("zevraDrive"), 5.0f);
    EXPECT_FLOAT_EQ (host.value ("inputGain"), 0.0f);
    EXPECT_FLOAT_EQ (host.value ("outputGain"), 0.0f);
    EXPECT_FLOAT_EQ (host.value ("zevraLevel"), 3.0f);
}

TEST_F (PresetManagerTest, PathsLeadingOutOfThePresetsFolderResolveToNoFile)
{
    const auto outside = home.home.getChildFile ("outside");
    ASSERT_TRUE (writeBytes (outside.getChildFile ("Stolen.kiv"), "x"));

    const juce::String paths[] {
        "/etc/passwd",
        outside.getChildFile ("Stolen").getFullPathName(),
        "../../outside/Stolen",
        "Factory/../../../../outside/Stolen",
        "User/../../../../../../etc/passwd",
        "..\\..\\..\\..\\outside\\Stolen",
    };

    for (const auto& path : paths)
        EXPECT_EQ (manager.resolvePresetFile (path), juce::File()) << "path: " << path;

    // Symlinks inside the folder that lead out of it: a file and a whole folder.
    ASSERT_TRUE (outside.getChildFile ("Stolen.kiv").createSymbolicLink (presetFile ("User/Link.kiv"), true));
    ASSERT_TRUE (outside.createSymbolicLink (presetFile ("User/Elsewhere"), true));

    for (const char* path : { "User/Link", "User/Elsewhere/Stolen" })
        EXPECT_EQ (manager.resolvePresetFile (path), juce::File()) << "path: " << path;

    // A bare name skips the user file that leads out and falls back as usual.
    EXPECT_EQ (manager.resolvePresetFile ("Link"), presetFile ("Link.kiv"));

    // A symlink that stays inside is fine.
    writePreset ("User/Real.kiv", "x");
    ASSERT_TRUE (presetFile ("User/Real.kiv").createSymbolicLink (presetFile ("User/Alias.kiv"), true));
    EXPECT_EQ (manager.resolvePresetFile ("User/Alias"), presetFile ("User/Alias.kiv"));
}

TEST_F (PresetManagerTest, SavingReportsWhetherTheFileWasWritten)
{
    const auto good = presetFile ("User/Good.kiv");
    EXPECT_TRUE (manager.savePreset (good));
    EXPECT_TRUE (good.existsAsFile());

    // A folder in the way (with something in it) cannot be replaced by the file.
    const auto blocked = presetFile ("User/Blocked.kiv");
    ASSERT_TRUE (writeBytes (blocked.getChildFile ("keep.txt"), "x"));
    EXPECT_FALSE (manager.savePreset (blocked));
    EXPECT_TRUE (blocked.getChildFile ("keep.txt").existsAsFile());

    EXPECT_FALSE (manager.savePreset (juce::File()));
}

TEST_F (PresetManagerTest, UserPresetFilesNeedACleanName)
{
    const char* refused[] {
        "", "../../../../../../tmp/evil", "/etc/passwd", "Sub/Name", "a\\b", " Padded", "Trailing.",
        "Two  Spaces", "con", "LPT1.kiv", "Name?",
    };

    for (const char* name : refused)
        EXPECT_EQ (manager.getUserPresetFile (name), juce::File()) << "name: " << name;

    // What the editor passes on, a sanitised name, is always accepted.
    for (const char* typed : { "  My  Preset.KIV ", "a/b:c", "Gain.kiv.kiv" })
    {
        const auto name = sanitisePresetName (typed);
        EXPECT_EQ (manager.getUserPresetFile (name), presetFile ("User/" + name + ".kiv")) << "typed: " << typed;
    }
}

TEST_F (PresetManagerTest, UserPresetNamesLeaveRoomForTheirTemporaryFileName)
{
    // Four bytes each in UTF-8. Linux allows 255 bytes in a name, and every write goes
    // through ".<name>_temp<8 hex digits>.kiv", 18 bytes more than the name.
    const auto guitars = [] (int count)
    {
        return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x1F3B8), count);
    };

    const auto longest = guitars (59);   // 236 + 18 = 254 bytes
    ASSERT_EQ (longest.getNumBytesAsUTF8(), 236u);
    const auto file = manager.getUserPresetFile (longest);
    ASSERT_EQ (file, presetFile ("User/" + longest + ".kiv"));
    EXPECT_TRUE (manager.savePreset (file));
    EXPECT_EQ (manager.findPresetFile ("User/" + longest), file);

    for (const int count : { 60, 62, 64 })
        EXPECT_EQ (manager.getUserPresetFile (guitars (count)), juce::File()) << count << " characters";
}

TEST (PresetManagerSymlinkedConfig, PresetsStillResolveWhenTheConfigFolderIsALink)
{
    // Dotfile managers often make ~/.config a link; only links out of the presets
    // folder itself are refused.
    ScopedTemporaryHome home;
    const auto realConfig = home.home.getChildFile ("dotfiles/config");
    ASSERT_TRUE (realConfig.createDirectory());
    ASSERT_TRUE (realConfig.createSymbolicLink (home.home.getChildFile (".config"), true));

    RecordingPresetManager rec;
    const auto file = rec.manager.resolvePresetFile ("User/Warm");

    EXPECT_EQ (file, home.presetsDir().getChildFile ("User/Warm.kiv"));
    EXPECT_TRUE (rec.manager.savePreset (file));
    EXPECT_TRUE (realConfig.getChildFile ("kivDSP/ZEVRA/Presets/User/Warm.kiv").existsAsFile());
}

TEST (PresetManagerWithoutHome, CreatesNothingAndOffersNoPresets)
{
    for (const char* homeText : { "", "/" })
    {
        const juce::File atRoot[] { juce::File ("/.config/kivDSP"), juce::File ("/kivDSP") };

        for (const auto& f : atRoot)
            if (f.exists())
                GTEST_SKIP() << f.getFullPathName() << " exists already; cannot tell who made it";

        {
            ScopedTemporaryHome noHome (homeText);
            RecordingPresetManager rec;

            EXPECT_EQ (rec.manager.presetsDir, juce::File());
            EXPECT_EQ (rec.manager.factoryDir, juce::File());
            EXPECT_EQ (rec.manager.userDir, juce::File());
            EXPECT_EQ (rec.manager.resolvePresetFile ("Factory/Default"), juce::File());
            EXPECT_EQ (rec.manager.getUserPresetFile ("My Preset"), juce::File());
            EXPECT_FALSE (rec.manager.savePreset (rec.manager.getUserPresetFile ("My Preset")));
            EXPECT_TRUE (rec.loadedNames.isEmpty());
        }

        for (const auto& f : atRoot)
        {
            EXPECT_FALSE (f.exists()) << "HOME=\"" << homeText << "\" made " << f.getFullPathName();
            f.deleteRecursively();
        }
    }
}
