#pragma once

#include <cstddef>

/** Names and limits of the saved state, shared by the slots, the host chunk and the
    preset files. */
namespace StateConstants
{
    /** Type of the parameter tree's state, root of slot blobs and preset files. */
    inline constexpr const char* liveStateType = "ZEVRAParamsV1";

    /** Root element of the host chunk. */
    inline constexpr const char* chunkRootTag = "ZEVRAStateV1";

    /** The preset a slot names when it names none. */
    inline constexpr const char* defaultPresetPath = "Factory/Default";

    /** The one parameter that never travels with a slot: selecting, copying, pasting or
        restoring a slot keeps whatever bypass is live. */
    inline constexpr const char* bypassParameterId = "bypassOn";

    /** A slot blob is usable from 1 byte up to this size. */
    inline constexpr size_t maxBlobBytes = 1048576;

    /** A host chunk is read from 1 byte up to this size. */
    inline constexpr size_t maxChunkBytes = 4194304;

    /** A slot's text in the chunk is decoded only up to this many characters. */
    inline constexpr int maxSlotTextChars = 2097152;

    /** The longest preset path a slot holds, in bytes of UTF-8: Linux's PATH_MAX, so no
        longer path names a file. */
    inline constexpr int maxPresetPathBytes = 4096;

    /** How many times the host chunk writes preset paths: each slot's in a root
        attribute and again in its PRESET_META element. */
    inline constexpr int presetPathsPerChunk = 4;
}
