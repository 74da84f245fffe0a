// The twin-zone object's sides over real nodes and trigger zones, and the
// track area's rectangle, push and name hash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TwinZone.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace twinzonetest
{
using namespace Game;
namespace Z = ZeruzEngine;
using Curve = Ref<Z::AnimationCurve>;

// Keyed over normalized time, so an entry's duration alone sets its speed.
Curve Line(float from, float to)
{
    return Z::AnimationCurve::Linear(0.0f, from, 1.0f, to);
}

// The fixture fills this by position in braces, so the field order is part of its use: start and
// end pairs of height, scale, yaw, roll, pitch, depth. Anim takes the fields by name in another
// order.
struct Pose
{
    float height0, height1, scale0, scale1, yaw0, yaw1, roll0, roll1, pitch0, pitch1, depth0, depth1;
};

// The entry refers to the caller's frame list and takes its count from it, so all entries of the
// fixture share the same meshes and ExpectPose can compare them by pointer.
Ref<TwinZoneAnim> Anim(float duration, const Pose& p, Ref<List<Ref<Z::Mesh>>> frames)
{
    Ref<TwinZoneAnim> a = rt::New<TwinZoneAnim>();
    a->m_fDuration = duration;
    a->Height = Line(p.height0, p.height1);
    a->Depth = Line(p.depth0, p.depth1);
    a->Scale = Line(p.scale0, p.scale1);
    a->EulerX = Line(p.pitch0, p.pitch1);
    a->EulerY = Line(p.yaw0, p.yaw1);
    a->EulerZ = Line(p.roll0, p.roll1);
    a->m_iFrameCount = frames->get_Count();
    a->m_hFrames = frames;
    return a;
}

// q and -q are the same rotation, hence the absolute value of the dot product. For unit
// quaternions the threshold allows about half a degree between the two.
bool Near(Z::Quaternion a, Z::Quaternion b)
{
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 0.99999f;
}

bool NearV(Z::Vector3 a, Z::Vector3 b)
{
    return (a - b).get_magnitude() < 1e-5f;
}

// Nodes 0 and 1 belong to the first side and nodes 2 and 3 to the second, with one trigger zone
// for each side.
class TwinZones : public testing::Test
{
protected:
    void SetUp() override
    {
        // The scene utilities come from the object factory; this world
        // makes a bare one (the full one loads the game's resources).
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        m_Frames = rt::New<List<Ref<Z::Mesh>>>();
        for (int i = 0; i < 2; ++i)
            m_Frames->Add(rt::New<Z::Mesh>());
        // At t = 0.25 this gives height 0.25, scale 1.25, yaw 10, roll 20, pitch 2.5 and depth
        // -0.5.
        m_Appear = {0.0f, 1.0f, 1.0f, 2.0f, 0.0f, 40.0f, 0.0f, 80.0f, 0.0f, 10.0f, 0.0f, -2.0f};
        // Differs from the appear pose in every channel at the times tested, so a side playing the
        // wrong entry fails the check. Only scale and roll move here.
        m_HitPose = {5.0f, 5.0f, 3.0f, 1.0f, 20.0f, 20.0f, 30.0f, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f};
        m_Prop = rt::New<TwinZoneProp>();
        m_Prop->m_fStartTime = 2.0f;
        Ref<TwinZoneAnimTunables> anims = rt::New<TwinZoneAnimTunables>();
        anims->m_hAnims->Add(Anim(1.0f, m_Appear, m_Frames));
        anims->m_hAnims->Add(Anim(1.0f, m_Appear, m_Frames));
        // Twice as long as the two before it: at time 2.25 it would stand at t = 0.125, not at the
        // 0.25 the test expects of all four nodes.
        anims->m_hAnims->Add(Anim(2.0f, m_Appear, m_Frames));
        anims->m_hAnims->Add(Anim(0.5f, m_HitPose, m_Frames));
        m_Prop->m_hAnims = anims;
        for (int i = 0; i < 4; ++i)
        {
            Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("side"));
            go->AddComponent<Z::MeshFilter>();
            go->AddComponent<Z::MeshRenderer>();
            // The resting values are neither zero nor one, which lets ExpectPose tell an offset
            // from a replacement. They are set before the object is wrapped.
            go->get_transform()->set_localPosition(Z::Vector3(float(i), 0.5f, 7.0f));
            go->get_transform()->set_localScale(Z::Vector3(2.0f, 2.0f, 2.0f));
            (*m_Prop->m_aNodes)[i] = NodePool::WrapObject(go);
        }
        for (int s = 0; s < 2; ++s)
            (*m_Prop->m_aZones)[s] = rt::New<Z::GameObject>(rt::NewString("zone"))->AddComponent<TriggerZone>();
    }

    // The factory is a static shared with other tests, so the one found in SetUp is put back.
    void TearDown() override { Services::m_hObjectFactory = m_PreviousFactory; }

    // The pose entry e gives node i of its side at t.
    void ExpectPose(int node, const Pose& p, float t, float mirror)
    {
        SCOPED_TRACE(node);
        auto lerp = [t](float a, float b) { return a + (b - a) * t; };
        Ref<Z::Transform> tr = (*m_Prop->m_aNodes)[node]->m_hTransform;
        // Height is added to the resting 0.5, depth replaces the resting 7, and x stays as it was:
        // node 2 at t = 0.25 of the appear pose is at (2, 0.75, -0.5).
        EXPECT_TRUE(NearV(tr->get_localPosition(), Z::Vector3(float(node), 0.5f + lerp(p.height0, p.height1), lerp(p.depth0, p.depth1))));
        // The curve multiplies the resting scale of 2, so a curve value of 1.25 gives 2.5.
        const float s = 2.0f * lerp(p.scale0, p.scale1);
        EXPECT_TRUE(NearV(tr->get_localScale(), Z::Vector3(s, s, s)));
        // The mirror sign turns yaw and roll but leaves pitch: at t = 0.25 the second side has
        // pitch 2.5, yaw -10 and roll -20.
        EXPECT_TRUE(Near(tr->get_localRotation(), Z::Quaternion::Euler(lerp(p.pitch0, p.pitch1), mirror * lerp(p.yaw0, p.yaw1), mirror * lerp(p.roll0, p.roll1))));
        // Two frames split the time evenly, and t = 0.5 already belongs to the second.
        Ref<Z::Mesh> frame = m_Frames->get_Item(t >= 0.5f ? 1 : 0);
        EXPECT_EQ((*m_Prop->m_aNodes)[node]->m_hGameObject->GetComponent<Z::MeshFilter>()->get_sharedMesh().Get(), frame.Get());
    }

    Ref<List<Ref<Z::Mesh>>> m_Frames;
    Pose m_Appear;
    Pose m_HitPose;
    Ref<TwinZoneProp> m_Prop;
    Ref<ObjectFactory> m_PreviousFactory;
};

