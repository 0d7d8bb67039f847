/*
 * Checks the generated BinaryData tables against a hand-kept list of twenty resources, in order,
 * both as identifiers and original filenames. It also checks that name lookup accepts only exact
 * identifiers. The ten factory presets must match factoryPresetTable byte for byte, and each font
 * must have its expected size and a TrueType header. The full-list test is skipped while any image
 * file is absent from the source tree.
 */
#include "PresetTestSupport.h"

#include <BinaryData.h>

using namespace presets_test;

namespace
{
    // Pairs a generated identifier with the original filename it came from.
    struct ResourceEntry
    {
        const char* resourceName;
        const char* fileName;
    };

    /** Every embedded resource in the order of the generated lists. */
    const std::vector<ResourceEntry> allResources {
        { "_808_On_Fire_kiv",              "808 On Fire.kiv" },
        { "Bass_Madness_kiv",              "Bass Madness.kiv" },
        { "Classic_Pedal_Saturation_kiv",  "Classic Pedal Saturation.kiv" },
        { "Crunchy_Drum_Rooms_kiv",        "Crunchy Drum Rooms.kiv" },
        { "Default_kiv",                   "Default.kiv" },
        { "Grindy_Pedal_kiv",              "Grindy Pedal.kiv" },
        { "Kick_Slammer_kiv",              "Kick Slammer.kiv" },
        { "Natural_Crunch_kiv",            "Natural Crunch.kiv" },
        { "Slight_Push_kiv",               "Slight Push.kiv" },
        { "Spitty_Pedal_kiv",              "Spitty Pedal.kiv" },
        { "ELE_PEDALS_OD_LED_png",         "ELE_PEDALS_OD_LED.png" },
        { "JostBlack_ttf",                 "JostBlack.ttf" },
        { "KON_PEDALS_CMP_TOGGLE_png",     "KON_PEDALS_CMP_TOGGLE.png" },
        { "KON_PEDALS_OD_KNOB_png",        "KON_PEDALS_OD_KNOB.png" },
        { "KON_PEDALS_OD_SWITCH_png",      "KON_PEDALS_OD_SWITCH.png" },
        { "MontserratBold_ttf",            "MontserratBold.ttf" },
        { "MontserratLight_ttf",           "MontserratLight.ttf" },
        { "MontserratMedium_ttf",          "MontserratMedium.ttf" },
        { "PEDALS_BG_png",                 "PEDALS_BG.png" },
        { "PEDALS_WHITE_KNOB_png",         "PEDALS_WHITE_KNOB.png" },
    };

    // Only a lower-case ".png" suffix counts as an image, since endsWith compares
    // case-sensitively.
    bool isImage (const char* fileName)
    {
        return juce::String (fileName).endsWith (".png");
    }

    // Filters on originalFilenames even when list is namedResourceList, so both lists drop the
    // same indices and stay aligned.
    std::vector<std::string> generatedList (const char* const* list, bool includeImages)
    {
        std::vector<std::string> names;

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (includeImages || ! isImage (BinaryData::originalFilenames[i]))
                names.push_back (list[i]);

        return names;
    }

    // Applies the same image filter to the hand-kept table, so it can be compared entry for entry
    // with generatedList.
    std::vector<std::string> expectedList (bool resourceNames, bool includeImages)
    {
        std::vector<std::string> names;

        for (const auto& r : allResources)
            if (includeImages || ! isImage (r.fileName))
                names.push_back (resourceNames ? r.resourceName : r.fileName);

        return names;
    }
}

TEST (EmbeddedResources, PresetsAndFontsAreListedInOrder)
{
    // Images are left out here, so this holds even when the image files are not yet in the build.
    EXPECT_EQ (generatedList (BinaryData::namedResourceList, false), expectedList (true, false));
    EXPECT_EQ (generatedList (BinaryData::originalFilenames, false), expectedList (false, false));
}

TEST (EmbeddedResources, AllTwentyResourcesAreListedInOrder)
{
    // ZEVRA_SOURCE_DIR is taken as the source root; one missing image skips the whole test.
    const auto imageFolder = juce::File (ZEVRA_SOURCE_DIR).getChildFile ("source/resources/images");

    for (const auto& r : allResources)
        if (isImage (r.fileName) && ! imageFolder.getChildFile (r.fileName).existsAsFile())
            GTEST_SKIP() << r.fileName << " is not in source/resources/images yet";

    // The count is asserted first so a mismatch stops the test before the list comparisons.
    ASSERT_EQ (BinaryData::namedResourceListSize, 20);
    EXPECT_EQ (generatedList (BinaryData::namedResourceList, true), expectedList (true, true));
    EXPECT_EQ (generatedList (BinaryData::originalFilenames, true), expectedList (false, true));
}

TEST (EmbeddedResources, LookupByNameFindsOnlyExactNames)
{
    // Starting at -1 shows that the lookup really writes the size.
    int size = -1;
    EXPECT_NE (BinaryData::getNamedResource ("Default_kiv", size), nullptr);
    EXPECT_EQ (size, 625);

    // Built at run time, so the lookup cannot be matching the literal's address.
    const juce::String name ("Kick_Slammer_kiv");
    size = -1;
    EXPECT_NE (BinaryData::getNamedResource (name.toRawUTF8(), size), nullptr);
    EXPECT_EQ (size, 651);

    // Wrong case, the original filename, a trailing space, an empty string and null must each give
    // nullptr and set size to 0.
    for (const char* unknown : { "default_kiv", "Default.kiv", "Default_kiv ", "", (const char*) nullptr })
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr) << (unknown != nullptr ? unknown : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, FactoryPresetsAreStoredByteForByte)
{
    // The loop relies on the first ten entries of allResources being the presets in
    // factoryPresetTable's order; the filename check below catches any drift.
    ASSERT_EQ (factoryPresetTable().size(), 10u);

    for (size_t i = 0; i < factoryPresetTable().size(); ++i)
    {
        const auto& preset = factoryPresetTable()[i];
        const auto& resource = allResources[i];
        ASSERT_EQ (juce::String (resource.fileName), juce::String (preset.name) + ".kiv");

        int size = 0;
        const char* data = BinaryData::getNamedResource (resource.resourceName, size);

        ASSERT_NE (data, nullptr) << resource.resourceName;
        EXPECT_EQ (size, preset.bytes) << preset.name;
        // Building the string with an explicit length compares every embedded byte, including any
        // zero bytes.
        EXPECT_EQ (std::string (data, (size_t) size), factoryPresetText (preset)) << preset.name;
    }
}

TEST (EmbeddedResources, FontsAreThePublishedFiles)
{
    const std::pair<const char*, int> fonts[] {
        { "JostBlack_ttf", 61692 },
        { "MontserratBold_ttf", 335788 },
        { "MontserratLight_ttf", 330888 },
        { "MontserratMedium_ttf", 330872 },
    };

    for (const auto& [name, expectedSize] : fonts)
    {
        int size = 0;
        // The resource is read as unsigned bytes so bigEndianInt can assemble the first four
        // bytes.
        const auto* data = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource (name, size));

        ASSERT_NE (data, nullptr) << name;
        EXPECT_EQ (size, expectedSize) << name;
        // TrueType outlines: the sfnt version 1.0.
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (data), 0x00010000u) << name;
    }
}
