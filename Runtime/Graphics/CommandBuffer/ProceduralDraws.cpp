/*
 * Issues geometry on the current device, checking its capabilities first and turning quads into
 * indexed triangles where it cannot draw them directly. Mesh draws go through a MeshRenderingData
 * record: an immediate draw keeps one on the stack and releases it before returning, while a
 * render node holds one from its fill function until its cleanup. In both cases a mesh with
 * pending changes is uploaded before the record is initialised. The node draw functions only read
 * the record, so a node can be drawn repeatedly between fill and cleanup.
 */
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// 16-bit indices reach vertices 0 to 65535, and 65536 / 4 gives 16384 quads.
constexpr int kProceduralQuads16 = 16384;
// Dirty bits of a mesh whose device buffers lag behind its data.
constexpr uint8_t kProceduralMeshPendingUpload = 3;

// Called after a draw is issued, so rejected draws leave the statistics alone. The first two
// counters go up by one per call whatever the instance count; the wide ones grow by the element
// total.
void CountProceduralDraw(GfxDevice& device, uint64_t elements)
{
    FrameStats& stats = device.GetFrameStats();
    ++stats.draws.counters[0];
    ++stats.draws.counters[1];
    for (uint64_t& counter : stats.draws.wide)
        counter += elements;
}

// The logged file and line are those of this helper, so the message text is what tells the failing
// draw apart.
void ProceduralDrawError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError);
}
}  // namespace

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Instance counts of 0 and 1 pass even without instancing support.
    if (instanceCount >= 2 && !caps.hasInstancing)
    {
        ProceduralDrawError("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    // Negative counts become 0 before the cast, which would otherwise turn them into huge unsigned
    // values. The product is 64-bit because 100000 vertices times 100000 instances does not fit in
    // 32 bits.
    const uint64_t elements = static_cast<uint64_t>(std::max(vertexCount, 0)) * static_cast<uint64_t>(std::max(instanceCount, 0));
    if (topology != kProceduralQuads || caps.hasNativeQuads || device.IsShaderActive(4) || device.IsShaderActive(5))
    {
        device.DrawNullGeometry(topology, vertexCount, instanceCount);
        CountProceduralDraw(device, elements);
        return;
    }
    if (vertexCount < 4)
        return;
    // Leftover vertices are dropped: 10 vertices give 2 quads, drawn as 12 indices, and the last 2
    // vertices go unused.
    const int quads = vertexCount / 4;
    if (quads > kProceduralQuads16 && !caps.has32BitIndices)
    {
        ProceduralDrawError("Too much quads for DrawProcedural (platform does not support 32bits index buffer)");
        return;
    }
    GfxBuffer* indices = device.GetQuadIndexBuffer(quads);
    if (indices == nullptr)
    {
        ProceduralDrawError("Unable to create ProceduralQuad Index Buffer");
        return;
    }
    device.DrawIndexedNullGeometry(kProceduralTriangles, indices, 6 * quads, instanceCount, 0);
    // Counts the vertices asked for, not the indices drawn: 10 vertices in one instance add 10,
    // although 12 indices were issued.
    CountProceduralDraw(device, elements);
}

void DrawProceduralIndirect(int topology, GfxBuffer* arguments, uint32_t byteOffset)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasComputeShaders || !caps.hasIndirectDrawArguments)
    {
        ProceduralDrawError("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (arguments == nullptr)
    {
        ProceduralDrawError("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    // The vertex count sits in the arguments buffer, so the quad index buffer that DrawProcedural
    // sizes from it cannot be chosen here.
    if (topology == kProceduralQuads && !caps.hasNativeQuads)
    {
        ProceduralDrawError("DrawProceduralIndirect can't draw quads if platform does not support quad topology");
        return;
    }
    device.DrawNullGeometryIndirect(topology, arguments, byteOffset);
    // The real element count is not known on this side, so an indirect draw counts as one element.
    CountProceduralDraw(device, 1);
}

namespace
{
// Shared by the immediate and node draws. A sub-mesh without a draw range or without vertices is
// skipped silently.
void DrawSubMeshOfRecord(GfxDevice& device, const MeshRenderingData& record, uint32_t channels, int subMesh)
{
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!Mesh::GetSubMeshDrawRange(buffers, range, device, record, channels, static_cast<uint32_t>(subMesh), 0))
        return;
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, static_cast<int>(record.sharedData->indexFormat), buffers.streams, static_cast<int>(buffers.streamCount),
                       &range, 1, buffers.vertexDecl);
}

// With 3 sub-meshes, 7 becomes 2 and -5 becomes 0. Without the test for zero, an empty mesh would
// yield -1, which callers cast to a huge unsigned index.
int ClampedSubMeshOf(int count, int subMesh)
{
    return count == 0 ? 0 : std::min(std::max(subMesh, 0), count - 1);
}
int ClampedSubMeshOf(const Mesh& mesh, int subMesh)
{
    return ClampedSubMeshOf(static_cast<int>(mesh.GetSubMeshCount()), subMesh);
}
// Clamps against the count stored when the node was filled, not the mesh's present one.
int ClampedSubMeshOf(const RenderNode& node, int subMesh)
{
    return ClampedSubMeshOf(static_cast<int>(node.subMeshCount), subMesh);
}
}  // namespace

void DrawMeshWithCurrentPass(uint32_t channels, Mesh& mesh, int subMesh, const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Held by value so that the next call cannot change it before it is restored at the end.
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, transformType);
    if ((mesh.GetDirtyFlags() & kProceduralMeshPendingUpload) != 0)
        mesh.UploadMeshData(false);
    MeshRenderingData record;
    MeshRenderingData::Init(record, mesh, nullptr, nullptr, nullptr);
    const int count = static_cast<int>(mesh.GetSubMeshCount());
    // Only -1 means all sub-meshes; other negative values are clamped, so -2 draws sub-mesh 0.
    if (subMesh == -1)
    {
        for (int i = 0; i < count; ++i)
            DrawSubMeshOfRecord(device, record, channels, i);
    }
    else
        DrawSubMeshOfRecord(device, record, channels, ClampedSubMeshOf(mesh, subMesh));
    MeshRenderingData::Release(record);
    device.SetWorldMatrix(saved);
}

void DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshWithCurrentPass(channels, mesh, subMesh, matrix, 1);
}

// The record is heap-allocated because it must outlive this call. Any earlier drawData is
// overwritten without being released, so the node must not still own a record.
void FillMeshRenderNode(RenderNode& node, Mesh& mesh)
{
    if ((mesh.GetDirtyFlags() & kProceduralMeshPendingUpload) != 0)
        mesh.UploadMeshData(false);
    MeshRenderingData* record = ZERUZ_NEW(MeshRenderingData, kMemTempJobAlloc);
    MeshRenderingData::Init(*record, mesh, nullptr, nullptr, nullptr);
    node.drawData = record;
    node.draw = &DrawMeshRenderNode;
    node.cleanup = &ReleaseMeshRenderNodeData;
    // The field has 16 bits: 70000 sub-meshes are stored as 65535 instead of wrapping to 4464.
    node.subMeshCount = static_cast<uint16_t>(std::min<uint32_t>(mesh.GetSubMeshCount(), 0xFFFFu));
    node.kind = kRenderNodeFirstMeshBacked;
    node.meshID = mesh.GetInstanceID();
}

namespace
{
// Runs the destructor by hand and frees nothing, since the memory belongs to the pages. Clearing
// drawData makes a second call do nothing.
void ReleasePagedMeshRenderNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    if (MeshRenderingData* record = static_cast<MeshRenderingData*>(node.drawData))
    {
        MeshRenderingData::Release(*record);
        record->~MeshRenderingData();
    }
    node.drawData = nullptr;
}
}  // namespace

