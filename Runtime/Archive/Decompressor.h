// Block decoders of the archive format, one object per compression type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual int GetCompressionType() const = 0;
    // One complete block.  In: the sizes of source and destination; out: the
    // bytes consumed and produced.
    virtual bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) = 0;
    // Makes or resets a stream state.  maxOutput, when not 0, is the most
    // the stream will ever produce: a decoder may size its window by it
    // rather than by what the stream's own properties ask for.
    virtual bool CreateStreamState(void*& state, uint64_t maxOutput = 0) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    // Continues a stream; finish: the destination reaches the stream's end.
    // On a decoder error (false) the sizes still tell how far it got.
    virtual bool DecompressStream(void* state, const void* source, size_t& sourceSize, void* destination, size_t& destinationSize, bool finish) = 0;
};

// 0 gives null silently; 1 LZMA; 2 and 3 LZ4; anything else logs
// "Decompressing this format (%d) is not supported on this platform." and
// gives null.
IDecompressor* CreateDecompressor(int type, MemLabelId label);
void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label);
