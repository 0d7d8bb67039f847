#include "state/PresetManager.h"
#include "state/PresetFiles.h"

#include <BinaryData.h>

#include <cstdint>

namespace
{
    /** Set by the first manager of the process that installs; every later one skips
        the install, even when the first one failed. */
    std::atomic<std::uint8_t> factoryInstallFlag { 0 };

    const char* lookUpEmbeddedResource (const char* resourceName, int& sizeInBytes)
    {
        return BinaryData::getNamedResource (resourceName, sizeInBytes);
    }
}

PresetManager::ResourceTable PresetManager::ResourceTable::embedded()
{
    ResourceTable table;
    table.size = BinaryData::namedResourceListSize;
    table.resourceNames = BinaryData::namedResourceList;
    table.originalFilenames = BinaryData::originalFilenames;
    table.getNamedResource = lookUpEmbeddedResource;
    return table;
}

void PresetManager::installFactoryPresets()
{
    // Without a presets folder there is nothing to install into; that is no attempt.
    if (factoryDir == juce::File())
        return;

    std::uint8_t expected = 0;

    if (! factoryInstallFlag.compare_exchange_strong (expected, 1))
        return;

    writeFactoryPresets (ResourceTable::embedded());
}

void PresetManager::writeFactoryPresets (const ResourceTable& resources)
{
    if (factoryDir == juce::File())
        return;

    factoryDir.createDirectory();
    PresetFiles::removeStaleTemporaryFiles (factoryDir, currentTime());
    bool defaultInstalled = false;

    for (int i = 0; i < resources.size; ++i)
    {
        const char* resourceName = resources.resourceNames != nullptr ? resources.resourceNames[i] : nullptr;
        const char* originalName = resources.originalFilenames != nullptr ? resources.originalFilenames[i] : nullptr;

        if (resourceName == nullptr || *resourceName == 0 || originalName == nullptr || *originalName == 0)
            continue;

        const auto fileName = juce::String::fromUTF8 (originalName).fromLastOccurrenceOf ("\\", false, false);

        // Images and fonts stay inside the plug-in.
        if (! fileName.endsWithIgnoreCase (".kiv") || fileName.containsChar ('/'))
            continue;

        int size = 0;
        const char* data = resources.getNamedResource != nullptr ? resources.getNamedResource (resourceName, size)
                                                                 : nullptr;

        if (data == nullptr || size <= 0)
            continue;

        // Factory presets are overwritten in every process, edited or not. The "./"
        // keeps a leading "~" from being read as a home folder.
        const auto target = factoryDir.getChildFile ("./" + fileName);

        if (PresetFiles::replaceFileAtomically (target, data, (size_t) size)
             && target.existsAsFile() && target.getSize() > 0
             && fileName.equalsIgnoreCase ("Default.kiv"))
            defaultInstalled = true;
    }

    const auto defaultFile = factoryDir.getChildFile ("Default.kiv");

    if (! defaultInstalled || ! defaultFile.existsAsFile() || defaultFile.getSize() <= 0)
        savePreset (defaultFile);
}
