// The least render node and node queue that mesh drawing reads: one culled
// renderer prepared for drawing, and the queue of them a render loop draws
// in runs that share a material pass.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"

class Material;
class SharedMeshData;
class ShaderPropertySheet;
struct PassApplyContext;
struct RenderNodeQueue;
struct RenderNodeDrawEntry;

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
// Draws a run of (node, sub-mesh) records that share one pass state;
// dynamicBatching says whether the run may be combined into one draw.
typedef void (*RenderNodeBatchDrawFunction)(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count,
                                            uint32_t channelMask, bool dynamicBatching);
// What a callback node runs at its place in the queue order.
typedef void (*RenderNodeCallbackFunction)(int queue, uint32_t nodeIndex, PassApplyContext& context, void* userData);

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
    uint32_t propertyKey = 0;  // content key of the properties; 0 without any
};

// The node's role in a render loop's queue: scene nodes draw, callback
// nodes follow them and run their function between render queues.
enum RenderNodeLoopKind : uint8_t
{
    kRenderNodeLoopScene = 0,
    kRenderNodeLoopCustomBounds = 1,
    kRenderNodeLoopCallback = 2,
};

// Batch flag bits of a node: what batching and instancing it supports.
enum RenderNodeBatchFlags : uint32_t
{
    kRenderNodeBatchDynamic = 1u << 0,
    kRenderNodeBatchInstancing = 1u << 1,
    kRenderNodeBatchProceduralInstancing = 1u << 2,
    kRenderNodeBatchSingleInstancing = 1u << 3,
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

    // What the render loops read: bounds and sorting, materials, shadow and
    // lightmap settings, batching values and, for callback nodes, their
    // queue and function.
    AABB worldAABB;
    Material* const* materials = nullptr;
    uint32_t materialCount = 0;
    uint32_t baseRendererFlags = 0;  // bits 6-7 shadow casting, bit 8 receive shadows
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0;
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    float lightmapST[4] = {1, 1, 0, 0};
    float lightmapSTDynamic[4] = {1, 1, 0, 0};
    uint32_t globalSortKey = 0;
    uint32_t sortingGroupWord = 0xFFFFFFFFu;
    int32_t sortOrderValue = 0;
    float sortBias = 0.0f;
    uint16_t canvasBatchOrder = 0;
    int32_t meshBatchID = 0;
    uint8_t loopKind = kRenderNodeLoopScene;
    uint32_t batchFlags = kRenderNodeBatchDynamic;
    int32_t batchGroup = 0;
    RenderNodeBatchDrawFunction drawBatch = nullptr;
    int32_t callbackQueue = 0;
    RenderNodeCallbackFunction callback = nullptr;
    void* callbackData = nullptr;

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
    // Callback nodes, appended after the scene nodes, ordered by queue.
    uint32_t extraNodeCount = 0;

    uint32_t GetPreparedCount() const { return static_cast<uint32_t>(nodes.size()) - extraNodeCount; }
    uint32_t AddCallbackNode(int32_t renderQueue, RenderNodeCallbackFunction callback, void* userData)
    {
        RenderNode node;
        node.loopKind = kRenderNodeLoopCallback;
        node.callbackQueue = renderQueue;
        node.callback = callback;
        node.callbackData = userData;
        nodes.push_back(node);
        ++extraNodeCount;
        return static_cast<uint32_t>(nodes.size() - 1);
    }
};
