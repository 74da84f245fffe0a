// The managed physics API through its internal calls over the real physics
// world: the query front ends with their defaults and zero-direction rules,
// the hit records, collider wrappers, the script-driven step, and a script
// in a data-builder scene that steps physics itself and probes every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "platform/managed/ManagedRuntime.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace ZE = ZeruzEngine;

namespace physicstest
{
// What the level runner saw in one frame.
struct ApiRunnerProbe
{
    float boxY;
    bool rayHit;
    float rayDistance;
    int32_t overlapCount;
    bool firstIsBox;
    bool colliderHit;
    float colliderDistance;
};
// The engine creates the runner itself, so the test holds no pointer to it; this global carries
// the probes out. The scene fixture clears it in SetUp, otherwise probes from an earlier run would
// be checked too.
std::vector<ApiRunnerProbe> g_ApiRunnerProbes;

// The level runner's pattern: automatic simulation off, one step per frame
// with the frame's delta, probes after each step.
struct ApiLevelRunner : ZE::MonoBehaviour
{
    // Four slots, reused each frame. Only one overlap is expected, so the spare slots let an
    // unwanted second collider show up in the count instead of being cut off.
    rt::Ref<rt::Array<rt::Ref<ZE::Collider>>> m_Found;
    void Start()
    {
        // This has to come before the first Update, because Simulate refuses to step, and logs a
        // warning, while automatic simulation is on.
        ZE::Physics::set_autoSimulation(false);
        m_Found = rt::NewArray<rt::Ref<ZE::Collider>>(4);
    }
    void Update()
    {
        // The step comes before every probe, so the position, both rays and the overlap all
        // describe the same moment.
        ZE::Physics::Simulate(ZE::Time::get_deltaTime());
        ApiRunnerProbe p{};
        const ZE::Vector3 at = get_transform()->get_position();
        p.boxY = at.y;
        ZE::RaycastHit hit;
        p.rayHit = ZE::Physics::Raycast(ZE::Vector3(0, 20, 0), ZE::Vector3(0, -1, 0), &hit);
        p.rayDistance = hit.m_Distance;
        // The sphere lies well inside the unit box and clear of the floor: at the resting height
        // of 0.5 its lowest point is y = 0.4, and the floor's top face is y = 0. The count is
        // therefore 1 even at rest.
        p.overlapCount = ZE::Physics::OverlapSphereNonAlloc(at, 0.1f, m_Found, -1);
        rt::Ref<ZE::BoxCollider> own = get_gameObject()->GetComponent<ZE::BoxCollider>();
        // The references are compared, not the names: the query must hand back the same wrapper
        // object that GetComponent gives. The count is tested first, since slot 0 means nothing
        // after an empty overlap.
        p.firstIsBox = p.overlapCount > 0 && (*m_Found.Get())[0].Get() == own.Get();
        ZE::RaycastHit onBox;
        // The same ray, tested against this one collider instead of the whole scene. While nothing
        // lies above the box, both distances must agree.
        p.colliderHit = own->Raycast(ZE::Ray(ZE::Vector3(0, 20, 0), ZE::Vector3(0, -1, 0)), &onBox, 100.0f);
        p.colliderDistance = onBox.m_Distance;
        g_ApiRunnerProbes.push_back(p);
    }
    ZERUZ_CLASS(ApiLevelRunner, ZE::MonoBehaviour, "Game.dll", "PhysicsTest", "ApiLevelRunner")
    {
        b.Field("m_Found", &ApiLevelRunner::m_Found, rt::kFieldPrivate)
            .Method<&ApiLevelRunner::Start>("Start")
            .Method<&ApiLevelRunner::Update>("Update");
    }
};
}  // namespace physicstest

ZERUZ_REGISTER(physicstest::ApiLevelRunner)

namespace physicstest
{
namespace
{
template<class T>
T* ApiWrapper(Object* o)
{
    // The cast down to T is unchecked, so the caller must name the wrapper class that fits the
    // native object.
    return static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o)));
}

bool ApiHitIsZero(const ZE::RaycastHit& hit)
{
    static const ZE::RaycastHit zero{};
    // Compares the whole record, so a single field left unwritten by the call under test is enough
    // to fail.
    return std::memcmp(&hit, &zero, sizeof hit) == 0;
}

