/*
 * Holds renderers that exist for a draw request and not for a scene object, and feeds them to the
 * render node queue. DrawMeshForScripting builds one from a pool and hands it to the renderer
 * scene, or to a list for one camera; that holder then owns it and frees it through
 * DestroyIntermediate. When a queue is filled, AddAsRenderNode turns each renderer into a node
 * with its own draw and cleanup functions. Adding is refused while culling holds the scene or the
 * list, and a refused renderer has to be destroyed by whoever made it.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <cmath>
#include <new>
#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
BlockPool* s_MeshIntermediatePool = nullptr;

void CreateMeshIntermediatePool(void*)
{
    if (s_MeshIntermediatePool == nullptr)
        s_MeshIntermediatePool = ZERUZ_NEW(BlockPool, kMemPoolAlloc, kMemPoolAlloc, "MeshIntermediateRenderer",
            static_cast<int>(sizeof(MeshIntermediateRenderer)), 65536, 16);
}

void DestroyMeshIntermediatePool(void*)
{
    // Renderers still listed hold blocks of this pool.
    GetRendererScene().ClearIntermediateRenderers();
    // This empties the lists but keeps them; the list objects go with the map at exit or with
    // their camera.
    ClearAllCameraIntermediateRenderers();
    ZERUZ_DELETE(s_MeshIntermediatePool, kMemPoolAlloc);
    s_MeshIntermediatePool = nullptr;
}

ZERUZ_STATIC_INITIALIZER(s_MeshIntermediatePoolRecord, CreateMeshIntermediatePool, DestroyMeshIntermediatePool, -1, nullptr);

// A NaN or infinity in any component fails the whole box, since it would spread through the
// transformed bounds.
bool IntermediateBoundsValid(const AABB& b)
{
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) && std::isfinite(b.extent.x) &&
        std::isfinite(b.extent.y) && std::isfinite(b.extent.z);
}

// 0 unscaled, 1 uniformly scaled, 2 anything else.
int32_t IntermediateTransformType(const Matrix4x4f& m)
{
    const float tolerance = 1e-5f;
    const Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    float squared[3];
    bool unit = true;
    for (int i = 0; i < 3; ++i)
    {
        // Lengths stay squared here, which spares three roots; rotation doesn't change them, so a
        // merely rotated matrix counts as unscaled.
        squared[i] = axes[i].x * axes[i].x + axes[i].y * axes[i].y + axes[i].z * axes[i].z;
        unit = unit && squared[i] >= 1.0f - tolerance && squared[i] <= 1.0f + tolerance;
    }
    if (unit)
        return 0;
    const float shortest = std::fmin(squared[0], std::fmin(squared[1], squared[2]));
    const float longest = std::fmax(squared[0], std::fmax(squared[1], squared[2]));
    // Scale 2 on all axes gives squares of 4 and a ratio of 1, so type 1; scale (1, 2, 1) gives a
    // ratio of 2, so type 2. A zero-length axis is type 2 as well, which also keeps the division
    // from having a zero divisor.
    if (shortest != 0.0f && std::sqrt(longest) / std::sqrt(shortest) < 1.0f + tolerance)
        return 1;
    return 2;
}

const char* const kIntermediateAfterCullingError =
    "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called "
    "Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.";

// Owns the per-camera lists; at exit they go with their renderers.
struct CameraIntermediateRendererMap : std::unordered_map<int32_t, IntermediateRenderers*>
{
    ~CameraIntermediateRendererMap()
    {
        for (auto& entry : *this)
            ZERUZ_DELETE(entry.second, kMemRenderer);
    }
};

// Built on first use, so code that runs during static initialisation can reach the map too.
CameraIntermediateRendererMap& CameraIntermediateLists()
{
    static CameraIntermediateRendererMap s_Lists;
    return s_Lists;
}
}  // namespace

BlockPool& GetMeshIntermediateRendererPool()
{
    // Tests and tools that never ran the static initialisers still draw.
    if (s_MeshIntermediatePool == nullptr)
        CreateMeshIntermediatePool(nullptr);
    return *s_MeshIntermediatePool;
}

// ---------------------------------------------------------------------------

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

// Drops this renderer's one reference; a sheet shared with others lives on.
IntermediateRenderer::~IntermediateRenderer()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = nullptr;
}

// For renderers made with plain new. The mesh form has its own version because its memory comes
// from the pool.
void IntermediateRenderer::DestroyIntermediate()
{
    delete this;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID, int layer, int castShadows,
    bool receiveShadows)
{
    m_MaterialID = materialID;
    // Layers outside 0 to 31 fall back to 0, so 40 is stored as 0.
    m_Layer = layer >= 0 && layer <= 31 ? static_cast<uint32_t>(layer) : 0u;

    // Bits 6 to 12 are cleared first because the lines below only OR bits in. Of castShadows the
    // low two bits are kept.
    m_RendererFlags &= ~(0x7Fu << 6);
    m_RendererFlags |= (static_cast<uint32_t>(castShadows) & 3u) << kRendererCastShadowsShift;
    if (receiveShadows)
        m_RendererFlags |= kRendererReceiveShadowsBit;
    m_RendererFlags |= kRendererVisibleBit;

    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = IntermediateTransformType(matrix);
    if (IntermediateBoundsValid(localBounds))
    {
        m_TransformInfo.localAABB = localBounds;
        m_TransformInfo.worldAABB = TransformAABB(localBounds, matrix);
    }
    else
    {
        // Bad bounds become an empty-sized box at the origin, in world space too, wherever the
        // matrix places the renderer.
        m_TransformInfo.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
        m_TransformInfo.worldAABB = m_TransformInfo.localAABB;
    }
}

// Expects the queue to hold a node at context.nodeIndex already, and answers that same index.
int IntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    RenderNode& node = queue.nodes[context.nodeIndex];
    FillRenderNode(node, context.lodFade);
    node.instanceID = 0;
    node.lodMask = 0;
    // Probes only when the draw asks for them (the mesh form sets them again).
    node.flags &= ~(kRendererReflectionProbeMask | kRendererLightProbeMask);
    node.lightProbeProxyVolumeIndex = -1;
    node.forcedReflectionProbe = -1;
    m_NodeSlot.properties = m_CustomProperties;
    m_NodeSlot.layoutTag = m_CustomProperties != nullptr ? m_CustomProperties->GetLayoutHash() : 0u;
    // The node points into this renderer instead of holding a copy, so the renderer must outlive
    // the node's use and a later call rewrites the same slot.
    node.materialSlots = &m_NodeSlot;
    node.materialSlotCount = 1;
    // Without a page list the node gets its slot but no packed properties or materials. The local
    // pointer serves as an array of one sheet, or of none.
    if (context.pageList != nullptr)
    {
        const ShaderPropertySheet* custom = m_CustomProperties;
        FillRenderNodeProperties(&custom, custom != nullptr ? 1u : 0u, *context.pageList, node);
        FillRenderNodeMaterials(*context.pageList, node);
    }
    return static_cast<int>(context.nodeIndex);
}

// ---------------------------------------------------------------------------

MeshIntermediateRenderer::MeshIntermediateRenderer() = default;

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // The mesh keeps its users linked, so the link has to go before the pool block is reused.
    AssetUserLink::Unlink();
}

// The object was built in place in a pool block, so the destructor is called by hand and the block
// goes back to the pool; delete would hand it to the wrong allocator.
void MeshIntermediateRenderer::DestroyIntermediate()
{
    this->~MeshIntermediateRenderer();
    GetMeshIntermediateRendererPool().Deallocate(this);
}

// Answers null when the pool has no block or the list refuses the renderer. Otherwise the scene or
// the camera's list owns the result, and the caller must not destroy it.
MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int layer,
    int castShadows, bool receiveShadows, int subMeshIndex, uint64_t sceneMask, int32_t cameraID)
{
    void* block = GetMeshIntermediateRendererPool().Allocate(sizeof(MeshIntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    MeshIntermediateRenderer* renderer = new (block) MeshIntermediateRenderer();
    renderer->Initialize(matrix, mesh, materialID, layer, castShadows, receiveShadows, subMeshIndex);
    if (!AddIntermediateRendererForCamera(renderer, cameraID, sceneMask))
    {
        // No list holds it, so nothing would ever free it.
        renderer->DestroyIntermediate();
        return nullptr;
    }
    return renderer;
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int layer, int castShadows,
    bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        // Leaves any earlier mesh before joining the new one, since the renderer has a single link
        // to be listed by.
        AssetUserLink::Unlink();
        mesh->AddAssetUser(*this);
        // An index outside the mesh becomes 0: with two sub-meshes, 5 draws the first one. A null
        // mesh skips the check, as it yields no node later.
        if (subMeshIndex < 0 || static_cast<uint32_t>(subMeshIndex) >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_StaticBatchFirstSubMesh = static_cast<uint16_t>(subMeshIndex);
    m_StaticBatchSubMeshCount = 0;
    // The bounds are read once here, so a mesh that changes shape afterwards doesn't move this
    // renderer's culling box.
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    IntermediateRenderer::Initialize(matrix, bounds, materialID, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::SetPropertyBlock(const ShaderPropertySheet& block)
{
    // Equal hashes count as equal contents and skip the copy. The block's hash must therefore be
    // up to date, which is why DrawMeshForScripting computes it first.
    if (m_CustomProperties != nullptr && m_CustomProperties->GetHash() == block.GetHash())
        return;
    // The sheet may be shared, so a writable one is fetched first; writing into a shared one would
    // change its other holders' values.
    ShaderPropertySheet* sheet = GetWritablePropertySheet(m_CustomProperties, kMemTempJobAlloc);
    sheet->CopyFrom(block);
}

void MeshIntermediateRenderer::SetProbeSettings(int lightProbeUsage, int32_t proxyVolumeID, bool hasProbeAnchor)
{
    // Three bits are kept for the usage. The proxy volume is stored for usage 2 alone, and without
    // an anchor the reflection probe bits stay as they are.
    SetPackedBits(kRendererLightProbeMask, kRendererLightProbeShift, static_cast<uint32_t>(lightProbeUsage) & 7u);
    if (lightProbeUsage == 2)
        m_ProxyVolumeID = proxyVolumeID;
    if (hasProbeAnchor)
        SetPackedBits(kRendererReflectionProbeMask, kRendererReflectionProbeShift, 3u);
}

namespace
{
// A scripted mesh draw's node: the stored sub-mesh of the geometry record
// the node holds for the frame (its one material slot is slot 0).
void IntermediateMeshDrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int)
{
    const RenderNode& node = queue.nodes[nodeIndex];
    const MeshRenderingData* record = static_cast<const MeshRenderingData*>(node.drawData);
    if (record == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    // Nothing is drawn when no range comes out for the stored sub-mesh with these channels.
    if (!Mesh::GetSubMeshDrawRange(buffers, range, device, *record, channelMask, node.staticBatchFirstSubMesh, 0))
        return;
    device.DrawBuffers(buffers.indexBuffer, static_cast<int>(record->sharedData->indexFormat), buffers.streams,
                       static_cast<int>(buffers.streamCount), &range, 1, buffers.vertexDecl);
}

// Each node has its own matrix, so it is set before every single draw; the run saves no draw
// calls.
void IntermediateMeshDrawNodeRun(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask, bool)
{
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < count; ++i)
    {
        SetupObjectMatrix(device, queue.nodes[entries[i].nodeIndex]);
        IntermediateMeshDrawNode(queue, entries[i].nodeIndex, channelMask, 0);
    }
}

// Counterpart of the record made in AddAsRenderNode: first it lets go of what the record holds,
// then of the record. Clearing drawData makes a second call do nothing and makes the draw function
// skip the node.
void IntermediateMeshReleaseNodeGeometry(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    if (MeshRenderingData* record = static_cast<MeshRenderingData*>(node.drawData))
    {
        MeshRenderingData::Release(*record);
        ZERUZ_DELETE(record, kMemTempJobAlloc);
    }
    node.drawData = nullptr;
}
}  // namespace

int MeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    // A renderer without a mesh answers -1 and leaves the queue untouched.
    if (m_Mesh == nullptr)
        return -1;
    // Pending vertex or index changes are uploaded before the record is filled below, or the
    // record would describe the buffers from before the change.
    if ((m_Mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        m_Mesh->UploadMeshData(false);
    const int index = IntermediateRenderer::AddAsRenderNode(queue, context);
    RenderNode& node = queue.nodes[static_cast<size_t>(index)];
    // The base form has cleared these bits in the node, so the ones chosen by SetProbeSettings are
    // put back from the renderer's own flags.
    const uint32_t probeBits = m_RendererFlags & (kRendererReflectionProbeMask | kRendererLightProbeMask);
    node.flags |= probeBits;
    // Drawn like a mesh renderer's node: the geometry as it is now, held
    // for the frame's draws, from the one stored sub-mesh.
    MeshRenderingData* record = ZERUZ_NEW(MeshRenderingData, kMemTempJobAlloc);
    MeshRenderingData::Init(*record, *m_Mesh, nullptr, nullptr, nullptr);
    // From here the node owns the record; the cleanup function set below frees it.
    node.drawData = record;
    node.draw = &IntermediateMeshDrawNode;
    node.drawBatch = &IntermediateMeshDrawNodeRun;
    node.cleanup = &IntermediateMeshReleaseNodeGeometry;
    node.subMeshCount = 1;
    node.meshID = m_Mesh->GetInstanceID();
    node.geometryKey = m_Mesh->GetMeshID();
    return index;
}

// ---------------------------------------------------------------------------

ShaderPropertySheet* GetWritablePropertySheet(ShaderPropertySheet*& sheet, MemLabelId label)
{
    // Copy on write. A sheet with one reference is handed back as it is; a shared one is cloned; a
    // null one is replaced by a new empty sheet. The caller's pointer is updated through the
    // reference.
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return sheet;
    if (sheet != nullptr)
    {
        ShaderPropertySheet* clone = ZERUZ_NEW(ShaderPropertySheet, label, label, *sheet);
        // Released after the copy, while the reference still guarantees that the source exists.
        // With two holders the old sheet drops to one and stays with the other.
        sheet->Release();
        sheet = clone;
        return sheet;
    }
    sheet = ZERUZ_NEW(ShaderPropertySheet, label, label);
    return sheet;
}

// ---------------------------------------------------------------------------

IntermediateRenderers::IntermediateRenderers() : m_Entries(kMemRenderer), m_Bounds(kMemRenderer) {}

IntermediateRenderers::~IntermediateRenderers()
{
    // Deleting a list destroys the renderers still in it.
    Clear(0);
}

// On refusal the list takes nothing over and the caller still owns the renderer.
bool IntermediateRenderers::Add(IntermediateRenderer* renderer, uint64_t sceneMask)
{
    if (m_LockCount != 0)
    {
        DebugStringToFile(kIntermediateAfterCullingError, 0, __FILE__, __LINE__, kError);
        return false;
    }
    RendererSceneNode entry;
    entry.renderer = renderer;
    // Layer, shadow mode and bounds are copied at this moment, so later changes to the renderer
    // don't reach the list.
    entry.layer = static_cast<int32_t>(renderer->GetLayer());
    entry.sceneHandle = sceneMask;
    entry.flags = static_cast<uint32_t>(renderer->GetCastShadows()) << kSceneNodeCastShadowsShift;
    m_Entries.push_back(entry);
    // Entries and bounds are parallel arrays: index i in one belongs to index i in the other, so
    // both must grow and shrink together.
    m_Bounds.push_back(renderer->GetTransformInfoRaw().worldAABB);
    return true;
}

// Destroys the entries from first onwards and keeps those before it: with five entries, Clear(3)
// destroys the last two. A first at or past the end does nothing.
void IntermediateRenderers::Clear(size_t first)
{
    for (size_t i = first; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].renderer != nullptr)
            static_cast<IntermediateRenderer*>(m_Entries[i].renderer)->DestroyIntermediate();
    }
    if (first < m_Entries.size())
    {
        m_Entries.resize_uninitialized(first);
        m_Bounds.resize_uninitialized(first);
    }
}

namespace
{
void ReleaseSceneIntermediateRenderer(BaseRenderer* renderer)
{
    static_cast<IntermediateRenderer*>(renderer)->DestroyIntermediate();
}

RendererScene& IntermediateScene()
{
    RendererScene& scene = GetRendererScene();
    // Set on each access, so the scene knows how to free these renderers before the first one is
    // added.
    scene.SetIntermediateRelease(&ReleaseSceneIntermediateRenderer);
    return scene;
}
}  // namespace

bool AddGlobalIntermediateRenderer(IntermediateRenderer* renderer)
{
    RendererScene& scene = IntermediateScene();
    // The same rule as the lock count of a camera's list, but for the whole scene: no additions
    // while a guard is held.
    if (scene.GetAddGuardDepth() > 0)
    {
        DebugStringToFile(kIntermediateAfterCullingError, 0, __FILE__, __LINE__, kError);
        return false;
    }
    // A negative index from the scene means it didn't take the renderer, which the caller then
    // still owns.
    return scene.AddIntermediateRenderer(renderer) >= 0;
}

void ClearGlobalIntermediateRenderers()
{
    IntermediateScene().ClearIntermediateRenderers();
}

namespace
{
// A destroyed camera has lost its instance ID by the time its own clean-up
// runs, so its list goes while the destroy event still names it.
void CameraIntermediateRenderersOnDestroy(void*, Object* camera, int eventKind)
{
    if (eventKind == kDidDestroyObjectEvent)
        RemoveCameraIntermediateRenderers(camera->GetInstanceID());
}
}  // namespace

IntermediateRenderers& GetCameraIntermediateRenderers(int32_t cameraID)
{
    // Looking up a new ID inserts a null pointer, which the block below fills; the reference
    // writes the list straight into the map.
    IntermediateRenderers*& list = CameraIntermediateLists()[cameraID];
    if (list == nullptr)
    {
        list = ZERUZ_NEW(IntermediateRenderers, kMemRenderer);
        Object* camera = Object::IDToPointer(cameraID);
        // The destroy event is hooked once per camera, even if its list is removed and made again.
        // An ID with no live object gets a list without the hook.
        if (camera != nullptr && !Object::HasEventCallback(camera, &CameraIntermediateRenderersOnDestroy, nullptr))
            Object::AddEventCallback(camera, &CameraIntermediateRenderersOnDestroy, nullptr);
    }
    return *list;
}

// Unlike the getter above, this makes no list; null means nothing was set up for that camera.
IntermediateRenderers* FindCameraIntermediateRenderers(int32_t cameraID)
{
    CameraIntermediateRendererMap& lists = CameraIntermediateLists();
    const auto it = lists.find(cameraID);
    return it != lists.end() ? it->second : nullptr;
}

// Keeps the emptied list for the camera's next draws, whereas RemoveCameraIntermediateRenderers
// deletes it.
void ClearCameraIntermediateRenderers(int32_t cameraID)
{
    if (IntermediateRenderers* list = FindCameraIntermediateRenderers(cameraID))
        list->Clear(0);
}

void RemoveCameraIntermediateRenderers(int32_t cameraID)
{
    CameraIntermediateRendererMap& lists = CameraIntermediateLists();
    const auto it = lists.find(cameraID);
    if (it == lists.end())
        return;
    // The delete runs the list's destructor, which destroys the renderers, before the map forgets
    // the pointer.
    ZERUZ_DELETE(it->second, kMemRenderer);
    lists.erase(it);
}

void ClearAllCameraIntermediateRenderers()
{
    for (auto& entry : CameraIntermediateLists())
        entry.second->Clear(0);
}

// Camera 0 stands for all cameras and goes to the scene, where sceneMask isn't passed on; any
// other ID goes to that camera's list with the mask.
bool AddIntermediateRendererForCamera(IntermediateRenderer* renderer, int32_t cameraID, uint64_t sceneMask)
{
    if (cameraID == 0)
        return AddGlobalIntermediateRenderer(renderer);
    return GetCameraIntermediateRenderers(cameraID).Add(renderer, sceneMask);
}

MeshIntermediateRenderer* DrawMeshForScripting(const MeshDrawRequest& request)
{
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(request.matrix, request.mesh, request.materialID, request.layer,
        request.castShadows, request.receiveShadows, request.subMeshIndex, kIntermediateRendererDefaultSceneMask, request.cameraID);
    if (renderer == nullptr)
        return nullptr;
    // The renderer is already listed here. That works because properties and probe settings are
    // read when a node is made, not copied on adding as the layer and bounds are.
    if (request.properties != nullptr)
    {
        request.properties->ComputeHash();
        renderer->SetPropertyBlock(*request.properties);
    }
    renderer->SetProbeSettings(request.lightProbeUsage, request.proxyVolumeID, request.hasProbeAnchor);
    return renderer;
}
