// The records a canvas shares with its renderers and with the batch build's
// jobs: render instructions and the handles renderers hold on them, the
// per-canvas instruction list, and the build's batches, draw calls and
// geometry buffers.  Instructions change on the main thread only; jobs read
// them between a build's schedule and its fence.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;
class GfxBuffer;
class GfxDevice;

namespace UI
{
enum : int { kMaxCanvasSubmeshes = 8 };

// Instruction-list dirty bits.
enum : uint16_t
{
    kCanvasDirtyGeometry = 2,
    kCanvasDirtyList = 4,
    kCanvasDirtyAll = kCanvasDirtyGeometry | kCanvasDirtyList,
};

struct CanvasInstructionList;

struct CanvasInstructionHandle
{
    CanvasInstructionList* list = nullptr;
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;
    // The renderer that holds the handle (kept across resets).
    void* owner = nullptr;

    void Reset()
    {
        list = nullptr;
        instructionIndex = -1;
        handleIndex = -1;
        absoluteDepth = -1;
    }
    bool IsValid() const { return list != nullptr; }
};

struct CanvasSubmesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct CanvasInstruction
{
    int32_t materials[kMaxCanvasSubmeshes] = {};
    CanvasSubmesh submeshes[kMaxCanvasSubmeshes] = {};
    int32_t usedSubmeshCount = 0;
    int32_t texture = 0;
    int32_t alphaTexture = 0;
    float texelSize[4] = {};
    SharedMeshData* meshData = nullptr;
    int32_t index = 0;
    Matrix4x4f matrix = IdentityMatrix();
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    float rectLow[4] = {};
    float rectHigh[4] = {};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float inheritedAlpha = 1.0f;
    float clipRect[4] = {};
    bool alpha8 = false;
    bool rectClipping = false;
    bool nestedCanvas = false;
    bool coplanar = true;
    bool cull = false;
    bool cullTransparentMesh = false;

    static Matrix4x4f IdentityMatrix()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    void ReleaseMesh()
    {
        if (meshData != nullptr)
            meshData->Release();
        meshData = nullptr;
    }
    void SetMesh(SharedMeshData* data)
    {
        if (data != nullptr)
            data->AddRef();
        ReleaseMesh();
        meshData = data;
    }
    // Derives the two rectangle forms from a canvas-space box.
    void SetRects(const MinMaxAABB& box)
    {
        rectLow[0] = box.min.x;
        rectLow[1] = box.min.y;
        rectLow[2] = -box.max.x;
        rectLow[3] = -box.max.y;
        rectHigh[0] = box.max.x;
        rectHigh[1] = box.max.y;
        rectHigh[2] = -box.min.x;
        rectHigh[3] = -box.min.y;
    }
};

struct CanvasInstructionList
{
    Matrix4x4f worldToLocal = CanvasInstruction::IdentityMatrix();
    dynamic_array<CanvasInstructionHandle*> handles;
    dynamic_array<CanvasInstruction> instructions;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint16_t dirty = 0;
    // Waited on before instructions are cleared or released.
    JobWaitHandle* buildFence = nullptr;

    void MarkDirty(uint16_t bits) { dirty |= bits; }
};

void AddInstruction(CanvasInstructionHandle& handle, CanvasInstructionList& list);
void ReleaseInstruction(CanvasInstructionHandle& handle);
// Resets every handle, releases every mesh reference, zeroes counts.
void ClearInstructions(CanvasInstructionList& list);
// As ClearInstructions, then frees both arrays.
void FreeInstructions(CanvasInstructionList& list);

// The build's settings (made by the canvas's per-frame update).
struct CanvasBatchSettings
{
    bool notWorld = false;
    float bucketSize = 0.1f;
    int32_t minimumCellSize = 120;
    int32_t channelFlags = 0;
};

struct CanvasBatchRecord
{
    int32_t nestedCanvas = 0;
    int32_t material = 0;
    int32_t firstDrawCall = 0;
    int32_t drawCallCount = 0;
};

struct CanvasDrawRange
{
    int32_t topology = 0;
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    int32_t baseVertex = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
};

struct CanvasDrawCall
{
    ShaderPropertySheet* sheet = nullptr;
    CanvasDrawRange range;
};

// One vertex and one index buffer of a canvas, shared with the batch
// renderers that draw from them; the last release destroys both.
struct CanvasGeometryBuffers
{
    std::atomic<int32_t> refCount {1};
    GfxDevice* device = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    // What the geometry job wrote, kept for the upload and for readers.
    dynamic_array<uint8_t> vertexData;
    dynamic_array<uint8_t> indexData;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

struct CanvasBatchData
{
    dynamic_array<CanvasBatchRecord> batches;
    dynamic_array<CanvasDrawCall> drawCalls;
    int32_t drawCallsUsed = 0;
    MinMaxAABB bounds;
    CanvasGeometryBuffers* geometry = nullptr;
    int32_t channelMask = 0x19;
    JobWaitHandle buildFence;
    JobWaitHandle geometryFence;
    bool geometryPending = false;
    // Vertex and index counts the last build wrote.
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // What the last build's draw order was computed from, and that order:
    // a build whose elements sort on the same keys (colours or geometry
    // changed, nothing moved) takes it as it is.
    dynamic_array<uint8_t> sortKeys;
    dynamic_array<int32_t> sortOrder;
    int64_t sortCell = -1;
};

// Vertex stride and channel mask for a canvas's extra channel flags.
uint32_t GetCanvasVertexStride(int32_t channelFlags);
int32_t GetCanvasVertexChannelMask(int32_t channelFlags);
uint32_t GetCanvasVertexStrideForMask(int32_t channelMask);
} // namespace UI
