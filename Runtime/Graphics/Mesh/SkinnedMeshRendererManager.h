// The registry of skinned mesh renderers in the renderer scene: per index
// its renderer, a flat copy of its bone hierarchy (SkinPreparedData), and
// the dirty, visible and every-frame bits.  Update passes compute prepared
// renderers' world matrices and bounds on job workers from the hierarchy's
// arrays alone; renderers that cannot be prepared update themselves on the
// main thread.  Hierarchy changes under a renderer or its skin root throw
// the prepared data away.
//
// Thread rule: everything on the main thread except CalculateRendererTransform,
// the skin-matrix computations on prepared data and the per-batch transform
// callback, which run on job workers while no prepared data changes.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/IndexedObjectTable.h"

class GameObject;
class Renderer;
class SkinnedMeshRenderer;
class Transform;
struct RendererJobData;
class RendererScene;

// The skeleton path's matrices: a root transform in the renderer's
// hierarchy and a function writing n world-space bone matrices (16-byte
// aligned) into a buffer.
typedef bool (*SkinSkeletonMatrixFunc)(void* user, Matrix4x4f* out, int count);
struct SkinSkeletonBinding
{
    Transform* rootTransform = nullptr;
    SkinSkeletonMatrixFunc writeMatrices = nullptr;
    void* user = nullptr;
};

// One prepared renderer, in one allocation: the header, then the arrays.
struct SkinPreparedData
{
    uint8_t fromSkeleton = 0;
    uint8_t rootScaleInSkin = 0;
    uint8_t multiBone = 0;
    uint8_t anyBoneBound = 0;
    uint8_t useBoneBounds = 0;
    int32_t rootKey = 0;
    TransformHierarchy* hierarchy = nullptr;
    int32_t rendererTransformIndex = -1;
    int32_t rootTransformIndex = -1;
    int32_t nodeCount = 0;
    int32_t boneCount = 0;
    int32_t boundsCount = 0;
    int32_t* nodeParents = nullptr;
    int32_t* nodeTransforms = nullptr;
    int32_t* boneNodes = nullptr;
    int32_t* boundsNodes = nullptr;
    // Centre (3) and extent (3) per kept box, in the bone's space.
    float* boundsBoxes = nullptr;
    float localBounds[6] = {};
    SkinSkeletonBinding skeletonBinding;
};

class SkinnedMeshRendererManager : public IndexedObjectTable
{
public:
    enum : int { kRootBucketCount = 1024 };
    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();

    // Renderer side.
    void AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(SkinnedMeshRenderer& renderer);
    void MarkDirty(SkinnedMeshRenderer& renderer);
    void OnRendererAwake(SkinnedMeshRenderer& renderer);
    void SetVisible(SkinnedMeshRenderer& renderer, bool visible);
    void SetLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds);
    void UpdateEveryFrameBit(SkinnedMeshRenderer& renderer);
    // World matrices of the renderer's first n bones; answers whether any
    // bone matrix is real.
    bool CalculateSkinMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int n);
    // out[i] = base x bone world matrix i x bind pose i.
    bool CalculateSkinMatricesFromBones(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses, Matrix4x4f* out, int n);
    // Skins every visible or offscreen-updated renderer (flag 1); the
    // optional list receives them.
    void SkinVisibleRenderers(int flag, std::vector<SkinnedMeshRenderer*>* out);

    // Preparation.
    void PrepareDirtyRenderers();
    bool PrepareRenderer(uint32_t index);
    SkinPreparedData* PrepareFromBones(uint32_t index);
    SkinPreparedData* PrepareFromSkeleton(uint32_t index);
    void RegisterPreparedData(uint32_t index, SkinPreparedData* data);
    void ReleasePreparedData(uint32_t index);
    void InvalidateRoot(GameObject& root);

    // Update pass pieces.
    void CalculateRendererTransform(const SkinnedMeshRenderer& renderer, RendererTransformInfo& info, AABB* sceneBounds) const;
    static void FinishRendererFrame(SkinnedMeshRenderer& renderer, RendererTransformInfo& info, int32_t passNumber, const Matrix4x4f& saved);
    void UpdateDeferredRenderers(SkinnedMeshRenderer* const* renderers, uint32_t count, int32_t passNumber);
    void UpdateRemainingRenderers(const uint64_t* bits, uint32_t wordCount, int32_t passNumber);

    // Callbacks of the renderer update manager and the hierarchy dispatch.
    static void OnBeforeRendererUpdate(RendererScene& scene, int32_t frameIndex);
    static RendererJobData* CreateUpdateData(RendererScene& scene, MemLabelId label, int rendererType);
    static RendererJobData* CreateSingleUpdateData(RendererScene& scene, Renderer& renderer, MemLabelId label);
    static void OnRendererTransformsChanged(RendererJobData* data, unsigned start, const TransformAccess* accesses, const uint64_t* changeMasks,
        unsigned count);
    static void FinishRendererUpdate(RendererJobData* data, MemLabelId label);
    static void OnRendererHierarchyInvalidated(const TransformAccess* accesses, unsigned count);
    static void OnRootHierarchyInvalidated(const TransformAccess* accesses, unsigned count);

    // Queries.
    bool IsDirty(uint32_t index) const { return GetBitSet(m_Dirty).Get(index); }
    bool IsVisible(uint32_t index) const { return GetBitSet(m_Visible).Get(index); }
    bool IsEveryFrame(uint32_t index) const { return GetBitSet(m_EveryFrame).Get(index); }
    const SkinPreparedData* GetPreparedData(uint32_t index) const { return GetColumn<SkinPreparedData*>(m_Prepared)[index]; }
    SkinnedMeshRenderer* GetRenderer(uint32_t index) const { return GetColumn<SkinnedMeshRenderer*>(m_Renderers)[index]; }
    int32_t GetBucketHead(int32_t key) const { return m_Buckets[BucketOf(key)]; }
    static uint32_t BucketOf(int32_t key);
    float GetBlendShapeWeightMin() const { return m_WeightRange[0]; }
    float GetBlendShapeWeightMax() const { return m_WeightRange[1]; }
    int GetRendererHierarchySystem() const { return m_RendererSystem; }
    int GetRootHierarchySystem() const { return m_RootSystem; }
    void RegisterHierarchySystems();
    void UnregisterHierarchySystems();

private:
    static void BoundsJob(void* userData);
    void MarkDirtyIndex(uint32_t index);
    void SetRootInterest(int32_t key, bool interested);
    void SetRendererInterest(const SkinnedMeshRenderer& renderer, bool interested);
    // Per whole pass: every-frame renderers already computed by a
    // changed-transform batch (the deferred renderers are in the job data).
    struct PassState
    {
        std::unique_ptr<std::atomic<uint64_t>[]> computed;
        uint32_t computedWords = 0;
        bool tracking = false;
    };

    int m_Renderers, m_Prepared, m_BucketNext;
    int m_Dirty, m_Visible, m_UpdateWhenOffscreen, m_EveryFrame, m_UpdateThisFrame;
    int32_t m_Buckets[kRootBucketCount];
    float m_WeightRange[2] = {0.0f, 1.0f};
    int m_RendererSystem = -1;
    int m_RootSystem = -1;
    PassState m_Pass;
};

void InitializeSkinnedMeshRendererManager();
void CleanupSkinnedMeshRendererManager();
SkinnedMeshRendererManager* GetSkinnedMeshRendererManagerPtr();

// The distinct pending fences of the given hierarchies (null entries and
// clear fences skipped); answers how many were written.
unsigned CollectHierarchyFences(TransformHierarchy* const* hierarchies, unsigned count, JobWaitHandle* out);
