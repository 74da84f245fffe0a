// Objects placed on the track by the timeline and the two sequences that
// move the main player's body into and out of them, over a real runner,
// straight track, game objects and the hit records' curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/character/Character.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/PlacedObjectRecord.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/HitTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/levelobjects/StraightTrack.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace placedobjectstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// The flags the sequences set, in order.
struct FlaggedRider : Character
{
    int32_t calls;
    bool flags[8][2];
    void SetStateFlags(bool first, bool second) override
    {
        if (calls < 8)
            flags[calls][0] = first, flags[calls][1] = second;
        ++calls;
        Character::SetStateFlags(first, second);
    }
    ZERUZ_CLASS(FlaggedRider, Character, "Game.dll", "GameTests", "FlaggedRider") {}
};

Ref<Z::AnimationCurve> Line(float a, float b)
{
    // From a at 0 to b at 1, then held.
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, a, b - a, b - a));
    c->AddKey(Z::Keyframe(1.0f, b, b - a, b - a));
    return c;
}

class PlacedObjects : public testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousSession = Services::m_hSession;
        m_PreviousTunables = Services::m_hTunables;
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        m_Tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("hit records"));
        m_Tunables->m_hHitTunables = records->AddComponent<HitTunables>();
        HitTunables* h = m_Tunables->m_hHitTunables.Get();
        h->m_hEntryCurveXY = Line(0.0f, 1.0f);
        h->m_hEntryCurveZ = Line(0.0f, 2.0f);
        h->m_hExitCurveXY = Line(1.0f, 0.0f);
        h->m_hExitCurveZ = Line(3.0f, 0.0f);
        h->m_hExitSquashCurve = Line(0.5f, 0.0f);
        Services::m_hTunables = m_Tunables;

        // A rider with its pivot, body and rig nodes, standing 0.25 off
        // its line and 0.125 up.
        m_Rider = rt::New<FlaggedRider>();
        Ref<SceneUtil> util = factory->GetSceneUtil();
        m_Rider->m_hRootNode = util->CreateNode(rt::NewString("rider"), nullptr);
        m_Rider->m_hPivotNode = util->CreateNode(rt::NewString(Character::kPivotName), m_Rider->m_hRootNode->m_hGameObject);
        m_Rider->m_hBodyNode = util->CreateNode(rt::NewString(Character::kBodyName), m_Rider->m_hPivotNode->m_hGameObject);
        m_Rider->m_hRigNode = util->CreateNode(rt::NewString("Rig"), m_Rider->m_hBodyNode->m_hGameObject);
        m_Rider->m_fLateralOffset = 0.25f;
        m_Rider->m_fHeightOffset = 0.125f;
        m_Session = rt::New<GameFlowController>();
        m_Session->m_hPlayer = m_Rider;
        Services::m_hSession = m_Session;

        m_Runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
        ASSERT_NE(m_Runner.Get(), nullptr);
        m_Runner->m_iPlayerMask = 1;
        m_Runner->m_hTrack = gametest::StraightTrack(100.0f);
    }

    void TearDown() override
    {
        Services::m_hSession = m_PreviousSession;
        Services::m_hTunables = m_PreviousTunables;
        Services::m_hObjectFactory = m_PreviousFactory;
    }

    // A spare object for the next placement, with its named child.
    Ref<Z::GameObject> Spare()
    {
        Ref<Z::GameObject> spare = rt::New<Z::GameObject>(rt::NewString("spare"));
        Ref<Z::GameObject> child = rt::New<Z::GameObject>(rt::NewString(PlacedObjectRecord::kChildName));
        child->get_transform()->SetParent(spare->get_transform(), false);
        m_Runner->m_hSpareTrackObjects->Add(spare);
        return spare;
    }

    // A kind-18 event at a frame: p0 (sequence, track position, offsets,
    // no character animation), p1 (hold frames, keep, distance ahead,
    // three no-offset flags), p2 (scale - 1).
    static Ref<LevelEvent> Event(int32_t frame, int32_t second, float at, Z::Vector3 offsets, int32_t hold, bool keep, float ahead,
                                 Z::Vector3 noOffsets, float scale)
    {
        Ref<LevelEvent> e = rt::New<LevelEvent>();
        e->m_iKind = 18;
        e->m_iFrame = frame;
        e->m_aParams->Clear();
        for (int i = 0; i < 3; ++i)
            e->m_aParams->Add(rt::New<LevelEventParam>());
        e->Param(0)->m_iValue = second;
        e->Param(0)->m_fValue = at;
        e->Param(0)->m_vVector = offsets;
        e->Param(1)->m_iValue = hold;
        e->Param(1)->m_bFlag = keep;
        e->Param(1)->m_fValue = ahead;
        e->Param(1)->m_vVector = noOffsets;
        e->Param(2)->m_fValue = scale;
        return e;
    }

    Z::Vector3 Body() { return m_Rider->GetBodyTransform()->get_localPosition(); }
    Z::Vector3 Inner() { return m_Rider->GetInnerTransform()->get_localPosition(); }

    static void ExpectNear(Z::Vector3 a, Z::Vector3 b, const char* what, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
        EXPECT_NEAR(a.z, b.z, tolerance) << what;
    }

    Ref<GameFlowController> m_Session;
    Ref<FlaggedRider> m_Rider;
    Ref<GameTunables> m_Tunables;
    Ref<LevelRunner> m_Runner;
    Ref<GameFlowController> m_PreviousSession;
    Ref<GameTunables> m_PreviousTunables;
    Ref<ObjectFactory> m_PreviousFactory;
};

