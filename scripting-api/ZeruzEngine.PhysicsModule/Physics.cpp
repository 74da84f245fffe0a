/*
 * Carries out the managed physics calls by forwarding them to engine internal calls named by their
 * full managed signature. The scene queries that take a direction first refuse one without length,
 * clear the caller's single hit record where there is one, and normalise. The Physics statics
 * fetch the default scene and pass it to a PhysicsScene method or to an internal form that takes
 * the scene as an argument. Structs cross by pointer and by-value booleans as 32-bit integers. Hit
 * records hold instance IDs, which get_collider turns into live objects only when asked.
 */
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"

ZERUZ_REGISTER(ZeruzEngine::RaycastHit)
ZERUZ_REGISTER(ZeruzEngine::RaycastHit2D)
ZERUZ_REGISTER(ZeruzEngine::PhysicsScene)
ZERUZ_REGISTER(ZeruzEngine::QueryTriggerInteraction)
ZERUZ_REGISTER(ZeruzEngine::Collider)
ZERUZ_REGISTER(ZeruzEngine::BoxCollider)
ZERUZ_REGISTER(ZeruzEngine::SphereCollider)
ZERUZ_REGISTER(ZeruzEngine::MeshCollider)
ZERUZ_REGISTER(ZeruzEngine::Rigidbody)
ZERUZ_REGISTER(ZeruzEngine::Physics)
ZERUZ_REGISTER(ZeruzEngine::Physics2D)
ZERUZ_REGISTER(ZeruzEngine::Collider2D)

namespace ZeruzEngine
{
namespace
{
// The smallest positive float: a direction must be longer than this.
constexpr float kPhysicsDirectionEpsilon = 1.401298e-45f;

// Shapes of the boolean property calls: the object comes first and the boolean travels as an
// int32_t. Getters compare the result with 0 and setters send exactly 1 or 0.
typedef int32_t PhysicsBoolGet(void*);
typedef void PhysicsBoolSet(void*, int32_t);

// Clears a hit record so that a refused query leaves zeros instead of the caller's old values; its
// collider ID of 0 then resolves to null. A null pointer is accepted and skipped. The byte-wise
// clear works because the record holds only floats and integers.
void ZeroHit(RaycastHit* hit)
{
    if (hit != nullptr)
        std::memset(static_cast<void*>(hit), 0, sizeof *hit);
}

// Gives the untyped pointer of an internal call a managed base type, from which get_sharedMesh
// casts down.
System::Object* PhysicsAsObject(void* p)
{
    return static_cast<System::Object*>(p);
}

// The live object of an instance ID when it is a T (subclasses included).
template<class T>
rt::Ref<T> ResolveHitObject(int32_t instanceID)
{
    // An ID of 0 stands for no object, so the lookup is skipped.
    if (instanceID == 0)
        return nullptr;
    // The ID is looked up on each call and nothing is cached, so a hit kept for some time gives
    // null once its object can no longer be found.
    rt::Ref<Object> found = Object::FindObjectFromInstanceID(instanceID);
    if (!found)
        return nullptr;
    // The ID may belong to an object of another type; dynamic_cast then gives null instead of a
    // wrongly typed reference.
    return dynamic_cast<T*>(found.GetObject());
}
}  // namespace

// --- hit records ---------------------------------------------------------------------

rt::Ref<Collider> RaycastHit::get_collider() const { return ResolveHitObject<Collider>(m_Collider); }
// Same lookup with the 2D type: the ID of a 3D collider gives null here, because Collider does not
// derive from Collider2D.
rt::Ref<Collider2D> RaycastHit2D::get_collider() const { return ResolveHitObject<Collider2D>(m_Collider); }

// --- PhysicsScene --------------------------------------------------------------------------

bool PhysicsScene::Equals(const System::Object* other) const
{
    // Only a boxed scene of exactly this type compares.
    if (other == nullptr || other->rt_class != rt::ClassOf<PhysicsScene>())
        return false;
    // The type check above must come first, since unboxing reads the object's payload as a
    // PhysicsScene. The const_cast only satisfies Unbox; the handle is read and not changed.
    return rt::Unbox<PhysicsScene>(const_cast<System::Object*>(other)).m_Handle == m_Handle;
}

rt::Ref<System::String> PhysicsScene::ToString() const
{
    // The handle is boxed because the formatter takes objects. A handle of 3 gives
    // "PhysicsScene(3)".
    return ApiStringFormat::Format("PhysicsScene({0})", {rt::Box(m_Handle)});
}

bool PhysicsScene::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    const float magnitude = direction.get_magnitude();
    // Written as a negated "greater than" so that a NaN length is refused too: NaN > x is false,
    // and the negation makes it true. A plain "less or equal" test would let NaN through. It also
    // keeps the division below from dividing by zero.
    if (!(magnitude > kPhysicsDirectionEpsilon))
        return false;
    // Dividing by the length makes a unit direction: (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8). The distance limit therefore does not depend on how long the caller's vector was.
    return Internal_RaycastTest(*this, Ray(origin, direction / magnitude), maxDistance, layerMask, qti);
}

