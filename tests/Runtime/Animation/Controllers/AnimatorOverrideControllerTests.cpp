/*
 * Checks an override controller against a small base controller that the fixture compiles, fills
 * with clips and wakes. The helpers wire objects together by raw instance ID, so a base or a clip
 * that does not resolve is set up the same way as a real one. The first three tests wake the
 * override and then read its clips, links, animation set and notifications. The last one never
 * wakes it and only passes its stored fields through a writer, a type tree and two readers. Each
 * test destroys the objects it produced, while the fixture releases the base and its clips.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tests/Runtime/Animation/Controllers/AnimationSetTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
// A base controller of three states over "idle", "walk" and "run", each a
// clip object with one float curve.
struct OverrideTestBase
{
    // Owned by the fixture. A test that destroys the controller early sets this to null so that
    // the destructor skips it.
    AnimatorController* controller = nullptr;
    AnimationClip* idle = nullptr;
    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;

    // Compiles the description into the controller, then fills the name table and the clip list,
    // and wakes the controller last, because the animation set is built from that list on load.
    OverrideTestBase()
    {
        using namespace databuilder;
        ControllerDescription d;
        d.parameters = {{"Speed", kControllerFloat, 0.0f, 0, false}};
        ControllerStateMachine sm;
        sm.name = "Base";
        ControllerState idleState, moveState;
        idleState.name = "Idle";
        idleState.clip = "idle";
        moveState.name = "Move";
        moveState.blendParameter = "Speed";
        // This state blends two clips, so the two states together refer to three.
        moveState.blendChildren = {{"walk", 0.0f, 1.0f}, {"run", 1.0f, 1.0f}};
        sm.states = {idleState, moveState};
        d.stateMachines = {sm};
        ControllerLayer layer;
        layer.name = "Base Layer";
        layer.weight = 1.0f;
        d.layers = {layer};
        // The controller has to exist before the compile step, which places the compiled constant
        // in the controller's own allocator.
        controller = ProduceSetTestObject<AnimatorController>();
        CompiledController compiled = CompileController(d, controller->GetAllocator());
        controller->SetController(compiled.constant, 4096);
        for (const auto& entry : compiled.tos)
            controller->GetTOS()[entry.first] = core::string(entry.second.c_str());
        // The clip list takes the order of compiled.clips. The first test expects walk at index 1,
        // so that order matters.
        for (const std::string& name : compiled.clips)
        {
            // Any name other than "idle" and "walk" lands in run, so a fourth clip in the
            // description would overwrite that pointer.
            AnimationClip* clip = OverrideTestClip(name.c_str());
            (name == "idle" ? idle : name == "walk" ? walk : run) = clip;
            controller->GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>{clip->GetInstanceID()});
        }
        controller->AwakeFromLoad(0);
    }
    ~OverrideTestBase()
    {
        if (controller != nullptr)
            DestroySingleObject(controller);
        for (AnimationClip* clip : {idle, walk, run})
            DestroySingleObject(clip);
    }

    // Makes a clip whose single curve rises from 0 to 1 over one second and is bound under the
    // clip's own name. Different names give different bindings, which the binding counts in the
    // tests rely on. The runtime clip is built last because it is made from the curves added
    // before it.
    static AnimationClip* OverrideTestClip(const char* name)
    {
        AnimationClip* clip = ProduceSetTestObject<AnimationClip>();
        clip->SetName(name);
        Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        AnimationCurve curve;
        curve.Assign(keys, 2);
        clip->AddFloatCurve(curve, name, TypeOf<NamedObject>(), "m_Value");
        clip->BuildRuntimeClip();
        return clip;
    }
};

// Compares by raw ID without resolving the pointers, so an entry that names no object can still be
// checked.
std::vector<int32_t> OverrideTestIDs(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    std::vector<int32_t> ids;
    for (const PPtr<AnimationClip>& c : clips)
        ids.push_back(c.m_InstanceID);
    return ids;
}

// Returns the override before it is woken, so a caller can still change the base ID, as the cycle
// case does. The caller calls AwakeFromLoad and destroys the object.
AnimatorOverrideController* OverrideTestNew(int32_t base, std::vector<AnimationClipOverride> pairs)
{
    AnimatorOverrideController* o = ProduceSetTestObject<AnimatorOverrideController>();
    o->GetBaseController().m_InstanceID = base;
    for (const AnimationClipOverride& p : pairs)
        o->GetClipsForWrite().push_back(p);
    return o;
}

AnimationClipOverride OverrideTestPair(int32_t original, int32_t replacement)
{
    AnimationClipOverride p;
    p.m_OriginalClip.m_InstanceID = original;
    p.m_OverrideClip.m_InstanceID = replacement;
    return p;
}
}  // namespace

TEST(AnimatorOverrideController, PairsReplaceClipsAndTheFirstPairOfAnOriginalCounts)
{
    OverrideTestBase base;
    AnimationClip* sprint = OverrideTestBase::OverrideTestClip("sprint");
    AnimationClip* jog = OverrideTestBase::OverrideTestClip("jog");
    const int32_t gone = 987654;
    // The base built its own set on load, one entry per clip in list order.
    const AnimationSet* own = base.controller->GetAnimationSet();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->ClipCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(own->Clip(i).m_Clip->GetInstanceID(), base.controller->GetAnimationClips()[i].m_InstanceID);
    EXPECT_EQ(own->m_FloatBindingCount, 3u);
    // The base plays walk twice.
    base.controller->GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>{base.walk->GetInstanceID()});
    // Walk has two pairs: sprint comes first and must win, and jog must stay unused. The pair for
    // run names an ID that no object should have.
    AnimatorOverrideController* o = OverrideTestNew(base.controller->GetInstanceID(),
        {OverrideTestPair(base.walk->GetInstanceID(), sprint->GetInstanceID()), OverrideTestPair(base.walk->GetInstanceID(), jog->GetInstanceID()),
         OverrideTestPair(base.run->GetInstanceID(), gone)});
    o->AwakeFromLoad(0);

    const int32_t idle = base.idle->GetInstanceID(), walk = base.walk->GetInstanceID(), run = base.run->GetInstanceID();
    // The expected list is derived from the base's own: idle, walk, run, walk becomes idle,
    // sprint, run, sprint.
    std::vector<int32_t> played;
    for (const PPtr<AnimationClip>& c : base.controller->GetAnimationClips())
        played.push_back(c.m_InstanceID == walk ? sprint->GetInstanceID() : c.m_InstanceID);
    // The run override does not resolve: the original plays.
    EXPECT_EQ(OverrideTestIDs(o->GetAnimationClips()), played);
    EXPECT_EQ(std::count(played.begin(), played.end(), sprint->GetInstanceID()), 2);

    // Links: each original once, ascending, to its first pair's override.
    std::vector<std::pair<int32_t, int32_t>> originals = {{idle, 0}, {walk, sprint->GetInstanceID()}, {run, gone}};
    // Instance IDs are handed out at run time, so the expected order has to be sorted here. Idle
    // has no pair and links 0, while run keeps the raw ID that does not resolve.
    std::sort(originals.begin(), originals.end());
    std::vector<int32_t> linked;
    for (const auto& entry : originals)
        linked.push_back(entry.second);
    EXPECT_EQ(OverrideTestIDs(o->GetClipsToLink()), linked);
    // Sprint is played twice but linked once. The other two links are 0 and an unresolved ID, so
    // neither adds an entry.
    EXPECT_EQ(o->GetClipUserList().entries.size(), 1u);
    EXPECT_EQ(sprint->GetUserList().entries.size(), 1u);
    EXPECT_EQ(jog->GetUserList().entries.size(), 0u);

    // The set binds the clips the override plays.
    const AnimationSet* set = o->GetAnimationSet();
    ASSERT_NE(set, nullptr);
    // There is one entry per position in the played list, not one per distinct clip.
    ASSERT_EQ(set->ClipCount(), 4u);
    EXPECT_EQ(set->Clip(1).m_Clip, sprint);
    EXPECT_EQ(set->Clip(3).m_Clip, sprint);
    // Idle, sprint and run bind one float each, and the second sprint adds no binding, so four
    // clips still give 3.
    EXPECT_EQ(set->m_FloatBindingCount, 3u);

    // Everything else is the base's.
    EXPECT_EQ(o->GetControllerConstant(), base.controller->GetControllerConstant());
    EXPECT_EQ(o->StringFromID(databuilder::ControllerNameID("Base.Move")), "Base.Move");
    EXPECT_EQ(o->GetMultiThreadedStateMachine(), base.controller->GetMultiThreadedStateMachine());
    // Comparing addresses shows that the override hands out the base's own container and not a
    // copy.
    EXPECT_EQ(&o->GetStateMachineBehaviours(), &base.controller->GetStateMachineBehaviours());
    // With a live base the pair list stays whole, including the duplicate and the pair that does
    // not resolve.
    EXPECT_EQ(o->GetOverrideClipPairs()->size(), 3u);
    DestroySingleObject(o);
    DestroySingleObject(sprint);
    DestroySingleObject(jog);
}

TEST(AnimatorOverrideController, WithoutABaseEveryAnswerIsNeutralAndThePairsGo)
{
    // The pairs of the first two overrides name real clips, so they are dropped for want of a
    // usable base and not for want of clips.
    OverrideTestBase base;
    AnimatorOverrideController* missing = OverrideTestNew(55555, {OverrideTestPair(base.walk->GetInstanceID(), base.run->GetInstanceID())});
    AnimatorOverrideController* self = OverrideTestNew(0, {OverrideTestPair(base.walk->GetInstanceID(), base.run->GetInstanceID())});
    // An object's own ID is known only once it exists, so the base starts as 0 and is set
    // afterwards.
    self->GetBaseController().m_InstanceID = self->GetInstanceID();
    // Two overrides that name each other.
    AnimatorOverrideController* first = OverrideTestNew(0, {OverrideTestPair(1, 2)});
    AnimatorOverrideController* second = OverrideTestNew(first->GetInstanceID(), {OverrideTestPair(1, 2)});
    first->GetBaseController().m_InstanceID = second->GetInstanceID();
    for (AnimatorOverrideController* o : {missing, self, first, second})
    {
        o->AwakeFromLoad(0);
        EXPECT_TRUE(o->GetOverrideClipPairs()->empty());
        EXPECT_EQ(o->GetAnimationSet(), nullptr);
        EXPECT_EQ(o->GetControllerConstant(), nullptr);
        EXPECT_TRUE(o->GetAnimationClips().empty());
        EXPECT_TRUE(o->GetClipsToLink().empty());
        EXPECT_EQ(o->StringFromID(databuilder::ControllerNameID("Base.Move")), "");
        EXPECT_TRUE(o->GetStateMachineBehaviours().empty());
        EXPECT_TRUE(o->GetBehaviourDescription().m_StateMachineBehaviourRanges.empty());
        EXPECT_FALSE(o->GetMultiThreadedStateMachine());
    }
    // Destruction waits for a second loop. Destroying first inside the loop above would leave
    // second with a missing base, and the cycle would no longer be tested there.
    for (AnimatorOverrideController* o : {missing, self, first, second})
        DestroySingleObject(o);
}

TEST(AnimatorOverrideController, ChangesOfTheBaseAndItsClipsReachTheAnimators)
{
    OverrideTestBase base;
    AnimationClip* sprint = OverrideTestBase::OverrideTestClip("sprint");
    AnimatorOverrideController* o = OverrideTestNew(base.controller->GetInstanceID(), {OverrideTestPair(base.walk->GetInstanceID(), sprint->GetInstanceID())});
    SetTestUser* animator = ProduceSetTestObject<SetTestUser>();
    // Linked before the override wakes, so the notification sent by waking is counted as the
    // first.
    LinkSingle(o->GetUserList(), animator->link);
    o->AwakeFromLoad(0);
    EXPECT_EQ(animator->modified, 1);
    ASSERT_NE(o->GetAnimationSet(), nullptr);
    EXPECT_EQ(base.controller->GetUserList().entries.size(), 1u);

    // A clip of the base, then the override's own clip.
    base.idle->NotifyUsers(kOnDidModifyMotion);
    EXPECT_EQ(animator->modified, 2);
    // The one entry is sprint's. Idle has no pair, so its change reached the override by way of
    // the base.
    EXPECT_EQ(o->GetClipUserList().entries.size(), 1u);
    // Only the message is sent; sprint itself stays alive until the end of the test.
    sprint->NotifyUsers(kOnDidDeleteMotion);
    EXPECT_EQ(animator->modified, 3);
    // The caches went with the change: a clip added to the base shows.
    base.controller->GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>{base.idle->GetInstanceID()});
    // The three original clips plus the repeated idle make 4; a stale cached list would still hold
    // 3.
    EXPECT_EQ(o->GetAnimationClips().size(), 4u);
    ASSERT_NE(o->GetAnimationSet(), nullptr);
    EXPECT_EQ(o->GetAnimationSet()->ClipCount(), 4u);

    // The base goes: the animator hears of it and the override has no base.
    DestroySingleObject(base.controller);
    // Keeps the fixture's destructor from destroying the controller a second time.
    base.controller = nullptr;
    // The count moves from 3 to 4 through the destruction alone, so adding a clip to the base's
    // list above sent no message.
    EXPECT_EQ(animator->modified, 4);
    EXPECT_EQ(o->GetControllerConstant(), nullptr);
    EXPECT_TRUE(o->GetAnimationClips().empty());

    // The override goes: its animator hears of it too.
    DestroySingleObject(o);
    EXPECT_EQ(animator->modified, 5);
    // The destroyed override has taken itself off sprint's user list, so no link to a dead object
    // remains.
    EXPECT_EQ(sprint->GetUserList().entries.size(), 0u);
    DestroySingleObject(animator);
    DestroySingleObject(sprint);
}

TEST(AnimatorOverrideController, StoredFormRoundTrips)
{
    // The IDs are plain numbers that need not resolve, because the object is only transferred. The
    // 0 checks that a pair without a replacement is stored and not dropped.
    AnimatorOverrideController* o = OverrideTestNew(77, {OverrideTestPair(5, 6), OverrideTestPair(7, 0)});
    o->SetName("Hero");
    std::vector<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        o->VirtualRedirectTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    TypeTree tree;
    {
        // The tree comes from the same transfer function as the bytes, so it describes exactly the
        // layout just written.
        TypeTreeGenerator generator(tree, 0);
        o->VirtualRedirectTransfer(generator);
    }
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Controller").TypeName(), "PPtr<RuntimeAnimatorController>");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Clips").TypeName(), "vector");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Clips.Array.data").TypeName(), "AnimationClipOverride");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Clips.Array.data.m_OverrideClip").TypeName(), "PPtr<AnimationClip>");

    // The streamed reader takes the fields in written order, while the safe reader finds them
    // through the type tree. Both must give the same object.
    for (bool safe : {false, true})
    {
        AnimatorOverrideController* r = ProduceSetTestObject<AnimatorOverrideController>();
        MemoryCacheReader cache(bytes);
        if (safe)
        {
            SafeBinaryReader reader(0);
            reader.Init(tree.Root(), cache, 0, bytes.size());
            r->VirtualRedirectTransfer(reader);
            EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        }
        else
        {
            StreamedBinaryReader reader(0);
            reader.GetCachedReader().InitRead(cache, 0, bytes.size());
            r->VirtualRedirectTransfer(reader);
            EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
            reader.GetCachedReader().End();
        }
        EXPECT_STREQ(r->GetName(), "Hero") << safe;
        EXPECT_EQ(r->GetBaseController().m_InstanceID, 77) << safe;
        ASSERT_EQ(r->GetClipsForWrite().size(), 2u) << safe;
        EXPECT_EQ(r->GetClipsForWrite()[0].m_OriginalClip.m_InstanceID, 5) << safe;
        EXPECT_EQ(r->GetClipsForWrite()[0].m_OverrideClip.m_InstanceID, 6) << safe;
        EXPECT_EQ(r->GetClipsForWrite()[1].m_OriginalClip.m_InstanceID, 7) << safe;
        EXPECT_EQ(r->GetClipsForWrite()[1].m_OverrideClip.m_InstanceID, 0) << safe;
        DestroySingleObject(r);
    }
    DestroySingleObject(o);
}