ZE::RaycastHit ApiGarbageHit()
{
    ZE::RaycastHit hit;
    // No byte is zero, so a query that returns false without touching its out parameter cannot
    // pass ApiHitIsZero.
    std::memset(static_cast<void*>(&hit), 0x5a, sizeof hit);
    return hit;
}

// Along +Z from the origin: a trigger box (near face z = 4), a wall (near
// face z = 9), a box on layer 2 (near face z = 19); along +X a sphere of
// radius 1 at (10, 0, 0).
class PhysicsApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        // This setting outlives a test, and one test below switches it off midway, so it is set on
        // the way in and again on the way out.
        GetPhysicsManager().m_QueriesHitTriggers = true;
        trigger = Box("ApiTrigger", Vector3f(0, 0, 5));
        trigger->SetIsTrigger(true);
        wall = Box("ApiWall", Vector3f(0, 0, 10));
        ignored = Box("ApiIgnoreRaycast", Vector3f(0, 0, 20));
        // Layer 2 is the one that the default query mask leaves out; a query has to pass -1 to see
        // this box.
        ignored->GetGameObject().SetLayer(2);
        GameObject* ball = MakeGameObject("ApiBall", Vector3f(10, 0, 0));
        sphere = Add<SphereCollider>(*ball);
        sphere->SetRadius(1);
    }
    void TearDown() override
    {
        ResetWorld();
        GetPhysicsManager().m_QueriesHitTriggers = true;
        // Tests here switch automatic simulation off, and the setting belongs to the shared
        // manager, so it would carry over into later tests.
        GetPhysicsManager().SetAutoSimulation(true);
    }
    BoxCollider* Box(const char* name, const Vector3f& at)
    {
        GameObject* go = MakeGameObject(name, at);
        BoxCollider* box = Add<BoxCollider>(*go);
        // An edge of 2 reaches 1 to each side of the centre: a box placed at z = 5 spans z = 4 to
        // 6.
        box->SetSize(Vector3f(2, 2, 2));
        return box;
    }
    static std::string NameOf(const ZE::RaycastHit& hit)
    {
        // Goes through get_collider, so a name comparison also proves that the stored ID still
        // resolves. A hit without a collider reads "none" instead of failing on a null reference.
        rt::Ref<ZE::Collider> c = hit.get_collider();
        return c ? rt::ToUtf8(c->get_name().Get()) : "none";
    }
    BoxCollider* trigger = nullptr;
    BoxCollider* wall = nullptr;
    BoxCollider* ignored = nullptr;
    SphereCollider* sphere = nullptr;
};

