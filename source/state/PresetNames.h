#pragma once

#include <juce_core/juce_core.h>

/** Maximum length of a preset name, in characters. */
constexpr int kMaxPresetNameLength = 64;

/**
    Turns what the user typed as a preset name into a name that is safe as a file
    name in the User preset folder on every platform we ship on (Windows being
    the strictest), or into an empty string when nothing usable remains.

    A trailing ".kiv" is dropped, control characters and / \ : * ? " < > | become
    spaces, whitespace runs collapse to one space, trailing dots and spaces go, the
    result is cut to 64 characters, and names beginning with "." (a hidden file) and
    Windows device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
    extension) are refused.
*/
juce::String sanitisePresetName (const juce::String& typedName);

/**
    True when the name is one that sanitisePresetName can produce, i.e. safe to use
    as a file name as it stands. Most such names come back unchanged from the
    sanitiser, but not all: "a.kiv" (made from "a.kiv.kiv") would lose its
    extension-like ending again, and a 64-character name cut right after a "."
    would lose that dot.
*/
bool isSanitisedPresetName (const juce::String& name);
