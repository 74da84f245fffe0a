// The least render node and node queue that mesh drawing reads: one culled
// renderer prepared for drawing, and the queue of them a render loop draws
// in runs that share a material pass.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class SharedMeshData;
class ShaderPropertySheet;
struct RenderNodeQueue;

// One sub-mesh as drawing reads it (byte offsets into 16-bit indices).
struct MeshSubMeshRecord
{
    uint32_t triangulatedFirstIndexByte = 0;  // the triangulated form, used for quads
    uint32_t triangulatedIndexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;  // 0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip, 5 points
    uint32_t vertexRangeFlag = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved[6] = {};
};
static_assert(sizeof(MeshSubMeshRecord) == 56, "sub-mesh records are 56 bytes");

// A mesh's data as the drawing code reads it: CPU copies of its vertices
// and indices, its layout, its device buffers and its sub-meshes.
struct RenderNodeMesh
{
    SharedMeshData* shared = nullptr;  // kept alive while batch jobs read it
    const uint8_t* vertices = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    VertexChannelsInfo channels;
    bool cpuReadableVertices = true;
    bool cpuReadableIndices = true;
    bool unbatchable = false;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    std::vector<MeshSubMeshRecord> subMeshes;

    uint32_t ChannelMask() const
    {
        uint32_t mask = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (channels.channels[c].IsValid())
                mask |= 1u << c;
        return mask;
    }
};

typedef void (*RenderNodeDrawFunction)(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh);

enum RenderNodeFlags : uint8_t
{
    kRenderNodeFlipWinding = 1u << 1,
    kRenderNodeNeverBatch = 1u << 2,
};

enum RenderNodeKind : uint8_t
{
    kRenderNodeMeshRenderer = 1,
    kRenderNodeFirstMeshBacked = 12,
};

// A material slot's own property values and the tag of their layout
// (slots with equal tags hold the same properties at the same places).
struct RenderNodeMaterialSlot
{
    const ShaderPropertySheet* properties = nullptr;
    uint32_t layoutTag = 0;
};

struct RenderNodeSpriteData
{
    float color[4] = {1, 1, 1, 1};
    uint8_t flipX = 0;
    uint8_t flipY = 0;
};

struct RenderNode
{
    Matrix4x4f worldMatrix;
    int32_t transformType = 0;
    uint8_t rendererFlags = 0;
    uint8_t staticBatchMarker = 0;
    int32_t staticBatchId = 0;
    uint8_t kind = kRenderNodeMeshRenderer;  // low 6 bits
    RenderNodeMesh* mesh = nullptr;
    RenderNodeMesh* additionalStreams = nullptr;  // mesh renderers only
    RenderNodeDrawFunction draw = nullptr;
    // What instanced drawing reads per instance.
    uint16_t firstMaterialIndex = 0;
    uint32_t renderingLayerMask = 0;
    uint32_t geometryKey = 0;
    float lodFade = 0.0f;
    const RenderNodeMaterialSlot* materialSlots = nullptr;  // one, or one per sub-mesh from firstMaterialIndex
    uint32_t materialSlotCount = 0;
    const RenderNodeSpriteData* sprite = nullptr;  // sprite renderers only
    int32_t instanceID = 0;

    int Kind() const { return kind & 0x3F; }
    bool IsStaticallyBatched() const { return staticBatchMarker != 0; }
};

struct RenderNodeDrawEntry
{
    uint32_t nodeIndex = 0;
    uint32_t subMesh = 0;
};

struct RenderNodeQueue
{
    std::vector<RenderNode> nodes;
    bool useInstancing = false;
    bool allowDynamicBatching = true;
};
