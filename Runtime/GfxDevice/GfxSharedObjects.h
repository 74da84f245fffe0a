// Objects that the main thread hands to the graphics device and that stay
// alive until the render thread has used them: reference-counted blocks the
// device releases, GPU fence records, and the argument records of the
// operations whose arguments are lists (buffer ranges, per-stage shader
// parameters, compute resources).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
// SharedMeshData: a mesh's geometry as queued draws read it.
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

// SharedTextureData: a texture's CPU pixels, kept for uploads still in the
// stream.
#include "Runtime/Graphics/SharedTextureData.h"

// Any shared object the device releases: its own destructor runs last.
class ThreadSharedGeometry : public ThreadSharedObject<ThreadSharedGeometry>
{
public:
    explicit ThreadSharedGeometry(MemLabelId label) : ThreadSharedObject<ThreadSharedGeometry>(label) {}
    ~ThreadSharedGeometry() override = default;
};

// A GPU fence record of the fence pool: a native fence and a reference
// count.  Dropping the last reference only marks the record free; the pool's
// release pass takes it back once its native fence has passed.
struct GPUFence
{
    std::atomic<int32_t> refCount { 1 };
    uint32_t pad = 0;
    void* nativeFence = nullptr;
    uint64_t frame = 0;
    uint64_t value = 0;
    void* pool = nullptr;
    uint64_t reserved = 0;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The count left after this release.
    int32_t Release() { return refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
};
static_assert(sizeof(GPUFence) == 48, "fence records are 48 bytes");

// One range of a buffer update: bytes [offset, offset + size) of the buffer
// take the bytes at source.
struct GfxBufferRange
{
    uint32_t offset = 0;
    uint32_t size = 0;
    const void* source = nullptr;
};
static_assert(sizeof(GfxBufferRange) == 16, "range descriptors are 16 bytes");

// The per-stage parameter blocks that SetShadersThreadable receives: for each
// of the six shader stages the owner of its parameter layout and its value
// bytes (null and 0 for a stage without a program).
constexpr int kGfxShaderStageCount = 6;
struct GfxShaderStageParameters
{
    const void* owners[kGfxShaderStageCount] = {};
    const uint8_t* blocks[kGfxShaderStageCount] = {};
    uint32_t sizes[kGfxShaderStageCount] = {};
};

// The resources a compute dispatch binds, as parallel arrays per group:
// textures {bind index, texture id, sampler, dimension}, samplers {bind
// index, sampler}, buffers {bind index, buffer id, buffer}, random-write
// targets {bind index (high bit: a texture), texture id, mip level, kind
// byte, buffer id, buffer}.
struct GfxComputeResources
{
    uint32_t textureCount = 0;
    const uint32_t* textures[4] = {};
    uint32_t samplerCount = 0;
    const uint32_t* samplers[2] = {};
    uint32_t bufferCount = 0;
    const uint32_t* buffers[2] = {};
    GfxBuffer* const* bufferObjects = nullptr;
    uint32_t targetCount = 0;
    const uint32_t* targets[3] = {};
    const uint8_t* targetKinds = nullptr;
    const uint32_t* targetBufferIds = nullptr;
    GfxBuffer* const* targetBuffers = nullptr;
};