// Out of an object placed 10 ahead of track position 30 (8 plus 2),
// turned to face the rider and moved 1.5 to its own right, half a unit
// up, 1.5 times its size: a hold of 30 frames keeps the body where it is
// (the object shown) until 0.5 s after the first key, then the body eases
// from where it was onto the exit curves less the rider's offsets,
// squashed, lands on the sixth key and the object goes on the seventh.
TEST_F(PlacedObjects, TheSecondSequenceHoldsTheBodyForItsStartOffsetThenMovesItOut)
{
    Ref<Z::GameObject> spare = Spare();
    m_Runner->PlaceTrackObject(Event(120, 1, 30.0f, Z::Vector3(1.5f, 0.5f, 0.25f), 30, false, 2.0f, Z::Vector3(), 0.5f).Get(), 2.0f);
    Ref<PlacedObjectRecord> k = m_Runner->m_hTrackObjectA;
    ASSERT_NE(k.Get(), nullptr);
    EXPECT_EQ(m_Runner->m_hTrackObjectB.Get(), nullptr);
    EXPECT_EQ(m_Runner->m_hSpareTrackObjects->get_Count(), 0);
    EXPECT_EQ(k->node->m_hGameObject.Get(), spare.Get());
    ASSERT_NE(k->childNode.Get(), nullptr);
    EXPECT_FALSE(spare->get_activeSelf());
    ExpectNear(spare->get_transform()->get_localPosition(), Z::Vector3(-1.5f, 0.5f, 40.0f), "placed facing back, its right is -x");
    ExpectNear(spare->get_transform()->get_localScale(), Z::Vector3(1.5f, 1.5f, 1.5f), "scaled");
    ExpectNear(spare->get_transform()->get_forward(), Z::Vector3(0.0f, 0.0f, -1.0f), "facing the rider");
    EXPECT_EQ(k->state, 4);
    EXPECT_FLOAT_EQ(k->startOffset, 0.5f);
    EXPECT_FLOAT_EQ(k->KeyTime(4), 2.0f);
    EXPECT_FLOAT_EQ(k->KeyTime(5), 2.0f + 114.0f * 0.016666668f);
    EXPECT_FLOAT_EQ(k->KeyTime(6), 2.0f + 135.0f * 0.016666668f);
    EXPECT_FLOAT_EQ(k->KeyTime(7), 2.0f + 154.0f * 0.016666668f);
    EXPECT_FLOAT_EQ(k->amplitudeX, 1.5f);
    EXPECT_FLOAT_EQ(k->amplitudeY, 0.5f);

    const Z::Vector3 before(0.1f, 0.2f, 0.3f);
    m_Rider->GetBodyTransform()->set_localPosition(before);
    // Before the first key nothing runs.
    m_Runner->StepPlacedObjects(m_Rider, 1.99f);
    EXPECT_FALSE(spare->get_activeSelf());
    EXPECT_FALSE(m_Runner->IsSequenceActive());
    EXPECT_FLOAT_EQ(m_Runner->GetSequenceProgress(), 1.0f);
    // Frames of the hold: shown, state 4, the body untouched.
    for (float t : {2.0f, 2.1f, 2.3f, 2.49f})
    {
        m_Runner->StepPlacedObjects(m_Rider, t);
        EXPECT_EQ(k->state, 4) << t;
        EXPECT_TRUE(spare->get_activeSelf()) << t;
        ExpectNear(Body(), before, "held");
        EXPECT_TRUE(m_Runner->IsSequenceActive());
    }
    m_Runner->StepPlacedObjects(m_Rider, 2.51f);
    EXPECT_EQ(k->state, 5);
    ExpectNear(k->savedBodyPosition, before, "saved");
    EXPECT_FLOAT_EQ(m_Runner->GetSequenceProgress(), 1.0f);

    // u = 0.25: halfway by the ease, the exit curves at 0.25.
    const float t = 2.75f, u = 0.25f;
    m_Runner->StepPlacedObjects(m_Rider, t);
    EXPECT_EQ(k->state, 5);
    const float xy = 1.0f - u, z = 3.0f * (1.0f - u), s = 0.5f * (1.0f - u);
    const Z::Vector3 out(1.5f * xy - 0.25f, 0.5f * xy - 0.125f, z);
    const float ease = ObjectFactory::SineEase(2.0f * u);
    ExpectNear(Body(), before + (out - before) * ease, "eased out", 1e-4f);
    ExpectNear(m_Rider->GetBodyTransform()->get_localScale(), Z::Vector3(1.0f - 0.3f * s, 1.0f - 0.3f * s, 1.0f + s), "squashed");
    const float span = k->KeyTime(5) - k->KeyTime(4) - 0.5f;
    EXPECT_NEAR(m_Runner->GetSequenceProgress(), 1.0f - 2.0f * u / span, 1e-5f);

    m_Runner->StepPlacedObjects(m_Rider, 3.95f);
    EXPECT_EQ(k->state, 6);
    m_Runner->StepPlacedObjects(m_Rider, 4.0f);
    EXPECT_EQ(k->state, 6);
    EXPECT_EQ(m_Rider->calls, 0);
    m_Runner->StepPlacedObjects(m_Rider, 4.3f);
    EXPECT_EQ(k->state, 7);
    ASSERT_EQ(m_Rider->calls, 1);
    EXPECT_FALSE(m_Rider->flags[0][0]);
    EXPECT_TRUE(m_Rider->flags[0][1]);
    ExpectNear(Body(), Z::Vector3(), "landed");
    EXPECT_TRUE(spare->get_activeSelf());
    m_Runner->StepPlacedObjects(m_Rider, 4.6f);
    EXPECT_EQ(k->state, 8);
    EXPECT_FALSE(spare->get_activeSelf());
    // Finished: nothing more runs.
    m_Runner->StepPlacedObjects(m_Rider, 5.0f);
    EXPECT_EQ(k->state, 8);
    EXPECT_EQ(m_Rider->calls, 1);
}

