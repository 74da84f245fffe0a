// The clip timelines of animated objects and the sampler that puts an
// Animator into its timeline state at a seek, over real clips and an
// animator whose compiled controller plays them.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "tests/scripting-api/ZeruzEngine.AnimationModule/AnimationApiSupport.h"

namespace cliptimelinetest
{
using namespace animationapitest;
using Game::ClipSample;
using Game::ClipSegment;
using Game::ClipTimeline;
using Game::FrameTime;
using Game::Ref;
using Game::List;

// The initializer runs before main, so the environment is registered before googletest starts any
// test. googletest takes ownership of the pointer, so nothing here deletes it, and the variable
// exists only to give the call a place to run.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AnimationApiEnvironment);

// Builds a segment without a clip, which tests that sample times or look up clips set themselves.
// An end of -1 makes the segment open: its time wraps round the clip, while one with a real end
// runs on unwrapped.
Ref<ClipSegment> Segment(int32_t start, int32_t end, int32_t layer = 0, bool transient = false, int32_t hash = -1)
{
    Ref<ClipSegment> s = rt::New<ClipSegment>();
    s->m_iStartFrame = start;
    s->m_iEndFrame = end;
    s->m_iLayer = layer;
    s->m_bTransient = transient;
    s->m_iStateHash = hash;
    return s;
}

// Keeps the order given and does no sorting, so a caller that needs start order must pass the
// segments that way. The list holds the same objects as the caller, which is why the tests can
// compare results by pointer.
Ref<List<Ref<ClipSegment>>> ListOf(std::initializer_list<Ref<ClipSegment>> segments)
{
    Ref<List<Ref<ClipSegment>>> list = rt::New<List<Ref<ClipSegment>>>();
    for (const Ref<ClipSegment>& s : segments)
        list->Add(s);
    return list;
}

// Hashes with the Animator's own function, so the result can be compared directly with the short
// name hash that a playing state reports.
int32_t HashOf(const char* name)
{
    return ZE::Animator::StringToHash(AnimationApiText(name));
}

TEST(ClipTimeline, TheSegmentInEffectIsTheLastStartedOneWhateverItsEnd)
{
    // The ends are chosen to be misleading: a ends at 12 and c at 31, yet frame 19 must still give
    // a and frame 5000 must still give c.
    Ref<ClipSegment> a = Segment(10, 12), b = Segment(20, -1), c = Segment(30, 31);
    Ref<List<Ref<ClipSegment>>> list = ListOf({a, b, c});
    // The frames sit on both sides of each start (9 and 10, 19 and 20, 29 and 30), which pins the
    // start frame itself as belonging to the new segment. Before the first start the answer is
    // null.
    const struct
    {
        int32_t frame;
        ClipSegment* expected;
    } cases[] = {{5, nullptr}, {9, nullptr}, {10, a.Get()}, {19, a.Get()}, {20, b.Get()}, {29, b.Get()}, {30, c.Get()}, {5000, c.Get()}};
    for (const auto& k : cases)
        EXPECT_EQ(ClipSegment::FindAt(k.frame, list).Get(), k.expected) << k.frame;
    // An empty list gives null, the same answer as a frame before every start.
    EXPECT_EQ(ClipSegment::FindAt(0, ListOf({})).Get(), nullptr);
    // Of two segments of one start the second is found.
    Ref<ClipSegment> twin = Segment(20, 25);
    Ref<List<Ref<ClipSegment>>> twins = ListOf({a, b, twin, c});
    EXPECT_EQ(ClipSegment::FindAt(20, twins).Get(), twin.Get());

    // Sorting keeps the order of equal starts.
    Ref<ClipTimeline> timeline = rt::New<ClipTimeline>();
    // The starts go in as 30, 20, 10, 20. A stable sort must give a, b, twin, c; if b and twin
    // changed places, the lookup at frame 20 would pick the other segment.
    for (const Ref<ClipSegment>& s : {c, b, a, twin})
        timeline->Add(s, false);
    timeline->SortAll();
    List<Ref<ClipSegment>>* main = timeline->m_aLayers->data()[0]->m_aMain.Get();
    ASSERT_EQ(main->get_Count(), 4);
    EXPECT_EQ(main->get_Item(0).Get(), a.Get());
    EXPECT_EQ(main->get_Item(1).Get(), b.Get());
    EXPECT_EQ(main->get_Item(2).Get(), twin.Get());
    EXPECT_EQ(main->get_Item(3).Get(), c.Get());
}

TEST(ClipTimeline, ARestartRemovesOnlyRunTimeSegmentsFromItsFrameOn)
{
    Ref<ClipTimeline> timeline = rt::New<ClipTimeline>();
    // The starts lie round the restart frame 100. The transient segments at 100 and 150 must go,
    // so the frame itself counts as removed, while the transient one at 80 and both authored ones
    // stay, even the one at 120.
    Ref<ClipSegment> authoredEarly = Segment(50, -1, 3), transientEarly = Segment(80, -1, 3, true), transientAt = Segment(100, -1, 3, true),
                     authoredLate = Segment(120, -1, 3), transientLate = Segment(150, -1, 3, true);
    for (const Ref<ClipSegment>& s : {authoredEarly, transientEarly, transientAt, authoredLate, transientLate})
        timeline->Add(s, false);
    // This one is transient and starts after frame 100, so it would vanish too if the removal
    // ignored its layer argument.
    Ref<ClipSegment> otherLayer = Segment(200, -1, 4, true);
    timeline->Add(otherLayer, false);
    timeline->RemoveFrom(100, 3);
    List<Ref<ClipSegment>>* main = timeline->m_aLayers->data()[3]->m_aMain.Get();
    ASSERT_EQ(main->get_Count(), 3);
    EXPECT_EQ(main->get_Item(0).Get(), authoredEarly.Get());
    EXPECT_EQ(main->get_Item(1).Get(), transientEarly.Get());
    EXPECT_EQ(main->get_Item(2).Get(), authoredLate.Get());
    EXPECT_EQ(timeline->m_aLayers->data()[4]->m_aMain->get_Count(), 1);
    // Called on a bare list, the removal reports how many segments it took out: the single
    // transient one left on layer 4.
    EXPECT_EQ(ClipSegment::RemoveTransientFrom(0, timeline->m_aLayers->data()[4]->m_aMain), 1);
    // A layer outside the eight raises the index error.
    EXPECT_EQ(apitest::Thrown([&] { timeline->RemoveFrom(0, 8); }), "IndexOutOfRangeException");
    // The index is checked at the low end as well, and sampling raises the same error as removal.
    EXPECT_EQ(apitest::Thrown([&] { timeline->Sample(0, -1); }), "IndexOutOfRangeException");
}

// googletest constructs a new fixture for each test, so both 2 second clips are made afresh and no
// test sees changes another made to them.
struct Clips : testing::Test
{
    AnimationClip* walk = MakeTimelineClip("Walk", false, false, 2.0f);
    AnimationClip* run = MakeTimelineClip("Run", false, false, 2.0f);
    // Runs after the test body has returned, when the timelines and segments local to it have
    // already released their references to the clips.
    ~Clips() override
    {
        DestroySingleObject(walk);
        DestroySingleObject(run);
    }
    // The tests compare wrapper pointers, which relies on wrapping one clip repeatedly giving the
    // same wrapper object.
    static Ref<ZE::AnimationClip> Wrap(AnimationClip* clip) { return AnimationApiWrap<ZE::AnimationClip>(clip); }
};

TEST_F(Clips, AClipIsFoundInTheMainListFirstThenInTheAlternative)
{
    Ref<ClipTimeline> timeline = rt::New<ClipTimeline>();
    // The first two share state hash 7 and layer 2 but get different clips, so the clip that comes
    // back shows which list was searched first. Hash 9 is only in the alternative list and proves
    // that the search goes on there.
    Ref<ClipSegment> main = Segment(0, -1, 2, false, 7), alt = Segment(0, -1, 2, false, 7), onlyAlt = Segment(0, -1, 2, false, 9);
    main->m_hClip = Wrap(walk);
    alt->m_hClip = Wrap(run);
    onlyAlt->m_hClip = Wrap(run);
    // The flag picks the list: false adds to the main one, true to the alternative.
    timeline->Add(main, false);
    timeline->Add(alt, true);
    timeline->Add(onlyAlt, true);
    EXPECT_EQ(timeline->FindClip(7, 2).Get(), Wrap(walk).Get());
    EXPECT_EQ(timeline->FindClip(9, 2).Get(), Wrap(run).Get());
    EXPECT_EQ(timeline->FindClip(11, 2).Get(), nullptr);
    // Hash 7 exists on layer 2 only, so this shows that a lookup does not reach into other layers.
    EXPECT_EQ(timeline->FindClip(7, 1).Get(), nullptr);
}

TEST_F(Clips, ASampleGivesTheStateAndTheTimeInTheClip)
{
    Ref<ClipTimeline> timeline = rt::New<ClipTimeline>();
    // Layer 0: an open segment from frame 100; layer 1: a closed one.
    Ref<ClipSegment> open = Segment(100, -1, 0), closed = Segment(100, 160, 1), phased = Segment(0, -1, 2);
    for (const Ref<ClipSegment>& s : {open, closed, phased})
    {
        s->m_hClip = Wrap(walk);
        timeline->Add(s, false);
    }
    // Layer 4: an open segment without a clip has nothing to wrap into.
    timeline->Add(Segment(100, -1, 4), false);
    // The phase is a fraction of the clip: 0.25 of 2 seconds puts the start 0.5 seconds in. Frame
    // 60 is one second later, hence 1.5 seconds, or 0.75 normalized.
    phased->m_fStartPhase = 0.25f;
    // Times follow from 60 frames per second. Frame 400 on layer 0 is 5 seconds after the start;
    // taking off two 2 second rounds leaves 1 second, or 0.5 normalized. The closed segment on
    // layer 1 keeps its 3 seconds, which is 1.5 normalized, and still counts as inside although it
    // ended at frame 160.
    const struct
    {
        int32_t layer;
        int32_t frame;
        int32_t state;
        float time;
        float normalized;
    } cases[] = {
        {0, 50, ClipSample::kBefore, 0.0f, 0.0f},
        {0, 100 + 60 * 5, ClipSample::kInside, 1.0f, 0.5f},  // wrapped twice
        {0, 100 + 30, ClipSample::kInside, 0.5f, 0.25f},
        {1, 100 + 60 * 3, ClipSample::kInside, 3.0f, 1.5f},  // not wrapped: closed
        {2, 60, ClipSample::kInside, 1.5f, 0.75f},           // a quarter played at its start
        {3, 60, ClipSample::kNone, 0.0f, 0.0f},
        {4, 100 + 30, ClipSample::kInside, 0.5f, -1.0f},
    };
    for (const auto& c : cases)
    {
        const ClipSample r = timeline->Sample(c.frame, c.layer);
        EXPECT_EQ(r.state, c.state) << c.layer << " " << c.frame;
        EXPECT_NEAR(r.time, c.time, 1e-4f) << c.layer << " " << c.frame;
        // A negative expected value marks a case whose normalized time is not checked, as for the
        // segment without a clip, which has no length to divide by.
        if (c.normalized >= 0.0f)
        {
            EXPECT_NEAR(r.normalized, c.normalized, 1e-4f) << c.layer << " " << c.frame;
        }
        // Each sampled layer that has a segment has exactly one, so it must be item 0. This covers
        // the waiting state too: a sample before the start already names the segment it waits for.
        if (c.state != ClipSample::kNone)
        {
            EXPECT_EQ(r.segment.Get(), timeline->m_aLayers->data()[c.layer]->m_aMain->get_Item(0).Get());
        }
    }

    // Out of start order the first listed segment is the one a frame
    // before every start waits on.
    Ref<ClipTimeline> unsorted = rt::New<ClipTimeline>();
    Ref<ClipSegment> late = Segment(300, 320), early = Segment(100, 120);
    for (const Ref<ClipSegment>& s : {late, early})
    {
        s->m_hClip = Wrap(walk);
        unsorted->Add(s, false);
    }
    const ClipSample waiting = unsorted->Sample(50, 0);
    EXPECT_EQ(waiting.state, ClipSample::kBefore);
    EXPECT_EQ(waiting.segment.Get(), late.Get());
    // Only the segment starting at 100 has begun by frame 200. It ended at 120 but stays in
    // effect, since the later one starts at 300.
    EXPECT_EQ(unsorted->Sample(200, 0).segment.Get(), early.Get());
}

struct Sampler : testing::Test
{
    // A 2 s clip in the "Timeline" state, and the default state.
    AnimatorApiRig rig{false, 2.0f, {Game::AnimatorTimelineSampler::kDefaultState}};
    Ref<ClipTimeline> timeline = rt::New<ClipTimeline>();
    Ref<Game::AnimatorTimelineSampler> sampler;

