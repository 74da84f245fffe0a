/*
 * Builds and frees skeletons, poses and masks through the caller's allocator, and converts poses
 * between parent-relative (local) and global transforms. The whole-pose conversions rely on one
 * order: node 0 is the root and a later node's parent has a lower index, so a forward loop finds
 * the parent's global already computed and a backward loop still finds it intact. The chain
 * functions instead follow m_ParentId upwards from one node to a stop node or a parent of -1. Node
 * maps pair two skeletons by id, with -1 for a node without a partner, and the scatter copy skips
 * such entries.
 */
#include "Runtime/Animation/kinema/skeleton.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
namespace skeleton
{
namespace
{
// Sets the padding lane too, so that whole-register loads of the vector read a defined fourth
// float.
float3 Filled3(float v)
{
    float3 r(v, v, v);
    r.pad = v;
    return r;
}

// Neutral axes: identity rotations on both sides, positive signs and unit length. CreateSkeleton
// copies them over each axes record, whose memory comes raw from the allocator.
Axes DefaultAxes()
{
    Axes a;
    a.m_PreQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    a.m_PostQ = a.m_PreQ;
    a.m_Sgn = Filled3(1.0f);
    // A minimum above the maximum marks limits that were never set.
    a.m_Limit.m_Min = Filled3(1.0f);
    a.m_Limit.m_Max = Filled3(-1.0f);
    a.m_Length = 1.0f;
    a.m_Type = 3;
    return a;
}

// A null skeleton is treated like an empty one: the pose gets a count of 0 and no array. Header
// and array are separate allocations, so DestroyPoseOf has to free both.
template<class T>
SkeletonPoseT<T>* CreatePoseOf(const Skeleton* skeleton, RuntimeBaseAllocator& alloc)
{
    SkeletonPoseT<T>* pose = new (alloc.Allocate(sizeof(SkeletonPoseT<T>), 8)) SkeletonPoseT<T>();
    const uint32_t n = skeleton != nullptr ? skeleton->m_Count : 0;
    pose->m_Count = n;
    if (n != 0)
    {
        // The 16-byte alignment is a requirement, not a hint: ComposeInto reads and writes these
        // elements with aligned register moves.
        T* x = static_cast<T*>(alloc.Allocate(sizeof(T) * n, 16));
        for (uint32_t i = 0; i < n; ++i)
            new (x + i) T();
        pose->m_X = x;
    }
    return pose;
}

// Hands back memory without running destructors. The array goes first because its pointer lives in
// the header.
template<class T>
void DestroyPoseOf(SkeletonPoseT<T>* pose, RuntimeBaseAllocator& alloc)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        alloc.Deallocate(pose->m_X.Get());
    alloc.Deallocate(pose);
}

// The composition of math::xformMul over whole four-float registers where
// the target has them (the fourth lanes are scratch), else on scalars read
// before the first store: the result may share memory with neither input
// but the compiler cannot know that.
#if defined(__SSE2__)
inline __m128 SkelYzx(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)); }
inline __m128 SkelZxy(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)); }
// Each lane is u.yzx * v.zxy - u.zxy * v.yzx. Both shuffles keep lane 3 in place, so the fourth
// lane subtracts a product from itself.
inline __m128 SkelCross(__m128 u, __m128 v) { return _mm_sub_ps(_mm_mul_ps(SkelYzx(u), SkelZxy(v)), _mm_mul_ps(SkelZxy(u), SkelYzx(v))); }

