// The physics raycaster over the real physics world and engine cameras
// drawing into render textures: hits nearest first from the bound queries,
// the limited buffer and its reallocation, the cast distance of a sideways
// camera, the main-camera fallback, the registry, and the camera-depth rule
// of the event system's order; and the graphic raycaster's blocking by
// colliders in front of a world-space canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "ui/Core/Masking.h"
#include "ui/EventSystem/EventSystem.h"
#include "ui/EventSystem/GraphicRaycaster.h"

namespace uiphysicstest
{
// The base quad, drawn through the vertex helper.
struct BlockedQuad : ZeruzUI::MaskedGraphic
{
    void Ctor()
    {
        MaskedGraphic::Ctor();
        set_usesLegacyMeshBuild(false);
    }
    ZERUZ_CLASS(BlockedQuad, ZeruzUI::MaskedGraphic, "Game.dll", "UIPhysicsTest", "BlockedQuad") { b.Ctor<&BlockedQuad::Ctor>(); }
};

namespace
{
using namespace ZeruzUI;
using physicstest::Add;
using physicstest::AddScript;
using physicstest::Frame;
using physicstest::MakeGameObject;
namespace Z = ZeruzEngine;

template<class T>
T* Managed(::MonoBehaviour* behaviour)
{
    return rt::FromObject<T>(static_cast<System::Object*>(behaviour->GetInstance()));
}

template<class T>
T* Wrap(Object* object)
{
    return rt::FromObject<T>(static_cast<System::Object*>(BindingObjectResult(object)));
}

class PhysicsRaycasters : public testing::Test
{
protected:
    void SetUp() override { physicstest::ResetWorld(); }
    void TearDown() override
    {
        physicstest::ResetWorld();
        for (RenderTexture* t : m_Textures)
            DestroySingleObject(t);
        m_Textures.clear();
    }
    // A camera at z = -5 looking along +z into a 200 x 100 target.
    ::GameObject* Eye(const char* name, float depth = 0.0f)
    {
        ::GameObject* go = MakeGameObject(name, Vector3f(0, 0, -5));
        ::Camera* camera = Add<::Camera>(*go);
        RenderTexture* texture = RenderTexture::CreateFromCode(kMemBaseObject);
        texture->AwakeFromLoad(4);
        texture->SetWidth(200);
        texture->SetHeight(100);
        m_Textures.push_back(texture);
        camera->SetTargetTexture(texture);
        camera->SetDepth(depth);
        return go;
    }
    static void Box(const char* name, float z)
    {
        ::GameObject* go = MakeGameObject(name, Vector3f(0, 0, z));
        Add<BoxCollider>(*go);
        Z::Physics::SyncTransforms();
    }
    static Ref<PhysicsRaycaster> Caster(::GameObject* go)
    {
        Ref<PhysicsRaycaster> r = Managed<PhysicsRaycaster>(AddScript(*go, rt::ClassOf<PhysicsRaycaster>()));
        Frame();
        return r;
    }
    static Ref<RaycastResultList> Cast(const Ref<PhysicsRaycaster>& caster, float x = 100, float y = 50)
    {
        Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
        e->position = Vector2(x, y);
        Ref<RaycastResultList> results = rt::New<RaycastResultList>();
        caster->Raycast(e, results);
        return results;
    }
    static std::string Names(const Ref<RaycastResultList>& results)
    {
        std::string s;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            s += (i ? " " : "") + rt::ToUtf8(results->get_Item(i).m_GameObject->get_name().Get());
        return s;
    }
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(PhysicsRaycasters, TheQueryCacheBindsTheThreeRaycastsOnceAndNo2DQueries)
{
    Ref<PhysicsQueryCache> cache = PhysicsQueryCache::get_Shared();
    EXPECT_EQ(PhysicsQueryCache::get_Shared().Get(), cache.Get());
    EXPECT_EQ(PhysicsQueryCache::LookupCount(), 1);
    EXPECT_NE(cache->m_SingleRaycast3D, nullptr);
    EXPECT_NE(cache->m_RaycastAll3D, nullptr);
    EXPECT_NE(cache->m_RaycastIntoBuffer3D, nullptr);
    EXPECT_EQ(cache->m_SegmentCast2D, nullptr);
    EXPECT_EQ(cache->m_RayIntersectAll2D, nullptr);
    EXPECT_EQ(cache->m_RayIntersectIntoBuffer2D, nullptr);
}

TEST_F(PhysicsRaycasters, ALimitedBufferGivesExactlyTheHitsNearestFirstAndALargerLimitReallocates)
{
    ::GameObject* eye = Eye("Eye");
    Box("Far", 2.0f);
    Box("Near", 0.0f);
    Ref<PhysicsRaycaster> caster = Caster(eye);
    EXPECT_EQ(Names(Cast(caster)), "Near Far") << "all hits, sorted";

    caster->set_maxRayIntersections(4);
    Ref<RaycastResultList> hits = Cast(caster);
    ASSERT_EQ(hits->get_Count(), 2);
    EXPECT_EQ(Names(hits), "Near Far");
    // From the ray's origin on the near plane to each box's near face.
    const float nearClip = eye->QueryComponent<::Camera>()->GetNear();
    EXPECT_NEAR(hits->get_Item(0).distance, 4.5f - nearClip, 1e-3f);
    EXPECT_NEAR(hits->get_Item(1).distance, 6.5f - nearClip, 1e-3f);
    EXPECT_EQ(hits->get_Item(1).index, 1.0f);
    ASSERT_EQ(caster->m_Hits->get_Length(), 4);
    // Stale entries past the count take no part.
    rt::Array<ZeruzEngine::RaycastHit>* buffer = caster->m_Hits.Get();
    for (int32_t i = 2; i < 4; ++i)
        (*buffer)[i].m_Distance = 0.01f;
    EXPECT_EQ(Names(Cast(caster)), "Near Far");
    EXPECT_EQ(caster->m_Hits.Get(), buffer) << "the buffer is reused while the limit stays";

    caster->set_maxRayIntersections(8);
    EXPECT_EQ(caster->m_Hits->get_Length(), 4) << "the new limit waits for the next cast";
    EXPECT_EQ(Names(Cast(caster)), "Near Far");
    EXPECT_EQ(caster->m_Hits->get_Length(), 8);
    EXPECT_EQ(caster->m_LastMaxRayIntersections, 8);

    // An unlimited cast in between replaces the buffer with its own answer
    // (here empty: the pointer is off both boxes); the same limit again gets
    // a buffer of that size, not the empty answer.
    caster->set_maxRayIntersections(0);
    EXPECT_EQ(Names(Cast(caster, 5, 5)), "");
    caster->set_maxRayIntersections(8);
    EXPECT_EQ(Names(Cast(caster)), "Near Far");
    EXPECT_EQ(caster->m_Hits->get_Length(), 8);
}

TEST_F(PhysicsRaycasters, ASidewaysCameraCastsWithInfiniteDistance)
{
    ::GameObject* eye = Eye("Eye");
    Ref<PhysicsRaycaster> caster = Caster(eye);
    Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    e->position = Vector2(100, 50);
    Z::Ray ray;
    int32_t display = -1;
    float distance = 0.0f;
    ASSERT_TRUE(caster->ComputeRay(e.Get(), &ray, &display, &distance));
    EXPECT_EQ(display, 0);
    ::Camera* camera = eye->QueryComponent<::Camera>();
    EXPECT_NEAR(distance, camera->GetFar() - camera->GetNear(), 1e-2f) << "the length between the clip planes";

    eye->QueryComponent<::Transform>()->SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));  // a quarter turn about y
    ASSERT_TRUE(caster->ComputeRay(e.Get(), &ray, &display, &distance));
    // A quarter turn in floats leaves the ray's z a rounding error off 0:
    // the cast then reaches as far as an unbounded one would.
    EXPECT_LT(std::fabs(ray.get_direction().z), 1e-6f);
    EXPECT_TRUE(std::isinf(distance) || distance > (camera->GetFar() - camera->GetNear()) * 1e6f) << distance;
    // A pointer outside the camera's pixels casts nothing.
    e->position = Vector2(500, 50);
    EXPECT_FALSE(caster->ComputeRay(e.Get(), &ray, &display, &distance));
}

TEST_F(PhysicsRaycasters, WithoutACameraTheMainCameraIsUsedAndWithoutOneNothingIsHit)
{
    Box("Near", 0.0f);
    Ref<PhysicsRaycaster> caster = Caster(MakeGameObject("Bare"));
    EXPECT_TRUE(caster->get_eventCamera().IsNull());
    EXPECT_EQ(Cast(caster)->get_Count(), 0);
    EXPECT_EQ(caster->get_depth(), 0xFFFFFF);
    EXPECT_EQ(caster->get_finalEventMask(), -1);

    ::GameObject* eye = Eye("Main");
    eye->SetTag(kMainCameraTag);
    ASSERT_FALSE(caster->get_eventCamera().IsNull());
    EXPECT_EQ(Names(Cast(caster)), "Near");
}

TEST_F(PhysicsRaycasters, TheRegistryKeepsOneEntryAndTheDeeperCameraComesFirst)
{
    ::GameObject* back = Eye("Back", 0.0f);
    ::GameObject* front = Eye("Front", 1.0f);
    Box("Near", 0.0f);
    Ref<PhysicsRaycaster> behind = Caster(back);
    Ref<PhysicsRaycaster> ahead = Caster(front);
    IndexedUniqueList<Ref<RaycasterBase>>* registry = RaycasterRegistry::GetRaycasters();
    const int32_t count = registry->get_Count();
    RaycasterRegistry::AddRaycaster(behind.Get());
    EXPECT_EQ(registry->get_Count(), count);

    RaycastResult a = Cast(behind)->get_Item(0);
    RaycastResult b = Cast(ahead)->get_Item(0);
    b.distance = 100.0f;
    b.sortingOrder = -5;
    EXPECT_GT(EventSystem::RaycastComparer(a, b), 0) << "depth 1 before depth 0 whatever else differs";
    EXPECT_LT(EventSystem::RaycastComparer(b, a), 0);
}

// A world-space canvas seen by the eye, with 2 x 2 quads at three depths
// about a box whose near face is at z = -0.5.
TEST_F(PhysicsRaycasters, A3DColliderInFrontOfTheCanvasBlocksTheGraphicsBehindItAndAt2DNothingBlocks)
{
    ::GameObject* eye = Eye("Eye");
    ::Camera* camera = eye->QueryComponent<::Camera>();
    // The ray then starts at z = -4.5 and meets the box's face at 4.
    camera->SetNear(0.5f);
    ::GameObject* canvasGo = CreateGameObjectWithHideFlags("Canvas", true, 0, {"RectTransform", "Canvas"});
    UI::Canvas* canvas = canvasGo->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kRenderModeWorld);
    canvas->m_Camera.m_InstanceID = camera->GetInstanceID();
    Ref<GraphicRaycaster> raycaster = Managed<GraphicRaycaster>(AddScript(*canvasGo, rt::ClassOf<GraphicRaycaster>()));
    struct Quad
    {
        const char* name;
        float z;
    };
    for (const Quad& q : {Quad{"Front", -1.0f}, Quad{"AtFace", -0.5f}, Quad{"Behind", 1.0f}})
    {
        ::GameObject* go = CreateGameObjectWithHideFlags(q.name, true, 0, {"RectTransform", "CanvasRenderer"});
        go->QueryComponent<::Transform>()->SetParent(canvasGo->QueryComponent<::Transform>());
        Ref<Z::RectTransform> rect = Wrap<Z::RectTransform>(go->QueryComponent<::Transform>());
        rect->set_sizeDelta(Z::Vector2(2, 2));
        rect->set_localPosition(Z::Vector3(0, 0, q.z));
        AddScript(*go, rt::ClassOf<BlockedQuad>());
    }
    Box("Box", 0.0f);
    Frame();
    Z::Canvas::ForceUpdateCanvases();
    UI::GetCanvasManager().UpdateCanvases();
    Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    e->position = Vector2(100, 50);
    auto cast = [&](BlockingKind blocking) {
        raycaster->set_blockingObjects(blocking);
        Ref<RaycastResultList> results = rt::New<RaycastResultList>();
        raycaster->Raycast(e, results);
        return results;
    };

