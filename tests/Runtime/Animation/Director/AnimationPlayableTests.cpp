// The animation playable base, the mixers and the layer mixer on real
// graphs over clips built from curves.
#include <gtest/gtest.h>

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestRig.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"
#include "tests/Runtime/Animation/kinema/BlendTreeTestSupport.h"

using namespace animplaytest;

namespace
{
// The playable goes into the rig's graph with its clip and local time set, and is returned
// unconnected. Its other settings stay as created, so a test changes default writing, IK flags or
// delay afterwards. At time 0.5 a one-second clip running from 0 to 1 samples as 0.5, the input
// value behind many of the sums below.
AnimationClipPlayable* ClipAt(Rig& rig, AnimationClip* clip, double time)
{
    AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
    p->SetClip(clip);
    p->SetTime(time);
    return p;
}

// Turns each record into "a" for the given clip and "other" for anything else, keeping the order
// of collection. One vector comparison then checks the number of events, their order and their
// source.
std::vector<std::string> EventClipNames(const dynamic_array<AnimationEventRecord>& events, AnimationClip* a)
{
    std::vector<std::string> names;
    for (const AnimationEventRecord& e : events)
        names.push_back(e.clip == a ? "a" : "other");
    return names;
}
}  // namespace

TEST(AnimationPlayableBase, WalksLookThroughOtherKindsAndFlagsFollowTheOperations)
{
    Rig rig(1, 0);
    PlayableGraph& g = *rig.graph;
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(g);
    AnimationClipPlayable* left = CreateAnimationPlayable<AnimationClipPlayable>(g);
    AnimationClipPlayable* right = CreateAnimationPlayable<AnimationClipPlayable>(g);
    PassPlayable* pass = ZERUZ_NEW(PassPlayable, kMemDirector);
    g.AddPlayable(pass);
    // The ports are made before the connects below because those name ports 0 and 1 outright. A
    // connect with -1, as on the mixer, appends a port instead.
    pass->SetInputCount(2);
    pass->SetOutputCount(2);
    ASSERT_TRUE(Connect(left, 0, pass, 0));
    ASSERT_TRUE(Connect(right, 0, pass, 1));
    // The mixer reads the pass-through's output port 1, so it sees input 1.
    ASSERT_TRUE(Connect(pass, 1, mixer, -1));
    // Both clips hang on the pass-through, so getting the right one back shows that the walk
    // carries the output port number across the foreign node and does not settle for its first
    // input. The mixer has a single input, hence null for index 1.
    EXPECT_EQ(FindAnimationInput(*mixer, 0), right);
    EXPECT_EQ(FindAnimationInput(*mixer, 1), nullptr);
    EXPECT_TRUE(mixer->HasTopologyDirtyFlag()) << "a public connect makes the animator rebuild";
    // The flag raised by the public connect stays up until InitializePose takes it down.
    mixer->InitializePose(rig.constant, nullptr);
    EXPECT_FALSE(mixer->IsTopologyDirty());

    // Private wiring leaves the topology clean; a disconnected output does not.
    AnimationMixerPlayable* owner = CreateAnimationPlayable<AnimationMixerPlayable>(g);
    AnimationClipPlayable* inner = CreateAnimationPlayable<AnimationClipPlayable>(g);
    // Neither resizing the inputs nor ConnectInternal may raise the topology flag, which is why
    // the check comes after both.
    owner->SetInputCount(1);
    ASSERT_TRUE(ConnectInternal(inner, owner, 0, 0));
    EXPECT_FALSE(owner->IsTopologyDirty());
    inner->DisconnectOutput(0);
    EXPECT_TRUE(inner->HasTopologyDirtyFlag());

    // The evaluation root is found along single-output chains only.
    AnimationClipPlayable* chained = CreateAnimationPlayable<AnimationClipPlayable>(g);
    ASSERT_TRUE(Connect(chained, 0, mixer, -1));
    // The playable itself is flagged for allocation, while the subtree flag lands on the root at
    // the end of its output chain. That is the mixer here, as it has no output connected.
    MarkNeedsAllocation(*chained);
    EXPECT_TRUE(chained->NeedsAllocation());
    EXPECT_TRUE(mixer->IsSubtreeDirty());
    // Dropped by hand so that the forked case starts from a clean root. Without this the last
    // check of the block would still see the mark left by the chained clip.
    mixer->SetSubtreeDirty(false);
    AnimationClipPlayable* forked = CreateAnimationPlayable<AnimationClipPlayable>(g);
    // Two output ports are enough to end the walk, even with just port 0 connected. No root is
    // found, so marking the forked clip flags the clip alone and leaves the mixer's subtree flag
    // down.
    forked->SetOutputCount(2);
    ASSERT_TRUE(Connect(forked, 0, mixer, -1));
    EXPECT_EQ(FindEvaluationRoot(*forked, kAnimationPlayableKind), nullptr);
    MarkNeedsAllocation(*forked);
    EXPECT_TRUE(forked->NeedsAllocation());
    EXPECT_FALSE(mixer->IsSubtreeDirty());

    // A second allocation without a free keeps the first memory.
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(g);
    pose->AllocateMemory(rig.constant);
    // The address is kept because a second allocation would leave the contents looking alike;
    // comparing pointers shows that no new block was taken.
    AnimationNodeResult* first = pose->GetPose();
    ASSERT_NE(first, nullptr);
    pose->AllocateMemory(rig.constant);
    EXPECT_EQ(pose->GetPose(), first);
    pose->DeallocateMemory();
    EXPECT_EQ(pose->GetPose(), nullptr);
    EXPECT_FALSE(pose->IsMemoryAllocated());
}

