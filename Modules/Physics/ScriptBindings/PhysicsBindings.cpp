// The engine side of the physics module's internal calls: thin adapters that
// turn managed objects into engine colliders and rigidbodies (an empty
// NullReferenceException when there is none), managed scenes into handles
// and managed rays into query rays, then call the manager, the component or
// the scene queries.
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/BindingFrame.h"

namespace
{
// The managed value types as they arrive by address.
struct ManagedPhysicsScene
{
    // The number handed to the queries and to Simulate to pick a scene; -1 is what the
    // default-scene getter answers without a manager.
    int32_t handle;
};
// Managed memory is read directly through this type, so field order and types must match the
// managed struct.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};
// Written in place into the caller's managed struct, so its layout must match too: center first,
// then extents.
struct ManagedBounds
{
    Vector3f center;
    Vector3f extents;
};

// Copies field by field, so QueryRay need not share the managed layout. The direction is passed on
// as given, without normalizing it here.
QueryRay PhysicsQueryRayOf(const ManagedRay* ray)
{
    QueryRay r;
    r.origin = ray->origin;
    r.direction = ray->direction;
    return r;
}

// Shared frame of the instance calls: finds the engine object behind `self` and runs `f` on it.
// Without one, `f` is not run and the fallback is returned with the exception recorded. T and R
// are named by the caller, F is deduced.
template<class T, class R, class F>
R PhysicsSelfCall(ScriptingObjectPtr self, R fallback, F&& f)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        T* native = BindingSelf<T>(self, exception);
        return native ? f(*native) : fallback;
    });
}

// --- Rigidbody ---------------------------------------------------------------------------

void Rigidbody_set_useGravity(ScriptingObjectPtr self, int32_t value)
{
    // Managed booleans arrive as 32-bit integers, and any nonzero value counts as true. The comma
    // expression ends in 0 because the helper needs a result even from a setter; that 0 is
    // discarded.
    PhysicsSelfCall<Rigidbody, int>(self, 0, [&](Rigidbody& o) { return o.SetUseGravity(value != 0), 0; });
}
int32_t Rigidbody_get_isKinematic(ScriptingObjectPtr self)
{
    // The fallback 0 reads as false, but it goes along with the exception, so it is not an answer
    // about a real body.
    return PhysicsSelfCall<Rigidbody, int32_t>(self, 0, [](Rigidbody& o) { return BindingBoolResult(o.GetIsKinematic()); });
}
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, int32_t value)
{
    PhysicsSelfCall<Rigidbody, int>(self, 0, [&](Rigidbody& o) { return o.SetIsKinematic(value != 0), 0; });
}

// --- Collider ----------------------------------------------------------------------------

int32_t Collider_get_enabled(ScriptingObjectPtr self)
{
    // Works for each collider type, since the lookup asks for the base class Collider.
    return PhysicsSelfCall<Collider, int32_t>(self, 0, [](Collider& o) { return BindingBoolResult(o.GetEnabled()); });
}
void Collider_set_enabled(ScriptingObjectPtr self, int32_t value)
{
    PhysicsSelfCall<Collider, int>(self, 0, [&](Collider& o) { return o.SetEnabled(value != 0), 0; });
}
int32_t Collider_get_isTrigger(ScriptingObjectPtr self)
{
    return PhysicsSelfCall<Collider, int32_t>(self, 0, [](Collider& o) { return BindingBoolResult(o.GetIsTrigger()); });
}
void Collider_set_isTrigger(ScriptingObjectPtr self, int32_t value)
{
    PhysicsSelfCall<Collider, int>(self, 0, [&](Collider& o) { return o.SetIsTrigger(value != 0), 0; });
}
void Collider_get_bounds_Injected(ScriptingObjectPtr self, ManagedBounds* out)
{
    // With no collider behind `self` the lambda does not run and *out keeps what the caller had
    // there.
    PhysicsSelfCall<Collider, int>(self, 0, [&](Collider& o) {
        // Taken once into a local so that center and extents come from the same computation.
        const ColliderBounds b = o.GetBounds();
        out->center = b.center;
        out->extents = b.extent;
        return 0;
    });
}
void Collider_Raycast_Injected(ScriptingObjectPtr self, const ManagedRay* ray, float maxDistance, uint8_t* hasHit, RaycastHit* hit)
{
    PhysicsSelfCall<Collider, int>(self, 0, [&](Collider& o) {
        // A zeroed temporary: a miss leaves an all-zero record.
        RaycastHit temporary;
        // Clears the whole record, padding included, because the memcpy below hands every byte to
        // managed code.
        std::memset(static_cast<void*>(&temporary), 0, sizeof temporary);
        const bool found = o.Raycast(PhysicsQueryRayOf(ray), temporary, maxDistance);
        *hasHit = found ? 1 : 0;
        // Copied on hit and miss alike, so the caller's earlier record is always replaced once the
        // collider was found.
        std::memcpy(static_cast<void*>(hit), &temporary, sizeof temporary);
        return 0;
    });
}

ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    return PhysicsSelfCall<MeshCollider, ScriptingObjectPtr>(self, nullptr, [](MeshCollider& o) -> ScriptingObjectPtr {
        // The mesh is held as an instance id, not a pointer. Id 0 means no mesh and gives a
        // managed null without a lookup.
        const int32_t id = o.GetSharedMesh();
        return id != 0 ? BindingObjectResult(Object::IDToPointer(id)) : nullptr;
    });
}

