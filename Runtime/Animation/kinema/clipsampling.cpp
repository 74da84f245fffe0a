/*
 * Samples a clip at one time into a flat float array that holds the streamed curves first, then
 * the dense ones, then the constants. EvaluateClip drives the three parts: a forward-moving cursor
 * refreshes a cache of cubic segments, two dense rows are interpolated, and the constants are
 * copied. Cursor and cache live in a ClipMemory that carries state from call to call, so it
 * belongs to one clip and one playback. The size functions repeat the allocation steps of the
 * create functions and must change together with them.
 */
#include "Runtime/Animation/kinema/clipsampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kinema
{
namespace
{
// Compared as bits and together with a zero key count, because as a float this value would pass
// the test against an infinite time and be read as an ordinary frame.
constexpr uint32_t kStreamedEndBits = 0x7f800000u;
// A stream key also has five words; the cache puts the frame time where the key has its curve
// index.
constexpr size_t kStreamedCacheEntryFloats = 5;

// Rounds up to a multiple of the alignment, which must not be zero: 13 with alignment 8 gives 16,
// and 16 stays 16.
size_t ClipSizePadTo(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

float WordAsFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Reads frames up to the time; stops at the terminating frame and never
// walks past the stream, whatever the time.
void SeekStreamedCache(const StreamedClip& clip, float time, ClipMemory& memory)
{
    if (time == memory.m_CachedTime)
        return;
    // The cache keeps just the latest key of a curve, so an earlier time cannot be recovered from
    // it and the stream is read again from the start.
    if (time < memory.m_CachedTime)
    {
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadByteOffset = 0;
    }
    const uint32_t* words = clip.data.Get();
    const uint64_t size = clip.dataSize;
    // Positions in this loop count 32-bit words, while the memory stores bytes. They are 64 bits
    // wide so that the sums below cannot wrap.
    uint64_t at = memory.m_ReadByteOffset / 4;
    float* cache = memory.m_StreamedCache;
    while (at + 2 <= size)
    {
        const uint32_t timeBits = words[at];
        const uint32_t keys = words[at + 1];
        // A frame exactly at the time is still applied. The negated comparison also stops on NaN.
        if ((timeBits == kStreamedEndBits && keys == 0) || !(WordAsFloat(timeBits) <= time))
            break;
        // The subtraction cannot go below zero, since the loop condition has already made sure of
        // the two header words.
        if (uint64_t(keys) * 5 > size - at - 2)
            break;
        const float frameTime = WordAsFloat(timeBits);
        const uint32_t* key = words + at + 2;
        for (uint32_t k = 0; k < keys; ++k, key += 5)
        {
            // The loop header still steps over the five words of a skipped key, so the following
            // keys stay aligned.
            if (key[0] >= memory.m_StreamedCurveCount)
                continue;
            float* entry = cache + size_t(key[0]) * kStreamedCacheEntryFloats;
            entry[0] = frameTime;
            std::memcpy(entry + 1, key + 1, 4 * sizeof(float));
        }
        at += 2 + uint64_t(keys) * 5;
    }
    memory.m_CachedTime = time;
    memory.m_ReadByteOffset = uint32_t(at * 4);
}

// Evaluates each cubic at the time elapsed since its key. An entry of key time 1 and coefficients
// 0, 0, 2, 5 gives 2 * 0.5 + 5 = 6 at time 1.5.
void StreamedValues(float time, const ClipMemory& memory, float* out)
{
    const float* e = memory.m_StreamedCache;
    const uint32_t n = memory.m_StreamedCurveCount;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, e += 4 * kStreamedCacheEntryFloats)
    {
        for (uint32_t j = 0; j < 4; ++j)
        {
            const float* c = e + j * kStreamedCacheEntryFloats;
            const float d = time - c[0];
            out[i + j] = ((c[1] * d + c[2]) * d + c[3]) * d + c[4];
        }
    }
    for (; i < n; ++i, e += kStreamedCacheEntryFloats)
    {
        const float d = time - e[0];
        out[i] = ((e[1] * d + e[2]) * d + e[3]) * d + e[4];
    }
}

// The output never overlaps the constant's samples.
void LerpDenseRows(const float* __restrict rowA, const float* __restrict rowB, float u, float* __restrict out, uint32_t n)
{
    for (uint32_t c = 0; c < n; ++c)
        out[c] = rowA[c] + u * (rowB[c] - rowA[c]);
}

void DenseValues(const DenseClip& clip, float time, float* out)
{
    const int32_t last = clip.m_FrameCount - 1;
    const float* samples = clip.m_SampleArray.Get();
    // With nothing to sample the output keeps what it held before.
    if (clip.m_CurveCount == 0 || last < 0 || samples == nullptr)
        return;
    float f = (time - clip.m_BeginTime) * clip.m_SampleRate;
    // Outside [-1, last + 1] the rows clamp anyway: keep the truncation
    // within int range (NaN reads as the first row).
    if (!(f == f))
        f = 0.0f;
    f = std::min(std::max(f, -2.0f), float(last) + 2.0f);
    // Truncation toward zero: the fraction keeps the sign of f.
    const int32_t i = int32_t(f);
    const float u = f - float(i);
    // With last = 10, f = 1.5 blends rows 1 and 2 by half, and f = 12 uses row 10 twice. For f =
    // -0.5 the fraction is negative, which extends the line through rows 0 and 1 backwards.
    const int32_t a = std::min(std::max(i, 0), last);
    const int32_t b = std::min(i + 1 > 0 ? i + 1 : 0, last);
    LerpDenseRows(samples + size_t(a) * clip.m_CurveCount, samples + size_t(b) * clip.m_CurveCount, u, out, clip.m_CurveCount);
}
}  // namespace

ClipMemory* CreateClipMemory(const Clip& clip, int32_t totalCurveCount, RuntimeBaseAllocator& alloc)
{
    ClipMemory* memory = new (alloc.Allocate(sizeof(ClipMemory), 8)) ClipMemory();
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    memory->m_StreamedCurveCount = streamed;
    memory->m_StreamedCache = nullptr;
    if (streamed > 0)
    {
        const size_t bytes = size_t(streamed) * kStreamedCacheEntryFloats * sizeof(float);
        memory->m_StreamedCache = static_cast<float*>(alloc.Allocate(bytes, 4));
        // A curve whose first key has not been reached evaluates to 0 from a zeroed entry.
        std::memset(memory->m_StreamedCache, 0, bytes);
    }
    // Lies below any finite time, so the first evaluation does seek. Starting at 0 would make a
    // first sample at time 0 return early with an empty cache.
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadByteOffset = 0;
    // Signed, because a requested total may be smaller than the other two counts: total 10 with 4
    // streamed and 3 dense leaves 3, while total 5 gives -2 and is clamped to 0.
    const int64_t constants = int64_t(totalCurveCount) - int64_t(streamed) - int64_t(clip.m_DenseClip.m_CurveCount);
    memory->m_ConstantCopyCount = uint32_t(std::min<int64_t>(std::max<int64_t>(constants, 0), clip.m_ConstantClip.curveCount));
    return memory;
}

ClipMemory* CreateClipMemory(const Clip& clip, RuntimeBaseAllocator& alloc)
{
    return CreateClipMemory(clip, int32_t(std::min<uint64_t>(clip.TotalCurveCount(), INT32_MAX)), alloc);
}

void DestroyClipMemory(ClipMemory* memory, RuntimeBaseAllocator& alloc)
{
    if (memory == nullptr)
        return;
    // The cache goes first because its pointer is stored in the record.
    alloc.Deallocate(memory->m_StreamedCache);
    alloc.Deallocate(memory);
}

// Includes the padding in front of the record: at offset 4, a 24-byte record and two streamed
// curves end at 8 + 24 + 40 = 72, so 68 bytes are needed.
size_t GetClipMemorySize(const Clip& clip, size_t offset)
{
    size_t end = ClipSizePadTo(offset, 8) + sizeof(ClipMemory);
    end = ClipSizePadTo(end, 4) + size_t(clip.m_StreamedClip.curveCount) * kStreamedCacheEntryFloats * sizeof(float);
    return end - offset;
}

ClipOutput* CreateClipOutput(uint32_t curveCount, RuntimeBaseAllocator& alloc)
{
    ClipOutput* output = new (alloc.Allocate(sizeof(ClipOutput), 8)) ClipOutput();
    output->m_Count = curveCount;
    output->m_Values = nullptr;
    if (curveCount > 0)
    {
        output->m_Values = static_cast<float*>(alloc.Allocate(size_t(curveCount) * sizeof(float), 4));
        ClearClipOutput(*output);
    }
    return output;
}

ClipOutput* CreateClipOutput(const Clip& clip, RuntimeBaseAllocator& alloc)
{
    return CreateClipOutput(uint32_t(std::min<uint64_t>(clip.TotalCurveCount(), UINT32_MAX)), alloc);
}

void ClearClipOutput(ClipOutput& output)
{
    if (output.m_Values != nullptr)
        std::memset(output.m_Values, 0, size_t(output.m_Count) * sizeof(float));
}

void DestroyClipOutput(ClipOutput* output, RuntimeBaseAllocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.Deallocate(output->m_Values);
    alloc.Deallocate(output);
}

size_t GetClipOutputSize(const Clip& clip, size_t offset)
{
    size_t end = ClipSizePadTo(offset, 8) + sizeof(ClipOutput);
    end = ClipSizePadTo(end, 4) + size_t(clip.TotalCurveCount()) * sizeof(float);
    return end - offset;
}

// The output must have room for the streamed, dense and copied constant curves together.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    // Counts read before any value is written: the compiler cannot tell
    // that the output does not overlap the records.
    float* out = output.m_Values;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    const uint32_t constants = memory.m_ConstantCopyCount;
    const float* constantValues = clip.m_ConstantClip.data.Get();
    if (streamed > 0)
    {
        SeekStreamedCache(clip.m_StreamedClip, time, memory);
        StreamedValues(time, memory, out);
    }
    if (dense > 0)
        DenseValues(clip.m_DenseClip, time, out + streamed);
    // The copy is skipped when empty because memcpy needs valid pointers even for zero bytes.
    if (constants != 0)
        std::memcpy(out + streamed + dense, constantValues, size_t(constants) * sizeof(float));
}
}  // namespace kinema