// One input at value 0.5 and weight w should give w * 0.5 + (1 - w) * 100, where 100 is the rig's
// default for f0. At 0.999 that is 0.4995 + 0.1 = 0.5995, and at 0.5 it is 0.25 + 50 = 50.25. The
// row just below 1 pins the point where the pass-through ends.
TEST(AnimationMixer, FullWeightPassesThroughAndLessFillsFromTheDefaults)
{
    struct Case
    {
        float weight;
        float expected;
    } cases[] = {
        {1.0f, 0.5f},
        {0.999f, 0.999f * 0.5f + 0.001f * 100.0f},
        {0.5f, 0.5f * 0.5f + 0.5f * 100.0f},
    };
    for (const Case& c : cases)
    {
        Rig rig(2, 0);
        AnimationClip* clip = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f);
        AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(*rig.graph);
        AnimationClipPlayable* a = ClipAt(rig, clip, 0.5);
        // With the clip's own default writing off, the share of 100 in f0 can come from the mixer
        // alone, and f1, which the clip does not animate, has to stay unwritten.
        a->SetWriteDefaultValues(false);
        ASSERT_TRUE(Connect(a, 0, mixer, -1));
        mixer->SetInputWeight(0, c.weight);
        // A marker that neither the clip nor the defaults can produce, so a slot nobody touched is
        // recognisable after the evaluation.
        rig.FillResult(-7.0f);
        rig.Evaluate(*mixer);
        EXPECT_NEAR(rig.Float(0), c.expected, 1e-4f) << c.weight;
        EXPECT_TRUE(rig.FloatWritten(0)) << c.weight;
        EXPECT_FALSE(rig.FloatWritten(1)) << "the clip does not animate f1, weight " << c.weight;
        // The value of f1 is checked for the pass-through row alone; for the blended rows the test
        // relies on the written flag and says nothing about the number left in the slot.
        if (c.weight == 1.0f)
        {
            EXPECT_EQ(rig.Float(1), -7.0f) << "a pass-through fills nothing in";
        }
    }
}

