// Feeds arbitrary bytes to the host chunk reader, then writes the chunk back and
// reads that too: neither may crash, leak, throw or run out of memory.
#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzProcessor();
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) 0x7fffffff));

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    return 0;
}
