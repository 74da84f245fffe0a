// Blend trees: the read-only constant of a state's motion tree, the records
// of one evaluation (input values, weighted leaves, scratch) and the child
// weights of the five blend kinds.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/memory.h"

namespace kinema
{
struct ValueArrayConstant;
struct ValueArray;
struct AnimationSetBindings;

enum BlendTreeType : uint32_t
{
    kBlendSimple1D = 0,
    kBlendSimpleDirectional2D = 1,
    kBlendFreeformDirectional2D = 2,
    kBlendFreeformCartesian2D = 3,
    kBlendDirect = 4,
};

constexpr uint32_t kBlendTreeNoIndex = 0xFFFFFFFFu;

// A child's position in the blend plane.
struct BlendVector
{
    float x = 0.0f;
    float y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    void Transfer(BlobCopy&) {}
};

struct Blend1dDataConstant
{
    uint32_t m_ChildThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_ChildThresholdCount, m_ChildThresholdArray); }
};

struct MotionNeighborList
{
    uint32_t m_NeighborCount = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_NeighborCount, m_NeighborArray); }
};

struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<BlendVector> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<BlendVector> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t)
    {
        t.Array(m_ChildPositionCount, m_ChildPositionArray);
        t.Array(m_ChildMagnitudeCount, m_ChildMagnitudeArray);
        t.Array(m_ChildPairVectorCount, m_ChildPairVectorArray);
        t.Array(m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray);
        t.Array(m_ChildNeighborListCount, m_ChildNeighborListArray);
    }
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildBlendEventIDCount = 0;
    // kBlendTreeNoIndex: the child has no parameter.
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_ChildBlendEventIDCount, m_ChildBlendEventIDArray); }
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlendSimple1D;
    uint32_t m_BlendEventID = kBlendTreeNoIndex;
    uint32_t m_BlendEventYID = kBlendTreeNoIndex;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // Index into the animator's clip table; kBlendTreeNoIndex on inner nodes.
    uint32_t m_ClipID = kBlendTreeNoIndex;
    float m_Duration = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t)
    {
        t.Array(m_ChildCount, m_ChildIndices);
        t.Pointer(m_Blend1dData);
        t.Pointer(m_Blend2dData);
        t.Pointer(m_BlendDirectData);
    }
};

// Node 0 is the root; every node lies after its parent, so one pass in
// array order reaches parents before their children.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    // Reading checks the tree against its own counts; a refused tree is
    // logged once and becomes the empty tree.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_NodeCount, m_NodeArray); }
};

// Why a tree read from data cannot be evaluated; null when it can.
const char* FindBlendTreeConstantFault(const BlendTreeConstant& constant);
// The empty tree (no nodes).
void ResetBlendTreeConstant(BlendTreeConstant& constant, RuntimeBaseAllocator& alloc);

// Release what a tree built in a heap allocator holds: the node's arrays and
// data records, then the node; the tree's nodes, node array and record.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, RuntimeBaseAllocator& alloc);
void DestroyBlendTreeConstant(BlendTreeConstant* constant, RuntimeBaseAllocator& alloc);

// Leaf motions reachable from node 0; 0 for an empty tree.
uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& constant);

struct BlendTreeInput
{
    const ValueArrayConstant* m_BlendValueConstant;
    const ValueArray* m_BlendValues;
    // Optional: per node the float indices of its x and y parameters,
    // resolved once against m_BlendValueConstant (ResolveBlendTreeValueIndices),
    // so an evaluation reads them without searching the declarations.
    const uint32_t* m_BlendValueIndex = nullptr;
};

// Two entries per node of the tree: where its x and y parameters sit among
// the float values (kBlendTreeNoIndex when the node reads none or the
// declaration is missing); reading through them gives what the search by id
// gives.
void ResolveBlendTreeValueIndices(const BlendTreeConstant& constant, const ValueArrayConstant* values, uint32_t* indices);

struct BlendTreeLeafInfo
{
    float m_Weight;
    // kBlendTreeNoIndex when the slot is empty.
    uint32_t m_ClipIndex;
    float m_TimeScale;
    bool m_Mirror;
    float m_CycleOffset;
    // Position of the leaf among all leaves of the tree in node order.
    int32_t m_LeafOrdinal;
};

struct BlendTreeOutput
{
    BlendTreeLeafInfo* m_LeafInfoArray;
    uint32_t m_MaxLeafCount;
    float m_Duration;
};

// Scratch of one evaluation, sized by the largest node count of the trees
// it serves.
struct BlendTreeWorkspace
{
    uint32_t m_NodeCount;
    float* m_NodeWeightArray;
    float* m_ChildWeightArray;
    BlendVector* m_WorkVectorArray;
};

// Both pointers cleared; the evaluator's caller sets them before each use.
BlendTreeInput* CreateBlendTreeInput(RuntimeBaseAllocator& alloc);
void DestroyBlendTreeInput(BlendTreeInput* input, RuntimeBaseAllocator& alloc);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxLeafCount, RuntimeBaseAllocator& alloc);
void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& alloc);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, RuntimeBaseAllocator& alloc);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& alloc);

// Length (stop time minus start time) of the clip an animator's clip table
// holds at an index; 0 when the entry has no clip or the clip no runtime
// constant.  The layout of the table's entries belongs to the binding step.
typedef float (*BlendTreeClipLength)(const AnimationSetBindings& bindings, uint32_t clipIndex);

// Child weights of one inner node at the blend values x and y, written to
// childWeights (one per child).
void GetBlendTreeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y,
                         const BlendTreeInput* input);

// Fills the output's leaves (ended by an empty slot when fewer than its
// capacity are weighted) and the weighted duration.  A null bindings or
// length reader counts every clip as length 0.
void EvaluateBlendTree(const BlendTreeConstant& constant, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSetBindings* bindings, BlendTreeClipLength clipLength);
}  // namespace kinema