bool PhysicsScene::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    // Must come before the direction test, so that the early return also leaves a zeroed record.
    ZeroHit(hitInfo);
    const float magnitude = direction.get_magnitude();
    if (!(magnitude > kPhysicsDirectionEpsilon))
        return false;
    return Internal_Raycast(*this, Ray(origin, direction / magnitude), maxDistance, hitInfo, layerMask, qti);
}

// Returns the number of hits. A refused direction returns 0 and leaves the array as it was, so
// callers must go by the count and not by the array's contents. The two bool forms divide by the
// length, so they still get a unit vector from a direction 1e-6 long, where this form sends a zero
// one.
int32_t PhysicsScene::Raycast(Vector3 origin, Vector3 direction, rt::Ref<rt::Array<RaycastHit>> raycastHits, float maxDistance, int32_t layerMask,
    QueryTriggerInteraction qti)
{
    const float magnitude = direction.get_magnitude();
    if (!(magnitude > kPhysicsDirectionEpsilon))
        return 0;
    // The core normalisation: at lengths of 1e-5 or less it gives zero.
    return Internal_RaycastNonAlloc(*this, Ray(origin, Vector3::Normalize(direction)), raycastHits, maxDistance, layerMask, qti);
}

// Makes no checks of its own and expects a direction already normalised by the front end. The
// scene and ray are by-value parameters, so the addresses passed on point to copies and not to the
// caller's variables. The function type, the signature string and the argument list must agree in
// order and type; the compiler cannot compare the string with the other two.
bool PhysicsScene::Internal_RaycastTest(PhysicsScene scene, Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return ZERUZ_INTERNAL_CALL(int32_t(PhysicsScene*, Ray*, float, int32_t, QueryTriggerInteraction),
               "ZeruzEngine.PhysicsScene::Internal_RaycastTest_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Ray&,System.Single,System.Int32,"
               "ZeruzEngine.QueryTriggerInteraction)")(&scene, &ray, maxDistance, layerMask, qti) != 0;
}

// The distance comes before the hit record here, as in the engine signature, while the public
// Raycast takes them the other way round.
bool PhysicsScene::Internal_Raycast(PhysicsScene scene, Ray ray, float maxDistance, RaycastHit* hit, int32_t layerMask, QueryTriggerInteraction qti)
{
    return ZERUZ_INTERNAL_CALL(int32_t(PhysicsScene*, Ray*, float, RaycastHit*, int32_t, QueryTriggerInteraction),
               "ZeruzEngine.PhysicsScene::Internal_Raycast_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Ray&,System.Single,ZeruzEngine.RaycastHit&,"
               "System.Int32,ZeruzEngine.QueryTriggerInteraction)")(&scene, &ray, maxDistance, hit, layerMask, qti) != 0;
}