void BoxCollider_get_center_Injected(ScriptingObjectPtr self, Vector3f* out)
{
    // Assignment binds tighter than the comma, so the vector is stored first and 0 is the lambda's
    // result. Vectors travel by address in both directions.
    PhysicsSelfCall<BoxCollider, int>(self, 0, [&](BoxCollider& o) { return *out = o.GetCenter(), 0; });
}
void BoxCollider_set_center_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    // `value` is read only after the collider was found.
    PhysicsSelfCall<BoxCollider, int>(self, 0, [&](BoxCollider& o) { return o.SetCenter(*value), 0; });
}
void BoxCollider_get_size_Injected(ScriptingObjectPtr self, Vector3f* out)
{
    PhysicsSelfCall<BoxCollider, int>(self, 0, [&](BoxCollider& o) { return *out = o.GetSize(), 0; });
}
void BoxCollider_set_size_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    PhysicsSelfCall<BoxCollider, int>(self, 0, [&](BoxCollider& o) { return o.SetSize(*value), 0; });
}
void SphereCollider_set_center_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    PhysicsSelfCall<SphereCollider, int>(self, 0, [&](SphereCollider& o) { return o.SetCenter(*value), 0; });
}
void SphereCollider_set_radius(ScriptingObjectPtr self, float value)
{
    // A float is passed by value, unlike the vectors of the other shape setters.
    PhysicsSelfCall<SphereCollider, int>(self, 0, [&](SphereCollider& o) { return o.SetRadius(value), 0; });
}

// --- PhysicsScene queries --------------------------------------------------------------------

int32_t PhysicsScene_Internal_RaycastTest_Injected(const ManagedPhysicsScene* scene, const ManagedRay* ray, float maxDistance, int32_t layerMask,
    int32_t qti)
{
    // The scene queries have no `self` to resolve, so they go straight to the query object without
    // a BindingCall frame. The layer mask and `qti` are passed through unchanged.
    return BindingBoolResult(GetPhysicsQuery().RaycastTest(scene->handle, PhysicsQueryRayOf(ray), maxDistance, layerMask, qti));
}
int32_t PhysicsScene_Internal_Raycast_Injected(const ManagedPhysicsScene* scene, const ManagedRay* ray, float maxDistance, RaycastHit* hit,
    int32_t layerMask, int32_t qti)
{
    // The query fills the caller's record directly; there is no zeroed temporary as in
    // Collider_Raycast_Injected. Note that the hit comes before the distance in the engine call,
    // but after it in the managed one.
    return BindingBoolResult(GetPhysicsQuery().Raycast(scene->handle, PhysicsQueryRayOf(ray), *hit, maxDistance, layerMask, qti));
}
int32_t PhysicsScene_Internal_RaycastNonAlloc_Injected(const ManagedPhysicsScene* scene, const ManagedRay* ray, ScriptingArrayPtr hits,
    float maxDistance, int32_t layerMask, int32_t qti)
{
    // A null array holds nothing; an empty one answers 0 without a query.
    const uintptr_t capacity = hits != nullptr ? ScriptingArrayLength(hits) : 0;
    // Must come before the element address is taken, as an empty array has no element 0.
    if (capacity == 0)
        return 0;
    // The query writes straight into the managed array's storage, with no copy afterwards. This
    // needs the array's elements to have exactly the size and layout of the engine's RaycastHit.
    RaycastHit* out = static_cast<RaycastHit*>(ScriptingArrayElementPtr(hits, 0, sizeof(RaycastHit)));
    // The array length is pointer-sized but the query takes an int: a length of 3000000000 is
    // passed as 2147483647 instead of turning negative. The result is the query's hit count, not a
    // boolean.
    return GetPhysicsQuery().RaycastNonAlloc(scene->handle, PhysicsQueryRayOf(ray), out, static_cast<int>(std::min<uintptr_t>(capacity, INT32_MAX)),
        maxDistance, layerMask, qti);
}

