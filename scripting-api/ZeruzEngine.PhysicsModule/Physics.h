// The managed physics API: the hit records, the physics scene value with its
// ray queries, the Physics statics (queries on the default scene, the step
// and the simulation switches) and the collider and rigidbody wrappers.
// The query front ends reject zero directions and zero hit records before
// any engine code runs; everything else forwards to an internal call.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <limits>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"

namespace ZeruzEngine
{
// Crosses to the engine as a plain int32_t, so the numbers are part of the call contract and must
// not be renumbered. The public queries that offer a default use UseGlobal.
enum class QueryTriggerInteraction : int32_t { UseGlobal = 0, Ignore = 1, Collide = 2 };
}  // namespace ZeruzEngine

// Stands outside the namespace, which is closed and reopened around it, and so names the enum in
// full. The module name macro comes from Collision.h.
ZERUZ_ENUM(ZeruzEngine::QueryTriggerInteraction, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "QueryTriggerInteraction")

namespace ZeruzEngine
{
// Declared early because the hit records return references to these types before their definitions
// below. For the same reason the get_collider bodies are in Physics.cpp, where the types are
// complete.
struct Collider;
struct Collider2D;

// The engine's hit record byte for byte, so hit arrays cross in one copy.
struct RaycastHit
{
    // The order of these fields is part of the layout. Swapping two fields of equal size, such as
    // m_FaceID and m_Distance, would still pass the size assertion below and yet misread each hit.
    Vector3 m_Point;
    Vector3 m_Normal;
    // Stored unsigned, but get_triangleIndex returns it signed, so 0xFFFFFFFF reads as -1.
    uint32_t m_FaceID = 0;
    float m_Distance = 0;
    // Two of the three barycentric weights; get_barycentricCoordinate works out the third.
    Vector2 m_UV;
    // An instance ID and not a pointer, so the record holds no managed reference and can be
    // cleared or copied as bytes. 0 means no collider.
    int32_t m_Collider = 0;

    Vector3 get_point() const { return m_Point; }
    // The setters change only this copy of the record; nothing is sent to the engine.
    void set_point(Vector3 v) { m_Point = v; }
    Vector3 get_normal() const { return m_Normal; }
    void set_normal(Vector3 v) { m_Normal = v; }
    float get_distance() const { return m_Distance; }
    void set_distance(float v) { m_Distance = v; }
    int32_t get_triangleIndex() const { return static_cast<int32_t>(m_FaceID); }
    // The three weights add up to 1, so the first is what the other two leave: m_UV of (0.25, 0.5)
    // gives (0.25, 0.25, 0.5). A zeroed record gives (1, 0, 0), which looks like a valid corner,
    // so test for a hit first.
    Vector3 get_barycentricCoordinate() const { return Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
    // The live collider with the record's instance ID, or null.
    rt::Ref<Collider> get_collider() const;

    // Registers the fields under their managed names and marks them private, although they are
    // public in C++. The accessors are not registered, so a lookup by name does not find them
    // through this block.
    ZERUZ_STRUCT(RaycastHit, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "RaycastHit", false)
    {
        b.Field("m_Point", &RaycastHit::m_Point, rt::kFieldPrivate)
            .Field("m_Normal", &RaycastHit::m_Normal, rt::kFieldPrivate)
            .Field("m_FaceID", &RaycastHit::m_FaceID, rt::kFieldPrivate)
            .Field("m_Distance", &RaycastHit::m_Distance, rt::kFieldPrivate)
            .Field("m_UV", &RaycastHit::m_UV, rt::kFieldPrivate)
            .Field("m_Collider", &RaycastHit::m_Collider, rt::kFieldPrivate);
    }
};
// 12 + 12 + 4 + 4 + 8 + 4 = 44 with no padding. A field added or widened fails here at compile
// time instead of shifting the elements of a hit array.
static_assert(sizeof(RaycastHit) == 44, "the engine's hit record is 44 bytes");

// The 2D counterpart, with two-component vectors. It has no setters, and m_Centroid and m_Fraction
// are reachable only as fields.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance = 0;
    float m_Fraction = 0;
    // An instance ID as in RaycastHit, but resolved as a Collider2D.
    int32_t m_Collider = 0;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    rt::Ref<Collider2D> get_collider() const;

