// Feeds arbitrary bytes to the preset manager as the content of a preset file and
// loads it, as a shared preset would be loaded; both slots and the host chunk must
// still read back afterwards.
#include "FuzzProcessor.h"

#include "state/PresetManager.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& manager = *fuzzProcessor().getPresetManager();
    const auto file = manager.userDir.getChildFile ("Fuzzed.kiv");

    // Written with stdio: JUCE's file streams sync every file to disk, which would
    // make the disk, not the loading, the measure of the run.
    if (auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb"))
    {
        std::fwrite (data, 1, size, out);
        std::fclose (out);
    }

    manager.loadPreset (file);
    requireWhatTheProcessorWritesToReadBack (fuzzProcessor());
    return 0;
}
