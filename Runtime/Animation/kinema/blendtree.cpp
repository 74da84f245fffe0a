/*
 * Turns a blend tree's parameters into the weights of its leaf clips and the duration of the
 * blended motion. FindBlendTreeConstantFault checks a tree's shape and per-node data; the
 * evaluation indexes arrays without repeating those checks, so it relies on them holding.
 * EvaluateBlendTree walks the flat node array once, parent before child: each inner node splits
 * its weight among its children through one of five weight functions, and leaves with weight are
 * written to the output. The workspace carries the node weights through the pass, plus scratch
 * that each inner node overwrites. ResolveBlendTreeValueIndices can run beforehand to replace the
 * search by parameter id with direct indices. The create and destroy functions pair up over one
 * allocator.
 */
#include "Runtime/Animation/kinema/blendtree.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace kinema
{
namespace
{
// Zeroes raw memory and runs no constructor, so default member values of T do not apply: a creator
// has to set whatever must not start at zero. The alignment is raised to at least 8.
template<class T>
T* NewBlendTreeRecord(RuntimeBaseAllocator& alloc)
{
    void* p = alloc.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

// The expected count is 64-bit because pair tables hold n * n entries. At n = 65536 the product is
// 2^32, which no 32-bit count equals, so the node is rejected instead of matching a wrapped 0. An
// empty array may be null.
bool BlendArrayFits(uint32_t count, const void* items, uint64_t expected)
{
    return count == expected && (count == 0 || items != nullptr);
}

// A parameter missing from the controller's values reads as 0, so a node
// never reuses the weights another node left in the scratch.
float ReadBlendValue(const BlendTreeInput* input, uint32_t id)
{
    if (input == nullptr || input->m_BlendValues == nullptr || id == kBlendTreeNoIndex)
        return 0.0f;
    const int32_t at = FindValueIndex(input->m_BlendValueConstant, id);
    if (at < 0)
        return 0.0f;
    // The position in the constant's table is not the position of the value: m_Index gives the
    // slot in the float array, and a slot past its end reads as 0.
    const uint32_t index = input->m_BlendValueConstant->m_ValueArray[at].m_Index;
    const ValueArray& values = *input->m_BlendValues;
    return index < values.m_FloatCount ? values.m_FloatValues[index] : 0.0f;
}

// The lookup half of ReadBlendValue, kept apart so that the search by id can be done once and its
// result reused for later reads.
uint32_t ResolveBlendValueIndex(const ValueArrayConstant* values, uint32_t id)
{
    if (id == kBlendTreeNoIndex)
        return kBlendTreeNoIndex;
    const int32_t at = FindValueIndex(values, id);
    return at < 0 ? kBlendTreeNoIndex : values->m_ValueArray[at].m_Index;
}

// There is no test for kBlendTreeNoIndex here: an unresolved parameter reads as 0 because that
// index fails the bound against m_FloatCount.
inline float ReadResolvedBlendValue(const BlendTreeInput& input, uint32_t index)
{
    const ValueArray* values = input.m_BlendValues;
    return values != nullptr && index < values->m_FloatCount ? values->m_FloatValues[index] : 0.0f;
}

// Works out each child's weight on its own, from its threshold and the next one on the side where
// x lies; thresholds are expected in ascending order and n must be at least 1. With thresholds 0,
// 1, 3 and x = 1.5, child 0 gets 0 as x is past its next threshold, child 1 gets (1.5 - 3) / (1 -
// 3) = 0.75 and child 2 gets (1.5 - 1) / (3 - 1) = 0.25.
void Simple1dWeights(const Blend1dDataConstant& data, uint32_t n, float* w, float x)
{
    const float* t = data.m_ChildThresholdArray.Get();
    // std::clamp is undefined when its upper bound is below its lower one, so the upper bound is
    // raised to t[0] if the last threshold is smaller.
    x = std::clamp(x, t[0], std::max(t[0], t[n - 1]));
    for (uint32_t i = 0; i < n; ++i)
    {
        const float v = t[i];
        float b;
        if (x >= v)
        {
            // The last child has no next threshold to fade towards, so it takes the full weight
            // once x reaches it; the first child does the same from below.
            if (i == n - 1)
            {
                w[i] = 1.0f;
                continue;
            }
            b = t[i + 1];
            if (x > b)
            {
                w[i] = 0.0f;
                continue;
            }
        }
        else
        {
            if (i == 0)
            {
                w[i] = 1.0f;
                continue;
            }
            b = t[i - 1];
            if (x < b)
            {
                w[i] = 0.0f;
                continue;
            }
        }
        // Neighbours with equal thresholds would divide by zero; the child takes 1 instead.
        w[i] = v - b == 0.0f ? 1.0f : (x - b) / (v - b);
    }
}

// Picks the child closest in direction on each side of the blend vector and solves for the vector
// as a mix of those two, the rest going to the centre child. With children (0,0), (1,0), (0,1) and
// the blend (0.25, 0.5), the sides are (1,0) and (0,1), det is 1, and the weights are 0.25 for the
// centre, 0.25 and 0.5.
void SimpleDirectionalWeights(const Blend2dDataConstant& data, uint32_t n, float* w, float x, float y)
{
    const BlendVector* p = data.m_ChildPositionArray.Get();
    std::fill(w, w + n, 0.0f);
    if (n == 1)
    {
        w[0] = 1.0f;
        return;
    }
    // A zero vector has no direction to compare, so the first child at the origin takes
    // everything, or all children share equally when none is there.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (p[i].x == 0.0f && p[i].y == 0.0f)
            {
                w[i] = 1.0f;
                return;
            }
        std::fill(w, w + n, 1.0f / float(n));
        return;
    }
    int32_t centre = -1;
    int32_t sideA = -1, sideB = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (p[i].x == 0.0f && p[i].y == 0.0f)
        {
            // Two centres leave the blend undefined: nothing plays.
            if (centre >= 0)
                return;
            centre = int32_t(i);
            continue;
        }
        const float len = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float dx = p[i].x / len, dy = p[i].y / len;
        // The dot product with the unit direction is the cosine times the blend vector's length.
        // That length is the same for each child, so comparing s ranks them by angle without
        // normalising the blend vector.
        const float s = dx * x + dy * y;
        // The sign of the cross product tells the side: positive means the blend vector lies
        // counter-clockwise of the child. A child exactly in line with it gives 0 and counts for
        // side B.
        if (dx * y - dy * x > 0.0f)
        {
            if (s > bestA)
            {
                bestA = s;
                sideA = int32_t(i);
            }
        }
        else if (s > bestB)
        {
            bestB = s;
            sideB = int32_t(i);
        }
    }
    // Stays 1 when one side has no child or the two chosen children are collinear, so the whole
    // weight then goes through the centre step below.
    float c = 1.0f;
    if (sideA >= 0 && sideB >= 0)
    {
        const BlendVector pa = p[sideA], pb = p[sideB];
        const float det = pa.x * pb.y - pa.y * pb.x;
        // Opposite children cannot span the blend vector; the centre takes it
        // all rather than dividing by zero.
        if (det != 0.0f)
        {
            // Cramer's rule for a * pa + b * pb = (x, y).
            float a = (pb.y * x - pb.x * y) / det;
            float b = (pa.x * y - pa.y * x) / det;
            c = 1.0f - a - b;
            // A negative remainder means the point lies beyond the line through both children.
            // Scaling a and b to sum to 1 drops the excess length: 0.9 and 0.6 become 0.6 and 0.4.
            if (c < 0.0f)
            {
                c = 0.0f;
                const float sum = a + b;
                a /= sum;
                b /= sum;
            }
            else if (c > 1.0f)
            {
                // Here a + b is negative, so the vector points away from the span of the two
                // children and neither contributes.
                c = 1.0f;
                a = b = 0.0f;
            }
            w[sideA] = a;
            w[sideB] = b;
        }
    }
    // Without a centre child its share is spread over all children, the two sides included, which
    // keeps the sum at 1: with four children and c = 0.4, each gains 0.1.
    if (centre >= 0)
        w[centre] = c;
    else
        for (uint32_t i = 0; i < n; ++i)
            w[i] += c / float(n);
}

// Compares children by angle and magnitude rather than by x and y. A child's weight is the lowest
// limit set by the neighbours in its list, and the weights are then scaled to sum to 1. The work
// array needs n entries and is filled completely first, since the second loop also reads the
// neighbour's entry.
void FreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t n, BlendVector* work, float* w, float x, float y)
{
    const BlendVector* p = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    const BlendVector* pairs = data.m_ChildPairVectorArray.Get();
    const float* pairInv = data.m_ChildPairAvgMagInvArray.Get();
    const MotionNeighborList* neighbours = data.m_ChildNeighborListArray.Get();
    const float g = std::sqrt(x * x + y * y);
    const bool zeroBlend = x == 0.0f && y == 0.0f;
    auto atOrigin = [p](uint32_t i) { return p[i].x == 0.0f && p[i].y == 0.0f; };
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        if (!zeroBlend && !atOrigin(i))
        {
            const float len = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
            // Rounding can push the cosine slightly outside -1..1, where acos returns NaN; the NaN
            // would then spread through the sum to every child.
            angle = std::acos(std::clamp((p[i].x * x + p[i].y * y) / (g * len), -1.0f, 1.0f));
            if (p[i].x * y - p[i].y * x < 0.0f)
                angle = -angle;
        }
        // Holds the signed angle from the child to the blend vector, and how much longer the blend
        // vector is than the child's magnitude. The angle is 0 where either one has no direction.
        work[i] = BlendVector{angle, g - m[i]};
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The factor is 1/pi, so the angle alone caps the weight: 1 when aligned, 0.5 at a right
        // angle and 0 when the child points the opposite way.
        float wi = 1.0f - std::fabs(work[i].x) * 0.31830987f;
        const MotionNeighborList& list = neighbours[i];
        for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            const uint32_t pair = i + j * n;
            float c = pairs[pair].x;
            const float d = pairs[pair].y;
            float ai = work[i].x;
            // The stored pair angle has no meaning when one of the two children sits at the
            // origin, so the other child's angle to the blend vector stands in for it. In the last
            // case ai = c makes the angle count as fully travelled towards the neighbour.
            if (atOrigin(i))
                c = work[j].x;
            else if (atOrigin(j))
                c = work[i].x;
            else if (c == 0.0f || zeroBlend)
                ai = c;
            // Projects the child's offset onto the vector to its neighbour: h is 1 with no offset
            // and reaches 0 once the offset covers the whole pair vector. The magnitude part is
            // scaled by pairInv before it meets d.
            const float h = 1.0f - (d * (work[i].y * pairInv[pair]) + c * ai) / (d * d + c * c);
            // Later neighbours could only lower the weight further, so the search ends at 0.
            if (h <= 0.0f)
            {
                wi = 0.0f;
                break;
            }
            wi = std::min(wi, h);
        }
        w[i] = wi;
        sum += wi;
    }
    for (uint32_t i = 0; i < n; ++i)
        w[i] = sum > 0.0f ? w[i] / sum : 1.0f / float(n);
}