// Only the array reference crosses, without a separate length or capacity argument. The cast to
// the base array type drops the element type, which the signature string still names as
// RaycastHit[].
int32_t PhysicsScene::Internal_RaycastNonAlloc(PhysicsScene scene, Ray ray, rt::Ref<rt::Array<RaycastHit>> raycastHits, float maxDistance,
    int32_t layerMask, QueryTriggerInteraction qti)
{
    return ZERUZ_INTERNAL_CALL(int32_t(PhysicsScene*, Ray*, System::Array*, float, int32_t, QueryTriggerInteraction),
        "ZeruzEngine.PhysicsScene::Internal_RaycastNonAlloc_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Ray&,ZeruzEngine.RaycastHit[],"
        "System.Single,System.Int32,ZeruzEngine.QueryTriggerInteraction)")(&scene, &ray, reinterpret_cast<System::Array*>(raycastHits.Get()), maxDistance, layerMask, qti);
}

// --- Collider and its shapes -------------------------------------------------------------------

bool Collider::get_enabled() { return ZERUZ_INTERNAL_CALL(PhysicsBoolGet, "ZeruzEngine.Collider::get_enabled()")(this) != 0; }
void Collider::set_enabled(bool v) { ZERUZ_INTERNAL_CALL(PhysicsBoolSet, "ZeruzEngine.Collider::set_enabled(System.Boolean)")(this, v ? 1 : 0); }
bool Collider::get_isTrigger() { return ZERUZ_INTERNAL_CALL(PhysicsBoolGet, "ZeruzEngine.Collider::get_isTrigger()")(this) != 0; }
void Collider::set_isTrigger(bool v) { ZERUZ_INTERNAL_CALL(PhysicsBoolSet, "ZeruzEngine.Collider::set_isTrigger(System.Boolean)")(this, v ? 1 : 0); }
// A struct result comes back through a pointer: the engine writes into the storage that Out()
// exposes, and the value may be read only after the call. The other struct getters in this file
// follow the same pattern.
Bounds Collider::get_bounds()
{
    rt::InjectedResult<Bounds> out;
    ZERUZ_INTERNAL_CALL(void(void*, Bounds*), "ZeruzEngine.Collider::get_bounds_Injected(ZeruzEngine.Bounds&)")(this, out.Out());
    return out.value;
}

// Asks this one collider only, without a scene, layer mask or trigger option. The ray goes over as
// given, with no length test or normalisation here. hasHit must point to a real bool: it is set to
// false first, so it has a defined value whatever the engine writes.
RaycastHit Collider::Raycast(Ray ray, float maxDistance, bool* hasHit)
{
    *hasHit = false;
    rt::InjectedResult<RaycastHit> hit;
    ZERUZ_INTERNAL_CALL(void(void*, Ray*, float, bool*, RaycastHit*),
        "ZeruzEngine.Collider::Raycast_Injected(ZeruzEngine.Ray&,System.Single,System.Boolean&,ZeruzEngine.RaycastHit&)")(
        this, &ray, maxDistance, hasHit, hit.Out());
    return hit.value;
}

// Turns the by-value form into the usual shape of a bool plus a record. hitInfo must not be null,
// because it is assigned on a miss as well as on a hit; only the return value tells the two apart.
bool Collider::Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance)
{
    bool hasHit = false;
    *hitInfo = Raycast(ray, maxDistance, &hasHit);
    return hasHit;
}