TEST(AnimationMixer, DelayedInputsAreIgnored)
{
    Rig rig(1, 0);
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(*rig.graph);
    AnimationClipPlayable* a = ClipAt(rig, rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f), 0.5);
    // A constant 8 makes the second input easy to tell from the default: with it the sum is 0.25 +
    // 4 = 4.25, without it 0.25 + 50 = 50.25.
    AnimationClipPlayable* b = ClipAt(rig, rig.MakeClip({{0, {8.0f, 8.0f}}}, 1.0f), 0.5);
    ASSERT_TRUE(Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Connect(b, 0, mixer, -1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
    // The delayed input keeps its weight of 0.5, and that weight is not handed to the other input.
    // If it were, the result would be 0.5, the first clip's own value.
    b->SetDelay(1.0);
    rig.Evaluate(*mixer);
    EXPECT_NEAR(rig.Float(0), 0.5f * 0.5f + 0.5f * 100.0f, 1e-4f) << "the delayed half comes from the default";
    b->SetDelay(0.0);
    rig.Evaluate(*mixer);
    EXPECT_NEAR(rig.Float(0), 0.5f * 0.5f + 0.5f * 8.0f, 1e-4f);
}

TEST(AnimationLayerMixer, ALayerOfWeightZeroIsSkippedEventsIncluded)
{
    Rig rig(1, 0);
    AnimationClip* base = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f);
    AnimationClip* over = rig.MakeClip({{0, {9.0f, 9.0f}}}, 1.0f);
    rig.AddEvent(base, 0.75f, "Base");
    rig.AddEvent(over, 0.75f, "Over");
    AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(*rig.graph);
    // The order of the connects is the order of the layers: the base becomes layer 0 and the clip
    // connected next becomes layer 1, blended over it.
    ASSERT_TRUE(Connect(ClipAt(rig, base, 0.5), 0, layers, -1));
    ASSERT_TRUE(Connect(ClipAt(rig, over, 0.5), 0, layers, -1));
    ASSERT_EQ(layers->GetLayerCount(), 2);
    // At full weight the upper layer would replace the base's 0.5 with 9. At zero it must leave
    // both the value and the list of events as if it were not connected.
    layers->SetInputWeight(1, 0.0f);
    rig.Evaluate(*layers);
    EXPECT_NEAR(rig.Float(0), 0.5f, 1e-5f);
    dynamic_array<AnimationEventRecord> events(kMemTempAlloc);
    layers->CollectAnimationEvents(events, 1.0f);
    EXPECT_EQ(EventClipNames(events, base), std::vector<std::string>{"a"});

    layers->SetInputWeight(1, 0.5f);
    rig.Evaluate(*layers);
    EXPECT_NEAR(rig.Float(0), 0.5f * 0.5f + 0.5f * 9.0f, 1e-4f) << "override over the base";
    // The list is emptied first so that the comparison sees the second collection alone. The
    // base's event is expected ahead of the upper layer's, following the layer order.
    events.clear();
    layers->CollectAnimationEvents(events, 1.0f);
    EXPECT_EQ(EventClipNames(events, base), (std::vector<std::string>{"a", "other"}));
    // The weight of 1 passed to the collection is scaled by the layer's input weight of 0.5. Index
    // 1 is the upper layer's event.
    EXPECT_FLOAT_EQ(events[1].weight, 0.5f);
}

// The base clip holds the positions at 1 and 2, the upper one at 5 and 6, so each expected number
// names the layer it came from. A path missing from a mask counts like one of weight zero: the
// mask that lists p1 alone gives 1 for p0 and 6 for p1.
TEST(AnimationLayerMixer, SkeletonMasksLimitTheValuesALayerTouches)
{
    struct Case
    {
        const char* name;
        // An empty list stands for a layer without a mask and is turned into a null pointer below,
        // not into a mask of no elements.
        std::vector<AnimationSkeletonMaskElement> elements;
        float p0;
        float p1;
    } cases[] = {
        {"no mask", {}, 5.0f, 6.0f},
        {"only zero weights", {{RigPathHash("p0"), 0.0f}}, 1.0f, 2.0f},
        {"the other path", {{RigPathHash("p1"), 1.0f}}, 1.0f, 6.0f},
        {"this path", {{RigPathHash("p0"), 1.0f}}, 5.0f, 2.0f},
    };
    for (Case& c : cases)
    {
        Rig rig(1, 2);
        AnimationClip* base = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f, false, {{0, {1.0f, 1.0f}}, {1, {2.0f, 2.0f}}});
        AnimationClip* over = rig.MakeClip({{0, {9.0f, 9.0f}}}, 1.0f, false, {{0, {5.0f, 5.0f}}, {1, {6.0f, 6.0f}}});
        AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(*rig.graph);
        ASSERT_TRUE(Connect(ClipAt(rig, base, 0.5), 0, layers, -1));
        ASSERT_TRUE(Connect(ClipAt(rig, over, 0.5), 0, layers, -1));
        AnimationSkeletonMask mask;
        mask.count = uint32_t(c.elements.size());
        // The mask points straight into the row's vector instead of copying it, so the row has to
        // outlive the mask. Rows are therefore taken by reference in the loop.
        mask.elements = c.elements.data();
        layers->SetLayerMasks(1, FullAnimationBodyMask(), c.elements.empty() ? nullptr : &mask);
        rig.Evaluate(*layers);
        EXPECT_NEAR(rig.PositionX(0), c.p0, 1e-5f) << c.name;
        EXPECT_NEAR(rig.PositionX(1), c.p1, 1e-5f) << c.name;
        EXPECT_NEAR(rig.Float(0), 9.0f, 1e-5f) << c.name << ": float bindings are never masked";
    }
}