// The same lowest-limit scheme as the directional version, but on plain x and y offsets, so
// neither angles nor magnitudes are needed.
void FreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t n, BlendVector* work, float* w, float x, float y)
{
    const BlendVector* p = data.m_ChildPositionArray.Get();
    const BlendVector* pairs = data.m_ChildPairVectorArray.Get();
    const float* pairInv = data.m_ChildPairAvgMagInvArray.Get();
    const MotionNeighborList* neighbours = data.m_ChildNeighborListArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        work[i] = BlendVector{x - p[i].x, y - p[i].y};
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float wi = 1.0f;
        const MotionNeighborList& list = neighbours[i];
        for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            // A child listed as its own neighbour sets no limit on itself.
            if (j == i)
                continue;
            const uint32_t pair = j * n + i;
            // Only movement along the pair vector counts. With a pair vector of (2, 0) and a
            // factor of 0.25, an offset of (0.5, 3) gives 1 - 1 * 0.25 = 0.75, and the 3 across it
            // has no effect.
            const float h = 1.0f - (work[i].x * pairs[pair].x + work[i].y * pairs[pair].y) * pairInv[pair];
            if (h < 0.0f)
            {
                wi = 0.0f;
                break;
            }
            wi = std::min(wi, h);
        }
        w[i] = wi;
        sum += wi;
    }
    // Neighbour data that leaves every child at 0 shares the weight evenly
    // instead of dividing by zero.
    for (uint32_t i = 0; i < n; ++i)
        w[i] = sum > 0.0f ? w[i] / sum : 1.0f / float(n);
}