// --- Physics ---------------------------------------------------------------------------------

void Physics_get_defaultPhysicsScene_Injected(ManagedPhysicsScene* out)
{
    // Uses the pointer form because this getter may be asked while there is no manager; it then
    // answers handle -1 instead of failing.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    out->handle = manager != nullptr ? manager->GetDefaultPhysicsScene() : -1;
}

void Physics_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, int32_t ignore)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // Both are checked before anything changes.
        Collider* a = BindingSelf<Collider>(collider1, exception);
        // Returning here leaves the first exception in place and skips the lookup of the second
        // collider.
        if (a == nullptr)
            return;
        Collider* b = BindingSelf<Collider>(collider2, exception);
        if (b == nullptr)
            return;
        // Any nonzero `ignore` turns collisions between the pair off, and 0 asks for them again.
        GetPhysicsManager().IgnoreCollision(*a, *b, ignore != 0);
    });
}

int32_t Physics_Query_CapsuleCast_Injected(const ManagedPhysicsScene* scene, const Vector3f* point1, const Vector3f* point2, float radius,
    const Vector3f* direction, float maxDistance, RaycastHit* hit, int32_t layerMask, int32_t qti)
{
    // The points, direction and hit arrive by address and are dereferenced without a check, so all
    // of them must be valid. The hit again moves ahead of the distance.
    return BindingBoolResult(GetPhysicsQuery().CapsuleCast(scene->handle, *point1, *point2, radius, *direction, *hit, maxDistance, layerMask, qti));
}
int32_t Physics_Query_SphereCast_Injected(const ManagedPhysicsScene* scene, const Vector3f* origin, float radius, const Vector3f* direction,
    float maxDistance, RaycastHit* hit, int32_t layerMask, int32_t qti)
{
    // Same reordering as the capsule cast, with one origin in place of two points.
    return BindingBoolResult(GetPhysicsQuery().SphereCast(scene->handle, *origin, radius, *direction, *hit, maxDistance, layerMask, qti));
}

ScriptingArrayPtr Physics_Internal_RaycastAll_Injected(const ManagedPhysicsScene* scene, const ManagedRay* ray, float maxDistance, int32_t layerMask,
    int32_t qti)
{
    // Needs the BindingCall frame although there is no `self`, because the class lookup inside can
    // raise. The exception parameter is unnamed since nothing here sets it directly.
    return BindingCall([&](ScriptingExceptionPtr*) -> ScriptingArrayPtr {
        // The hits are gathered in a native vector first, because the managed array can be sized
        // only once their number is known.
        const std::vector<RaycastHit> hits = GetPhysicsQuery().RaycastAll(scene->handle, PhysicsQueryRayOf(ray), maxDistance, layerMask, qti);
        // A missing class raises ArgumentException; the hits are released on the way out.
        ScriptingClassPtr klass = RequireScriptingClass("ZeruzEngine.PhysicsModule.dll", "ZeruzEngine", "RaycastHit");
        // No hits are passed as a null pointer with count 0, so the result does not depend on what
        // data() returns for an empty vector. The element size must match that of the managed
        // RaycastHit.
        return EngineArrayToManaged(klass, hits.empty() ? nullptr : hits.data(), hits.size(), sizeof(RaycastHit));
    });
}