    ZERUZ_STRUCT(RaycastHit2D, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "RaycastHit2D", false)
    {
        b.Field("m_Centroid", &RaycastHit2D::m_Centroid, rt::kFieldPrivate)
            .Field("m_Point", &RaycastHit2D::m_Point, rt::kFieldPrivate)
            .Field("m_Normal", &RaycastHit2D::m_Normal, rt::kFieldPrivate)
            .Field("m_Distance", &RaycastHit2D::m_Distance, rt::kFieldPrivate)
            .Field("m_Fraction", &RaycastHit2D::m_Fraction, rt::kFieldPrivate)
            .Field("m_Collider", &RaycastHit2D::m_Collider, rt::kFieldPrivate);
    }
};
// Three vectors of 8 bytes and three 4-byte values: 24 + 12 = 36.
static_assert(sizeof(RaycastHit2D) == 36, "RaycastHit2D is 36 bytes");

// A small value that names a scene by its handle. Copies refer to the same scene, and the struct
// owns nothing, so dropping one releases nothing.
struct PhysicsScene
{
    int32_t m_Handle = 0;

    // The boxed form also compares the type: null, or a boxed integer with the same number as the
    // handle, is not equal.
    bool Equals(const System::Object* other) const;
    bool Equals(PhysicsScene other) const { return m_Handle == other.m_Handle; }
    // Uses the same field as Equals, so equal scenes have equal hashes, as hashed collections
    // need.
    int32_t GetHashCode() const { return m_Handle; }
    rt::Ref<System::String> ToString() const;

    // Test form: any hit.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = std::numeric_limits<float>::infinity(), int32_t layerMask = -5,
        QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    // Hit form: the nearest hit; the record is zeroed first.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance = std::numeric_limits<float>::infinity(),
        int32_t layerMask = -5, QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    // Non-allocating form: hits into the caller's array, count returned.
    int32_t Raycast(Vector3 origin, Vector3 direction, rt::Ref<rt::Array<RaycastHit>> raycastHits,
        float maxDistance = std::numeric_limits<float>::infinity(), int32_t layerMask = -5,
        QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);

    // The internal forms take the scene as their first argument and skip the direction test.
    // Callers must pass a ray whose direction has already been checked and normalised, as the
    // Raycast overloads do.
    static bool Internal_RaycastTest(PhysicsScene scene, Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti);
    static bool Internal_Raycast(PhysicsScene scene, Ray ray, float maxDistance, RaycastHit* hit, int32_t layerMask, QueryTriggerInteraction qti);
    static int32_t Internal_RaycastNonAlloc(PhysicsScene scene, Ray ray, rt::Ref<rt::Array<RaycastHit>> raycastHits, float maxDistance,
        int32_t layerMask, QueryTriggerInteraction qti);

    // Only the handle and ToString are registered; the queries and Equals are reachable from C++
    // alone.
    ZERUZ_STRUCT(PhysicsScene, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "PhysicsScene", false)
    {
        b.Field("m_Handle", &PhysicsScene::m_Handle, rt::kFieldPrivate).Method<&PhysicsScene::ToString>("ToString");
    }
};

// The wrapper adds no fields of its own. Each property call goes to the engine with this object as
// its first argument, so values are current and nothing here needs refreshing.
struct Collider : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isTrigger();
    void set_isTrigger(bool value);
    Bounds get_bounds();
    // The two overloads differ in where the pointer stands: the record second, or the flag last.
    // This one calls the other and unpacks its result.
    bool Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance);
    // The internal form: the hit by value, the flag by reference.
    RaycastHit Raycast(Ray ray, float maxDistance, bool* hasHit);

    // Neither Raycast overload is registered, so code that binds by name finds only the
    // properties.
    ZERUZ_CLASS(Collider, Component, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "Collider")
    {
        b.Method<&Collider::get_enabled>("get_enabled")
            .Method<&Collider::set_enabled>("set_enabled")
            .Method<&Collider::get_isTrigger>("get_isTrigger")
            .Method<&Collider::set_isTrigger>("set_isTrigger")
            .Method<&Collider::get_bounds>("get_bounds");
    }
};

// Centre and size are returned by value. To change one component, read the vector, edit the copy
// and pass it back to the setter; editing the copy alone has no effect on the collider.
struct BoxCollider : Collider
{
    Vector3 get_center();
    void set_center(Vector3 value);
    Vector3 get_size();
    void set_size(Vector3 value);
    ZERUZ_CLASS(BoxCollider, Collider, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "BoxCollider")
    {
        b.Method<&BoxCollider::get_center>("get_center")
            .Method<&BoxCollider::set_center>("set_center")
            .Method<&BoxCollider::get_size>("get_size")
            .Method<&BoxCollider::set_size>("set_size");
    }
};