TEST_F(TwinZones, BeforeItsStartTimeNothingChanges)
{
    EXPECT_EQ(m_Prop->m_fPosition, std::numeric_limits<float>::max());
    EXPECT_EQ(m_Prop->m_iModelStateHash, -1);
    EXPECT_EQ(m_Prop->m_iRigStateHash, -1);
    // Just short of the start time 2, with a nonzero step that must not reach the hit time either.
    m_Prop->Update(0.1f, 1.99f);
    for (int i = 0; i < 4; ++i)
    {
        Ref<Z::Transform> tr = (*m_Prop->m_aNodes)[i]->m_hTransform;
        EXPECT_TRUE(tr->get_localPosition() == Z::Vector3(float(i), 0.5f, 7.0f));
        EXPECT_TRUE(tr->get_localScale() == Z::Vector3(2.0f, 2.0f, 2.0f));
        EXPECT_EQ((*m_Prop->m_aNodes)[i]->m_hGameObject->GetComponent<Z::MeshFilter>()->get_sharedMesh().Get(), nullptr);
    }
    EXPECT_EQ(m_Prop->m_fHitTime, 0.0f);
}

TEST_F(TwinZones, BothSidesAppearMirroredAndAFiredSidePlaysItsHitWhileTheOtherGoesOn)
{
    // A quarter second past the start, over a duration of 1, is t = 0.25.
    m_Prop->Update(0.1f, 2.25f);
    for (int node = 0; node < 4; ++node)
        ExpectPose(node, m_Appear, 0.25f, node < 2 ? 1.0f : -1.0f);

    (*m_Prop->m_aZones)[1]->MarkFired();
    // The fired side advances by the step: 0.3 of its 0.5 seconds is t = 0.6. The other side
    // follows the absolute time, 2.75 - 2 = 0.75, and not the sum of the steps, which is 0.4.
    m_Prop->Update(0.3f, 2.75f);
    EXPECT_EQ(m_Prop->m_fHitTime, 0.3f);
    ExpectPose(0, m_Appear, 0.75f, 1.0f);
    ExpectPose(1, m_Appear, 0.75f, 1.0f);
    ExpectPose(2, m_HitPose, 0.3f / 0.5f, -1.0f);
    ExpectPose(3, m_HitPose, 0.3f / 0.5f, -1.0f);

    // Set by hand, so that the check after Reset does not depend on what the updates left here.
    m_Prop->m_bHit = true;
    m_Prop->Reset();
    EXPECT_FALSE(m_Prop->m_bHit);
    EXPECT_EQ(m_Prop->m_fHitTime, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*m_Prop->m_aNodes)[i]->m_hGameObject->GetComponent<Z::MeshFilter>()->get_sharedMesh().Get(), nullptr);
}

