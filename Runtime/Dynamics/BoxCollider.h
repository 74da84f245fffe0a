// A box collider: centre and size, scaled by the Transform's world scale.
#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"

class BoxCollider : public Collider
{
    ZERUZ_OBJECT_TYPE(BoxCollider)
    ZERUZ_DECLARE_TRANSFER(BoxCollider)
public:
    explicit BoxCollider(MemLabelId label);
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    // Added to a game object: the box takes its renderer's local bounds.
    void AfterReset() override;
    void Create(Rigidbody* hint) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool refreshMass) override;
    Matrix4x4f GetWorldPose(Transform& transform) const override;
    ColliderBounds GetBoundsAt(Transform& transform) override { return CentredBoundsAt(transform, m_Center); }
    void SetStaticActorPose() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    // Half extents of the kit box for the current scale (at least 2^-23).
    physicskit::PxVec3 GetKitHalfExtents() const;

    Vector3f m_Center;
    Vector3f m_Size{1, 1, 1};

private:
    void QueueNegativeScaleWarning();
    DeferredColliderMessage m_NegativeScaleMessage;
    DeferredColliderMessage m_StaticBatchingMessage;
};
