// Blend trees built in code for the blend-tree tests: nodes of every kind,
// with the pair data of the freeform kinds computed from the positions.
#pragma once
#include <cmath>
#include <initializer_list>
#include <new>
#include <vector>

#include "Runtime/Animation/kinema/blendtree.h"

namespace blendtreetest
{
using namespace kinema;

// Value-initialises the record, so fields a builder does not set hold their starting value. The
// memory comes from alloc, and a finished tree goes back through DestroyBlendTreeConstant with the
// same allocator.
template<class T>
T* NewBlendRecord(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(T), 8)) T();
}

template<class T>
void FillBlendArray(uint32_t& count, OffsetPtr<T>& ptr, const std::vector<T>& values, RuntimeBaseAllocator& alloc)
{
    AllocateBlobArray(count, ptr, uint32_t(values.size()), alloc);
    for (uint32_t i = 0; i < count; ++i)
        ptr[i] = values[i];
}

// duration is a factor on the clip's length, not seconds: with 2 a one-second clip counts as two
// seconds and gets time scale 0.5.
inline BlendTreeNodeConstant* Leaf(uint32_t clip, RuntimeBaseAllocator& alloc, float duration = 1.0f, float cycleOffset = 0.0f,
                                   bool mirror = false)
{
    BlendTreeNodeConstant* n = NewBlendRecord<BlendTreeNodeConstant>(alloc);
    n->m_ClipID = clip;
    n->m_Duration = duration;
    n->m_CycleOffset = cycleOffset;
    n->m_Mirror = mirror;
    return n;
}

// children are positions in the list later given to Tree, so they can be named before those nodes
// exist. The defaults 1 and 2 are parameter ids that the test fixture declares. The node has no
// data for its kind until the matching Set call.
inline BlendTreeNodeConstant* Inner(uint32_t type, std::vector<uint32_t> children, RuntimeBaseAllocator& alloc, uint32_t x = 1,
                                    uint32_t y = 2)
{
    BlendTreeNodeConstant* n = NewBlendRecord<BlendTreeNodeConstant>(alloc);
    n->m_BlendType = type;
    n->m_BlendEventID = x;
    n->m_BlendEventYID = y;
    FillBlendArray(n->m_ChildCount, n->m_ChildIndices, children, alloc);
    return n;
}

inline void Set1d(BlendTreeNodeConstant& n, std::vector<float> thresholds, RuntimeBaseAllocator& alloc)
{
    Blend1dDataConstant* d = NewBlendRecord<Blend1dDataConstant>(alloc);
    FillBlendArray(d->m_ChildThresholdCount, d->m_ChildThresholdArray, thresholds, alloc);
    n.m_Blend1dData = d;
}

// ids runs parallel to the children: child k takes its weight from parameter ids[k]. An undeclared
// id, or kBlendTreeNoIndex, is allowed and gives weight 0.
inline void SetDirect(BlendTreeNodeConstant& n, std::vector<uint32_t> ids, bool normalized, RuntimeBaseAllocator& alloc)
{
    BlendDirectDataConstant* d = NewBlendRecord<BlendDirectDataConstant>(alloc);
    FillBlendArray(d->m_ChildBlendEventIDCount, d->m_ChildBlendEventIDArray, ids, alloc);
    d->m_NormalizedBlendValues = normalized;
    n.m_BlendDirectData = d;
}

