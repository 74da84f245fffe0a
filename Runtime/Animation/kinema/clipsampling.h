// Sampling a clip's curves at a time: streamed curves through a per-sampler
// cursor that reads each frame once while playing forward, dense curves by
// interpolating two rows, constant curves copied.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinema/clipmuscle.h"

namespace kinema
{
struct ClipMemory
{
    float* m_StreamedCache;  // per streamed curve: key time, c0, c1, c2, c3
    uint32_t m_StreamedCurveCount;
    float m_CachedTime;
    uint32_t m_ReadByteOffset;
    uint32_t m_ConstantCopyCount;
};

struct ClipOutput
{
    float* m_Values;
    uint32_t m_Count;
};

ClipMemory* CreateClipMemory(const Clip& clip, RuntimeBaseAllocator& alloc);
// Copies only (total - streamed - dense) constant values.
ClipMemory* CreateClipMemory(const Clip& clip, int32_t totalCurveCount, RuntimeBaseAllocator& alloc);
void DestroyClipMemory(ClipMemory* memory, RuntimeBaseAllocator& alloc);
// Bytes an in-place allocator at the offset needs for the memory.
size_t GetClipMemorySize(const Clip& clip, size_t offset);

ClipOutput* CreateClipOutput(uint32_t curveCount, RuntimeBaseAllocator& alloc);
ClipOutput* CreateClipOutput(const Clip& clip, RuntimeBaseAllocator& alloc);
void ClearClipOutput(ClipOutput& output);
void DestroyClipOutput(ClipOutput* output, RuntimeBaseAllocator& alloc);
size_t GetClipOutputSize(const Clip& clip, size_t offset);

// Streamed, then dense, then constant values into the output.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
}  // namespace kinema
