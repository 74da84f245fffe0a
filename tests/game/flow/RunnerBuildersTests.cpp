// The track objects' set-up from authored sources, the anchor registry and
// the warm-up, over real game objects, trigger zones and tuning records.
#include <gtest/gtest.h>

#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TrackObjectSources.h"
#include "game/levelobjects/TwinZone.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnerbuilderstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Gives each test a fresh runner, object factory and tuning records. The builders reach the
// factory and the tunables through static Services members, so the fixture swaps those members and
// puts the earlier values back; a test only fills in settings, sets a source on the runner and
// calls a build method.
class RunnerBuilders : public testing::Test
{
protected:
    void SetUp() override
    {
        // The Services members outlive this test, so the old values are kept before anything is
        // replaced.
        m_PreviousTunables = Services::m_hTunables;
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        Ref<GameTunables> tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("gate records"));
        // The switch and speed records hold different gate sizes on purpose: 2 by 1 (3 when
        // alternate) against 4 by 0.5 (6 when alternate). A builder that read the other record
        // would produce a visibly wrong scale.
        tunables->m_hSwitchEffects = records->AddComponent<SwitchEffectTunables>();
        tunables->m_hSwitchEffects->m_fGateSize = 2.0f;
        tunables->m_hSwitchEffects->m_fGateDepth = 1.0f;
        tunables->m_hSwitchEffects->m_fAltGateSize = 3.0f;
        tunables->m_hSpeedEffects = records->AddComponent<SpeedEffectTunables>();
        tunables->m_hSpeedEffects->m_fGateSize = 4.0f;
        tunables->m_hSpeedEffects->m_fGateDepth = 0.5f;
        tunables->m_hSpeedEffects->m_fAltGateSize = 6.0f;
        Services::m_hTunables = tunables;
        m_Runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
        ASSERT_NE(m_Runner.Get(), nullptr);
        m_Model = rt::New<Z::GameObject>(rt::NewString("model"));
        // The part names matter: the pad test looks for PartB in part slot 1, and a model that
        // lacks it gets no animations.
        for (const char* part : {"PartA", "PartB"})
            rt::New<Z::GameObject>(rt::NewString(part))->get_transform()->set_parent(m_Model->get_transform());
    }

    void TearDown() override
    {
        // Only the two service references need undoing; the runner and the model belong to this
        // fixture instance.
        Services::m_hTunables = m_PreviousTunables;
        Services::m_hObjectFactory = m_PreviousFactory;
    }

    // An item of `gates` gates whose object carries settings S.
    template<class S>
    Ref<TrackObjectItem> Item(Ref<S>* settings, int32_t gates)
    {
        // The settings component comes back through the pointer, so a test can fill it in after
        // this call, as long as it does so before the runner builds from the source.
        Ref<TrackObjectItem> item = rt::New<TrackObjectItem>();
        item->m_hObject = rt::New<Z::GameObject>(rt::NewString("item"));
        *settings = item->m_hObject->AddComponent<S>();
        // Both model slots share one prefab. Tests that care whether the builder copied it compare
        // the built object with m_Model.
        item->m_aModels = rt::NewArray<Ref<Z::GameObject>>(2);
        (*item->m_aModels)[0] = (*item->m_aModels)[1] = m_Model;
        item->m_aGates = rt::NewArray<Ref<Z::GameObject>>(gates);
        for (int32_t k = 0; k < gates; ++k)
        {
            Ref<Z::GameObject> gate = rt::New<Z::GameObject>(rt::NewString("gate"));
            gate->AddComponent<Z::BoxCollider>();
            gate->AddComponent<TriggerZone>();
            // Parented to the item, so the local positions and scales that the tests read are
            // relative to the item's own object.
            gate->get_transform()->set_parent(item->m_hObject->get_transform());
            (*item->m_aGates)[k] = gate;
        }
        return item;
    }

    // Wraps the items in a source component, in the order given; the built list keeps that order,
    // so item 0 of the source is object 0 of the result. The flag decides whether the built zones
    // also join the runner's anchor registry.
    static Ref<TrackObjectSource> Source(std::initializer_list<Ref<TrackObjectItem>> items, bool registers)
    {
        Ref<TrackObjectSource> source = rt::New<Z::GameObject>(rt::NewString("source"))->AddComponent<TrackObjectSource>();
        for (const Ref<TrackObjectItem>& i : items)
            source->m_hItems->Add(i);
        source->m_bRegister = registers;
        return source;
    }

    Ref<GameTunables> m_PreviousTunables;
    Ref<ObjectFactory> m_PreviousFactory;
    Ref<LevelRunner> m_Runner;
    Ref<Z::GameObject> m_Model;
};