// Applies b first, then a: b's translation is scaled and rotated by a before a's translation is
// added, the rotations multiply as a * b, and the scales multiply per component. With a at x = 1,
// scale 2 and no rotation, and b at x = 3, the result sits at 1 + 2 * 3 = 7.
inline void ComposeInto(const xform& a, const xform& b, xform& r)
{
    const __m128 at = _mm_load_ps(&a.t.x), aq = _mm_load_ps(&a.q.x), as = _mm_load_ps(&a.s.x);
    const __m128 bt = _mm_load_ps(&b.t.x), bq = _mm_load_ps(&b.q.x), bs = _mm_load_ps(&b.s.x);
    const __m128 v = _mm_mul_ps(as, bt);
    const __m128 c = SkelCross(aq, v);
    const __m128 cc = SkelCross(aq, c);
    const __m128 w = _mm_shuffle_ps(aq, aq, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 two = _mm_set1_ps(2.0f);
    // Rotates v without building a matrix: v + 2 * (w * (q x v) + q x (q x v)). The identity holds
    // for a unit quaternion, so a.q must be normalised.
    const __m128 rt = _mm_add_ps(_mm_add_ps(at, v), _mm_mul_ps(two, _mm_add_ps(_mm_mul_ps(w, c), cc)));
    // Sign masks for the quaternion product: xor with the top bit negates a lane. The first flips
    // y and w, the second z and w, the third x and w, matching the minus signs in the scalar
    // version below.
    const __m128 s1 = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 s2 = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), int(0x80000000u), 0, 0));
    const __m128 s3 = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, 0, int(0x80000000u)));
    __m128 rq = _mm_mul_ps(w, bq);
    rq = _mm_add_ps(rq, _mm_mul_ps(_mm_shuffle_ps(aq, aq, _MM_SHUFFLE(0, 0, 0, 0)), _mm_xor_ps(_mm_shuffle_ps(bq, bq, _MM_SHUFFLE(0, 1, 2, 3)), s1)));
    rq = _mm_add_ps(rq, _mm_mul_ps(_mm_shuffle_ps(aq, aq, _MM_SHUFFLE(1, 1, 1, 1)), _mm_xor_ps(_mm_shuffle_ps(bq, bq, _MM_SHUFFLE(1, 0, 3, 2)), s2)));
    rq = _mm_add_ps(rq, _mm_mul_ps(_mm_shuffle_ps(aq, aq, _MM_SHUFFLE(2, 2, 2, 2)), _mm_xor_ps(_mm_shuffle_ps(bq, bq, _MM_SHUFFLE(2, 3, 0, 1)), s3)));
    const __m128 rs = _mm_mul_ps(as, bs);
    _mm_store_ps(&r.t.x, rt);
    _mm_store_ps(&r.q.x, rq);
    _mm_store_ps(&r.s.x, rs);
}
#else
inline void ComposeInto(const xform& a, const xform& b, xform& r)
{
    const float vx = a.s.x * b.t.x, vy = a.s.y * b.t.y, vz = a.s.z * b.t.z;
    const float qx = a.q.x, qy = a.q.y, qz = a.q.z, qw = a.q.w;
    const float cx = qy * vz - qz * vy, cy = qz * vx - qx * vz, cz = qx * vy - qy * vx;
    const float ccx = qy * cz - qz * cy, ccy = qz * cx - qx * cz, ccz = qx * cy - qy * cx;
    const float bx = b.q.x, by = b.q.y, bz = b.q.z, bw = b.q.w;
    // The pads take no part in the transform: the translation's is carried over from a, the
    // scale's is the product of both.
    const float tpad = a.t.pad, spad = a.s.pad * b.s.pad;
    const float sx = a.s.x * b.s.x, sy = a.s.y * b.s.y, sz = a.s.z * b.s.z;
    const float tx = a.t.x + vx + 2.0f * (qw * cx + ccx);
    const float ty = a.t.y + vy + 2.0f * (qw * cy + ccy);
    const float tz = a.t.z + vz + 2.0f * (qw * cz + ccz);
    r.t.x = tx;
    r.t.y = ty;
    r.t.z = tz;
    r.t.pad = tpad;
    r.q.x = qw * bx + qx * bw + qy * bz - qz * by;
    r.q.y = qw * by + qy * bw + qz * bx - qx * bz;
    r.q.z = qw * bz + qz * bw + qx * by - qy * bx;
    r.q.w = qw * bw - qx * bx - qy * by - qz * bz;
    r.s.x = sx;
    r.s.y = sy;
    r.s.z = sz;
    r.s.pad = spad;
}
#endif

// Tests the sign bit, so -0.0 counts as negative and the result is never 0; a zero factor would
// wipe out rotation components in SkeletonComputeSignedGlobalRotation.
float SignOf(float v) { return std::signbit(v) ? -1.0f : 1.0f; }
}  // namespace

