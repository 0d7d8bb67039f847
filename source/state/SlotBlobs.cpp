#include "state/SlotBank.h"
#include "state/NumberText.h"
#include "state/SafeXml.h"
#include "state/SlotHelpers.h"

#include <cmath>

namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");
    const juce::Identifier liveStateType (StateConstants::liveStateType);
}

//==============================================================================
void removeParamNode (juce::ValueTree& tree, const juce::String& parameterId)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.hasType (paramType) && child.getProperty (idProperty).toString() == parameterId)
            tree.removeChild (i, nullptr);
    }
}

void stripSlotExclusions (juce::ValueTree& tree)
{
    for (auto* name : { "isStateA", "presetName" })
        if (tree.hasProperty (name))
            tree.removeProperty (name, nullptr);

    removeParamNode (tree, StateConstants::bypassParameterId);
}

bool copyParamNode (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& parameterId)
{
    removeParamNode (target, parameterId);

    for (const auto& child : source)
    {
        if (child.hasType (paramType) && child.getProperty (idProperty).toString() == parameterId)
        {
            target.appendChild (child.createCopy(), nullptr);
            return true;
        }
    }

    return false;
}

void resetParamsToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (child.hasType (paramType))
        {
            if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            {
                const auto& range = parameter->getNormalisableRange();
                const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
                child.setProperty (valueProperty, (double) range.snapToLegalValue (range.convertFrom0to1 (normalised)), nullptr);
            }
        }

        resetParamsToDefaults (child, parameters);
    }
}

juce::ValueTree knownParametersOnly (const juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree result (loaded.getType());

    for (const auto& child : loaded)
    {
        // Identifiers compare exactly: "param" is not "PARAM".
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        if (parameters.getParameter (id) == nullptr || result.getChildWithProperty (idProperty, id).isValid())
            continue;

        juce::ValueTree param (paramType);
        param.setProperty (idProperty, id, nullptr);

        if (child.hasProperty (valueProperty))
        {
            // The number is stored in place of the text, so the parameter tree never
            // reads the text itself with juce::String::getDoubleValue.
            const auto& value = child.getProperty (valueProperty);
            const auto number = value.isString() ? SafeXml::readNumber (value.toString()) : (double) value;

            if (std::isfinite (number))
                param.setProperty (valueProperty, number, nullptr);
        }

        result.appendChild (param, nullptr);
    }

    return result;
}

void keepUnmentionedParameters (juce::ValueTree& tree, const juce::ValueTree& live)
{
    for (const auto& param : live)
        if (param.hasType (paramType) && ! tree.getChildWithProperty (idProperty, param.getProperty (idProperty)).isValid())
            tree.appendChild (param.createCopy(), nullptr);
}

bool isWritablePresetPath (const juce::String& path) noexcept
{
    if (path.getNumBytesAsUTF8() > (size_t) StateConstants::maxPresetPathBytes)
        return false;

    for (auto p = path.getCharPointer(); ! p.isEmpty();)
        if ((juce::uint32) p.getAndAdvance() > 0x10ffff)
            return false;

    return true;
}

namespace
{
    /** Sets each parameter whose value did not land exactly where the applied tree put it.

        The parameter tree sets a value through its normalised form, and on a skewed range
        the float arithmetic there and back can move it by an ulp or two. So the normalised
        values next to the first guess are tried until one lands on the value itself; a
        value no normalised value reaches (one off the parameter's grid) keeps the nearest
        one the parameter tree found. */
    void landOnExactValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& applied)
    {
        constexpr int mostStepsEachWay = 16;

        for (const auto& child : applied)
        {
            if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
                continue;

            const auto id = child.getProperty (idProperty).toString();
            auto* parameter = parameters.getParameter (id);
            auto* raw = parameters.getRawParameterValue (id);
            const auto target = (float) (double) child.getProperty (valueProperty);

            if (parameter == nullptr || raw == nullptr || raw->load() == target)
                continue;

            // What the raw value becomes when the parameter is set to a normalised value.
            const auto landsOn = [parameter] (float normalised)
            {
                return parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised)));
            };

            auto below = parameter->convertTo0to1 (target), above = below;

            for (int step = 0; step < mostStepsEachWay; ++step)
            {
                below = std::nextafter (below, 0.0f);
                above = std::nextafter (above, 1.0f);

                const auto candidate = landsOn (below) == target ? below : (landsOn (above) == target ? above : -1.0f);

                if (candidate >= 0.0f)
                {
                    parameter->setValueNotifyingHost (candidate);
                    break;
                }
            }
        }
    }
}

void replaceStateOnExactValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree)
{
    // The parameter tree writes the values it landed on back into the tree it was
    // handed, so what was asked for is kept apart.
    const auto wanted = tree.createCopy();
    parameters.replaceState (tree);
    landOnExactValues (parameters, wanted);
}

//==============================================================================
juce::MemoryBlock slotBlobFromTree (juce::ValueTree tree)
{
    stripSlotExclusions (tree);

    juce::MemoryBlock block;

    if (auto xml = NumberText::createXml (tree))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    if (block.isEmpty())
        block.reset();

    return block;
}

void SlotBank::captureLiveState (juce::MemoryBlock& destination)
{
    auto blob = slotBlobFromTree (apvts.copyState());
    destination.swapWith (blob);
}

juce::ValueTree SlotBank::parseStateBlob (const juce::MemoryBlock& blob) const
{
    if (blob.getSize() == 0 || blob.getSize() > StateConstants::maxBlobBytes)
        return {};

    auto xml = SafeXml::getXmlFromBinary (blob.getData(), blob.getSize());

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    // Identifiers compare exactly, letter case included.
    if (! tree.isValid() || tree.getType() != liveStateType)
        return {};

    return tree;
}

bool SlotBank::isCompatibleStateBlob (const juce::MemoryBlock& blob) const
{
    return parseStateBlob (blob).isValid();
}

bool SlotBank::runBlobApplySteps (const juce::MemoryBlock& blob)
{
    {
        // Audio passes through and the tracking listener stays quiet while the tree
        // is replaced; the guard also clears the flag if anything below throws.
        const ScopedLoadingFlag loading (isLoadingState);

        auto loaded = parseStateBlob (blob);

        if (! loaded.isValid())
            return false;

        const auto live = apvts.copyState();
        loaded = knownParametersOnly (loaded, apvts);
        stripSlotExclusions (loaded);
        keepUnmentionedParameters (loaded, live);
        copyParamNode (live, loaded, StateConstants::bypassParameterId);
        replaceStateOnExactValues (apvts, loaded);
    }

    trackingDeadlineMs.store (0, std::memory_order_relaxed);
    return true;
}

bool SlotBank::applyStateBlob (const juce::MemoryBlock& blob)
{
    if (! runBlobApplySteps (blob))
        return false;

    stateGeneration.fetch_add (1);
    raiseStateChanged();
    return true;
}
