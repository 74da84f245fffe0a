/*
 * Turns a centre, a size and the Transform's world scale into a PhysX box on the shape that the
 * Collider base manages. Size and scale go into the geometry through GetKitHalfExtents, while the
 * centre goes into the shape's pose. Setters store their value first and then update an existing
 * shape; without a shape, the next Create picks the value up. Two warnings are queued as deferred
 * messages and withdrawn again when the collider is cleaned up.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

using namespace physicskit;

namespace
{
const char* const kBoxNegativeScaleText =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give unexpected "
    "collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";
const char* const kBoxStaticBatchingText =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes cannot be expected to "
    "have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor or avoid setting the GameObject to Static.";
// The smallest half extent the kit accepts: a box of size 0 keeps a sliver.
const float kBoxMinimumHalfExtent = 1.1920929e-7f;

Vector3f BoxLossyScale(const Collider& c)
{
    // Without a Transform the box counts as unscaled, so the size is used as it is.
    Transform* t = c.GetTransformPtr();
    return t != nullptr ? t->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

}

BoxCollider::BoxCollider(MemLabelId label) : Collider(label)
{
    m_NegativeScaleMessage.text = kBoxNegativeScaleText;
    m_NegativeScaleMessage.collider = this;
    m_NegativeScaleMessage.warning = true;
    m_StaticBatchingMessage.text = kBoxStaticBatchingText;
    m_StaticBatchingMessage.collider = this;
    m_StaticBatchingMessage.warning = true;
}

void BoxCollider::CleanupBeforeDestroy()
{
    // Both messages hold a pointer to this collider, so they must leave the queue before the
    // object goes away.
    PhysicsManager::RemoveDeferredMessage(m_NegativeScaleMessage);
    PhysicsManager::RemoveDeferredMessage(m_StaticBatchingMessage);
    Collider::CleanupBeforeDestroy();
}

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void BoxCollider::AfterReset()
{
    GetPhysicsManager().CompletePendingJobs();
    GameObject* go = GetGameObjectPtr();
    ColliderRendererBounds bounds;
    // With no renderer to measure, the box falls back to the same unit cube that Reset gives.
    if (go == nullptr || !GetColliderRendererBounds(*go, bounds))
    {
        m_Size = Vector3f(1, 1, 1);
        m_Center = Vector3f(0, 0, 0);
        return;
    }
    // The extent is half the box: an extent of (0.5, 1, 2) gives a size of (1, 2, 4).
    m_Size = bounds.local.extent * 2.0f;
    m_Center = bounds.local.center;
    // A combined mesh's bounds are not the original mesh's.
    PhysicsManager::RemoveDeferredMessage(m_StaticBatchingMessage);
    if (m_Shape != nullptr && bounds.staticallyBatched)
        GetPhysicsManager().AddDeferredMessage(m_StaticBatchingMessage);
}

void BoxCollider::AwakeFromLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        // Loaded values are pushed into a shape that already exists; if there is none, the base
        // call below builds it from them. The mass refresh is declined here because ScaleChanged
        // has just done one.
        ScaleChanged();
        TransformChanged(false);
    }
    Collider::AwakeFromLoad(awakeMode);
}

PxVec3 BoxCollider::GetKitHalfExtents() const
{
    const Vector3f scale = BoxLossyScale(*this);
    // The sign is dropped after multiplying: size (2, -1, 0) at scale (1, 3, 1) gives 1, 1.5 and
    // 0, and the loop then lifts the 0 to the minimum.
    PxVec3 h(std::fabs(m_Size.x * scale.x) * 0.5f, std::fabs(m_Size.y * scale.y) * 0.5f, std::fabs(m_Size.z * scale.z) * 0.5f);
    // The negated comparison also catches NaN, which a plain less-than test would let through.
    for (int i = 0; i < 3; ++i)
        if (!(h[i] >= kBoxMinimumHalfExtent))
            h[i] = kBoxMinimumHalfExtent;
    return h;
}

void BoxCollider::Create(Rigidbody* hint)
{
    GetPhysicsManager().CompletePendingJobs();
    // The base version is named on purpose of effect: it drops the old shape but leaves queued
    // warnings alone, which this class's own Cleanup would withdraw.
    if (m_Shape != nullptr)
        Collider::Cleanup();
    PxBoxGeometry box(GetKitHalfExtents());
    // The hint is a body to leave out when the base searches for one to attach to.
    CreateActorAndShape(box, hint);
}

void BoxCollider::QueueNegativeScaleWarning()
{
    // Queued by changes of an existing shape, at most once per step.
    PhysicsManager::RemoveDeferredMessage(m_NegativeScaleMessage);
    const Vector3f scale = BoxLossyScale(*this);
    // The product decides, not either factor: size -1 at scale -1 is positive and gives no
    // warning.
    if (m_Shape != nullptr && (scale.x * m_Size.x < 0 || scale.y * m_Size.y < 0 || scale.z * m_Size.z < 0))
        GetPhysicsManager().AddDeferredMessage(m_NegativeScaleMessage);
}

void BoxCollider::Cleanup()
{
    PhysicsManager::RemoveDeferredMessage(m_NegativeScaleMessage);
    PhysicsManager::RemoveDeferredMessage(m_StaticBatchingMessage);
    Collider::Cleanup();
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    GetPhysicsManager().CompletePendingJobs();
    QueueNegativeScaleWarning();
    // The geometry is swapped inside the existing shape, so its pose, flags and filter data stay.
    // The body's mass properties follow the new volume.
    m_Shape->setGeometry(PxBoxGeometry(GetKitHalfExtents()));
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassProperties();
}

void BoxCollider::TransformChanged(bool refreshMass)
{
    MoveShape(refreshMass);
}

Matrix4x4f BoxCollider::GetWorldPose(Transform& transform) const
{
    return CentredWorldPose(transform, m_Center);
}

void BoxCollider::SetStaticActorPose()
{
    SetCentredStaticActorPose(m_Center);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z))
    {
        DebugStringToFile("BoxCollider size must be finite.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_Size = size;
    if (m_Shape != nullptr)
        ScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
    {
        DebugStringToFile("BoxCollider center must be finite.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_Center = center;
    // A new centre moves the shape without resizing it, yet it can shift the body's centre of
    // mass, hence the refresh.
    if (m_Shape != nullptr)
        TransformChanged(true);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Version 1 data holds half extents, so a stored 0.5 becomes a size of 1. If the property
        // is absent, m_Size keeps its value.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            if (transfer.DidReadLastProperty())
                m_Size = extents * 2.0f;
        }
        else
            transfer.Transfer(m_Size, "m_Size");
    }
    else
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

RuntimeTypeRecord BoxCollider::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(BoxCollider)