TEST(TwinZoneRecords, DefaultsOfTheHitHolderToggleAndMarks)
{
    Ref<TwinZoneHit> hit = rt::New<TwinZoneHit>();
    EXPECT_EQ(hit->m_fDirection, 1.0f);
    EXPECT_TRUE(hit->m_fValue == 0.0f && hit->m_iType == 0 && !hit->m_bFirstZone && !hit->m_bNearMarker);
    Ref<TwinZoneHolder> holder = rt::New<TwinZoneHolder>();
    EXPECT_EQ(holder->m_aZones->get_Length(), 2);
    EXPECT_EQ(holder->m_aSideNodes->get_Length(), 2);
    EXPECT_EQ((*holder->m_aZones)[0].Get(), nullptr);
    // Made as the derived record but read through its base, so these defaults must hold for the
    // derived type too.
    Ref<AnimatedToggle> toggle = rt::New<TrackObjectRecord>();
    EXPECT_EQ(toggle->m_iCount, 8);
    EXPECT_TRUE(toggle->m_iStateA == -1 && toggle->m_iStateB == -1);
    EXPECT_EQ(toggle->m_hTimes->get_Count(), 0);
    Ref<FrameToggle> frame = rt::New<FrameToggle>();
    EXPECT_EQ(frame->m_iFrame, -1);
    EXPECT_FALSE(frame->m_bFlag);
}

TEST(TrackAreas, TheBorderIsInsideAnEmptyNameHashesToMinusOneAndThePushAdds)
{
    Ref<TrackArea> area = rt::New<TrackArea>();
    EXPECT_EQ(area->m_fFactor, 1.0f);
    EXPECT_EQ(area->m_iNameHash, -1);
    area->m_fMinX = -1.0f;
    area->m_fMaxX = 2.0f;
    area->m_fMinY = 10.0f;
    area->m_fMaxY = 20.0f;
    struct Point
    {
        float x, y;
        bool inside;
    };
    // Two opposite corners show that the border counts as inside. The outside points miss in x
    // alone, in y alone, and in both.
    const Point points[] = {{-1.0f, 10.0f, true}, {2.0f, 20.0f, true}, {0.5f, 15.0f, true}, {2.0001f, 15.0f, false}, {0.0f, 9.999f, false}, {-1.5f, 25.0f, false}};
    for (const Point& p : points)
        EXPECT_EQ(area->Contains(p.x, p.y), p.inside) << p.x << ", " << p.y;
    // Stale values, so that clearing them in Prepare can be seen. No name is set yet, and the hash
    // stays at -1.
    area->m_bInside = true;
    area->m_fBlend = 0.5f;
    area->Prepare();
    EXPECT_FALSE(area->m_bInside);
    EXPECT_EQ(area->m_fBlend, 0.0f);
    EXPECT_EQ(area->m_iNameHash, -1);
    area->m_sName = rt::NewString("Slow");
    area->Prepare();
    // Compared with the animator's own hash of the same text, so no hash value is written into the
    // test.
    EXPECT_EQ(area->m_iNameHash, Z::Animator::StringToHash(rt::NewString("Slow")));
    // The push is added to the incoming values: 1 + 0.25 = 1.25 and 2 - 3 = -1. These numbers are
    // exact in binary, so plain equality holds.
    area->m_vPush = Z::Vector2(0.25f, -3.0f);
    float x = 1.0f, y = 2.0f;
    area->AddPush(&x, &y);
    EXPECT_EQ(x, 1.25f);
    EXPECT_EQ(y, -1.0f);
}
}  // namespace twinzonetest
