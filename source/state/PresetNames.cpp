#include "state/PresetNames.h"

namespace
{
    bool isForbiddenInFileName (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || juce::String ("/\\:*?\"<>|").containsChar (c);
    }

    bool isReservedDeviceName (const juce::String& name)
    {
        // Windows reserves these names whatever extension follows them.
        const auto stem = name.toUpperCase().upToFirstOccurrenceOf (".", false, false);

        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        return stem.length() == 4
            && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
            && stem[3] >= '1' && stem[3] <= '9';
    }
}

juce::String sanitisePresetName (const juce::String& typedName)
{
    auto text = typedName.trim();

    if (text.endsWithIgnoreCase (".kiv"))
        text = text.dropLastCharacters (4).trim();

    juce::String cleaned;
    cleaned.preallocateBytes (text.getNumBytesAsUTF8());
    bool lastWasSpace = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (isForbiddenInFileName (c))
            c = ' ';

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            if (! lastWasSpace)
                cleaned << ' ';

            lastWasSpace = true;
        }
        else
        {
            cleaned << juce::String::charToString (c);
            lastWasSpace = false;
        }
    }

    cleaned = cleaned.trim();

    // A name beginning with "." would make a hidden file, which the preset list
    // never shows. Refused like a device name rather than altered: what is left of
    // ".kiv.kiv" or "...Lead" after the dots is not what the user meant either.
    if (cleaned.startsWithChar ('.'))
        return {};

    // Windows silently drops trailing dots and spaces, which would make two names
    // share one file.
    for (;;)
    {
        if (cleaned.isEmpty())
            return {};

        const auto last = cleaned.getLastCharacter();

        if (last != '.' && last != ' ')
            break;

        cleaned = cleaned.dropLastCharacters (1).trimEnd();
    }

    if (cleaned.length() > kMaxPresetNameLength)
        cleaned = cleaned.substring (0, kMaxPresetNameLength).trimEnd();

    if (cleaned.isEmpty() || isReservedDeviceName (cleaned))
        return {};

    return cleaned;
}

bool isSanitisedPresetName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    // The sanitiser takes one ".kiv" off the end before it cleans the rest, so this
    // checks the cleaning rules on the name exactly as it stands.
    if (sanitisePresetName (name + ".kiv") == name)
        return true;

    // A name at the length limit may have been cut just after a "."; anything
    // appended is cut off again at the same place.
    return name.length() == kMaxPresetNameLength && sanitisePresetName (name + "x") == name;
}
