// Feeds arbitrary bytes to the host chunk decoder, then encodes what it read and decodes
// that too: neither may crash, leak, throw or run out of memory, and a chunk the codec
// wrote must always read back.
#include "state/HostChunk.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    HostChunkState state;

    if (! HostChunkCodec::decode (data, size, state))
        return 0;

    juce::MemoryBlock chunk;
    HostChunkCodec::encode (state, chunk);

    HostChunkState reread;

    if (! HostChunkCodec::decode (chunk.getData(), chunk.getSize(), reread))
        abort();

    return 0;
}
