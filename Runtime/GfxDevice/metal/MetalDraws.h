// The records of the Metal device's draws and shader state: the per-stage
// buffer binding cache, the built-in matrix bindings, a prepared draw and
// the batch record of draws with per-draw constants.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "platform/metal/Metal.h"

class GfxDeviceMetal;
struct BuiltinMatrixSlot;
struct FrameStats;

// One stage's buffer arguments as last set, with the range of changed
// buffers and the range of changed offsets (a changed buffer widens both;
// first -1 when clean).  The cache holds references, so a buffer made later
// at a freed one's address is never taken for it.
struct MetalBufferBindingCache
{
    static constexpr int kCount = kMTLMaxBufferArguments;
    MTLRef<MTLBuffer> buffers[kCount];
    NSUInteger offsets[kCount] = {};
    int bufferFirst = -1, bufferLast = -1;
    int offsetFirst = -1, offsetLast = -1;

    static void Widen(int& first, int& last, int index)
    {
        if (first < 0 || index < first)
            first = index;
        if (index > last)
            last = index;
    }
    void Clean() { bufferFirst = bufferLast = offsetFirst = offsetLast = -1; }
    void Clear()
    {
        for (int i = 0; i < kCount; ++i)
        {
            buffers[i].reset();
            offsets[i] = 0;
        }
        Clean();
    }
};

// The six built-in matrices in their order: world, inverse world, view,
// inverse view, device projection, view-projection.  Per matrix the stages
// (bit s for stage s, 1 to 5) whose program reads it from a constant buffer,
// and per stage the binding record and the constant buffer's index.
struct MetalBuiltinMatrixBindings
{
    static constexpr int kMatrixCount = 6;
    static constexpr int kStageCount = 6;
    uint32_t stageMask[kMatrixCount] = {};
    const BuiltinMatrixSlot* records[kMatrixCount][kStageCount] = {};
    int buffers[kMatrixCount][kStageCount] = {};
};

// Constant-buffer bindings go to the device's buffer binding cache.
class MetalConstantBufferBinding : public MetalConstantBufferBinder
{
public:
    explicit MetalConstantBufferBinding(GfxDeviceMetal& device) : m_Device(device) {}
    void BindConstantBuffer(int stage, int argumentIndex, MTLBuffer* buffer, uint32_t offset) override;

private:
    GfxDeviceMetal& m_Device;
};

struct MetalPreparedDraw
{
    metal::PipeKey key;
    MTLRenderPipelineState* pipeline = nullptr;
    bool ok = false;
};

// One descriptor of a batch record: its own constants (or none), flags
// (bit 0 own constants and further textures, bit 1 the next stream set
// becomes current, bit 2 front-face flip), its draw-item count, its
// fragment-texture count and the vertex and fragment counts of its further
// textures.
struct MetalBatchDescriptor
{
    const MetalScratchAllocation* ownConstants = nullptr;
    uint32_t ownConstantsSize = 0;
    uint8_t flags = 0;
    uint8_t drawCount = 0;
    uint8_t fragmentTextureCount = 0;
    uint8_t furtherVertexTextureCount = 0;
    uint8_t furtherFragmentTextureCount = 0;
};

struct MetalBatchStreamSet
{
    GfxBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    VertexStreamSource streams[4];
    VertexDeclaration* declaration = nullptr;
};

// In a mask bit 25 selects the vertex stage, bit 26 the fragment stage, and
// the 4-bit field at bit 4k is stage k's buffer argument index.
struct MetalBatchRecord
{
    std::vector<MetalBatchDescriptor> descriptors;
    std::vector<DrawBuffersRange> draws;
    std::vector<ShaderTextureBinding> textures;
    std::vector<MetalBatchStreamSet> streamSets;
    std::vector<uint8_t> perDrawConstants;
    uint32_t ownConstantsMask = 0;
    uint32_t perDrawMask = 0;
    uint32_t perDrawConstantSize = 0;
    uint32_t perDrawDeclaredSize = 0;
};

// The primitive type of an engine topology, and the primitives n vertices
// or indices make for the statistics.
MTLPrimitiveType MetalPrimitiveType(int topology);
uint64_t MetalPrimitiveCount(int topology, uint32_t count);
// Counts one draw of `counted` vertices or indices in the frame's
// statistics (a batch when it is the first of its call).
void MetalCountDraw(FrameStats& stats, int topology, uint32_t counted, uint32_t vertices, uint64_t instances, bool batch);
MTLCullMode MetalCullMode(int cullMode);
