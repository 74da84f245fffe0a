// The object behind IPhysics: it forwards to the manager, bodies,
// colliders, cooking and the scene queries.  The module registry's
// initialisation stage creates and registers it, the clean-up stage frees it.
#pragma once
#include "Runtime/Interfaces/IPhysics.h"

// Has no fields: calls work on their arguments, the manager, the query object and the statics
// beside the implementation, so one instance can serve all callers.
class PhysicsModule final : public IPhysics
{
public:
    void OverlapBoxWithCallback(int32_t scene, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask, int triggerInteraction, OverlapBoxCallback& callback) override;
    // Describes mesh, box and sphere colliders. Any other class, a null collider, a missing
    // Transform or a mesh that does not resolve gives false.
    bool DescribeCollider(Collider* collider, ColliderDescription& out) override;
    // out is replaced, not extended; dropping disabled colliders can change its order.
    void GetCollidersInChildren(GameObject& root, bool includeInactive, bool includeDisabled, std::vector<Collider*>& out) override;
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) override;
    Vector3f GetRigidbodyVelocity(const Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool IsRigidbodyKinematic(const Rigidbody& body) override;
    // Does nothing, whatever is passed.
    void SetCapsuleHeight(Collider* capsule, float height) override;
    // Null while no maker is installed.
    void* CollisionToScriptObject(CollisionMessageRecord& record) override;
    int32_t GetColliderMaterial(const Collider& collider) override;
    int32_t GetMeshColliderMesh(const MeshCollider& collider) override;
    void* CookKitMesh(CollisionMeshSource& mesh, bool convex, int cookingOptions, const Matrix4x4f* matrix, int transformFlags) override;
    bool CookToBytes(CollisionMeshSource& mesh, bool convex, std::vector<uint8_t>& out) override;
    IPhysics* Self() override;
    void ReleaseKitObject(physicskit::PxRefCounted* object) override;
    void* CreateHeightField(const void* description) override;
    void ReleaseKitTriangleMesh(void* mesh) override;
    void ReleaseKitConvexMesh(void* mesh) override;
    // Null without a kit, without bytes or when size does not fit 32 bits. Release the result by
    // the method that matches convex.
    void* KitMeshFromBytes(bool convex, const void* data, size_t size) override;
    void Free(void* pointer) override;
    void SyncTransforms() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool on) override;
    int32_t CreatePhysicsScene() override;
    void DestroyPhysicsScene(int32_t scene) override;
    bool IsDefaultPhysicsScene(int32_t scene) override;
    int32_t GetDefaultPhysicsScene() override;
    int32_t GetPhysicsSceneOf(const GameObject& gameObject) override;
};

// How the scripting layer turns a collision record into its script object.
typedef void* (*CollisionScriptObjectMaker)(void* collisionRecord);
// One maker is kept: a new one replaces it and null removes it.
void SetCollisionScriptObjectMaker(CollisionScriptObjectMaker maker);

// The module registry's stages.
void CreatePhysicsModuleInterface();
// Does nothing when no module exists, so calling it twice is harmless.
void DestroyPhysicsModuleInterface();