void Physics_Simulate_Internal_Injected(const ManagedPhysicsScene* scene, float step)
{
    // Steps the scene named by the handle; the step is passed on unchecked.
    GetPhysicsManager().Simulate(scene->handle, step);
}
int32_t Physics_get_autoSimulation()
{
    return BindingBoolResult(GetPhysicsManager().GetAutoSimulation());
}
void Physics_set_autoSimulation(int32_t value)
{
    GetPhysicsManager().SetAutoSimulation(value != 0);
}
void Physics_SyncTransforms()
{
    GetPhysicsManager().SyncTransforms();
}
int32_t Physics_get_autoSyncTransforms()
{
    return BindingBoolResult(GetPhysicsManager().GetAutoSyncTransforms());
}
void Physics_set_autoSyncTransforms(int32_t value)
{
    GetPhysicsManager().SetAutoSyncTransforms(value != 0);
}

int32_t Physics_OverlapSphereNonAlloc_Internal_Injected(const ManagedPhysicsScene* scene, const Vector3f* position, float radius,
    ScriptingArrayPtr results, int32_t layerMask, int32_t qti)
{
    // A null array counts as length 0, so both null and empty arrays return before any allocation
    // or query.
    const uintptr_t capacity = results != nullptr ? ScriptingArrayLength(results) : 0;
    if (capacity == 0)
        return 0;
    // The query yields engine pointers while the managed array holds object references, so it
    // cannot write there directly. This scratch vector has one entry per array element, clamped to
    // what an int can count, whatever number is found in the end.
    std::vector<Collider*> found(static_cast<size_t>(std::min<uintptr_t>(capacity, INT32_MAX)));
    const int count = GetPhysicsQuery().OverlapSphereNonAlloc(scene->handle, *position, radius, found.data(), static_cast<int>(found.size()),
        layerMask, qti);
    // Only the first `count` elements are written; the rest keep what the caller left there.
    for (int i = 0; i < count; ++i)
        ScriptingArraySetElement(results, static_cast<uintptr_t>(i), BindingObjectResult(found[static_cast<size_t>(i)]));
    // With an array of 4 and 2 colliders found, elements 0 and 1 are replaced, 2 is returned and
    // elements 2 and 3 must be ignored by the caller.
    return count;
}
}  // namespace

// Binds each managed method name to its adapter. The text must match the managed namespace, class
// and method exactly, including the _Injected ending where structs go by address. The adapters sit
// in an unnamed namespace, so they can be registered only from this file.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rigidbody::set_useGravity", Rigidbody_set_useGravity)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rigidbody::get_isKinematic", Rigidbody_get_isKinematic)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rigidbody::set_isKinematic", Rigidbody_set_isKinematic)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Collider::get_enabled", Collider_get_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Collider::set_enabled", Collider_set_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Collider::get_isTrigger", Collider_get_isTrigger)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Collider::set_isTrigger", Collider_set_isTrigger)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Collider::get_bounds_Injected", Collider_get_bounds_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Collider::Raycast_Injected", Collider_Raycast_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshCollider::get_sharedMesh", MeshCollider_get_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.BoxCollider::get_center_Injected", BoxCollider_get_center_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.BoxCollider::set_center_Injected", BoxCollider_set_center_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.BoxCollider::get_size_Injected", BoxCollider_get_size_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.BoxCollider::set_size_Injected", BoxCollider_set_size_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SphereCollider::set_center_Injected", SphereCollider_set_center_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SphereCollider::set_radius", SphereCollider_set_radius)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PhysicsScene::Internal_RaycastTest_Injected", PhysicsScene_Internal_RaycastTest_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PhysicsScene::Internal_Raycast_Injected", PhysicsScene_Internal_Raycast_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PhysicsScene::Internal_RaycastNonAlloc_Injected", PhysicsScene_Internal_RaycastNonAlloc_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::get_defaultPhysicsScene_Injected", Physics_get_defaultPhysicsScene_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::IgnoreCollision", Physics_IgnoreCollision)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::Query_CapsuleCast_Injected", Physics_Query_CapsuleCast_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::Query_SphereCast_Injected", Physics_Query_SphereCast_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::Internal_RaycastAll_Injected", Physics_Internal_RaycastAll_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::Simulate_Internal_Injected", Physics_Simulate_Internal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::get_autoSimulation", Physics_get_autoSimulation)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::set_autoSimulation", Physics_set_autoSimulation)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::SyncTransforms", Physics_SyncTransforms)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::get_autoSyncTransforms", Physics_get_autoSyncTransforms)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::set_autoSyncTransforms", Physics_set_autoSyncTransforms)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Physics::OverlapSphereNonAlloc_Internal_Injected", Physics_OverlapSphereNonAlloc_Internal_Injected)
