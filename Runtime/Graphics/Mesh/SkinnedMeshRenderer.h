// The renderer of a mesh deformed by bones and blend shapes: its mesh,
// bones, root bone, blend-shape weights, bounds and quality settings; the
// skin matrices (from its bone transforms or an Animator's skeleton), the
// skinned vertex buffers it draws with, skinning on the device or in CPU
// jobs, and its render node.
//
// Thread rule: main thread, except the transform maths its manager runs on
// job workers.
#pragma once
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"

#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/Graphics/Renderer/Renderer.h"

class Mesh;
class GfxBuffer;
struct BoneUploadRecord;
struct MeshSkinningRecord;
struct RenderNodeQueue;

struct SkinnedRendererBounds
{
    Vector3f center;
    Vector3f extent;
};
template<>
struct SerializeTraits<SkinnedRendererBounds>
{
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SkinnedRendererBounds& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.center, "m_Center", 0x200000);
        transfer.Transfer(data.extent, "m_Extent", 0x200000);
    }
};

class SkinnedMeshRenderer : public Renderer
{
    ZERUZ_OBJECT_TYPE(SkinnedMeshRenderer)
    ZERUZ_DECLARE_TRANSFER(SkinnedMeshRenderer)
public:
    explicit SkinnedMeshRenderer(MemLabelId label);
    ~SkinnedMeshRenderer() override;
    void Reset() override;
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Deactivate(int operation) override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;

