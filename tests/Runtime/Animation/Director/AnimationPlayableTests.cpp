// The animation playable base, the mixers and the layer mixer on real
// graphs over clips built from curves.
#include <gtest/gtest.h>

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"

using namespace animplaytest;

namespace
{
AnimationClipPlayable* ClipAt(Rig& rig, AnimationClip* clip, double time)
{
    AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
    p->SetClip(clip);
    p->SetTime(time);
    return p;
}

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
    pass->SetInputCount(2);
    pass->SetOutputCount(2);
    ASSERT_TRUE(Connect(left, 0, pass, 0));
    ASSERT_TRUE(Connect(right, 0, pass, 1));
    // The mixer reads the pass-through's output port 1, so it sees input 1.
    ASSERT_TRUE(Connect(pass, 1, mixer, -1));
    EXPECT_EQ(FindAnimationInput(*mixer, 0), right);
    EXPECT_EQ(FindAnimationInput(*mixer, 1), nullptr);
    EXPECT_TRUE(mixer->HasTopologyDirtyFlag()) << "a public connect makes the animator rebuild";
    mixer->InitializePose(rig.constant, nullptr);
    EXPECT_FALSE(mixer->IsTopologyDirty());

    // Private wiring leaves the topology clean; a disconnected output does not.
    AnimationMixerPlayable* owner = CreateAnimationPlayable<AnimationMixerPlayable>(g);
    AnimationClipPlayable* inner = CreateAnimationPlayable<AnimationClipPlayable>(g);
    owner->SetInputCount(1);
    ASSERT_TRUE(ConnectInternal(inner, owner, 0, 0));
    EXPECT_FALSE(owner->IsTopologyDirty());
    inner->DisconnectOutput(0);
    EXPECT_TRUE(inner->HasTopologyDirtyFlag());

    // The evaluation root is found along single-output chains only.
    AnimationClipPlayable* chained = CreateAnimationPlayable<AnimationClipPlayable>(g);
    ASSERT_TRUE(Connect(chained, 0, mixer, -1));
    MarkNeedsAllocation(*chained);
    EXPECT_TRUE(chained->NeedsAllocation());
    EXPECT_TRUE(mixer->IsSubtreeDirty());
    mixer->SetSubtreeDirty(false);
    AnimationClipPlayable* forked = CreateAnimationPlayable<AnimationClipPlayable>(g);
    forked->SetOutputCount(2);
    ASSERT_TRUE(Connect(forked, 0, mixer, -1));
    EXPECT_EQ(FindEvaluationRoot(*forked, kAnimationPlayableKind), nullptr);
    MarkNeedsAllocation(*forked);
    EXPECT_TRUE(forked->NeedsAllocation());
    EXPECT_FALSE(mixer->IsSubtreeDirty());

    // A second allocation without a free keeps the first memory.
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(g);
    pose->AllocateMemory(rig.constant);
    AnimationNodeResult* first = pose->GetPose();
    ASSERT_NE(first, nullptr);
    pose->AllocateMemory(rig.constant);
    EXPECT_EQ(pose->GetPose(), first);
    pose->DeallocateMemory();
    EXPECT_EQ(pose->GetPose(), nullptr);
    EXPECT_FALSE(pose->IsMemoryAllocated());
}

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
        a->SetWriteDefaultValues(false);
        ASSERT_TRUE(Connect(a, 0, mixer, -1));
        mixer->SetInputWeight(0, c.weight);
        rig.FillResult(-7.0f);
        rig.Evaluate(*mixer);
        EXPECT_NEAR(rig.Float(0), c.expected, 1e-4f) << c.weight;
        EXPECT_TRUE(rig.FloatWritten(0)) << c.weight;
        EXPECT_FALSE(rig.FloatWritten(1)) << "the clip does not animate f1, weight " << c.weight;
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
    AnimationClipPlayable* b = ClipAt(rig, rig.MakeClip({{0, {8.0f, 8.0f}}}, 1.0f), 0.5);
    ASSERT_TRUE(Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Connect(b, 0, mixer, -1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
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
    ASSERT_TRUE(Connect(ClipAt(rig, base, 0.5), 0, layers, -1));
    ASSERT_TRUE(Connect(ClipAt(rig, over, 0.5), 0, layers, -1));
    ASSERT_EQ(layers->GetLayerCount(), 2);
    layers->SetInputWeight(1, 0.0f);
    rig.Evaluate(*layers);
    EXPECT_NEAR(rig.Float(0), 0.5f, 1e-5f);
    dynamic_array<AnimationEventRecord> events(kMemTempAlloc);
    layers->CollectAnimationEvents(events, 1.0f);
    EXPECT_EQ(EventClipNames(events, base), std::vector<std::string>{"a"});

    layers->SetInputWeight(1, 0.5f);
    rig.Evaluate(*layers);
    EXPECT_NEAR(rig.Float(0), 0.5f * 0.5f + 0.5f * 9.0f, 1e-4f) << "override over the base";
    events.clear();
    layers->CollectAnimationEvents(events, 1.0f);
    EXPECT_EQ(EventClipNames(events, base), (std::vector<std::string>{"a", "other"}));
    EXPECT_FLOAT_EQ(events[1].weight, 0.5f);
}

TEST(AnimationLayerMixer, SkeletonMasksLimitTheValuesALayerTouches)
{
    struct Case
    {
        const char* name;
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
    alone->SetLayerAdditive(0, true);
    rig.Evaluate(*alone);
    EXPECT_NEAR(rig.Float(0), 100.0f + 2.0f, 1e-4f);
}
