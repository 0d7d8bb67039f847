/*
 * Checks how typed preset names are turned into file names and which names count as already clean.
 * One table of typed names and their expected results feeds two tests: one checks that
 * sanitisePresetName gives each expected result, the other checks that isSanitisedPresetName
 * accepts each non-empty result. A third test lists names the checker refuses, and two sanitiser
 * results that a second pass would change but that are still accepted.
 */
#include <gtest/gtest.h>

#include "state/PresetNames.h"

namespace
{
    // One row of the table: the text as typed and what the sanitiser must return; an empty
    // expected string means nothing usable was left.
    struct NameCase
    {
        juce::String typed;
        juce::String expected;
    };

    // Builds a run of one repeated character, used for the length-limit rows; with 0xe9 each
    // character takes two UTF-8 bytes.
    juce::String letters (int count, juce::juce_wchar letter = 'a')
    {
        return juce::String::repeatedString (juce::String::charToString (letter), count);
    }

    // Returns a fresh vector on each call so both tests walk the same rows.
    std::vector<NameCase> nameCases()
    {
        return {
            // trimming, the extension in any case, whitespace runs
            { "  My  Preset.KIV ",                 "My Preset" },
            { "  a  .kiv",                         "a" },
            { "x.kiv.kiv",                         "x.kiv" },
            { "a\tb",                              "a b" },
            { "a \r\n b",                          "a b" },
            // characters Windows forbids in file names, and control characters
            { "a/b:c*d",                           "a b c d" },
            { "a\\b?c\"d<e>f|g",                   "a b c d e f g" },
            { juce::String ("a") + juce::String::charToString (1) + "b",   "a b" },
            { juce::String ("a") + juce::String::charToString (0x7f) + "b",
              juce::String ("a") + juce::String::charToString (0x7f) + "b" },
            // trailing dots and spaces
            { "Name...",                           "Name" },
            { "Name. . .",                         "Name" },
            // a leading dot would make a hidden file, which the preset list never shows
            { "...Lead",                           "" },
            { " .Lead ",                           "" },
            { ". Lead",                            "" },
            { ".kiv.kiv",                          "" },
            { "Lead.hidden",                       "Lead.hidden" },
            // nothing usable left
            { "",                                  "" },
            { "   ",                               "" },
            { "...",                               "" },
            { ".kiv",                              "" },
            { "/:*?\"<>|",                         "" },
            // Windows device names, with or without an extension
            { "con",                               "" },
            { "Nul.txt",                           "" },
            { "COM1",                              "" },
            { "lpt9.backup",                       "" },
            { "PRN",                               "" },
            { "aux.kiv",                           "" },
            { "COM0",                              "COM0" },
            { "COM10",                             "COM10" },
            { "CONSOLE",                           "CONSOLE" },
            { "AUX1",                              "AUX1" },
            // the 64-character limit
            { letters (70),                        letters (64) },
            { letters (63) + "." + letters (10),   letters (63) + "." },
            { letters (63) + " xyz",               letters (63) },
            { letters (64, 0xe9) + "x",            letters (64, 0xe9) },
            // the user's letter case and non-ASCII letters stay
            { juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e Warm"), juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e Warm") },
        };
    }
}

// The failure message quotes the typed text so that invisible characters such as tabs or control
// codes can be traced to their row.
TEST (PresetNameRules, SanitisesTypedNames)
{
    for (const auto& c : nameCases())
        EXPECT_EQ (sanitisePresetName (c.typed), c.expected) << "typed: \"" << c.typed << "\"";
}

TEST (PresetNameRules, EverySanitisedNameIsAcceptedAsItStands)
{
    for (const auto& c : nameCases())
    {
        // Rows with an empty result are skipped because the empty name is on the refused list in
        // the next test.
        if (c.expected.isNotEmpty())
        {
            EXPECT_TRUE (isSanitisedPresetName (c.expected)) << "name: \"" << c.expected << "\"";
        }
    }
}

// Each refused name is something the sanitiser would trim, merge, strip or shorten, so accepting
// it would let a name through that the editor never produces.
TEST (PresetNameRules, NamesTheRulesWouldChangeAreRefused)
{
    const juce::String refused[] {
        "", " My Preset", "My Preset ", "My  Preset", "Name.", "a/b", "../x",
        "..\\x", "a\tb", "con", "COM1.txt", letters (65), letters (63) + ". ", ".Lead", ".a.kiv",
    };

    for (const auto& name : refused)
        EXPECT_FALSE (isSanitisedPresetName (name)) << "name: \"" << name << "\"";

    // Two sanitiser results that a second pass would change are still names it produces.
    EXPECT_TRUE (isSanitisedPresetName ("a.kiv"));
    // This is the result for letters (63) + "." + letters (10): the cut to 64 characters leaves
    // the dot at the end, and the trailing dot is not stripped after the cut.
    EXPECT_TRUE (isSanitisedPresetName (letters (63) + "."));
}