    int32_t GetMeshID() const { return m_Mesh.m_InstanceID; }
    void SetMeshID(int32_t id) { m_Mesh.m_InstanceID = id; }
    // The mesh object, null when none is set or it is not loaded.
    Mesh* GetMesh() const;
    // The mesh as last resolved.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetMesh(Mesh* mesh);
    void UpdateCachedMesh();
    void OnMeshModified();
    void OnMeshDeleted();
    std::vector<RendererTransformPPtr>& GetBones() { return m_Bones; }
    const std::vector<RendererTransformPPtr>& GetBones() const { return m_Bones; }
    // Replaces the bone list (the renderer is re-prepared).
    void SetBones(const std::vector<int32_t>& transformIDs);
    std::vector<float>& GetBlendShapeWeights() { return m_BlendShapeWeights; }
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float value);
    int GetActiveBlendShapeCount() const;
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t q) { m_Quality = q; }
    int GetBonesPerVertex(bool useQualitySettings = true) const;
    int32_t GetRootBoneID() const { return m_RootBone.m_InstanceID; }
    void SetRootBone(int32_t id) { m_RootBone.m_InstanceID = id; }
    Transform& GetRootTransform() const;
    void SetStoredBounds(const AABB& b) { m_AABB = SkinnedRendererBounds{b.center, b.extent}; }
    AABB GetStoredBounds() const { return AABB{m_AABB.center, m_AABB.extent}; }
    bool GetDirtyAABB() const { return m_DirtyAABB; }
    void SetDirtyAABB(bool dirty) { m_DirtyAABB = dirty; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool on) { m_SkinnedMotionVectors = on; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }
    bool GetNeedsSkinning() const { return m_NeedsSkinning != 0; }
    GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    GfxBuffer* GetPreviousSkinnedVertexBuffer() const { return m_PreviousSkinnedVertexBuffer; }
    void SwapSkinnedBuffers() { std::swap(m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer); }
    GfxBuffer* GetComputeSkinPoseBuffer() const { return m_ComputeSkinPoseBuffer; }

    // Device capabilities.
    static bool IsGPUSkinningEnabled();
    bool CanSkinOnGPU() const;

    // Skeleton binding through the animation module.
    bool BindToAnimatorSkeleton();
    void UnbindSkeleton();
    bool IsBoundToSkeleton() const { return m_AnimatorBinding != nullptr; }
    bool GetSkeletonBinding(int boneCount, SkinSkeletonBinding& out);

    // Skin matrices, bounds and transform data.
    bool CalculateSkinMatrices(Matrix4x4f* out, int n);
    bool CalculateBoneBounds(const Matrix4x4f* matrices, int n, AABB& out);
    bool ComputeBoundsFromBones(AABB& out);
    void UpdateTransformInfo();

    // Skinning.
    bool EnsureSkinnedVertexBuffer(uint32_t flags);
    void SkinOnGPU(BoneUploadRecord* pose, bool lastInBatch);
    bool SkinNow();
    static void SkinRenderers(int flag, SkinnedMeshRenderer* const* renderers, size_t count);
    static void SkinForFrame();
    // The draw of the node's sub-mesh from the skinned vertex buffer.
    static void DrawSkinned(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh, bool withPrevious);

    static void InitializeClass();
    static void CleanupClass();

    // CPU skinning (SkinnedMeshSkinning.h).
    static SkinPoseRecord* AllocateSkinPose(int boneCount, int blendShapeCount) { return skinning::AllocateSkinPose(boneCount, blendShapeCount); }
    static void ReleaseSkinPose(SkinPoseRecord* record) { skinning::ReleaseSkinPose(record); }
    static SkinPoseRecord* PrepareCPUSkinning(const SkinPoseSource& source, JobBatcher* batch) { return skinning::PrepareCPUSkinning(source, batch); }
    static SkinPoseRecord* PrepareSkinPoseWithBase(const SkinPoseSource& source, const Matrix4x4f& base)
    {
        return skinning::PrepareSkinPoseWithBase(source, base);
    }
    static void ScheduleCPUSkinningJobs(GfxDevice& device, SkinPoseRecord* const* records, const SkinJobTarget* targets, int count)
    {
        skinning::ScheduleCPUSkinningJobs(device, records, targets, count);
    }
    static void RunSkinningGeometryJob(void* geometryJobData) { skinning::RunSkinningGeometryJob(geometryJobData); }
    static void SkinMesh(SkinPoseRecord& record) { skinning::SkinMesh(record); }
    static void SkinVertices(const SkinPoseRecord& record, const uint8_t* input, uint8_t* output) { skinning::SkinVertices(record, input, output); }
    // The current pose for code that deforms a few vertices itself (the
    // particle shape), its skin matrices computed with rootMatrix as the
    // root's matrix; null when the mesh is missing, has no submesh or no
    // bind poses, or its weights name missing bones ("Bone weights do not
    // match bones.").
    MeshSkinningRecord* PrepareParticleSkinning(const Matrix4x4f& rootMatrix);

private:
    SkinPoseSource MakeSkinPoseSource();
    static bool SkinMatricesForPose(void* user, Matrix4x4f* matrices, int count, JobBatcher* batch, const Matrix4x4f* base, JobWaitHandle& fence);
    void DeleteSkinningBuffers();

    JobWaitHandle m_SkinningJobFence;
    GeometryJobFence m_GeometryJobFence = kGeometryJobFenceNone;
    Mesh* m_CachedMesh = nullptr;
    std::vector<uint16_t> m_SkeletonIndexMap;
    int32_t m_SkeletonRootIndex = 0;
    Object* m_AnimatorBinding = nullptr;
    GfxBuffer* m_SkinnedVertexBuffer = nullptr;
    GfxBuffer* m_PreviousSkinnedVertexBuffer = nullptr;
    uint8_t m_NeedsSkinning = 0;
    void* m_GPUSkinPoseBuffer = nullptr;
    GfxBuffer* m_ComputeSkinPoseBuffer = nullptr;
    MeshObjectUserNode m_MeshUser{this};
    int32_t m_ManagerIndex = -1;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    RendererMeshPPtr m_Mesh;
    std::vector<RendererTransformPPtr> m_Bones;
    std::vector<float> m_BlendShapeWeights;
    RendererTransformPPtr m_RootBone;
    SkinnedRendererBounds m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool m_DirtyAABB = true;
};