// Into an object 2 behind track position 30, moved 1.5 right and half a
// unit up: shown at its first key, the body off the track on the second
// (flags (true, false)) on the entry curves while the rig stays at track
// height, the object's exit state on the third, progress rising to the
// fourth, where all goes back.  A sequence skips nothing: one state a
// frame even when the time is past several keys.
TEST_F(PlacedObjects, TheFirstSequenceMovesTheBodyIntoTheObjectAndBack)
{
    Ref<Z::GameObject> spare = Spare();
    m_Runner->PlaceTrackObject(Event(60, 0, 30.0f, Z::Vector3(1.5f, 0.5f, 0.0f), 0, false, 0.0f, Z::Vector3(), 0.0f).Get(), 1.0f);
    Ref<PlacedObjectRecord> k = m_Runner->m_hTrackObjectB;
    ASSERT_NE(k.Get(), nullptr);
    ExpectNear(spare->get_transform()->get_localPosition(), Z::Vector3(1.5f, 0.5f, 28.0f), "placed behind");
    EXPECT_FLOAT_EQ(k->KeyTime(1), 1.0f + 18.0f * 0.016666668f);
    EXPECT_FLOAT_EQ(k->KeyTime(3), 1.0f + 90.0f * 0.016666668f);
    EXPECT_EQ(k->state, 0);

    m_Runner->StepPlacedObjects(m_Rider, 1.0f);
    EXPECT_EQ(k->state, 1);
    EXPECT_TRUE(spare->get_activeSelf());
    m_Runner->StepPlacedObjects(m_Rider, 1.2f);
    EXPECT_EQ(k->state, 1) << "waits for its second key";
    m_Runner->StepPlacedObjects(m_Rider, 1.5f);
    EXPECT_EQ(k->state, 2);
    ASSERT_EQ(m_Rider->calls, 1);
    EXPECT_TRUE(m_Rider->flags[0][0]);
    EXPECT_FALSE(m_Rider->flags[0][1]);
    ExpectNear(Body(), Z::Vector3(1.5f * 0.5f, 0.5f * 0.5f, 2.0f * 0.5f), "entry curves at 0.5");
    ExpectNear(Inner(), Z::Vector3(0.0f, -0.25f, 0.0f), "the rig kept at track height");
    // Past the fourth key already: two frames to get there.
    m_Runner->StepPlacedObjects(m_Rider, 2.6f);
    EXPECT_EQ(k->state, 3);
    EXPECT_TRUE(spare->get_activeSelf());
    m_Runner->StepPlacedObjects(m_Rider, 2.0f);
    EXPECT_EQ(k->state, 3);
    EXPECT_NEAR(m_Runner->GetSequenceProgress(), (2.0f - k->KeyTime(2)) / (k->KeyTime(3) - k->KeyTime(2)), 1e-5f);
    m_Runner->StepPlacedObjects(m_Rider, 2.6f);
    EXPECT_EQ(k->state, 8);
    EXPECT_FALSE(spare->get_activeSelf());
    EXPECT_FALSE(m_Runner->IsSequenceActive());
    ExpectNear(Body(), Z::Vector3(), "back on the track");
    ExpectNear(Inner(), Z::Vector3(), "rig back");
}

