/*
 * Drives the Animation component through cross-fades, queued clones, stops, stored data, network
 * records, update lists, culling and a clip that runs out. The fixture puts a time manager with a
 * hand-moved clock in the global slot, and Step returns the time that the tests hand to
 * UpdateAnimation. Where the pose matters, clips hold simple root positions, so the root's x tells
 * which clip was sampled and when. Components are destroyed before the clips they play.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/LegacyAnimationUpdate.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tests/Runtime/Animation/Legacy/LegacyAnimationTestSupport.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

using namespace legacytest;

namespace
{
double g_LegacyTestNow = 0.0;
double LegacyTestClock() { return g_LegacyTestNow; }

// A time manager in the engine's slot, stepped by hand.
class LegacyClockFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        g_LegacyTestNow = 10.0;
        // The clock goes in before the manager is made and reset, so the times it reads come from
        // g_LegacyTestNow and not from the real clock.
        SetTimeManagerClock(&LegacyTestClock);
        m_Time = new TimeManager();
        m_Time->Reset();
        SetGlobalManagerSlot(kTimeManagerManager, m_Time);
        m_Time->ResetTime(true);
        // The first frame is skipped and the second catches up with the
        // clock: from then on each step is exactly what the clock moved.
        m_Time->Update();
        m_Time->Update();
        // AwakeFromLoad plays the default clip only in a playing world, so tests that wake a
        // component rely on this flag.
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        // The slot owns the manager and deletes it when cleared.
        SetGlobalManagerSlot(kTimeManagerManager, nullptr);
        // The manager is already deleted here, so the pointer must not outlive the slot.
        m_Time = nullptr;
        SetTimeManagerClock(nullptr);
    }
    // Moves the clock, runs one time manager update and returns the new game time, ready for
    // UpdateAnimation. Calling it without an animation update still advances time, which the next
    // update then sees as one larger step.
    double Step(double seconds)
    {
        g_LegacyTestNow += seconds;
        m_Time->Update();
        return m_Time->GetCurTimeDouble();
    }
    double Now() const { return m_Time->GetCurTimeDouble(); }
    TimeManager* m_Time = nullptr;
};

// Serializes the object's fields in order, with no type tree beside them. Writing goes through a
// cache, so it must be completed before the vector is returned.
std::vector<uint8_t> LegacyWriteObject(Object& o)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    o.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads fields by position alone, so the bytes must come from LegacyWriteObject on an object of
// the same type and layout. Data with other field names needs SafeBinaryReader and a type tree
// instead.
void LegacyReadObject(Object& o, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    o.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

// The stored form of an older component, by its own field list.
struct OldStoredAnimation
{
    // The values are chosen so that a reader which skips a field shows up in the checks of the
    // test that uses them.
    int32_t wrapMode = 2;
    bool playAutomatically = false;
    bool playFixedFrameRate = true;
    bool animateIfVisible = true;
    // The field's name in version 2 data, or its older name.
    const char* visibleName = "m_AnimateOnlyIfVisible";
    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(playAutomatically, "m_PlayAutomatically");
        transfer.Transfer(playFixedFrameRate, "m_PlayFixedFrameRate");
        transfer.Transfer(animateIfVisible, visibleName);
        // A four-byte int and three one-byte flags end at byte 7, and Align pads the stream to 8.
        transfer.Align();
    }
};
}  // namespace

using AnimationComponentTests = LegacyClockFixture;

TEST_F(AnimationComponentTests, CrossFadeSwitchesAtOnceOrFadesTheOthersOut)
{
    struct CrossFadeCase
    {
        const char* label;
        float fade;
        int32_t mode;
        int32_t otherLayer;  // layer of the third state
        bool thirdStops;
    };
    // A fade of 0.001 or less switches at once. With kStopSameLayer, C on layer 1 keeps playing,
    // while kStopAll stops it there too. In the last row C is on layer 0 and fades out along with
    // A.
    const CrossFadeCase cases[] = {
        {"instant", 0.001f, kStopSameLayer, 1, false},
        {"instant, all layers", 0.0f, kStopAll, 1, true},
        {"faded", 0.5f, kStopSameLayer, 0, true},
    };
    for (const CrossFadeCase& c : cases)
    {
        AnimationClip* a = MakeClip("A", {{"", Vector3f(1, 0, 0)}});
        AnimationClip* b = MakeClip("B", {{"", Vector3f(2, 0, 0)}});
        AnimationClip* third = MakeClip("C", {{"", Vector3f(3, 0, 0)}});
        a->SetWrapMode(kWrapModeLoop);
        b->SetWrapMode(kWrapModeLoop);
        third->SetWrapMode(kWrapModeLoop);
        Animation* animation = MakeAnimated("Root", {a, b, third});
        AnimationState* sa = animation->GetState("A");
        AnimationState* sb = animation->GetState("B");
        AnimationState* sc = animation->GetState("C");
        ASSERT_TRUE(sa && sb && sc) << c.label;
        sc->SetLayer(c.otherLayer);
        // Stopping everything first leaves A as the only playing state. C is then enabled by hand,
        // so that two states are playing when B comes in.
        animation->CrossFade("A", 0.0f, kStopAll);
        sc->SetEnabled(true);
        sc->SetWeight(1.0f);
        animation->CrossFade("B", c.fade, c.mode);
        EXPECT_TRUE(sb->GetEnabled()) << c.label;
        if (c.fade <= 0.001f)
        {
            EXPECT_FLOAT_EQ(sb->GetWeight(), 1.0f) << c.label;
            EXPECT_FALSE(sa->GetEnabled()) << c.label;
            EXPECT_FLOAT_EQ(sa->GetWeight(), 0.0f) << c.label;
            EXPECT_EQ(sc->GetEnabled(), !c.thirdStops) << c.label;
        }
        else
        {
            EXPECT_TRUE(sa->GetEnabled()) << c.label;
            EXPECT_TRUE(sa->HasFlag(AnimationState::kFading)) << c.label;
            // Halfway through the 0.5 s fade, A has dropped from 1 to 0.5 and B has risen from 0
            // to 0.5. A must stay enabled while it still has weight to lose.
            animation->UpdateAnimation(Step(0.25));
            EXPECT_TRUE(sa->GetEnabled()) << c.label;
            EXPECT_NEAR(sa->GetWeight(), 0.5f, 1e-3f) << c.label;
            EXPECT_NEAR(sb->GetWeight(), 0.5f, 1e-3f) << c.label;
            // 0.25 + 0.3 = 0.55 s is past the end of the fade, so the weights must stop at exactly
            // 0 and 1 and the states that faded out must be disabled.
            animation->UpdateAnimation(Step(0.3));
            EXPECT_FALSE(sa->GetEnabled()) << c.label;
            EXPECT_FALSE(sc->GetEnabled()) << c.label;
            EXPECT_FLOAT_EQ(sa->GetWeight(), 0.0f) << c.label;
            EXPECT_FLOAT_EQ(sb->GetWeight(), 1.0f) << c.label;
        }
        // The component goes before the clips, since its states play them.
        DestroyGameObject(animation->GetGameObjectPtr());
        for (AnimationClip* clip : {a, b, third})
            DestroyClip(clip);
    }
}

TEST_F(AnimationComponentTests, QueuedClonesWaitTheirTurnAndAreNeverFoundByName)
{
    // Attack holds x at 1 and Idle holds it at 2, so the root's x shows which of them was sampled
    // last.
    AnimationClip* attack = MakeClip("Attack", {{"", Vector3f(1, 0, 0)}}, 0.5f);
    AnimationClip* idle = MakeClip("Idle", {{"", Vector3f(2, 0, 0)}}, 1.0f);
    idle->SetWrapMode(kWrapModeLoop);
    Animation* animation = MakeAnimated("Root", {attack, idle});
    Transform* root = animation->GetGameObject().QueryComponent<Transform>();
    animation->CrossFade("Attack", 0.0f, kStopSameLayer);
    AnimationState* idleState = animation->GetState("Idle");
    // With false the clone waits for what is playing; with true it would start at once. The clone
    // is a separate state with a name of its own, so looking up Idle still gives the original
    // state, while the full clone name finds the clone.
    AnimationState* clone = animation->QueueCrossFade(*idleState, false, kStopSameLayer, 0.0f);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), core::string("Idle - Queued Clone"));
    EXPECT_EQ(animation->GetState("Idle"), idleState);
    EXPECT_EQ(animation->GetState(core::string("Idle - Queued Clone")), clone);
    ASSERT_EQ(animation->GetQueue().size(), 1u);

    // Attack lasts 0.5 s, so at 0.2 s it is still playing and the clone has to wait.
    animation->UpdateAnimation(Step(0.2));
    EXPECT_FALSE(clone->GetEnabled());
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, 1.0f);
    // The attack runs out: sampled once at its end, then the clone starts.
    animation->UpdateAnimation(Step(0.31));
    // 0.2 + 0.31 = 0.51 s is past the 0.5 s of Attack, so this one update takes the clone off the
    // queue, enables it and disables Attack.
    EXPECT_TRUE(animation->GetQueue().empty());
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_FALSE(animation->GetState("Attack")->GetEnabled());
    // The clone's own pose is checked after one more update, when it has been playing for a frame.
    animation->UpdateAnimation(Step(0.1));
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, 2.0f);

    // Playing anything on the layer again stops the clone; the next update
    // deletes it.
    animation->CrossFade("Attack", 0.0f, kStopSameLayer);
    animation->UpdateAnimation(Step(0.05));
    // The clone pointer is dead from here on, so the test asks by name and by count and does not
    // touch it.
    EXPECT_EQ(animation->GetState(core::string("Idle - Queued Clone")), nullptr);
    EXPECT_EQ(animation->GetStateCount(), 2u);

    // A state of another component is refused.
    Animation* other = MakeAnimated("Other", {idle});
    LogCapture log;
    // Both components play the same Idle clip, so it is the owner of the state that decides, not
    // its clip. The refusal returns null and logs one line.
    EXPECT_EQ(animation->QueueCrossFade(*other->GetState("Idle"), true, kStopSameLayer, 0.0f), nullptr);
    EXPECT_EQ(log.Count("could not be played because it is not attached to the animation component!"), 1u);
    DestroyGameObject(other->GetGameObjectPtr());
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(attack);
    DestroyClip(idle);
}

TEST_F(AnimationComponentTests, StopLetsQueuedClonesGo)
{
    // Queuing and stopping over and over, with the clones queued behind a
    // playing clip or the first one already playing: the state list stays
    // at the two clips' states once the update after each stop has run.
    AnimationClip* attack = MakeClip("Attack", {{"", Vector3f(1, 0, 0)}}, 0.5f);
    AnimationClip* idle = MakeClip("Idle", {{"", Vector3f(2, 0, 0)}}, 1.0f);
    Animation* animation = MakeAnimated("Root", {attack, idle});
    AnimationState* idleState = animation->GetState("Idle");
    for (int round = 0; round < 300; ++round)
    {
        animation->CrossFade("Attack", 0.0f, kStopSameLayer);
        // Odd rounds start the first clone at once, and even rounds leave both clones waiting.
        // Together they cover stopping a clone that plays and dropping clones that never started.
        animation->QueueCrossFade(*idleState, round % 2 == 1, kStopSameLayer, 0.0f);
        animation->QueueCrossFade(*idleState, false, kStopSameLayer, 0.0f);
        animation->UpdateAnimation(Step(0.01));
        animation->Stop();
        // Stop empties the queue itself, but the clones' states go only in the update that
        // follows, which is why the count is checked after another step.
        EXPECT_TRUE(animation->GetQueue().empty());
        animation->UpdateAnimation(Step(0.01));
        // Two states are Attack and Idle. A single clone left behind would make three and end the
        // test in the round where it happened.
        ASSERT_EQ(animation->GetStateCount(), 2u) << "round " << round;
    }
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(attack);
    DestroyClip(idle);
}

TEST_F(AnimationComponentTests, StatesOnlyForLegacyClipsAndMissingNamesAreReported)
{
    AnimationClip* legacy = MakeClip("Wave", {{"", Vector3f(0, 0, 0)}});
    // The last argument makes this clip non-legacy, so the component must not build a state for
    // it.
    AnimationClip* modern = MakeClip("Modern", {{"", Vector3f(0, 0, 0)}}, 1.0f, {}, false);
    LogCapture log;
    // Of the three entries only Wave becomes a state: Modern is reported, and the null entry is
    // passed over without upsetting the rest.
    Animation* animation = MakeAnimated("Waver", {modern, nullptr, legacy});
    EXPECT_EQ(animation->GetStateCount(), 1u);
    EXPECT_EQ(log.Count("The AnimationClip 'Modern' used by the Animation component 'Waver' must be marked as Legacy."), 1u);
    EXPECT_EQ(animation->GetState("Modern"), nullptr);
    EXPECT_TRUE(animation->GetListNode().IsLinked());

    animation->CrossFade("Jump", 0.3f, kStopSameLayer);
    EXPECT_EQ(log.Count("The animation state Jump could not be played because it couldn't be found!\nPlease attach an animation clip with the name 'Jump' "
                        "or call this function only for existing animations."),
        1u);
    // No default clip has been set yet, so there is nothing to play.
    EXPECT_FALSE(animation->Play());
    // The default clip is held by instance ID, and this one names a clip that has no state in the
    // component. Being in the clip list is not enough for Play to succeed.
    animation->m_Animation.m_InstanceID = modern->GetInstanceID();
    EXPECT_FALSE(animation->Play());
    // The count covers both failed calls, so the message may appear only once between them.
    EXPECT_EQ(log.Count("Default clip could not be found in attached animations list."), 1u);
    animation->m_Animation.m_InstanceID = legacy->GetInstanceID();
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(animation->GetState("Wave")->GetEnabled());

    // Without clips there are no states and no list to be in.
    Animation* empty = MakeAnimated("Empty", {});
    EXPECT_EQ(empty->GetStateCount(), 0u);
    EXPECT_FALSE(empty->GetListNode().IsLinked());
    DestroyGameObject(empty->GetGameObjectPtr());
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(legacy);
    DestroyClip(modern);
}

TEST_F(AnimationComponentTests, StoredCullingTypesAndOlderFieldsReadBack)
{
    // Makes a bare component with no game object around it, which is why these are freed with
    // DestroySingleObject and not DestroyGameObject.
    auto produce = [] {
        Animation* a = static_cast<Animation*>(Object::Produce(TypeOf<Animation>(), TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
        a->Reset();
        return a;
    };
    Animation* animation = produce();
    for (int32_t stored : {0, 1, 2, 3})
    {
        animation->m_CullingType = stored;
        animation->m_WrapMode = 4;
        const std::vector<uint8_t> bytes = LegacyWriteObject(*animation);
        Animation* back = produce();
        // 7 is outside the stored values, so a read that left the field alone would fail the check
        // below.
        back->m_CullingType = 7;
        LegacyReadObject(*back, bytes);
        // Only 0 survives the round trip as 0; 1, 2 and 3 all come back as 1. The wrap mode beside
        // it must come through unchanged.
        EXPECT_EQ(back->m_CullingType, stored == 0 ? 0 : 1) << stored;
        EXPECT_EQ(back->m_WrapMode, 4) << stored;
        DestroySingleObject(back);
    }

    for (int variant = 0; variant < 4; ++variant)
    {
        // Even variants store true and odd ones false, while variants 0 and 1 use one field name
        // and 2 and 3 the other. Variant 3, for example, stores false as m_AnimateIfVisible and
        // must give culling type 0.
        const bool onlyIfVisible = variant % 2 == 0;
        OldStoredAnimation old;
        old.animateIfVisible = onlyIfVisible;
        old.visibleName = variant < 2 ? "m_AnimateOnlyIfVisible" : "m_AnimateIfVisible";
        // The tree comes from the same struct as the bytes, so it describes the old layout and
        // lets the reader match fields by name.
        const TypeTree tree = cliptest::Tree(old);
        const std::vector<uint8_t> bytes = cliptest::Write(old);
        // Both fields start at values that the old data must replace, and they are set again for
        // each variant so that one pass cannot hide a failure in the next.
        animation->m_CullingType = 5;
        animation->m_AnimatePhysics = false;
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        animation->VirtualRedirectTransfer(reader);
        EXPECT_EQ(animation->m_CullingType, onlyIfVisible ? 1 : 0) << variant;
        // The old data has no m_AnimatePhysics; its true value is stored as m_PlayFixedFrameRate
        // and has to be carried over.
        EXPECT_TRUE(animation->m_AnimatePhysics) << variant;
        EXPECT_EQ(animation->m_WrapMode, 2) << variant;
        EXPECT_FALSE(animation->m_PlayAutomatically) << variant;
    }
    DestroySingleObject(animation);
}

TEST_F(AnimationComponentTests, NetworkProviderClampsCountsToTheStates)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    AnimationClip* a = MakeClip("A", {{"", Vector3f(0, 0, 0)}}, 2.0f);
    AnimationClip* b = MakeClip("B", {{"", Vector3f(0, 0, 0)}}, 2.0f);
    Animation* animation = MakeAnimated("Net", {a, b});
    EXPECT_EQ(provider->GetStateCount(*animation), 2);
    animation->CrossFade("B", 0.0f, kStopSameLayer);
    // The first sample sorts the states.
    animation->UpdateAnimation(Now());
    // Set after the sample, so that no later update moves the time before it is written out.
    animation->GetState("B")->SetTime(0.75);

    AnimationStateNetworkRecord records[5];
    // The pattern marks every record, so the ones that WriteStates leaves alone can be told apart.
    std::memset(records, 0xAB, sizeof records);
    // Five records are offered for two states, so records 0 and 1 are filled and 2 to 4 must keep
    // the pattern.
    provider->WriteStates(*animation, records, 5);
    // Sorted by name, descending: B first.
    EXPECT_EQ(records[0].enabled, 1);
    EXPECT_FLOAT_EQ(records[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(records[0].time, 0.75f);
    EXPECT_EQ(records[1].enabled, 0);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(records[i].enabled, 0xAB) << i;

    // Record 1 belongs to A, which is not playing. Record 0 goes back as it was written.
    records[1].enabled = 1;
    records[1].weight = 0.4f;
    records[1].time = 1.5f;
    // The count of 5 is cut to the two states, so the patterned records are not applied. The call
    // with -3 must apply nothing and leave the values just read in place.
    provider->ReadStates(*animation, records, 5);
    provider->ReadStates(*animation, records, -3);
    AnimationState* second = animation->GetStateAtIndex(1);
    EXPECT_TRUE(second->GetEnabled());
    EXPECT_FLOAT_EQ(second->GetWeight(), 0.4f);
    // 1.5 has an exact float form, so it can be compared exactly after passing through the record.
    EXPECT_DOUBLE_EQ(second->GetTime(), 1.5);
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(a);
    DestroyClip(b);
}

TEST_F(AnimationComponentTests, UpdateListsKeepOrderAndSurviveComponentsLeaving)
{
    EXPECT_EQ(PlayerLoopSlot(kPlayerLoop_PreLateUpdate_LegacyAnimationUpdate), &LegacyAnimationUpdate);
    EXPECT_EQ(PlayerLoopSlot(kPlayerLoop_FixedUpdate_LegacyFixedAnimationUpdate), &LegacyFixedAnimationUpdate);
    LegacyAnimationUpdateLists* lists = GetLegacyAnimationUpdateLists();
    ASSERT_NE(lists, nullptr);

    // The event at 0.05 s lies inside the first 0.1 s step, so each component on the frame list
    // fires it once in its first update.
    AnimationClip* clip = MakeClip("Spin", {{"", Vector3f(0, 0, 0)}}, 1.0f, {0.05f});
    clip->SetWrapMode(kWrapModeLoop);
    std::vector<Animation*> animations;
    for (const char* name : {"First", "Second", "Third"})
    {
        animations.push_back(MakeAnimated(name, {clip}));
        animations.back()->CrossFade("Spin", 0.0f, kStopSameLayer);
    }
    Animation* physics = MakeAnimated("Physics", {clip});
    physics->m_AnimatePhysics = true;
    physics->CrossFade("Spin", 0.0f, kStopSameLayer);
    // The list is chosen by m_AnimatePhysics, so the component is added again after the field is
    // set and must then stand first on the physics list.
    physics->AddToManager();
    EXPECT_EQ(lists->physics.next, &physics->GetListNode());

    // The player loop is not playing here: its systems do nothing.
    Step(0.1);
    LegacyAnimationUpdate();
    EXPECT_DOUBLE_EQ(animations[0]->GetState("Spin")->GetTime(), 0.0);

    // The second one switches itself off from its own event.
    EventRecorder recorder;
    // The event fires while the frame list is being walked, so Second leaves the list in the
    // middle of the walk. The walk must still reach Third.
    recorder.action = [](AnimationState&, Animation* owner) {
        if (std::strcmp(owner->GetGameObject().GetName(), "Second") == 0)
            owner->SetEnabled(false);
    };
    UpdateAllLegacyAnimations(*lists);
    // Three events mean that First, Second and Third all ran; a walk broken by Second leaving
    // would stop at two. The physics component is not updated here, as its time below confirms.
    ASSERT_EQ(recorder.fired.size(), 3u);
    for (Animation* a : animations)
        EXPECT_GT(a->GetState("Spin")->GetTime(), 0.05) << a->GetGameObject().GetName();
    EXPECT_DOUBLE_EQ(physics->GetState("Spin")->GetTime(), 0.0);
    const double afterFirst = animations[1]->GetState("Spin")->GetTime();
    EXPECT_GT(afterFirst, 0.0);

    Step(0.1);
    UpdateAllLegacyAnimations(*lists);
    // Second is off the list now, so its time stays where the first update left it while First
    // moves on.
    EXPECT_DOUBLE_EQ(animations[1]->GetState("Spin")->GetTime(), afterFirst);
    EXPECT_GT(animations[0]->GetState("Spin")->GetTime(), afterFirst);
    // The frame list still holds the others in their order.
    std::vector<Animation*> order;
    // The list is a ring whose head node, lists->frame, has no component of its own, so the walk
    // starts after the head and ends on coming back to it.
    for (LegacyAnimationListNode* n = lists->frame.next; n != &lists->frame; n = n->next)
        order.push_back(n->owner);
    EXPECT_EQ(order, (std::vector<Animation*>{animations[0], animations[2]}));

    // Inside a fixed step only the physics list runs, at the fixed time.
    const double frameTime = animations[0]->GetState("Spin")->GetTime();
    // Entering a fixed step is what makes the same update call take the physics list instead of
    // the frame list.
    ASSERT_TRUE(m_Time->StepFixedTime());
    ASSERT_TRUE(m_Time->IsInFixedStep());
    UpdateAllLegacyAnimations(*lists);
    // The check asks only that the time has changed, in whichever direction.
    EXPECT_NE(physics->GetState("Spin")->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(animations[0]->GetState("Spin")->GetTime(), frameTime);

    DestroyGameObject(physics->GetGameObjectPtr());
    for (Animation* a : animations)
        DestroyGameObject(a->GetGameObjectPtr());
    // All four components share this clip, so it goes last.
    DestroyClip(clip);
}

TEST_F(AnimationComponentTests, CulledComponentWaitsForAVisibleRendererAndSamplesAtOnce)
{
    AnimationClip* clip = MakeClip("Bob", {{"", Vector3f(5, 0, 0)}});
    clip->SetWrapMode(kWrapModeLoop);
    Animation* animation = MakeAnimated("Culled", {clip});
    // Set before playing starts, so that CrossFade already finds the component culled.
    animation->m_CullingType = kCullingBasedOnRenderers;
    Transform* root = animation->GetGameObject().QueryComponent<Transform>();
    Transform* body = MakeChild(*root, "Body", {"MeshRenderer"});
    Renderer* renderer = body->GetGameObject().QueryComponent<Renderer>();
    animation->CrossFade("Bob", 0.0f, kStopSameLayer);
    // The renderer sits on a child object, so the watch list must cover the hierarchy and not just
    // the component's own object.
    ASSERT_EQ(animation->GetWatchedRenderers().size(), 1u);
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(animation->GetListNode().IsLinked());
    // The clip would put x at 5; it is still 0 because a culled component is not sampled even
    // though a state is playing.
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, 0.0f);

    // Seen: listed and sampled in the same frame.
    renderer->BecameVisible();
    EXPECT_TRUE(animation->IsVisible());
    EXPECT_TRUE(animation->GetListNode().IsLinked());
    // There is no UpdateAnimation call or clock step in between: becoming visible takes the sample
    // itself, so the first visible frame does not show a stale pose.
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, 5.0f);
    // Not in the culling scene: out of sight again once it stops being seen.
    renderer->BecameInvisible();
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(animation->GetListNode().IsLinked());
    // A destroyed renderer leaves the watch list.
    DestroyGameObject(body->GetGameObjectPtr());
    // The body is destroyed while the component lives on, so a renderer kept in the list would be
    // a dangling pointer.
    EXPECT_TRUE(animation->GetWatchedRenderers().empty());
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(clip);
}

TEST_F(AnimationComponentTests, OnceClipIsShownAtItsEndOnceWhenItRunsOut)
{
    AnimationClip* clip = MakeClip("Slide", {});
    KeyframeTpl<Vector3f> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = Vector3f(0, 0, 0);
    keys[1].time = 1.0f;
    keys[1].value = Vector3f(8, 0, 0);
    // A slope of 8 matches the rise from 0 to 8 over one second, which makes the curve a straight
    // line with x = 8 * time.
    for (auto& k : keys)
        k.inSlope = k.outSlope = Vector3f(8, 0, 0);
    AnimationCurveVec3 ramp;
    ramp.Assign(keys, 2);
    clip->AddPositionCurve(ramp, "");
    clip->SetWrapMode(kWrapModeOnce);
    Animation* animation = MakeAnimated("Slider", {clip});
    Transform* root = animation->GetGameObject().QueryComponent<Transform>();
    // The default clip must be in place before AwakeFromLoad, which is what starts it here.
    animation->m_Animation.m_InstanceID = clip->GetInstanceID();
    // Waking in a playing world plays the default clip.
    animation->AwakeFromLoad(1);
    AnimationState* state = animation->GetState("Slide");
    ASSERT_TRUE(state->GetEnabled());

    // (The clock moves at most a third of a second per frame.)
    animation->UpdateAnimation(Step(0.25));
    animation->UpdateAnimation(Step(0.25));
    // Two steps of 0.25 s give 0.5 s, and 8 * 0.5 = 4.
    EXPECT_NEAR(root->GetLocalPosition().x, 4.0f, 1e-3f);
    animation->UpdateAnimation(Step(0.3));
    // 0.25 + 0.25 + 0.3 = 0.8 s is still within the one-second clip.
    EXPECT_TRUE(state->GetEnabled());
    animation->UpdateAnimation(Step(0.3));
    // The next 0.3 s brings the time to 1.1 s. The state is disabled in that update, yet the root
    // must land on the end value 8 and not stay at the 6.4 sampled at 0.8 s.
    EXPECT_FALSE(state->GetEnabled());
    EXPECT_NEAR(root->GetLocalPosition().x, 8.0f, 1e-3f);
    // Stopped, it no longer writes.
    root->SetLocalPosition(Vector3f(-1, 0, 0));
    animation->UpdateAnimation(Step(0.1));
    // The ramp has no -1 in it, so a write from the stopped state would show at once.
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, -1.0f);
    EXPECT_FLOAT_EQ(state->GetWeight(), 0.0f);
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(clip);
}
