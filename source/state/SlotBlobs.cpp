#include "state/SlotBank.h"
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

void dropNonFiniteParamValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        // The number is stored in place of the text, so the parameter tree never
        // reads the text itself with juce::String::getDoubleValue.
        const auto& value = child.getProperty (valueProperty);
        const auto number = value.isString() ? SafeXml::readNumber (value.toString()) : (double) value;

        if (std::isfinite (number))
            child.setProperty (valueProperty, number, nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    }
}

juce::ValueTree withKnownParamsOnly (const juce::ValueTree& loaded, const juce::ValueTree& live,
                                     juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree result (loaded.getType());
    result.copyPropertiesFrom (loaded, nullptr);

    for (const auto& child : loaded)
        if (child.hasType (paramType) && parameters.getParameter (child.getProperty (idProperty).toString()) != nullptr)
            result.appendChild (child.createCopy(), nullptr);

    for (const auto& child : live)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idProperty);

        if (parameters.getParameter (id.toString()) != nullptr && ! result.getChildWithProperty (idProperty, id).isValid())
            result.appendChild (child.createCopy(), nullptr);
    }

    return result;
}

//==============================================================================
juce::MemoryBlock slotBlobFromTree (juce::ValueTree tree)
{
    stripSlotExclusions (tree);

    juce::MemoryBlock block;

    if (auto xml = tree.createXml())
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
        loaded = withKnownParamsOnly (loaded, live, apvts);
        stripSlotExclusions (loaded);
        dropNonFiniteParamValues (loaded);
        copyParamNode (live, loaded, StateConstants::bypassParameterId);

        apvts.replaceState (loaded);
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