void FillMeshRenderNodeFromPages(RenderNode& node, Mesh& mesh, PageAllocatedList& pageList)
{
    if ((mesh.GetDirtyFlags() & kProceduralMeshPendingUpload) != 0)
        mesh.UploadMeshData(false);
    void* memory = AllocateFromPageList(pageList, sizeof(MeshRenderingData), alignof(MeshRenderingData));
    // Page memory is raw, so the record is constructed in place before Init touches it.
    MeshRenderingData* record = new (memory) MeshRenderingData();
    MeshRenderingData::Init(*record, mesh, nullptr, nullptr, nullptr);
    node.drawData = record;
    node.draw = &DrawMeshRenderNode;
    // Must be the paged cleanup: ReleaseMeshRenderNodeData would delete memory that did not come
    // from its allocator.
    node.cleanup = &ReleasePagedMeshRenderNodeData;
    node.subMeshCount = static_cast<uint16_t>(std::min<uint32_t>(mesh.GetSubMeshCount(), 0xFFFFu));
    node.kind = kRenderNodeFirstMeshBacked;
    node.meshID = mesh.GetInstanceID();
}

void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channels, int subMesh)
{
    const RenderNode& node = queue.nodes[nodeIndex];
    const MeshRenderingData* record = static_cast<const MeshRenderingData*>(node.drawData);
    if (record == nullptr || record->sharedData == nullptr)
        return;
    const int clamped = ClampedSubMeshOf(node, subMesh);
    GfxDevice& device = GetGfxDevice();
    // Properties and geometry use the same clamped index, so they refer to the same sub-mesh.
    ApplyRendererCustomProperties(device, node, clamped);
    DrawSubMeshOfRecord(device, *record, channels, clamped);
}

bool DrawMeshRenderNodeIndirect(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channels, int subMesh, GfxBuffer* arguments,
                                uint32_t byteOffset)
{
    const RenderNode& node = queue.nodes[nodeIndex];
    // drawData is untyped; the draw function is what shows that it holds a MeshRenderingData, so
    // nodes with another one are refused before the cast.
    const MeshRenderingData* record = node.draw == &DrawMeshRenderNode ? static_cast<const MeshRenderingData*>(node.drawData) : nullptr;
    if (record == nullptr || record->sharedData == nullptr || arguments == nullptr)
        return false;
    const int clamped = ClampedSubMeshOf(node, subMesh);
    GfxDevice& device = GetGfxDevice();
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!Mesh::GetSubMeshDrawRange(buffers, range, device, *record, channels, static_cast<uint32_t>(clamped), 0))
        return false;
    // Only the topology is taken from the range; the counts come from the arguments.
    device.DrawBuffersIndirect(buffers.indexBuffer, static_cast<int>(record->sharedData->indexFormat), buffers.streams,
                               static_cast<int>(buffers.streamCount), range.topology, arguments, byteOffset, buffers.vertexDecl);
    return true;
}

void ReleaseMeshRenderNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    if (MeshRenderingData* record = static_cast<MeshRenderingData*>(node.drawData))
    {
        MeshRenderingData::Release(*record);
        // The label must match the one used by FillMeshRenderNode, and the record's references are
        // released before its memory goes.
        ZERUZ_DELETE(record, kMemTempJobAlloc);
    }
    node.drawData = nullptr;
}

// Judges axis lengths only, so a pure rotation gives 0, and elements 12 to 14 do not affect the
// result. Axis lengths 2, 2, 2 give 1, while 1, 1, 2 give 2.
int ComputeCommandTransformType(const Matrix4x4f& m)
{
    const float tolerance = 0.00001f;
    float lengths[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float x = m.m_Data[axis * 4 + 0], y = m.m_Data[axis * 4 + 1], z = m.m_Data[axis * 4 + 2];
        lengths[axis] = x * x + y * y + z * z;
    }
    // These are squared lengths, which equal 1 exactly when the lengths do, so unit axes need no
    // square root.
    if (std::fabs(lengths[0] - 1.0f) <= tolerance && std::fabs(lengths[1] - 1.0f) <= tolerance && std::fabs(lengths[2] - 1.0f) <= tolerance)
        return 0;
    const float shortest = std::sqrt(std::min(lengths[0], std::min(lengths[1], lengths[2])));
    const float longest = std::sqrt(std::max(lengths[0], std::max(lengths[1], lengths[2])));
    // The zero test prevents a division by zero; a matrix with a collapsed axis falls through to
    // 2.
    if (shortest != 0.0f && longest / shortest < 1.00001f)
        return 1;
    return 2;
}