Vector3 BoxCollider::get_center()
{
    rt::InjectedResult<Vector3> out;
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*), "ZeruzEngine.BoxCollider::get_center_Injected(ZeruzEngine.Vector3&)")(this, out.Out());
    return out.value;
}
// The parameter is a local copy, so its address stays valid for the whole call.
void BoxCollider::set_center(Vector3 v)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*), "ZeruzEngine.BoxCollider::set_center_Injected(ZeruzEngine.Vector3&)")(this, &v);
}
Vector3 BoxCollider::get_size()
{
    rt::InjectedResult<Vector3> out;
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*), "ZeruzEngine.BoxCollider::get_size_Injected(ZeruzEngine.Vector3&)")(this, out.Out());
    return out.value;
}
void BoxCollider::set_size(Vector3 v)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*), "ZeruzEngine.BoxCollider::set_size_Injected(ZeruzEngine.Vector3&)")(this, &v);
}

void SphereCollider::set_center(Vector3 v)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*), "ZeruzEngine.SphereCollider::set_center_Injected(ZeruzEngine.Vector3&)")(this, &v);
}
// A single float crosses by value, so this call needs no pointer and no "_Injected" signature.
void SphereCollider::set_radius(float v) { ZERUZ_INTERNAL_CALL(void(void*, float), "ZeruzEngine.SphereCollider::set_radius(System.Single)")(this, v); }

// A null result passes through both casts unchanged. The downcast is unchecked and relies on the
// engine returning an Object.
rt::Ref<Object> MeshCollider::get_sharedMesh()
{
    return static_cast<Object*>(PhysicsAsObject(ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.MeshCollider::get_sharedMesh()")(this)));
}

// --- Rigidbody -----------------------------------------------------------------------------

void Rigidbody::set_useGravity(bool v) { ZERUZ_INTERNAL_CALL(PhysicsBoolSet, "ZeruzEngine.Rigidbody::set_useGravity(System.Boolean)")(this, v ? 1 : 0); }
bool Rigidbody::get_isKinematic() { return ZERUZ_INTERNAL_CALL(PhysicsBoolGet, "ZeruzEngine.Rigidbody::get_isKinematic()")(this) != 0; }
void Rigidbody::set_isKinematic(bool v) { ZERUZ_INTERNAL_CALL(PhysicsBoolSet, "ZeruzEngine.Rigidbody::set_isKinematic(System.Boolean)")(this, v ? 1 : 0); }

// --- Physics -------------------------------------------------------------------------------

PhysicsScene Physics::get_defaultPhysicsScene()
{
    // The scene value is fetched again on each call and not cached, so every static query makes
    // this extra engine call first.
    rt::InjectedResult<PhysicsScene> out;
    ZERUZ_INTERNAL_CALL(void(PhysicsScene*), "ZeruzEngine.Physics::get_defaultPhysicsScene_Injected(ZeruzEngine.PhysicsScene&)")(out.Out());
    return out.value;
}
// The static properties have no object to pass, so their call shapes leave out the leading pointer
// used by the Collider and Rigidbody properties.
bool Physics::get_autoSimulation() { return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.Physics::get_autoSimulation()")() != 0; }
void Physics::set_autoSimulation(bool v) { ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.Physics::set_autoSimulation(System.Boolean)")(v ? 1 : 0); }
bool Physics::get_autoSyncTransforms() { return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.Physics::get_autoSyncTransforms()")() != 0; }
void Physics::set_autoSyncTransforms(bool v)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.Physics::set_autoSyncTransforms(System.Boolean)")(v ? 1 : 0);
}
void Physics::SyncTransforms() { ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.Physics::SyncTransforms()")(); }

void Physics::IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*, int32_t), "ZeruzEngine.Physics::IgnoreCollision(ZeruzEngine.Collider,ZeruzEngine.Collider,System.Boolean)")(
        collider1, collider2, ignore ? 1 : 0);
}

void Physics::Simulate(float step)
{
    // The setting is read at each call, so a script can switch automatic simulation off and step
    // right after. While it is on, the call warns and returns without advancing anything.
    if (get_autoSimulation())
    {
        Debug::LogWarning(rt::NewString(
            "Physics.Simulate(...) was called while automatic simulation is on; set Physics.autoSimulation to false to step physics from script."));
        return;
    }
    Simulate_Internal(get_defaultPhysicsScene(), step);
}

// Does not look at the automatic simulation setting; that guard sits in Simulate alone, so a
// direct call steps the given scene regardless.
void Physics::Simulate_Internal(PhysicsScene physicsScene, float step)
{
    ZERUZ_INTERNAL_CALL(void(PhysicsScene*, float), "ZeruzEngine.Physics::Simulate_Internal_Injected(ZeruzEngine.PhysicsScene&,System.Single)")(
        &physicsScene, step);
}

// The direction test and normalisation are left to PhysicsScene::Raycast, so the static and the
// scene forms treat bad directions alike.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, maxDistance, layerMask, qti);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, hitInfo, maxDistance, layerMask, qti);
}
// The ray is taken apart so that its direction passes through the same length test and
// normalisation as the vector form.
bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return get_defaultPhysicsScene().Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, qti);
}
bool Physics::Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return get_defaultPhysicsScene().Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, qti);
}