// Each child is weighted by a parameter of its own. These are searched by id even when resolved
// indices exist, because that table has just two entries per node. Normalising only scales down:
// values 1 and 3 become 0.25 and 0.75, while 0.2 and 0.3 stay as they are.
void DirectWeights(const BlendDirectDataConstant& data, uint32_t n, float* w, const BlendTreeInput* input)
{
    float total = 0.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        const float g = ReadBlendValue(input, data.m_ChildBlendEventIDArray[k]);
        w[k] = std::max(g, 0.0f);
        total += g;
    }
    if (total > 1.0f && data.m_NormalizedBlendValues)
        for (uint32_t k = 0; k < n; ++k)
            w[k] /= total;
}

// Returns null for a sound node or a text naming the first mismatch. It covers the arrays that the
// node's weight function indexes by child, pair or neighbour, so a new blend kind needs a case
// both here and in GetBlendTreeWeights.
const char* FindBlendNodeDataFault(const BlendTreeNodeConstant& node)
{
    const uint32_t n = node.m_ChildCount;
    const uint64_t pairs = uint64_t(n) * n;
    switch (node.m_BlendType)
    {
        case kBlendSimple1D:
        {
            const Blend1dDataConstant* d = node.m_Blend1dData.Get();
            if (d == nullptr || !BlendArrayFits(d->m_ChildThresholdCount, d->m_ChildThresholdArray.Get(), n))
                return "a one-dimensional node's thresholds do not match its children";
            return nullptr;
        }
        case kBlendSimpleDirectional2D:
        case kBlendFreeformDirectional2D:
        case kBlendFreeformCartesian2D:
        {
            const Blend2dDataConstant* d = node.m_Blend2dData.Get();
            if (d == nullptr || !BlendArrayFits(d->m_ChildPositionCount, d->m_ChildPositionArray.Get(), n))
                return "a two-dimensional node's positions do not match its children";
            // This kind reads nothing but positions, so missing magnitudes, pairs or neighbour
            // lists are no fault for it.
            if (node.m_BlendType == kBlendSimpleDirectional2D)
                return nullptr;
            if (node.m_BlendType == kBlendFreeformDirectional2D &&
                !BlendArrayFits(d->m_ChildMagnitudeCount, d->m_ChildMagnitudeArray.Get(), n))
                return "a freeform node's magnitudes do not match its children";
            if (!BlendArrayFits(d->m_ChildPairVectorCount, d->m_ChildPairVectorArray.Get(), pairs) ||
                !BlendArrayFits(d->m_ChildPairAvgMagInvCount, d->m_ChildPairAvgMagInvArray.Get(), pairs))
                return "a freeform node's pair arrays do not match its children";
            if (!BlendArrayFits(d->m_ChildNeighborListCount, d->m_ChildNeighborListArray.Get(), n))
                return "a freeform node's neighbour lists do not match its children";
            for (uint32_t i = 0; i < n; ++i)
            {
                const MotionNeighborList& list = d->m_ChildNeighborListArray[i];
                if (list.m_NeighborCount != 0 && list.m_NeighborArray.IsNull())
                    return "a neighbour list without its array";
                // A neighbour number indexes both the work array and the n * n pair tables, so one
                // at or past n would read outside them.
                for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
                    if (list.m_NeighborArray[k] >= n)
                        return "a neighbour is not a child of the node";
            }
            return nullptr;
        }
        case kBlendDirect:
        {
            const BlendDirectDataConstant* d = node.m_BlendDirectData.Get();
            if (d == nullptr || !BlendArrayFits(d->m_ChildBlendEventIDCount, d->m_ChildBlendEventIDArray.Get(), n))
                return "a direct node's parameters do not match its children";
            return nullptr;
        }
        default:
            return "an inner node of an unknown blend kind";
    }
}
}  // namespace

