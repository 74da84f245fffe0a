#include "Runtime/Archive/Decompressor.h"

#include <lz4.h>
#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
constexpr uint64_t kMaxLzmaStreamDictionary = 64u << 20;

void* LzmaAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : ZERUZ_MALLOC_ALIGNED(kMemFile, size, 16);
}

void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        ZERUZ_FREE(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialised;
    bool allocated;
    uint64_t maxOutput;
    Byte props[LZMA_PROPS_SIZE];
    unsigned propsHave;
};

class LzmaDecompressor : public IDecompressor
{
public:
    int GetCompressionType() const override { return 1; }

    bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) override
    {
        if (sourceSize < LZMA_PROPS_SIZE)
            return false;
        const Byte* src = static_cast<const Byte*>(source);
        SizeT inLength = sourceSize - LZMA_PROPS_SIZE;
        SizeT outLength = destinationSize;
        ELzmaStatus status;
        // The destination is the whole dictionary here, so no allocation
        // follows from what the properties name.
        const SRes result = LzmaDecode(static_cast<Byte*>(destination), &outLength, src + LZMA_PROPS_SIZE, &inLength, src, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
        if (result != SZ_OK)
            return false;
        sourceSize = inLength + LZMA_PROPS_SIZE;
        destinationSize = outLength;
        return true;
    }

    bool CreateStreamState(void*& state, uint64_t maxOutput) override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
        {
            s = ZERUZ_NEW(LzmaStreamState, kMemFile);
            LzmaDec_Construct(&s->decoder);
            s->allocated = false;
        }
        else if (s->allocated)
        {
            LzmaDec_Free(&s->decoder, &g_LzmaAllocator);
            LzmaDec_Construct(&s->decoder);
            s->allocated = false;
        }
        s->initialised = false;
        s->maxOutput = maxOutput;
        s->propsHave = 0;
        state = s;
        return true;
    }

    void DestroyStreamState(void* state) override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return;
        if (s->allocated)
            LzmaDec_Free(&s->decoder, &g_LzmaAllocator);
        ZERUZ_DELETE(s, kMemFile);
    }

    bool DecompressStream(void* state, const void* source, size_t& sourceSize, void* destination, size_t& destinationSize, bool finish) override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return false;
        const Byte* src = static_cast<const Byte*>(source);
        size_t consumed = 0;
        if (!s->initialised)
        {
            // The properties may arrive split over calls.
            while (s->propsHave < LZMA_PROPS_SIZE && consumed < sourceSize)
                s->props[s->propsHave++] = src[consumed++];
            if (s->propsHave < LZMA_PROPS_SIZE)
            {
                sourceSize = consumed;
                destinationSize = 0;
                return true;
            }
            CLzmaProps props;
            if (LzmaProps_Decode(&props, s->props, LZMA_PROPS_SIZE) != SZ_OK)
                return false;
            // Nothing can refer back further than the stream's own output,
            // so a dictionary larger than that is never needed: the
            // properties' size would otherwise be an allocation chosen by
            // the file.
            // Past 64 MiB (the largest window the common coders choose) a
            // stream that needs more fails to decode instead.
            Byte props5[LZMA_PROPS_SIZE];
            std::memcpy(props5, s->props, LZMA_PROPS_SIZE);
            const uint64_t limit = std::min<uint64_t>(s->maxOutput != 0 ? s->maxOutput : kMaxLzmaStreamDictionary, kMaxLzmaStreamDictionary);
            if (props.dicSize > limit)
            {
                const UInt32 capped = static_cast<UInt32>(std::max<uint64_t>(limit, 4096));
                props5[1] = static_cast<Byte>(capped);
                props5[2] = static_cast<Byte>(capped >> 8);
                props5[3] = static_cast<Byte>(capped >> 16);
                props5[4] = static_cast<Byte>(capped >> 24);
            }
            if (LzmaDec_Allocate(&s->decoder, props5, LZMA_PROPS_SIZE, &g_LzmaAllocator) != SZ_OK)
                return false;
            s->allocated = true;
            LzmaDec_Init(&s->decoder);
            s->initialised = true;
        }
        SizeT inLength = sourceSize - consumed;
        SizeT outLength = destinationSize;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToBuf(&s->decoder, static_cast<Byte*>(destination), &outLength, src + consumed, &inLength, finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        sourceSize = consumed + inLength;
        destinationSize = outLength;
        return true;
    }
};

class Lz4Decompressor : public IDecompressor
{
public:
    int GetCompressionType() const override { return 2; }

    bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) override
    {
        if (sourceSize > 2147483646u || destinationSize > 2147483646u)
            return false;
        const int result = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), static_cast<int>(sourceSize), static_cast<int>(destinationSize));
        if (result <= 0)
            return false;
        destinationSize = static_cast<size_t>(result);
        return true;
    }

    // LZ4 blocks are never decoded as streams.
    bool CreateStreamState(void*&, uint64_t) override { return false; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, size_t&, void*, size_t&, bool) override { return false; }
};
}

IDecompressor* CreateDecompressor(int type, MemLabelId label)
{
    switch (type)
    {
        case 0: return nullptr;
        case 1: return ZERUZ_NEW(LzmaDecompressor, label);
        case 2:
        case 3: return ZERUZ_NEW(Lz4Decompressor, label);
        default:
            ErrorStringMsg("Decompressing this format (%d) is not supported on this platform.", type);
            return nullptr;
    }
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label)
{
    ZERUZ_DELETE(decompressor, label);
}