// The no-offset flags zero their axes and the no-animation flag the
// squash; without the main slot, or without a spare and a prefab,
// nothing runs or is placed.
TEST_F(PlacedObjects, FlagsZeroTheirAxesAndNothingRunsWithoutTheMainSlotOrAnObject)
{
    m_Runner->PlaceTrackObject(Event(0, 1, 10.0f, Z::Vector3(1.0f, 1.0f, 0.0f), 0, false, 0.0f, Z::Vector3(), 0.0f).Get(), 0.0f);
    EXPECT_EQ(m_Runner->m_hTrackObjectA.Get(), nullptr) << "no spare and no prefab under the resources";

    Spare();
    Ref<LevelEvent> e = Event(0, 1, 10.0f, Z::Vector3(1.0f, 1.0f, 0.0f), 0, false, 0.0f, Z::Vector3(1.0f, 0.0f, 1.0f), 0.0f);
    e->Param(0)->m_bFlag = true;
    m_Runner->PlaceTrackObject(e.Get(), 0.0f);
    Ref<PlacedObjectRecord> k = m_Runner->m_hTrackObjectA;
    ASSERT_NE(k.Get(), nullptr);
    EXPECT_TRUE(k->noOffsetX && !k->noOffsetY && k->noOffsetZ && k->noCharacterAnimation);

    m_Runner->m_iPlayerMask = 2;
    m_Runner->StepPlacedObjects(m_Rider, 0.0f);
    EXPECT_FALSE(k->node->m_hGameObject->get_activeSelf()) << "only with the main slot";
    m_Runner->m_iPlayerMask = 1;
    m_Runner->StepPlacedObjects(m_Rider, 0.0f);
    EXPECT_EQ(k->state, 5);
    // Past the fifth key the ease is whole: the exit curve has ended at 0,
    // so only y moves, by the rider's height offset.
    m_Runner->StepPlacedObjects(m_Rider, 1.5f);
    EXPECT_EQ(k->state, 6);
    ExpectNear(Body(), Z::Vector3(0.0f, -0.125f, 0.0f), "only y moves");
    ExpectNear(m_Rider->GetBodyTransform()->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f), "no squash");
}