// Makes up to four allocations; a zero count leaves the matching arrays null. Nodes and ids are
// placeholders for the caller to fill in.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, RuntimeBaseAllocator& alloc)
{
    Skeleton* s = new (alloc.Allocate(sizeof(Skeleton), 8)) Skeleton();
    s->m_Count = nodeCount;
    s->m_AxesCount = axesCount;
    if (nodeCount != 0)
    {
        void* nodes = alloc.Allocate(sizeof(Node) * nodeCount, 4);
        // All bits set reads as -1 in both int32 fields, so a fresh node has neither a parent nor
        // axes.
        std::memset(nodes, 0xFF, sizeof(Node) * nodeCount);
        s->m_Node = static_cast<Node*>(nodes);
        void* ids = alloc.Allocate(sizeof(uint32_t) * nodeCount, 4);
        std::memset(ids, 0, sizeof(uint32_t) * nodeCount);
        s->m_ID = static_cast<uint32_t*>(ids);
    }
    if (axesCount != 0)
    {
        Axes* axes = static_cast<Axes*>(alloc.Allocate(sizeof(Axes) * axesCount, 16));
        for (uint32_t i = 0; i < axesCount; ++i)
            new (axes + i) Axes(DefaultAxes());
        s->m_AxesArray = axes;
    }
    return s;
}

// The arrays are freed before the header that holds their pointers.
void DestroySkeleton(Skeleton* skeleton, RuntimeBaseAllocator& alloc)
{
    if (skeleton == nullptr)
        return;
    alloc.Deallocate(skeleton->m_AxesArray.Get());
    alloc.Deallocate(skeleton->m_ID.Get());
    alloc.Deallocate(skeleton->m_Node.Get());
    alloc.Deallocate(skeleton);
}

// A deep copy through the destination's own arrays: nothing is allocated, and no pointer of the
// source is kept.
void SkeletonCopy(const Skeleton* src, Skeleton* dst)
{
    dst->m_Count = src->m_Count;
    dst->m_AxesCount = src->m_AxesCount;
    for (uint32_t i = 0; i < src->m_Count; ++i)
    {
        dst->m_Node[i] = src->m_Node[i];
        dst->m_ID[i] = src->m_ID[i];
    }
    for (uint32_t i = 0; i < src->m_AxesCount; ++i)
        dst->m_AxesArray[i] = src->m_AxesArray[i];
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, RuntimeBaseAllocator& alloc)
{
    SkeletonPose* pose = CreatePoseOf<xform>(skeleton, alloc);
    // Identity in each node makes an unwritten pose compose as no movement at all.
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        pose->m_X[i] = math::identityX();
    return pose;
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, RuntimeBaseAllocator& alloc)
{
    // No fill is needed here, because a default affineX is already the identity.
    return CreatePoseOf<affineX>(skeleton, alloc);
}

void DestroySkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& alloc) { DestroyPoseOf(pose, alloc); }
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, RuntimeBaseAllocator& alloc) { DestroyPoseOf(pose, alloc); }

// Aligns the header to 8 and the array to 16, as the allocating version does. For a = 4 and two
// nodes the header spans 8 to 24 and the array starts at 32, giving 28 bytes plus two transforms;
// without nodes the result is 20.
size_t SkeletonPoseFootprint(const Skeleton* skeleton, size_t a)
{
    const size_t h = (a + 7) & ~size_t(7);
    size_t end = h + sizeof(SkeletonPose);
    if (skeleton != nullptr && skeleton->m_Count != 0)
        end = ((end + 15) & ~size_t(15)) + size_t(skeleton->m_Count) * sizeof(xform);
    return end - a;
}