// Returns null when the tree can be evaluated, otherwise a text for the first fault found. An
// empty tree passes, and blend data is checked only on nodes with children.
const char* FindBlendTreeConstantFault(const BlendTreeConstant& c)
{
    const uint32_t count = c.m_NodeCount;
    if (count == 0)
        return nullptr;
    if (c.m_NodeArray.IsNull())
        return "a tree without its node array";
    std::vector<uint8_t> hasParent(count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendTreeNodeConstant* node = c.m_NodeArray[i].Get();
        if (node == nullptr)
            return "a tree node is missing";
        if (node->m_ChildCount == 0)
            continue;
        if (node->m_ChildIndices.IsNull())
            return "a node without its child indices";
        for (uint32_t k = 0; k < node->m_ChildCount; ++k)
        {
            // Children after their parent and each under one parent only:
            // the evaluation's single pass and the leaf count rely on both.
            const uint32_t child = node->m_ChildIndices[k];
            // Requiring a larger index than the parent's also rules out cycles and keeps node 0,
            // the root, from being a child.
            if (child <= i || child >= count)
                return "a child does not follow its parent in the node array";
            // Also catches a child listed twice by the same parent. A node therefore has fewer
            // children than the tree has nodes, which is why scratch sized by node count is enough
            // for any child list.
            if (hasParent[child] != 0)
                return "a node is the child of more than one node";
            hasParent[child] = 1;
        }
        if (const char* fault = FindBlendNodeDataFault(*node))
            return fault;
    }
    return nullptr;
}