// A seek starts a sequence again before its last key and finishes it
// after, the body back on the track and the object hidden (or, kept
// after its end, shown).
TEST_F(PlacedObjects, ASeekStartsTheSequencesAgainOrEndsThemByTheirLastKey)
{
    Ref<Z::GameObject> into = Spare();
    m_Runner->PlaceTrackObject(Event(60, 0, 30.0f, Z::Vector3(1.0f, 1.0f, 0.0f), 0, false, 0.0f, Z::Vector3(), 0.0f).Get(), 1.0f);
    Ref<Z::GameObject> out = Spare();
    m_Runner->PlaceTrackObject(Event(300, 1, 60.0f, Z::Vector3(1.0f, 1.0f, 0.0f), 0, true, 0.0f, Z::Vector3(), 0.0f).Get(), 5.0f);
    Ref<PlacedObjectRecord> b = m_Runner->m_hTrackObjectB, a = m_Runner->m_hTrackObjectA;
    m_Runner->StepPlacedObjects(m_Rider, 1.0f);
    m_Runner->StepPlacedObjects(m_Rider, 1.5f);
    ASSERT_EQ(b->state, 2);
    EXPECT_GT(Body().get_magnitude(), 0.1f);

    m_Runner->ResetPlacedObjects(m_Rider, 0.5f);
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(a->state, 4);
    EXPECT_FALSE(into->get_activeSelf());
    ExpectNear(Body(), Z::Vector3(), "body back");
    ExpectNear(Inner(), Z::Vector3(), "rig back");
    EXPECT_FALSE(m_Runner->IsSequenceActive());

    // Past both: finished, the kept object of the second shown.
    m_Runner->ResetPlacedObjects(m_Rider, 10.0f);
    EXPECT_EQ(b->state, 8);
    EXPECT_EQ(a->state, 8);
    EXPECT_FALSE(into->get_activeSelf());
    EXPECT_TRUE(out->get_activeSelf());
    // Between the two: the first finished, the second waiting.
    m_Runner->ResetPlacedObjects(m_Rider, 4.0f);
    EXPECT_EQ(b->state, 8);
    EXPECT_EQ(a->state, 4);
    EXPECT_FALSE(out->get_activeSelf());
}

// The level start's presets from the tunables' preset library: by 1-based
// place among its indexed presets, or of kind 0 by name among its named
// ones (a name matching none keeps the one there was), only when used; a
// place past the indexed presets is the array's index error.  A's time
// bounds the level time before it, B's the time given, inclusive.
TEST_F(PlacedObjects, PresetsArePickedByPlaceOrByNameAndTheirLimitsBoundTheQueries)
{
    auto preset = [](int32_t kind, const char* name, float time) {
        Ref<PresetLibrary::Preset> p = rt::New<PresetLibrary::Preset>(kind);
        p->m_sName = rt::NewString(name), p->m_fTime = time;
        return p;
    };
    Ref<PresetLibrary> library = rt::New<Z::GameObject>(rt::NewString("Presets"))->AddComponent<PresetLibrary>();
    m_Tunables->m_hGlobalCurveTexture = library;
    library->m_hPresets->Add(preset(1, "Fast", 5.0f));
    library->m_hPresets->Add(preset(0, "Fast", 8.0f));
    library->m_hPresets->Add(preset(0, "Slow", 12.0f));
    // The indexed presets are a list of their own: place 3 is none of the named.
    library->m_hPresetArray = rt::NewArray<Ref<PresetLibrary::Preset>>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*library->m_hPresetArray)[i] = preset(0, "Indexed", 10.0f + 2.0f * float(i));
    LevelRunner* r = m_Runner.Get();
    r->m_bUsePresetA = true, r->m_iPresetAIndex = 0, r->m_sPresetAName = rt::NewString("Fast");
    r->m_bUsePresetB = true, r->m_iPresetBIndex = 2;
    r->PickPresets();
    EXPECT_EQ(r->m_hPresetA.Get(), library->m_hPresets->get_Item(1).Get()) << "the first of kind 0 so named";
    EXPECT_EQ(r->m_hPresetB.Get(), (*library->m_hPresetArray)[1].Get());
    r->m_fLevelTime = 7.9f;
    EXPECT_TRUE(r->IsBeforePresetALimit());
    r->m_fLevelTime = 8.0f;
    EXPECT_FALSE(r->IsBeforePresetALimit());
    EXPECT_TRUE(r->IsWithinPresetBLimit(12.0f));
    EXPECT_FALSE(r->IsWithinPresetBLimit(12.01f));

    r->m_sPresetAName = rt::NewString("None");
    r->m_bUsePresetB = false, r->m_iPresetBIndex = 1;
    r->PickPresets();
    EXPECT_EQ(r->m_hPresetA.Get(), library->m_hPresets->get_Item(1).Get()) << "kept";
    EXPECT_EQ(r->m_hPresetB.Get(), (*library->m_hPresetArray)[1].Get()) << "not used: not picked";

    r->m_iPresetAIndex = 4;
    EXPECT_ANY_THROW(r->PickPresets());
    Ref<LevelRunner> bare = rt::New<Z::GameObject>(rt::NewString("bare"))->AddComponent<LevelRunner>();
    EXPECT_FALSE(bare->IsBeforePresetALimit());
    EXPECT_FALSE(bare->IsWithinPresetBLimit(0.0f));
}
}  // namespace placedobjectstest

ZERUZ_REGISTER(placedobjectstest::FlaggedRider)
