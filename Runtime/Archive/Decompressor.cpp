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
// The decoder's own floor for a dictionary.
constexpr uint64_t kMinLzmaDictionary = 1u << 12;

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
    uint64_t maxOutput;
    // The dictionary is the stream's own output until it reaches
    // dictionaryLimit: it is allocated as the output grows, so a stream that
    // claims a large window but produces little costs little.
    size_t dictionaryLimit;
    Byte props[LZMA_PROPS_SIZE];
    unsigned propsHave;
};

void FreeStreamMemory(LzmaStreamState& s)
{
    // Probabilities and dictionary are allocated separately here, so each
    // is freed on its own.
    LzmaDec_FreeProbs(&s.decoder, &g_LzmaAllocator);
    if (s.decoder.dic != nullptr)
        LzmaFree(nullptr, s.decoder.dic);
    LzmaDec_Construct(&s.decoder);
    s.decoder.dicBufSize = 0;
}

// Makes room for more output before the decoder wraps its dictionary.  Until
// then every byte of it is the stream's output from its start, so a larger
// copy is a valid dictionary of the same stream.
bool GrowDictionary(LzmaStreamState& s)
{
    CLzmaDec& d = s.decoder;
    const size_t grown = std::min(s.dictionaryLimit, std::max<size_t>(d.dicBufSize * 2, 1u << 16));
    Byte* bytes = static_cast<Byte*>(LzmaAlloc(nullptr, grown));
    if (bytes == nullptr)
        return false;
    if (d.dic != nullptr)
    {
        std::memcpy(bytes, d.dic, d.dicPos);
        LzmaFree(nullptr, d.dic);
    }
    d.dic = bytes;
    d.dicBufSize = grown;
    return true;
}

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
            s->decoder.dicBufSize = 0;
        }
        else
            FreeStreamMemory(*s);
        s->initialised = false;
        s->maxOutput = maxOutput;
        s->dictionaryLimit = 0;
        s->propsHave = 0;
        state = s;
        return true;
    }

    void DestroyStreamState(void* state) override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return;
        FreeStreamMemory(*s);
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
            {
                sourceSize = consumed;
                destinationSize = 0;
                return false;
            }
            // Nothing can refer back further than the stream's own output,
            // so a dictionary larger than that is never needed: the
            // properties' size would otherwise be an allocation chosen by
            // the file.  Past 64 MiB (the largest window the common coders
            // choose) a stream that needs more fails to decode instead.
            const uint64_t limit = std::min<uint64_t>(s->maxOutput != 0 ? s->maxOutput : kMaxLzmaStreamDictionary, kMaxLzmaStreamDictionary);
            const UInt32 window = static_cast<UInt32>(std::max<uint64_t>(std::min<uint64_t>(props.dicSize, limit), kMinLzmaDictionary));
            Byte props5[LZMA_PROPS_SIZE];
            props5[0] = s->props[0];
            props5[1] = static_cast<Byte>(window);
            props5[2] = static_cast<Byte>(window >> 8);
            props5[3] = static_cast<Byte>(window >> 16);
            props5[4] = static_cast<Byte>(window >> 24);
            if (LzmaDec_AllocateProbs(&s->decoder, props5, LZMA_PROPS_SIZE, &g_LzmaAllocator) != SZ_OK)
                return false;
            s->dictionaryLimit = window;
            s->decoder.dicBufSize = 0;
            LzmaDec_Init(&s->decoder);
            s->initialised = true;
        }
        // The decoding loop of LzmaDec_DecodeToBuf, with a dictionary that
        // grows with the output until its limit and only then wraps.
        CLzmaDec& d = s->decoder;
        const Byte* in = src + consumed;
        size_t inLeft = sourceSize - consumed;
        Byte* out = static_cast<Byte*>(destination);
        size_t outLeft = destinationSize;
        size_t produced = 0;
        for (;;)
        {
            if (d.dicPos == d.dicBufSize)
            {
                if (d.dicBufSize < s->dictionaryLimit)
                {
                    if (!GrowDictionary(*s))
                        return false;
                }
                else
                    d.dicPos = 0;
            }
            const size_t dicPos = d.dicPos;
            SizeT limit = d.dicBufSize;
            ELzmaFinishMode mode = LZMA_FINISH_ANY;
            if (outLeft <= d.dicBufSize - dicPos)
            {
                limit = dicPos + outLeft;
                mode = finish ? LZMA_FINISH_END : LZMA_FINISH_ANY;
            }
            SizeT inStep = inLeft;
            ELzmaStatus status;
            const SRes result = LzmaDec_DecodeToDic(&d, limit, in, &inStep, mode, &status);
            const size_t made = d.dicPos - dicPos;
            std::memcpy(out, d.dic + dicPos, made);
            in += inStep;
            inLeft -= inStep;
            consumed += inStep;
            out += made;
            outLeft -= made;
            produced += made;
            if (result != SZ_OK)
            {
                // What came before the error is still reported.
                sourceSize = consumed;
                destinationSize = produced;
                return false;
            }
            if (made == 0 || outLeft == 0)
                break;
        }
        sourceSize = consumed;
        destinationSize = produced;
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