// The elements are copied, so the caller keeps its own array. Without elements each entry has hash
// 0 and weight 0.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, RuntimeBaseAllocator& alloc)
{
    SkeletonMask* mask = new (alloc.Allocate(sizeof(SkeletonMask), 8)) SkeletonMask();
    mask->m_Count = count;
    if (count != 0)
    {
        void* data = alloc.Allocate(sizeof(SkeletonMaskElement) * count, 4);
        std::memset(data, 0, sizeof(SkeletonMaskElement) * count);
        if (elements != nullptr)
            std::memcpy(data, elements, sizeof(SkeletonMaskElement) * count);
        mask->m_Data = static_cast<SkeletonMaskElement*>(data);
    }
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, RuntimeBaseAllocator& alloc)
{
    if (mask == nullptr)
        return;
    alloc.Deallocate(mask->m_Data.Get());
    alloc.Deallocate(mask);
}

// Copies the nodes both poses have; further nodes of a longer destination keep their values.
void SkeletonPoseCopy(const SkeletonPose* src, SkeletonPose* dst)
{
    const uint32_t n = std::min(src->m_Count, dst->m_Count);
    for (uint32_t i = 0; i < n; ++i)
        dst->m_X[i] = src->m_X[i];
}

// Indices other than -1 must lie inside the destination. If two entries name the same node, the
// later one wins.
void SkeletonPoseScatter(const SkeletonPose* src, SkeletonPose* dst, uint32_t count, const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
        if (index[i] != -1)
            dst->m_X[index[i]] = src->m_X[i];
}

// Rotates the unit axes and stretches each by its own scale component, so an unrotated transform
// with x scale 2 gets m_X = (2, 0, 0, 0).
affineX XformToAffine(const xform& x)
{
    affineX m;
    const float3 ax = math::quatRotate(x.q, float3(1.0f, 0.0f, 0.0f));
    const float3 ay = math::quatRotate(x.q, float3(0.0f, 1.0f, 0.0f));
    const float3 az = math::quatRotate(x.q, float3(0.0f, 0.0f, 1.0f));
    m.m_X = float4(ax.x * x.s.x, ax.y * x.s.x, ax.z * x.s.x, 0.0f);
    m.m_Y = float4(ay.x * x.s.y, ay.y * x.s.y, ay.z * x.s.y, 0.0f);
    m.m_Z = float4(az.x * x.s.z, az.y * x.s.z, az.z * x.s.z, 0.0f);
    m.m_T = float4(x.t.x, x.t.y, x.t.z, x.t.pad);
    return m;
}

void SkeletonPoseToMatrixPose(const SkeletonPose* src, SkeletonMatrixPose* dst)
{
    const uint32_t n = std::min(src->m_Count, dst->m_Count);
    for (uint32_t i = 0; i < n; ++i)
        dst->m_X[i] = XformToAffine(src->m_X[i]);
}

// Node 0 is copied as the root whatever its parent id says. For later nodes the parent id is used
// as an index unchecked, so it must be a valid lower index.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    const Node* nodes = skeleton->m_Node.Get();
    const xform* l = local->m_X.Get();
    xform* g = global->m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        ComposeInto(g[nodes[i].m_ParentId], l[i], g[i]);
}

void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    if (skeleton->m_Count == 0)
        return;
    const Node* nodes = skeleton->m_Node.Get();
    const xform* g = global->m_X.Get();
    xform* l = local->m_X.Get();
    // Children first, so that an in-place conversion still reads its
    // parents' globals.
    for (uint32_t i = skeleton->m_Count - 1; i >= 1; --i)
        l[i] = math::xformLocalFromGlobals(g[nodes[i].m_ParentId], g[i]);
    l[0] = g[0];
}

void SkeletonMatrixPoseComputeGlobal(const Skeleton* skeleton, const SkeletonMatrixPose* local, SkeletonMatrixPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    const Node* nodes = skeleton->m_Node.Get();
    const affineX* l = local->m_X.Get();
    affineX* g = global->m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        // Parent and child are copied out and the result is built aside, so local and global may
        // be the same pose.
        const affineX p = g[nodes[i].m_ParentId];
        const affineX c = l[i];
        // Applies the parent's three axes to a vector and ignores its w; the parent's translation
        // is added separately, for the translation column alone.
        auto turn = [&p](const float4& v) {
            return float4(p.m_X.x * v.x + p.m_Y.x * v.y + p.m_Z.x * v.z, p.m_X.y * v.x + p.m_Y.y * v.y + p.m_Z.y * v.z,
                p.m_X.z * v.x + p.m_Y.z * v.y + p.m_Z.z * v.z, p.m_X.w * v.x + p.m_Y.w * v.y + p.m_Z.w * v.z);
        };
        affineX r;
        r.m_X = turn(c.m_X);
        r.m_Y = turn(c.m_Y);
        r.m_Z = turn(c.m_Z);
        const float4 t = turn(c.m_T);
        r.m_T = float4(p.m_T.x + t.x, p.m_T.y + t.y, p.m_T.z + t.z, p.m_T.w + t.w);
        g[i] = r;
    }
}

