/*
 * Checks how blend nodes split weight among their children and how a whole tree turns parameter
 * values into weighted clips and a duration. The fixture owns the parameters, the input and the
 * trees handed to it; a test builds its nodes, sizes the output and workspace for them, sets
 * parameters and then evaluates. Weight tests ask one node directly with a given x and y, while
 * evaluation tests run the tree and read the leaf records up to the first one without a clip. The
 * workspace is scratch memory shared by successive evaluations, so sizing has to come before
 * either path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "tests/Runtime/Animation/kinema/BlendTreeTestSupport.h"

namespace
{
using namespace kinema;
using namespace blendtreetest;

// Float parameters with ids 1, 2 and 10 to 13, and an evaluation's records
// sized for a tree.
class BlendTreeTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last; the raw pointers below refer to memory from it, which
    // TearDown hands back before it goes.
    memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* params = nullptr;
    ValueArray* values = nullptr;
    BlendTreeInput* input = nullptr;
    // Output and workspace stay null until Size runs. Their destroy functions are called on null
    // by the first Size, and by TearDown in a test that never sizes.
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;
    std::vector<BlendTreeConstant*> trees;

    void SetUp() override
    {
        // The position in this list is not the id: id 10 sits at position 2. Values are therefore
        // reached by searching for the id.
        const uint32_t ids[] = {1, 2, 10, 11, 12, 13};
        params = CreateUniformValueArrayConstant(kFloatType, 6, heap);
        for (uint32_t i = 0; i < 6; ++i)
            params->m_ValueArray[i].m_ID = ids[i];
        values = CreateValueArray(params, heap);
        input = CreateBlendTreeInput(heap);
        // The input only points at the parameters and values; the fixture still frees all three
        // itself.
        input->m_BlendValueConstant = params;
        input->m_BlendValues = values;
    }
    void TearDown() override
    {
        for (BlendTreeConstant* t : trees)
            DestroyBlendTreeConstant(t, heap);
        // The input goes before the values it points to, and the values before the constant they
        // were created from.
        DestroyBlendTreeWorkspace(workspace, heap);
        DestroyBlendTreeOutput(output, heap);
        DestroyBlendTreeInput(input, heap);
        DestroyValueArray(values, heap);
        DestroyValueArrayConstant(params, heap);
    }
    // Returns its argument so that a build can be wrapped in one expression. A kept tree is freed
    // in TearDown even when an ASSERT ends the test early; a test that keeps a tree must not
    // destroy it too.
    BlendTreeConstant* Keep(BlendTreeConstant* t)
    {
        trees.push_back(t);
        return t;
    }
    // May be called again, but that frees the previous output and workspace, so pointers into them
    // go stale.
    void Size(uint32_t leaves, uint32_t nodes)
    {
        DestroyBlendTreeOutput(output, heap);
        DestroyBlendTreeWorkspace(workspace, heap);
        output = CreateBlendTreeOutput(leaves, heap);
        workspace = CreateBlendTreeWorkspace(nodes, heap);
    }
    // Goes from id to position to slot in the float array. The id must be one that SetUp declares,
    // as the search result is used as an index unchecked.
    void Set(uint32_t id, float v) { values->m_FloatValues[params->m_ValueArray[FindValueIndex(params, id)].m_Index] = v; }
    std::vector<float> Weights(const BlendTreeNodeConstant& node, float x, float y = 0.0f)
    {
        // Filled with -7, which no case expects, so a child whose weight is never written shows up
        // as a mismatch instead of passing as 0.
        std::vector<float> w(node.m_ChildCount, -7.0f);
        GetBlendTreeWeights(node, *workspace, w.data(), x, y, input);
        return w;
    }
};

// Clip i of the table is i + 1 seconds long.
float BlendTestClipLength(const AnimationSetBindings&, uint32_t clip) { return float(clip) + 1.0f; }

void ExpectBlendWeights(const std::vector<float>& got, const std::vector<float>& want, const char* what)
{
    // The loop indexes want by the size of got, so a mismatch must stop here. ASSERT leaves only
    // this helper; the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << what << ", child " << i;
}

TEST_F(BlendTreeTest, RecordsStartAsDescribed)
{
    Size(3, 4);
    EXPECT_EQ(output->m_MaxLeafCount, 3u);
    EXPECT_EQ(output->m_Duration, 0.0f);
    // The last of three leaves, and below the last of four nodes, so a create call that
    // initialised only the front of its arrays would fail.
    const BlendTreeLeafInfo& leaf = output->m_LeafInfoArray[2];
    EXPECT_EQ(leaf.m_Weight, 0.0f);
    EXPECT_EQ(leaf.m_ClipIndex, 0u);
    EXPECT_EQ(leaf.m_TimeScale, 1.0f);
    EXPECT_FALSE(leaf.m_Mirror);
    EXPECT_EQ(workspace->m_NodeWeightArray[3], 0.0f);
    EXPECT_EQ(workspace->m_ChildWeightArray[3], 0.0f);
    // With no nodes there is nothing to allocate, and the arrays stay null.
    BlendTreeWorkspace* empty = CreateBlendTreeWorkspace(0, heap);
    EXPECT_EQ(empty->m_NodeWeightArray, nullptr);
    EXPECT_EQ(empty->m_WorkVectorArray, nullptr);
    DestroyBlendTreeWorkspace(empty, heap);
    BlendTreeInput* fresh = CreateBlendTreeInput(heap);
    EXPECT_EQ(fresh->m_BlendValues, nullptr);
    DestroyBlendTreeInput(fresh, heap);
    DestroyBlendTreeConstant(nullptr, heap);
    DestroyBlendTreeOutput(nullptr, heap);
}

TEST_F(BlendTreeTest, TreesWithoutWeightedLeavesLastOneSecond)
{
    Size(2, 3);
    BlendTreeConstant none;
    // A value no evaluation here yields, so the 1 below must have been written by the call.
    output->m_Duration = 5.0f;
    EvaluateBlendTree(none, *input, *output, *workspace, nullptr, nullptr);
    EXPECT_EQ(output->m_Duration, 1.0f);
    // A record whose clip is kBlendTreeNoIndex ends the list of weighted leaves; here it is the
    // very first.
    EXPECT_EQ(output->m_LeafInfoArray[0].m_ClipIndex, kBlendTreeNoIndex);
    EXPECT_EQ(GetBlendTreeLeafCount(none), 0u);

    // A direct tree whose parameters are all 0.
    BlendTreeNodeConstant* root = Inner(kBlendDirect, {1, 2}, heap);
    // No parameter has been set in this test, so both children weigh 0. They still count as
    // leaves, because the count follows the structure and not the weights.
    SetDirect(*root, {10, 11}, false, heap);
    BlendTreeConstant* t = Keep(Tree({root, Leaf(0, heap), Leaf(1, heap)}, heap));
    EXPECT_EQ(GetBlendTreeLeafCount(*t), 2u);
    EvaluateBlendTree(*t, *input, *output, *workspace, nullptr, nullptr);
    EXPECT_EQ(output->m_Duration, 1.0f);
    EXPECT_EQ(output->m_LeafInfoArray[0].m_ClipIndex, kBlendTreeNoIndex);
    EXPECT_EQ(output->m_LeafInfoArray[1].m_ClipIndex, kBlendTreeNoIndex);
}

// Leaves reachable from the root: one that is also a parent counts with its
// children; a node no parent names does not count.
TEST_F(BlendTreeTest, LeafCountFollowsTheRoot)
{
    BlendTreeNodeConstant* root = Inner(kBlendSimple1D, {1, 3}, heap);
    Set1d(*root, {0.0f, 1.0f}, heap);
    BlendTreeNodeConstant* parentLeaf = Inner(kBlendSimple1D, {2}, heap);
    // A clip id on a node with children makes it a leaf as well. Counted are nodes 1, 2 and 3;
    // node 4 is in no child list, which leaves 3.
    parentLeaf->m_ClipID = 4;
    Set1d(*parentLeaf, {0.0f}, heap);
    BlendTreeConstant* t = Keep(Tree({root, parentLeaf, Leaf(0, heap), Leaf(1, heap), Leaf(2, heap)}, heap));
    ASSERT_EQ(FindBlendTreeConstantFault(*t), nullptr);
    EXPECT_EQ(GetBlendTreeLeafCount(*t), 3u);
}

TEST_F(BlendTreeTest, OneDimensionalWeights)
{
    // No leaf records are needed, since Weights never touches the output.
    Size(0, 5);
    BlendTreeNodeConstant* node = Inner(kBlendSimple1D, {1, 2, 3, 4}, heap);
    Set1d(*node, {0.0f, 1.0f, 1.0f, 2.0f}, heap);
    // The children 1 to 4 are not in this one-node tree. It serves to hand the node to TearDown
    // and must not be evaluated.
    Keep(Tree({node}, heap));
    const struct
    {
        // Between two thresholds the split is linear: 0.25 lies a quarter of the way from 0 to 1
        // and gives 0.75 and 0.25. Exactly on the doubled threshold both its children get 1, so
        // the weights add up to 2 there. At 1.5 the second of the equal pair is the lower
        // neighbour.
        float x;
        std::vector<float> want;
    } cases[] = {
        {-3.0f, {1, 0, 0, 0}},      // below the first threshold
        {0.0f, {1, 0, 0, 0}},       // at the first
        {0.25f, {0.75f, 0.25f, 0, 0}},
        {1.0f, {0, 1, 1, 0}},       // at two equal thresholds
        {1.5f, {0, 0, 0.5f, 0.5f}},
        {2.0f, {0, 0, 0, 1}},       // at the last
        {9.0f, {0, 0, 0, 1}},       // above the last
    };
    // The temporary string lives until the call returns, so its c_str() stays valid throughout.
    for (const auto& c : cases)
        ExpectBlendWeights(Weights(*node, c.x), c.want, ("x = " + std::to_string(c.x)).c_str());
}

TEST_F(BlendTreeTest, SimpleDirectionalWeights)
{
    Size(0, 6);
    BlendTreeNodeConstant* star = Inner(kBlendSimpleDirectional2D, {1, 2, 3, 4, 5}, heap);
    Set2d(*star, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, heap);
    // A second child at the origin changes the result: away from the centre no child gets any
    // weight, and at the centre the first of the two takes it all.
    BlendTreeNodeConstant* twoCentres = Inner(kBlendSimpleDirectional2D, {1, 2, 3}, heap);
    Set2d(*twoCentres, {{0, 0}, {1, 0}, {0, 0}}, heap);
    // Neither child points towards (1, 0), and the weight is then shared equally.
    BlendTreeNodeConstant* opposite = Inner(kBlendSimpleDirectional2D, {1, 2}, heap);
    Set2d(*opposite, {{0, 1}, {0, -1}}, heap);
    // Without a centre child the part left over goes to all children alike. At (0.25, 0.25) the
    // first two earn 0.25 each; the remaining 0.5 adds 0.5 / 3 to each of the three.
    BlendTreeNodeConstant* ring = Inner(kBlendSimpleDirectional2D, {1, 2, 3}, heap);
    Set2d(*ring, {{1, 0}, {0, 1}, {-1, -1}}, heap);
    Keep(Tree({star}, heap));
    Keep(Tree({twoCentres}, heap));
    Keep(Tree({opposite}, heap));
    Keep(Tree({ring}, heap));
    const struct
    {
        const char* what;
        const BlendTreeNodeConstant* node;
        // Past the rim the weights are scaled back to a sum of 1: (2, 2) on the star is 2 of each
        // neighbour and becomes 0.5 and 0.5, with nothing left for the centre.
        float x, y;
        std::vector<float> want;
    } cases[] = {
        {"between two children", star, 0.5f, 0.5f, {0, 0.5f, 0.5f, 0, 0}},
        {"between the centre and one child", star, 0.25f, 0.0f, {0.75f, 0.25f, 0, 0, 0}},
        {"past the rim", star, 2.0f, 2.0f, {0, 0.5f, 0.5f, 0, 0}},
        {"at the centre", star, 0.0f, 0.0f, {1, 0, 0, 0, 0}},
        {"two centre children", twoCentres, 1.0f, 0.0f, {0, 0, 0}},
        {"two centre children at the centre", twoCentres, 0.0f, 0.0f, {1, 0, 0}},
        {"opposite children only", opposite, 1.0f, 0.0f, {0.5f, 0.5f}},
        {"no centre child", ring, 0.25f, 0.25f, {0.25f + 0.5f / 3, 0.25f + 0.5f / 3, 0.5f / 3}},
        {"no centre child at the centre", ring, 0.0f, 0.0f, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
    };
    for (const auto& c : cases)
        ExpectBlendWeights(Weights(*c.node, c.x, c.y), c.want, c.what);
}

TEST_F(BlendTreeTest, DirectWeights)
{
    Size(0, 3);
    BlendTreeNodeConstant* normalized = Inner(kBlendDirect, {1, 2}, heap);
    SetDirect(*normalized, {10, 11}, true, heap);
    BlendTreeNodeConstant* plain = Inner(kBlendDirect, {1, 2}, heap);
    SetDirect(*plain, {10, 11}, false, heap);
    BlendTreeNodeConstant* unbound = Inner(kBlendDirect, {1, 2}, heap);
    // One child names no parameter and the other an id the fixture does not declare; neither may
    // pick up the values set below.
    SetDirect(*unbound, {kBlendTreeNoIndex, 99}, true, heap);
    Keep(Tree({normalized}, heap));
    Keep(Tree({plain}, heap));
    Keep(Tree({unbound}, heap));
    const struct
    {
        const char* what;
        const BlendTreeNodeConstant* node;
        // Values for parameters 10 and 11. Negative ones enter the total but are then cut to 0: 3
        // and -1 total 2, giving 3 / 2 = 1.5 and 0. With 2 and -1 the total is 1, not above it, so
        // the 2 stays undivided.
        float a, b;
        std::vector<float> want;
    } cases[] = {
        {"total below 1 kept", normalized, 0.5f, 0.3f, {0.5f, 0.3f}},
        {"total above 1 normalised", normalized, 2.0f, 2.0f, {0.5f, 0.5f}},
        {"a negative value lowers the total", normalized, 3.0f, -1.0f, {1.5f, 0.0f}},
        {"a negative value cancelling the excess", normalized, 2.0f, -1.0f, {2.0f, 0.0f}},
        {"without normalisation", plain, 2.0f, 2.0f, {2.0f, 2.0f}},
        {"no parameter and an unknown one", unbound, 2.0f, 2.0f, {0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        Set(10, c.a);
        Set(11, c.b);
        // x is irrelevant here: a direct node reads its children's parameters through the input.
        ExpectBlendWeights(Weights(*c.node, 0.0f), c.want, c.what);
    }
}

// Over a grid of blend values every child weight is finite and non-negative
// and they sum to 1; at a child's own position that child takes it all.
TEST_F(BlendTreeTest, FreeformWeightsSumToOne)
{
    Size(0, 8);
    // Includes a child at the origin, whose magnitude is 0. The positions must be distinct, as the
    // pair data divide by the distance between them.
    const std::vector<BlendVector> positions = {{0, 0}, {1, 0}, {0, 1}, {-1, 0.5f}, {0.5f, -2}, {2, 2}};
    for (uint32_t kind : {uint32_t(kBlendFreeformDirectional2D), uint32_t(kBlendFreeformCartesian2D)})
    {
        BlendTreeNodeConstant* node = Inner(kind, {1, 2, 3, 4, 5, 6}, heap);
        Set2d(*node, positions, heap);
        Keep(Tree({node}, heap));
        // Steps of 0.25 are exact in binary, so the loop hits 3.0 precisely and the grid passes
        // through every child position.
        for (float x = -3.0f; x <= 3.0f; x += 0.25f)
            for (float y = -3.0f; y <= 3.0f; y += 0.25f)
            {
                const std::vector<float> w = Weights(*node, x, y);
                float sum = 0.0f;
                for (float v : w)
                {
                    // Checked child by child, since a negative weight and an excess elsewhere
                    // could cancel in the sum.
                    ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << "kind " << kind << " at " << x << ", " << y;
                    sum += v;
                }
                ASSERT_NEAR(sum, 1.0f, 1e-5f) << "kind " << kind << " at " << x << ", " << y;
            }
        for (size_t k = 0; k < positions.size(); ++k)
        {
            std::vector<float> want(positions.size(), 0.0f);
            want[k] = 1.0f;
            ExpectBlendWeights(Weights(*node, positions[k].x, positions[k].y), want, kind == kBlendFreeformCartesian2D ? "cartesian" : "directional");
        }
    }
}

// The whole pass: weights carried down the tree, the leaves' records in node
// order, and the duration weighted by the clip lengths of the clip table.
TEST_F(BlendTreeTest, EvaluationWeightsLeavesAndDuration)
{
    BlendTreeConstant* t = Keep(EveryKindTree(heap));
    ASSERT_EQ(FindBlendTreeConstantFault(*t), nullptr);
    EXPECT_EQ(GetBlendTreeLeafCount(*t), 9u);
    Size(9, t->m_NodeCount);
    // The table holds clips 0 to 7, one fewer than the tree uses; clip 8 matters in the second
    // half.
    AnimationSetBindings* bindings = CreateAnimationSetBindings(8, 8, heap);
    // Parameters 12 and 13 stay 0, so the freeform nodes carry nothing. The total of 0.5 is below
    // 1 and the root leaves its weights as they are.
    Set(10, 0.25f);  // the one-dimensional node
    Set(11, 0.25f);  // the simple directional node
    Set(1, 0.25f);   // x of every node that reads it
    Set(2, 0.0f);
    EvaluateBlendTree(*t, *input, *output, *workspace, bindings, BlendTestClipLength);
    // One-dimensional at 0.25 over clips 0 (factor 2) and 1; simple
    // directional at (0.25, 0), with no child on one side, all to its centre
    // clip 2.
    const struct
    {
        // A leaf's weight is the product along its path: 0.25 x 0.75 = 0.1875 for clip 0 and 0.25
        // x 0.25 = 0.0625 for clip 1.
        float weight;
        uint32_t clip;
        int32_t ordinal;
    } want[] = {{0.1875f, 0, 0}, {0.0625f, 1, 1}, {0.25f, 2, 2}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(output->m_LeafInfoArray[i].m_Weight, want[i].weight, 1e-6f) << i;
        EXPECT_EQ(output->m_LeafInfoArray[i].m_ClipIndex, want[i].clip) << i;
        EXPECT_EQ(output->m_LeafInfoArray[i].m_LeafOrdinal, want[i].ordinal) << i;
    }
    // Clip 3 has weight 0 and gets no record: weighted leaves are packed to the front and this one
    // ends the list.
    EXPECT_EQ(output->m_LeafInfoArray[3].m_ClipIndex, kBlendTreeNoIndex);
    // The inverse of the leaf's duration factor, 1 / 2.
    EXPECT_EQ(output->m_LeafInfoArray[0].m_TimeScale, 0.5f);
    EXPECT_EQ(output->m_LeafInfoArray[0].m_CycleOffset, 0.25f);
    EXPECT_TRUE(output->m_LeafInfoArray[0].m_Mirror);
    EXPECT_EQ(output->m_LeafInfoArray[1].m_TimeScale, 1.0f);
    EXPECT_FALSE(output->m_LeafInfoArray[1].m_Mirror);
    // Weights sum to 0.5: the weighted length (1 s x 2, 2 s, 3 s) is
    // divided by it.
    const float weighted = 0.1875f * 2.0f + 0.0625f * 2.0f + 0.25f * 3.0f;
    // That is 0.375 + 0.125 + 0.75 = 1.25, and divided by 0.5 a duration of 2.5 seconds.
    EXPECT_NEAR(output->m_Duration, weighted / 0.5f, 1e-5f);

    // The cartesian node alone at x = 1 plays clip 8 (factor 0.5, 9 s);
    // a clip past the table counts as length 0.
    Set(10, 0.0f);
    Set(11, 0.0f);
    Set(13, 1.0f);
    Set(1, 1.0f);
    EvaluateBlendTree(*t, *input, *output, *workspace, bindings, BlendTestClipLength);
    EXPECT_NEAR(output->m_LeafInfoArray[0].m_Weight, 1.0f, 1e-6f);
    EXPECT_EQ(output->m_LeafInfoArray[0].m_ClipIndex, 8u);
    // The ordinal counts all leaves in node order, not the record's place in the output, so record
    // 0 carries 8.
    EXPECT_EQ(output->m_LeafInfoArray[0].m_LeafOrdinal, 8);
    EXPECT_EQ(output->m_LeafInfoArray[0].m_TimeScale, 2.0f);
    EXPECT_EQ(output->m_LeafInfoArray[1].m_ClipIndex, kBlendTreeNoIndex);
    // Zero and not the 1 second of a tree without weighted leaves: this leaf does have weight,
    // only its clip has no length.
    EXPECT_EQ(output->m_Duration, 0.0f);
    // The length function ignores the bindings, so raising the count is enough to bring clip 8
    // inside the table.
    bindings->m_ClipCount = 9;
    EvaluateBlendTree(*t, *input, *output, *workspace, bindings, BlendTestClipLength);
    EXPECT_NEAR(output->m_Duration, 9.0f * 0.5f, 1e-5f);
    DestroyAnimationSetBindings(bindings, heap);
}

TEST_F(BlendTreeTest, ResolvedParameterIndicesEvaluateAsTheSearchByID)
{
    // Every kind of node, plus one reading a parameter that is not declared.
    BlendTreeConstant* every = Keep(EveryKindTree(heap));
    BlendTreeNodeConstant* root = Inner(kBlendSimple1D, {1, 2}, heap, 77);
    Set1d(*root, {0.0f, 1.0f}, heap);
    BlendTreeConstant* missing = Keep(Tree({root, Leaf(0, heap), Leaf(1, heap)}, heap));
    // Two entries per node: 2n for x and 2n + 1 for y. Entry 2 is therefore the x of node 1, the
    // first leaf.
    std::vector<uint32_t> resolved(2 * missing->m_NodeCount, 0u);
    ResolveBlendTreeValueIndices(*missing, params, resolved.data());
    EXPECT_EQ(resolved[0], kBlendTreeNoIndex) << "an undeclared parameter";
    EXPECT_EQ(resolved[1], params->m_ValueArray[FindValueIndex(params, 2)].m_Index);
    EXPECT_EQ(resolved[2], kBlendTreeNoIndex) << "a leaf reads nothing";

    // Sized for the larger tree; the three-node one then runs in the same output and workspace.
    Size(9, every->m_NodeCount);
    AnimationSetBindings* bindings = CreateAnimationSetBindings(9, 9, heap);
    BlendTreeOutput* searched = CreateBlendTreeOutput(9, heap);
    const float grid[] = {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f};
    for (BlendTreeConstant* t : {every, missing})
    {
        resolved.assign(2 * t->m_NodeCount, 0u);
        ResolveBlendTreeValueIndices(*t, params, resolved.data());
        for (float a : grid)
            for (float b : grid)
            {
                // The x parameter and two of the root's weights follow a, the y parameter and the
                // other two follow b, so 36 pairs also cover negative values and totals above 1.
                for (uint32_t id : {1u, 10u, 12u})
                    Set(id, a);
                for (uint32_t id : {2u, 11u, 13u})
                    Set(id, b);
                // Null selects the search by id, a pointer the resolved indices. Only this differs
                // between the two evaluations.
                input->m_BlendValueIndex = nullptr;
                EvaluateBlendTree(*t, *input, *searched, *workspace, bindings, BlendTestClipLength);
                input->m_BlendValueIndex = resolved.data();
                EvaluateBlendTree(*t, *input, *output, *workspace, bindings, BlendTestClipLength);
                // Compared exactly: both ways read the same values and should run the same
                // arithmetic, so no tolerance is due.
                ASSERT_EQ(output->m_Duration, searched->m_Duration) << a << ", " << b;
                for (uint32_t i = 0; i < 9; ++i)
                {
                    ASSERT_EQ(output->m_LeafInfoArray[i].m_ClipIndex, searched->m_LeafInfoArray[i].m_ClipIndex) << a << ", " << b << ", leaf " << i;
                    // Records past the end marker are not part of the result. The clip check above
                    // has already shown that both lists end here.
                    if (searched->m_LeafInfoArray[i].m_ClipIndex == kBlendTreeNoIndex)
                        break;
                    EXPECT_EQ(output->m_LeafInfoArray[i].m_Weight, searched->m_LeafInfoArray[i].m_Weight) << a << ", " << b << ", leaf " << i;
                }
            }
    }
    // The input outlives this test body, so it must not keep pointing into the local vector.
    input->m_BlendValueIndex = nullptr;
    DestroyBlendTreeOutput(searched, heap);
    DestroyAnimationSetBindings(bindings, heap);
}

TEST_F(BlendTreeTest, MissingParameterReadsAsZero)
{
    BlendTreeNodeConstant* first = Inner(kBlendSimple1D, {2, 3}, heap, 1);
    Set1d(*first, {0.0f, 1.0f}, heap);
    BlendTreeNodeConstant* root = Inner(kBlendSimple1D, {1, 4}, heap, 1);
    Set1d(*root, {0.0f, 1.0f}, heap);
    // This node's parameter is not among the values; the scratch still holds
    // the first node's weights when it is reached.
    BlendTreeNodeConstant* unknown = Inner(kBlendSimple1D, {5, 6}, heap, 77);
    Set1d(*unknown, {0.0f, 1.0f}, heap);
    // The order matters: node 1 is weighted before node 4, so the shared scratch is already in use
    // when the undeclared parameter is met.
    BlendTreeConstant* t = Keep(Tree({root, first, Leaf(0, heap), Leaf(1, heap), unknown, Leaf(2, heap), Leaf(3, heap)}, heap));
    Size(4, t->m_NodeCount);
    Set(1, 0.75f);
    EvaluateBlendTree(*t, *input, *output, *workspace, nullptr, nullptr);
    // At 0.75 the root gives node 1 a weight of 0.25 and node 4 one of 0.75. Node 1 splits its
    // part into 0.0625 and 0.1875. Node 4 reads 0 and passes all 0.75 to clip 2; leftover scratch
    // weights would have split it into 0.1875 and 0.5625.
    const float want[][2] = {{0.0625f, 0}, {0.1875f, 1}, {0.75f, 2}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(output->m_LeafInfoArray[i].m_Weight, want[i][0], 1e-6f) << i;
        EXPECT_EQ(output->m_LeafInfoArray[i].m_ClipIndex, uint32_t(want[i][1])) << i;
    }
    EXPECT_EQ(output->m_LeafInfoArray[3].m_ClipIndex, kBlendTreeNoIndex);
}

// The blob image of a tree holds every array by distance: it evaluates as
// the tree did once the original is gone.
TEST_F(BlendTreeTest, BlobImageEvaluatesLikeTheTree)
{
    // Not handed to Keep, because the test destroys it itself below.
    BlendTreeConstant* t = EveryKindTree(heap);
    Size(9, t->m_NodeCount);
    Set(10, 0.25f);
    Set(11, 0.5f);
    // The three weights total 1.25, so this also runs the root's normalisation: 0.2, 0.4 and 0.4.
    Set(12, 0.5f);
    Set(1, 0.4f);
    Set(2, 0.3f);
    EvaluateBlendTree(*t, *input, *output, *workspace, nullptr, nullptr);
    // Copied out, since the second evaluation writes into the same output.
    std::vector<BlendTreeLeafInfo> before(output->m_LeafInfoArray, output->m_LeafInfoArray + 9);
    size_t size = 0;
    BlendTreeConstant* image = BlobCopy::Copy(*t, heap, size);
    // Destroyed before the image is used, so an array still reached through the original would be
    // read after it was freed.
    DestroyBlendTreeConstant(t, heap);
    EXPECT_EQ(FindBlendTreeConstantFault(*image), nullptr);
    EvaluateBlendTree(*image, *input, *output, *workspace, nullptr, nullptr);
    for (uint32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(output->m_LeafInfoArray[i].m_ClipIndex, before[i].m_ClipIndex) << i;
        EXPECT_EQ(output->m_LeafInfoArray[i].m_Weight, before[i].m_Weight) << i;
    }
    // Makes sure the comparison covered more than three weighted leaves and not mostly empty
    // records.
    EXPECT_NE(before[3].m_ClipIndex, kBlendTreeNoIndex);
    // The image is a single block holding all its arrays, so it is released as one and not through
    // DestroyBlendTreeConstant.
    heap.Deallocate(image);
}
}  // namespace