TEST_F(PhysicsApiTest, RaycastDefaultsAndOverloadsReachTheDefaultScene)
{
    // The direction is deliberately not of unit length. Distances must still come out in world
    // units: 4 to the trigger, not 4 / 3.
    const ZE::Vector3 origin(0, 0, 0), forward(0, 0, 3);
    ZE::RaycastHit hit = ApiGarbageHit();
    // Defaults: infinite reach, every layer but 2, the global trigger setting.
    ASSERT_TRUE(ZE::Physics::Raycast(origin, forward, &hit));
    EXPECT_EQ(NameOf(hit), "ApiTrigger");
    EXPECT_NEAR(hit.m_Distance, 4, 1e-4f);
    EXPECT_EQ(hit.get_triangleIndex(), -1) << "a box has no triangles";
    // With triggers off globally, a query that names no trigger rule passes through the box at z =
    // 4 and meets the wall. The explicit Collide further down overrides the global setting.
    GetPhysicsManager().m_QueriesHitTriggers = false;
    ASSERT_TRUE(ZE::Physics::Raycast(ZE::Ray(origin, forward), &hit));
    EXPECT_EQ(NameOf(hit), "ApiWall");
    EXPECT_TRUE(ZE::Physics::Raycast(origin, forward, &hit, 100, -1, ZE::QueryTriggerInteraction::Collide));
    EXPECT_EQ(NameOf(hit), "ApiTrigger");

    // From inside the wall only the layer-2 box is ahead: the default mask leaves it out.
    EXPECT_FALSE(ZE::Physics::Raycast(ZE::Vector3(0, 0, 10), forward));
    // The ray starts within the wall, which spans z = 9 to 11, and the wall itself is not
    // reported. Mask -1 adds layer 2, so the box at z = 19 is found, 9 units ahead.
    EXPECT_TRUE(ZE::Physics::Raycast(ZE::Vector3(0, 0, 10), forward, 100, -1));
    // Falls short of every face on the ray: the trigger begins at 4 and the wall at 9.
    EXPECT_FALSE(ZE::Physics::Raycast(ZE::Ray(origin, forward), 3.5f));

    // All hits in one new array, in the kit's order, nearest of each shape.
    GetPhysicsManager().m_QueriesHitTriggers = true;
    rt::Ref<rt::Array<ZE::RaycastHit>> all = ZE::Physics::RaycastAll(origin, forward, 100, -1);
    ASSERT_TRUE(all);
    std::vector<std::string> names;
    for (int32_t i = 0; i < all->get_Length(); ++i)
        names.push_back(NameOf((*all.Get())[i]));
    // Sorted because the hits come in no promised order; only the set of names is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ApiIgnoreRaycast", "ApiTrigger", "ApiWall"}));

    // The managed records are the engine's, byte for byte.
    const std::vector<RaycastHit> engine =
        GetPhysicsQuery().RaycastAll(GetPhysicsManager().GetDefaultPhysicsScene(), QueryRay{Vector3f(), Vector3f(0, 0, 1)}, 100, -1, 0);
    // The sizes must match before the memcmp, which would otherwise read past the shorter array.
    // The engine is given the unit direction while the managed call had length 3, so equal bytes
    // also show that the managed side normalised it.
    ASSERT_EQ(engine.size(), static_cast<size_t>(all->get_Length()));
    EXPECT_EQ(std::memcmp(engine.data(), &(*all.Get())[0], engine.size() * sizeof(RaycastHit)), 0);

    // The caller's array bounds the hits.
    rt::Ref<rt::Array<ZE::RaycastHit>> two = rt::NewArray<ZE::RaycastHit>(2);
    // Three shapes lie on this ray, so a result of 2 comes from the array's length. A null array
    // counts as room for nothing and gives 0, not an exception.
    EXPECT_EQ(ZE::Physics::RaycastNonAlloc(origin, forward, two, 100, -1), 2);
    EXPECT_EQ(ZE::Physics::RaycastNonAlloc(origin, forward, nullptr, 100, -1), 0);

    // Sphere and capsule casts along +X meet the ball.
    ZE::RaycastHit swept = ApiGarbageHit();
    ASSERT_TRUE(ZE::Physics::SphereCast(ZE::Vector3(0, 0, 0), 0.5f, ZE::Vector3(2, 0, 0), &swept, 100, -1));
    EXPECT_EQ(NameOf(swept), "ApiBall");
    // The ball's near side is at x = 9 and the moving sphere touches it with its own radius of 0.5
    // ahead of its centre: 9 - 0.5 = 8.5.
    EXPECT_NEAR(swept.m_Distance, 8.5f, 1e-3f);
    // The first coordinate is 1 - u - v, so 1 means that both texture coordinates were written as
    // zero over the garbage.
    EXPECT_EQ(swept.get_barycentricCoordinate().x, 1.0f) << "sweeps carry no texture coordinate";
    // The capsule's axis runs from y = -0.5 to 0.5 and passes the ball's height at y = 0, so its
    // side touches where the sphere did, again after 8.5.
    ASSERT_TRUE(ZE::Physics::CapsuleCast(ZE::Vector3(0, -0.5f, 0), ZE::Vector3(0, 0.5f, 0), 0.5f, ZE::Vector3(1, 0, 0), &swept, 100, -1));
    EXPECT_NEAR(swept.m_Distance, 8.5f, 1e-3f);
}