// A refused direction gives an empty array and not null, so that case needs no null check before a
// loop over the length.
rt::Ref<rt::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    const float magnitude = direction.get_magnitude();
    if (!(magnitude > kPhysicsDirectionEpsilon))
        return rt::NewArray<RaycastHit>(0);
    return Internal_RaycastAll(get_defaultPhysicsScene(), Ray(origin, direction / magnitude), maxDistance, layerMask, qti);
}
rt::Ref<rt::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, qti);
}
// Expects a unit direction; the length test is in RaycastAll.
rt::Ref<rt::Array<RaycastHit>> Physics::Internal_RaycastAll(PhysicsScene physicsScene, Ray ray, float maxDistance, int32_t mask, QueryTriggerInteraction qti)
{
    System::Array* hits = ZERUZ_INTERNAL_CALL(System::Array*(PhysicsScene*, Ray*, float, int32_t, QueryTriggerInteraction),
        "ZeruzEngine.Physics::Internal_RaycastAll_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Ray&,System.Single,System.Int32,"
        "ZeruzEngine.QueryTriggerInteraction)")(&physicsScene, &ray, maxDistance, mask, qti);
    // The cast is unchecked: it relies on the engine having made an array of RaycastHit with the
    // same 44-byte element layout.
    return reinterpret_cast<rt::Array<RaycastHit>*>(hits);
}

int32_t Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, rt::Ref<rt::Array<RaycastHit>> results, float maxDistance, int32_t layerMask,
    QueryTriggerInteraction qti)
{
    // The array argument selects the PhysicsScene::Raycast overload that returns a count rather
    // than a bool.
    return get_defaultPhysicsScene().Raycast(origin, direction, results, maxDistance, layerMask, qti);
}
int32_t Physics::RaycastNonAlloc(Ray ray, rt::Ref<rt::Array<RaycastHit>> results, float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    return get_defaultPhysicsScene().Raycast(ray.m_Origin, ray.m_Direction, results, maxDistance, layerMask, qti);
}

