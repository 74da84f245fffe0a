// A sphere collider: centre and radius, scaled by the largest axis of the
// Transform's world scale.
#pragma once
#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    ZERUZ_OBJECT_TYPE(SphereCollider)
    ZERUZ_DECLARE_TRANSFER(SphereCollider)
public:
    explicit SphereCollider(MemLabelId label);
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    // Added to a game object: the sphere takes its renderer's local bounds.
    void AfterReset() override;
    void Create(Rigidbody* hint) override;
    void ScaleChanged() override;
    void TransformChanged(bool refreshMass) override;
    Matrix4x4f GetWorldPose(Transform& transform) const override;
    ColliderBounds GetBoundsAt(Transform& transform) override { return CentredBoundsAt(transform, m_Center); }
    void SetStaticActorPose() override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    float GetKitRadius() const;

    float m_Radius = 0.5f;
    Vector3f m_Center;
};
