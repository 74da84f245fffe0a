/*
 * Keeps a slot of state per skinned renderer and turns transform changes into world matrices,
 * bounds and skin matrices. A dirty slot is prepared into a flat block of hierarchy indices, from
 * its bones or from an Animator's skeleton binding, so the maths needs no Transform lookups;
 * hierarchy callbacks drop the block and mark the slot dirty again. A frame's pass runs in order:
 * every-frame bits are copied, dirty slots prepared, changed transforms handled in batches, then
 * deferred and unreached renderers finished. Slots that could not be prepared fall back to the
 * renderer's own update on the main thread.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSettings.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/SortIndices.h"
#include "Runtime/Utilities/open_hash_map.h"

namespace
{
// Null before InitializeSkinnedMeshRendererManager and after CleanupSkinnedMeshRendererManager.
// The callbacks handed to the hierarchy dispatcher and the renderer update manager are static, so
// they take the instance from here and test it for null.
SkinnedMeshRendererManager* s_SkinManager = nullptr;

const uint32_t kSkinRendererSystemInterest = 1;
const uint32_t kSkinRootSystemInterest = 15;
// Node 0, the start matrix, counts too: a renderer with up to 30 transforms in its node list stays
// on the stack, and 32 or more matrices go to the heap.
const int kSkinStackMatrices = 31;
// Upper limit on the bounds jobs of one pass. It sizes the stack arrays in
// UpdateRemainingRenderers and is the limit given to SplitIntoJobRanges, so the two must stay
// equal.
const int kSkinMaxChunks = 16;

// out = a x b (column-major 4x4); out may alias neither.
void SkinMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Column c of the result is a applied to column c of b, so on a point b acts first: with a
    // parent's world matrix as a and a child's local matrix as b, the result is the child's world
    // matrix. Elements of a and b are read again after parts of out are written, which is why
    // aliasing would corrupt the product.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.m_Data[c * 4 + r] = a.m_Data[r] * b.m_Data[c * 4] + a.m_Data[4 + r] * b.m_Data[c * 4 + 1] + a.m_Data[8 + r] * b.m_Data[c * 4 + 2] +
                a.m_Data[12 + r] * b.m_Data[c * 4 + 3];
}

void SkinLevelMatrix(const TransformTRS& trs, Matrix4x4f& out)
{
    out.SetTRS(trs.t, trs.q, trs.s);
}

// Matrix buffer for the node pass: on the stack for small skeletons.
struct SkinNodeMatrices
{
    // The data member points either into this object's own stack array or into its heap vector. A
    // copied object would still point at the matrices of the source, so create it in place and
    // pass on the data pointer.
    explicit SkinNodeMatrices(int count)
    {
        if (count > kSkinStackMatrices)
        {
            heap.resize(size_t(count));
            data = heap.data();
        }
        else
            data = stack;
    }
    alignas(16) Matrix4x4f stack[kSkinStackMatrices];
    std::vector<Matrix4x4f> heap;
    Matrix4x4f* data;
};

// M[0] = start; M[k] = M[parent] x TRS of the node's transform.
void SkinComputeNodeMatrices(const SkinPreparedData& d, const Matrix4x4f& start, Matrix4x4f* m)
{
    // One forward pass is enough because a parent's node number is lower than its child's, an
    // order PrepareFromBones builds. Node 0 has no transform: it is written even when nodeCount is
    // below 1, so m needs room for at least one matrix. Starting from a matrix other than identity
    // puts that matrix in front of the whole chain.
    m[0] = start;
    for (int k = 1; k < d.nodeCount; ++k)
    {
        Matrix4x4f level;
        SkinLevelMatrix(d.hierarchy->localTRS[d.nodeTransforms[k]], level);
        SkinMultiply(m[d.nodeParents[k]], level, m[k]);
    }
}

// The 3x3 inverse of the bounds maths: columns scaled by the reciprocal
// root of their mean squared length; a vanishing matrix inverts to zero and
// a nearly singular one goes through the general inverse.
void SkinInvert3x3(const Matrix4x4f& in, float out[9])
{
    float a[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            a[c * 3 + r] = in.m_Data[c * 4 + r];
    // Normalising by the overall size makes the determinant test below independent of scale. For a
    // uniform scale of 2 the squares sum to 12, mean is 4 and k is 0.5; the scaled matrix is the
    // identity with determinant 1, and the final factor k / det gives 0.5 on the diagonal, the
    // wanted inverse.
    float mean = 0.0f;
    for (float v : a)
        mean += v * v;
    mean /= 3.0f;
    // Tested before the division, since k would be infinite for a zero matrix. A root scaled to
    // zero therefore gives a zero inverse, and boxes run through it collapse to a point instead of
    // becoming NaN.
    if (mean < 1e-30f)
    {
        std::fill(out, out + 9, 0.0f);
        return;
    }
    const float k = 1.0f / std::sqrt(mean);
    float s[9];
    for (int i = 0; i < 9; ++i)
        s[i] = a[i] * k;
    // Cofactors of the scaled matrix (column-major: s[c*3+r]).
    const float c00 = s[4] * s[8] - s[7] * s[5];
    const float c01 = s[7] * s[2] - s[1] * s[8];
    const float c02 = s[1] * s[5] - s[4] * s[2];
    const float det = s[0] * c00 + s[3] * c01 + s[6] * c02;
    // Written as a negated comparison so that a NaN determinant also takes this branch, which a
    // plain "less than" test would let through.
    if (!(std::fabs(det) > 1e-6f))
    {
        Matrix4x4f full = in;
        // The translation is cleared so the 4x4 inverse depends on the 3x3 part alone; the caller
        // subtracts the position itself before applying the result.
        full.m_Data[12] = full.m_Data[13] = full.m_Data[14] = 0.0f;
        Matrix4x4f inv;
        inv.SetZero();
        InvertMatrix4x4Full(full, inv);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[c * 3 + r] = inv.m_Data[c * 4 + r];
        return;
    }
    // The inverse of k times the matrix is the matrix's own inverse divided by k, so multiplying
    // the cofactors by k / det undoes the normalisation and applies the determinant in one step.
    const float inv = k / det;
    out[0] = c00 * inv;
    out[1] = c01 * inv;
    out[2] = c02 * inv;
    out[3] = (s[6] * s[5] - s[3] * s[8]) * inv;
    out[4] = (s[0] * s[8] - s[6] * s[2]) * inv;
    out[5] = (s[3] * s[2] - s[0] * s[5]) * inv;
    out[6] = (s[3] * s[7] - s[6] * s[4]) * inv;
    out[7] = (s[6] * s[1] - s[0] * s[7]) * inv;
    out[8] = (s[0] * s[4] - s[3] * s[1]) * inv;
}

Vector3f SkinApply3x3(const float m[9], const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z, m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// Extents of the axis-aligned box around a transformed box: absolute values make the contributions
// add up whatever the signs of the axes. A quarter turn about z takes extents (1, 2, 3) to (2, 1,
// 3), where the signed product would give a negative extent.
Vector3f SkinApplyAbs3x3(const float m[9], const Vector3f& v)
{
    return Vector3f(std::fabs(m[0]) * v.x + std::fabs(m[3]) * v.y + std::fabs(m[6]) * v.z,
        std::fabs(m[1]) * v.x + std::fabs(m[4]) * v.y + std::fabs(m[7]) * v.z, std::fabs(m[2]) * v.x + std::fabs(m[5]) * v.y + std::fabs(m[8]) * v.z);
}

// Climbs the parent indices from index until it meets ancestor or passes the top, whose parent is
// negative. A transform counts as below itself. The cost grows with the depth of index.
bool SkinIsAtOrBelow(const TransformHierarchy* h, int32_t index, int32_t ancestor)
{
    for (int32_t a = index; a >= 0; a = h->parentIndex[a])
        if (a == ancestor)
            return true;
    return false;
}

// The way back from a hierarchy entry to its renderer, used by the callbacks. Changed transforms
// may carry no GameObject or no skinned renderer, so callers must expect null.
SkinnedMeshRenderer* SkinRendererOfTransform(Transform* t)
{
    if (t == nullptr || t->GetGameObjectPtr() == nullptr)
        return nullptr;
    return t->GetGameObject().QueryComponent<SkinnedMeshRenderer>();
}

// Root keys are GameObject instance IDs, not pointers, so a key kept in prepared data can outlive
// its object; a key that no longer resolves to a GameObject gives null here.
Transform* SkinTransformOfGameObject(int32_t instanceID)
{
    GameObject* go = dynamic_cast<GameObject*>(Object::IDToPointer(instanceID));
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// Per-bone boxes of the mesh for boneCount bones, as prepared entries:
// false when the mesh cannot give them.
bool SkinCollectBoneBounds(Mesh* mesh, int boneCount, int nodeOffset, const int32_t* boneNodes, std::vector<int32_t>& nodes, std::vector<float>& boxes)
{
    if (mesh == nullptr)
        return false;
    // A mesh without bone indices is a success with no entries: it has no per-bone boxes, and
    // SkinInitPreparedData leaves useBoneBounds at 0 for it, so the stored bounds are used
    // instead.
    if ((mesh->GetChannelMask() & (1u << kVertexChannelBlendIndices)) == 0)
        return true;
    if (!mesh->ValidateBoneIndices(boneCount))
        return false;
    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    // The boxes are read by bone number below, so a mesh whose cached list has another length than
    // the bone list cannot be matched and preparation fails.
    if (static_cast<int>(bounds.size()) != boneCount)
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    for (int b = 0; b < boneCount; ++b)
    {
        const MinMaxAABB& box = bounds[size_t(b)];
        // A box still at its inverted infinite start value encloses no vertex. Taking it in would
        // turn centre and extent into NaN or infinity and spoil the whole bounds, so the bone gets
        // no entry; boundsCount can thus be smaller than boneCount.
        if ((box.min.x == inf && box.min.y == inf && box.min.z == inf) || (box.max.x == -inf && box.max.y == -inf && box.max.z == -inf))
            continue;
        // With a node map the bone's own node is used; without one, bones lie in a row after
        // nodeOffset nodes. For a skeleton the offset is 1, so bone 3 reads node 4.
        nodes.push_back(boneNodes != nullptr ? boneNodes[b] : b + nodeOffset);
        // Stored as centre then half size, six floats per entry: min (0, 0, 0) and max (2, 4, 6)
        // become 1, 2, 3, 1, 2, 3.
        const float v[6] = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f,
            (box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f};
        boxes.insert(boxes.end(), v, v + 6);
    }
    return true;
}

// One block: the header, then every array.
SkinPreparedData* SkinAllocatePrepared(int nodeCount, int boneCount, int boundsCount)
{
    // The header is rounded up to 16 bytes, and the arrays follow as int32 values and then floats,
    // both four bytes wide, so no padding is needed between them. For 3 nodes, 2 bones and 1 box
    // that is 9 ints and 6 floats, 60 bytes after the header. The array contents are left unset
    // for the caller to fill.
    const size_t header = (sizeof(SkinPreparedData) + 15) & ~size_t(15);
    const size_t ints = size_t(nodeCount) * 2 + size_t(boneCount) + size_t(boundsCount);
    const size_t size = header + ints * sizeof(int32_t) + size_t(boundsCount) * 6 * sizeof(float);
    void* block = ZERUZ_MALLOC_ALIGNED(kMemDefault, size, 16);
    SkinPreparedData* d = new (block) SkinPreparedData();
    int32_t* p = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(block) + header);
    d->nodeCount = nodeCount;
    d->boneCount = boneCount;
    d->boundsCount = boundsCount;
    // The order of these slices must match the sum in ints above: two arrays of nodeCount, then
    // one of boneCount, then one of boundsCount, with the boxes last.
    d->nodeParents = p;
    p += nodeCount;
    d->nodeTransforms = p;
    p += nodeCount;
    d->boneNodes = p;
    p += boneCount;
    d->boundsNodes = p;
    p += boundsCount;
    d->boundsBoxes = reinterpret_cast<float*>(p);
    return d;
}

void SkinFreePrepared(SkinPreparedData* d)
{
    if (d == nullptr)
        return;
    // The header was built with placement new, so its destructor is called by hand before the
    // block is freed. The arrays live in the same block and go with it; pointers taken from them
    // are dead after this.
    d->~SkinPreparedData();
    ZERUZ_FREE(kMemDefault, d);
}

// A renderer without a mesh counts as skinned here, so its root scale is also treated as part of
// the skinning.
bool SkinRendererIsSkinned(const SkinnedMeshRenderer& r)
{
    Mesh* mesh = r.GetCachedMesh();
    return mesh == nullptr || (mesh->GetChannelMask() & (1u << kVertexChannelBlendIndices)) != 0;
}

// Together with an empty bone list this picks the skeleton path: the mesh has bind poses, but the
// renderer names no bones, so the matrices must come from the Animator. The same test is repeated
// in PrepareRenderer and in both skin matrix methods and has to stay the same in each.
bool SkinMeshHasBindPoses(const SkinnedMeshRenderer& r)
{
    Mesh* mesh = r.GetCachedMesh();
    return mesh != nullptr && !mesh->GetSharedData().bindPoses.empty();
}

// Input of one BoundsJob. It borrows its pointers: renderers points into a vector of
// UpdateRemainingRenderers, and the record itself lies on that method's stack, so both must last
// until the jobs have been waited for.
struct SkinBoundsJobData
{
    SkinnedMeshRendererManager* manager;
    SkinnedMeshRenderer* const* renderers;
    uint32_t count;
    int32_t passNumber;
};
}

// Gathers the distinct fences of the given hierarchies, skipping null hierarchies and null fences,
// and returns how many were written. In the worst case each entry adds one, so out needs count
// slots. Repeated neighbours are dropped by the last check alone, so input sorted by hierarchy
// avoids the linear search.
unsigned CollectHierarchyFences(TransformHierarchy* const* hierarchies, unsigned count, JobWaitHandle* out)
{
    unsigned n = 0;
    const TransformHierarchy* last = nullptr;
    for (unsigned i = 0; i < count; ++i)
    {
        TransformHierarchy* h = hierarchies[i];
        if (h == nullptr || h == last || h->fence.IsNull())
            continue;
        last = h;
        bool seen = false;
        for (unsigned k = 0; k < n && !seen; ++k)
            seen = out[k] == h->fence;
        if (!seen)
            out[n++] = h->fence;
    }
    return n;
}

// Hashes a root key to its chain. The mask keeps the result below kRootBucketCount and can reach
// all buckets only while that count is a power of two. Different keys can share a bucket, so code
// that walks a chain must compare rootKey as well.
uint32_t SkinnedMeshRendererManager::BucketOf(int32_t key)
{
    return JenkinsHash32(static_cast<uint32_t>(key)) & (kRootBucketCount - 1);
}

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
{
    // These locals are the default values the columns are registered with: no renderer, no
    // prepared data and -1 as the end of a chain.
    SkinnedMeshRenderer* noRenderer = nullptr;
    SkinPreparedData* noData = nullptr;
    const int32_t noNext = -1;
    m_Renderers = RegisterColumn(sizeof(noRenderer), &noRenderer);
    m_Prepared = RegisterColumn(sizeof(noData), &noData);
    m_BucketNext = RegisterColumn(sizeof(noNext), &noNext);
    // The dirty set is the only one registered with true. AddRenderer sets no dirty bit itself, so
    // a new slot depends on this value to be prepared in the next pass.
    m_Dirty = RegisterBitSet(true);
    m_Visible = RegisterBitSet(false);
    m_UpdateWhenOffscreen = RegisterBitSet(false);
    m_EveryFrame = RegisterBitSet(false);
    m_UpdateThisFrame = RegisterBitSet(false);
    std::fill(m_Buckets, m_Buckets + kRootBucketCount, -1);
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    // Frees the blocks of renderers that are still registered. The bucket chains and the
    // dispatcher's interest are left as they are, so the hierarchy systems have to be unregistered
    // before the manager is destroyed, as CleanupSkinnedMeshRendererManager does.
    SkinPreparedData** data = GetColumn<SkinPreparedData*>(m_Prepared);
    for (uint32_t i = 0; i < GetCapacity(); ++i)
    {
        SkinFreePrepared(data[i]);
        data[i] = nullptr;
    }
}

void SkinnedMeshRendererManager::RegisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch();
    if (d == nullptr)
        return;
    // Each system is registered only while its id is negative, so repeated calls are harmless. If
    // the dispatcher does not exist yet, the ids stay at -1 and the next AddRenderer tries again.
    if (m_RendererSystem < 0)
        m_RendererSystem = d->RegisterSystem("SkinnedMeshRendererManager::kHierarchySystemInvalidationRenderer", kSkinRendererSystemInterest,
            &SkinnedMeshRendererManager::OnRendererHierarchyInvalidated);
    if (m_RootSystem < 0)
        m_RootSystem = d->RegisterSystem("SkinnedMeshRendererManager::kHierarchySystemInvalidationRoot", kSkinRootSystemInterest,
            &SkinnedMeshRendererManager::OnRootHierarchyInvalidated);
}

void SkinnedMeshRendererManager::UnregisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch();
    if (d != nullptr)
    {
        if (m_RendererSystem >= 0)
            d->UnregisterSystem(m_RendererSystem);
        if (m_RootSystem >= 0)
            d->UnregisterSystem(m_RootSystem);
    }
    m_RendererSystem = -1;
    m_RootSystem = -1;
}

void SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    // Classes set up before the dispatchers existed take their systems now.
    if (m_RendererSystem < 0 || m_RootSystem < 0)
        RegisterHierarchySystems();
    // The slot index has to be stored in the renderer before UpdateEveryFrameBit, which reads it
    // back and returns at once when it is negative; the offscreen bit comes first too, because it
    // is one of that method's inputs. No data is prepared here.
    const uint32_t index = AllocateIndex();
    renderer.SetManagerIndex(static_cast<int32_t>(index));
    GetColumn<SkinnedMeshRenderer*>(m_Renderers)[index] = &renderer;
    GetBitSet(m_UpdateWhenOffscreen).Set(index, renderer.GetUpdateWhenOffscreen());
    UpdateEveryFrameBit(renderer);
}

void SkinnedMeshRendererManager::RemoveRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t index = renderer.GetManagerIndex();
    if (index < 0)
        return;
    // The release comes first because it still needs the slot's renderer, its chain link and its
    // prepared data. The index is reset last, and -1 makes a second removal do nothing.
    ReleasePreparedData(static_cast<uint32_t>(index));
    FreeIndex(static_cast<uint32_t>(index));
    renderer.SetManagerIndex(-1);
}

void SkinnedMeshRendererManager::MarkDirtyIndex(uint32_t index)
{
    // A dirty slot holds no prepared data: this method and InvalidateRoot set the bit and drop the
    // block together, and PrepareRenderer clears the bit only once a new block is registered.
    GetBitSet(m_Dirty).Set(index, true);
    ReleasePreparedData(index);
}

void SkinnedMeshRendererManager::MarkDirty(SkinnedMeshRenderer& renderer)
{
    if (renderer.GetManagerIndex() >= 0)
        MarkDirtyIndex(static_cast<uint32_t>(renderer.GetManagerIndex()));
}

void SkinnedMeshRendererManager::OnRendererAwake(SkinnedMeshRenderer& renderer)
{
    MarkDirty(renderer);
    if (renderer.GetManagerIndex() < 0)
        return;
    // The offscreen flag may have changed while the renderer was loaded, so its bit is copied
    // again before the every-frame bit is worked out from it.
    GetBitSet(m_UpdateWhenOffscreen).Set(static_cast<uint32_t>(renderer.GetManagerIndex()), renderer.GetUpdateWhenOffscreen());
    UpdateEveryFrameBit(renderer);
}

void SkinnedMeshRendererManager::SetVisible(SkinnedMeshRenderer& renderer, bool visible)
{
    if (renderer.GetManagerIndex() < 0)
        return;
    GetBitSet(m_Visible).Set(static_cast<uint32_t>(renderer.GetManagerIndex()), visible);
    UpdateEveryFrameBit(renderer);
}

void SkinnedMeshRendererManager::UpdateEveryFrameBit(SkinnedMeshRenderer& renderer)
{
    if (renderer.GetManagerIndex() < 0)
        return;
    const uint32_t index = static_cast<uint32_t>(renderer.GetManagerIndex());
    // A renderer with its own root bone can move without its own transform changing, so it is
    // updated each frame, as are visible and offscreen-updating ones. One with no root bone, not
    // visible and not updating offscreen is recalculated only when a transform change reports it.
    const bool every = renderer.GetRootBoneID() != 0 || GetBitSet(m_Visible).Get(index) || GetBitSet(m_UpdateWhenOffscreen).Get(index);
    GetBitSet(m_EveryFrame).Set(index, every);
}

void SkinnedMeshRendererManager::SetLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds)
{
    const int32_t index = renderer.GetManagerIndex();
    // Clean slots get the new box written straight into their block, so they need no new
    // preparation. Dirty slots need nothing here: SkinInitPreparedData reads the renderer's stored
    // bounds when they are prepared.
    if (index < 0 || IsDirty(static_cast<uint32_t>(index)))
        return;
    SkinPreparedData* d = GetColumn<SkinPreparedData*>(m_Prepared)[index];
    if (d == nullptr)
        return;
    const float v[6] = {bounds.center.x, bounds.center.y, bounds.center.z, bounds.extent.x, bounds.extent.y, bounds.extent.z};
    std::memcpy(d->localBounds, v, sizeof(v));
}

void SkinnedMeshRendererManager::SetRootInterest(int32_t key, bool interested)
{
    // Does nothing when the key's object has no Transform, or while the root system or the
    // dispatcher is missing.
    Transform* t = SkinTransformOfGameObject(key);
    if (t != nullptr && m_RootSystem >= 0 && GetTransformHierarchyChangeDispatch() != nullptr)
        GetTransformHierarchyChangeDispatch()->SetSystemInterested(t->GetTransformAccess(), m_RootSystem, interested);
}

void SkinnedMeshRendererManager::SetRendererInterest(const SkinnedMeshRenderer& renderer, bool interested)
{
    GameObject* go = renderer.GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (t != nullptr && m_RendererSystem >= 0 && GetTransformHierarchyChangeDispatch() != nullptr)
        GetTransformHierarchyChangeDispatch()->SetSystemInterested(t->GetTransformAccess(), m_RendererSystem, interested);
}

// Takes ownership of data and links the slot at the head of its root's chain. The slot must hold
// no earlier block, or that block would leak and its old chain link would be overwritten;
// PrepareRenderer releases it first.
void SkinnedMeshRendererManager::RegisterPreparedData(uint32_t index, SkinPreparedData* data)
{
    GetColumn<SkinPreparedData*>(m_Prepared)[index] = data;
    const uint32_t bucket = BucketOf(data->rootKey);
    SkinPreparedData* const* all = GetColumn<SkinPreparedData*>(m_Prepared);
    const int32_t* next = GetColumn<int32_t>(m_BucketNext);
    bool keyPresent = false;
    // Several renderers can share one root, so interest in it is switched on by the first only. If
    // two renderers use root 42, the second finds the key in the chain and leaves the dispatcher
    // alone. The slot itself is not yet linked, so it cannot find its own entry.
    for (int32_t i = m_Buckets[bucket]; i >= 0 && !keyPresent; i = next[i])
        keyPresent = all[i] != nullptr && all[i]->rootKey == data->rootKey;
    if (!keyPresent)
        SetRootInterest(data->rootKey, true);
    SetRendererInterest(*GetRenderer(index), true);
    GetColumn<int32_t>(m_BucketNext)[index] = m_Buckets[bucket];
    m_Buckets[bucket] = static_cast<int32_t>(index);
}

void SkinnedMeshRendererManager::ReleasePreparedData(uint32_t index)
{
    SkinPreparedData** all = GetColumn<SkinPreparedData*>(m_Prepared);
    SkinPreparedData* data = all[index];
    if (data == nullptr)
        return;
    // Walks pointers to links rather than slot numbers, so removing the head of the bucket and
    // removing a later entry are the same assignment.
    int32_t* next = GetColumn<int32_t>(m_BucketNext);
    const uint32_t bucket = BucketOf(data->rootKey);
    for (int32_t* link = &m_Buckets[bucket]; *link >= 0; link = &next[*link])
        if (*link == static_cast<int32_t>(index))
        {
            *link = next[index];
            break;
        }
    next[index] = -1;
    // Runs after the unlinking, so only other renderers are found. Interest in the root ends with
    // its last user; ending it sooner would leave the remaining renderers with outdated indices
    // after a hierarchy change.
    bool keyPresent = false;
    for (int32_t i = m_Buckets[bucket]; i >= 0 && !keyPresent; i = next[i])
        keyPresent = all[i] != nullptr && all[i]->rootKey == data->rootKey;
    if (!keyPresent)
        SetRootInterest(data->rootKey, false);
    if (SkinnedMeshRenderer* r = GetRenderer(index))
        SetRendererInterest(*r, false);
    // Freed last, since data->rootKey is read by the steps above.
    SkinFreePrepared(data);
    all[index] = nullptr;
}

// Drops the prepared data of all renderers in the chain that share this root and marks them dirty.
// Entries of other roots in the same bucket are stepped over and kept.
void SkinnedMeshRendererManager::InvalidateRoot(GameObject& root)
{
    const int32_t key = root.GetInstanceID();
    const uint32_t bucket = BucketOf(key);
    SkinPreparedData** all = GetColumn<SkinPreparedData*>(m_Prepared);
    int32_t* next = GetColumn<int32_t>(m_BucketNext);
    for (int32_t* link = &m_Buckets[bucket]; *link >= 0;)
    {
        const int32_t i = *link;
        if (all[i] == nullptr || all[i]->rootKey != key)
        {
            link = &next[i];
            continue;
        }
        *link = next[i];
        // The link stays where it is after a removal, because it already holds the following
        // entry. The slot is cleared here directly rather than through ReleasePreparedData, which
        // would unlink entries and search the chain again for each renderer.
        next[i] = -1;
        GetBitSet(m_Dirty).Set(static_cast<uint32_t>(i), true);
        if (SkinnedMeshRenderer* r = GetRenderer(static_cast<uint32_t>(i)))
            SetRendererInterest(*r, false);
        SkinFreePrepared(all[i]);
        all[i] = nullptr;
    }
    // With no user of the root left, interest is ended once for the whole group. The next
    // successful preparation switches it on again through RegisterPreparedData.
    Transform* t = root.QueryComponent<Transform>();
    if (t != nullptr && m_RootSystem >= 0)
        GetTransformHierarchyChangeDispatch()->SetSystemInterested(t->GetTransformAccess(), m_RootSystem, false);
}

void SkinnedMeshRendererManager::OnRendererHierarchyInvalidated(const TransformAccess* accesses, unsigned count)
{
    if (s_SkinManager == nullptr)
        return;
    // The renderer's own place in the hierarchy has changed, so the indices in its block may now
    // name other transforms. Marking it dirty frees the block before the next use.
    for (unsigned i = 0; i < count; ++i)
        if (SkinnedMeshRenderer* r = SkinRendererOfTransform(accesses[i].hierarchy->transform[accesses[i].index]))
            s_SkinManager->MarkDirty(*r);
}

void SkinnedMeshRendererManager::OnRootHierarchyInvalidated(const TransformAccess* accesses, unsigned count)
{
    if (s_SkinManager == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        if (t != nullptr && t->GetGameObjectPtr() != nullptr)
            s_SkinManager->InvalidateRoot(t->GetGameObject());
    }
}

// Preparation ----------------------------------------------------------

void SkinnedMeshRendererManager::PrepareDirtyRenderers()
{
    const CountedBitSet& dirty = GetBitSet(m_Dirty);
    if (dirty.IsEmpty())
        return;
    const uint64_t* words = dirty.GetWords();
    const uint32_t wordCount = dirty.GetWordCount();
    // Preparing clears bits of the set being walked: walk a copy.
    std::vector<uint64_t> copy(words, words + wordCount);
    for (uint32_t w = 0; w < wordCount; ++w)
        for (uint64_t bits = copy[w]; bits != 0; bits &= bits - 1)
        {
            // The lowest set bit gives the slot, and the loop step clears that bit: bit 3 of word
            // 1 is slot 67. Slots without a renderer can also have the dirty bit set, hence the
            // null test.
            const uint32_t index = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
            if (GetRenderer(index) != nullptr)
                PrepareRenderer(index);
        }
}

bool SkinnedMeshRendererManager::PrepareRenderer(uint32_t index)
{
    SkinnedMeshRenderer* r = GetRenderer(index);
    // While the stored bounds are out of date or there is no GameObject, the slot stays dirty. It
    // is then handled by the renderer's own UpdateTransformInfo, and preparation is tried again in
    // the next pass.
    if (r == nullptr || r->GetDirtyAABB() || r->GetGameObjectPtr() == nullptr)
        return false;
    ReleasePreparedData(index);
    SkinPreparedData* data = !r->GetBones().empty() || !SkinMeshHasBindPoses(*r) ? PrepareFromBones(index) : PrepareFromSkeleton(index);
    if (data == nullptr)
        return false;
    RegisterPreparedData(index, data);
    GetBitSet(m_Dirty).Set(index, false);
    return true;
}

namespace
{
void SkinInitPreparedData(SkinPreparedData& d, const SkinnedMeshRenderer& r, TransformHierarchy* h, int32_t rendererIndex, int32_t rootIndex,
    Transform* skinRoot)
{
    // Sets the fields both preparation paths share; the skeleton path sets fromSkeleton, and the
    // bone path anyBoneBound, afterwards. A root without a GameObject gives key 0.
    d.fromSkeleton = 0;
    d.rootScaleInSkin = SkinRendererIsSkinned(r) ? 1 : 0;
    d.multiBone = r.GetBonesPerVertex(true) != 1 ? 1 : 0;
    d.anyBoneBound = 0;
    d.useBoneBounds = r.GetUpdateWhenOffscreen() && SkinRendererIsSkinned(r) ? 1 : 0;
    d.rootKey = skinRoot != nullptr && skinRoot->GetGameObjectPtr() != nullptr ? skinRoot->GetGameObject().GetInstanceID() : 0;
    d.hierarchy = h;
    d.rendererTransformIndex = rendererIndex;
    d.rootTransformIndex = rootIndex;
    const AABB b = r.GetStoredBounds();
    const float v[6] = {b.center.x, b.center.y, b.center.z, b.extent.x, b.extent.y, b.extent.z};
    std::memcpy(d.localBounds, v, sizeof(v));
}
}

SkinPreparedData* SkinnedMeshRendererManager::PrepareFromBones(uint32_t index)
{
    SkinnedMeshRenderer& r = *GetRenderer(index);
    Transform* own = r.GetGameObject().QueryComponent<Transform>();
    Transform& root = r.GetRootTransform();
    if (own == nullptr)
        return nullptr;
    const TransformAccess ownAccess = own->GetTransformAccess();
    const TransformAccess rootAccess = root.GetTransformAccess();
    // All the indices in a block refer to one hierarchy, so a root bone or, further down, a bone
    // in another hierarchy makes preparation fail. The renderer then remains dirty and works
    // through its Transform objects.
    if (ownAccess.hierarchy != rootAccess.hierarchy)
        return nullptr;
    TransformHierarchy* h = ownAccess.hierarchy;
    const std::vector<RendererTransformPPtr>& bones = r.GetBones();
    const int boneCount = static_cast<int>(bones.size());
    // A missing bone keeps index -1. It adds no node, and its entry in boneNodes stays 0, so it
    // later takes the start matrix.
    std::vector<int32_t> boneIndices(size_t(boneCount), -1);
    int32_t skinRoot = static_cast<int32_t>(rootAccess.index);
    bool anyBound = false;
    for (int b = 0; b < boneCount; ++b)
    {
        Transform* bone = dynamic_cast<Transform*>(Object::IDToPointer(bones[size_t(b)].m_InstanceID));
        if (bone == nullptr)
            continue;
        const TransformAccess a = bone->GetTransformAccess();
        if (a.hierarchy != h)
            return nullptr;
        boneIndices[size_t(b)] = static_cast<int32_t>(a.index);
        anyBound = true;
        // Raises skinRoot until it has this bone at or below it, stopping at the top of the
        // hierarchy. With the root bone at a hip and another bone on a sibling branch, it moves up
        // to their common ancestor. That ancestor's GameObject becomes rootKey, so hierarchy
        // changes are watched there and not just at the root bone.
        while (!SkinIsAtOrBelow(h, boneIndices[size_t(b)], skinRoot) && h->parentIndex[skinRoot] >= 0)
            skinRoot = h->parentIndex[skinRoot];
    }
    // Nodes: every transform on a path from the top to a bone, parent first.
    std::vector<int32_t> nodeOf(h->capacity, -1);
    // Entry 0 stands for the start matrix and has no transform, so real nodes are numbered from 1.
    std::vector<int32_t> nodeTransforms{-1};
    std::vector<int32_t> boneNodes(size_t(boneCount), 0);
    std::vector<int32_t> path;
    for (int b = 0; b < boneCount; ++b)
    {
        const int32_t bi = boneIndices[size_t(b)];
        if (bi < 0)
            continue;
        // The walk goes up from the bone until it meets a transform that already has a node, and
        // the reversed copy puts parents first. With parents 0, 4, 7 and a bone at 7, the path 7,
        // 4, 0 becomes nodes 1, 2, 3 for transforms 0, 4, 7. A second bone at 9 under 4 then adds
        // only node 4, with node 2 as its parent.
        path.clear();
        for (int32_t t = bi; t >= 0 && nodeOf[size_t(t)] < 0; t = h->parentIndex[t])
            path.push_back(t);
        for (auto it = path.rbegin(); it != path.rend(); ++it)
        {
            nodeOf[size_t(*it)] = static_cast<int32_t>(nodeTransforms.size());
            nodeTransforms.push_back(*it);
        }
        boneNodes[size_t(b)] = nodeOf[size_t(bi)];
    }
    std::vector<int32_t> boundsNodes;
    std::vector<float> boundsBoxes;
    if (r.GetUpdateWhenOffscreen())
    {
        if (r.GetCachedMesh() == nullptr || !SkinCollectBoneBounds(r.GetCachedMesh(), boneCount, 0, boneNodes.data(), boundsNodes, boundsBoxes))
            return nullptr;
    }
    const int nodeCount = static_cast<int>(nodeTransforms.size());
    // Allocated once the nodes and boxes are known, as the block cannot grow. No early return
    // follows, so it cannot leak here.
    SkinPreparedData* d = SkinAllocatePrepared(nodeCount, boneCount, static_cast<int>(boundsNodes.size()));
    SkinInitPreparedData(*d, r, h, static_cast<int32_t>(ownAccess.index), static_cast<int32_t>(rootAccess.index), h->transform[skinRoot]);
    d->anyBoneBound = anyBound ? 1 : 0;
    d->nodeParents[0] = 0;
    d->nodeTransforms[0] = -1;
    for (int k = 1; k < nodeCount; ++k)
    {
        d->nodeTransforms[k] = nodeTransforms[size_t(k)];
        const int32_t parent = h->parentIndex[nodeTransforms[size_t(k)]];
        // A parent on the path has already been given a node, so the lookup is valid, with a lower
        // number than k. The top transform has no parent and hangs from node 0, which is how the
        // start matrix reaches the whole chain.
        d->nodeParents[k] = parent >= 0 ? nodeOf[size_t(parent)] : 0;
    }
    std::copy(boneNodes.begin(), boneNodes.end(), d->boneNodes);
    std::copy(boundsNodes.begin(), boundsNodes.end(), d->boundsNodes);
    std::copy(boundsBoxes.begin(), boundsBoxes.end(), d->boundsBoxes);
    return d;
}

SkinPreparedData* SkinnedMeshRendererManager::PrepareFromSkeleton(uint32_t index)
{
    SkinnedMeshRenderer& r = *GetRenderer(index);
    Mesh* mesh = r.GetCachedMesh();
    Transform* own = r.GetGameObject().QueryComponent<Transform>();
    if (mesh == nullptr || own == nullptr)
        return nullptr;
    // The mesh's bind poses stand in for the bone list here, so their count is the number of
    // matrices asked of the binding.
    const int poseCount = static_cast<int>(mesh->GetSharedData().bindPoses.size());
    SkinSkeletonBinding binding;
    if (!r.GetSkeletonBinding(poseCount, binding) || binding.rootTransform == nullptr)
        return nullptr;
    const TransformAccess ownAccess = own->GetTransformAccess();
    if (binding.rootTransform->GetTransformAccess().hierarchy != ownAccess.hierarchy)
        return nullptr;
    std::vector<int32_t> boundsNodes;
    std::vector<float> boundsBoxes;
    const bool useBoneBounds = r.GetUpdateWhenOffscreen() && SkinRendererIsSkinned(r);
    if (r.GetUpdateWhenOffscreen() && !SkinCollectBoneBounds(mesh, poseCount, 1, nullptr, boundsNodes, boundsBoxes))
        return nullptr;
    // Node storage is needed only for per-bone bounds: the identity plus one matrix per bind pose.
    // The parent and transform arrays stay unset, because the binding's callback writes finished
    // matrices; code that reads them has to check fromSkeleton first. The bone count is 0 for the
    // same reason.
    SkinPreparedData* d = SkinAllocatePrepared(useBoneBounds ? poseCount + 1 : 0, 0, static_cast<int>(boundsNodes.size()));
    Transform& root = r.GetRootTransform();
    SkinInitPreparedData(*d, r, ownAccess.hierarchy, static_cast<int32_t>(ownAccess.index), static_cast<int32_t>(root.GetTransformAccess().index),
        binding.rootTransform);
    d->fromSkeleton = 1;
    d->skeletonBinding = binding;
    std::copy(boundsNodes.begin(), boundsNodes.end(), d->boundsNodes);
    std::copy(boundsBoxes.begin(), boundsBoxes.end(), d->boundsBoxes);
    return d;
}

// Transform maths ------------------------------------------------------

void SkinnedMeshRendererManager::CalculateRendererTransform(const SkinnedMeshRenderer& renderer, RendererTransformInfo& info, AABB* sceneBounds) const
{
    // The caller must make sure that the slot is clean and has prepared data, as neither is tested
    // here. Apart from the skeleton callback, only the block and the hierarchy are read, and
    // results go to info and sceneBounds.
    const SkinPreparedData& d = *GetPreparedData(static_cast<uint32_t>(renderer.GetManagerIndex()));
    const TransformHierarchy* h = d.hierarchy;
    const int32_t root = d.rootTransformIndex;
    const uint32_t type = CalculateCombinedTransformType(h, root);
    Matrix4x4f full;
    CalculateLocalToWorld(h, root, full);
    Matrix4x4f world;
    uint32_t outType;
    Matrix4x4f residual;
    residual.SetIdentity();
    if (type == 0 || d.rootScaleInSkin == 0)
    {
        world = full;
        outType = type;
    }
    else
    {
        // The scale of a skinned root is split off: world keeps position and rotation, and
        // residual holds what is left of the full matrix. With the root at (5, 0, 0) and scale 2,
        // world is the pure translation and residual scales by 2. A stored box of extent 1 around
        // the origin then has local extent 2, and world centre (5, 0, 0) with extent 2.
        const Vector3f p = CalculateGlobalPosition(h, root);
        const Quaternionf q = CalculateGlobalRotation(h, root);
        world.SetTR(p, q);
        // The scale is gone from world, so its flags go too, but mirroring is kept because a
        // rotation cannot express it.
        outType = type & kOddNegativeScaleTransform;
        Matrix4x4f inverse;
        inverse.SetTRInverse(p, q);
        SkinMultiply(inverse, full, residual);
    }
    if (d.multiBone)
        outType |= kNonUniformScaleTransform;

    AABB worldBox, localBox;
    if (d.useBoneBounds)
    {
        // Node matrices start from the identity, so they are bone-to-world matrices. The boxes are
        // in bone space, and bind poses play no part.
        SkinNodeMatrices nodes(std::max(d.nodeCount, 1));
        Matrix4x4f identity;
        identity.SetIdentity();
        if (d.fromSkeleton)
        {
            nodes.data[0] = identity;
            if (d.nodeCount > 1 && d.skeletonBinding.writeMatrices != nullptr)
                d.skeletonBinding.writeMatrices(d.skeletonBinding.user, nodes.data + 1, d.nodeCount - 1);
        }
        else
            SkinComputeNodeMatrices(d, identity, nodes.data);
        MinMaxAABB box;
        for (int i = 0; i < d.boundsCount; ++i)
        {
            // Each bone box is turned into a world box, by moving the centre and adding up
            // absolute matrix terms for the extents, and the union of them is the renderer's world
            // box.
            const Matrix4x4f& m = nodes.data[d.boundsNodes[i]];
            const float* b = d.boundsBoxes + i * 6;
            const Vector3f c = m.MultiplyPoint3(Vector3f(b[0], b[1], b[2]));
            const Vector3f e(std::fabs(m.m_Data[0]) * b[3] + std::fabs(m.m_Data[4]) * b[4] + std::fabs(m.m_Data[8]) * b[5],
                std::fabs(m.m_Data[1]) * b[3] + std::fabs(m.m_Data[5]) * b[4] + std::fabs(m.m_Data[9]) * b[5],
                std::fabs(m.m_Data[2]) * b[3] + std::fabs(m.m_Data[6]) * b[4] + std::fabs(m.m_Data[10]) * b[5]);
            box.Encapsulate(MinMaxAABB(c - e, c + e));
        }
        worldBox.center = (box.min + box.max) * 0.5f;
        worldBox.extent = (box.max - box.min) * 0.5f;
        // The local box is read with the world matrix written below (the
        // light lists test it so): a scaled skinned root's world matrix has
        // no scale, so the box is brought into the root's translation and
        // rotation, as the renderer's own path does, not into the full
        // matrix's scaled frame, which would shrink it by the scale.
        float inv[9];
        SkinInvert3x3(world, inv);
        // The inverse covers only the 3x3 part, so the root's position is subtracted from the
        // centre first. The extents have no position and need only the absolute form.
        localBox.center = SkinApply3x3(inv, worldBox.center - world.GetPosition());
        localBox.extent = SkinApplyAbs3x3(inv, worldBox.extent);
    }
    else
    {
        const AABB stored{Vector3f(d.localBounds[0], d.localBounds[1], d.localBounds[2]), Vector3f(d.localBounds[3], d.localBounds[4], d.localBounds[5])};
        // The stored box is in the root's own space including scale. The residual brings it into
        // the scale-free frame of world, while the full matrix takes it directly to world space;
        // in the unscaled case residual is the identity and the box passes through unchanged.
        localBox = TransformAABB(stored, residual);
        worldBox = TransformAABB(stored, full);
    }
    // Elements 3, 7, 11 and 15 are the bottom row in column-major order. They are set exactly, so
    // rounding in the maths above cannot leave a slightly projective matrix.
    world.m_Data[3] = world.m_Data[7] = world.m_Data[11] = 0.0f;
    world.m_Data[15] = 1.0f;
    info.worldMatrix = world;
    info.transformType = static_cast<int32_t>(outType);
    info.worldAABB = worldBox;
    info.localAABB = localBox;
    if (sceneBounds != nullptr)
        *sceneBounds = worldBox;
}

bool SkinnedMeshRendererManager::CalculateSkinMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int n)
{
    const bool nodesPath = !renderer.GetBones().empty() || !SkinMeshHasBindPoses(renderer);
    if (!nodesPath)
        return renderer.CalculateSkinMatrices(out, n);
    const int32_t index = renderer.GetManagerIndex();
    const SkinPreparedData* d = index >= 0 && !IsDirty(static_cast<uint32_t>(index)) ? GetPreparedData(static_cast<uint32_t>(index)) : nullptr;
    // Without a usable block the matrices are read from the Transform objects. The rules match the
    // prepared path: a missing bone gives the identity, and the result is false when none of the
    // first n bones exists.
    if (d == nullptr || d->fromSkeleton)
    {
        const std::vector<RendererTransformPPtr>& bones = renderer.GetBones();
        if (static_cast<int>(bones.size()) < n)
            return false;
        bool any = false;
        for (int i = 0; i < n; ++i)
        {
            Transform* bone = dynamic_cast<Transform*>(Object::IDToPointer(bones[size_t(i)].m_InstanceID));
            if (bone == nullptr)
                out[i].SetIdentity();
            else
            {
                out[i] = bone->GetLocalToWorldMatrix();
                any = true;
            }
        }
        return any;
    }
    if (d->boneCount < n)
        return false;
    // The results are the bones' world matrices, without bind poses.
    // CalculateSkinMatricesFromBones multiplies those in afterwards when it takes its slower route
    // through this method.
    SkinNodeMatrices nodes(d->nodeCount);
    Matrix4x4f identity;
    identity.SetIdentity();
    SkinComputeNodeMatrices(*d, identity, nodes.data);
    for (int i = 0; i < n; ++i)
        out[i] = nodes.data[d->boneNodes[i]];
    return d->anyBoneBound != 0;
}

bool SkinnedMeshRendererManager::CalculateSkinMatricesFromBones(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses,
    Matrix4x4f* out, int n)
{
    const int32_t index = renderer.GetManagerIndex();
    const bool nodesPath = !renderer.GetBones().empty() || !SkinMeshHasBindPoses(renderer);
    const SkinPreparedData* d = index >= 0 && !IsDirty(static_cast<uint32_t>(index)) ? GetPreparedData(static_cast<uint32_t>(index)) : nullptr;
    if (nodesPath && d != nullptr && !d->fromSkeleton)
    {
        if (d->boneCount < n)
            return false;
        SkinNodeMatrices nodes(d->nodeCount);
        // With base as node 0 the walk already yields base x bone, so one product with the bind
        // pose finishes a matrix. A missing bone gives base x bind pose, the same as in the slower
        // route below.
        SkinComputeNodeMatrices(*d, base, nodes.data);
        for (int i = 0; i < n; ++i)
            SkinMultiply(nodes.data[d->boneNodes[i]], bindPoses[i], out[i]);
        return d->anyBoneBound != 0;
    }
    if (!CalculateSkinMatrices(renderer, out, n))
        return false;
    for (int i = 0; i < n; ++i)
    {
        // The intermediate is needed because SkinMultiply must not write to one of its inputs, and
        // out[i] serves as input in the first product and as output in the second.
        Matrix4x4f t;
        SkinMultiply(base, out[i], t);
        SkinMultiply(t, bindPoses[i], out[i]);
    }
    return true;
}

// Update pass ------------------------------------------------------------

void SkinnedMeshRendererManager::FinishRendererFrame(SkinnedMeshRenderer& renderer, RendererTransformInfo& info, int32_t passNumber, const Matrix4x4f& saved)
{
    // Limits the step to one run per renderer and pass. A second run would swap the vertex buffers
    // back and lose the previous frame's matrix.
    if (renderer.GetLastTransformUpdateFrame() == passNumber)
        return;
    // The value -1 marks a renderer that has not been updated before; its previous matrix is set
    // to the current one, so it shows no motion in its first frame. Otherwise saved is used, the
    // world matrix from before this update.
    info.prevWorldMatrix = renderer.GetLastTransformUpdateFrame() == -1 ? info.worldMatrix : saved;
    info.prevMatrixFrame = passNumber;
    if (renderer.GetSkinnedMotionVectors())
        renderer.SwapSkinnedBuffers();
    renderer.SetLastTransformUpdateFrame(passNumber);
}

void SkinnedMeshRendererManager::UpdateDeferredRenderers(SkinnedMeshRenderer* const* renderers, uint32_t count, int32_t passNumber)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer* r = renderers[i];
        if (r == nullptr)
            continue;
        RendererTransformInfo& info = r->GetTransformInfoRaw();
        // Copied before UpdateTransformInfo, which may overwrite the matrix that
        // FinishRendererFrame needs as the previous one.
        const Matrix4x4f saved = info.worldMatrix;
        r->UpdateTransformInfo();
        FinishRendererFrame(*r, info, passNumber, saved);
        if (r->GetSceneHandle() >= 0)
            GetRendererScene().GetBounds(r->GetSceneHandle()) = info.worldAABB;
    }
}

void SkinnedMeshRendererManager::BoundsJob(void* userData)
{
    const SkinBoundsJobData& job = *static_cast<const SkinBoundsJobData*>(userData);
    for (uint32_t i = 0; i < job.count; ++i)
    {
        // No null test is needed, since UpdateRemainingRenderers lists only existing renderers
        // with prepared data. Each renderer stands in one job's range, so jobs write to separate
        // transform infos.
        SkinnedMeshRenderer& r = *job.renderers[i];
        RendererTransformInfo& info = r.GetTransformInfoRaw();
        const Matrix4x4f saved = info.worldMatrix;
        AABB* scene = r.GetSceneHandle() >= 0 ? &GetRendererScene().GetBounds(r.GetSceneHandle()) : nullptr;
        job.manager->CalculateRendererTransform(r, info, scene);
        FinishRendererFrame(r, info, job.passNumber, saved);
    }
}

void SkinnedMeshRendererManager::UpdateRemainingRenderers(const uint64_t* bits, uint32_t wordCount, int32_t passNumber)
{
    uint32_t total = 0;
    for (uint32_t w = 0; w < wordCount; ++w)
        total += static_cast<uint32_t>(__builtin_popcountll(bits[w]));
    std::vector<SkinnedMeshRenderer*> mainThread;
    std::vector<SkinnedMeshRenderer*> jobs;
    std::vector<TransformHierarchy*> hierarchies;
    jobs.reserve(total);
    hierarchies.reserve(total);
    for (uint32_t w = 0; w < wordCount; ++w)
        for (uint64_t b = bits[w]; b != 0; b &= b - 1)
        {
            const uint32_t index = w * 64 + static_cast<uint32_t>(__builtin_ctzll(b));
            SkinnedMeshRenderer* r = GetRenderer(index);
            if (r == nullptr)
                continue;
            const SkinPreparedData* d = GetPreparedData(index);
            // Without prepared data the maths has nothing to work on, so these renderers go to the
            // main thread.
            if (IsDirty(index) || d == nullptr)
                mainThread.push_back(r);
            else
            {
                jobs.push_back(r);
                hierarchies.push_back(d->hierarchy);
            }
        }
    if (jobs.empty())
    {
        UpdateDeferredRenderers(mainThread.data(), static_cast<uint32_t>(mainThread.size()), passNumber);
        return;
    }
    // One hierarchy per chunk, in hierarchy order (renderers made together
    // often arrive in it already).
    if (!std::is_sorted(hierarchies.begin(), hierarchies.end()))
    {
        // One order is applied to both arrays, so entry i of jobs still belongs to entry i of
        // hierarchies. The split below works on the hierarchies, and its ranges are then used for
        // the renderers.
        std::vector<int32_t> order(jobs.size());
        SortIndicesByKey(hierarchies.data(), static_cast<int>(jobs.size()), order.data());
        PermuteByIndices(jobs.data(), order.data(), static_cast<int>(jobs.size()));
        PermuteByIndices(hierarchies.data(), order.data(), static_cast<int>(jobs.size()));
    }
    BlockRange ranges[kSkinMaxChunks];
    const int chunks = SplitIntoJobRanges(reinterpret_cast<const void* const*>(hierarchies.data()), static_cast<int>(jobs.size()), kSkinMaxChunks, ranges);
    SkinBoundsJobData data[kSkinMaxChunks];
    JobWaitHandle handles[kSkinMaxChunks];
    {
        JobBatcher batch(0, -1);
        for (int c = 0; c < chunks; ++c)
        {
            const uint32_t start = static_cast<uint32_t>(ranges[c].startIndex);
            const uint32_t count = static_cast<uint32_t>(ranges[c].rangeSize);
            data[c] = SkinBoundsJobData{this, jobs.data() + start, count, passNumber};
            // A job may read a hierarchy only after the work its fence stands for has finished. No
            // fence leaves the dependency null, one is used directly, and more are combined into a
            // single handle.
            std::vector<JobWaitHandle> fences(count);
            const unsigned fenceCount = CollectHierarchyFences(hierarchies.data() + start, count, fences.data());
            JobWaitHandle dependency;
            if (fenceCount == 1)
                dependency = fences[0];
            else if (fenceCount > 1)
                batch.CombineDependencies(dependency, fences.data(), fenceCount);
            batch.ScheduleJob(handles[c], &SkinnedMeshRendererManager::BoundsJob, &data[c], dependency);
        }
        // The jobs are started before the main thread takes its own share, so both run side by
        // side on different renderers.
        batch.Kick();
        UpdateDeferredRenderers(mainThread.data(), static_cast<uint32_t>(mainThread.size()), passNumber);
    }
    // This wait must come before the return: the jobs read data and the jobs vector, which are
    // both locals of this method.
    WaitForJobs(handles, static_cast<unsigned>(chunks));
}

// Step B.1: every-frame renderers are updated this frame.
void SkinnedMeshRendererManager::OnBeforeRendererUpdate(RendererScene&, int32_t)
{
    SkinnedMeshRendererManager* m = s_SkinManager;
    if (m == nullptr)
        return;
    const CountedBitSet& every = m->GetBitSet(m->m_EveryFrame);
    CountedBitSet& now = m->GetBitSet(m->m_UpdateThisFrame);
    if (!every.IsEmpty())
        for (uint32_t w = 0; w < every.GetWordCount(); ++w)
            for (uint64_t b = every.GetWords()[w]; b != 0; b &= b - 1)
                now.Set(w * 64 + static_cast<uint32_t>(__builtin_ctzll(b)), true);
}

// Step B.2: the dirty renderers are prepared, then the pass's data.
RendererJobData* SkinnedMeshRendererManager::CreateUpdateData(RendererScene& scene, MemLabelId label, int)
{
    SkinnedMeshRendererManager* m = s_SkinManager;
    if (m == nullptr)
        return CreateRendererUpdatePass(scene, label, 0);
    // Preparation comes before the pass is created, so that as few renderers as possible are still
    // dirty when the batches run.
    m->PrepareDirtyRenderers();
    PassState& p = m->m_Pass;
    // Marking finished slots is worthwhile only if some renderer has to be updated this frame
    // whether or not it moved.
    p.tracking = !m->GetBitSet(m->m_UpdateThisFrame).IsEmpty();
    // One bit per slot, rounded up to whole words: a capacity of 130 gives (130 + 63) / 64 = 3
    // words. The array is replaced only when it is too small, and all its words are cleared for
    // each tracked pass.
    const uint32_t words = (m->GetCapacity() + 63) / 64;
    if (p.tracking)
    {
        if (p.computedWords < words)
        {
            p.computed.reset(new std::atomic<uint64_t>[words]);
            p.computedWords = words;
        }
        for (uint32_t w = 0; w < p.computedWords; ++w)
            p.computed[w].store(0, std::memory_order_relaxed);
    }
    return CreateRendererUpdatePass(scene, label, std::max<uint32_t>(m->GetBitSet(m->m_Dirty).GetCount(), 1) + m->GetCapacity());
}

// One renderer on demand: prepared first when dirty; no batch tracking.
RendererJobData* SkinnedMeshRendererManager::CreateSingleUpdateData(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    SkinnedMeshRendererManager* m = s_SkinManager;
    const int32_t index = static_cast<SkinnedMeshRenderer&>(renderer).GetManagerIndex();
    if (m != nullptr && index >= 0 && m->IsDirty(static_cast<uint32_t>(index)))
        m->PrepareRenderer(static_cast<uint32_t>(index));
    return CreateRendererUpdatePassForOne(scene, renderer, label);
}

void SkinnedMeshRendererManager::OnRendererTransformsChanged(RendererJobData* data, unsigned, const TransformAccess* accesses, const uint64_t*,
    unsigned count)
{
    SkinnedMeshRendererManager* m = s_SkinManager;
    if (m == nullptr)
        return;
    RendererUpdatePass& pass = *static_cast<RendererUpdatePass*>(data);
    PassState& p = m->m_Pass;
    for (unsigned i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer* r = SkinRendererOfTransform(accesses[i].hierarchy->transform[accesses[i].index]);
        if (r == nullptr || !r->IsInScene())
            continue;
        const int32_t index = r->GetManagerIndex();
        // A slot without prepared data cannot be calculated in a batch, so it is put on the pass's
        // list for FinishRendererUpdate.
        if (index < 0 || m->IsDirty(static_cast<uint32_t>(index)) || m->GetPreparedData(static_cast<uint32_t>(index)) == nullptr)
            pass.Defer(r);
        else
        {
            RendererTransformInfo& info = r->GetTransformInfoRaw();
            const Matrix4x4f saved = info.worldMatrix;
            AABB* scene = r->GetSceneHandle() >= 0 && pass.sceneBounds != nullptr ? &pass.sceneBounds[r->GetSceneHandle()] : nullptr;
            m->CalculateRendererTransform(*r, info, scene);
            FinishRendererFrame(*r, info, pass.frameIndex, saved);
        }
        // Deferred renderers are marked as well, since FinishRendererUpdate handles them from its
        // own list. Slot 70 is bit 6 of word 1. The atomic OR keeps the bits of other slots in the
        // same word when batches overlap.
        if (p.tracking && index >= 0)
            p.computed[uint32_t(index) >> 6].fetch_or(uint64_t(1) << (uint32_t(index) & 63), std::memory_order_relaxed);
    }
}

// Main thread: the deferred renderers, the every-frame ones no batch
// reached, then the data is freed.
void SkinnedMeshRendererManager::FinishRendererUpdate(RendererJobData* data, MemLabelId label)
{
    RendererUpdatePass* pass = static_cast<RendererUpdatePass*>(data);
    SkinnedMeshRendererManager* m = s_SkinManager;
    if (m != nullptr)
    {
        PassState& p = m->m_Pass;
        std::vector<SkinnedMeshRenderer*> deferred(pass->GetDeferredCount());
        for (size_t i = 0; i < deferred.size(); ++i)
            deferred[i] = static_cast<SkinnedMeshRenderer*>(pass->deferred[i]);
        // A renderer whose transform changed twice in the pass is listed once
        // per change; the frame check keeps the second from doing anything.
        m->UpdateDeferredRenderers(deferred.data(), static_cast<uint32_t>(deferred.size()), pass->frameIndex);
        if (p.tracking)
        {
            CountedBitSet& now = m->GetBitSet(m->m_UpdateThisFrame);
            // The bits are copied and the set cleared, ready for the next frame. Slots a batch has
            // handled are then masked out, which leaves the every-frame renderers whose transforms
            // did not change.
            std::vector<uint64_t> remaining(now.GetWords(), now.GetWords() + now.GetWordCount());
            now.ClearAll();
            for (uint32_t w = 0; w < remaining.size() && w < p.computedWords; ++w)
                remaining[w] &= ~p.computed[w].load(std::memory_order_relaxed);
            m->UpdateRemainingRenderers(remaining.data(), static_cast<uint32_t>(remaining.size()), pass->frameIndex);
        }
        p.tracking = false;
    }
    // Also reached when there is no manager, so the pass is freed in either case.
    DestroyRendererUpdatePass(pass, label);
}

void SkinnedMeshRendererManager::SkinVisibleRenderers(int flag, std::vector<SkinnedMeshRenderer*>* out)
{
    if (GetSkinningLegacyClampBlendShapeWeights())
    {
        // The older setting limits blend-shape weights to 0 to 1. Otherwise the limits are
        // infinite and exclude no finite weight. The range is set before the list is built, so it
        // is current even if nothing gets skinned.
        m_WeightRange[0] = 0.0f;
        m_WeightRange[1] = 1.0f;
    }
    else
    {
        m_WeightRange[0] = -std::numeric_limits<float>::infinity();
        m_WeightRange[1] = std::numeric_limits<float>::infinity();
    }
    std::vector<SkinnedMeshRenderer*> list;
    // Only flag 1 fills the list; with another value the method returns without skinning. In that
    // case, as when no renderer qualifies, out keeps its old contents.
    if (flag == 1)
    {
        const CountedBitSet& visible = GetBitSet(m_Visible);
        const CountedBitSet& offscreen = GetBitSet(m_UpdateWhenOffscreen);
        // The sum is an upper limit. A renderer that is both visible and updating offscreen is
        // counted twice here but listed once, because the two words are combined with OR below.
        list.reserve(visible.GetCount() + offscreen.GetCount());
        for (uint32_t w = 0; w < visible.GetWordCount(); ++w)
            for (uint64_t b = visible.GetWords()[w] | offscreen.GetWords()[w]; b != 0; b &= b - 1)
                if (SkinnedMeshRenderer* r = GetRenderer(w * 64 + static_cast<uint32_t>(__builtin_ctzll(b))))
                    list.push_back(r);
    }
    if (list.empty())
        return;
    SkinnedMeshRenderer::SkinRenderers(flag, list.data(), list.size());
    if (out != nullptr)
        *out = list;
}

// Lifetime ------------------------------------------------------------------

void InitializeSkinnedMeshRendererManager()
{
    if (s_SkinManager != nullptr)
        return;
    s_SkinManager = ZERUZ_NEW(SkinnedMeshRendererManager, kMemDefault);
    RendererUpdateManager& updates = GetRendererUpdateManager();
    updates.RegisterRendererType(kRendererSkinnedMesh, 0, &SkinnedMeshRendererManager::OnRendererTransformsChanged,
        &SkinnedMeshRendererManager::CreateUpdateData, &SkinnedMeshRendererManager::CreateSingleUpdateData,
        &SkinnedMeshRendererManager::FinishRendererUpdate);
    updates.SetPreUpdateCallback(kRendererSkinnedMesh, &SkinnedMeshRendererManager::OnBeforeRendererUpdate);
    // If the hierarchy dispatcher does not exist yet this has no effect, and AddRenderer makes up
    // for it.
    s_SkinManager->RegisterHierarchySystems();
}

void CleanupSkinnedMeshRendererManager()
{
    if (s_SkinManager == nullptr)
        return;
    // The callbacks are removed while the manager still exists; only then is it deleted and the
    // pointer cleared, so no callback can reach a destroyed manager.
    s_SkinManager->UnregisterHierarchySystems();
    GetRendererUpdateManager().UnregisterRendererType(kRendererSkinnedMesh);
    ZERUZ_DELETE(s_SkinManager, kMemDefault);
    s_SkinManager = nullptr;
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManagerPtr()
{
    return s_SkinManager;
}