// Recurses to the top first, so that each node composes with a finished parent. A stop node that
// is not an ancestor lets the recursion run to the root.
void SkeletonPoseComputeGlobalNode(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton->m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global->m_X[node] = local->m_X[node];
        return;
    }
    if (node != stopNode)
        SkeletonPoseComputeGlobalNode(skeleton, local, global, parent, stopNode);
    global->m_X[node] = math::xformMul(global->m_X[parent], local->m_X[node]);
}

// Converts the node, then its ancestors up to and including the stop node. Going upwards means
// each parent is read before it is converted, so the two poses may be the same.
void SkeletonPoseComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = skeleton->m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local->m_X[node] = global->m_X[node];
            return;
        }
        local->m_X[node] = math::xformLocalFromGlobals(global->m_X[parent], global->m_X[node]);
        if (node == stopNode)
            return;
        node = parent;
    }
}

// Touches rotations alone. Normalising at each link keeps rounding errors from building up along
// the chain; the root's rotation is copied as it is.
void SkeletonPoseComputeGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton->m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global->m_X[node].q = local->m_X[node].q;
        return;
    }
    if (node != stopNode)
        SkeletonPoseComputeGlobalRotation(skeleton, local, global, parent, stopNode);
    global->m_X[node].q = math::quatNormalize(math::quatMul(global->m_X[parent].q, local->m_X[node].q));
}

void SkeletonPoseComputeLocalRotation(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = skeleton->m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local->m_X[node].q = global->m_X[node].q;
            return;
        }
        // The conjugate stands in for the inverse, which holds for unit global rotations.
        local->m_X[node].q = math::quatNormalize(math::quatMul(math::quatConj(global->m_X[parent].q), global->m_X[node].q));
        if (node == stopNode)
            return;
        node = parent;
    }
}

// Walks from the node to the root, multiplying each ancestor's rotation on from the left. The
// node's own scale plays no part.
float4 SkeletonComputeSignedGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t node)
{
    float4 r = local->m_X[node].q;
    for (int32_t p = skeleton->m_Node[node].m_ParentId; p != -1; p = skeleton->m_Node[p].m_ParentId)
    {
        const float3& s = local->m_X[p].s;
        const float sx = SignOf(s.x), sy = SignOf(s.y), sz = SignOf(s.z);
        // Two flipped axes cancel for the third: a parent with negative x scale gives factors 1,
        // -1, -1, so y and z change sign and x stays.
        r.x *= sy * sz;
        r.y *= sx * sz;
        r.z *= sx * sy;
        r = math::quatMul(local->m_X[p].q, r);
    }
    return r;
}

// Linear search; the first node wins if ids repeat.
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// The map needs one entry per node of a. The search is repeated for each of them, so the cost
// grows with the product of both node counts.
void SkeletonBuildNodeMap(int32_t* map, const Skeleton* a, const Skeleton* b)
{
    for (uint32_t i = 0; i < a->m_Count; ++i)
        map[i] = SkeletonFindNode(b, a->m_ID[i]);
}

// Turns "source i goes to target j" round. With three target nodes, {1, -1, 0} becomes {2, 0, -1};
// if two sources share a target, the later one wins.
void InvertNodeMap(int32_t* out, const int32_t* map, uint32_t n, const Skeleton* target)
{
    for (uint32_t j = 0; j < target->m_Count; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < n; ++i)
        if (map[i] != -1)
            out[map[i]] = int32_t(i);
}
}  // namespace skeleton
}  // namespace kinema