TEST(AnimationLayerMixer, AdditiveLayersAddTheirChangeSinceTheClipStart)
{
    Rig rig(1, 0);
    AnimationClip* base = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f);
    // The clip starts at 1 and not at 0, so adding its change differs from adding its value: at
    // half weight the change gives 0.5 + 1 = 1.5, whereas the plain value of 3 would give 2.
    AnimationClip* added = rig.MakeClip({{0, {1.0f, 5.0f}}}, 1.0f);
    AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(*rig.graph);
    ASSERT_TRUE(Connect(ClipAt(rig, base, 0.5), 0, layers, -1));
    ASSERT_TRUE(Connect(ClipAt(rig, added, 0.5), 0, layers, -1));
    layers->SetLayerAdditive(1, true);
    layers->SetInputWeight(1, 0.5f);
    rig.Evaluate(*layers);
    // 3 at half time, 1 at the start: half of 2 over the base's 0.5.
    EXPECT_NEAR(rig.Float(0), 0.5f + 0.5f * 2.0f, 1e-4f);

    // A lone additive layer goes through the same blend, over the defaults.
    AnimationLayerMixerPlayable* alone = CreateAnimationPlayable<AnimationLayerMixerPlayable>(*rig.graph);
    ASSERT_TRUE(Connect(ClipAt(rig, added, 0.5), 0, alone, -1));
    // No weight is set on this layer. The expected 102 is the default of 100 plus the whole change
    // of 2, so a newly connected layer weighs 1.
    alone->SetLayerAdditive(0, true);
    rig.Evaluate(*alone);
    EXPECT_NEAR(rig.Float(0), 100.0f + 2.0f, 1e-4f);
}

