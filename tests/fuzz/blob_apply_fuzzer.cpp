// Feeds arbitrary bytes to the slot blob checks and the blob apply steps, and stores
// them into the inactive slot as a paste would; both slots and the host chunk must
// still read back afterwards.
#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzProcessor();
    const juce::MemoryBlock blob (data, size);

    processor.isCompatibleStateBlob (blob);
    processor.applyStateBlob (blob);
    processor.storeSlotState (processor.isSlotALive() ? 1 : 0, blob);
    requireWhatTheProcessorWritesToReadBack (processor);
    return 0;
}
