// The render node: one culled renderer prepared for drawing, with the mesh
// records mesh drawing reads.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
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

// What one draw of a mesh binds for a shader's channels: the index buffer,
// the vertex streams in order and the declaration.
struct RenderNodeMeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

struct RenderNodeMesh;
// A mesh whose streams and declaration depend on the channels a shader reads
// answers them here; false when it has none to draw with.
typedef bool (*RenderNodeMeshBuffersFunction)(const RenderNodeMesh& mesh, uint32_t channelMask, RenderNodeMeshBuffers& out);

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
    // Where set, the buffers for a channel mask come from here rather than
    // from the one stream and declaration above; source is its owner's.
    RenderNodeMeshBuffersFunction getBuffers = nullptr;
    const void* buffersSource = nullptr;

    uint32_t ChannelMask() const
    {
        uint32_t mask = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (channels.channels[c].IsValid())
                mask |= 1u << c;
        return mask;
    }
};

struct RenderNodeDrawEntry
{
    uint32_t nodeIndex = 0;
    uint32_t subMesh = 0;
};

typedef void (*RenderNodeDrawFunction)(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh);
// Draws a run of (node, sub-mesh) records that share one pass state;
// dynamicBatching says whether the run may be combined into one draw.
typedef void (*RenderNodeBatchDrawFunction)(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count,
                                            uint32_t channelMask, bool dynamicBatching);
// What an instanced draw draws with: the geometry's buffers and range.
struct InstancedGeometry
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[4] = {};
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawBuffersRange range;
};
// The geometry an instanced batch draws, given by the batch's first node:
// bit 0 of the result says the geometry is ready.
struct RenderNode;
typedef uint32_t (*PrepareInstancedGeometryFunction)(void* userData, const RenderNode& node, uint32_t subMesh,
                                                     InstancedGeometry& geometry);
// What a callback node runs at its place in the queue order.
typedef void (*RenderNodeCallbackFunction)(int queue, uint32_t nodeIndex, struct PassApplyContext& context, void* userData);

// The node's role in a render loop: scene nodes draw, callback nodes follow
// them in the queue and run their function between render queues.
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
    // The sprite's geometry block (one reference held by the node's owner)
    // and its mask interaction (0 none).
    class SharedMeshData* geometry = nullptr;
    int32_t maskInteraction = 0;
};

class BaseRenderer;
class ShaderPropertySheet;
class SharedMaterialData;

// One material of a node: its shared data (one reference held) and its
// custom render queue (-1: the shader's).
struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterial = nullptr;
    int32_t customRenderQueue = -1;
};

// One per-material property sheet of a node (one reference held).
struct RenderNodePropertyEntry
{
    const ShaderPropertySheet* sheet = nullptr;
    uint32_t hashWord = 0;  // content hash << 1
    uint32_t layoutHash = 0;
};

typedef void (*RenderNodeCleanupFunction)(RenderNodeQueue& queue, uint32_t nodeIndex);

enum : uint32_t
{
    kRenderNodePropertyArray = 1u,  // property hash word bit 0: the field is an array
};

// One visible renderer prepared for drawing: a flat record the render loops
// read without touching the renderer again.
struct RenderNode
{
    // Copied in blocks from the renderer's culling data.
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    int32_t prevMatrixFrame = -1;
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0;
    uint32_t sortKey = 0x80008000u;
    uint32_t sortingGroupWord = 0xFFFFFu << 12;
    float lightmapST[4] = {1, 1, 0, 0};
    float lightmapSTDynamic[4] = {1, 1, 0, 0};
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    uint32_t flags = 0;  // the renderer's flags word
    uint32_t renderingLayerMask = 0;
    int32_t rendererPriority = 0;

    int32_t layer = 0;
    int32_t meshID = 0;
    float lodFade = 0.0f;
    uint8_t lodMask = 0;
    // What the queue's clean-up reads, side by side.
    int32_t materialCount = 0;
    RenderNodeMaterial* materials = nullptr;  // materialCount entries, null below 1
    // A single sheet (hash word bit 0 clear) or RenderNodePropertyEntry[propertyCount].
    const void* properties = nullptr;
    uint32_t propertyHashWord = 0;
    uint32_t propertyCount = 0;  // entries of the property array
    RenderNodeCleanupFunction cleanup = nullptr;
    uint32_t propertyLayoutHash = 0;
    int16_t lightProbeProxyVolumeIndex = -1;
    int16_t forcedReflectionProbe = -1;
    int16_t forcedReflectionProbeImportance = -1;
    AABB probeSamplingBounds;
    float lightProbeWeights[4] = {};
    int32_t lightProbeTetrahedron = -1;
    uint8_t lightProbeValid = 0;
    void* drawData = nullptr;
    RenderNodeDrawFunction draw = nullptr;
    RenderNodeDrawFunction secondDraw = nullptr;
    void (*batchedDraw)(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count) = nullptr;
    uint32_t batchKey = 0;
    int32_t instanceID = 0;
    BaseRenderer* renderer = nullptr;

    // What mesh drawing and instancing read.
    uint8_t rendererFlags = 0;  // batching flags (RenderNodeFlags)
    uint8_t staticBatchMarker = 0;
    int32_t staticBatchId = 0;
    uint8_t kind = kRenderNodeMeshRenderer;  // low 6 bits
    RenderNodeMesh* mesh = nullptr;
    RenderNodeMesh* additionalStreams = nullptr;  // mesh renderers only
    uint16_t firstMaterialIndex = 0;
    uint32_t geometryKey = 0;
    const RenderNodeMaterialSlot* materialSlots = nullptr;  // one, or one per sub-mesh from firstMaterialIndex
    uint32_t materialSlotCount = 0;
    const RenderNodeSpriteData* sprite = nullptr;  // sprite renderers only

    // What the render loops read beside: the batch values, the batch draw
    // function, and for callback nodes their queue and function.
    uint8_t loopKind = kRenderNodeLoopScene;
    uint16_t subMeshCount = 0;  // of the node's mesh; 0 when it has none
    uint32_t batchFlags = kRenderNodeBatchDynamic;
    int32_t batchGroup = 0;
    RenderNodeBatchDrawFunction drawBatch = nullptr;
    // Node types that can be drawn instanced give their geometry here; the
    // user data passed is the pass state's channel mask.
    PrepareInstancedGeometryFunction prepareInstancedGeometry = nullptr;
    int32_t callbackQueue = 0;
    RenderNodeCallbackFunction callback = nullptr;
    void* callbackData = nullptr;

    int Kind() const { return kind & 0x3F; }
    bool IsStaticallyBatched() const { return staticBatchMarker != 0; }
    bool HasPropertyArray() const { return (propertyHashWord & kRenderNodePropertyArray) != 0; }
    const ShaderPropertySheet* GetSingleProperties() const { return HasPropertyArray() ? nullptr : static_cast<const ShaderPropertySheet*>(properties); }
    const RenderNodePropertyEntry* GetPropertyArray() const { return HasPropertyArray() ? static_cast<const RenderNodePropertyEntry*>(properties) : nullptr; }
};
