// Feeds arbitrary bytes to the preset manager as the content of a preset file and
// loads it, as a shared preset would be loaded.
#include "FuzzProcessor.h"

#include "state/PresetManager.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& manager = *fuzzProcessor().getPresetManager();
    const auto file = manager.userDir.getChildFile ("Fuzzed.kiv");

    file.replaceWithData (data, size);
    manager.loadPreset (file);
    return 0;
}