TEST(AnimationBlendTreePlayable, BindsLeavesToClipInputsAndWeightsThem)
{
    Rig rig(1, 0);
    AnimationClip* clips[2] = {rig.MakeClip({{0, {2.0f, 2.0f}}}, 1.0f), rig.MakeClip({{0, {6.0f, 6.0f}}}, 1.0f)};
    AnimationBlendTreePlayable* tree = CreateAnimationPlayable<AnimationBlendTreePlayable>(*rig.graph);
    // The three clip inputs take ports 0 to 2. The pose is then appended as port 3 and weighted
    // zero so that it has no part in the blended value.
    CreateClipInputs(*tree, *rig.graph, 3);
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(*rig.graph);
    ASSERT_TRUE(ConnectInternal(pose, tree, 0, -1));
    tree->SetInputWeight(3, 0.0f);
    ASSERT_EQ(tree->GetInputCount(), 4);
    EXPECT_FALSE(tree->IsTopologyDirty()) << "the tree's own wiring";
    // The third clip input is given a clip before the bind. Finding it empty afterwards proves
    // that the bind cleared it, not that it had been empty all along.
    AnimationClipPlayable* spare = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*tree, 2));
    ASSERT_NE(spare, nullptr);
    spare->SetClip(clips[0]);

    kinema::memory::HeapAllocator heap(kMemAnimation);
    // The child numbers are positions in the node list handed to Tree: the root is node 0 and the
    // two leaves are nodes 1 and 2. The thresholds 0 and 1 set below belong to those children in
    // the same order.
    kinema::BlendTreeNodeConstant* root = blendtreetest::Inner(kinema::kBlendSimple1D, {1, 2}, heap, 1);
    blendtreetest::Set1d(*root, {0.0f, 1.0f}, heap);
    kinema::BlendTreeConstant* constant = blendtreetest::Tree({root, blendtreetest::Leaf(0, heap), blendtreetest::Leaf(1, heap)}, heap);
    AnimationBlendTreeState state;
    state.nameHash = 77;
    state.speed = 2.0f;
    BlendTreeBindClips(*tree, *constant, state, clips, 2);
    EXPECT_EQ(tree->m_BoundClipCount, 2u);
    EXPECT_EQ(spare->GetClip(), nullptr) << "clip inputs past the leaves are emptied";
    AnimationClipPlayable* first = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*tree, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClip(), clips[0]);
    EXPECT_EQ(first->GetStateInfo().nameHash, 77u);

    kinema::ValueArrayConstant* params = kinema::CreateUniformValueArrayConstant(kinema::kFloatType, 1, heap);
    params->m_ValueArray[0].m_ID = 1;
    kinema::ValueArray* values = kinema::CreateValueArray(params, heap);
    // A quarter of the way from threshold 0 to threshold 1 gives the first leaf 0.75 and the
    // second 0.25. Those weights must arrive on the tree's clip inputs.
    values->m_FloatValues[0] = 0.25f;
    kinema::BlendTreeInput* input = kinema::CreateBlendTreeInput(heap);
    input->m_BlendValueConstant = params;
    input->m_BlendValues = values;
    kinema::BlendTreeOutput* output = kinema::CreateBlendTreeOutput(2, heap);
    kinema::BlendTreeWorkspace* workspace = kinema::CreateBlendTreeWorkspace(constant->m_NodeCount, heap);
    BlendTreeApplyWeights(*tree, *constant, *input, *output, *workspace, true, 0.0f);
    EXPECT_FLOAT_EQ(tree->GetInputWeight(0), 0.75f);
    EXPECT_FLOAT_EQ(tree->GetInputWeight(1), 0.25f);
    EXPECT_TRUE(first->GetMirror()) << "a mirrored state mirrors its leaves";
    EXPECT_FLOAT_EQ(first->GetCycleOffset(), 0.5f);
    // The mirror and cycle offset put on by the mirrored state are taken off again, so the
    // evaluation below tests the weights alone: 1.5 + 1.5 = 3.
    first->SetMirror(false);
    first->SetCycleOffset(0.0f);
    rig.Evaluate(*tree);
    EXPECT_NEAR(rig.Float(0), 0.75f * 2.0f + 0.25f * 6.0f, 1e-4f);

    kinema::DestroyBlendTreeWorkspace(workspace, heap);
    kinema::DestroyBlendTreeOutput(output, heap);
    // The input merely refers to the parameter constant and the values, which is why both are
    // destroyed separately, after it and from the same heap.
    kinema::DestroyBlendTreeInput(input, heap);
    kinema::DestroyValueArray(values, heap);
    kinema::DestroyValueArrayConstant(params, heap);
    kinema::DestroyBlendTreeConstant(constant, heap);
}

TEST(AnimationStateMachineMixer, SnapshotsMoveThePoseInputAndBack)
{
    Rig rig(1, 0);
    AnimationStateMachineMixerPlayable* mixer = CreateAnimationPlayable<AnimationStateMachineMixerPlayable>(*rig.graph);
    AnimationMixerPlayable* current = CreateAnimationPlayable<AnimationMixerPlayable>(*rig.graph);
    AnimationMixerPlayable* next = CreateAnimationPlayable<AnimationMixerPlayable>(*rig.graph);
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(*rig.graph);
    // The three ports exist before the wiring because each playable is connected to a fixed one:
    // current on 0, next on 1 and the pose on 2. The snapshot operations move playables between
    // these ports.
    mixer->SetInputCount(3);
    ASSERT_TRUE(ConnectInternal(current, mixer, 0, 0));
    ASSERT_TRUE(ConnectInternal(next, mixer, 0, 1));
    ASSERT_TRUE(ConnectInternal(pose, mixer, 0, 2));
    EXPECT_EQ(GetSnapshotPlayable(*mixer), pose);

    // Entering a snapshot exchanges ports 0 and 2 and leaves port 1 alone: the order current,
    // next, pose becomes pose, next, current. The last argument ends up as the pose's foot IK
    // flag.
    ClearSnapshotIfActive(*mixer, true, true);
    EXPECT_EQ(mixer->m_SnapshotPort, 0);
    EXPECT_EQ(GetStatePlayable(*mixer, true), pose);
    EXPECT_EQ(GetStatePlayable(*mixer, false), next);
    EXPECT_EQ(FindAnimationInput(*mixer, 2), current);
    EXPECT_TRUE(pose->m_FootIK);
    ClearSnapshotIfActive(*mixer, true, false);
    EXPECT_EQ(GetStatePlayable(*mixer, true), pose) << "already in snapshot: nothing changes";

    // Leaving moves every playable: pose, next, current becomes next, current, pose. The
    // interrupting state's tree is thereby the current one, and the tree freed from port 2 becomes
    // the spare for the next state, at weight zero.
    ClearSnapshotIfActive(*mixer, false, false);
    EXPECT_EQ(mixer->m_SnapshotPort, 2);
    EXPECT_EQ(GetStatePlayable(*mixer, true), next);
    EXPECT_EQ(FindAnimationInput(*mixer, 1), current);
    EXPECT_EQ(GetSnapshotPlayable(*mixer), pose);
    EXPECT_FALSE(pose->m_FootIK);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);
    EXPECT_EQ(mixer->GetInputWeight(2), 0.0f);
    EXPECT_FALSE(mixer->IsTopologyDirty()) << "rewiring goes through the private connect";

    // Out of snapshot, clearing promotes the next state's tree to current.
    ClearSnapshot(*mixer);
    // The call found next on port 0 and current on port 1, and exchanged the two.
    EXPECT_EQ(GetStatePlayable(*mixer, true), current);
    EXPECT_EQ(GetStatePlayable(*mixer, false), next);
}