    Ref<RaycastResultList> unblocked = cast(BlockingKind::None);
    ASSERT_EQ(unblocked->get_Count(), 3) << Names(unblocked);
    // The box's hit, as the blocking cast sees it, lies exactly on the
    // quad at its face.
    Z::Ray ray = Wrap<Z::Camera>(camera)->ScreenPointToRay(Z::Vector3(100, 50, 0));
    Ref<rt::Array<Z::RaycastHit>> hits = PhysicsQueryCache::get_Shared()->m_RaycastAll3D(ray, 100.0f, -1);
    ASSERT_EQ(hits->get_Length(), 1);
    const float hitDistance = hits->data()[0].get_distance();
    EXPECT_NEAR(hitDistance, 4.0f, 1e-4f);
    int32_t atFace = 0;
    while (atFace < 2 && rt::ToUtf8(unblocked->get_Item(atFace).m_GameObject->get_name().Get()) != "AtFace")
        ++atFace;
    EXPECT_EQ(unblocked->get_Item(atFace).distance, hitDistance) << Names(unblocked);

    EXPECT_EQ(Names(cast(BlockingKind::Only3D)), "Front") << "at and behind the face are blocked";
    EXPECT_EQ(Names(cast(BlockingKind::Both)), "Front");
    EXPECT_EQ(cast(BlockingKind::Only2D)->get_Count(), 3) << "no 2D physics: nothing blocks";
    Ref<RaycastResultList> front = cast(BlockingKind::Only3D);
    EXPECT_NEAR(front->get_Item(0).distance, 3.5f, 1e-4f);

    raycaster->m_BlockingMask = 0;
    EXPECT_EQ(cast(BlockingKind::Only3D)->get_Count(), 3) << "a mask without the box's layer blocks nothing";
}
}  // namespace
}  // namespace uiphysicstest

ZERUZ_REGISTER(uiphysicstest::BlockedQuad)