// The checks are non-fatal, so a wrong vector reports each bad component at once, and they allow
// for a few units of float rounding.
void ExpectVector(Z::Vector3 v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(RunnerBuilders, AGateStandsOnTheTrackReachingBackAndARailStartIsNearWithinTwenty)
{
    Ref<Z::GameObject> gate = rt::New<Z::GameObject>(rt::NewString("gate"));
    // The gate is lifted by half its size and pulled back by half its depth: size 2 and depth 1
    // give y = 1 and z = -0.5. A unit box centred on the transform then spans y from 0 to 2 and z
    // from -1 to 0.
    LevelRunner::PlaceGate(gate->get_transform().Get(), 2.0f, 1.0f);
    ExpectVector(gate->get_transform()->get_localPosition(), 0.0f, 1.0f, -0.5f);
    ExpectVector(gate->get_transform()->get_localScale(), 2.0f, 2.0f, 1.0f);

    m_Runner->m_hRailSegments = rt::New<List<Ref<RailSegment>>>();
    // The segment runs from 110 to 200. Only the start counts, within 20 on either side and with
    // both limits included: 90 and 130 are near, while 80 and 131 are not. 195 lies just 5 from
    // the end and is still not near.
    m_Runner->m_hRailSegments->Add(rt::New<RailSegment>(110.0f, 200.0f));
    const struct
    {
        float position;
        bool near;
    } cases[] = {{95.0f, true}, {80.0f, false}, {90.0f, true}, {130.0f, true}, {131.0f, false}, {195.0f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_Runner->IsNearRail(c.position), c.near) << c.position << " (a segment's end never counts)";
}

TEST_F(RunnerBuilders, SwitchesGetTheirValuesMirroredPartsSizedGatesAndHandlersOnlyOnSidesLeftOn)
{
    Ref<SwitchSettings> on, off;
    Ref<TrackObjectItem> a = Item(&on, 2), b = Item(&off, 2);
    // Frames become seconds at 60 per second, so 120 gives the start time of 2.0 checked below.
    on->m_iFrame = 120;
    on->m_fPosition = 95.0f;
    on->m_fLateralA = -1.5f;
    on->m_fLateralB = 1.5f;
    on->m_iType = 2;
    on->m_bOffB = true;
    // Picks the switch record's alternate gate size, 3 instead of 2, while the depth stays 1;
    // hence the expected scale of (3, 3, 1).
    on->m_bAltSize = true;
    on->m_bStateHashes = true;
    on->m_sModelState = rt::NewString("Jump");
    on->m_sRigState = rt::NewString("");
    // An item with both sides off is still built, so the count below is 2 and the object can be
    // inspected as hidden.
    off->m_bOffA = off->m_bOffB = true;
    m_Runner->m_hSwitchSource = Source({a, b}, true);
    m_Runner->BuildSwitchObjects();
    ASSERT_EQ(m_Runner->m_hSwitchObjects->get_Count(), 2);

    Ref<TwinZoneProp> r = m_Runner->m_hSwitchObjects->get_Item(0);
    EXPECT_FLOAT_EQ(r->m_fStartTime, 2.0f);
    EXPECT_EQ(r->m_fPosition, 95.0f);
    EXPECT_EQ(r->m_iType, 2);
    EXPECT_EQ(r->m_iModelStateHash, Z::Animator::StringToHash(rt::NewString("Jump")));
    EXPECT_EQ(r->m_iRigStateHash, -1) << "an empty name";
    ExpectVector((*r->m_aSideNodes)[0]->m_hTransform->get_localPosition(), -1.5f, 0.0f, 0.0f);
    ExpectVector((*r->m_aSideNodes)[1]->m_hTransform->get_localPosition(), 1.5f, 0.0f, 0.0f);
    // Nodes 1 and 3 differ only in the sign of their x scale: the mirrored part is reflected
    // across x and keeps its size.
    ExpectVector((*r->m_aNodes)[1]->m_hTransform->get_localScale(), 1.0f, 1.0f, 1.0f);
    ExpectVector((*r->m_aNodes)[3]->m_hTransform->get_localScale(), -1.0f, 1.0f, 1.0f);
    // The alternate size.
    ExpectVector((*a->m_aGates)[0]->get_transform()->get_localScale(), 3.0f, 3.0f, 1.0f);
    // A side that is off still has its zone object; what it lacks is a handler, which shows as a
    // null Triggered.
    EXPECT_NE((*r->m_aZones)[0]->Triggered, nullptr);
    EXPECT_EQ((*r->m_aZones)[1]->Triggered, nullptr) << "side 1 is off";
    EXPECT_FALSE((*r->m_aSideNodes)[1]->m_hGameObject->get_activeSelf());
    // The registry can still be null after a build, as the pad test shows, so this check must be
    // fatal before the count is read.
    ASSERT_NE(m_Runner->m_hAnchorComponents, nullptr);
    EXPECT_EQ(m_Runner->m_hAnchorComponents->get_Count(), 1) << "only the zone with a handler";

    Ref<TwinZoneProp> hidden = m_Runner->m_hSwitchObjects->get_Item(1);
    for (int32_t k = 0; k < 2; ++k)
    {
        EXPECT_FALSE((*hidden->m_aSideNodes)[k]->m_hGameObject->get_activeSelf());
        EXPECT_EQ((*hidden->m_aZones)[k]->Triggered, nullptr);
    }
}

// A twin-zone node shows the frame of its entry at the time, clamped to the
// meshes the entry lists; an entry without meshes leaves the mesh shown.
TEST_F(RunnerBuilders, ATwinZoneNodeShowsItsEntrysFrameWithinTheMeshesItLists)
{
    // Built directly, without the runner: showing a frame needs just a wrapped node in the slot
    // and an entry with its meshes.
    Ref<TwinZoneProp> prop = rt::New<TwinZoneProp>();
    Ref<Z::GameObject> quad = rt::New<Z::GameObject>(rt::NewString("side"));
    Ref<Z::MeshFilter> filter = quad->AddComponent<Z::MeshFilter>();
    (*prop->m_aNodes)[0] = Services::GetObjectFactory()->GetSceneUtil()->WrapExisting(rt::NewString(""), quad);
    Ref<Z::Mesh> frames[2] = {rt::New<Z::Mesh>(), rt::New<Z::Mesh>()};
    Ref<TwinZoneAnim> anim = rt::New<TwinZoneAnim>();
    anim->m_hFrames = rt::New<List<Ref<Z::Mesh>>>();
    for (const Ref<Z::Mesh>& m : frames)
        anim->m_hFrames->Add(m);
    // The frame is the time multiplied by the count, rounded down, then limited to the listed
    // meshes. With a count of 2, 0.75 gives 1.5 and so mesh 1; with a count of 3, 0.99 gives 2.97,
    // frame 2, which is held at mesh 1 because only two are listed.
    struct Case { int32_t count; float t; Z::Mesh* shown; } cases[] = {
        {2, 0.25f, frames[0].Get()}, {2, 0.75f, frames[1].Get()},
        // Three counted, two listed: the last listed mesh.
        {3, 0.1f, frames[0].Get()}, {3, 0.99f, frames[1].Get()},
        // None counted: the node keeps what it shows.
        {0, 0.1f, frames[1].Get()}};
    // The cases share one mesh filter and their order matters: the last one expects the mesh that
    // the case before it left showing.
    for (const Case& c : cases)
    {
        anim->m_iFrameCount = c.count;
        prop->ShowFrame(0, anim, c.t);
        EXPECT_EQ(filter->get_sharedMesh().Get(), c.shown) << c.count << " frames at " << c.t;
    }
}

TEST_F(RunnerBuilders, APadGetsItsValuesAndAGateThatReportsItsHit)
{
    Ref<PadSettings> s;
    Ref<TrackObjectItem> item = Item(&s, 1);
    // 30 frames at 60 per second give the 0.5 seconds expected below.
    s->m_iFrame = 30;
    s->m_vValue = Z::Vector2(1.0f, 2.0f);
    s->m_fValueC = 3.0f;
    s->m_iCurveSet = 5;
    m_Runner->m_hPadSource = Source({item}, false);
    m_Runner->BuildPadObjects();
    ASSERT_EQ(m_Runner->m_hPadObjects->get_Count(), 1);
    Ref<PadObject> p = m_Runner->m_hPadObjects->get_Item(0);
    EXPECT_FLOAT_EQ(p->m_fTime, 0.5f);
    EXPECT_EQ(p->m_vValue.y, 2.0f);
    EXPECT_EQ(p->m_iCurveSet, 5);
    // No model state name was set on these settings, and -1 stands for no state.
    EXPECT_EQ(p->m_iModelStateHash, -1);
    ASSERT_NE((*p->m_aParts)[1], nullptr);
    EXPECT_EQ(rt::ToUtf8((*p->m_aParts)[1]->m_hGameObject->get_name().Get()), "PartB");
    Z::Transform* gate = (*item->m_aGates)[0]->get_transform().Get();
    // The sizes come from the speed record: size 4 and depth 0.5 put the gate at y = 2 and z =
    // -0.25, by the same halving as in PlaceGate.
    ExpectVector(gate->get_localPosition(), 0.0f, 2.0f, -0.25f);
    ExpectVector(gate->get_localScale(), 4.0f, 4.0f, 0.5f);
    EXPECT_EQ(m_Runner->m_hAnchorComponents, nullptr) << "the source does not register";
    // Fatal, because the next step invokes the handler directly instead of driving a physics
    // contact through the zone.
    ASSERT_NE(p->m_hZone->Triggered, nullptr);
    p->m_hZone->Triggered->Invoke();
    EXPECT_TRUE(p->m_bHit) << "the gate's handler is the pad hit";
}

// A pad takes its parts' animation lists from the speed tunables once both
// reach the hit entry; with a shorter list it only reports hits.
TEST_F(RunnerBuilders, APadAnimatesFromTheSpeedTunablesOnlyWhenBothPartListsReachTheHit)
{
    SpeedEffectTunables* speeds = Services::m_hTunables->m_hSpeedEffects.Get();
    // Four entries for part A and three for part B: the shorter list alone keeps m_aAnims null.
    // Adding a fourth to B further down fills it, so the entry both lists must reach is the one at
    // index 3.
    for (int32_t n = 0; n < 4; ++n)
        speeds->m_hPartAAnims->Add(rt::New<ZonePropAnim>());
    for (int32_t n = 0; n < 3; ++n)
        speeds->m_hPartBAnims->Add(rt::New<ZonePropAnim>());
    Ref<PadSettings> s;
    Ref<TrackObjectItem> item = Item(&s, 1);
    // The model stands at its item's place, turned with it, as the gate does.
    item->m_hObject->get_transform()->set_position(Z::Vector3(1.6f, 0.0f, 30.0f));
    // A quarter turn about y carries the forward axis from +z to +x, which is the direction
    // checked below. The position and direction checks use a small tolerance, since the rotation
    // goes through trigonometry.
    item->m_hObject->get_transform()->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    m_Runner->m_hPadSource = Source({item}, false);
    m_Runner->BuildPadObjects();
    EXPECT_EQ(m_Runner->m_hPadObjects->get_Item(0)->m_aAnims, nullptr);
    Ref<Z::Transform> model = m_Runner->m_hPadObjects->get_Item(0)->m_hModel->m_hTransform;
    EXPECT_EQ(model->get_parent().Get(), item->m_hObject->get_transform().Get());
    EXPECT_LT((model->get_position() - Z::Vector3(1.6f, 0.0f, 30.0f)).get_magnitude(), 1e-5f);
    EXPECT_LT((model->get_forward() - Z::Vector3(1.0f, 0.0f, 0.0f)).get_magnitude(), 1e-5f);

    speeds->m_hPartBAnims->Add(rt::New<ZonePropAnim>());
    Ref<PadSettings> t;
    // Building again from a new source leaves the new pad at index 0, so the result must be
    // fetched afresh after each build.
    m_Runner->m_hPadSource = Source({Item(&t, 1)}, false);
    m_Runner->BuildPadObjects();
    Ref<PadObject> p = m_Runner->m_hPadObjects->get_Item(0);
    ASSERT_NE(p->m_aAnims, nullptr);
    // Compared by identity: the pad refers to the tunables' own lists, not to copies of them.
    EXPECT_EQ((*p->m_aAnims)[0].Get(), speeds->m_hPartAAnims.Get());
    EXPECT_EQ((*p->m_aAnims)[1].Get(), speeds->m_hPartBAnims.Get());

    // A model without its second part keeps itself and only reports hits.
    Ref<PadSettings> u;
    // Both animation lists are long enough by now, so the missing PartB is the only reason left
    // for m_aAnims to stay null.
    Ref<TrackObjectItem> partless = Item(&u, 1);
    Ref<Z::GameObject> halfModel = rt::New<Z::GameObject>(rt::NewString("partless"));
    rt::New<Z::GameObject>(rt::NewString("PartA"))->get_transform()->set_parent(halfModel->get_transform());
    (*partless->m_aModels)[0] = halfModel;
    m_Runner->m_hPadSource = Source({partless}, false);
    m_Runner->BuildPadObjects();
    Ref<PadObject> q = m_Runner->m_hPadObjects->get_Item(0);
    EXPECT_EQ(q->m_aAnims, nullptr);
    // Resetting and stepping a pad without animations must cope with the null lists and leave its
    // model active.
    q->Reset();
    q->Update(1.0f / 60.0f, 10.0f);
    EXPECT_TRUE(q->m_hModel->m_hGameObject->get_activeSelf());
}

TEST_F(RunnerBuilders, AnObjectWarmsUpOncePerModeAndAComponentRegistersOnce)
{
    Ref<Z::GameObject> object = rt::New<Z::GameObject>(rt::NewString("warm"));
    object->AddComponent<Z::BoxCollider>();
    // Left inactive so that the checks can tell the copy, which warming up activates, from the
    // original, which must stay as it was.
    object->SetActive(false);
    // Mode 0 warms up a copy that is marked for destruction. The second call with the same object
    // and mode adds nothing.
    m_Runner->WarmUp(object, 0);
    m_Runner->WarmUp(object, 0);
    ASSERT_EQ(m_Runner->m_hWarmUp->get_Count(), 1) << "one copy";
    Ref<WarmUpEntry> copy = m_Runner->m_hWarmUp->get_Item(0);
    EXPECT_TRUE(copy->m_bDestroy);
    EXPECT_NE(copy->m_hObject.Get(), object.Get());
    EXPECT_TRUE(copy->m_hObject->get_activeSelf());
    EXPECT_FALSE(object->get_activeSelf());

    Ref<Z::GameObject> other = rt::New<Z::GameObject>(rt::NewString("other"));
    other->SetActive(false);
    // Mode 1 activates the object itself and marks it to be deactivated later. The same object in
    // mode 0 is a separate case and adds a copy, so the total is 1 + 1 + 1 = 3.
    m_Runner->WarmUp(other, 1);
    m_Runner->WarmUp(other, 0);
    ASSERT_EQ(m_Runner->m_hWarmUp->get_Count(), 3) << "activated and copied";
    EXPECT_TRUE(m_Runner->m_hWarmUp->get_Item(1)->m_bDeactivate);
    EXPECT_TRUE(other->get_activeSelf());

    Ref<TriggerZone> zone = rt::New<Z::GameObject>(rt::NewString("zone"))->AddComponent<TriggerZone>();
    // With false the component goes to the pending-restore list, and the repeat is dropped because
    // that same component is already there.
    m_Runner->RegisterAnchorComponent(zone, false);
    m_Runner->RegisterAnchorComponent(zone, false);
    EXPECT_EQ(m_Runner->m_hPendingRestore->get_Count(), 1);
}

TEST_F(RunnerBuilders, ADualTriggerPlacesEachSidesModelAtItsPointAndItsAuthoredGatesReportABoost)
{
    Ref<DualTriggerSettings> s;
    Ref<TrackObjectItem> item = Item(&s, 2);
    // Each point's x becomes the side's lateral offset and its y the height: side 0 stands at
    // (-1.5, 0.25) and side 1 at (2, 0.75). The same values are kept in m_aLateral and
    // m_aSecondary.
    s->m_vPointA = Z::Vector2(-1.5f, 0.25f);
    s->m_vPointB = Z::Vector2(2.0f, 0.75f);
    (*item->m_aGates)[1]->get_transform()->set_localScale(Z::Vector3(3.0f, 2.0f, 1.0f));
    m_Runner->m_hDualTriggerSource = Source({item}, true);
    m_Runner->BuildDualTriggerObjects();
    ASSERT_EQ(m_Runner->m_hDualTriggerObjects->get_Count(), 1);
    Ref<BoostObject> r = m_Runner->m_hDualTriggerObjects->get_Item(0);
    // The item's object itself becomes the node, whereas the side models are copies, so moving
    // them leaves the shared prefab alone.
    EXPECT_EQ(r->m_hNode->m_hGameObject.Get(), item->m_hObject.Get());
    ExpectVector((*r->m_aSideNodes)[0]->m_hTransform->get_localPosition(), -1.5f, 0.25f, 0.0f);
    ExpectVector((*r->m_aSideNodes)[1]->m_hTransform->get_localPosition(), 2.0f, 0.75f, 0.0f);
    EXPECT_NE((*r->m_aSideNodes)[0]->m_hGameObject.Get(), m_Model.Get()) << "a copy of the prefab";
    EXPECT_EQ((*r->m_aLateral)[1], 2.0f);
    EXPECT_EQ((*r->m_aSecondary)[0], 0.25f);
    // Unlike switch and pad gates, these keep their authored scale; no size from the tunables is
    // applied.
    ExpectVector((*item->m_aGates)[1]->get_transform()->get_localScale(), 3.0f, 2.0f, 1.0f);
    ASSERT_NE(m_Runner->m_hAnchorComponents, nullptr);
    EXPECT_EQ(m_Runner->m_hAnchorComponents->get_Count(), 2) << "both gates registered";
    for (int32_t k = 0; k < 2; ++k)
    {
        TriggerZone* zone = (*r->m_aZones)[k].Get();
        EXPECT_TRUE(zone->m_bArmed);
        ASSERT_NE(zone->Triggered, nullptr);
    }
    // The second gate's hit starts the boost flash.
    m_Runner->m_bBoostActive = false;
    (*r->m_aZones)[1]->MarkFired();
    (*r->m_aZones)[1]->Triggered->Invoke();
    // The flag was cleared just before the handler ran, so a true value here can only come from
    // that call.
    EXPECT_TRUE(m_Runner->m_bBoostActive);
    // The fired side is the index of the zone that was marked, here the second one.
    EXPECT_EQ(r->FiredSide(), 1);
}

}  // namespace runnerbuilderstest