    // The segment's hash and clip must both belong to the rig's "Timeline" state. The hash selects
    // what the Animator plays and the clip's length gives the normalized time, so a mismatch would
    // make the expected times wrong.
    void SetUp() override
    {
        rig.UseController();
        Ref<ClipSegment> s = Segment(100, -1, 0, false, HashOf("Timeline"));
        s->m_hClip = AnimationApiWrap<ZE::AnimationClip>(rig.clip);
        timeline->Add(s, false);
        sampler = rt::New<Game::AnimatorTimelineSampler>(Ref<ZE::Animator>(rig.Script()), timeline);
    }
    ZE::AnimatorStateInfo State() { return rig.Script()->GetCurrentAnimatorStateInfo(0); }
};

TEST_F(Sampler, ASeekPlaysTheTimelinesStateAtTheMatchingTime)
{
    // The Animator starts out disabled, so the enabled check after the seek shows that the seek
    // itself switched it on.
    EXPECT_FALSE(rig.animator->GetEnabled());
    sampler->SeekTo(FrameTime::ToSeconds(100 + 60 * 5));
    EXPECT_TRUE(sampler->IsApplied());
    EXPECT_TRUE(rig.animator->GetEnabled());
    EXPECT_EQ(State().get_shortNameHash(), HashOf("Timeline"));
    EXPECT_NEAR(State().get_normalizedTime(), 0.5f, 1e-3f);
    // The position shows that the seek also wrote the pose to the object, since the test never
    // steps the Animator itself.
    EXPECT_NEAR(rig.go->QueryComponent<Transform>()->GetLocalPosition().z, 1.0f, 2e-3f);

    // Before the first segment the default state plays from its start.
    sampler->SeekTo(FrameTime::ToSeconds(50));
    EXPECT_FALSE(sampler->IsApplied());
    EXPECT_EQ(State().get_shortNameHash(), HashOf(Game::AnimatorTimelineSampler::kDefaultState));
    EXPECT_NEAR(State().get_normalizedTime(), 0.0f, 1e-3f);

    sampler->Disable();
    EXPECT_FALSE(rig.animator->GetEnabled());
}

TEST_F(Sampler, AnInactiveObjectOnlyGetsItsAnimatorEnabled)
{
    // Half a second into the 2 second clip gives 0.25. Applying once while the object is active
    // means the false result further down is a real change and not the initial value.
    sampler->SeekTo(FrameTime::ToSeconds(100 + 30));
    ASSERT_TRUE(sampler->IsApplied());
    ASSERT_NEAR(State().get_normalizedTime(), 0.25f, 1e-3f);
    // Both are switched off before the next seek, so the Animator can only be enabled again by
    // that seek.
    rig.animator->SetEnabled(false);
    rig.go->SetActive(false);
    sampler->SeekTo(FrameTime::ToSeconds(100 + 90));
    EXPECT_FALSE(sampler->IsApplied());
    EXPECT_TRUE(rig.animator->GetEnabled());
    // The object is made active again so that, for the sampler below, the missing timeline is the
    // only reason left for not applying.
    rig.go->SetActive(true);

    // Without a timeline nothing is played either.
    Ref<Game::AnimatorTimelineSampler> bare = rt::New<Game::AnimatorTimelineSampler>(Ref<ZE::Animator>(rig.Script()), Ref<ClipTimeline>());
    rig.animator->SetEnabled(false);
    bare->SeekTo(5.0f);
    EXPECT_FALSE(bare->IsApplied());
    EXPECT_TRUE(rig.animator->GetEnabled());
}
// An animator-state element after a seek plays its state at the time the
// seek point gives, or not at all past the end of a clip that does not loop.
TEST_F(Sampler, AnAnimatorStateElementResumesAtTheSeekPointsTime)
{
    // No sampler seek happens in this test, so the Animator has to be enabled by hand before
    // states can be played on it.
    rig.animator->SetEnabled(true);
    const int32_t timeline = HashOf("Timeline"), idle = HashOf(Game::AnimatorTimelineSampler::kDefaultState);
    // The element starts at 1 second, so a seek to 2.5 seconds is 1.5 seconds into the clip, or
    // 0.75. With looping, 2.5 seconds into the clip wraps to 0.5, or 0.25 normalized; without
    // looping the same seek leaves the idle state playing.
    const struct
    {
        bool loop;
        float seek;
        int32_t state;
        float normalized;
    } cases[] = {
        {false, 1.0f + 1.0f, timeline, 0.5f},  // the clip is 2 s long
        {false, 1.0f + 1.5f, timeline, 0.75f},
        {false, 1.0f + 2.5f, idle, 0.0f},  // past its end: nothing plays
        {true, 1.0f + 2.5f, timeline, 0.25f},
        {false, 0.5f, idle, 0.0f},  // not started yet
    };
    for (const auto& c : cases)
    {
        // Each case begins from the idle state; otherwise a "Timeline" state left by the case
        // before could pass for a result. The update by zero seconds lets the switch take effect
        // without moving time on.
        rig.Script()->Play(idle, 0, 0.0f);
        rig.Script()->Update(0.0f);
        Ref<Game::LevelElement> e = rt::New<Game::LevelElement>(Ref<Game::LevelRunner>(), false, 1.0f);
        e->SetUpAnimatorState(Ref<ZE::Animator>(rig.Script()), timeline, 0, c.loop, 2.0f, 0.0f);
        EXPECT_TRUE(e->IsLatePass());
        // The seek comes before the apply, which is what then puts the state on the Animator at
        // the sought time.
        e->SeekTo(c.seek);
        e->Apply(true, c.seek);
        EXPECT_EQ(State().get_shortNameHash(), c.state) << c.loop << " " << c.seek;
        EXPECT_NEAR(State().get_normalizedTime(), c.normalized, 1e-3f) << c.loop << " " << c.seek;
    }
}

// An object's animator-state event (kind 1 in its object form) compiled by
// a runner: the state's clip comes from the clip table the level keeps for
// the object's Animator, found by the state's name on the event's layer.
// A state, layer or Animator no table holds makes no element, whatever
// clip the event itself names.
// A runner over the sampler's rig, with a session and bare tunables of its
// own while it lives.
struct ClipTableCompile : Sampler
{
    // Its clip lasts 1 second against the table's 2, so the compiled element's length tells which
    // clip was used.
    AnimatorApiRig other{false, 1.0f};
    GameObject* runnerObject = CreateGameObjectWithComponents("Runner", {"Transform"});
    Ref<Game::LevelRunner> runner = AnimationApiWrap<ZE::GameObject>(runnerObject)->AddComponent<Game::LevelRunner>();
    // The member initializers save the global services before SetUp replaces them, so the
    // destructor can put them back for later tests.
    Ref<Game::GameFlowController> previousSession = Game::Services::m_hSession;
    Ref<Game::GameTunables> previousTunables = Game::Services::m_hTunables;