TEST_F(PhysicsApiTest, ZeroAndTinyDirectionsFollowEachFormsRule)
{
    struct Form
    {
        const char* what;
        ZE::Vector3 direction;
        bool hitForm;
        bool testForm;
        // The two array forms part ways on the 1e-6 direction: the non-allocating one rejects it
        // and returns 0, while RaycastAll accepts it and finds the ball.
        int32_t nonAlloc;
        size_t allCount;
    } forms[] = {
        {"zero", ZE::Vector3(0, 0, 0), false, false, 0, 0},
        // Long enough to divide, too short for the core normalisation.
        {"1e-6 along x", ZE::Vector3(1e-6f, 0, 0), true, true, 0, 1},
        {"unit along x", ZE::Vector3(1, 0, 0), true, true, 1, 1},
    };
    for (const Form& f : forms)
    {
        SCOPED_TRACE(f.what);
        ZE::RaycastHit hit = ApiGarbageHit();
        EXPECT_EQ(ZE::Physics::Raycast(ZE::Vector3(), f.direction, &hit), f.hitForm);
        if (f.hitForm)
        {
            EXPECT_EQ(NameOf(hit), "ApiBall");
            // Centre at 10 less a radius of 1. The 1e-6 direction gives the same 9, so the
            // distance does not scale with the direction's length.
            EXPECT_NEAR(hit.m_Distance, 9, 1e-4f);
        }
        else
            EXPECT_TRUE(ApiHitIsZero(hit)) << "a rejected direction leaves an all-zero hit";
        EXPECT_EQ(ZE::Physics::Raycast(ZE::Vector3(), f.direction), f.testForm);
        rt::Ref<rt::Array<ZE::RaycastHit>> results = rt::NewArray<ZE::RaycastHit>(4);
        EXPECT_EQ(ZE::Physics::RaycastNonAlloc(ZE::Vector3(), f.direction, results), f.nonAlloc);
        rt::Ref<rt::Array<ZE::RaycastHit>> all = ZE::Physics::RaycastAll(ZE::Vector3(), f.direction);
        // A rejected direction gives an array of length 0, so callers may read the length without
        // a null check.
        ASSERT_TRUE(all) << "never null";
        EXPECT_EQ(static_cast<size_t>(all->get_Length()), f.allCount);
        ZE::RaycastHit swept = ApiGarbageHit();
        // Sweeps are checked only with the zero direction; the table makes no statement about how
        // they treat the tiny one.
        if (!f.hitForm)
        {
            EXPECT_FALSE(ZE::Physics::SphereCast(ZE::Vector3(), 0.5f, f.direction, &swept, 100, -1));
            EXPECT_TRUE(ApiHitIsZero(swept));
        }
    }
    // Bad numbers reach the engine and find nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The direction is valid in these calls, so it is not the zero-direction rule that turns them
    // down. The NaN sits first in the origin, then in the distance.
    EXPECT_FALSE(ZE::Physics::Raycast(ZE::Vector3(nan, 0, 0), ZE::Vector3(1, 0, 0)));
    EXPECT_FALSE(ZE::Physics::Raycast(ZE::Vector3(), ZE::Vector3(1, 0, 0), nan));
    ZE::RaycastHit swept;
    EXPECT_FALSE(ZE::Physics::SphereCast(ZE::Vector3(), -1, ZE::Vector3(1, 0, 0), &swept, 100, -1));
    // A scene handle naming no scene answers nothing.
    ZE::PhysicsScene none;
    none.m_Handle = 12345;
    EXPECT_FALSE(none.Raycast(ZE::Vector3(), ZE::Vector3(1, 0, 0)));
}