// Adds only the default scene; clearing the record and testing the direction happen in the
// internal form.
bool Physics::CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit* hitInfo, float maxDistance, int32_t layerMask,
    QueryTriggerInteraction qti)
{
    return Internal_CapsuleCast(get_defaultPhysicsScene(), point1, point2, radius, direction, hitInfo, maxDistance, layerMask, qti);
}
// Unlike the ray queries, this internal form makes the checks itself, so a caller that brings its
// own scene gets them too. The points and the radius are passed on unchecked.
bool Physics::Internal_CapsuleCast(PhysicsScene physicsScene, Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit* hitInfo,
    float maxDistance, int32_t layerMask, QueryTriggerInteraction qti)
{
    ZeroHit(hitInfo);
    const float magnitude = direction.get_magnitude();
    if (!(magnitude > kPhysicsDirectionEpsilon))
        return false;
    // A named local, because the call needs an address to pass. With a unit direction, (0, 0, 10)
    // and a maxDistance of 5 ask for a sweep of 5 units, not 50.
    Vector3 unit = direction / magnitude;
    return ZERUZ_INTERNAL_CALL(int32_t(PhysicsScene*, Vector3*, Vector3*, float, Vector3*, float, RaycastHit*, int32_t, QueryTriggerInteraction),
               "ZeruzEngine.Physics::Query_CapsuleCast_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,System.Single,"
               "ZeruzEngine.Vector3&,System.Single,ZeruzEngine.RaycastHit&,System.Int32,ZeruzEngine.QueryTriggerInteraction)")(
               &physicsScene, &point1, &point2, radius, &unit, maxDistance, hitInfo, layerMask, qti) != 0;
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hitInfo, float maxDistance, int32_t layerMask,
    QueryTriggerInteraction qti)
{
    return Internal_SphereCast(get_defaultPhysicsScene(), origin, radius, direction, hitInfo, maxDistance, layerMask, qti);
}
// Same steps and order as the capsule form, with one centre point in place of two: clear the
// record, test the direction, normalise, then call.
bool Physics::Internal_SphereCast(PhysicsScene physicsScene, Vector3 origin, float radius, Vector3 direction, RaycastHit* hitInfo, float maxDistance,
    int32_t layerMask, QueryTriggerInteraction qti)
{
    ZeroHit(hitInfo);
    const float magnitude = direction.get_magnitude();
    if (!(magnitude > kPhysicsDirectionEpsilon))
        return false;
    Vector3 unit = direction / magnitude;
    // The record follows the distance in the engine's order. Swapping arguments here means
    // changing the function type and the signature string as well.
    return ZERUZ_INTERNAL_CALL(int32_t(PhysicsScene*, Vector3*, float, Vector3*, float, RaycastHit*, int32_t, QueryTriggerInteraction),
               "ZeruzEngine.Physics::Query_SphereCast_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Vector3&,System.Single,ZeruzEngine.Vector3&,"
               "System.Single,ZeruzEngine.RaycastHit&,System.Int32,ZeruzEngine.QueryTriggerInteraction)")(
               &physicsScene, &origin, radius, &unit, maxDistance, hitInfo, layerMask, qti) != 0;
}

// An overlap has no direction, so nothing is tested or normalised; position, radius and mask reach
// the engine as given.
int32_t Physics::OverlapSphereNonAlloc(Vector3 position, float radius, rt::Ref<rt::Array<rt::Ref<Collider>>> results, int32_t layerMask,
    QueryTriggerInteraction qti)
{
    return OverlapSphereNonAlloc_Internal(get_defaultPhysicsScene(), position, radius, results, layerMask, qti);
}
int32_t Physics::OverlapSphereNonAlloc_Internal(PhysicsScene physicsScene, Vector3 position, float radius, rt::Ref<rt::Array<rt::Ref<Collider>>> results,
    int32_t layerMask, QueryTriggerInteraction qti)
{
    // The caller owns the array and gets a count back. This code does not clear the array, so
    // entries past the count may be left over from an earlier query.
    return ZERUZ_INTERNAL_CALL(int32_t(PhysicsScene*, Vector3*, float, System::Array*, int32_t, QueryTriggerInteraction),
        "ZeruzEngine.Physics::OverlapSphereNonAlloc_Internal_Injected(ZeruzEngine.PhysicsScene&,ZeruzEngine.Vector3&,System.Single,"
        "ZeruzEngine.Collider[],System.Int32,ZeruzEngine.QueryTriggerInteraction)")(&physicsScene, &position, radius, reinterpret_cast<System::Array*>(results.Get()), layerMask, qti);
}

// Replaces the static with a fresh empty list. Running it again would drop whatever the earlier
// list held.
void Physics2D::StaticConstructor() { m_LastDisabledRigidbody2D = rt::New<System::Collections::Generic::List<rt::Ref<Object>>>(); }
}  // namespace ZeruzEngine