TEST(AnimationClipPlayableValues, RootValuesComeFromTheRootPassAndSurviveTheDefaultFill)
{
    Rig rig(1, 2);
    rig.constant.rootPositionIndex = 0;
    rig.constant.hasRootMotion = true;
    AnimationClip* clip = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f, false, {{0, {0.0f, 4.0f}}});
    AnimationClipPlayable* p = ClipAt(rig, clip, 0.5);
    // The passes are called directly here and not through the rig's Evaluate, so the playable's
    // memory has to be built by hand before the first of them.
    RebuildAnimationPlayableMemory(*p, rig.constant);
    rig.FillResult(-7.0f);
    // Left at its defaults, the input asks for no generic values. The root pass then writes the
    // root position, 2 at half of the way from 0 to 4, and leaves f0 on the marker.
    AnimationEvaluationInput rootOnly;
    AnimationEvaluationOutput output;
    output.result = rig.result;
    p->EvaluateRootPass(rig.constant, rootOnly, output);
    EXPECT_TRUE(rig.PositionWritten(0));
    EXPECT_NEAR(rig.PositionX(0), 2.0f, 1e-5f);
    EXPECT_FALSE(rig.FloatWritten(0)) << "generic values were not asked for";
    EXPECT_EQ(rig.Float(0), -7.0f);

    // Runs on the same result as the root pass and must come second. Its default fill gives
    // position 1 the value 101 but has to spare position 0, which would otherwise fall back from 2
    // to 100.
    p->EvaluatePosePass(rig.constant, rootOnly, output);
    EXPECT_NEAR(rig.Float(0), 0.5f, 1e-5f);
    EXPECT_EQ(rig.PositionX(1), 101.0f) << "unanimated values take the defaults";
    EXPECT_NEAR(rig.PositionX(0), 2.0f, 1e-5f) << "the root keeps its root-pass value";
}

TEST(AnimationMixer, AdditiveInputsGetNoDefaultFill)
{
    Rig rig(1, 0);
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(*rig.graph);
    // The clip runs from 1 to 3, so its change at half time is 1 and half of that is 0.5. Filling
    // the missing half weight from the defaults would add another 50.
    AnimationClipPlayable* a = ClipAt(rig, rig.MakeClip({{0, {1.0f, 3.0f}}}, 1.0f), 0.5);
    ASSERT_TRUE(Connect(a, 0, mixer, -1));
    mixer->SetInputWeight(0, 0.5f);
    AnimationEvaluationInput additive;
    additive.evaluateValues = true;
    additive.additive = true;
    rig.Evaluate(*mixer, &additive);
    // 2 at half time less 1 at the start, at half weight and nothing more.
    EXPECT_NEAR(rig.Float(0), 0.5f * 1.0f, 1e-5f);
}