TEST_F(PhysicsApiTest, HitRecordsResolveCollidersAndKeepTheirFields)
{
    ZE::RaycastHit record;
    record.m_UV = ZE::Vector2(0.25f, 0.5f);
    const ZE::Vector3 bary = record.get_barycentricCoordinate();
    // Worked from u = 0.25 and v = 0.5: x = 1 - 0.25 - 0.5 = 0.25, y = u and z = v.
    EXPECT_EQ(bary.x, 0.25f);
    EXPECT_EQ(bary.y, 0.25f);
    EXPECT_EQ(bary.z, 0.5f);
    EXPECT_FALSE(record.get_collider()) << "instance ID 0";
    ZE::RaycastHit2D flat;
    // The ID belongs to a live object, so the lookup finds something; it is the object's class
    // that makes the result null. The game object's ID below fails in the same way.
    flat.m_Collider = wall->GetInstanceID();
    EXPECT_FALSE(flat.get_collider()) << "a 3D collider is no Collider2D";
    record.m_Collider = wall->GetGameObject().GetInstanceID();
    EXPECT_FALSE(record.get_collider()) << "a game object is no collider";

    ZE::RaycastHit hit;
    ASSERT_TRUE(ZE::Physics::Raycast(ZE::Vector3(), ZE::Vector3(1, 0, 0), &hit));
    rt::Ref<ZE::Collider> c = hit.get_collider();
    ASSERT_TRUE(c);
    EXPECT_NE(dynamic_cast<ZE::SphereCollider*>(c.Get()), nullptr) << "the wrapper is of the collider's own class";
    // The hit holds an instance ID, not a reference. Once the sphere is gone the ID resolves to
    // null, while the distance and point, being plain values, stay readable.
    DestroyObjectChecked(sphere, true);
    EXPECT_FALSE(hit.get_collider());
    EXPECT_NEAR(hit.m_Distance, 9, 1e-4f);
    EXPECT_NEAR(hit.m_Point.x, 9, 1e-4f);
    // The wrapper outlives its engine object: c is still a real reference, but a call through it
    // throws.
    EXPECT_EQ(apitest::Thrown([&] { c->get_enabled(); }), "NullReferenceException");
    // The first collider is alive, so the exception can only come from the destroyed second one.
    EXPECT_EQ(apitest::Thrown([&] { ZE::Physics::IgnoreCollision(ApiWrapper<ZE::Collider>(wall), c.Get()); }), "NullReferenceException");

    // Scenes compare by handle and only with boxed scenes.
    const ZE::PhysicsScene scene = ZE::Physics::get_defaultPhysicsScene();
    EXPECT_EQ(scene.m_Handle, GetPhysicsManager().GetDefaultPhysicsScene());
    EXPECT_TRUE(scene.Equals(rt::Box(scene)));
    // The boxed value is the bare handle. Its number is equal but its type is not PhysicsScene, so
    // Equals must say no.
    EXPECT_FALSE(scene.Equals(rt::Box(scene.m_Handle)));
    EXPECT_FALSE(scene.Equals(static_cast<const System::Object*>(nullptr)));
}

// A camera's mouse-event cast names the game object of the first collider
// on the layers it both draws and sends events to, never the ignore-raycast
// layer; the layer-mask argument is not read and 2D casts find nothing.
TEST_F(PhysicsApiTest, CameraRaycastNamesTheHitGameObjectOnTheCamerasLayers)
{
    GameObject* go = MakeGameObject("ApiCamera", Vector3f());
    ::Camera* native = Add<::Camera>(*go);
    rt::Ref<ZE::Camera> camera = ApiWrapper<ZE::Camera>(native);
    const struct
    {
        const char* what;
        Vector3f origin, direction;
        float distance;
        // One bit per layer. ~1u clears bit 0, the layer of the trigger and the wall, which leaves
        // nothing on the +Z ray because the layer 2 box is never reported.
        uint32_t cullingMask, eventMask;
        // Null stands for no hit. Two rows deserve care: a direction of length 0.000001 is
        // rejected here, though Physics::Raycast accepts that length, and the start at z = 15
        // leaves only the layer 2 box ahead.
        const char* expected;
    } cases[] = {
        {"the trigger first", Vector3f(0, 0, 0), Vector3f(0, 0, 3), 100.0f, ~0u, ~0u, "ApiTrigger"},
        {"the sphere", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100.0f, ~0u, ~0u, "ApiBall"},
        {"too short", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 3.0f, ~0u, ~0u, nullptr},
        {"no distance", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.0f, ~0u, ~0u, nullptr},
        {"no direction", Vector3f(0, 0, 0), Vector3f(0, 0, 0.000001f), 100.0f, ~0u, ~0u, nullptr},
        {"ignore-raycast layer", Vector3f(0, 0, 15), Vector3f(0, 0, 1), 100.0f, ~0u, ~0u, nullptr},
        {"not drawn", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100.0f, ~1u, ~0u, nullptr},
        {"no events", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100.0f, ~0u, ~1u, nullptr},
    };
    for (const auto& k : cases)
    {
        // The camera is shared by all rows, so both masks are set each time; otherwise a row would
        // inherit the masks of the one before.
        native->SetCullingMask(k.cullingMask);
        native->SetEventMask(k.eventMask);
        const ZE::Ray ray(ZE::Vector3(k.origin.x, k.origin.y, k.origin.z), ZE::Vector3(k.direction.x, k.direction.y, k.direction.z));
        // A layer mask of 0 would let nothing through if it were read, so the rows that expect a
        // name prove that it is ignored.
        rt::Ref<ZE::GameObject> hit = camera->RaycastTry(ray, k.distance, 0);
        EXPECT_EQ(hit ? rt::ToUtf8(hit->get_name().Get()) : "none", k.expected != nullptr ? k.expected : "none") << k.what;
        // Passes -1, so the empty answer cannot be put down to a mask that excludes everything.
        EXPECT_FALSE(camera->RaycastTry2D(ray, k.distance, -1)) << k.what;
    }
}

