#pragma once

#include "plugin/PluginProcessor.h"
#include "state/HostChunk.h"
#include "common/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** One processor for the whole fuzzing run, created with JUCE initialised and with
    HOME pointing at a scratch folder of this process's own, so the preset folders never
    touch a real one, nor another's: libFuzzer's workers (-jobs, -workers, -fork) are
    processes this one starts, and each makes its own. The folder is made in the temporary
    folder (TMPDIR): the fuzz stage of scripts/test.sh points that at a folder of its own,
    which it removes at the end.
    The JUCE runtime and the processor are never destroyed: destroying them from static
    destructors runs JUCE's shutdown after its own shutdown list is gone. */
inline PedalsZevraAudioProcessor& fuzzProcessor()
{
    static const zevra_test::ScopedScratchHome home ("zevra-fuzz-home", true,
                                                     zevra_test::ScopedScratchHome::ParentsHome::notShared);
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = []
    {
        auto* p = new PedalsZevraAudioProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();

    juce::ignoreUnused (juceRuntime, home);
    return *processor;
}

/** Whatever state the input left the processor in, what it writes must read back: both
    slots can still be copied (their blobs pass the blob checks) and the host chunk
    decodes. Anything else is a crash for the fuzzer to report. */
inline void requireWhatTheProcessorWritesToReadBack (PedalsZevraAudioProcessor& processor)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        juce::MemoryBlock blob;

        if (! processor.getSlotState (slot, blob))
            abort();
    }

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    HostChunkState read;

    if (! HostChunkCodec::decode (chunk.getData(), chunk.getSize(), read))
        abort();
}