// Frees nothing: the node array must be released beforehand or belong to someone else.
void ResetBlendTreeConstant(BlendTreeConstant& c, RuntimeBaseAllocator&) { c = BlendTreeConstant(); }

// Expects each array to be an allocation of its own from this allocator. All three kinds of blend
// data are looked at whatever m_BlendType says, and a record is freed after the arrays it points
// to, since their pointers are read from it.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, RuntimeBaseAllocator& alloc)
{
    if (node == nullptr)
        return;
    if (Blend1dDataConstant* d = node->m_Blend1dData.Get())
    {
        alloc.Deallocate(d->m_ChildThresholdArray.Get());
        alloc.Deallocate(d);
    }
    if (Blend2dDataConstant* d = node->m_Blend2dData.Get())
    {
        alloc.Deallocate(d->m_ChildPositionArray.Get());
        alloc.Deallocate(d->m_ChildMagnitudeArray.Get());
        alloc.Deallocate(d->m_ChildPairVectorArray.Get());
        alloc.Deallocate(d->m_ChildPairAvgMagInvArray.Get());
        // The inner arrays go first, because their pointers are stored in the list array freed
        // next.
        for (uint32_t i = 0; i < d->m_ChildNeighborListCount; ++i)
            alloc.Deallocate(d->m_ChildNeighborListArray[i].m_NeighborArray.Get());
        alloc.Deallocate(d->m_ChildNeighborListArray.Get());
        alloc.Deallocate(d);
    }
    if (BlendDirectDataConstant* d = node->m_BlendDirectData.Get())
    {
        alloc.Deallocate(d->m_ChildBlendEventIDArray.Get());
        alloc.Deallocate(d);
    }
    alloc.Deallocate(node->m_ChildIndices.Get());
    alloc.Deallocate(node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* c, RuntimeBaseAllocator& alloc)
{
    if (c == nullptr)
        return;
    // The flat array already holds the nodes, so child indices are not followed and a child is not
    // freed a second time through its parent.
    for (uint32_t i = 0; i < c->m_NodeCount; ++i)
        DestroyBlendTreeNodeConstant(c->m_NodeArray[i].Get(), alloc);
    alloc.Deallocate(c->m_NodeArray.Get());
    alloc.Deallocate(c);
}

// Children follow their parents, so one pass in node order marks every node
// reachable from the root without recursing down a deep chain.
uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& c)
{
    if (c.m_NodeCount == 0)
        return 0;
    std::vector<uint8_t> reached(c.m_NodeCount, 0);
    reached[0] = 1;
    uint32_t count = 0;
    for (uint32_t i = 0; i < c.m_NodeCount; ++i)
    {
        if (reached[i] == 0)
            continue;
        const BlendTreeNodeConstant& n = *c.m_NodeArray[i];
        // Counts leaves, not distinct clips: two reached leaves with the same clip count as two.
        if (n.m_ClipID != kBlendTreeNoIndex)
            ++count;
        // Children out of range or not after their parent are passed over, so this count does not
        // depend on the order check having run.
        for (uint32_t k = 0; k < n.m_ChildCount; ++k)
            if (n.m_ChildIndices[k] > i && n.m_ChildIndices[k] < c.m_NodeCount)
                reached[n.m_ChildIndices[k]] = 1;
    }
    return count;
}