TEST_F(PhysicsApiTest, Physics2DStaticConstructorMakesAnEmptyList)
{
    ScriptingMethodPtr cctor = FindScriptingMethod("ZeruzEngine.PhysicsModule.dll", "ZeruzEngine", "Physics2D", ".cctor");
    ASSERT_NE(cctor, nullptr);
    // The static constructor may have run already. Clearing the field first makes sure that the
    // list seen below comes from this invocation.
    ZE::Physics2D::m_LastDisabledRigidbody2D = nullptr;
    ScriptingExceptionPtr exception = nullptr;
    RuntimeInvoke(cctor, nullptr, nullptr, &exception);
    // Checked before the field is read, so an exception in the constructor is reported as such and
    // not as a missing list.
    ASSERT_EQ(exception, nullptr);
    ASSERT_TRUE(ZE::Physics2D::m_LastDisabledRigidbody2D);
    EXPECT_EQ(ZE::Physics2D::m_LastDisabledRigidbody2D->get_Count(), 0);
}

TEST_F(PhysicsApiTest, CollidersAndBodiesForwardToTheirEngineObjects)
{
    ZE::BoxCollider* box = ApiWrapper<ZE::BoxCollider>(wall);
    box->set_size(ZE::Vector3(4, 2, 2));
    box->set_center(ZE::Vector3(0, 1, 0));
    EXPECT_EQ(wall->GetSize(), Vector3f(4, 2, 2));
    EXPECT_EQ(box->get_center().y, 1.0f);
    const ZE::Bounds bounds = box->get_bounds();
    // The object sits at y = 0 and the centre is offset by 1, so the bounds are centred at y = 1.
    // The extents are half sizes: 4 / 2 = 2 along x.
    EXPECT_NEAR(bounds.m_Center.y, 1, 1e-4f);
    EXPECT_NEAR(bounds.m_Extents.x, 2, 1e-4f);
    EXPECT_TRUE(box->get_enabled());
    box->set_isTrigger(true);
    EXPECT_TRUE(wall->GetIsTrigger());
    // Must be undone before the overlaps below: the query that ignores triggers expects the wall
    // to count as a solid collider.
    box->set_isTrigger(false);
    EXPECT_FALSE(wall->GetIsTrigger());

    ZE::SphereCollider* ball = ApiWrapper<ZE::SphereCollider>(sphere);
    ball->set_radius(2);
    ZE::RaycastHit hit = ApiGarbageHit();
    ASSERT_TRUE(ball->Raycast(ZE::Ray(ZE::Vector3(), ZE::Vector3(1, 0, 0)), &hit, 100));
    // The radius is now 2, so the near side has moved from x = 9 to 10 - 2 = 8.
    EXPECT_NEAR(hit.m_Distance, 8, 1e-4f);
    EXPECT_EQ(NameOf(hit), "ApiBall");
    // A miss, and a ray from inside: false with an all-zero hit.
    hit = ApiGarbageHit();
    EXPECT_FALSE(ball->Raycast(ZE::Ray(ZE::Vector3(), ZE::Vector3(0, 1, 0)), &hit, 100));
    EXPECT_TRUE(ApiHitIsZero(hit));
    EXPECT_FALSE(ball->Raycast(ZE::Ray(ZE::Vector3(10, 0, 0), ZE::Vector3(1, 0, 0)), &hit, 100));
    EXPECT_FALSE(ball->Raycast(ZE::Ray(ZE::Vector3(std::nanf(""), 0, 0), ZE::Vector3(1, 0, 0)), &hit, 100));
    EXPECT_FALSE(ball->Raycast(ZE::Ray(ZE::Vector3(), ZE::Vector3(1, 0, 0)), &hit, -1));
    ball->set_enabled(false);
    // The ball was the only collider along +X, so with it disabled the scene query finds nothing.
    EXPECT_FALSE(ZE::Physics::Raycast(ZE::Vector3(), ZE::Vector3(1, 0, 0)));

    // Overlaps write only as many colliders as the array holds.
    rt::Ref<rt::Array<rt::Ref<ZE::Collider>>> one = rt::NewArray<rt::Ref<ZE::Collider>>(1);
    // The sphere reaches from z = 3.5 to 10.5 and so touches the trigger (4 to 6) and the wall (9
    // to 11), but not the box at 19. One slot gives 1, four slots give 2, and ignoring triggers
    // leaves the wall alone.
    EXPECT_EQ(ZE::Physics::OverlapSphereNonAlloc(ZE::Vector3(0, 0, 7), 3.5f, one, -1), 1);
    EXPECT_TRUE((*one.Get())[0]);
    rt::Ref<rt::Array<rt::Ref<ZE::Collider>>> four = rt::NewArray<rt::Ref<ZE::Collider>>(4);
    EXPECT_EQ(ZE::Physics::OverlapSphereNonAlloc(ZE::Vector3(0, 0, 7), 3.5f, four, -1), 2);
    EXPECT_EQ(ZE::Physics::OverlapSphereNonAlloc(ZE::Vector3(0, 0, 7), 3.5f, four, -1, ZE::QueryTriggerInteraction::Ignore), 1);
    EXPECT_EQ(ZE::Physics::OverlapSphereNonAlloc(ZE::Vector3(0, 0, 7), 3.5f, nullptr, -1), 0);

    GameObject* meshObject = MakeGameObject("ApiMesh", Vector3f(0, 60, 0));
    EXPECT_FALSE(ApiWrapper<ZE::MeshCollider>(Add<MeshCollider>(*meshObject))->get_sharedMesh()) << "no mesh assigned";

    GameObject* go = MakeGameObject("ApiBody", Vector3f(0, 30, 0));
    Rigidbody* body = Add<Rigidbody>(*go);
    ZE::Rigidbody* managedBody = ApiWrapper<ZE::Rigidbody>(body);
    managedBody->set_isKinematic(true);
    EXPECT_TRUE(managedBody->get_isKinematic());
    // Read back through the engine object as well, since a wrapper that merely remembered the
    // value would pass the line above.
    EXPECT_TRUE(body->GetIsKinematic());
    managedBody->set_useGravity(false);
    EXPECT_FALSE(body->GetUseGravity());
}