// Positions, and for the freeform kinds the magnitudes and the data of pair
// (i, j) at i + j x n: the step from child i to child j (signed angle and
// scaled magnitude difference when directional, the plain difference when
// cartesian) and its inverse scale; every child neighbours all others.
inline void Set2d(BlendTreeNodeConstant& n, std::vector<BlendVector> positions, RuntimeBaseAllocator& alloc)
{
    Blend2dDataConstant* d = NewBlendRecord<Blend2dDataConstant>(alloc);
    FillBlendArray(d->m_ChildPositionCount, d->m_ChildPositionArray, positions, alloc);
    n.m_Blend2dData = d;
    // The type decides what else is filled in, so it must be set before this call; Inner does
    // that.
    if (n.m_BlendType != kBlendFreeformDirectional2D && n.m_BlendType != kBlendFreeformCartesian2D)
        return;
    const uint32_t count = uint32_t(positions.size());
    std::vector<float> magnitudes;
    for (const BlendVector& p : positions)
        magnitudes.push_back(std::sqrt(p.x * p.x + p.y * p.y));
    std::vector<BlendVector> pairs(count * count);
    std::vector<float> inverse(count * count, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = 0; j < count; ++j)
        {
            // A child has no step to itself, and a cartesian pair would divide by zero here; the
            // diagonal keeps the zeros the vectors started with.
            if (i == j)
                continue;
            const BlendVector a = positions[i], b = positions[j];
            BlendVector& v = pairs[i + j * count];
            float& f = inverse[i + j * count];
            if (n.m_BlendType == kBlendFreeformCartesian2D)
            {
                v = BlendVector{b.x - a.x, b.y - a.y};
                // The inverse of the squared distance: from (-1, 0) to (1, 0) the step is (2, 0)
                // and f is 0.25. Equal positions would divide by zero, so they must differ.
                f = 1.0f / (v.x * v.x + v.y * v.y);
            }
            else
            {
                // The inverse of the mean magnitude, computed first because the step is scaled by
                // it. From (1, 0) to (0, 2) it is 2 / 3, the angle is pi / 2 and the scaled
                // difference (2 - 1) x 2 / 3. At most one child may lie at the origin, or a pair's
                // magnitudes add up to 0.
                f = 2.0f / (magnitudes[i] + magnitudes[j]);
                const float angle = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
                v = BlendVector{angle, (magnitudes[j] - magnitudes[i]) * f};
            }
        }
    if (n.m_BlendType == kBlendFreeformDirectional2D)
        FillBlendArray(d->m_ChildMagnitudeCount, d->m_ChildMagnitudeArray, magnitudes, alloc);
    FillBlendArray(d->m_ChildPairVectorCount, d->m_ChildPairVectorArray, pairs, alloc);
    FillBlendArray(d->m_ChildPairAvgMagInvCount, d->m_ChildPairAvgMagInvArray, inverse, alloc);
    AllocateBlobArray(d->m_ChildNeighborListCount, d->m_ChildNeighborListArray, count, alloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        // With three children, child 1 lists 0 and 2.
        std::vector<uint32_t> others;
        for (uint32_t j = 0; j < count; ++j)
            if (j != i)
                others.push_back(j);
        FillBlendArray(d->m_ChildNeighborListArray[i].m_NeighborCount, d->m_ChildNeighborListArray[i].m_NeighborArray, others, alloc);
    }
}

// The list order fixes each node's index, which the child lists of Inner refer to; the root comes
// first.
inline BlendTreeConstant* Tree(std::initializer_list<BlendTreeNodeConstant*> nodes, RuntimeBaseAllocator& alloc)
{
    BlendTreeConstant* t = NewBlendRecord<BlendTreeConstant>(alloc);
    AllocateBlobArray(t->m_NodeCount, t->m_NodeArray, uint32_t(nodes.size()), alloc);
    uint32_t i = 0;
    for (BlendTreeNodeConstant* n : nodes)
        t->m_NodeArray[i++] = n;
    return t;
}

// One node of every kind: a direct root over a one-dimensional node, a
// simple directional node, a freeform directional and a freeform cartesian
// node, each over two or three leaves.
inline BlendTreeConstant* EveryKindTree(RuntimeBaseAllocator& alloc)
{
    // Nodes 1 to 4 are the inner ones and 5 to 13 the leaves, so clip c sits at node c + 5.
    // Inserting a node means renumbering these lists.
    BlendTreeNodeConstant* root = Inner(kBlendDirect, {1, 2, 3, 4}, alloc);
    SetDirect(*root, {10, 11, 12, 13}, true, alloc);
    BlendTreeNodeConstant* oneD = Inner(kBlendSimple1D, {5, 6}, alloc, 1);
    Set1d(*oneD, {0.0f, 1.0f}, alloc);
    BlendTreeNodeConstant* simple = Inner(kBlendSimpleDirectional2D, {7, 8}, alloc);
    Set2d(*simple, {{0, 0}, {1, 0}}, alloc);
    BlendTreeNodeConstant* directional = Inner(kBlendFreeformDirectional2D, {9, 10, 11}, alloc);
    Set2d(*directional, {{0, 0}, {1, 0}, {0, 2}}, alloc);
    BlendTreeNodeConstant* cartesian = Inner(kBlendFreeformCartesian2D, {12, 13}, alloc);
    Set2d(*cartesian, {{-1, 0}, {1, 0}}, alloc);
    return Tree({root, oneD, simple, directional, cartesian, Leaf(0, alloc, 2.0f, 0.25f, true), Leaf(1, alloc), Leaf(2, alloc),
                 Leaf(3, alloc), Leaf(4, alloc), Leaf(5, alloc), Leaf(6, alloc), Leaf(7, alloc), Leaf(8, alloc, 0.5f)},
                alloc);
}
}  // namespace blendtreetest