// Offers setters only, so the centre and radius cannot be read back through this wrapper.
struct SphereCollider : Collider
{
    void set_center(Vector3 value);
    void set_radius(float value);
    ZERUZ_CLASS(SphereCollider, Collider, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "SphereCollider")
    {
        b.Method<&SphereCollider::set_center>("set_center").Method<&SphereCollider::set_radius>("set_radius");
    }
};

struct MeshCollider : Collider
{
    // The mesh asset's managed object, or null.
    rt::Ref<Object> get_sharedMesh();
    ZERUZ_CLASS(MeshCollider, Collider, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "MeshCollider")
    {
        b.Method<&MeshCollider::get_sharedMesh>("get_sharedMesh");
    }
};

// Gravity can only be set here, while the kinematic flag can be both read and set.
struct Rigidbody : Component
{
    void set_useGravity(bool value);
    bool get_isKinematic();
    void set_isKinematic(bool value);
    ZERUZ_CLASS(Rigidbody, Component, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "Rigidbody")
    {
        b.Method<&Rigidbody::set_useGravity>("set_useGravity")
            .Method<&Rigidbody::get_isKinematic>("get_isKinematic")
            .Method<&Rigidbody::set_isKinematic>("set_isKinematic");
    }
};

// Holds only static members and constants. The simulation switches are read from the engine each
// time, with no copy kept here.
struct Physics : System::Object
{
    // In two's complement, -5 has every bit set except bit 2, since ~4 is -5. PhysicsScene writes
    // the same value as a literal in its own defaults, so the two must be changed together.
    static constexpr int32_t DefaultRaycastLayers = -5;
    // As the default distance it means no limit along the ray.
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static PhysicsScene get_defaultPhysicsScene();
    static bool get_autoSimulation();
    static void set_autoSimulation(bool value);
    static bool get_autoSyncTransforms();
    static void set_autoSyncTransforms(bool value);
    static void SyncTransforms();
    // With two arguments the call turns ignoring on; pass false to send the opposite request.
    static void IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore = true);
    // Steps the default scene by `step` seconds; refused, with a warning,
    // while automatic simulation is on.
    static void Simulate(float step);
    // Steps the scene it is given, without the automatic simulation check that Simulate makes.
    static void Simulate_Internal(PhysicsScene physicsScene, float step);

    // The type of the argument after the ray or direction picks the form: a float runs the
    // yes-or-no test, and a RaycastHit pointer asks for the record as well.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance = kInfinity,
        int32_t layerMask = DefaultRaycastLayers, QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Ray ray, float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);

    // Returns an array with each call, which costs an allocation. RaycastNonAlloc avoids that by
    // filling an array the caller keeps.
    static rt::Ref<rt::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
        int32_t layerMask = DefaultRaycastLayers, QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    static rt::Ref<rt::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    // Takes the ray as final: no length test and no normalisation happen past this point.
    static rt::Ref<rt::Array<RaycastHit>> Internal_RaycastAll(PhysicsScene physicsScene, Ray ray, float maxDistance, int32_t mask,
        QueryTriggerInteraction qti);

    // The return value is a count, and only that many entries belong to the query. The array is
    // the caller's and can serve again for the next one.
    static int32_t RaycastNonAlloc(Vector3 origin, Vector3 direction, rt::Ref<rt::Array<RaycastHit>> results, float maxDistance = kInfinity,
        int32_t layerMask = DefaultRaycastLayers, QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    static int32_t RaycastNonAlloc(Ray ray, rt::Ref<rt::Array<RaycastHit>> results, float maxDistance = kInfinity,
        int32_t layerMask = DefaultRaycastLayers, QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);

    // The three ray queries in the exact shapes that callers binding by
    // name and argument types ask for (ray, [hits,] distance, mask).
    static bool RaycastForQueries(Ray ray, RaycastHit* hitInfo, float maxDistance, int32_t layerMask)
    {
        // Leaves out the trigger argument, so these callers get UseGlobal. The separate name
        // matters too: Raycast has several overloads, and the registration below needs one
        // function whose address is unambiguous.
        return Raycast(ray, hitInfo, maxDistance, layerMask);
    }
    static rt::Ref<rt::Array<RaycastHit>> RaycastAllForQueries(Ray ray, float maxDistance, int32_t layerMask)
    {
        // Goes through the public RaycastAll, so a direction without length gives an empty array
        // here as well.
        return RaycastAll(ray, maxDistance, layerMask);
    }
    static int32_t RaycastNonAllocForQueries(Ray ray, rt::Ref<rt::Array<RaycastHit>> results, float maxDistance, int32_t layerMask)
    {
        // Passes the count straight back; a refused direction gives 0.
        return RaycastNonAlloc(ray, results, maxDistance, layerMask);
    }

    // Unlike the ray queries, the distance and mask have no defaults, so callers must state both.
    static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit* hitInfo, float maxDistance,
        int32_t layerMask, QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    // Clears the record and tests the direction itself, so it can be called directly with any
    // direction. Internal_RaycastAll does not do this.
    static bool Internal_CapsuleCast(PhysicsScene physicsScene, Vector3 point1, Vector3 point2, float radius, Vector3 direction,
        RaycastHit* hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hitInfo, float maxDistance, int32_t layerMask,
        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    // Same contract as Internal_CapsuleCast: the record is zeroed even when the direction is
    // refused.
    static bool Internal_SphereCast(PhysicsScene physicsScene, Vector3 origin, float radius, Vector3 direction, RaycastHit* hitInfo,
        float maxDistance, int32_t layerMask, QueryTriggerInteraction qti);

    // Finds colliders rather than hit records, so the array holds references that can be used at
    // once, with no instance ID to resolve.
    static int32_t OverlapSphereNonAlloc(Vector3 position, float radius, rt::Ref<rt::Array<rt::Ref<Collider>>> results, int32_t layerMask,
        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal);
    static int32_t OverlapSphereNonAlloc_Internal(PhysicsScene physicsScene, Vector3 position, float radius,
        rt::Ref<rt::Array<rt::Ref<Collider>>> results, int32_t layerMask, QueryTriggerInteraction qti);

    ZERUZ_CLASS(Physics, System::Object, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "Physics")
    {
        // The last three entries publish the ForQueries helpers under the plain names, so a lookup
        // of "Raycast" reaches RaycastForQueries. The capsule, sphere and overlap queries and
        // IgnoreCollision are not registered and can be called only from C++.
        b.Method<&Physics::get_defaultPhysicsScene>("get_defaultPhysicsScene")
            .Method<&Physics::get_autoSimulation>("get_autoSimulation")
            .Method<&Physics::set_autoSimulation>("set_autoSimulation")
            .Method<&Physics::get_autoSyncTransforms>("get_autoSyncTransforms")
            .Method<&Physics::set_autoSyncTransforms>("set_autoSyncTransforms")
            .Method<&Physics::SyncTransforms>("SyncTransforms")
            .Method<&Physics::Simulate>("Simulate")
            .Method<&Physics::RaycastForQueries>("Raycast")
            .Method<&Physics::RaycastAllForQueries>("RaycastAll")
            .Method<&Physics::RaycastNonAllocForQueries>("RaycastNonAlloc");
    }
};

// The one piece of the 2D physics statics this system keeps: a list its
// static constructor makes empty.
struct Physics2D : System::Object
{
    // Inline, so that files including this header share one variable. StaticConstructor gives it
    // its list; code that uses it must run after that.
    static inline rt::Ref<System::Collections::Generic::List<rt::Ref<Object>>> m_LastDisabledRigidbody2D;
    static void StaticConstructor();
    ZERUZ_CLASS(Physics2D, System::Object, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "Physics2D")
    {
        // ".cctor" is the name the managed runtime standard gives a type's static constructor, so
        // the function is registered under it and not under its C++ name.
        b.StaticField("m_LastDisabledRigidbody2D", &Physics2D::m_LastDisabledRigidbody2D, rt::kFieldPrivate)
            .Method<&Physics2D::StaticConstructor>(".cctor");
    }
};

// What RaycastHit2D resolves its instance ID to; no 2D engine class exists
// here, so the lookup finds one only if a script made such an object.
struct Collider2D : Behaviour
{
    // The empty body registers the type alone. RaycastHit2D needs it as the target of its checked
    // cast, and scripts need it as a base to derive from.
    ZERUZ_CLASS(Collider2D, Behaviour, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "Collider2D") {}
};
}  // namespace ZeruzEngine
