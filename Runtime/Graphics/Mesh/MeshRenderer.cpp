/*
 * Keeps a renderer in step with the mesh its filter names and with an optional mesh of extra
 * vertex streams, and turns it into render nodes. Instance IDs are resolved to cached pointers,
 * whose change recomputes the local bounds and marks the transform info dirty. The update pass
 * then computes matrices and world bounds in jobs, leaving some renderers for the main thread to
 * finish. Filling a node takes a snapshot of the geometry and attaches the callbacks that draw,
 * batch, instance and finally release it. Pending mesh uploads have to happen before that
 * snapshot, on the main thread.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/InstancedDrawing.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Relaxed ordering is enough for this counter: it guards no other data, and GetSceneCount reports
// just the number.
std::atomic<uint32_t> s_MeshRenderersInScene{0};
// Vertex or index data not yet on the device.
const uint8_t kMeshPendingDeviceChanges = 3;

// Registered for the MeshRenderer type in InitializeClass, which is what makes the cast of the
// receiver hold. It serves both the bounds message and the general mesh message, as either can
// alter the box.
void MeshRendererBoundsChanged(void* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalBounds();
}

void MeshRendererMeshDeleted(void* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->MeshDeleted();
}

// Returns null for a transform that is null or has no game object, and passes on what
// QueryComponent finds otherwise, so callers must test the result.
MeshRenderer* FirstMeshRendererOf(Transform* t)
{
    if (t == nullptr || t->GetGameObjectPtr() == nullptr)
        return nullptr;
    return t->GetGameObject().QueryComponent<MeshRenderer>();
}
}

MeshRenderer::MeshRenderer(MemLabelId label) : Renderer(kRendererMesh, label)
{
    // m_CachedMesh is still null here, so this sets a zero-sized box at the origin and marks the
    // transform info dirty.
    UpdateLocalBounds();
}

void MeshRenderer::CleanupBeforeDestroy()
{
    // The user nodes were built with this renderer as their owner. They leave the meshes' user
    // lists first, so that no list still refers to the renderer once it is destroyed.
    m_MeshUser.Unlink();
    m_AdditionalStreamsUser.Unlink();
    Renderer::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeFromLoad(int awakeMode)
{
    Renderer::AwakeFromLoad(awakeMode);
    // The IDs have been read by now but the cached pointers have not been resolved; until this
    // runs the renderer has no mesh to draw or measure.
    UpdateCachedMeshes();
}

void MeshRenderer::OnAddedToScene()
{
    Renderer::OnAddedToScene();
    s_MeshRenderersInScene.fetch_add(1, std::memory_order_relaxed);
}

// Undoes OnAddedToScene in reverse order: the count drops before the base class takes the renderer
// out.
void MeshRenderer::OnRemovedFromScene()
{
    s_MeshRenderersInScene.fetch_sub(1, std::memory_order_relaxed);
    Renderer::OnRemovedFromScene();
}

uint32_t MeshRenderer::GetSceneCount()
{
    return s_MeshRenderersInScene.load(std::memory_order_relaxed);
}

// Zero stands for "not statically batched". FillMeshNode stores the result as the node's static
// batch ID, so renderers sharing one combined mesh carry the same non-zero value.
int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && m_StaticBatchSubMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

// The filter hands over an ID, not a pointer. It is resolved at once, so the cached mesh, the user
// link and the bounds are up to date on return.
void MeshRenderer::SetMeshFromFilter(int32_t meshID)
{
    m_MeshRef.m_InstanceID = meshID;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreams(int32_t meshID)
{
    m_AdditionalVertexStreams.m_InstanceID = meshID;
    UpdateCachedMeshes();
}

// Resolves both IDs and relinks a user node only where the pointer differs. An ID that names
// nothing, or an object that is not a Mesh, gives null through the dynamic_cast and so clears the
// cache. The bounds are recomputed even when neither pointer changed, since callers may have
// altered what lies behind them.
void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(m_MeshRef.m_InstanceID));
    if (mesh != m_CachedMesh)
    {
        // A batch range indexes the sub-meshes of the mesh it was made for, so replacing that mesh
        // voids it. When there was no cached mesh, as on first load, the range is kept, because it
        // may have been loaded together with the renderer.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        // The node must leave the old mesh's list before it joins the new one's; with a null mesh
        // it stays unlinked.
        m_MeshUser.Unlink();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUser);
    }
    Mesh* streams = dynamic_cast<Mesh*>(Object::IDToPointer(m_AdditionalVertexStreams.m_InstanceID));
    if (streams != m_CachedAdditionalStreams)
    {
        m_CachedAdditionalStreams = streams;
        m_AdditionalStreamsUser.Unlink();
        if (streams != nullptr)
            streams->AddObjectUser(m_AdditionalStreamsUser);
    }
    UpdateLocalBounds();
}

// Drops both pointers, as the callback does not pass on which mesh is going away. The IDs stay
// set, so a later UpdateCachedMeshes looks them up again and can restore the one that still
// exists.
void MeshRenderer::MeshDeleted()
{
    m_CachedMesh = nullptr;
    m_CachedAdditionalStreams = nullptr;
    m_MeshUser.Unlink();
    m_AdditionalStreamsUser.Unlink();
    UpdateLocalBounds();
}

void MeshRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = m_CachedMesh != nullptr ? ComputeLocalBounds(*this, *m_CachedMesh) : AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    // The world box is derived from the local one in ApplyWorldMatrix, so a new local box needs
    // another transform update before culling data matches it.
    SetTransformInfoDirty();
}

// Merges the boxes of the batched sub-meshes by their corners. On one axis, a box with center 1
// and extent 1 spans 0 to 2, and one with center 5 and extent 2 spans 3 to 7; together they give 0
// to 7, so center 3.5 and extent 3.5.
AABB MeshRenderer::ComputeLocalBounds(const MeshRenderer& renderer, const Mesh& mesh)
{
    const uint32_t count = renderer.m_StaticBatchSubMeshCount;
    const uint32_t first = renderer.m_StaticBatchFirstSubMesh;
    if (count == 0)
        return mesh.GetBounds();
    // A batch range past the mesh's sub-meshes (stale data) takes the mesh's
    // bounds rather than reading outside the list.
    if (first + count > mesh.GetSubMeshCount())
        return mesh.GetBounds();
    if (count == 1)
        return mesh.GetSubMesh(first).localAABB;
    // Starting from an inside-out box lets the first sub-mesh replace both corners without a
    // special case. At least two sub-meshes are left at this point, so the infinities do not reach
    // the result.
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf);
    Vector3f hi(-inf, -inf, -inf);
    for (uint32_t i = first; i < first + count; ++i)
    {
        const AABB& b = mesh.GetSubMesh(i).localAABB;
        lo = Vector3f(std::min(lo.x, b.center.x - b.extent.x), std::min(lo.y, b.center.y - b.extent.y), std::min(lo.z, b.center.z - b.extent.z));
        hi = Vector3f(std::max(hi.x, b.center.x + b.extent.x), std::max(hi.y, b.center.y + b.extent.y), std::max(hi.z, b.center.z + b.extent.z));
    }
    return AABB{Vector3f((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f),
        Vector3f((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f)};
}

// Stores one update's matrix, transform type and world box, and keeps the previous matrix for
// motion. The previous matrix moves on once per pass number: if pass 7 updates a renderer twice,
// the first call saves the matrix from before the pass and the second replaces just the current
// one.
void MeshRenderer::ApplyWorldMatrix(const Matrix4x4f& matrix, int32_t transformType, int32_t passNumber, AABB* sceneBounds)
{
    RendererTransformInfo& info = m_TransformInfo;
    info.transformType = transformType;
    if (passNumber != m_LastTransformUpdateFrame)
    {
        // No motion is reported from before the renderer entered the scene.
        info.prevWorldMatrix = m_LastTransformUpdateFrame == -1 ? matrix : info.worldMatrix;
        info.prevMatrixFrame = passNumber;
        m_LastTransformUpdateFrame = passNumber;
    }
    // Must follow the copy into prevWorldMatrix above, which would otherwise receive the new
    // matrix and show no motion.
    info.worldMatrix = matrix;
    info.worldAABB = TransformAABB(info.localAABB, matrix);
    // The handle is the renderer's index in the scene's bounds array. A negative handle has no
    // slot there, and a null array means there is nothing to write to.
    if (m_SceneHandle >= 0 && sceneBounds != nullptr)
        sceneBounds[m_SceneHandle] = info.worldAABB;
}

// Runs over the transforms handed to the job in two loops per block: the first finds renderers and
// prefetches them, the second computes. A count of 70 is handled as blocks of 32, 32 and 6.
// Statically batched renderers take their matrix from their rendering transform instead of the
// transform they were found through.
void MeshRenderer::UpdateTransforms(RendererJobData* data, unsigned, const TransformAccess* accesses, const uint64_t*, unsigned count)
{
    RendererUpdatePass& pass = *static_cast<RendererUpdatePass*>(data);
    Transform* identity = Renderer::GetIdentityTransform();
    // Finding a transform's renderer and first touching the renderer are
    // cache misses, one after the other when done renderer by renderer.  A
    // block's renderers are found first, so the lookups of different
    // renderers overlap, and the lines the update writes are asked for
    // while the block's earlier matrices are being computed.
    enum : unsigned { kBlock = 32 };
    MeshRenderer* found[kBlock];
    // No pose changes while the pass runs.
    ParentLevelCache parentLevel;
    for (unsigned base = 0; base < count; base += kBlock)
    {
        const unsigned n = std::min<unsigned>(kBlock, count - base);
        for (unsigned i = 0; i < n; ++i)
        {
            const TransformAccess& a = accesses[base + i];
            MeshRenderer* r = FirstMeshRendererOf(a.hierarchy->transform[a.index]);
            found[i] = r;
            if (r != nullptr)
            {
                // Prefetching for writing in steps of 64 bytes covers the start of the struct. The
                // last byte is asked for separately, because the struct need not begin on a cache
                // line and its tail may reach into a further one.
                const char* info = reinterpret_cast<const char*>(&r->m_TransformInfo);
                __builtin_prefetch(&r->m_SceneHandle, 1);
                __builtin_prefetch(&r->m_LastTransformUpdateFrame, 1);
                __builtin_prefetch(info, 1);
                __builtin_prefetch(info + 64, 1);
                __builtin_prefetch(info + 128, 1);
                __builtin_prefetch(info + sizeof(RendererTransformInfo) - 1, 1);
            }
        }
        for (unsigned i = 0; i < n; ++i)
        {
            const TransformAccess& a = accesses[base + i];
            MeshRenderer* r = found[i];
            // The scene check waits for this loop, because making it in the first one would read
            // the renderer and cause the very miss the prefetch is meant to hide.
            if (r == nullptr || !r->IsInScene())
                continue;
            if (r->m_StaticBatchSubMeshCount != 0)
            {
                Transform& t = r->GetRenderingTransform();
                // A batch without a root of its own is already in world space, so the matrix is
                // identity and the transform type 0, with no hierarchy to walk.
                if (&t == identity)
                {
                    Matrix4x4f m;
                    m.SetIdentity();
                    r->ApplyWorldMatrix(m, 0, pass.frameIndex, pass.sceneBounds);
                    continue;
                }
                // The rendering transform lies in a hierarchy other than the one this access
                // belongs to. The renderer is set aside in the pass, and FinishUpdatePass updates
                // it on the main thread.
                if (t.GetTransformAccessUnchecked().hierarchy != a.hierarchy)
                {
                    pass.Defer(r);
                    continue;
                }
                const TransformAccess ta = t.GetTransformAccessUnchecked();
                Matrix4x4f m;
                // The matrix and the combined type must both come from the rendering transform's
                // access; taking either from the loop's own access would mix two spaces.
                CalculateLocalToWorld(ta.hierarchy, static_cast<int32_t>(ta.index), m, parentLevel);
                r->ApplyWorldMatrix(m, static_cast<int32_t>(CalculateCombinedTransformType(ta.hierarchy, static_cast<int32_t>(ta.index))), pass.frameIndex, pass.sceneBounds);
                continue;
            }
            Matrix4x4f m;
            CalculateLocalToWorld(a.hierarchy, static_cast<int32_t>(a.index), m, parentLevel);
            r->ApplyWorldMatrix(m, static_cast<int32_t>(CalculateCombinedTransformType(a.hierarchy, static_cast<int32_t>(a.index))), pass.frameIndex, pass.sceneBounds);
        }
    }
}

// One block under the manager's label: room for every registered mesh
// renderer to be deferred in a whole pass, for one in a single update.
RendererJobData* MeshRenderer::CreateUpdatePass(RendererScene& scene, MemLabelId label, int rendererType)
{
    return CreateRendererUpdatePassForKind(scene, label, rendererType);
}

RendererJobData* MeshRenderer::CreateSingleUpdate(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    return CreateRendererUpdatePassForOne(scene, renderer, label);
}

// Main thread, after the jobs: the deferred renderers, then the block.
void MeshRenderer::FinishUpdatePass(RendererJobData* data, MemLabelId label)
{
    // Deferred renderers get the same frame index and bounds array as the jobs used, so their
    // previous matrix and world box follow the same rules. The block is destroyed last, since the
    // list and both values are read from it.
    RendererUpdatePass* pass = static_cast<RendererUpdatePass*>(data);
    const uint32_t n = pass->GetDeferredCount();
    for (uint32_t i = 0; i < n; ++i)
        if (pass->deferred[i] != nullptr)
            UpdateSingle(*pass->deferred[i], pass->frameIndex, pass->sceneBounds);
    DestroyRendererUpdatePass(pass, label);
}

// Computes one renderer outside the block loop, without a parent cache to share.
// GetRenderingTransform covers batched and unbatched renderers alike, so neither needs a branch
// here.
void MeshRenderer::UpdateSingle(Renderer& renderer, int32_t passNumber, AABB* sceneBounds)
{
    MeshRenderer& r = static_cast<MeshRenderer&>(renderer);
    Transform& t = r.GetRenderingTransform();
    const TransformAccess ta = t.GetTransformAccess();
    Matrix4x4f m;
    CalculateLocalToWorld(ta.hierarchy, static_cast<int32_t>(ta.index), m);
    r.ApplyWorldMatrix(m, static_cast<int32_t>(CalculateCombinedTransformType(ta.hierarchy, static_cast<int32_t>(ta.index))), passNumber, sceneBounds);
}

// Adds a single renderer to the queue and returns its node index, or -1 without adding anything
// when there is no mesh. As it may upload mesh data, it belongs on the main thread.
int MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    if (m_CachedMesh == nullptr)
        return -1;
    if ((m_CachedMesh->GetDirtyFlags() & kMeshPendingDeviceChanges) != 0)
        m_CachedMesh->UploadMeshData(false);
    // A statically batched renderer draws without its extra streams. FillMeshNode makes the same
    // choice, so just the data that the snapshot will take is uploaded.
    Mesh* streams = m_StaticBatchSubMeshCount != 0 ? nullptr : m_CachedAdditionalStreams;
    if (streams != nullptr && (streams->GetDirtyFlags() & kMeshPendingDeviceChanges) != 0)
        streams->UploadMeshData(false);
    const int index = Renderer::AddAsRenderNode(queue, context);
    FillMeshNode(queue.nodes[static_cast<size_t>(index)]);
    return index;
}

namespace
{
// A node's geometry for the frame: the snapshot it draws from and the form
// run drawing reads (CPU vertices and indices, layout, sub-meshes), made
// from the snapshot the first time the node is drawn in a run.
struct MeshRendererNodeGeometry
{
    // The run form's buffersSource points at this record, and the node's mesh pointers lead into
    // this struct, so it must stay at one address until the node is released.
    MeshRenderingData record;
    RenderNodeMesh mesh;
    RenderNodeMesh additionalStreams;
    uint8_t formState = 0;  // 0 not made, 1 made, 2 none (drawn alone)
};

const MeshRenderingData* NodeRecord(const RenderNode& node)
{
    const MeshRendererNodeGeometry* geometry = static_cast<const MeshRendererNodeGeometry*>(node.drawData);
    return geometry != nullptr ? &geometry->record : nullptr;
}

// The streams and declaration the snapshot binds for a pass's channels.
bool MeshRendererFormBuffers(const RenderNodeMesh& mesh, uint32_t channelMask, RenderNodeMeshBuffers& out)
{
    // MakeMeshRunForm set buffersSource to the geometry's own record, which is what this cast
    // relies on. A false return means the snapshot has no buffers for the channels asked for.
    const MeshRenderingData* record = static_cast<const MeshRenderingData*>(mesh.buffersSource);
    MeshDrawBuffers buffers;
    if (record == nullptr || !MeshRenderingData::GetDrawBuffers(buffers, *record, channelMask, 0, false))
        return false;
    out.indexBuffer = buffers.indexBuffer;
    // Clamped so that the copy below stays within the fixed number of streams.
    out.streamCount = static_cast<int>(std::min<uint32_t>(buffers.streamCount, kMaxVertexStreams));
    for (int i = 0; i < out.streamCount; ++i)
        out.streams[i] = buffers.streams[i];
    out.declaration = buffers.vertexDecl;
    return true;
}

// The run form of the snapshot.  Sub-meshes drawn from a base vertex have
// no place in it: such a mesh draws alone.  CPU data is offered to dynamic
// batches only where every sub-mesh's range lies inside it.
bool MakeMeshRunForm(MeshRendererNodeGeometry& g)
{
    // The outcome is kept on the node, so a mesh that failed once is not examined again for later
    // passes.
    if (g.formState != 0)
        return g.formState == 1;
    // Set to "none" before any test, so that each early return below leaves the right answer
    // behind; it becomes 1 at the very end.
    g.formState = 2;
    SharedMeshData* shared = g.record.sharedData;
    if (shared == nullptr || g.record.buffers == nullptr || shared->subMeshes.empty())
        return false;
    const VertexData& vd = shared->vertexData;
    RenderNodeMesh& m = g.mesh;
    // The CPU indices are handed on as 16-bit values, so a mesh with another index format gets a
    // run form without them.
    const bool indices16 = shared->indexFormat == kMeshIndexFormat16;
    bool indicesInside = indices16 && !shared->indexBuffer.empty();
    bool verticesInside = vd.GetDataPtr() != nullptr;
    m.subMeshes.reserve(shared->subMeshes.size());
    for (const SubMesh& sm : shared->subMeshes)
    {
        if (sm.baseVertex != 0)
        {
            // Earlier sub-meshes may already have been recorded; clearing them leaves no
            // half-filled form behind.
            m.subMeshes.clear();
            return false;
        }
        MeshSubMeshRecord r;
        r.triangulatedFirstIndexByte = sm.triangulatedFirstByte;
        r.triangulatedIndexCount = sm.triangulatedIndexCount;
        r.firstIndexByte = sm.firstByte;
        r.indexCount = sm.indexCount;
        r.topology = sm.topology;
        r.firstVertex = sm.firstVertex;
        r.vertexCount = sm.vertexCount;
        m.subMeshes.push_back(r);
        // The range is in bytes: a sub-mesh starting at byte 12 with 6 indices needs 12 + 6 * 2 =
        // 24 bytes. The sum is made in 64 bits so that large values cannot wrap round and pass the
        // test.
        indicesInside = indicesInside && uint64_t(sm.firstByte) + uint64_t(sm.indexCount) * 2u <= shared->indexBuffer.size();
        verticesInside = verticesInside && uint64_t(sm.firstVertex) + sm.vertexCount <= vd.GetVertexCount();
    }
    m.shared = shared;
    m.vertices = verticesInside ? vd.GetDataPtr() : nullptr;
    m.indices = indicesInside ? reinterpret_cast<const uint16_t*>(shared->indexBuffer.data()) : nullptr;
    m.cpuReadableVertices = verticesInside;
    m.cpuReadableIndices = indicesInside;
    m.unbatchable = !vd.HasBatchingLayout();
    m.vertexCount = vd.GetVertexCount();
    m.vertexStride = vd.GetStream(0).stride;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (vd.HasChannel(c))
            m.channels.channels[c] = vd.GetChannel(c);
    // These are the buffers of stream 0 and the index buffer; the full set for a given channel
    // mask comes from getBuffers when the run is drawn.
    m.vertexBuffer = g.record.buffers->vertexStreams[0].buffer;
    m.indexBuffer = g.record.buffers->indexBuffer;
    m.getBuffers = &MeshRendererFormBuffers;
    m.buffersSource = &g.record;
    if (g.record.secondSharedData != nullptr)
    {
        // Only its presence is read: a node with extra streams never joins
        // a dynamic batch.
        g.additionalStreams.shared = g.record.secondSharedData;
        g.additionalStreams.vertexCount = g.record.secondSharedData->vertexData.GetVertexCount();
    }
    g.formState = 1;
    return true;
}

// The node's draw: one sub-mesh from the geometry record it holds.
void MeshRendererDrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh)
{
    const RenderNode& node = queue.nodes[nodeIndex];
    const MeshRenderingData* record = NodeRecord(node);
    // A negative sub-mesh would turn into a huge unsigned index in the call below, so it is
    // refused here along with a node that holds no geometry.
    if (record == nullptr || subMesh < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!Mesh::GetSubMeshDrawRange(buffers, range, device, *record, channelMask, static_cast<uint32_t>(subMesh), 0))
        return;
    ApplyRendererCustomProperties(device, node, subMesh);
    device.DrawBuffers(buffers.indexBuffer, static_cast<int>(record->sharedData->indexFormat), buffers.streams,
                       static_cast<int>(buffers.streamCount), &range, 1, buffers.vertexDecl);
}

// Comparing the pointers takes just the address of geometry->mesh, so nothing in the record is
// read until node.mesh is known to point into it.
bool HasMeshRunForm(const RenderNode& node)
{
    MeshRendererNodeGeometry* geometry = static_cast<MeshRendererNodeGeometry*>(node.drawData);
    return geometry != nullptr && node.mesh == &geometry->mesh && MakeMeshRunForm(*geometry);
}

// A run of mesh renderer nodes: static-batch neighbours merged and small
// meshes combined by DrawMeshRenderNodes; a mesh without the run form draws
// alone between them.
void MeshRendererDrawNodeRun(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
    bool dynamicBatching)
{
    // Walks the entries in order and cuts them where a node lacks the run form. With A, B, X, C
    // and X lacking it, A and B are drawn together, X alone, then C.
    GfxDevice& device = GetGfxDevice();
    int i = 0;
    while (i < count)
    {
        int end = i;
        while (end < count && HasMeshRunForm(queue.nodes[entries[end].nodeIndex]))
            ++end;
        if (end > i)
        {
            DrawMeshRenderNodes(device, queue, entries + i, end - i, channelMask, dynamicBatching);
            i = end;
            continue;
        }
        // MeshRendererDrawNode does not set the object matrix itself, so a node drawn alone needs
        // it set first.
        SetupObjectMatrix(device, queue.nodes[entries[i].nodeIndex]);
        MeshRendererDrawNode(queue, entries[i].nodeIndex, channelMask, static_cast<int>(entries[i].subMesh));
        ++i;
    }
}

// An instanced batch draws its first node's sub-mesh once per instance.
uint32_t MeshRendererInstancedGeometry(void* userData, const RenderNode& node, uint32_t subMesh, InstancedGeometry& geometry)
{
    const MeshRenderingData* record = NodeRecord(node);
    if (record == nullptr)
        return 0;
    // The pointer carries the channel mask as a number; it is not an address and must not be
    // followed.
    const uint32_t channelMask = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(userData));
    MeshDrawBuffers buffers;
    if (!Mesh::GetSubMeshDrawRange(buffers, geometry.range, GetGfxDevice(), *record, channelMask, subMesh, 0))
        return 0;
    geometry.indexBuffer = buffers.indexBuffer;
    geometry.streamCount = static_cast<int>(buffers.streamCount);
    for (uint32_t i = 0; i < buffers.streamCount && i < 4; ++i)
        geometry.streams[i] = buffers.streams[i];
    geometry.declaration = buffers.vertexDecl;
    return 1;
}

// Ends what FillMeshNode began: the snapshot gives up what it holds before its memory goes back
// under the label it was allocated with. The node's pointers led into that memory and are cleared,
// so a second call finds no geometry to release.
void MeshRendererReleaseNodeGeometry(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    if (MeshRendererNodeGeometry* geometry = static_cast<MeshRendererNodeGeometry*>(node.drawData))
    {
        MeshRenderingData::Release(geometry->record);
        ZERUZ_DELETE(geometry, kMemTempJobAlloc);
    }
    node.drawData = nullptr;
    node.mesh = nullptr;
    node.additionalStreams = nullptr;
}
}

// Both callers make sure that m_CachedMesh is set and has no pending upload, which this method
// relies on without testing. The node owns the geometry from here on, and its cleanup callback
// must run to free it.
void MeshRenderer::FillMeshNode(RenderNode& node) const
{
    // The geometry as it is now, held for the frame's draws.
    MeshRendererNodeGeometry* geometry = ZERUZ_NEW(MeshRendererNodeGeometry, kMemTempJobAlloc);
    Mesh* streams = m_StaticBatchSubMeshCount != 0 ? nullptr : m_CachedAdditionalStreams;
    MeshRenderingData::Init(geometry->record, *m_CachedMesh, streams, nullptr, nullptr);
    node.drawData = geometry;
    node.mesh = &geometry->mesh;
    // Non-null as soon as extra streams exist, though what it points to is filled in later by
    // MakeMeshRunForm.
    node.additionalStreams = streams != nullptr ? &geometry->additionalStreams : nullptr;
    node.draw = &MeshRendererDrawNode;
    node.drawBatch = &MeshRendererDrawNodeRun;
    node.prepareInstancedGeometry = &MeshRendererInstancedGeometry;
    // Statically batched meshes share one combined mesh and draw as it is.
    if (m_StaticBatchSubMeshCount == 0)
        node.batchFlags |= kRenderNodeBatchInstancing;
    node.cleanup = &MeshRendererReleaseNodeGeometry;
    // The count is held in 16 bits, so it is capped instead of wrapping: 70000 sub-meshes would
    // give 65535, not 4464.
    node.subMeshCount = static_cast<uint16_t>(std::min<uint32_t>(m_CachedMesh->GetSubMeshCount(), 0xFFFFu));
    node.kind = kRenderNodeMeshRenderer;
    node.geometryKey = m_CachedMesh->GetMeshID();
    node.meshID = m_CachedMesh->GetInstanceID();
    node.staticBatchId = GetStaticBatchMeshID();
    // This assigns the flags, so the winding flag below has to be added afterwards. That test
    // reads node.transformType, which must already be filled in.
    node.rendererFlags = m_ExcludeFromBatching != 0 ? kRenderNodeNeverBatch : 0;
    // A mirrored transform turns the batched tangents' handedness over.
    if ((node.transformType & kOddNegativeScaleTransform) != 0)
        node.rendererFlags |= kRenderNodeFlipWinding;
}

// Handles a run of visible items from c.position on, for the job and the main thread alike.
// Position counts items and nextNodeIndex counts nodes written, so they drift apart: three items
// whose second has no mesh advance them by three and two.
void MeshRenderer::FillRenderNodes(RenderNodePrepareContext& c, bool job)
{
    while (c.position < c.end)
    {
        // Renderers lie scattered in memory: ask for the ones a few items on
        // (and the game object of a nearer one) before they are needed.
        if (c.position + 8 < c.end)
        {
            // The renderer block a node copies spans several cache lines.
            const RendererSceneNode& later = c.source.nodes[c.indices[c.position + 8]];
            const char* block = reinterpret_cast<const char*>(later.renderer);
            if (block != nullptr && !IsSceneNodeRemovalPending(later))
                for (size_t line = 0; line < sizeof(BaseRenderer); line += 64)
                    __builtin_prefetch(block + line);
        }
        if (c.position + 4 < c.end)
        {
            const RendererSceneNode& ahead = c.source.nodes[c.indices[c.position + 4]];
            // Reading the type touches the renderer itself, so the removal test must come first.
            // The type then has to match before the cast to MeshRenderer.
            if (ahead.renderer != nullptr && !IsSceneNodeRemovalPending(ahead) && ahead.renderer->GetRendererType() == kRendererMesh)
                __builtin_prefetch(static_cast<const MeshRenderer*>(ahead.renderer)->GetGameObjectPtr());
        }
        const RendererSceneNode& entry = c.CurrentNode();
        // A node removed since culling ends the run without its renderer
        // being read (it may be gone).
        if (entry.renderer == nullptr || IsSceneNodeRemovalPending(entry) || entry.renderer->GetRendererType() != kRendererMesh)
            return;
        MeshRenderer& r = *static_cast<MeshRenderer*>(entry.renderer);
        Mesh* mesh = r.m_CachedMesh;
        if (mesh == nullptr)
        {
            ++c.position;
            continue;
        }
        Mesh* streams = r.m_StaticBatchSubMeshCount != 0 ? nullptr : r.m_CachedAdditionalStreams;
        if (job)
        {
            // Uploads and material builds need the main thread.
            const bool pending = (mesh->GetDirtyFlags() & kMeshPendingDeviceChanges) != 0 ||
                (streams != nullptr && (streams->GetDirtyFlags() & kMeshPendingDeviceChanges) != 0);
            if (pending || !r.AreAllMaterialsReady())
            {
                // Deferring works on the item at c.position, so it comes before the step forward.
                // No node is written for the item here.
                DeferCurrentRenderNodeItem(c);
                ++c.position;
                continue;
            }
        }
        else
        {
            if ((mesh->GetDirtyFlags() & kMeshPendingDeviceChanges) != 0)
                mesh->UploadMeshData(false);
            if (streams != nullptr && (streams->GetDirtyFlags() & kMeshPendingDeviceChanges) != 0)
                streams->UploadMeshData(false);
        }
        // The mesh part comes last, since it reads the transform type from the node and adds to
        // its batch flags.
        RenderNode& node = c.nodes[c.nextNodeIndex];
        r.FillRenderNode(node, c.LODFadeOf(entry));
        node.instanceID = r.GetInstanceID();
        r.FillRenderNodeProbes(node, c.LightProbes());
        r.FillRenderNodeMaterials(c.pageList, node);
        r.FillRendererProperties(c.pageList, node);
        r.FillMeshNode(node);
        ++c.nextNodeIndex;
        ++c.position;
    }
}

void MeshRenderer::FillRenderNodesJob(RenderNodePrepareContext& context)
{
    FillRenderNodes(context, true);
}

void MeshRenderer::FillRenderNodesMainThread(RenderNodePrepareContext& context)
{
    FillRenderNodes(context, false);
}

void MeshRenderer::InitializeClass()
{
    // Without a message list (classes set up before the engine's start-up
    // records ran) there is nothing to register with.
    if (kOnDidModifyMesh.messageIndex >= 0)
    {
        MessageHandler& h = MessageHandler::Get();
        h.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &MeshRendererBoundsChanged, nullptr);
        h.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &MeshRendererBoundsChanged, nullptr);
        h.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &MeshRendererMeshDeleted, kOnDidModifyMeshDelete.parameterType);
    }
    // Both fill functions have the same signature, so the compiler would not notice them swapped:
    // the main-thread one goes first, the job one second. These registrations stand outside the
    // message test and happen even without a message list.
    RegisterRenderNodeFillFunctions(kRendererMesh, &MeshRenderer::FillRenderNodesMainThread, &MeshRenderer::FillRenderNodesJob);
    GetRendererUpdateManager().RegisterRendererType(kRendererMesh, 0, &MeshRenderer::UpdateTransforms, &MeshRenderer::CreateUpdatePass,
        &MeshRenderer::CreateSingleUpdate, &MeshRenderer::FinishUpdatePass);
}

void MeshRenderer::CleanupClass()
{
    GetRendererUpdateManager().UnregisterRendererType(kRendererMesh);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    // The base class's fields go first, and this order is part of the data layout. The main mesh
    // reference is not transferred, as it arrives through SetMeshFromFilter.
    Renderer::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

RuntimeTypeRecord MeshRenderer::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(MeshRenderer)
