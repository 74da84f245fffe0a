/*
 * Stores a tree of transforms as parallel arrays indexed by slot, and derives world-space values
 * from the local poses. Used slots and free slots are both doubly linked through next and prev; a
 * subtree is the unbroken run of subtreeCount slots starting at its top in next order, while
 * parentIndex links each slot upwards and is -1 at a root. Structural edits are therefore splices
 * of runs: take free slots, copy or link a run, adjust the counts above it, or return it to the
 * free list. World-space functions walk parentIndex from a slot towards the root, and inverse
 * mappings of points and directions need that chain reversed. Change bits are kept per slot,
 * limited to the systems interested in that slot, and gathered in combinedChanged.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// The mask trick needs a to be a power of two. With v = 70 and a = 64, 133 with its low six bits
// cleared gives 128; a value already aligned is returned as it is.
size_t AlignUp(size_t v, size_t a)
{
    return (v + a - 1) & ~(a - 1);
}

inline float SignOf(float v)
{
    // The sign bit is tested rather than v < 0, so -0.0f counts as negative, in agreement with the
    // count in ComputeTransformType.
    return std::signbit(v) ? -1.0f : 1.0f;
}

// Slots from the root down to index (root first), in a caller buffer that
// grows on the heap for deep chains.
class ChainFromRoot
{
public:
    ChainFromRoot(const TransformHierarchy* h, int32_t index)
    {
        for (int32_t i = index; i >= 0; i = h->parentIndex[i])
        {
            // On reaching the 129th slot the 128 inline entries move to the heap. From then on a
            // non-empty m_Heap is what tells both this loop and FromRoot which buffer is in use.
            if (m_Count == kInline && m_Heap.empty())
                m_Heap.assign(m_Inline, m_Inline + kInline);
            if (!m_Heap.empty())
                m_Heap.push_back(i);
            else
                m_Inline[m_Count] = i;
            ++m_Count;
        }
    }
    // Slots are stored leaf first, the order in which parent links give them, so FromRoot mirrors
    // the position: with three slots, k = 0 reads element 2, the root.
    int Count() const { return m_Count; }
    // k-th slot from the root (0 is the root).
    int32_t FromRoot(int k) const { return (m_Heap.empty() ? m_Inline : m_Heap.data())[m_Count - 1 - k]; }

private:
    enum { kInline = 128 };
    int32_t m_Inline[kInline];
    std::vector<int32_t> m_Heap;
    int m_Count = 0;
};

// Builds R * S by scaling the columns of the rotation, so scale acts on a vector before rotation
// does.
void RotationScaleMatrix(const TransformTRS& trs, Matrix3x3f& m)
{
    QuaternionToMatrix(trs.q, m);
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) *= trs.s.x;
        m.Get(r, 1) *= trs.s.y;
        m.Get(r, 2) *= trs.s.z;
    }
}

void Multiply3x3(const Matrix3x3f& a, const Matrix3x3f& b, Matrix3x3f& out)
{
    // The product is built in a local because callers pass the same matrix as operand and output;
    // writing straight into out would corrupt entries still to be read.
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
    out = r;
}

// Composes T * R * S for a single level, the matrix form of the step that
// TransformPointThroughChain applies to a vector.
void LevelMatrix(const TransformTRS& trs, Matrix4x4f& m)
{
    Matrix3x3f rs;
    RotationScaleMatrix(trs, rs);
    m.SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = rs.Get(r, c);
    m.Get(0, 3) = trs.t.x;
    m.Get(1, 3) = trs.t.y;
    m.Get(2, 3) = trs.t.z;
}

// S^-1 R^-1 T^-1 with the safe reciprocal.
void LevelInverseMatrix(const TransformTRS& trs, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(trs.q, r);
    // The transpose of a rotation is its inverse, so reading r with row and column swapped undoes
    // R, and multiplying each row by its reciprocal scale then undoes S.
    const float inv[3] = {InverseSafe(trs.s.x), InverseSafe(trs.s.y), InverseSafe(trs.s.z)};
    m.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            m.Get(row, c) = r.Get(c, row) * inv[row];
    // The translation column is minus the finished 3x3 part applied to t, so this loop has to
    // follow the one that fills that part.
    for (int row = 0; row < 3; ++row)
        m.Get(row, 3) = -(m.Get(row, 0) * trs.t.x + m.Get(row, 1) * trs.t.y + m.Get(row, 2) * trs.t.z);
}

void Multiply4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c) + a.Get(row, 3) * b.Get(3, c);
    out = r;
}

// Gives the rotation D * R * D, where D is the diagonal matrix of the signs of s. A component
// flips when the signs of the other two axes differ: s = (-1, 1, 1) negates y and z and keeps x,
// while three negative signs change nothing.
Quaternionf MirrorBySigns(const Quaternionf& q, const Vector3f& s)
{
    const float sx = SignOf(s.x), sy = SignOf(s.y), sz = SignOf(s.z);
    return Quaternionf(sy * sz < 0 ? -q.x : q.x, sx * sz < 0 ? -q.y : q.y, sx * sy < 0 ? -q.z : q.z, q.w);
}
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v + 2w(u x v) + 2u x (u x v)
    const Vector3f u(q.x, q.y, q.z);
    // Holds 2(u x v), which both remaining terms share. The formula is a pure rotation only for a
    // unit quaternion; a quarter turn about z takes (1, 0, 0) to (0, 1, 0).
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float sq = Dot(q, q);
    // Written as a negated comparison so that a NaN length also takes the identity branch, along
    // with zero and vanishingly short quaternions.
    if (!(sq > 1e-30f))
        return Quaternionf(0, 0, 0, 1);
    return q * (1.0f / std::sqrt(sq));
}

// Classifies one level's scale. (1, 1, 1) gives 0 and (2, 2, 2) gives uniform; (-1, -1, -1) has
// three negatives and so gives odd-negative plus non-uniform, although its axes agree. Two
// negatives, as in (-1, -1, 1), are not odd but still fail the pairwise comparison and count as
// non-uniform.
uint32_t ComputeTransformType(const Vector3f& s)
{
    const float eps = 1e-4f;
    int negatives = (std::signbit(s.x) ? 1 : 0) + (std::signbit(s.y) ? 1 : 0) + (std::signbit(s.z) ? 1 : 0);
    uint32_t type = 0;
    if (negatives & 1)
        type |= kOddNegativeScaleTransform;
    const bool pairsAgree = std::fabs(s.x - s.y) <= eps && std::fabs(s.y - s.z) <= eps && std::fabs(s.z - s.x) <= eps;
    if (!pairsAgree || (type & kOddNegativeScaleTransform))
        type |= kNonUniformScaleTransform;
    else if (std::fabs(s.x - 1.0f) > eps && std::fabs(s.y - 1.0f) > eps && std::fabs(s.z - 1.0f) > eps)
        type |= kUniformScaleTransform;
    return type;
}

uint32_t CombineTransformType(uint32_t accumulated, uint32_t own)
{
    // The two low bits accumulate by OR, while the bit of value 4 toggles by XOR: two mirrored
    // levels cancel, so 4 and 4 give 0. Non-uniform then overrides uniform, so a result never
    // carries both.
    uint32_t r = ((accumulated | own) & 3u) | ((accumulated ^ own) & 4u);
    if (r & kNonUniformScaleTransform)
        r &= ~kUniformScaleTransform;
    return r;
}

TransformHierarchy* CreateTransformHierarchy(uint32_t capacity, MemLabelId label)
{
    // The arrays the sweep and the world-space maths walk (changed, next,
    // parent links, poses) open the block and the record follows them on a
    // cache-line boundary: a one-transform hierarchy is then two adjacent
    // lines for the sweep.  The change masks stay at the block's start,
    // which is how the block is found again when it is freed.
    size_t offset = 0;
    const size_t changedOffset = offset;
    offset += sizeof(uint64_t) * capacity;
    const size_t nextOffset = offset;
    offset += sizeof(int32_t) * capacity;
    const size_t parentOffset = offset;
    offset += sizeof(int32_t) * capacity;
    offset = AlignUp(offset, alignof(TransformTRS));
    const size_t trsOffset = offset;
    offset += sizeof(TransformTRS) * capacity;
    // Rounding the offset to 64 puts the record on a cache line only because the block itself is
    // allocated with 64-byte alignment.
    const size_t recordOffset = AlignUp(offset, 64);
    offset = recordOffset + sizeof(TransformHierarchy);
    // The arrays of 64-bit masks and pointers come first after the record and the 4-byte arrays
    // last, so this one realignment serves all that follow.
    offset = AlignUp(offset, alignof(uint64_t));
    const size_t interestOffset = offset;
    offset += sizeof(uint64_t) * capacity;
    const size_t transformOffset = offset;
    offset += sizeof(Transform*) * capacity;
    const size_t subtreeOffset = offset;
    offset += sizeof(uint32_t) * capacity;
    const size_t typeOffset = offset;
    offset += sizeof(uint32_t) * capacity;
    const size_t hierarchyInterestOffset = offset;
    offset += sizeof(uint32_t) * capacity;
    const size_t prevOffset = offset;
    offset += sizeof(int32_t) * capacity;

    char* block = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(label, offset, 64));
    // The record lives inside the block it describes, hence placement new here and the explicit
    // destructor call in DestroyTransformHierarchy.
    TransformHierarchy* h = new (block + recordOffset) TransformHierarchy();
    h->capacity = capacity;
    h->firstFree = capacity > 0 ? 0 : -1;
    h->queueIndex = -1;
    h->combinedChanged = 0;
    h->combinedInterest = 0;
    h->movesClearTop = -1;
    h->label = label;
    h->localTRS = reinterpret_cast<TransformTRS*>(block + trsOffset);
    h->parentIndex = reinterpret_cast<int32_t*>(block + parentOffset);
    h->subtreeCount = reinterpret_cast<uint32_t*>(block + subtreeOffset);
    h->transform = reinterpret_cast<Transform**>(block + transformOffset);
    h->transformType = reinterpret_cast<uint32_t*>(block + typeOffset);
    h->changed = reinterpret_cast<uint64_t*>(block + changedOffset);
    h->interest = reinterpret_cast<uint64_t*>(block + interestOffset);
    h->hierarchyInterest = reinterpret_cast<uint32_t*>(block + hierarchyInterestOffset);
    h->next = reinterpret_cast<int32_t*>(block + nextOffset);
    h->prev = reinterpret_cast<int32_t*>(block + prevOffset);
    // The arrays are raw memory until this loop writes them. It also chains all slots into the
    // free list: with capacity 3, next becomes 1, 2, -1 and prev becomes -1, 0, 1, starting from
    // firstFree = 0.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->localTRS[i] = TransformTRS{Vector3f(), 0.0f, Quaternionf(), Vector3f(1, 1, 1), 0.0f};
        h->parentIndex[i] = -1;
        h->subtreeCount[i] = 0;
        h->transform[i] = nullptr;
        h->transformType[i] = 0;
        h->changed[i] = 0;
        h->interest[i] = 0;
        h->hierarchyInterest[i] = 0;
        h->next[i] = i + 1 < capacity ? static_cast<int32_t>(i + 1) : -1;
        h->prev[i] = static_cast<int32_t>(i) - 1;
    }
    // Without a dispatcher the kind masks stay zero; with one, the hierarchy starts with copies of
    // the dispatcher's current masks.
    h->selfInterestMask = h->positionInterestMask = h->rotationInterestMask = h->scaleInterestMask = 0;
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->CopyKindMasks(h);
    return h;
}

void WaitForHierarchyFence(TransformHierarchy* h)
{
    if (h != nullptr && !h->fence.IsNull())
        WaitForJobAndClear(h->fence);
}

void DestroyTransformHierarchy(TransformHierarchy* h)
{
    if (h == nullptr)
        return;
    // The order matters: jobs behind the fence must finish before the memory goes, and the
    // dispatcher's queue holds raw pointers, so the hierarchy has to leave it before being freed.
    WaitForHierarchyFence(h);
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->RemoveHierarchyFromQueue(h);
    // Both values are read before the destructor runs because the record holding them is destroyed
    // first. The changed array sits at offset 0, so its address is the block's address.
    const MemLabelId label = h->label;
    void* block = h->changed;
    h->~TransformHierarchy();
    ZERUZ_FREE(label, block);
}

// Cuts the first n slots off the free list as a detached run, already linked in order. Needs n of
// at least 1 and at least n free slots, as neither is checked here. Taking 2 of a fresh 4 yields
// first = 0 and last = 1 and leaves firstFree = 2.
void TakeFreeSlots(TransformHierarchy* h, uint32_t n, int32_t* first, int32_t* last)
{
    TouchTransformHierarchy(h);
    int32_t f = h->firstFree;
    int32_t l = f;
    for (uint32_t i = 1; i < n; ++i)
        l = h->next[l];
    h->firstFree = h->next[l];
    if (h->firstFree >= 0)
        h->prev[h->firstFree] = -1;
    h->next[l] = -1;
    h->prev[f] = -1;
    *first = f;
    *last = l;
}

// Closes the gap around a run and detaches its ends. In 0-1-2-3, unlinking 1 to 2 leaves 0-3.
// Parent links and subtree counts are untouched, so the caller has to correct the ancestors, for
// example through AdjustSubtreeCounts.
void UnlinkRun(TransformHierarchy* h, int32_t first, int32_t last)
{
    TouchTransformHierarchy(h);
    const int32_t before = h->prev[first];
    const int32_t after = h->next[last];
    h->prev[first] = -1;
    if (before >= 0)
        h->next[before] = after;
    h->next[last] = -1;
    if (after >= 0)
        h->prev[after] = before;
}

// Puts a run at the head of the free list. The run must already be detached, since prev[first] is
// overwritten without mending the slot before it.
void ReturnRunToFreeList(TransformHierarchy* h, int32_t first, int32_t last)
{
    TouchTransformHierarchy(h);
    h->next[last] = h->firstFree;
    if (h->firstFree >= 0)
        h->prev[h->firstFree] = last;
    h->prev[first] = -1;
    h->firstFree = first;
    // Freed slots own no transform any more.
    for (int32_t i = first; i >= 0; i = h->next[i])
    {
        h->transform[i] = nullptr;
        h->changed[i] = 0;
        // next[last] already leads into the older free slots, so the walk has to end at last.
        if (i == last)
            break;
    }
}

// Splices a detached run in directly behind an existing slot. Passing a parent makes the run its
// first child; passing the last slot of a sibling's subtree places the run after that sibling.
void LinkRunAfter(TransformHierarchy* h, int32_t first, int32_t last, int32_t after)
{
    TouchTransformHierarchy(h);
    const int32_t oldNext = h->next[after];
    h->next[after] = first;
    h->prev[first] = after;
    h->next[last] = oldNext;
    if (oldNext >= 0)
        h->prev[oldNext] = last;
}

// Adds delta to fromSlot and every ancestor up to the root. Counts include the slot itself, so
// attaching a three-slot subtree means +3 starting at the new parent, and detaching it means -3
// from the old one.
void AdjustSubtreeCounts(TransformHierarchy* h, int32_t fromSlot, int32_t delta)
{
    TouchTransformHierarchy(h);
    for (int32_t i = fromSlot; i >= 0; i = h->parentIndex[i])
        h->subtreeCount[i] = static_cast<uint32_t>(static_cast<int32_t>(h->subtreeCount[i]) + delta);
}

// Takes n - 1 steps along next; with n equal to the slot's subtreeCount this finds the last slot
// of its subtree.
int32_t RunLast(const TransformHierarchy* h, int32_t first, uint32_t n)
{
    int32_t l = first;
    for (uint32_t i = 1; i < n; ++i)
        l = h->next[l];
    return l;
}

namespace
{
// Copies everything but the links. parentIndex is left alone because slot numbers differ between
// hierarchies, so the caller must set the parents of the copied run.
void CopySlot(const TransformHierarchy* src, int32_t s, TransformHierarchy* dst, int32_t d)
{
    dst->localTRS[d] = src->localTRS[s];
    dst->transformType[d] = src->transformType[s];
    dst->subtreeCount[d] = src->subtreeCount[s];
    dst->transform[d] = src->transform[s];
    const uint64_t interest = src->interest[s];
    const uint64_t changed = interest & src->changed[s];
    dst->interest[d] = interest;
    dst->changed[d] = changed;
    // The combined masks must cover the bits of every slot, so arriving bits are ORed in and those
    // of slots already present survive.
    dst->combinedChanged |= changed;
    dst->combinedInterest |= interest;
    dst->hierarchyInterest[d] = src->hierarchyInterest[s];
    TouchTransformHierarchy(dst);
}
}

// Walks both runs in step, which keeps the depth-first order and lets the subtree counts be copied
// unchanged. dst must have as many free slots as the subtree holds.
void CopySubtree(const TransformHierarchy* src, int32_t srcIndex, TransformHierarchy* dst, int32_t* first, int32_t* last)
{
    const uint32_t n = src->subtreeCount[srcIndex];
    TakeFreeSlots(dst, n, first, last);
    int32_t s = srcIndex;
    for (int32_t d = *first;; d = dst->next[d])
    {
        CopySlot(src, s, dst, d);
        if (d == *last)
            break;
        s = src->next[s];
    }
}

void CopySubtreeFiltered(const TransformHierarchy* src, int32_t srcIndex, TransformHierarchy* dst, uint64_t extraChanged, int32_t* first, int32_t* last)
{
    const TransformChangeDispatch* cd = GetTransformChangeDispatch();
    const TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatch();
    const uint64_t typeSystems = cd != nullptr ? cd->GetTypeInterestSystems() : 0;
    const uint32_t typeHierarchySystems = hd != nullptr ? hd->GetTypeInterestSystems() : 0;
    const uint32_t n = src->subtreeCount[srcIndex];
    TakeFreeSlots(dst, n, first, last);
    int32_t s = srcIndex;
    for (int32_t d = *first;; d = dst->next[d])
    {
        dst->localTRS[d] = src->localTRS[s];
        dst->transformType[d] = src->transformType[s];
        dst->subtreeCount[d] = src->subtreeCount[s];
        dst->transform[d] = src->transform[s];
        // Only interest of systems registered for a type carries over; interest in other systems
        // is dropped, and without a dispatcher all of it is. With interest 0110 and typeSystems
        // 0011 the slot keeps 0010, so even extraChanged 1111 marks just 0010.
        const uint64_t interest = src->interest[s] & typeSystems;
        const uint64_t changed = interest & (extraChanged | src->changed[s]);
        dst->interest[d] = interest;
        dst->changed[d] = changed;
        dst->combinedChanged |= changed;
        dst->combinedInterest |= interest;
        dst->hierarchyInterest[d] = src->hierarchyInterest[s] & typeHierarchySystems;
        TouchTransformHierarchy(dst);
        if (d == *last)
            break;
        s = src->next[s];
    }
}

// The slot's own rotation and scale do not affect its position, so only ancestors are applied. A
// child at (1, 0, 0) under an unrotated parent at (5, 0, 0) with scale 2 ends at (7, 0, 0).
Vector3f CalculateGlobalPosition(const TransformHierarchy* h, int32_t index)
{
    Vector3f p = h->localTRS[index].t;
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
    {
        const TransformTRS& trs = h->localTRS[a];
        p = trs.t + RotateVectorByQuat(trs.q, Scale(trs.s, p));
    }
    return p;
}

Quaternionf CalculateGlobalRotation(const TransformHierarchy* h, int32_t index)
{
    Quaternionf q = h->localTRS[index].q;
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
    {
        const TransformTRS& trs = h->localTRS[a];
        // A negative ancestor scale mirrors the rotation below it. A quaternion can't hold a
        // reflection, so the signs are folded into q before the ancestor's rotation is applied.
        q = trs.q * MirrorBySigns(q, trs.s);
    }
    return q;
}

void CalculateGlobalRS(const TransformHierarchy* h, int32_t index, Matrix3x3f& out)
{
    RotationScaleMatrix(h->localTRS[index], out);
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
    {
        Matrix3x3f level;
        RotationScaleMatrix(h->localTRS[a], level);
        Multiply3x3(level, out, out);
    }
}

// Removes the world rotation from the accumulated rotation and scale by multiplying with its
// transpose. The result is a full matrix because a rotated child under a non-uniform scale gains
// skew, which three scale factors could not express.
Matrix3x3f CalculateGlobalScale(const TransformHierarchy* h, int32_t index)
{
    Matrix3x3f rs, r, rt;
    CalculateGlobalRS(h, index, rs);
    QuaternionToMatrix(CalculateGlobalRotation(h, index), r);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            rt.Get(row, c) = r.Get(c, row);
    Matrix3x3f out;
    Multiply3x3(rt, rs, out);
    return out;
}

void CalculateLocalToWorld(const TransformHierarchy* h, int32_t index, Matrix4x4f& out)
{
    LevelMatrix(h->localTRS[index], out);
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
    {
        Matrix4x4f level;
        LevelMatrix(h->localTRS[a], level);
        Multiply4x4(level, out, out);
    }
}

void CalculateLocalToWorld(const TransformHierarchy* h, int32_t index, Matrix4x4f& out, ParentLevelCache& cache)
{
    LevelMatrix(h->localTRS[index], out);
    const int32_t parent = h->parentIndex[index];
    if (parent < 0)
        return;
    // The cache holds the parent's own level only, not its whole chain, and saves rebuilding it
    // for consecutive siblings. It is keyed by hierarchy and slot alone, so a cache must not be
    // reused after the parent's pose changes.
    if (cache.hierarchy != h || cache.index != parent)
    {
        LevelMatrix(h->localTRS[parent], cache.level);
        cache.hierarchy = h;
        cache.index = parent;
    }
    Multiply4x4(cache.level, out, out);
    for (int32_t a = h->parentIndex[parent]; a >= 0; a = h->parentIndex[a])
    {
        Matrix4x4f level;
        LevelMatrix(h->localTRS[a], level);
        Multiply4x4(level, out, out);
    }
}

void CalculateWorldToLocal(const TransformHierarchy* h, int32_t index, Matrix4x4f& out)
{
    LevelInverseMatrix(h->localTRS[index], out);
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
    {
        Matrix4x4f level;
        LevelInverseMatrix(h->localTRS[a], level);
        // Inverses multiply on the right, the reverse of CalculateLocalToWorld, so that the root's
        // inverse is the first to act on a world point.
        Multiply4x4(out, level, out);
    }
}

Vector3f TransformPointThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v)
{
    for (int32_t a = index; a >= 0; a = h->parentIndex[a])
    {
        const TransformTRS& trs = h->localTRS[a];
        v = trs.t + RotateVectorByQuat(trs.q, Scale(trs.s, v));
    }
    return v;
}

Vector3f InverseTransformPointThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v)
{
    // The root's transform was applied last and must be undone first, but the links lead only
    // upwards, so the chain is collected beforehand.
    ChainFromRoot chain(h, index);
    for (int k = 0; k < chain.Count(); ++k)
    {
        const TransformTRS& trs = h->localTRS[chain.FromRoot(k)];
        v = RotateVectorByQuat(Conjugate(trs.q), v - trs.t);
        v = Vector3f(v.x * InverseSafe(trs.s.x), v.y * InverseSafe(trs.s.y), v.z * InverseSafe(trs.s.z));
    }
    return v;
}

// Applies rotations and scale signs but no translation or scale magnitude, so with unit
// quaternions the length of v is kept. The slot's own scale sign is left out; only those of its
// ancestors count.
Vector3f TransformDirectionThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v)
{
    v = RotateVectorByQuat(h->localTRS[index].q, v);
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
    {
        const TransformTRS& trs = h->localTRS[a];
        v = Vector3f(v.x * SignOf(trs.s.x), v.y * SignOf(trs.s.y), v.z * SignOf(trs.s.z));
        v = RotateVectorByQuat(trs.q, v);
    }
    return v;
}

Vector3f InverseTransformDirectionThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v)
{
    ChainFromRoot chain(h, index);
    for (int k = 0; k < chain.Count(); ++k)
    {
        const int32_t slot = chain.FromRoot(k);
        const TransformTRS& trs = h->localTRS[slot];
        v = RotateVectorByQuat(Conjugate(trs.q), v);
        // Mirrors the forward function, which skips the sign of the slot's own scale. A sign flip
        // is its own inverse, so the same multiplication undoes it.
        if (slot != index)
            v = Vector3f(v.x * SignOf(trs.s.x), v.y * SignOf(trs.s.y), v.z * SignOf(trs.s.z));
    }
    return v;
}

uint32_t CalculateCombinedTransformType(const TransformHierarchy* h, int32_t index)
{
    uint32_t type = h->transformType[index];
    for (int32_t a = h->parentIndex[index]; a >= 0; a = h->parentIndex[a])
        type = CombineTransformType(h->transformType[a], type);
    return type;
}

// Marks the slot with ownMask and its descendants with childMask, each cut down to the slot's
// interest: interest 0101 with mask 0110 sets just 0100. Bits are ORed in so that earlier marks
// remain.
void MarkSubtreeChanged(TransformHierarchy* h, int32_t index, uint64_t ownMask, uint64_t childMask)
{
    uint64_t combined = 0;
    const uint64_t own = h->interest[index] & ownMask;
    h->changed[index] |= own;
    combined |= own;
    const uint32_t n = h->subtreeCount[index];
    int32_t slot = index;
    // The descendants are the n - 1 slots that follow in next order, so no child lists are needed;
    // a wrong subtreeCount would mark too few slots or run into a neighbouring subtree.
    for (uint32_t i = 1; i < n; ++i)
    {
        slot = h->next[slot];
        const uint64_t bits = h->interest[slot] & childMask;
        h->changed[slot] |= bits;
        combined |= bits;
    }
    h->combinedChanged |= combined;
    TouchTransformHierarchy(h);
}
