#include "state/HostChunk.h"
#include "state/NumberText.h"
#include "state/SafeXml.h"
#include "state/SlotHelpers.h"

#include <cstring>

namespace
{
    const char* const slotTags[2] = { "SLOT_A", "SLOT_B" };
    const char* const stateTags[2] = { "STATE_A", "STATE_B" };
    const char* const rootPathAttributes[2] = { "slotPresetA", "slotPresetB" };

    /** First child whose tag matches, letter case ignored (getChildByName asserts on a case mismatch). */
    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    float readBaselineValue (const juce::String& text) noexcept
    {
        return (float) SafeXml::readNumber (text);
    }

    /** The value with seven decimals, or as many more as it takes to read back with the
        very same bits: seven do not bring every float back, and a baseline that moved
        across a display step would show a clean slot as modified. Values too small for
        any fixed-point text JUCE reads back take the shortest exponent form that does. */
    juce::String baselineValueText (float value)
    {
        const auto readsBack = [value] (const juce::String& text)
        {
            const auto read = readBaselineValue (text);
            return std::memcmp (&read, &value, sizeof (float)) == 0;
        };

        constexpr int fewestDecimals = 7, mostDecimals = 40;

        for (int decimals = fewestDecimals; decimals <= mostDecimals; ++decimals)
            if (auto text = NumberText::formatted ((double) value, std::chars_format::fixed, decimals); readsBack (text))
                return text;

        juce::String text;

        for (int digits = 9; digits <= 17; ++digits)
        {
            text = NumberText::formatted ((double) value, std::chars_format::general, digits);

            if (readsBack (text))
                break;
        }

        return text;
    }

    /** The values joined by ",": written without the locale (see NumberText), as a
        decimal comma would split one value in two. */
    juce::String baselineText (const float (&values)[kNumTrackedParameters])
    {
        juce::String text;

        for (int i = 0; i < kNumTrackedParameters; ++i)
        {
            if (i > 0)
                text << ",";

            text << baselineValueText (values[i]);
        }

        return text;
    }

    /** The path, when every reader can take it back; the default otherwise. */
    juce::String writablePath (const juce::String& path)
    {
        return isWritablePresetPath (path) ? path : juce::String (StateConstants::defaultPresetPath);
    }

    /** Splits at every ",", keeping empty pieces; stops counting once past what can be used. */
    juce::StringArray splitBaseline (const juce::String& text)
    {
        juce::StringArray pieces;
        int start = 0;

        for (;;)
        {
            const auto comma = text.indexOfChar (start, ',');
            pieces.add (text.substring (start, comma < 0 ? text.length() : comma));

            if (comma < 0 || pieces.size() > kNumTrackedParameters)
                return pieces;

            start = comma + 1;
        }
    }

    bool readWantedSlotIsA (const juce::XmlElement& root)
    {
        if (! root.hasAttribute ("isStateA"))
            return true;

        const auto first = *root.getStringAttribute ("isStateA").getCharPointer().findEndOfWhitespace();
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    /** The slot's text decoded, or an empty block when the text is missing or unusable. */
    juce::MemoryBlock decodeSlotText (const juce::XmlElement* element)
    {
        juce::MemoryBlock block;

        if (element == nullptr)
            return block;

        const auto text = element->getAllSubText().trim();

        if (text.isEmpty() || text.length() > StateConstants::maxSlotTextChars
             || ! SafeXml::decodeMemoryBlockText (text, block, StateConstants::maxBlobBytes))
            block.reset();

        return block;
    }

    void readSlotMeta (const juce::XmlElement& element, const juce::String& rootPath, HostChunkSlotMeta& meta)
    {
        meta.present = true;
        meta.presetPath = element.hasAttribute ("presetPath") ? element.getStringAttribute ("presetPath") : rootPath;
        meta.dirtyMask = readLeadingInteger (element.getStringAttribute ("dirtyMask"));

        const auto pieces = splitBaseline (element.getStringAttribute ("baseline"));
        meta.baselineRead = pieces.size() == kNumTrackedParameters;

        if (! meta.baselineRead)
            return;

        for (int i = 0; i < kNumTrackedParameters; ++i)
            meta.baseline[i] = readBaselineValue (pieces[i]);

        // A slot that was never compared is written with placeholder values and
        // "baselineValid" 0; taking those as a real baseline would show it modified.
        meta.baselineValid = ! (element.hasAttribute ("baselineValid")
                                && readLeadingInteger (element.getStringAttribute ("baselineValid")) == 0);
    }
}

//==============================================================================
void HostChunkCodec::encode (const HostChunkState& state, juce::MemoryBlock& destination)
{
    juce::XmlElement root (StateConstants::chunkRootTag);
    root.setAttribute ("isStateA", state.isStateA ? "1" : "0");
    root.setAttribute ("uiShortcutsEnabled", state.uiShortcutsEnabled ? "1" : "0");
    root.setAttribute ("globalBypassOn", state.globalBypass != 0 ? "1" : "0");

    for (int slot = 0; slot < 2; ++slot)
        root.setAttribute (rootPathAttributes[slot], writablePath (state.slotPreset[slot]));

    auto* meta = root.createNewChildElement ("PRESET_META");

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& slotMeta = state.slotMeta[slot];
        auto* element = meta->createNewChildElement (slotTags[slot]);
        element->setAttribute ("presetPath", writablePath (slotMeta.presetPath));
        element->setAttribute ("dirtyMask", juce::String (slotMeta.dirtyMask));
        element->setAttribute ("baseline", baselineText (slotMeta.baseline));
        element->setAttribute ("baselineValid", slotMeta.baselineValid ? "1" : "0");
    }

    for (int slot = 0; slot < 2; ++slot)
        root.createNewChildElement (stateTags[slot])->addTextElement (state.slotState[slot].toBase64Encoding());

    root.setAttribute ("pluginVersion", ZEVRA_VERSION_STRING);

    juce::AudioProcessor::copyXmlToBinary (root, destination);
}

bool HostChunkCodec::decode (const void* data, size_t sizeInBytes, HostChunkState& state)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > StateConstants::maxChunkBytes)
        return false;

    const auto root = SafeXml::getXmlFromBinary (data, sizeInBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (StateConstants::chunkRootTag))
        return false;

    HostChunkState read;
    read.globalBypass = readLeadingInteger (root->getStringAttribute ("globalBypassOn"));

    for (int slot = 0; slot < 2; ++slot)
        read.slotPreset[slot] = root->getStringAttribute (rootPathAttributes[slot], StateConstants::defaultPresetPath);

    read.uiShortcutsEnabled = ! root->hasAttribute ("uiShortcutsEnabled")
                              || readLeadingInteger (root->getStringAttribute ("uiShortcutsEnabled")) != 0;

    if (auto* meta = findChildIgnoringCase (*root, "PRESET_META"))
    {
        read.hasPresetMeta = true;

        for (int slot = 0; slot < 2; ++slot)
            if (auto* element = findChildIgnoringCase (*meta, slotTags[slot]))
                readSlotMeta (*element, read.slotPreset[slot], read.slotMeta[slot]);
    }

    for (int slot = 0; slot < 2; ++slot)
        read.slotState[slot] = decodeSlotText (findChildIgnoringCase (*root, stateTags[slot]));

    read.isStateA = readWantedSlotIsA (*root);

    state = std::move (read);
    return true;
}
