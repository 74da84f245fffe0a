/*
 * Carries physics requests from the engine to whatever answers them: the scene queries, the
 * manager, bodies, colliders, mesh cooking or the kit itself. Little is decided here beyond null
 * checks; the exceptions are reducing a collider to a plain shape, gathering the colliders below
 * an object and masking velocities by a body's frozen axes. A single module object is built and
 * registered by CreatePhysicsModuleInterface and taken down by DestroyPhysicsModuleInterface. Kit
 * meshes leave as untyped pointers, so the caller has to remember which release method fits.
 */
#include "Runtime/Dynamics/PhysicsModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Transform/Transform.h"

using namespace physicskit;

namespace
{
// Null until a maker is installed; CollisionToScriptObject answers null meanwhile.
CollisionScriptObjectMaker s_CollisionScriptObjectMaker = nullptr;
// Owned here, and non-null only between the create and destroy calls.
PhysicsModule* s_PhysicsModule = nullptr;

// Frozen axes: position bits 2, 4 and 8, rotation bits 16, 32 and 64.
Vector3f WithoutFrozenAxes(Vector3f v, int32_t constraints, int firstBit)
{
    // v is a copy, so the caller's vector stays as it was. With constraints 4 and firstBit 2, axis
    // 1 tests 2 << 1 = 4, and (1, 2, 3) becomes (1, 0, 3).
    for (int axis = 0; axis < 3; ++axis)
        if ((constraints & (firstBit << axis)) != 0)
            v[axis] = 0;
    return v;
}

// Walks depth first, an object's own colliders before those of its children. out is only appended
// to, so the caller clears it.
void CollectCollidersBelow(Transform& transform, bool includeInactive, std::vector<Collider*>& out)
{
    GameObject& go = transform.GetGameObject();
    // An inactive object ends the walk for its whole subtree; its children are not looked at.
    if (!includeInactive && !go.IsActive())
        return;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (Collider* collider = dynamic_cast<Collider*>(go.ComponentAt(i)))
            out.push_back(collider);
    for (size_t c = 0; c < transform.GetChildCount(); ++c)
        CollectCollidersBelow(*transform.GetChild(c), includeInactive, out);
}
}  // namespace

void SetCollisionScriptObjectMaker(CollisionScriptObjectMaker maker)
{
    s_CollisionScriptObjectMaker = maker;
}

void PhysicsModule::OverlapBoxWithCallback(int32_t scene, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
    int triggerInteraction, OverlapBoxCallback& callback)
{
    GetPhysicsQuery().OverlapBoxWithCallback(scene, centre, halfExtents, rotation, layerMask, triggerInteraction, callback);
}

// Kind 0 is a mesh, 1 a box, 2 a sphere. When the answer is false, out may already hold the
// collider and rotation, so read it only after true.
bool PhysicsModule::DescribeCollider(Collider* collider, ColliderDescription& out)
{
    if (collider == nullptr)
        return false;
    Transform* transform = collider->GetTransformPtr();
    if (transform == nullptr)
        return false;
    out.collider = collider;
    out.rotation = transform->GetRotation();
    out.mesh = nullptr;
    if (MeshCollider* mesh = dynamic_cast<MeshCollider*>(collider))
    {
        CollisionMeshSource* source = ResolveCollisionMesh(mesh->GetSharedMesh());
        if (source == nullptr)
            return false;
        // Only the diagonal of the world scale matrix is kept; off-diagonal terms, which carry
        // skew, are dropped.
        const Matrix3x3f scale = transform->GetWorldScale();
        out.kind = 0;
        out.size = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        out.position = transform->GetPosition();
        out.mesh = source;
        return true;
    }
    if (BoxCollider* box = dynamic_cast<BoxCollider*>(collider))
    {
        // Half extents become full edge lengths: a half of 0.5 gives a size of 1.
        const PxVec3 half = box->GetKitHalfExtents();
        out.kind = 1;
        out.position = transform->TransformPoint(box->GetCenter());
        out.size = Vector3f(2 * half.x, 2 * half.y, 2 * half.z);
        return true;
    }
    if (SphereCollider* sphere = dynamic_cast<SphereCollider*>(collider))
    {
        const Vector3f lossy = transform->GetWorldScaleLossy();
        // A sphere cannot stretch, so the axis scaled most sets its size, whatever the sign.
        // Radius 0.5 under scale (1, -3, 2) gives largest 3 and d = 2 * 0.5 * 3 = 3.
        const float largest = std::max({std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z)});
        const float d = 2 * std::fabs(sphere->GetRadius()) * largest;
        out.kind = 2;
        out.position = transform->TransformPoint(sphere->GetCenter());
        out.size = Vector3f(d, d, d);
        return true;
    }
    // This system has no capsule collider; other collider classes are not described.
    return false;
}

void PhysicsModule::GetCollidersInChildren(GameObject& root, bool includeInactive, bool includeDisabled, std::vector<Collider*>& out)
{
    // Cleared before the Transform test, so an object without one yields an empty list and not an
    // earlier result.
    out.clear();
    Transform* transform = root.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    CollectCollidersBelow(*transform, includeInactive, out);
    if (includeDisabled)
        return;
    // Disabled colliders go by moving the last one into their place.
    for (size_t i = 0; i < out.size();)
    {
        // i stays put after a removal because the collider moved in is still untested. With only B
        // disabled, A B C D becomes A D C and D is tested next; hierarchy order is lost.
        if (!out[i]->GetEnabled())
        {
            out[i] = out.back();
            out.pop_back();
        }
        else
            ++i;
    }
}