TEST(AnimationPosePlayable, OutputsTheCapturedPoseOrTheDefaults)
{
    Rig rig(2, 0);
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(*rig.graph);
    pose->AllocateMemory(rig.constant);
    rig.FillResult(3.0f);
    // The request works once: InitializePose copies the result it is given and takes the request
    // down, so a later call captures nothing unless asked again.
    pose->m_CaptureRequested = true;
    pose->InitializePose(rig.constant, rig.result);
    EXPECT_FALSE(pose->m_CaptureRequested);
    // Overwriting the rig's result shows that the pose holds a copy of its own; a mere reference
    // to the result would now read -1.
    rig.FillResult(-1.0f);
    rig.Evaluate(*pose);
    EXPECT_EQ(rig.Float(0), 3.0f);
    EXPECT_EQ(rig.Float(1), 3.0f);

    // Switching to the defaults hides the captured values without discarding them. Once the switch
    // is off again below, the 3 comes back.
    pose->m_UseDefaults = true;
    rig.Evaluate(*pose);
    EXPECT_EQ(rig.Float(0), 100.0f);
    EXPECT_EQ(rig.Float(1), 101.0f);

    // Without a request nothing is captured.
    rig.FillResult(9.0f);
    pose->InitializePose(rig.constant, rig.result);
    pose->m_UseDefaults = false;
    rig.Evaluate(*pose);
    EXPECT_EQ(rig.Float(0), 3.0f);
}

TEST(AnimationLayerMixer, ALoneLayerIsPassedThroughItsSkeletonMask)
{
    Rig rig(1, 1);
    AnimationClip* clip = rig.MakeClip({{0, {4.0f, 4.0f}}}, 1.0f, false, {{0, {5.0f, 5.0f}}});
    AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(*rig.graph);
    ASSERT_TRUE(Connect(ClipAt(rig, clip, 0.5), 0, layers, -1));
    rig.Evaluate(*layers);
    EXPECT_TRUE(rig.PositionWritten(0));
    EXPECT_NEAR(rig.PositionX(0), 5.0f, 1e-5f);

    // The mask names a path the rig does not have, so the rig's one position is missing from it.
    // With no layer underneath to supply a value, the position ends up unwritten, while the float
    // still passes.
    std::vector<AnimationSkeletonMaskElement> elements = {{RigPathHash("elsewhere"), 1.0f}};
    AnimationSkeletonMask mask;
    mask.count = 1;
    mask.elements = elements.data();
    layers->SetLayerMasks(0, FullAnimationBodyMask(), &mask);
    // A changed mask has to reach the layer's prepared memory before the next evaluation. The test
    // accepts either flag as the sign that this work is pending.
    EXPECT_TRUE(layers->IsSubtreeDirty() || layers->NeedsAllocation());
    rig.Evaluate(*layers);
    EXPECT_FALSE(rig.PositionWritten(0)) << "the mask removes the position";
    EXPECT_TRUE(rig.FloatWritten(0));
    EXPECT_NEAR(rig.Float(0), 4.0f, 1e-5f);
}

TEST(AnimationMixer, HumanoidRigsCarryTheInputsIKFlagsThroughMixersAndLayers)
{
    Rig rig(1, 0, true);
    AnimationClip* clip = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f);
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(*rig.graph);
    AnimationClipPlayable* a = ClipAt(rig, clip, 0.5);
    AnimationClipPlayable* b = ClipAt(rig, clip, 0.25);
    a->SetApplyFootIK(false);
    b->SetApplyFootIK(false);
    // One input with a flag is enough to raise it for the blend. Playable IK comes from this clip
    // alone, and foot IK appears at the end once the other clip has it.
    b->SetApplyPlayableIK(true);
    ASSERT_TRUE(Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Connect(b, 0, mixer, -1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
    AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(*rig.graph);
    ASSERT_TRUE(Connect(mixer, 0, layers, -1));
    ASSERT_TRUE(Connect(ClipAt(rig, clip, 0.0), 0, layers, -1));
    // This layer's clip keeps its IK flags as created. At weight zero neither they nor its value
    // count, so what reaches the result is the mixer's: 0.25 + 0.125 = 0.375.
    layers->SetInputWeight(1, 0.0f);
    AnimationEvaluationInput input;
    input.evaluateValues = true;
    input.evaluateHumanoid = true;
    rig.Evaluate(*layers, &input);
    EXPECT_FALSE(rig.footIK);
    EXPECT_TRUE(rig.playableIK);
    EXPECT_NEAR(rig.Float(0), 0.5f * 0.5f + 0.5f * 0.25f, 1e-5f);
    EXPECT_FALSE(rig.result->m_HumanPoseWritten) << "no clip drives muscles";

    a->SetApplyFootIK(true);
    rig.Evaluate(*layers, &input);
    EXPECT_TRUE(rig.footIK);
}
