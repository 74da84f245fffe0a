// The physics module as the rest of the engine reaches it (particles,
// meshes, cameras, audio, scene loading, the scripting host's messages)
// without depending on its classes.  Callers accept a null interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Pointers and references need only these declarations, so including this header does not pull in
// the module's classes. Vector3f and Quaternionf are held by value and need their full headers.
class Collider;
class CollisionMeshSource;
class GameObject;
class MeshCollider;
class OverlapBoxCallback;
class Rigidbody;
struct CollisionMessageRecord;
struct Matrix4x4f;

namespace physicskit
{
class PxRefCounted;
}

// 0 mesh, 1 box, 2 sphere, 3 capsule.
struct ColliderDescription
{
    Collider* collider = nullptr;
    int kind = 0;
    Vector3f position;
    Quaternionf rotation;
    Vector3f size;
    CollisionMeshSource* mesh = nullptr;
};

// Passed whole in both directions. To change one value, read the state with GetRigidbodyState,
// edit it and write it all back, or the other three are overwritten with defaults.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // The box is given by half extents: one measuring 2 by 4 by 6 is passed as (1, 2, 3).
    virtual void OverlapBoxWithCallback(int32_t scene, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
        int triggerInteraction, OverlapBoxCallback& callback) = 0;
    // Check the result before reading out: a default record already says kind 0, a mesh, so the
    // kind alone does not show that it was filled.
    virtual bool DescribeCollider(Collider* collider, ColliderDescription& out) = 0;
    virtual void GetCollidersInChildren(GameObject& root, bool includeInactive, bool includeDisabled, std::vector<Collider*>& out) = 0;
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) = 0;
    virtual Vector3f GetRigidbodyVelocity(const Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsRigidbodyKinematic(const Rigidbody& body) = 0;
    virtual void SetCapsuleHeight(Collider* capsule, float height) = 0;
    virtual void* CollisionToScriptObject(CollisionMessageRecord& record) = 0;
    virtual int32_t GetColliderMaterial(const Collider& collider) = 0;
    virtual int32_t GetMeshColliderMesh(const MeshCollider& collider) = 0;
    // The returned pointer is untyped, so the caller must remember the convex flag to pick the
    // matching release call.
    virtual void* CookKitMesh(CollisionMeshSource& mesh, bool convex, int cookingOptions, const Matrix4x4f* matrix, int transformFlags) = 0;
    virtual bool CookToBytes(CollisionMeshSource& mesh, bool convex, std::vector<uint8_t>& out) = 0;
    virtual IPhysics* Self() = 0;
    virtual void ReleaseKitObject(physicskit::PxRefCounted* object) = 0;
    // Description and result are both untyped; the compiler cannot catch a wrong structure here.
    virtual void* CreateHeightField(const void* description) = 0;
    virtual void ReleaseKitTriangleMesh(void* mesh) = 0;
    virtual void ReleaseKitConvexMesh(void* mesh) = 0;
    virtual void* KitMeshFromBytes(bool convex, const void* data, size_t size) = 0;
    virtual void Free(void* pointer) = 0;
    virtual void SyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    // Returns nothing, so a caller making a temporary change must read the old setting first to
    // restore it.
    virtual void SetAutoSyncTransforms(bool on) = 0;
    virtual int32_t CreatePhysicsScene() = 0;
    virtual void DestroyPhysicsScene(int32_t scene) = 0;
    virtual bool IsDefaultPhysicsScene(int32_t scene) = 0;
    virtual int32_t GetDefaultPhysicsScene() = 0;
    virtual int32_t GetPhysicsSceneOf(const GameObject& gameObject) = 0;
};

// Both functions are defined in IRaycast.cpp, next to the raycast pointer.
IPhysics* GetPhysicsModuleInterface();
void SetPhysicsModuleInterface(IPhysics* physics);
