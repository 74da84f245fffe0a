/*
 * Deforms meshes by bones and blend shapes and hands the result to the render queue. A mesh
 * change, a bone change or a lost skeleton marks the renderer dirty in the shared manager. Skin
 * matrices come from the bone list through that manager or, when the list is empty, from the
 * skeleton of an Animator at or above this object. SkinNow and SkinRenderers then choose GPU or
 * CPU skinning, and both write m_SkinnedVertexBuffer. AddAsRenderNode skins first if needed and
 * puts that buffer in place of the mesh's stream 0, and DrawSkinned later draws from the node's
 * record alone. InitializeClass must run first, because it creates the manager and installs the
 * per-frame hook.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/MeshSkinningRecord.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSettings.h"
#include "Runtime/Graphics/Mesh/SkinningPoseCallback.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A mask over the mesh's dirty flags: either of the two low bits makes AddAsRenderNode upload the
// mesh before drawing it.
const uint8_t kSkinnedMeshPendingDeviceChanges = 3;
// Bits that tell EnsureSkinnedVertexBuffer who will write the buffer. Compute and GPU exclude each
// other, while the blend shape bit can join either or stand alone. A value of 0 means the CPU jobs
// write it.
const uint32_t kSkinFlagGPU = 1, kSkinFlagCompute = 2, kSkinFlagBlendShapesGPU = 4;
// Compared with the absolute weight, so small negative weights count as inactive as well.
const float kActiveBlendShapeWeight = 0.0001f;
// The only vertex channels that skinning and blend shapes change. The mesh's channel mask is cut
// down to these before its buffers are bound as input.
const uint32_t kSkinnedChannelMask = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent);

bool SkinMeshHasBoneIndices(const Mesh& mesh)
{
    return (mesh.GetChannelMask() & (1u << kVertexChannelBlendIndices)) != 0;
}

// Bind poses alone are not enough: without bone indices in the vertices nothing says which matrix
// moves which vertex, and a mesh without vertices has nothing to write.
bool SkinMeshIsSkinnable(const Mesh& mesh)
{
    return !mesh.GetSharedData().bindPoses.empty() && SkinMeshHasBoneIndices(mesh) && mesh.GetVertexCount() > 0;
}

// Adapts the message system's untyped receiver to a member call. The receiver must be a
// SkinnedMeshRenderer, which holds because InitializeClass registers this handler for that type.
void SkinnedRendererMeshModified(void* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshModified();
}

void SkinnedRendererMeshDeleted(void* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshDeleted();
}

// Added and removed with the same function and user data pair, so each renderer takes away only
// its own registration.
void SkinnedRendererAnimatorEvent(void* userData, Object*, int eventKind)
{
    // Event 3: the Animator's skeleton is going away.
    if (eventKind == 3)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindSkeleton();
}

// One block, 64-byte aligned: the header, then the matrices on 64-byte
// boundaries.  The compute path hands a reference to the device, which
// uploads the matrices and drops it (on the render thread when threaded).
using GPUSkinPoseRecord = BoneUploadRecord;

// Returns a record with one reference, owned by the caller, and matrices that are not yet filled
// in. For 30 bones the block is 64 + 30 * 64 = 1984 bytes, with the first matrix at offset 64.
GPUSkinPoseRecord* SkinAllocateGPUPose(int count)
{
    const size_t header = 64;
    static_assert(sizeof(GPUSkinPoseRecord) <= header, "the record fits its header");
    void* block = ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, header + size_t(count) * 64, 64);
    GPUSkinPoseRecord* r = new (block) GPUSkinPoseRecord();
    r->label = kMemTempJobAlloc;
    r->referenceCount.store(1, std::memory_order_relaxed);
    r->matrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + header);
    r->count = count;
    return r;
}

// Drops one reference only. On the compute path the device holds another, so the block can outlive
// this call.
void SkinReleaseGPUPose(GPUSkinPoseRecord* r)
{
    ReleaseBoneUploadRecord(r);
}

// The node's draw data: the mesh record with the skinned streams.
void SkinnedDrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh)
{
    SkinnedMeshRenderer::DrawSkinned(queue, nodeIndex, channelMask, subMesh, false);
}

void SkinnedDrawNodeWithPrevious(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh)
{
    SkinnedMeshRenderer::DrawSkinned(queue, nodeIndex, channelMask, subMesh, true);
}

// Counterpart of the allocation in AddAsRenderNode, so the memory label has to be the same in both
// places. The references inside the record are given up before its memory is. Clearing drawData
// makes a later DrawSkinned on this node return early.
void SkinnedReleaseNodeGeometry(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    if (MeshRenderingData* record = static_cast<MeshRenderingData*>(node.drawData))
    {
        MeshRenderingData::Release(*record);
        ZERUZ_DELETE(record, kMemTempJobAlloc);
    }
    node.drawData = nullptr;
}

// The search starts at the object itself and climbs the parents, so the nearest Animator wins. The
// type is looked up by name, and when no such type is registered the result is null, as it is when
// no ancestor has one.
Object* SkinFindAnimatorAbove(GameObject* go)
{
    const RuntimeTypeRecord* type = FindTypeByName("Animator");
    if (type == nullptr || go == nullptr)
        return nullptr;
    for (Transform* t = go->QueryComponent<Transform>(); t != nullptr; t = t->GetParent())
    {
        GameObject* g = t->GetGameObjectPtr();
        if (g == nullptr)
            continue;
        if (Zeruz::Component* c = g->QueryComponentByType(type))
            return c;
    }
    return nullptr;
}

struct SkinSkeletonUser
{
    Object* animator;
    const uint16_t* nodes;
};
}

// Construction and life cycle ------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label) : Renderer(kRendererSkinnedMesh, label)
{
}

// A job may still be using this object's members, so the wait must come before they are destroyed.
// Device buffers are released earlier, in CleanupBeforeDestroy.
SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    WaitForJobAndClear(m_SkinningJobFence);
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->MarkDirty(*this);
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = SkinnedRendererBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
}

// Without a device this does nothing and leaves the pointers as they are. With one, each handle is
// cleared after its release, so a second call finds nothing left to free.
void SkinnedMeshRenderer::DeleteSkinningBuffers()
{
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    if (device == nullptr)
        return;
    if (m_GPUSkinPoseBuffer != nullptr)
        device->DeleteSkinPoseBuffer(m_GPUSkinPoseBuffer);
    m_GPUSkinPoseBuffer = nullptr;
    device->ReleaseGeometryJobFence(&m_GeometryJobFence);
    m_GeometryJobFence = kGeometryJobFenceNone;
    for (GfxBuffer** b : {&m_ComputeSkinPoseBuffer, &m_SkinnedVertexBuffer, &m_PreviousSkinnedVertexBuffer})
    {
        if (*b == nullptr)
            continue;
        // The id has to be read before the buffer is deleted, since it lives in the buffer's
        // description. Deleting a buffer does not give back its compute id, which is why the id is
        // freed separately; 0 means the buffer never had one.
        const ComputeBufferID id = (*b)->GetDesc().id;
        device->DeleteBuffer(*b);
        if (id != 0)
            device->FreeComputeBufferID(id);
        *b = nullptr;
    }
}

// The mesh link and the Animator callback both refer back to this object, so they must be cut
// before it goes away. The base class runs last because the steps before it still use the
// renderer.
void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    m_MeshUser.Unlink();
    DeleteSkinningBuffers();
    UnbindSkeleton();
    Renderer::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::AwakeFromLoad(int awakeMode)
{
    Renderer::AwakeFromLoad(awakeMode);
    UpdateCachedMesh();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->OnRendererAwake(*this);
    // The previous positions belong to the state before the load. Keeping them would give the
    // motion pass vertices that do not match the new mesh or pose.
    if (m_PreviousSkinnedVertexBuffer != nullptr && IsGfxDeviceCreated())
    {
        GetGfxDevice().DeleteBuffer(m_PreviousSkinnedVertexBuffer);
        m_PreviousSkinnedVertexBuffer = nullptr;
    }
}

// Takes the Animator's event callback off again. The binding is rebuilt on demand the next time
// skin matrices are needed.
void SkinnedMeshRenderer::Deactivate(int operation)
{
    Renderer::Deactivate(operation);
    UnbindSkeleton();
}

void SkinnedMeshRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    // The vertices may be out of date after a time offscreen, so AddAsRenderNode is made to skin
    // again even though a skinned buffer already exists.
    m_NeedsSkinning = 1;
    if (m_UpdateWhenOffscreen || m_RootBone.m_InstanceID != 0)
        SetTransformInfoDirty();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->SetVisible(*this, true);
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->SetVisible(*this, false);
}

void SkinnedMeshRenderer::OnAddedToScene()
{
    Renderer::OnAddedToScene();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->AddRenderer(*this);
}

// The index is reset after the manager has let go of the renderer; -1 marks one that is not in the
// manager's list.
void SkinnedMeshRenderer::OnRemovedFromScene()
{
    Renderer::OnRemovedFromScene();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->RemoveRenderer(*this);
    m_ManagerIndex = -1;
}

// Mesh ---------------------------------------------------------------

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return dynamic_cast<Mesh*>(Object::IDToPointer(m_Mesh.m_InstanceID));
}

// Only the instance ID is stored as the reference. The pointer in m_CachedMesh is derived from it
// by UpdateCachedMesh, so the ID must be written first.
void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->MarkDirty(*this);
    m_Mesh.m_InstanceID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    UpdateCachedMesh();
}

// Resolves the mesh ID and moves the user link over. The link is taken off the old mesh before it
// joins the new one, so modify and delete messages arrive from the current mesh only.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        SetTransformInfoDirty();
        m_MeshUser.Unlink();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUser);
    }
    // Done even when the mesh pointer is unchanged, because the skeleton map is built from the
    // mesh's bone name hashes and those can differ after a reload. The next request for matrices
    // binds again.
    UnbindSkeleton();
}

void SkinnedMeshRenderer::OnMeshModified()
{
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->MarkDirty(*this);
}

// The cached pointer must be dropped here, as the mesh is about to become invalid. The stored
// instance ID stays, so a later UpdateCachedMesh resolves it afresh.
void SkinnedMeshRenderer::OnMeshDeleted()
{
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->MarkDirty(*this);
    m_CachedMesh = nullptr;
    m_MeshUser.Unlink();
}

// Bones are kept as instance IDs, not pointers. An empty list is meaningful: together with a mesh
// that has bind poses it switches CalculateSkinMatrices to the Animator's skeleton.
void SkinnedMeshRenderer::SetBones(const std::vector<int32_t>& transformIDs)
{
    m_Bones.resize(transformIDs.size());
    for (size_t i = 0; i < transformIDs.size(); ++i)
        m_Bones[i].m_InstanceID = transformIDs[i];
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->MarkDirty(*this);
    SetTransformInfoDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->OnRendererAwake(*this);
}

// Blend shapes -----------------------------------------------------------

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const int channels = m_CachedMesh != nullptr ? static_cast<int>(m_CachedMesh->GetBlendShapeData().channels.size()) : 0;
    // The weight list can be shorter than the mesh's channel list, because it grows only when a
    // weight is set, or longer after a change of mesh. With 3 stored weights and 5 channels, index
    // 4 is valid but reads as 0.
    if (index >= 0 && index < std::min(static_cast<int>(m_BlendShapeWeights.size()), channels))
        return m_BlendShapeWeights[size_t(index)];
    return 0.0f;
}

// The index is checked against the mesh's channels, not against the stored weights, so without a
// mesh any index is refused with an error. The list grows to the full channel count on the first
// write, with 0 for the weights not yet set.
void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    const int channels = m_CachedMesh != nullptr ? static_cast<int>(m_CachedMesh->GetBlendShapeData().channels.size()) : 0;
    if (index < 0 || index >= channels)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Array index (%d) is out of bounds (size=%d)", index, channels);
        return;
    }
    if (static_cast<int>(m_BlendShapeWeights.size()) < channels)
        m_BlendShapeWeights.resize(size_t(channels), 0.0f);
    m_BlendShapeWeights[size_t(index)] = value;
}

// Returns the length of the weight prefix that has to be processed, not the number of non-zero
// weights. For weights 0, 50, 0 the scan from the end stops at index 1 and returns 2, so the zero
// at index 0 is still included.
int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    if (m_CachedMesh == nullptr || m_BlendShapeWeights.empty())
        return 0;
    const BlendShapeData& shapes = m_CachedMesh->GetBlendShapeData();
    if (shapes.channels.empty() || shapes.vertices.empty())
        return 0;
    const int n = std::min(static_cast<int>(m_BlendShapeWeights.size()), static_cast<int>(shapes.channels.size()));
    // With a negative full weight a channel at weight 0 can still have an effect, so trailing
    // zeros cannot be cut off and all n channels count.
    for (float w : shapes.fullWeights)
        if (w < 0.0f)
            return n;
    for (int i = n - 1; i >= 0; --i)
        if (std::fabs(m_BlendShapeWeights[size_t(i)]) > kActiveBlendShapeWeight)
            return i + 1;
    return 0;
}

// Settings -------------------------------------------------------------

int SkinnedMeshRenderer::GetBonesPerVertex(bool useQualitySettings) const
{
    int bones = m_Quality != 0 ? m_Quality : 4;
    if (m_Quality == 0 && useQualitySettings)
        if (QualitySettings* q = GetQualitySettingsPtr(); q != nullptr && !q->m_QualitySettings.empty())
            bones = q->GetCurrent().blendWeights;
    int meshBones = 0;
    if (m_CachedMesh != nullptr && SkinMeshHasBoneIndices(*m_CachedMesh))
        meshBones = m_CachedMesh->GetVertexData().GetChannel(kVertexChannelBlendIndices).dimension;
    return std::min(bones, meshBones);
}

// Falls back to the renderer's own transform when no root bone is set or it no longer resolves, so
// callers can always use the result.
Transform& SkinnedMeshRenderer::GetRootTransform() const
{
    if (Transform* root = dynamic_cast<Transform*>(Object::IDToPointer(m_RootBone.m_InstanceID)))
        return *root;
    return GetRenderingTransform();
}

// Both the user's setting and the device's capability are needed. This covers the whole device;
// whether one renderer qualifies is for CanSkinOnGPU to say.
bool SkinnedMeshRenderer::IsGPUSkinningEnabled()
{
    return GetSkinningGPUSkinningSetting() && (GetGraphicsCaps().gpuSkinningCaps & kGpuSkinningSupported) != 0;
}

bool SkinnedMeshRenderer::CanSkinOnGPU() const
{
    // With active blend shapes the device capability alone decides, even for a mesh without bones,
    // since shapes can be applied on their own. Without them the mesh must be skinnable, or the
    // GPU would have nothing to do.
    if (GetActiveBlendShapeCount() > 0)
        return (GetGraphicsCaps().gpuSkinningCaps & kGpuSkinningBlendShapes) != 0;
    return m_CachedMesh != nullptr && SkinMeshIsSkinnable(*m_CachedMesh);
}

// Skeleton binding ------------------------------------------------------

bool SkinnedMeshRenderer::BindToAnimatorSkeleton()
{
    UnbindSkeleton();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    // Bone i is found in the skeleton by name hash i and deformed with bind pose i, so the two
    // lists must run in parallel.
    if (mesh->GetBoneNameHashes().size() != mesh->GetSharedData().bindPoses.size())
    {
        DebugStringToFile("Bones do not match bindpose.", 0, __FILE__, __LINE__, kError, mesh->GetInstanceID());
        return false;
    }
    Object* animator = SkinFindAnimatorAbove(GetGameObjectPtr());
    IAnimation* module = GetAnimationInterface();
    if (animator == nullptr || module == nullptr)
        return false;
    // A running job may still read the index map, which is about to be resized.
    WaitForJobAndClear(m_SkinningJobFence);
    // Node 0 is used when the Animator sits on this same object. The lookup below is needed only
    // when it sits further up.
    int32_t root = 0;
    Zeruz::Component* animatorComponent = static_cast<Zeruz::Component*>(animator);
    if (animatorComponent->GetGameObjectPtr() != GetGameObjectPtr())
    {
        uint32_t hash = mesh->GetRootBoneNameHash();
        if (hash == 0)
        {
            // The path from the Animator's transform down to this renderer's.
            std::vector<const char*> names;
            Transform* top = animatorComponent->GetGameObject().QueryComponent<Transform>();
            // Names are gathered from the renderer upwards and joined in reverse, leaving out the
            // Animator's own object. With the Animator on Hero and the renderer at Hero/Body/Arm
            // the path becomes "Body/Arm".
            for (Transform* t = GetGameObject().QueryComponent<Transform>(); t != nullptr && t != top; t = t->GetParent())
                names.push_back(t->GetGameObject().GetName());
            std::string path;
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                path += (path.empty() ? "" : "/") + std::string(*it);
            // Starting from all ones and inverting the result is the usual CRC-32 form. The hash
            // must match the one the skeleton stores for its node paths, or the node is not found.
            uint32_t crc = 0xFFFFFFFFu;
            Crc32Update(&crc, reinterpret_cast<const uint8_t*>(path.data()), reinterpret_cast<const uint8_t*>(path.data()) + path.size());
            hash = ~crc;
        }
        if (hash == 0 || !module->FindSkeletonNode(*animator, hash, root))
            return false;
    }
    m_SkeletonIndexMap.resize(mesh->GetBoneNameHashes().size());
    // A failed mapping leaves an empty map but still counts as bound, so the search is not
    // repeated on every call. Users of the binding must therefore test the map for being empty, as
    // GetSkeletonBinding and CalculateSkinMatrices do.
    if (!module->MapSkeletonBones(*animator, mesh->GetBoneNameHashes().data(), static_cast<int>(m_SkeletonIndexMap.size()), m_SkeletonIndexMap.data()))
        m_SkeletonIndexMap.clear();
    m_SkeletonRootIndex = root;
    m_AnimatorBinding = animator;
    Object::AddEventCallback(animator, &SkinnedRendererAnimatorEvent, this);
    return true;
}

// Harmless when nothing is bound. The wait comes before the map is cleared, because a job could
// still be reading it, and the renderer is marked dirty so that the manager does not go on with
// the old binding.
void SkinnedMeshRenderer::UnbindSkeleton()
{
    if (m_AnimatorBinding == nullptr)
        return;
    Object::RemoveEventCallback(m_AnimatorBinding, &SkinnedRendererAnimatorEvent, this);
    WaitForJobAndClear(m_SkinningJobFence);
    m_SkeletonIndexMap.clear();
    m_AnimatorBinding = nullptr;
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
        m->MarkDirty(*this);
}

namespace
{
bool SkinWriteSkeletonMatrices(void* user, Matrix4x4f* out, int count)
{
    SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(user);
    return r->CalculateSkinMatrices(out, count);
}
}

// Binds on first use. The output holds a raw pointer to this renderer, so it must not be used
// after the renderer is gone. The map may be longer than boneCount but not shorter, since the
// writer needs an entry for each matrix.
bool SkinnedMeshRenderer::GetSkeletonBinding(int boneCount, SkinSkeletonBinding& out)
{
    if (m_AnimatorBinding == nullptr && !BindToAnimatorSkeleton())
        return false;
    IAnimation* module = GetAnimationInterface();
    if (module == nullptr || m_SkeletonIndexMap.empty() || static_cast<int>(m_SkeletonIndexMap.size()) < boneCount)
        return false;
    out.rootTransform = module->GetSkeletonNodeTransform(*m_AnimatorBinding, m_SkeletonRootIndex);
    out.writeMatrices = &SkinWriteSkeletonMatrices;
    out.user = this;
    return out.rootTransform != nullptr;
}

// Skin matrices and bounds -------------------------------------------------

namespace
{
SkinningPoseCallback s_SkinningPoseCallback = nullptr;
}
// Null until some module has set a callback. Without one CalculateSkinMatrices fails on the
// Animator path, while renderers with a bone list are not affected.
SkinningPoseCallback GetSkinningPoseCallback() { return s_SkinningPoseCallback; }
void SetSkinningPoseCallback(SkinningPoseCallback callback) { s_SkinningPoseCallback = callback; }

// Fills n matrices, or returns false, in which case the output must not be used. An empty bone
// list on a mesh with bind poses selects the Animator path; otherwise the manager combines the
// bone transforms with the bind poses.
bool SkinnedMeshRenderer::CalculateSkinMatrices(Matrix4x4f* out, int n)
{
    Mesh* mesh = m_CachedMesh;
    if (m_Bones.empty() && mesh != nullptr && !mesh->GetSharedData().bindPoses.empty())
    {
        // The Animator path: the skeleton's matrices through the module.
        if (m_AnimatorBinding == nullptr && !BindToAnimatorSkeleton())
            return false;
        SkinningPoseCallback job = GetSkinningPoseCallback();
        if (job == nullptr || m_SkeletonIndexMap.empty() || static_cast<int>(m_SkeletonIndexMap.size()) < n)
            return false;
        // The job reports a misaligned buffer itself and still fills it.
        std::vector<int32_t> nodes(m_SkeletonIndexMap.begin(), m_SkeletonIndexMap.begin() + n);
        // The record only borrows the node list, the mesh data and the output buffer. The node
        // list is a local copy of the first n map entries and ends with this function.
        SkinMatrixJobRecord record;
        record.animator = m_AnimatorBinding;
        record.boneIndices = nodes.data();
        record.boneCount = n;
        record.rootNode = m_SkeletonRootIndex;
        record.meshData = &mesh->GetSharedData();
        record.output = out;
        job(&record);
        return true;
    }
    SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr();
    if (m == nullptr || mesh == nullptr)
        return false;
    // The root's scale is left out on purpose: UpdateTransformInfo also gives skinned meshes a
    // world matrix without scale, so the scale has to stay in the skin matrices. Removing it in
    // one place only would lose it or apply it twice.
    const Matrix4x4f base = GetRootTransform().GetWorldToLocalMatrixNoScale();
    const dynamic_array<Matrix4x4f, 16>& poses = mesh->GetSharedData().bindPoses;
    if (static_cast<int>(poses.size()) < n)
        return false;
    return m->CalculateSkinMatricesFromBones(*this, base, poses.data(), out, n);
}

// Moves each bone's box by that bone's matrix and returns the box around them all, in whatever
// space the matrices lead to. It fails when the mesh refers to a bone beyond n or no bone has a
// box, and then leaves the output alone.
bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* matrices, int n, AABB& out)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || !mesh->ValidateBoneIndices(n))
        return false;
    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    if (static_cast<int>(bounds.size()) < n)
        return false;
    MinMaxAABB total;
    bool any = false;
    for (int i = 0; i < n; ++i)
    {
        const MinMaxAABB& b = bounds[size_t(i)];
        // An empty box has no usable centre or extent, and transforming it would spoil the total.
        if (b.IsEmpty())
            continue;
        // Turns corners into centre and half size: min (0, 0, 0) and max (2, 4, 6) give centre (1,
        // 2, 3) and extent (1, 2, 3).
        const AABB box{(b.min + b.max) * 0.5f, (b.max - b.min) * 0.5f};
        const AABB moved = TransformAABB(box, matrices[i]);
        total.Encapsulate(MinMaxAABB(moved.center - moved.extent, moved.center + moved.extent));
        any = true;
    }
    if (!any)
        return false;
    out = AABB{(total.min + total.max) * 0.5f, (total.max - total.min) * 0.5f};
    return true;
}

// Measures the bounds in the root's local space. It works from the bone list only, so a renderer
// driven by an Animator's skeleton without a list gets false.
bool SkinnedMeshRenderer::ComputeBoundsFromBones(AABB& out)
{
    Mesh* mesh = m_CachedMesh;
    SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr();
    if (mesh == nullptr || m == nullptr)
        return false;
    const int n = static_cast<int>(m_Bones.size());
    if (n == 0)
        return false;
    alignas(16) Matrix4x4f stack[31];
    std::vector<Matrix4x4f> heap;
    Matrix4x4f* matrices = stack;
    // Up to 31 bones fit in the stack array, 31 * 64 = 1984 bytes; the 32nd moves the work to the
    // heap.
    if (n > 31)
    {
        heap.resize(size_t(n));
        matrices = heap.data();
    }
    if (!m->CalculateSkinMatrices(*this, matrices, n))
        return false;
    // This inverse includes the root's scale, unlike the base used for skinning. The stored bounds
    // are therefore in the root's scaled space, and UpdateTransformInfo has to correct for that.
    const Matrix4x4f toRoot = GetRootTransform().GetWorldToLocalMatrix();
    for (int i = 0; i < n; ++i)
    {
        Matrix4x4f t;
        MultiplyMatrices3x4(toRoot, matrices[i], t);
        matrices[i] = t;
    }
    return CalculateBoneBounds(matrices, n, out);
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    RendererTransformInfo& info = m_TransformInfo;
    Transform& root = GetRootTransform();
    const TransformAccess a = root.GetTransformAccess();
    const uint32_t t = CalculateCombinedTransformType(a.hierarchy, static_cast<int32_t>(a.index));
    const Matrix4x4f full = root.GetLocalToWorldMatrix();
    // A missing mesh counts as skinned, which is what allows the unskinned branch further down to
    // use m_CachedMesh without a check.
    const bool skinned = m_CachedMesh == nullptr || SkinMeshHasBoneIndices(*m_CachedMesh);
    if (skinned || t == 0)
    {
        // Skinned vertices already carry the scale through their matrices, so only position and
        // rotation are kept here. Of the transform type only the mirroring bit survives, as a
        // mirrored root still matters for the draw.
        info.worldMatrix.SetTR(root.GetPosition(), root.GetRotation());
        info.transformType = static_cast<int32_t>(t & kOddNegativeScaleTransform);
    }
    else
    {
        info.worldMatrix = full;
        info.transformType = static_cast<int32_t>(t);
    }
    // Only exactly one bone per vertex leaves this bit as it was; 0, 2 and 4 all set it.
    if (GetBonesPerVertex(true) != 1)
        info.transformType |= kNonUniformScaleTransform;
    SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr();
    // Bounds that follow the current pose are measured anew on each update. The matrices lead to
    // world space here, so the local box is derived from the world box, the reverse of the path
    // below. If this fails, the stored bounds are used instead.
    if (m_UpdateWhenOffscreen && skinned && m_CachedMesh != nullptr && m != nullptr)
    {
        const int n = static_cast<int>(m_CachedMesh->GetSharedData().bindPoses.size());
        std::vector<Matrix4x4f> matrices(size_t(std::max(n, 1)));
        AABB world;
        if (n > 0 && m->CalculateSkinMatrices(*this, matrices.data(), n) && CalculateBoneBounds(matrices.data(), n, world))
        {
            info.worldAABB = world;
            Matrix4x4f inverse;
            inverse.SetTRInverse(root.GetPosition(), root.GetRotation());
            info.localAABB = TransformAABB(world, inverse);
            return;
        }
    }
    // Stored bounds are computed once and then reused. If the bones cannot be read yet, zero
    // bounds are put in and the flag stays set, so the next update tries again.
    if (m_DirtyAABB)
    {
        if (skinned)
        {
            AABB bounds;
            if (ComputeBoundsFromBones(bounds))
            {
                SetStoredBounds(bounds);
                m_DirtyAABB = false;
                if (m != nullptr)
                    m->SetLocalAABB(*this, bounds);
            }
            else
                m_AABB = SkinnedRendererBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
        }
        else
        {
            SetStoredBounds(m_CachedMesh->GetBounds());
            m_DirtyAABB = false;
            if (m != nullptr)
                m->SetLocalAABB(*this, GetStoredBounds());
        }
    }
    info.localAABB = GetStoredBounds();
    if (t == 0)
        info.worldAABB = TransformAABB(info.localAABB, info.worldMatrix);
    else
    {
        info.worldAABB = TransformAABB(info.localAABB, full);
        // The stored box is in the root's scaled space, but the world matrix has no scale. The
        // residual matrix holds just what is missing: with a root scale of 2, an extent of 0.5
        // becomes 1, and the unscaled world matrix then gives the right world size.
        if (skinned)
        {
            Matrix4x4f inverse, residual;
            inverse.SetTRInverse(root.GetPosition(), root.GetRotation());
            MultiplyMatrices3x4(inverse, full, residual);
            info.localAABB = TransformAABB(GetStoredBounds(), residual);
        }
    }
}

// Skinning -----------------------------------------------------------------

bool SkinnedMeshRenderer::EnsureSkinnedVertexBuffer(uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // The old fence belongs to earlier skinning of this buffer. Resetting the handle after the
    // release keeps the same fence from being released twice.
    device.ReleaseGeometryJobFence(&m_GeometryJobFence);
    m_GeometryJobFence = kGeometryJobFenceNone;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    GfxBufferDesc desc;
    desc.size = uint64_t(stride) * mesh->GetVertexCount();
    desc.stride = stride;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = (flags & kSkinFlagGPU) != 0 ? kGfxBufferUsageStatic : kGfxBufferUsageDynamic;
    const bool computeWrites = (flags & (kSkinFlagCompute | kSkinFlagBlendShapesGPU)) != 0 &&
        (GetGraphicsCaps().gpuComputeCaps & kGpuComputeWritesVertexBuffers) != 0;
    if (computeWrites)
    {
        // A vertex buffer compute work writes: it keeps its id.
        desc.target = kGfxBufferTargetVertex | kGfxBufferTargetStructured;
        desc.usage = kGfxBufferUsageStatic;
        // Taking over the old id also lets the comparison below succeed; a fresh id on each call
        // would force a new buffer every time. A new id is created only once it is clear that the
        // old buffer cannot be kept and has none to pass on.
        desc.id = m_SkinnedVertexBuffer != nullptr ? m_SkinnedVertexBuffer->GetDesc().id : 0;
    }
    if (m_SkinnedVertexBuffer != nullptr)
    {
        const GfxBufferDesc& old = m_SkinnedVertexBuffer->GetDesc();
        if (old.size == desc.size && old.stride == desc.stride && old.target == desc.target && old.usage == desc.usage && old.id == desc.id)
            return true;
        device.DeleteBuffer(m_SkinnedVertexBuffer);
        m_SkinnedVertexBuffer = nullptr;
    }
    if (computeWrites && desc.id == 0)
        desc.id = device.CreateComputeBufferID();
    if (desc.size == 0)
        return false;
    m_SkinnedVertexBuffer = device.CreateBuffer(desc);
    if (m_SkinnedVertexBuffer == nullptr)
        return false;
    device.InitializeBuffer(m_SkinnedVertexBuffer, nullptr, 0);
    return true;
}

// Runs blend shapes first and bones second, with the output of one as the input of the other. The
// pose is borrowed: the caller keeps its own reference and releases it afterwards. A null pose is
// allowed for meshes without bind poses, where only shapes apply.
void SkinnedMeshRenderer::SkinOnGPU(BoneUploadRecord* pose, bool lastInBatch)
{
    const Matrix4x4f* poses = pose != nullptr ? pose->matrices : nullptr;
    const int poseCount = pose != nullptr ? pose->count : 0;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool skinned = SkinMeshIsSkinnable(*mesh);
    const bool compute = skinned && (caps.gpuSkinningCaps & kGpuSkinningCompute) != 0;
    const int active = GetActiveBlendShapeCount();
    // Compute is preferred over the other GPU path, and a mesh without bones gets neither bit.
    uint32_t flags = compute ? kSkinFlagCompute : skinned ? kSkinFlagGPU : 0;
    if (active > 0)
        flags |= kSkinFlagBlendShapesGPU;
    if (!EnsureSkinnedVertexBuffer(flags))
        return;
    if (poses != nullptr)
    {
        if (compute)
        {
            const uint64_t size = uint64_t(64) * uint64_t(poseCount);
            // The buffer is rebuilt on any change of size, smaller ones included; 20 bones need
            // exactly 1280 bytes. Its compute id is carried over to the new buffer, so ids are not
            // used up by changes in bone count.
            if (m_ComputeSkinPoseBuffer == nullptr || m_ComputeSkinPoseBuffer->GetSize() != size)
            {
                ComputeBufferID id = 0;
                if (m_ComputeSkinPoseBuffer != nullptr)
                {
                    id = m_ComputeSkinPoseBuffer->GetDesc().id;
                    device.DeleteBuffer(m_ComputeSkinPoseBuffer);
                }
                if (id == 0)
                    id = device.CreateComputeBufferID();
                GfxBufferDesc desc;
                desc.size = size;
                desc.stride = 16;
                desc.target = kGfxBufferTargetStructured;
                desc.id = id;
                m_ComputeSkinPoseBuffer = device.CreateBuffer(desc);
                if (m_ComputeSkinPoseBuffer == nullptr)
                {
                    DebugStringToFile("Failed to create compute skin pose buffer!", 0, __FILE__, __LINE__, kError, GetInstanceID());
                    return;
                }
                device.InitializeBuffer(m_ComputeSkinPoseBuffer, nullptr, 0);
            }
            // The device's reference; it drops it once the bones are up.
            pose->referenceCount.fetch_add(1, std::memory_order_relaxed);
            // The reference must be added before this call, because the device may drop it on
            // another thread at once. Without it the caller's release could free matrices that are
            // still waiting to be uploaded.
            device.UploadBonesCompute(m_ComputeSkinPoseBuffer, pose);
        }
        else
        {
            if (m_GPUSkinPoseBuffer == nullptr)
                m_GPUSkinPoseBuffer = device.CreateSkinPoseBuffer();
            if (m_GPUSkinPoseBuffer == nullptr)
            {
                DebugStringToFile("Failed to create GPU skin pose buffer!", 0, __FILE__, __LINE__, kError, GetInstanceID());
                return;
            }
            device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, poses, poseCount);
        }
    }
    const int bones = GetBonesPerVertex(true);
    MeshDrawBuffers source;
    uint32_t channelMask = mesh->GetChannelMask() & kSkinnedChannelMask;
    GfxBuffer* weights = nullptr;
    // Bone indices and weights reach the GPU in one of two ways: as extra channels of the mesh's
    // own vertex streams, or in a separate skin buffer. Compute always takes the second. A mesh
    // without bones comes through here too, but adds no bone channels.
    if (!skinned || (!compute && (caps.gpuSkinningCaps & kGpuSkinningWantsMeshSkinChannels) != 0))
    {
        // With one bone per vertex its weight is implied, so the index channel is enough.
        const uint32_t boneChannels = bones == 1 ? (1u << kVertexChannelBlendIndices) : (1u << kVertexChannelBlendIndices) | (1u << kVertexChannelBlendWeight);
        channelMask |= skinned ? boneChannels : 0;
        mesh->GetDrawBuffers(source, channelMask, nullptr, 0);
    }
    else
    {
        mesh->GetDrawBuffers(source, channelMask, nullptr, 0);
        weights = mesh->GetSkinBuffer(bones);
    }
    GfxBuffer* input = source.streamCount > 0 ? source.streams[0].buffer : nullptr;
    const uint32_t inputStride = source.streamCount > 0 ? source.streams[0].stride : 0;
    std::vector<GfxBuffer*> temporaries;
    if (active > 0)
    {
        const bool writesVertexBuffers = (caps.gpuComputeCaps & kGpuComputeWritesVertexBuffers) != 0;
        GfxBuffer* target = nullptr;
        // Shapes can go straight into the final buffer only when no bone pass follows and compute
        // may write vertex buffers. In all other cases they are built up in a temporary one.
        if (!skinned && writesVertexBuffers)
            target = m_SkinnedVertexBuffer;
        else
        {
            GfxBufferDesc desc = m_SkinnedVertexBuffer->GetDesc();
            // The description is copied from the skinned buffer, whose compute id must not be
            // shared by a second buffer.
            desc.id = 0;
            target = device.CreateBuffer(desc);
            temporaries.push_back(target);
        }
        // The mesh's own vertex buffer may be in use by others, so the shapes are applied to a
        // copy of it.
        if (input != nullptr)
            device.CopyBuffer(input, target);
        dynamic_array<BlendShapeFrameWeight> frames(kMemTempAlloc);
        SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr();
        const BlendShapeData& shapes = mesh->GetBlendShapeData();
        // Only the first active channels are looked at. Without a manager the weights are limited
        // to the range 0 to 1.
        ComputeBlendShapeFrameWeights(frames, shapes, active, m_BlendShapeWeights.data(), m != nullptr ? m->GetBlendShapeWeightMin() : 0.0f,
            m != nullptr ? m->GetBlendShapeWeightMax() : 1.0f);
        GfxBuffer* shapeBuffer = mesh->GetBlendShapeBuffer();
        for (const BlendShapeFrameWeight& f : frames)
        {
            const MeshBlendShape& shape = shapes.shapes[size_t(f.frame)];
            device.ApplyBlendShapesCompute(target, shapeBuffer, shape.firstVertex, shape.vertexCount, channelMask, f.weight);
        }
        // When compute cannot write vertex buffers, the result needs one more copy into a buffer
        // the next step can read. So a skinned mesh uses two temporaries here and one otherwise,
        // while an unskinned mesh uses one here and none otherwise.
        if (!writesVertexBuffers)
        {
            GfxBuffer* next = skinned ? nullptr : m_SkinnedVertexBuffer;
            if (next == nullptr)
            {
                GfxBufferDesc desc = m_SkinnedVertexBuffer->GetDesc();
                desc.id = 0;
                next = device.CreateBuffer(desc);
                temporaries.push_back(next);
            }
            device.CopyBuffer(target, next);
            target = next;
        }
        input = target;
    }
    if (skinned)
    {
        if (compute)
            device.SkinOnGPUCompute(input, inputStride, weights, m_ComputeSkinPoseBuffer, m_SkinnedVertexBuffer, static_cast<int>(mesh->GetVertexCount()), bones,
                channelMask);
        else
            device.SkinOnGPU(input, inputStride, weights, m_GPUSkinPoseBuffer, m_SkinnedVertexBuffer, static_cast<int>(mesh->GetVertexCount()), bones, channelMask,
                lastInBatch);
    }
    // Deleted only after the skinning call has been issued, because its input may be one of these
    // buffers.
    for (GfxBuffer* b : temporaries)
        device.DeleteBuffer(b);
}

// The callback form of the matrix calculation, called through the pose source. A given base matrix
// replaces the root transform and always uses the bone list; without one the renderer's usual
// choice of path applies. The fence is cleared, so the caller gets no job to wait for.
bool SkinnedMeshRenderer::SkinMatricesForPose(void* user, Matrix4x4f* matrices, int count, JobBatcher*, const Matrix4x4f* base, JobWaitHandle& fence)
{
    SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(user);
    fence.Clear();
    if (base == nullptr)
        return r->CalculateSkinMatrices(matrices, count);
    SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr();
    Mesh* mesh = r->m_CachedMesh;
    if (m == nullptr || mesh == nullptr || static_cast<int>(mesh->GetSharedData().bindPoses.size()) < count)
        return false;
    return m->CalculateSkinMatricesFromBones(*r, *base, mesh->GetSharedData().bindPoses.data(), matrices, count);
}

// Gathers what the skinning code needs to know about this renderer. The weights and the user
// pointer refer directly into it, so it must stay alive and its weight list must not be resized
// while the source is in use.
SkinPoseSource SkinnedMeshRenderer::MakeSkinPoseSource()
{
    SkinPoseSource s;
    s.mesh = m_CachedMesh;
    s.instanceID = GetInstanceID();
    s.bonesPerVertex = GetBonesPerVertex(true);
    s.blendShapeWeights = m_BlendShapeWeights.data();
    s.activeBlendShapeCount = GetActiveBlendShapeCount();
    if (SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr())
    {
        s.blendShapeWeightRange[0] = m->GetBlendShapeWeightMin();
        s.blendShapeWeightRange[1] = m->GetBlendShapeWeightMax();
    }
    s.computeSkinMatrices = &SkinnedMeshRenderer::SkinMatricesForPose;
    s.user = this;
    return s;
}

MeshSkinningRecord* SkinnedMeshRenderer::PrepareParticleSkinning(const Matrix4x4f& rootMatrix)
{
    // Nothing else may have refreshed the cached mesh before this call, so the mesh ID is resolved
    // first.
    UpdateCachedMesh();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSharedData().bindPoses.empty())
        return nullptr;
    return MeshSkinningRecord::Create(PrepareSkinPoseWithBase(MakeSkinPoseSource(), rootMatrix));
}

// Skins this one renderer at once and returns whether it got as far as issuing the work.
// AddAsRenderNode uses it when the frame's batch has not provided current vertices.
bool SkinnedMeshRenderer::SkinNow()
{
    if (m_CachedMesh == nullptr)
        return false;
    if (IsGPUSkinningEnabled() && CanSkinOnGPU())
    {
        const int n = static_cast<int>(m_CachedMesh->GetSharedData().bindPoses.size());
        GPUSkinPoseRecord* pose = nullptr;
        // A mesh can come here with blend shapes and no bind poses; it then needs no matrices and
        // the pose stays null.
        if (n > 0)
        {
            pose = SkinAllocateGPUPose(n);
            if (!CalculateSkinMatrices(pose->matrices, n))
            {
                SkinReleaseGPUPose(pose);
                return false;
            }
        }
        SkinOnGPU(pose, true);
        SkinReleaseGPUPose(pose);
        return true;
    }
    SkinPoseRecord* record = PrepareCPUSkinning(MakeSkinPoseSource(), nullptr);
    if (record == nullptr)
        return false;
    // Flags of 0 ask for a buffer the CPU fills. The record is already owned at this point, so a
    // failure has to release it before returning.
    if (!EnsureSkinnedVertexBuffer(0))
    {
        ReleaseSkinPose(record);
        return false;
    }
    SkinJobTarget target;
    target.mesh = m_CachedMesh;
    target.buffer = m_SkinnedVertexBuffer;
    target.bytes = static_cast<uint32_t>(m_SkinnedVertexBuffer->GetSize());
    // The target points at the member itself, so the renderer must stay in place until scheduling
    // has stored its fence there.
    target.fence = &m_GeometryJobFence;
    ScheduleCPUSkinningJobs(GetGfxDevice(), &record, &target, 1);
    return true;
}

// The batch form of SkinNow. Renderers are sorted into a GPU and a CPU group, and one that fails
// along the way is left out without stopping the others.
void SkinnedMeshRenderer::SkinRenderers(int, SkinnedMeshRenderer* const* renderers, size_t count)
{
    std::vector<SkinnedMeshRenderer*> gpu, cpu;
    const bool gpuEnabled = IsGPUSkinningEnabled();
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer* r = renderers[i];
        if (r->m_CachedMesh == nullptr)
            continue;
        (gpuEnabled && r->CanSkinOnGPU() ? gpu : cpu).push_back(r);
    }
    if (!gpu.empty())
    {
        // All matrices are calculated before any device call, and renderers whose matrices fail
        // are dropped in this first pass. That fixes the last entry in advance: if one of three
        // fails, two are kept and index 1 is flagged as the last in the batch.
        std::vector<std::pair<SkinnedMeshRenderer*, GPUSkinPoseRecord*>> kept;
        for (SkinnedMeshRenderer* r : gpu)
        {
            const int n = static_cast<int>(r->m_CachedMesh->GetSharedData().bindPoses.size());
            GPUSkinPoseRecord* pose = nullptr;
            if (n > 0)
            {
                pose = SkinAllocateGPUPose(n);
                if (!r->CalculateSkinMatrices(pose->matrices, n))
                {
                    SkinReleaseGPUPose(pose);
                    continue;
                }
            }
            kept.emplace_back(r, pose);
        }
        for (size_t i = 0; i < kept.size(); ++i)
        {
            GPUSkinPoseRecord* pose = kept[i].second;
            kept[i].first->SkinOnGPU(pose, i + 1 == kept.size());
            SkinReleaseGPUPose(pose);
        }
    }
    if (!cpu.empty())
    {
        std::vector<SkinPoseRecord*> records;
        std::vector<SkinJobTarget> targets;
        JobBatcher batch(0, -1);
        for (SkinnedMeshRenderer* r : cpu)
        {
            SkinPoseRecord* record = PrepareCPUSkinning(r->MakeSkinPoseSource(), &batch);
            if (record == nullptr)
                continue;
            if (!r->EnsureSkinnedVertexBuffer(0))
            {
                ReleaseSkinPose(record);
                continue;
            }
            SkinJobTarget target;
            target.mesh = r->m_CachedMesh;
            target.buffer = r->m_SkinnedVertexBuffer;
            target.bytes = static_cast<uint32_t>(r->m_SkinnedVertexBuffer->GetSize());
            target.fence = &r->m_GeometryJobFence;
            // Records and targets are matched by index, so the two are added together and only
            // after every check has passed.
            records.push_back(record);
            targets.push_back(target);
        }
        // Kicked once, after each renderer has had the chance to add its work, and before the
        // skinning jobs that build on the records are scheduled.
        batch.Kick();
        if (!records.empty())
            ScheduleCPUSkinningJobs(GetGfxDevice(), records.data(), targets.data(), static_cast<int>(records.size()));
    }
}

// Called through the skinning hook with no arguments, so it finds the manager itself. It does
// nothing when there is no manager or the device cannot take work at the moment.
void SkinnedMeshRenderer::SkinForFrame()
{
    SkinnedMeshRendererManager* m = GetSkinnedMeshRendererManagerPtr();
    if (m == nullptr || !IsGfxDeviceCreated() || !GetGfxDevice().IsValidState())
        return;
    m->SkinVisibleRenderers(1, nullptr);
}

// Render node ------------------------------------------------------------

int SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return -1;
    // Skinning on the GPU reads the mesh's device buffers, so pending changes have to be uploaded
    // before SkinNow runs.
    if ((mesh->GetDirtyFlags() & kSkinnedMeshPendingDeviceChanges) != 0)
        mesh->UploadMeshData(false);
    if (m_NeedsSkinning != 0 || m_SkinnedVertexBuffer == nullptr)
    {
        const bool skinned = SkinNow();
        m_NeedsSkinning = 0;
        if (!skinned)
            return -1;
    }
    GetGfxDevice().ReleaseGeometryJobFence(&m_GeometryJobFence);
    m_GeometryJobFence = kGeometryJobFenceNone;
    const int index = Renderer::AddAsRenderNode(queue, context);
    RenderNode& node = queue.nodes[size_t(index)];
    node.meshID = mesh->GetInstanceID();
    // The node owns this record until SkinnedReleaseNodeGeometry frees it, so the record has to
    // survive independently of this function.
    MeshRenderingData* record = ZERUZ_NEW(MeshRenderingData, kMemTempJobAlloc);
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    // Replaces only stream 0 of the mesh, with the mesh's own stride. This is why
    // EnsureSkinnedVertexBuffer must size the buffer by that same stride.
    VertexStreamSource stream0{m_SkinnedVertexBuffer, stride};
    VertexStreamSource previous{m_PreviousSkinnedVertexBuffer, stride};
    MeshRenderingData::Init(*record, *mesh, nullptr, &stream0, m_PreviousSkinnedVertexBuffer != nullptr ? &previous : nullptr);
    node.drawData = record;
    node.draw = &SkinnedDrawNode;
    node.secondDraw = &SkinnedDrawNodeWithPrevious;
    node.cleanup = &SkinnedReleaseNodeGeometry;
    node.drawBatch = nullptr;
    node.batchedDraw = nullptr;
    // The node's field has 16 bits. Without the limit, 70000 submeshes would wrap round to 4464.
    node.subMeshCount = static_cast<uint16_t>(std::min<uint32_t>(mesh->GetSubMeshCount(), 0xFFFFu));
    node.kind = kRendererSkinnedMesh;
    node.geometryKey = mesh->GetMeshID();
    node.rendererFlags = kRenderNodeNeverBatch;
    // Last frame's vertices exist from the second skinned frame on; until
    // then the motion pass treats the object as one without them.
    const bool lastPositions = m_SkinnedMotionVectors && m_PreviousSkinnedVertexBuffer != nullptr;
    node.flags = (node.flags & ~kRendererLastPositionsBit) | (lastPositions ? kRendererLastPositionsBit : 0u);
    return index;
}

// Works from the queue's node and record alone and does not touch the renderer. A node that has
// already been cleaned up has no record and is skipped.
void SkinnedMeshRenderer::DrawSkinned(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh, bool withPrevious)
{
    const RenderNode& node = queue.nodes[nodeIndex];
    const MeshRenderingData* record = static_cast<const MeshRenderingData*>(node.drawData);
    if (record == nullptr || subMesh < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!Mesh::GetSubMeshDrawRange(buffers, range, device, *record, channelMask, static_cast<uint32_t>(subMesh), 0))
        return;
    // The buffers are collected a second time with the previous positions added as an extra
    // stream, while the index range found above stays valid. Without such a stream the object is
    // drawn with its current vertices only.
    if (withPrevious && record->extraStream.buffer != nullptr)
    {
        buffers.Clear();
        if (!MeshRenderingData::GetDrawBuffers(buffers, *record, channelMask, 0, true))
            return;
    }
    SetupObjectMatrix(device, node);
    ApplyRendererCustomProperties(device, node, subMesh);
    device.DrawBuffers(buffers.indexBuffer, static_cast<int>(record->sharedData->indexFormat), buffers.streams, static_cast<int>(buffers.streamCount), &range, 1,
        buffers.vertexDecl);
}

// Class set-up -------------------------------------------------------------

void SkinnedMeshRenderer::InitializeClass()
{
    // The manager comes first, since both the message handlers and the frame hook set up below
    // lead to it.
    InitializeSkinnedMeshRendererManager();
    if (kOnDidModifyMesh.messageIndex >= 0)
    {
        MessageHandler& h = MessageHandler::Get();
        h.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMeshDelete, &SkinnedRendererMeshDeleted, kOnDidModifyMeshDelete.parameterType);
        h.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMesh, &SkinnedRendererMeshModified, nullptr);
    }
    SetSkinningHook(&SkinnedMeshRenderer::SkinForFrame);
}

void SkinnedMeshRenderer::CleanupClass()
{
    // The reverse of the set-up order: the hook goes first so that no frame calls into a manager
    // that is being taken down.
    SetSkinningHook(nullptr);
    CleanupSkinnedMeshRendererManager();
}

// The order of the calls is the stored layout, so moving, adding or removing one changes the data
// format. A remapping pass deals only with references to other objects, which is why the plain
// values are skipped there and the mesh, bones and root bone are not.
template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Quality, "m_Quality", 0x800000);
        transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
        transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
        // The two flags above take one byte each, so the stream is padded before the object
        // reference that follows.
        transfer.Align();
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
        transfer.Align();
    }
    transfer.Transfer(m_RootBone, "m_RootBone");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AABB, "m_AABB");
        transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
        transfer.Align();
    }
}

RuntimeTypeRecord SkinnedMeshRenderer::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(SkinnedMeshRenderer)