// Writes two entries per node, so indices needs room for 2 * m_NodeCount: node 3 has its x at 6
// and its y at 7, the layout EvaluateBlendTree reads. The result fits only the value table it was
// resolved against and has to be redone for another.
void ResolveBlendTreeValueIndices(const BlendTreeConstant& c, const ValueArrayConstant* values, uint32_t* indices)
{
    for (uint32_t i = 0; i < c.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *c.m_NodeArray[i];
        indices[2 * i] = ResolveBlendValueIndex(values, node.m_BlendEventID);
        indices[2 * i + 1] = ResolveBlendValueIndex(values, node.m_BlendEventYID);
    }
}

// Starts with null values and no resolved indices, so parameters read as 0 until the caller fills
// it in.
BlendTreeInput* CreateBlendTreeInput(RuntimeBaseAllocator& alloc) { return NewBlendTreeRecord<BlendTreeInput>(alloc); }

// Releases the record alone; the values and index table it points to stay with their owner.
void DestroyBlendTreeInput(BlendTreeInput* input, RuntimeBaseAllocator& alloc)
{
    if (input != nullptr)
        alloc.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxLeafCount, RuntimeBaseAllocator& alloc)
{
    BlendTreeOutput* out = NewBlendTreeRecord<BlendTreeOutput>(alloc);
    out->m_MaxLeafCount = maxLeafCount;
    // With no leaves the array stays null. An evaluation into such an output still works out the
    // duration but records no leaf.
    if (maxLeafCount != 0)
    {
        out->m_LeafInfoArray = static_cast<BlendTreeLeafInfo*>(alloc.Allocate(sizeof(BlendTreeLeafInfo) * maxLeafCount, alignof(BlendTreeLeafInfo)));
        for (uint32_t i = 0; i < maxLeafCount; ++i)
            out->m_LeafInfoArray[i] = BlendTreeLeafInfo{0.0f, 0u, 1.0f, false, 0.0f, 0};
    }
    return out;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.Deallocate(output->m_LeafInfoArray);
    alloc.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, RuntimeBaseAllocator& alloc)
{
    BlendTreeWorkspace* ws = NewBlendTreeRecord<BlendTreeWorkspace>(alloc);
    ws->m_NodeCount = nodeCount;
    if (nodeCount != 0)
    {
        ws->m_NodeWeightArray = static_cast<float*>(alloc.Allocate(sizeof(float) * nodeCount, 4));
        ws->m_ChildWeightArray = static_cast<float*>(alloc.Allocate(sizeof(float) * nodeCount, 4));
        // Left unfilled, unlike the two weight arrays: the freeform functions write each entry
        // they use before reading it.
        ws->m_WorkVectorArray = static_cast<BlendVector*>(alloc.Allocate(sizeof(BlendVector) * nodeCount, 4));
        std::fill(ws->m_NodeWeightArray, ws->m_NodeWeightArray + nodeCount, 0.0f);
        std::fill(ws->m_ChildWeightArray, ws->m_ChildWeightArray + nodeCount, 0.0f);
    }
    return ws;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* ws, RuntimeBaseAllocator& alloc)
{
    if (ws == nullptr)
        return;
    alloc.Deallocate(ws->m_WorkVectorArray);
    alloc.Deallocate(ws->m_ChildWeightArray);
    alloc.Deallocate(ws->m_NodeWeightArray);
    alloc.Deallocate(ws);
}