void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    // Only the velocities are masked; position and rotation are passed on unmasked, even for
    // frozen axes.
    body.SetVelocity(WithoutFrozenAxes(state.velocity, body.GetConstraints(), 2));
    body.SetAngularVelocity(WithoutFrozenAxes(state.angularVelocity, body.GetConstraints(), 16));
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& out)
{
    out.position = body.GetPosition();
    out.rotation = body.GetRotation();
    out.velocity = body.GetVelocity();
    out.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(const Rigidbody& body)
{
    return body.GetVelocity();
}

// Like the scene and sync forwarders below, this takes the manager by reference and has no
// fallback, so the manager must exist by then.
Vector3f PhysicsModule::GetGravity()
{
    return GetPhysicsManager().GetGravity();
}

bool PhysicsModule::IsRigidbodyKinematic(const Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(Collider*, float)
{
    // No capsule collider exists to act on.
}

void* PhysicsModule::CollisionToScriptObject(CollisionMessageRecord& record)
{
    // The maker gets the record as a void pointer and has to cast it back to
    // CollisionMessageRecord.
    return s_CollisionScriptObjectMaker != nullptr ? s_CollisionScriptObjectMaker(&record) : nullptr;
}

int32_t PhysicsModule::GetColliderMaterial(const Collider& collider)
{
    return collider.GetMaterial();
}

int32_t PhysicsModule::GetMeshColliderMesh(const MeshCollider& collider)
{
    return collider.GetSharedMesh();
}

void* PhysicsModule::CookKitMesh(CollisionMeshSource& mesh, bool convex, int cookingOptions, const Matrix4x4f* matrix, int transformFlags)
{
    return CreateMeshWithOptions(mesh, convex, cookingOptions, matrix, transformFlags);
}

bool PhysicsModule::CookToBytes(CollisionMeshSource& mesh, bool convex, std::vector<uint8_t>& out)
{
    return CookMeshToBytes(mesh, convex, out);
}

IPhysics* PhysicsModule::Self()
{
    return this;
}

// Gives up one reference; the object lives on while others still hold it.
void PhysicsModule::ReleaseKitObject(PxRefCounted* object)
{
    if (object != nullptr)
        object->release();
}

void* PhysicsModule::CreateHeightField(const void*)
{
    // The kit stand-in has no height fields.
    return nullptr;
}

// The void pointer carries no type, so a convex mesh passed here would be cast to the wrong class;
// it belongs in ReleaseKitConvexMesh.
void PhysicsModule::ReleaseKitTriangleMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<PxTriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseKitConvexMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<PxConvexMesh*>(mesh)->release();
}

void* PhysicsModule::KitMeshFromBytes(bool convex, const void* data, size_t size)
{
    PxPhysics* physics = GetPhysicsSDK();
    // The stream takes a 32-bit length. Without the upper bound, a size of 4 GiB plus 16 would be
    // cut to 16 and the mesh read from a fragment.
    if (physics == nullptr || data == nullptr || size == 0 || size > UINT32_MAX)
        return nullptr;
    MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(data)), static_cast<uint32_t>(size), kMemPhysics);
    // The two create calls return unrelated pointer types, so both are cast to void* to give the
    // conditional one type.
    return convex ? static_cast<void*>(physics->createConvexMesh(stream)) : static_cast<void*>(physics->createTriangleMesh(stream));
}

// Frees under kMemPhysics, so hand in only blocks allocated with that label.
void PhysicsModule::Free(void* pointer)
{
    if (pointer != nullptr)
        ZERUZ_FREE(kMemPhysics, pointer);
}

void PhysicsModule::SyncTransforms()
{
    GetPhysicsManager().AutoSyncTransforms();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    return GetPhysicsManager().GetAutoSyncTransforms();
}

void PhysicsModule::SetAutoSyncTransforms(bool on)
{
    GetPhysicsManager().SetAutoSyncTransforms(on);
}

int32_t PhysicsModule::CreatePhysicsScene()
{
    return GetPhysicsManager().CreatePhysicsScene();
}

void PhysicsModule::DestroyPhysicsScene(int32_t scene)
{
    GetPhysicsManager().ReleasePhysicsScene(scene);
}

bool PhysicsModule::IsDefaultPhysicsScene(int32_t scene)
{
    return GetPhysicsManager().IsDefaultPhysicsScene(scene);
}

int32_t PhysicsModule::GetDefaultPhysicsScene()
{
    return GetPhysicsManager().GetDefaultPhysicsScene();
}

int32_t PhysicsModule::GetPhysicsSceneOf(const GameObject& gameObject)
{
    return GetPhysicsSceneHandleOf(gameObject);
}

void CreatePhysicsModuleInterface()
{
    // A second call keeps the existing module instead of leaking it.
    if (s_PhysicsModule != nullptr)
        return;
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), 16);
    // Built by placement new in labelled memory, which is why the destroy function runs the
    // destructor by hand and does not use delete.
    s_PhysicsModule = new (memory) PhysicsModule();
    SetPhysicsModuleInterface(s_PhysicsModule);
}

void DestroyPhysicsModuleInterface()
{
    if (s_PhysicsModule == nullptr)
        return;
    // Unregistered before destruction so that nobody can fetch a dead object, and only if still
    // registered, so that another implementation set since then stays in place.
    if (GetPhysicsModuleInterface() == s_PhysicsModule)
        SetPhysicsModuleInterface(nullptr);
    s_PhysicsModule->~PhysicsModule();
    ZERUZ_FREE(kMemPhysics, s_PhysicsModule);
    // Lets a repeated destroy return early and a later create build a new module.
    s_PhysicsModule = nullptr;
}
