// A rigidbody: its game object becomes a dynamic body of the physics kit.
// It owns one kit dynamic actor, mirrors every setting into it, decides how
// Transform edits reach the kit and gives the colliders on it and below it
// their body.  Main thread.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "platform/physicskit/PxPhysicsAPI.h"

// Only pointers to Transform appear in this header, so the incomplete type is enough and its full
// definition need not be included.
class Transform;

// Each single-axis value is its own bit, so values combine with OR. Freezing X movement and
// rotation on every axis is 2 | 112 = 114. Bit 0 has no name here.
enum RigidbodyConstraints : int32_t
{
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    // The three rotation bits together: 16 + 32 + 64 = 112. Test it with (bits & 112) == 112,
    // since a nonzero result alone may mean just one axis is frozen.
    kFreezeRotation = 112,
};

enum RigidbodyInterpolation : uint8_t
{
    kInterpolateNone = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

// The numbers jump from 2 to 5, so they can't serve as a dense table index or be validated by a
// simple range check.
enum ForceMode : int
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 5,
};

// The data of "OnAnimatorMoveBuiltin".
struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    // This and the flag below have defaults, so a fresh record reads as weight 0 and not handled
    // until something writes to it.
    float gravityWeight = 0;
    bool handled = false;
};

class Rigidbody : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(Rigidbody)
    ZERUZ_DECLARE_TRANSFER(Rigidbody)
public:
    explicit Rigidbody(MemLabelId label);
    ~Rigidbody() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Forwards the whole mask unchanged, so a mask change and a direct SetContactReportFlags call
    // take the same path.
    void MessageMaskChanged(uint32_t mask) override { SetContactReportFlags(mask); }
    void Deactivate(int operation) override;

    void SetContactReportFlags(uint32_t supportedMessages);
    void ActivateActor(bool active);
    void ReleaseActor(bool tellColliders);
    void UpdateMassProperties();
    void ApplyConstraints();
    void UpdateInterpolationNode();
    void RecomputeParentBody();

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetUseGravity(bool on);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool on);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t bits);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool on);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetCenterOfMass(const Vector3f& position);
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetVelocity(const Vector3f& v);
    void SetAngularVelocity(const Vector3f& w);
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    void SetSolverIterations(int n);
    void SetSolverVelocityIterations(int n);
    Vector3f GetPosition();
    Quaternionf GetRotation();
    // The two trailing bools are positional and easy to swap. SetPosition(p) means teleport = true
    // and followsTransform = false; passing one bool sets only teleport.
    void SetPosition(const Vector3f& position, bool teleport = true, bool followsTransform = false);
    void SetRotation(const Quaternionf& rotation, bool teleport = true, bool followsTransform = false);
    void MoveRotation(const Quaternionf& rotation);
    void SetPoseFromTransform(bool teleport);
    void SetKinematicTarget(const physicskit::PxTransform& pose);
    // The mode is a plain int, so ForceMode values convert implicitly, but the compiler also
    // accepts numbers outside that enum, such as 3.
    void AddForce(const Vector3f& force, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void WakeUp();
    bool IsSleeping() const;
    void OnAnimatorMove(RootMotionData& data);

    // Null until an actor has been created, because m_Actor starts null; callers must check before
    // dereferencing.
    physicskit::PxRigidDynamic* GetActor() const { return m_Actor; }
    PhysicsScene* GetPhysicsScene() const { return m_Scene; }
    bool IsInScene() const { return m_InScene; }
    bool FollowsTransform() const { return m_FollowsTransform; }
    Rigidbody* GetParentBody() const { return m_ParentBody; }
    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    // Returns a reference to a node stored inside this object, so it must not outlive the body.
    PhysicsListNode& GetDepthNode() { return m_DepthNode; }
    Transform* GetTransformPtr() const;
    int GetHierarchyDepth() const;

    // These settings are public, but a direct write changes only the field. The setters are the
    // route for a change that must also reach the actor.
    float m_Mass = 1.0f;
    float m_Drag = 0;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;

private:
    // The caller must supply at least count readable floats, for example 3 for a vector's
    // components.
    bool CheckFinite(const float* values, int count, const char* what) const;
    void ApplyContinuousFlags(int mode);
    // Naming the type as class Collider also declares it at namespace scope, so this header needs
    // no separate forward declaration.
    void CollectAttachedColliders(std::vector<class Collider*>& out) const;

    PhysicsListNode m_DepthNode;
    // A raw pointer, so destroying this member frees nothing by itself; the owned actor has to be
    // released explicitly.
    physicskit::PxRigidDynamic* m_Actor = nullptr;
    PhysicsScene* m_Scene = nullptr;
    bool m_InScene = false;
    bool m_AutomaticInertia = true;
    bool m_AutomaticCenterOfMass = true;
    // Kept apart from m_CollisionDetection, so the requested and applied modes can differ. Both
    // start at 0.
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_FollowsTransform = false;
    Rigidbody* m_ParentBody = nullptr;
    InterpolationNode* m_InterpolationNode = nullptr;
    Vector3f m_ExplicitCenterOfMass;
    Vector3f m_ExplicitInertia{1, 1, 1};
};

bool RotationIsUnit(const Quaternionf& q);
