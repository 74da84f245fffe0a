// The stored form of the renderer of a mesh deformed by bones and blend
// shapes: its mesh, bones, root bone, blend-shape weights, bounds and
// quality settings.  Skinning itself is not part of this class yet.
#pragma once
#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/Graphics/Renderer/Renderer.h"

class Mesh;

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
    void Reset() override;

    int32_t GetMeshID() const { return m_Mesh.m_InstanceID; }
    void SetMeshID(int32_t id) { m_Mesh.m_InstanceID = id; }
    // The mesh object, null when none is set or it is not loaded.
    Mesh* GetMesh() const;
    std::vector<RendererTransformPPtr>& GetBones() { return m_Bones; }
    std::vector<float>& GetBlendShapeWeights() { return m_BlendShapeWeights; }
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t q) { m_Quality = q; }
    void SetRootBone(int32_t id) { m_RootBone.m_InstanceID = id; }
    void SetStoredBounds(const AABB& b) { m_AABB = SkinnedRendererBounds{b.center, b.extent}; }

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

private:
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