// Writes m_ChildCount weights to w, which must have that much room. The node's data must match its
// kind. The input matters only to a direct node, the workspace only to the freeform kinds, and an
// unknown kind gives its children 0.
void GetBlendTreeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& ws, float* w, float x, float y, const BlendTreeInput* input)
{
    const uint32_t n = node.m_ChildCount;
    if (n == 0)
        return;
    switch (node.m_BlendType)
    {
        case kBlendSimple1D: Simple1dWeights(*node.m_Blend1dData, n, w, x); break;
        case kBlendSimpleDirectional2D: SimpleDirectionalWeights(*node.m_Blend2dData, n, w, x, y); break;
        case kBlendFreeformDirectional2D: FreeformDirectionalWeights(*node.m_Blend2dData, n, ws.m_WorkVectorArray, w, x, y); break;
        case kBlendFreeformCartesian2D: FreeformCartesianWeights(*node.m_Blend2dData, n, ws.m_WorkVectorArray, w, x, y); break;
        case kBlendDirect: DirectWeights(*node.m_BlendDirectData, n, w, input); break;
        default: std::fill(w, w + n, 0.0f); break;
    }
}

// A leaf's weight is the product of the shares on the path down from the root, and the duration is
// the weighted sum of leaf lengths. Lengths 2 and 4 at weights 0.25 and 0.75, with m_Duration 1,
// give 3.5.
void EvaluateBlendTree(const BlendTreeConstant& c, const BlendTreeInput& input, BlendTreeOutput& out, BlendTreeWorkspace& ws,
                       const AnimationSetBindings* bindings, BlendTreeClipLength clipLength)
{
    BlendTreeLeafInfo* const leaves = out.m_LeafInfoArray;
    const uint32_t capacity = out.m_MaxLeafCount;
    // Only the clip index is cleared. Unused slots keep the other fields of an earlier evaluation,
    // so a reader has to test the index before using a weight.
    for (uint32_t i = 0; i < capacity; ++i)
        leaves[i].m_ClipIndex = kBlendTreeNoIndex;
    // A workspace smaller than the tree cannot hold its weights: the tree
    // then plays nothing.
    const uint32_t nodeCount = c.m_NodeCount;
    if (nodeCount == 0 || nodeCount > ws.m_NodeCount)
    {
        out.m_Duration = 1.0f;
        return;
    }
    // The sums stay in locals: the leaf records written on the way could
    // alias the output's fields.
    float* const nodeWeights = ws.m_NodeWeightArray;
    float* const childWeights = ws.m_ChildWeightArray;
    std::fill(nodeWeights, nodeWeights + nodeCount, 0.0f);
    nodeWeights[0] = 1.0f;
    uint32_t slot = 0;
    // Counts leaves whether or not they play, while slot counts recorded ones. With leaf weights
    // 0, 0.4 and 0.6, slots 0 and 1 hold ordinals 1 and 2, so a leaf keeps its ordinal as weights
    // change.
    int32_t ordinal = 0;
    float weightSum = 0.0f;
    float duration = 0.0f;
    // Without bindings or a length function every clip counts as length 0; the duration is then 0
    // if a leaf plays and 1 if none does.
    const uint32_t clipCount = bindings != nullptr && clipLength != nullptr ? bindings->m_ClipCount : 0;
    const uint32_t* const resolved = input.m_BlendValueIndex;
    const OffsetPtr<BlendTreeNodeConstant>* const nodes = c.m_NodeArray.Get();
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *nodes[i];
        const float w = nodeWeights[i];
        // A node with a clip is treated as a leaf even if it lists children, which then keep
        // weight 0.
        if (node.m_ClipID != kBlendTreeNoIndex)
        {
            if (w > 0.0f)
            {
                // Once the array is full, further leaves go unrecorded but still count in the
                // duration below.
                if (slot < capacity)
                {
                    BlendTreeLeafInfo& leaf = leaves[slot++];
                    leaf.m_Weight = w;
                    leaf.m_ClipIndex = node.m_ClipID;
                    // The reciprocal of the node's duration factor: 2 plays at half speed, and 0
                    // falls back to normal speed instead of dividing by zero.
                    leaf.m_TimeScale = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
                    leaf.m_CycleOffset = node.m_CycleOffset;
                    leaf.m_Mirror = node.m_Mirror;
                    leaf.m_LeafOrdinal = ordinal;
                }
                const float length = node.m_ClipID < clipCount ? clipLength(*bindings, node.m_ClipID) : 0.0f;
                // A negative factor adds its size to the duration, while the time scale above
                // keeps the sign.
                duration += std::fabs(length * node.m_Duration) * w;
                weightSum += w;
            }
            ++ordinal;
        }
        else if (node.m_ChildCount != 0)
        {
            float x = 0.0f, y = 0.0f;
            if (node.m_BlendType != kBlendDirect)
            {
                // Both branches yield the same values as long as the index table was resolved
                // against the current value constant.
                if (resolved != nullptr)
                {
                    x = ReadResolvedBlendValue(input, resolved[2 * i]);
                    if (node.m_BlendType != kBlendSimple1D)
                        y = ReadResolvedBlendValue(input, resolved[2 * i + 1]);
                }
                else
                {
                    x = ReadBlendValue(&input, node.m_BlendEventID);
                    if (node.m_BlendType != kBlendSimple1D)
                        y = ReadBlendValue(&input, node.m_BlendEventYID);
                }
            }
            if (node.m_BlendType == kBlendSimple1D)
                Simple1dWeights(*node.m_Blend1dData, node.m_ChildCount, childWeights, x);
            else
                GetBlendTreeWeights(node, ws, childWeights, x, y, &input);
            const uint32_t* const children = node.m_ChildIndices.Get();
            // The shares must be multiplied out now, as the next inner node overwrites
            // childWeights. Children come later in the array, so their weights are set before the
            // loop reaches them.
            for (uint32_t k = 0; k < node.m_ChildCount; ++k)
                nodeWeights[children[k]] = childWeights[k] * w;
        }
    }
    // A total below 1 is scaled up, so one leaf of length 2 at weight 0.5 still lasts 2. A total
    // above 1, possible with a direct node that does not normalise, leaves the sum undivided.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    out.m_Duration = duration;
}
}  // namespace kinema