TEST_F(PhysicsApiTest, SimulateIsRefusedWhileAutomaticSimulationIsOn)
{
    GameObject* go = MakeGameObject("ApiFaller", Vector3f(0, 50, 0));
    Add<BoxCollider>(*go);
    Add<Rigidbody>(*go);
    Transform* t = go->QueryComponent<Transform>();
    ZE::Physics::set_autoSimulation(true);
    {
        LogCapture log;
        ZE::Physics::Simulate(0.02f);
        ZE::Physics::Simulate(0.02f);
        EXPECT_EQ(log.CountContaining("Physics.autoSimulation"), 2u) << "one warning per call";
    }
    // Exact equality is intended: a refused call must not write the transform at all.
    EXPECT_EQ(t->GetPosition().y, 50.0f) << "nothing stepped";
    ZE::Physics::set_autoSimulation(false);
    EXPECT_FALSE(GetPhysicsManager().GetAutoSimulation());
    // The same call with the same delta as the refused ones, so the setting alone decides whether
    // the body falls.
    ZE::Physics::Simulate(0.02f);
    EXPECT_LT(t->GetPosition().y, 50.0f);
}

class PhysicsApiSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RecordMainThreadID();
        CreateFileSystem();
        // Paths such as "level0" are resolved against the temporary directory, where the test
        // builds its data files.
        CreatePersistentManager(m_Dir.Path());
        GetSceneManager();
        ResetWorld();
        g_ApiRunnerProbes.clear();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        ResetWorld();
        if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
            while (scenes->GetSceneCount() > 0)
            {
                // Index 0 every time: RemoveScene shortens the list, so the next scene moves to
                // the front until none is left. Each scene is unloaded before it is removed.
                RuntimeScene* scene = scenes->GetSceneAt(0);
                scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
                scenes->RemoveScene(scene);
            }
        // The managers go in the reverse of the order in which SetUp created them, and only after
        // the scenes have been unloaded.
        DestroySceneManager();
        DestroyPersistentManager();
        DestroyFileSystem();
        GetPhysicsManager().SetAutoSimulation(true);
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(PhysicsApiSceneTest, ALevelRunnerStepsPhysicsItselfAndItsProbesMatchTheScene)
{
    // The floor is 1 thick and centred at y = -0.5, so its top is y = 0. The box keeps the default
    // collider size of 1, so it should come to rest at y = 0.5. Its MonoBehaviour refers to the
    // MonoScript in scripts.assets.
    const std::string description =
        "file scripts.assets\n"
        "object 1 MonoScript\nname ApiLevelRunner\nclass ApiLevelRunner\nnamespace PhysicsTest\nassembly Game.dll\n"
        "file level0\n"
        "external scripts.assets\n"
        "object 1 GameObject\nname Floor\nactive 1\ncomponent 2\ncomponent 3\n"
        "object 2 Transform\nposition 0 -0.5 0\n"
        "object 3 BoxCollider\nsize 20 1 20\n"
        "object 4 GameObject\nname Box\nactive 1\ncomponent 5\ncomponent 6\ncomponent 7\ncomponent 8\n"
        "object 5 Transform\nposition 0 3 0\n"
        "object 6 BoxCollider\n"
        "object 7 Rigidbody\nmass 1\n"
        "object 8 MonoBehaviour\nscript 1:1\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // The script asset loads first, as the project's managers do at start.
    ASSERT_NE(dynamic_cast<MonoScript*>(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("scripts.assets", 1))), nullptr);
    SceneLoadParameters p;
    p.mode = kSceneLoadAdditive;
    ASSERT_NE(GetSceneManager().LoadScene("Assets/Scenes/Level.zeruz", "level0", "", GUID(), 0, p), nullptr);

    LogCapture log;
    Frames(120);
    EXPECT_FALSE(GetPhysicsManager().GetAutoSimulation()) << "the runner turned automatic simulation off";
    // Fewer probes than the 120 frames are accepted, which leaves room for frames that pass before
    // the runner's first Update.
    ASSERT_GE(g_ApiRunnerProbes.size(), 100u);
    for (size_t i = 0; i < g_ApiRunnerProbes.size(); ++i)
    {
        const ApiRunnerProbe& probe = g_ApiRunnerProbes[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        // Falling, then pushed back out of the floor as it settles.
        EXPECT_LE(probe.boxY, 3.0f);
        EXPECT_GT(probe.boxY, 0.3f);
        // The box's top face is what a ray from y = 20 meets first.
        ASSERT_TRUE(probe.rayHit);
        // With the box at y = 3 the expected distance is 20 - 3.5 = 16.5; at rest it is 20 - 1 =
        // 19.
        EXPECT_NEAR(probe.rayDistance, 20 - (probe.boxY + 0.5f), 2e-3f);
        ASSERT_TRUE(probe.colliderHit);
        EXPECT_NEAR(probe.colliderDistance, probe.rayDistance, 2e-3f);
        EXPECT_EQ(probe.overlapCount, 1);
        EXPECT_TRUE(probe.firstIsBox);
    }
    // Even the first probe lies below the start height, because Update steps before it records.
    EXPECT_LT(g_ApiRunnerProbes.front().boxY, 3.0f) << "the script's step moved the box";
    EXPECT_NEAR(g_ApiRunnerProbes.back().boxY, 0.5f, GetPhysicsManager().GetDefaultContactOffset()) << "it came to rest on the floor";
    // Any message fails the test, including the warning that Simulate logs when automatic
    // simulation is still on.
    for (const LoggedEntry& e : log.Entries())
        ADD_FAILURE() << "unexpected log entry: " << e.message;
}
}  // namespace
}  // namespace physicstest
