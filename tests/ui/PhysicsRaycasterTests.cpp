// The physics raycaster over the real physics world and engine cameras
// drawing into render textures: hits nearest first from the bound queries,
// the limited buffer and its reallocation, the cast distance of a sideways
// camera, the main-camera fallback, the registry, and the camera-depth rule
// of the event system's order.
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
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "ui/EventSystem/EventSystem.h"

namespace uiphysicstest
{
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
}  // namespace
}  // namespace uiphysicstest