    void SetUp() override
    {
        // The base set-up has to run first: it fills the timeline that the clip table will refer
        // to.
        Sampler::SetUp();
        Game::Services::m_hSession = rt::New<Game::GameFlowController>();
        Game::Services::m_hTunables = static_cast<Game::GameTunables*>(rt::NewObject(rt::ClassOf<Game::GameTunables>()));
    }
    // This body runs before the members and the base fixture are destroyed. The runner reference
    // is dropped before its object is destroyed, so it is not left pointing at a destroyed
    // component.
    ~ClipTableCompile() override
    {
        Game::Services::m_hSession = previousSession;
        Game::Services::m_hTunables = previousTunables;
        runner = nullptr;
        DestroyObject(runnerObject);
    }
};

TEST_F(ClipTableCompile, AnObjectsStateEventTakesItsClipFromTheClipTableOfItsAnimator)
{
    runner->m_iTimelineFrames = 600;
    Ref<Game::AnimatorClipTable> table = rt::New<Game::AnimatorClipTable>();
    // The table ties one Animator to one timeline. Events are matched against it through the
    // Animator, which is why the second rig's Animator finds nothing.
    table->m_hAnimator = rig.Script();
    table->m_hTimeline = timeline;
    runner->m_hAnimatorClipTables->Add(table);

    // Each failing case changes one thing from the first. Layer 1 is valid but empty, while 9 and
    // -1 are outside the eight layers; compiling must then just make no element, where sampling
    // such a layer directly raises the index error.
    const struct
    {
        const char* what;
        ZE::Animator* animator;
        const char* state;
        int32_t layer;
        bool made;
    } cases[] = {
        {"the table's state", rig.Script(), "Timeline", 0, true},
        {"a state the table lacks", rig.Script(), Game::AnimatorTimelineSampler::kDefaultState, 0, false},
        {"a layer with no segment of it", rig.Script(), "Timeline", 1, false},
        {"a layer past the timeline's", rig.Script(), "Timeline", 9, false},
        {"a layer below 0", rig.Script(), "Timeline", -1, false},
        {"an Animator without a table", other.Script(), "Timeline", 0, false},
        {"no state name", rig.Script(), "", 0, false},
    };
    for (const auto& c : cases)
    {
        // Only one event is compiled per case, so the element count can be just 0 or 1.
        runner->m_hTimelineEvents->Clear();
        Ref<Game::LevelEvent> e = rt::New<Game::LevelEvent>(1, 1, 120, 0);
        // Fills up to two parameters however many the event was created with, because both are
        // written below.
        while (e->m_aParams->get_Count() < 2)
            e->m_aParams->Add(rt::New<Game::LevelEventParam>());
        // The event names the game object, not the Animator, so the runner has to get from the
        // object to the Animator that the table is kept for.
        e->Param(0)->m_hObject = Ref<ZE::Object>(c.animator->get_gameObject());
        e->Param(0)->m_sName = AnimationApiText(c.state);
        e->Param(0)->m_iValue = c.layer;
        e->Param(0)->m_fValue = 0.25f;
        e->Param(1)->m_iValue = 1;
        e->Param(1)->m_fValue = 0.75f;  // the player form's cross-fade, not this one's
        // The event's own clip reference is not what the element plays.
        e->Param(1)->m_hObject = Ref<ZE::Object>(AnimationApiWrap<ZE::AnimationClip>(other.clip));
        runner->m_hTimelineEvents->Add(e);
        runner->CompileTimeline();
        // A fatal check is needed here, because a wrong count must stop the test before element 0
        // is read.
        ASSERT_EQ(runner->m_hElements->get_Length(), c.made ? 1 : 0) << c.what;
        if (!c.made)
            continue;
        Game::LevelElement* el = runner->m_hElements->data()[0].Get();
        EXPECT_EQ(el->GetMode(), 24) << c.what;
        EXPECT_EQ(el->m_iStateHash, HashOf("Timeline")) << c.what;
        EXPECT_EQ(el->m_iLayer, 0) << c.what;
        EXPECT_FALSE(el->m_bLoop) << c.what;
        EXPECT_EQ(el->m_fStateLength, 2.0f) << "the table's clip, not the event's 1 s one";
        // The cross-fade comes from the first parameter; 0.75 here would mean the second one had
        // been read.
        EXPECT_EQ(el->m_fCrossFade, 0.25f) << c.what;
        // The element starts at the event's frame: 120 frames are 2 seconds.
        EXPECT_EQ(el->GetActivationTime(), FrameTime::ToSeconds(120)) << c.what;
    }
}
}  // namespace cliptimelinetest
