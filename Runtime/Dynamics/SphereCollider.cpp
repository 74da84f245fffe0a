/*
 * Keeps a physics sphere in step with a stored radius and centre. The radius and the Transform's
 * world scale are folded into one geometry radius by GetKitRadius, while the centre travels
 * separately through the pose helpers, so a radius edit ends in ScaleChanged and a centre edit in
 * TransformChanged. The setters store their value even when no shape exists; Create picks up the
 * radius later.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

using namespace physicskit;

SphereCollider::SphereCollider(MemLabelId label) : Collider(label) {}

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::AfterReset()
{
    Collider::AfterReset();
    GameObject* go = GetGameObjectPtr();
    ColliderRendererBounds bounds;
    if (go == nullptr || !GetColliderRendererBounds(*go, bounds))
    {
        m_Radius = 0.5f;
        m_Center = Vector3f(0, 0, 0);
        return;
    }
    // The largest axis decides: a local extent of (1, 2, 0.5) gives radius 2.
    const Vector3f& e = bounds.local.extent;
    m_Radius = std::max(e.x, std::max(e.y, e.z));
    m_Center = bounds.local.center;
}

void SphereCollider::AwakeFromLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        TransformChanged(false);
    }
    Collider::AwakeFromLoad(awakeMode);
}

// The stored radius times the largest absolute scale axis: 0.5 under scale (1, -3, 2) gives 1.5.
// Without a Transform the scale counts as 1.
float SphereCollider::GetKitRadius() const
{
    Transform* t = GetTransformPtr();
    const Vector3f s = t != nullptr ? t->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float scale = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    const float r = std::fabs(m_Radius * scale);
    // Sphere geometry needs a positive radius, so a zero radius or scale ends at 1e-5. A NaN fails
    // the comparison and ends there too.
    return r >= 1e-5f ? r : 1e-5f;
}

void SphereCollider::Create(Rigidbody* hint)
{
    CreateActorAndShape(PxSphereGeometry(GetKitRadius()), hint);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Pending jobs finish before the geometry they might be using is replaced.
    GetPhysicsManager().CompletePendingJobs();
    m_Shape->setGeometry(PxSphereGeometry(GetKitRadius()));
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassProperties();
}

void SphereCollider::TransformChanged(bool refreshMass)
{
    MoveShape(refreshMass);
}

Matrix4x4f SphereCollider::GetWorldPose(Transform& transform) const
{
    return CentredWorldPose(transform, m_Center);
}

void SphereCollider::SetStaticActorPose()
{
    SetCentredStaticActorPose(m_Center);
}

void SphereCollider::SetRadius(float radius)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!std::isfinite(radius))
    {
        DebugStringToFile("SphereCollider radius must be finite.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    // A negative radius is stored unchanged; GetKitRadius takes its absolute value.
    m_Radius = radius;
    ScaleChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
    {
        DebugStringToFile("SphereCollider center must be finite.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(true);
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

RuntimeTypeRecord SphereCollider::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(SphereCollider)
