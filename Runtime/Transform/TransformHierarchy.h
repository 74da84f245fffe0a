// Per-root hierarchy blocks: local poses, parent links, subtree sizes,
// depth-first order and the change and interest masks of every transform
// below one root, in structure-of-arrays form inside one allocation.
//
// Threads: the main thread owns every hierarchy; jobs that read or write one
// store their fence in it and main-thread accessors wait for that fence
// first.  The change sweep's jobs write only the hierarchies of their range.
#pragma once
#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemLabel.h"

class Transform;

struct alignas(16) TransformTRS
{
    Vector3f t;
    float tPad;
    Quaternionf q;
    Vector3f s;
    float sPad;
};
static_assert(sizeof(TransformTRS) == 48, "three 4-float vectors");

// Scale classes of one local scale (bits 0-2).
enum TransformTypeFlags : uint32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

// The fields are grouped by use rather than listed by kind: everything the
// change sweep and the world-space maths read of a queued hierarchy sits in
// its first cache line, and the arrays they walk sit in the lines just
// before the record.  With many one-transform hierarchies (the flat case)
// the sweep is bound by memory traffic, and this keeps it to two adjacent
// lines per hierarchy instead of five or six.
struct TransformHierarchy
{
    JobWaitHandle fence;
    uint64_t combinedChanged;
    int32_t queueIndex;
    uint32_t capacity;
    uint64_t* changed;
    int32_t* next;
    TransformTRS* localTRS;
    int32_t* parentIndex;

    int32_t firstFree;
    MemLabelId label;
    uint64_t selfInterestMask;
    uint64_t positionInterestMask;
    uint64_t rotationInterestMask;
    uint64_t scaleInterestMask;
    uint64_t combinedInterest;

    uint32_t* subtreeCount;
    Transform** transform;
    uint32_t* transformType;
    uint64_t* interest;
    uint32_t* hierarchyInterest;
    int32_t* prev;
    // The slot whose subtree the rect transforms' pending-move pass last
    // left clear; -1 again as soon as anything is marked or relinked.
    int32_t movesClearTop;
};
static_assert(sizeof(JobWaitHandle) + 2 * sizeof(uint64_t) + 4 * sizeof(void*) <= 64, "the sweep's fields share one cache line");

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;
};

uint32_t ComputeTransformType(const Vector3f& scale);
// Folds a child's own flags into the accumulated flags of its ancestors.
uint32_t CombineTransformType(uint32_t accumulated, uint32_t own);

TransformHierarchy* CreateTransformHierarchy(uint32_t capacity, MemLabelId label);
void DestroyTransformHierarchy(TransformHierarchy* h);
// Waits for the hierarchy's fence (running queued jobs meanwhile) and clears it.
void WaitForHierarchyFence(TransformHierarchy* h);

inline void TouchTransformHierarchy(TransformHierarchy* h)
{
    h->movesClearTop = -1;
}

// Free list and depth-first links.
// Takes n slots from the free list of h and links them in order; returns
// the first and last slot.  The caller guarantees the free list holds n.
void TakeFreeSlots(TransformHierarchy* h, uint32_t n, int32_t* first, int32_t* last);
void UnlinkRun(TransformHierarchy* h, int32_t first, int32_t last);
void ReturnRunToFreeList(TransformHierarchy* h, int32_t first, int32_t last);
void LinkRunAfter(TransformHierarchy* h, int32_t first, int32_t last, int32_t after);
void AdjustSubtreeCounts(TransformHierarchy* h, int32_t fromSlot, int32_t delta);
// Last slot of the run of n slots starting at first in depth-first order.
int32_t RunLast(const TransformHierarchy* h, int32_t first, uint32_t n);

// Copies the run of src starting at srcIndex (its subtreeCount slots) into
// slots taken from the free list of dst, linked in the same depth-first
// order; answers the first and last new slot.  Into a fresh hierarchy the
// copy lands compacted in slots 0 .. n-1.
void CopySubtree(const TransformHierarchy* src, int32_t srcIndex, TransformHierarchy* dst, int32_t* first, int32_t* last);

// The instantiation form: interest keeps only the bits of systems that
// registered per component class, changed becomes that reduced interest &
// (extraChanged | old changed), hierarchy interest keeps only per-class
// hierarchy systems.
void CopySubtreeFiltered(const TransformHierarchy* src, int32_t srcIndex, TransformHierarchy* dst, uint64_t extraChanged, int32_t* first, int32_t* last);

// World-space math over the parent chain of a slot.
Vector3f CalculateGlobalPosition(const TransformHierarchy* h, int32_t index);
Quaternionf CalculateGlobalRotation(const TransformHierarchy* h, int32_t index);
void CalculateGlobalRS(const TransformHierarchy* h, int32_t index, Matrix3x3f& out);
Matrix3x3f CalculateGlobalScale(const TransformHierarchy* h, int32_t index);
void CalculateLocalToWorld(const TransformHierarchy* h, int32_t index, Matrix4x4f& out);
// The parent's own level matrix kept between calls for siblings, which
// come one after another in a hierarchy's sweep.  Only while no pose of the
// hierarchy changes.
struct ParentLevelCache
{
    const TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;
    Matrix4x4f level;
};
// The same matrix as CalculateLocalToWorld, bit for bit.
void CalculateLocalToWorld(const TransformHierarchy* h, int32_t index, Matrix4x4f& out, ParentLevelCache& cache);
void CalculateWorldToLocal(const TransformHierarchy* h, int32_t index, Matrix4x4f& out);
Vector3f TransformPointThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v);
Vector3f InverseTransformPointThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v);
Vector3f TransformDirectionThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v);
Vector3f InverseTransformDirectionThroughChain(const TransformHierarchy* h, int32_t index, Vector3f v);
uint32_t CalculateCombinedTransformType(const TransformHierarchy* h, int32_t index);

// Marks the slot with ownMask and the rest of its subtree with childMask
// (both already reduced to cached kind masks by the caller): changed |=
// interest & mask, and combinedChanged follows.
void MarkSubtreeChanged(TransformHierarchy* h, int32_t index, uint64_t ownMask, uint64_t childMask);

// Sign-aware helpers shared with the rect transform.
inline float InverseSafe(float s)
{
    return (s > -1e-9f && s < 1e-9f) ? 0.0f : 1.0f / s;
}
Quaternionf NormalizeSafe(const Quaternionf& q);
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
