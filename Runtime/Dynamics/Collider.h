// The base of collider components: one kit shape on the nearest active
// rigidbody's actor (own object first, then ancestors) or on a static actor
// of its own, with filter data, trigger and material settings, following
// its Transform.  Main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "platform/physicskit/PxPhysicsAPI.h"

class PhysicsScene;
class Rigidbody;
class Transform;
struct QueryRay;
struct RaycastHit;

struct ColliderBounds
{
    Vector3f center;
    Vector3f extent;
};

// The local bounds of a game object's renderer, which box and sphere
// colliders fit themselves to when they are added; false when the object has
// no renderer with bounds.  The renderer classes install the query, as the
// physics world does not link them.
struct ColliderRendererBounds
{
    ColliderBounds local;
    bool staticallyBatched = false;
};
typedef bool (*ColliderRendererBoundsQuery)(GameObject& gameObject, ColliderRendererBounds& out);
void SetColliderRendererBoundsQuery(ColliderRendererBoundsQuery query);
bool GetColliderRendererBounds(GameObject& gameObject, ColliderRendererBounds& out);

class Collider : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(Collider)
    ZERUZ_DECLARE_TRANSFER(Collider)
public:
    explicit Collider(MemLabelId label);
    ~Collider() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void MessageMaskChanged(uint32_t mask) override { MessageSupportChanged(mask); }
    void Deactivate(int operation) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    Rigidbody* GetRigidbody() const;
    ColliderBounds GetBounds();
    // The shape's bounds were it placed at the given transform (its world
    // position and rotation); without a shape, that position and no extent.
    virtual ColliderBounds GetBoundsAt(Transform& transform);
    // This collider's shape alone; a ray starting inside it (distance 0) misses.
    bool Raycast(const QueryRay& ray, RaycastHit& hit, float maxDistance);
    virtual void Create(Rigidbody* hint) = 0;
    virtual void Cleanup();
    void Recreate();
    void CreateIfNeeded();
    bool RefreshAttachedRigidbody();
    virtual void ScaleChanged() {}
    virtual void TransformChanged(bool refreshMass) { (void)refreshMass; }
    void OnTransformChanged(bool moved, bool scaled, bool refreshMass);
    virtual Matrix4x4f GetWorldPose(Transform& transform) const;
    virtual void SetStaticActorPose();
    void MessageSupportChanged(uint32_t mask);

    Rigidbody* FindAttachedRigidbody(const Rigidbody* excluded) const;
    void SetMaterial(int32_t materialInstanceID);
    int32_t GetMaterial() const { return m_Material; }
    void SetIgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;
    bool ComputeLocalPose(Transform& bodyTransform, Matrix4x4f& out) const;
    static void ApplyLocalPose(physicskit::PxShape& shape, physicskit::PxRigidActor& actor, const Matrix4x4f& matrix);
    void OnLayersChanged();
    void ForceRecreate();
    // Rewrites the collisions-disabled bit and the continuous bits of word 2.
    void SetCollisionsDisabledBit(bool disabled);
    void SetContinuousBits(int mode);
    // Word 0 notification bits from the supported-messages mask, keeping the layer.
    void SetNotificationBits(uint32_t bits);

    physicskit::PxShape* GetShape() const { return m_Shape; }
    PhysicsScene* GetPhysicsScene() const { return m_Scene; }
    float GetContactOffset() const { return m_ContactOffset; }
    bool IsRegistered() const { return m_Registered; }
    void SetRegistered(bool on) { m_Registered = on; }
    // The stored flags as loading or a data tool sets them.
    void SetIsTriggerFromData(bool on) { m_IsTrigger = on; }
    void SetEnabledFromData(bool on) { m_Enabled = on; }
    Transform* GetTransformPtr() const;
    std::string GetScenePathText() const;
    // Where a deferred message says the collider is: its scene path, and a
    // mesh collider's mesh.
    virtual std::string GetMessageLocation() const { return GetScenePathText(); }

protected:
    // The pose of a shape whose centre is offset from its Transform: the
    // Transform's rotation at the centre's world position.
    // GetBoundsAt for a shape with a centre: the extents as the base finds
    // them, the centre the transform's placement of the given point.
    ColliderBounds CentredBoundsAt(Transform& transform, const Vector3f& center);
    static Matrix4x4f CentredWorldPose(Transform& transform, const Vector3f& center);
    void SetCentredStaticActorPose(const Vector3f& center);
    void CreateActorAndShape(const physicskit::PxGeometry& geometry, Rigidbody* hint);
    void CreateShape(const physicskit::PxGeometry& geometry, physicskit::PxRigidActor& actor, int continuousMode, bool collisionsDisabled);
    physicskit::PxShapeFlags ComputeShapeFlags(physicskit::PxGeometryType::Enum type, physicskit::PxRigidActor& actor) const;
    physicskit::PxMaterial* ResolveMaterial() const;
    // Moves the shape to follow the Transform (on a body: the local pose).
    void MoveShape(bool refreshMass);

    PhysicsScene* m_Scene = nullptr;
    int32_t m_Material = 0;
    physicskit::PxShape* m_Shape = nullptr;
    std::vector<Collider*> m_IgnoreList;
    float m_ContactOffset = 0;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    bool m_Registered = false;
};

// The physic material asset is not part of this system: references resolve
// to none and the kit's default material applies.
struct PhysicMaterialReference
{
    int32_t m_InstanceID = 0;
};
template<>
struct SerializeTraits<PhysicMaterialReference>
{
    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(PhysicMaterialReference& data, TransferFunction& transfer) { transfer.TransferPPtr(data.m_InstanceID, kPPtrFieldMetaFlags); }
};

// Message handlers of the collider and rigidbody classes (post-init).
void RegisterColliderMessages();
void RegisterRigidbodyMessages();
