/*
 * Keeps one PhysX shape in step with a collider component. The shape hangs either on the actor of
 * a Rigidbody found on the object or its parents, or on a static actor made for this collider
 * alone; the actor's userData tells the two apart. A derived class hands its geometry to
 * CreateActorAndShape, which finds the actor and lets CreateShape fill in flags and filter words.
 * Enabling, disabling or changing body tears the shape down with Cleanup and builds it anew, while
 * layer, trigger, material and transform changes edit it in place. A null m_Shape means there is
 * nothing in the physics world to update.
 */
#include "Runtime/Dynamics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

using namespace physicskit;

namespace
{
// Stays null until a query is installed; until then GetColliderRendererBounds returns false and
// leaves its output untouched.
ColliderRendererBoundsQuery g_RendererBoundsQuery = nullptr;
}  // namespace

void SetColliderRendererBoundsQuery(ColliderRendererBoundsQuery query)
{
    g_RendererBoundsQuery = query;
}

bool GetColliderRendererBounds(GameObject& gameObject, ColliderRendererBounds& out)
{
    return g_RendererBoundsQuery != nullptr && g_RendererBoundsQuery(gameObject, out);
}

namespace
{
PxTransform PoseOfMatrix(const Matrix4x4f& m);

void ColliderLayersChanged(void* receiver, int, MessageData&)
{
    // The cast relies on the callback being registered for the Collider type, as
    // RegisterColliderMessages does.
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void ColliderForceRecreate(void* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->ForceRecreate();
}

// Expects a rotation without scale. Each branch takes the root of a component that is large enough
// to divide by, which keeps s away from zero. The identity has trace 3, so s is 4 and w is 1; a
// half turn about x has diagonal (1, -1, -1) and trace -1, so the second branch runs, with s 4 and
// x 1.
Quaternionf QuaternionFromMatrix(const Matrix4x4f& m)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    Quaternionf q;
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = Quaternionf((m.Get(2, 1) - m.Get(1, 2)) / s, (m.Get(0, 2) - m.Get(2, 0)) / s, (m.Get(1, 0) - m.Get(0, 1)) / s, 0.25f * s);
    }
    else if (m.Get(0, 0) > m.Get(1, 1) && m.Get(0, 0) > m.Get(2, 2))
    {
        const float s = std::sqrt(1.0f + m.Get(0, 0) - m.Get(1, 1) - m.Get(2, 2)) * 2;
        q = Quaternionf(0.25f * s, (m.Get(0, 1) + m.Get(1, 0)) / s, (m.Get(0, 2) + m.Get(2, 0)) / s, (m.Get(2, 1) - m.Get(1, 2)) / s);
    }
    else if (m.Get(1, 1) > m.Get(2, 2))
    {
        const float s = std::sqrt(1.0f + m.Get(1, 1) - m.Get(0, 0) - m.Get(2, 2)) * 2;
        q = Quaternionf((m.Get(0, 1) + m.Get(1, 0)) / s, 0.25f * s, (m.Get(1, 2) + m.Get(2, 1)) / s, (m.Get(0, 2) - m.Get(2, 0)) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m.Get(2, 2) - m.Get(0, 0) - m.Get(1, 1)) * 2;
        q = Quaternionf((m.Get(0, 2) + m.Get(2, 0)) / s, (m.Get(1, 2) + m.Get(2, 1)) / s, 0.25f * s, (m.Get(1, 0) - m.Get(0, 1)) / s);
    }
    // Takes out the rounding left by the matrix, as PhysX expects unit quaternions in a pose.
    return Normalize(q);
}

PxTransform PoseOfMatrix(const Matrix4x4f& m)
{
    const Quaternionf q = QuaternionFromMatrix(m);
    // Column 3 holds the translation; the bottom row is ignored.
    return PxTransform(PxVec3(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)), PxQuat(q.x, q.y, q.z, q.w));
}

bool IsTriangleGeometry(PxGeometryType::Enum type)
{
    // These are surfaces without a volume, which matters for ComputeShapeFlags and for the 0x20
    // bit in word2.
    return type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD;
}
}

void RegisterColliderMessages()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnLayersChanged, &ColliderLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider, &ColliderForceRecreate, nullptr);
}

Collider::Collider(MemLabelId label) : Zeruz::Component(label)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // A collider can be constructed before the physics manager exists; it then starts with 0.01.
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.01f;
}

Collider::~Collider() = default;

Transform* Collider::GetTransformPtr() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr;
}

std::string Collider::GetScenePathText() const
{
    Transform* t = GetTransformPtr();
    const std::string path = t != nullptr ? t->GetHierarchyPath() : std::string();
    // Callers can append the result without a check, since a missing path gives an empty string.
    return path.empty() ? std::string() : "Scene hierarchy path \"" + path + "\"";
}

void Collider::CleanupBeforeDestroy()
{
    std::vector<Collider*> others;
    // The list is swapped out and each partner is asked to forget this collider, so that none
    // keeps a pointer to a destroyed one. SetIgnoreCollision edits one side, so a pair must be
    // recorded in both lists for this loop to reach it.
    others.swap(m_IgnoreList);
    for (Collider* other : others)
        other->SetIgnoreCollision(*this, false);
    Cleanup();
    if (m_Registered && m_GameObject != nullptr)
        GetPhysicsManager().SetColliderTransformInterest(*this, false);
    m_Registered = false;
    Zeruz::Component::CleanupBeforeDestroy();
}

void Collider::Reset()
{
    Zeruz::Component::Reset();
    m_IsTrigger = false;
}

void Collider::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    if (m_GameObject != nullptr && m_GameObject->IsActive() && GetEnabled())
    {
        // The flag keeps registration and removal paired, however often the object is awoken.
        if (!m_Registered)
        {
            GetPhysicsManager().SetColliderTransformInterest(*this, true);
            m_Registered = true;
        }
        // A shape that survived the load still has the old settings, so the loaded material and
        // trigger state are applied to it again.
        if (m_Shape != nullptr)
        {
            SetMaterial(m_Material);
            SetIsTrigger(m_IsTrigger);
        }
        // Does nothing when a shape exists. The mass refresh comes afterwards, because
        // GetRigidbody finds the body through the shape.
        CreateIfNeeded();
        if (Rigidbody* body = GetRigidbody())
            body->UpdateMassProperties();
    }
    else
        Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    GetPhysicsManager().CompletePendingJobs();
    m_Enabled = enabled;
    // Enabling a collider on an inactive object just stores the flag; AwakeFromLoad registers it
    // once the object is active.
    const bool active = m_GameObject != nullptr && m_GameObject->IsActive();
    if (active && enabled)
    {
        if (!m_Registered)
        {
            GetPhysicsManager().SetColliderTransformInterest(*this, true);
            m_Registered = true;
        }
    }
    else if (!enabled)
    {
        if (m_Registered)
        {
            GetPhysicsManager().SetColliderTransformInterest(*this, false);
            m_Registered = false;
        }
        if (m_Scene != nullptr)
            m_Scene->RemoveColliderTriggerPairs(*this);
    }
    // CreateIfNeeded tests the active and enabled state itself, so the same two calls serve both
    // directions: disabling ends after the cleanup with no shape.
    Cleanup();
    CreateIfNeeded();
}

void Collider::Deactivate(int operation)
{
    (void)operation;
    // m_Enabled is left as it is, so a later awake can bring the collider back.
    if (m_Registered)
    {
        if (m_GameObject != nullptr)
            GetPhysicsManager().SetColliderTransformInterest(*this, false);
        m_Registered = false;
    }
    if (m_Scene != nullptr)
        m_Scene->RemoveColliderTriggerPairs(*this);
    Cleanup();
}

Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    PxRigidActor* actor = m_Shape->getActor();
    // A static actor made by CreateActorAndShape has null userData, so null means either no shape
    // or no body.
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

void Collider::Cleanup()
{
    // Trigger pairs go first, while m_Scene and the shape they concern are still there.
    if (m_Scene != nullptr)
        m_Scene->RemoveColliderTriggerPairs(*this);
    if (m_Shape != nullptr)
    {
        GetPhysicsManager().CompletePendingJobs();
        PxRigidActor* actor = m_Shape->getActor();
        // An actor with userData belongs to a Rigidbody and may carry other colliders' shapes, so
        // just this shape is detached. A static actor exists for this collider alone and is
        // released together with its shape.
        if (actor != nullptr && actor->userData != nullptr)
            actor->detachShape(*m_Shape, true);
        else if (actor != nullptr)
            actor->release();
        m_Shape = nullptr;
    }
    m_Scene = nullptr;
}

void Collider::Recreate()
{
    // Unlike ForceRecreate, this does not give a shape to a collider that has none.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && m_GameObject != nullptr && m_GameObject->IsActive() && GetEnabled())
        Create(nullptr);
}

bool Collider::RefreshAttachedRigidbody()
{
    // Compares the body the shape hangs on with the one a fresh search would find, for instance
    // after a Rigidbody was added to a parent. Returns true if the shape was rebuilt.
    if (m_Shape == nullptr || GetRigidbody() == FindAttachedRigidbody(nullptr))
        return false;
    Recreate();
    return true;
}

void Collider::OnTransformChanged(bool moved, bool scaled, bool refreshMass)
{
    // Scaling moves a shape too when it has an offset centre: a centre at x 1 under scale 2 lies 2
    // units from the Transform.
    if (moved || scaled)
        TransformChanged(refreshMass);
    if (scaled)
        ScaleChanged();
}

Matrix4x4f Collider::GetWorldPose(Transform& transform) const
{
    return transform.GetLocalToWorldMatrixNoScale();
}

void Collider::SetStaticActorPose()
{
    Transform* t = GetTransformPtr();
    if (m_Shape == nullptr || t == nullptr || m_Shape->getActor() == nullptr)
        return;
    Vector3f p;
    Quaternionf q;
    t->GetPositionAndRotation(p, q);
    m_Shape->getActor()->setGlobalPose(PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w)), true);
}

Matrix4x4f Collider::CentredWorldPose(Transform& transform, const Vector3f& center)
{
    Matrix4x4f m = transform.GetLocalToWorldMatrixNoScale();
    // The rotation comes from the matrix without scale, but the position must include it, so the
    // centre goes through TransformPoint and replaces the translation column.
    const Vector3f world = transform.TransformPoint(center);
    m.Get(0, 3) = world.x;
    m.Get(1, 3) = world.y;
    m.Get(2, 3) = world.z;
    return m;
}

void Collider::SetCentredStaticActorPose(const Vector3f& center)
{
    Transform* t = GetTransformPtr();
    if (m_Shape == nullptr || t == nullptr || m_Shape->getActor() == nullptr)
        return;
    Vector3f p;
    Quaternionf q;
    t->GetPositionAndRotation(p, q);
    // The static counterpart of CentredWorldPose: the actor itself is placed at the scaled centre,
    // and the shape needs no local offset.
    const Vector3f world = t->TransformPoint(center);
    m_Shape->getActor()->setGlobalPose(PxTransform(PxVec3(world.x, world.y, world.z), PxQuat(q.x, q.y, q.z, q.w)), true);
}

Rigidbody* Collider::FindAttachedRigidbody(const Rigidbody* excluded) const
{
    if (m_GameObject == nullptr)
        return nullptr;
    Rigidbody* own = m_GameObject->QueryComponent<Rigidbody>();
    // The object's own body wins, then the nearest one up the parent chain. Bodies on inactive
    // objects and the excluded body are passed over, and the search goes on above them.
    if (own != nullptr && own != excluded && m_GameObject->IsActive())
        return own;
    Transform* t = GetTransformPtr();
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
    {
        GameObject* go = p->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        Rigidbody* body = go->QueryComponent<Rigidbody>();
        if (body != nullptr && body != excluded && go->IsActive())
            return body;
    }
    return nullptr;
}

PxMaterial* Collider::ResolveMaterial() const
{
    // Physic material assets are not part of this system: every reference
    // falls back to the kit's first material, the default one.
    PxPhysics* physics = GetPhysicsSDK();
    // Stays null without an SDK or without materials; callers test for that.
    PxMaterial* material = nullptr;
    if (physics != nullptr)
        physics->getMaterials(&material, 1, 0);
    return material;
}

PxShapeFlags Collider::ComputeShapeFlags(PxGeometryType::Enum type, PxRigidActor& actor) const
{
    // PhysX does not allow a shape to be both trigger and simulation shape, so a trigger leaves
    // the simulation flag out.
    if (m_IsTrigger)
        return PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eVISUALIZATION;
    bool simulation = true;
    // PhysX does not simulate triangle meshes or height fields on a dynamic actor unless it is
    // kinematic. Such a shape still answers scene queries.
    if (PxRigidDynamic* dynamic = actor.isRigidDynamic())
        if ((dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0 && IsTriangleGeometry(type))
            simulation = false;
    return static_cast<PxShapeFlags>((simulation ? PxShapeFlag::eSIMULATION_SHAPE : 0) | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
}

void Collider::CreateActorAndShape(const PxGeometry& geometry, Rigidbody* hint)
{
    PxPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr || m_GameObject == nullptr)
        return;
    m_Scene = GetPhysicsSceneOf(*m_GameObject);
    // The hint is the body to exclude, not the one to prefer.
    Rigidbody* body = FindAttachedRigidbody(hint);
    if (body != nullptr)
    {
        // The body's actor is requested before it is read, and the result can still be null.
        body->ActivateActor(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            DebugStringToFile("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", 0, __FILE__, __LINE__,
                kError, GetInstanceID());
            return;
        }
        CreateShape(geometry, *actor, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        Matrix4x4f local;
        // If no valid local pose comes out, the shape stays at the pose it was created with.
        if (Transform* bodyTransform = body->GetTransformPtr())
            if (ComputeLocalPose(*bodyTransform, local))
                ApplyLocalPose(*m_Shape, *actor, local);
        body->UpdateMassProperties();
        return;
    }
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        DebugStringToFile("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", 0, __FILE__, __LINE__,
            kError, GetInstanceID());
        return;
    }
    // Must be null before CreateShape, which reads it to look for a body; Cleanup later relies on
    // it to release the actor.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else refers to the new actor at this point, so it would be left behind without
        // this release.
        actor->release();
        return;
    }
    // Placed before it joins the scene, so that it does not first appear at the origin.
    SetStaticActorPose();
    if (m_Scene != nullptr && m_Scene->GetKitScene() != nullptr)
        m_Scene->GetKitScene()->addActor(*actor);
    MessageSupportChanged(m_GameObject->GetMessageMask());
}

void Collider::CreateShape(const PxGeometry& geometry, PxRigidActor& actor, int continuousMode, bool collisionsDisabled)
{
    PxMaterial* material = ResolveMaterial();
    PxShape* shape = actor.createShape(geometry, &material, material != nullptr ? 1 : 0, 0x0B);
    if (shape == nullptr)
    {
        DebugStringToFile("Could not create shape for collider. Maybe you are attaching too many shapes to rigidbody?", 0, __FILE__, __LINE__, kError,
            GetInstanceID());
        return;
    }
    // Stored this early because the two bit setters at the end return at once without a shape.
    m_Shape = shape;
    shape->userData = this;
    const PxGeometryType::Enum type = geometry.getType();
    const PxShapeFlags flags = ComputeShapeFlags(type, actor);
    // Contacts are reported if either the collider's object or its body's object listens, so both
    // masks are merged.
    uint32_t mask = m_GameObject->GetMessageMask();
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        mask |= body->GetGameObjectPtr()->GetMessageMask();
    // The filter words are 32 bits wide, so the collider's address is split over word1 and word3:
    // 0x12345678900 gives 0x45678900 and 0x123.
    const uintptr_t reference = reinterpret_cast<uintptr_t>(this);
    const uint32_t low = static_cast<uint32_t>(reference & 0xFFFFFFFFu);
    const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(reference) >> 32);
    // The low byte of word0 is the layer and the notification bits sit above it. Later edits of
    // either part mask on that boundary.
    const uint32_t word0 = (m_GameObject->GetLayer() & 0xFF) | CollisionNotificationBits(mask);
    // The low bits tell dynamic from static: a static box gives 1, a mesh on a dynamic actor 0x22.
    const uint32_t word2 = (actor.isRigidDynamic() != nullptr ? 2u : 1u) | (IsTriangleGeometry(type) ? 0x20u : 0u);
    shape->setSimulationFilterData(PxFilterData(word0, low, word2, high));
    shape->setQueryFilterData(PxFilterData(word0, low, 0, high));
    // Replaces the flags handed to createShape with those that fit the trigger state and actor.
    shape->setFlags(flags);
    shape->setRestOffset(0);
    shape->setContactOffset(m_ContactOffset);
    // Both setters read and rewrite word2, so they have to follow the call that stores the filter
    // data.
    SetCollisionsDisabledBit(collisionsDisabled);
    SetContinuousBits(continuousMode);
}

void Collider::SetCollisionsDisabledBit(bool disabled)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Touches bit 0x10 alone: 0x02 becomes 0x12 when collisions are disabled and returns to 0x02
    // afterwards.
    data.word2 = disabled ? (data.word2 | 0x10) : (data.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetContinuousBits(int mode)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Both mode bits are cleared first so that an earlier mode cannot linger. Mode 1 sets 4, modes
    // 2 and 3 set 12, and other values leave them off: a dynamic box with word2 at 2 goes to 0xE
    // in mode 2.
    data.word2 &= ~0xCu;
    data.word2 |= mode == 1 ? 4u : (mode == 2 || mode == 3 ? 12u : 0u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetNotificationBits(uint32_t bits)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // The old notification bits are replaced and the layer byte is kept, so the bits passed in
    // must not reach into the low byte.
    data.word0 = bits | (data.word0 & 0xFF);
    m_Shape->setSimulationFilterData(data);
}

void Collider::MessageSupportChanged(uint32_t mask)
{
    // Applies to static colliders; with a body, the mask has to include the body's object as well,
    // which this argument alone does not show.
    if (m_Shape == nullptr || GetRigidbody() != nullptr)
        return;
    if (MaskHasMessage(mask, kOnTriggerStay) && m_Scene != nullptr)
        m_Scene->PromoteColliderTriggerPairs(*this);
    SetNotificationBits(CollisionNotificationBits(mask));
}

void Collider::SetIsTrigger(bool trigger)
{
    GetPhysicsManager().CompletePendingJobs();
    m_IsTrigger = trigger;
    if (m_Shape != nullptr && m_Shape->getActor() != nullptr)
    {
        // The flags depend on geometry and actor as well as on the trigger state, so the whole set
        // is worked out again. The mass refresh follows because the body may have gained or lost a
        // simulating shape.
        m_Shape->setFlags(ComputeShapeFlags(m_Shape->getGeometryType(), *m_Shape->getActor()));
        if (Rigidbody* body = GetRigidbody())
            body->UpdateMassProperties();
    }
}

void Collider::SetMaterial(int32_t id)
{
    if (!SupportsMaterial())
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Setting the Material property is not supported for Colliders of type %s.", GetType()->className);
        return;
    }
    GetPhysicsManager().CompletePendingJobs();
    // The id is kept for Transfer even though ResolveMaterial does not look at it.
    m_Material = id;
    if (m_Shape != nullptr)
        if (PxMaterial* material = ResolveMaterial())
            m_Shape->setMaterials(&material, 1);
}

void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    // Writes the filter data back unchanged; the ignored pairs live in the list below, not in the
    // filter words.
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    // The list is sorted by address and free of duplicates. IsIgnoring searches it by halves, so
    // an insertion anywhere but at this position would break it.
    auto it = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), &other);
    const bool present = it != m_IgnoreList.end() && *it == &other;
    if (ignore && !present)
        m_IgnoreList.insert(it, &other);
    else if (!ignore && present)
        m_IgnoreList.erase(it);
}

bool Collider::IsIgnoring(const Collider& other) const
{
    // Answers for this collider's list alone; the other side is not consulted.
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), const_cast<Collider*>(&other));
}

bool Collider::ComputeLocalPose(Transform& bodyTransform, Matrix4x4f& out) const
{
    Transform* own = GetTransformPtr();
    if (own == nullptr)
        return false;
    const Matrix4x4f world = GetWorldPose(*own);
    const Matrix4x4f inverse = bodyTransform.GetWorldToLocalMatrixNoScale();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0;
            // Multiplies the body's inverse by the collider's world pose, both without scale. With
            // no rotation, a body at x 10 and a collider at x 12 give a local x of 2.
            for (int k = 0; k < 4; ++k)
                sum += inverse.Get(r, k) * world.Get(k, c);
            out.Get(r, c) = sum;
        }
    // One infinite or NaN entry rejects the pose, and callers then leave the shape where it was.
    // Entries 3, 7 and 11 are not tested.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15})
        if (!std::isfinite(out.m_Data[i]))
        {
            std::string text = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
            text += GetScenePathText();
            DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
            return false;
        }
    return true;
}

void Collider::ApplyLocalPose(PxShape& shape, PxRigidActor& actor, const Matrix4x4f& matrix)
{
    shape.setLocalPose(PoseOfMatrix(matrix));
    // PhysX permits wakeUp just for a non-kinematic actor that is in a scene, hence both tests. A
    // sleeping body would otherwise not react to its moved shape.
    if (PxRigidDynamic* dynamic = actor.isRigidDynamic())
        if (actor.getScene() != nullptr && (dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            dynamic->wakeUp();
}

void Collider::MoveShape(bool refreshMass)
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        // Goes through the virtual call, so a collider with a centre offset places its actor its
        // own way.
        SetStaticActorPose();
        return;
    }
    Matrix4x4f local;
    if (Transform* bodyTransform = body->GetTransformPtr())
        if (ComputeLocalPose(*bodyTransform, local))
            ApplyLocalPose(*m_Shape, *m_Shape->getActor(), local);
    if (refreshMass)
        body->UpdateMassProperties();
}

void Collider::OnLayersChanged()
{
    if (m_Shape == nullptr || m_GameObject == nullptr)
        return;
    PxFilterData sim = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    // Replaces the layer byte and keeps the notification bits. Word2 is not written, so the body,
    // mesh and continuous bits survive a layer change.
    const uint32_t word0 = (sim.word0 & ~0xFFu) | (m_GameObject->GetLayer() & 0xFF);
    const uintptr_t reference = reinterpret_cast<uintptr_t>(this);
    sim.word0 = query.word0 = word0;
    sim.word1 = query.word1 = static_cast<uint32_t>(reference & 0xFFFFFFFFu);
    sim.word3 = query.word3 = static_cast<uint32_t>(static_cast<uint64_t>(reference) >> 32);
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
}

void Collider::ForceRecreate()
{
    if (m_GameObject != nullptr && m_GameObject->IsActive() && GetEnabled())
    {
        Cleanup();
        Create(nullptr);
    }
}

namespace
{
// The kit's world bounds of the shape's geometry at a pose, as centre and
// half extents.
ColliderBounds ShapeBoundsAt(PxShape& shape, const PxTransform& pose)
{
    // The factor 1 asks for the bounds without enlargement.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), pose, 1.0f);
    ColliderBounds b;
    b.center = Vector3f((bounds.minimum.x + bounds.maximum.x) * 0.5f, (bounds.minimum.y + bounds.maximum.y) * 0.5f, (bounds.minimum.z + bounds.maximum.z) * 0.5f);
    b.extent = Vector3f((bounds.maximum.x - bounds.minimum.x) * 0.5f, (bounds.maximum.y - bounds.minimum.y) * 0.5f, (bounds.maximum.z - bounds.minimum.z) * 0.5f);
    return b;
}
}  // namespace

ColliderBounds Collider::GetBounds()
{
    ColliderBounds b;
    Transform* t = GetTransformPtr();
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
    {
        // Without a shape the result is the Transform's position with the default extent.
        if (t != nullptr)
            b.center = t->GetPosition();
        return b;
    }
    // Pending Transform changes must reach the actor before its pose is read.
    GetPhysicsManager().AutoSyncTransforms();
    return ShapeBoundsAt(*m_Shape, m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose());
}

ColliderBounds Collider::GetBoundsAt(Transform& transform)
{
    ColliderBounds b;
    Vector3f p;
    Quaternionf q;
    transform.GetPositionAndRotation(p, q);
    b.center = p;
    if (m_Shape == nullptr)
        return b;
    // Uses the given Transform's pose and not the shape's local offset; colliders with a centre go
    // through CentredBoundsAt.
    return ShapeBoundsAt(*m_Shape, PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w)));
}

ColliderBounds Collider::CentredBoundsAt(Transform& transform, const Vector3f& center)
{
    ColliderBounds b = Collider::GetBoundsAt(transform);
    // Moving a box does not change its extent, so correcting the centre afterwards is enough.
    if (m_Shape != nullptr)
        b.center = transform.TransformPoint(center);
    return b;
}

bool Collider::Raycast(const QueryRay& ray, RaycastHit& hit, float maxDistance)
{
    if (m_Shape == nullptr)
        return false;
    const Vector3f& o = ray.origin;
    const Vector3f& d = ray.direction;
    // The kit asserts on rays it cannot trace: refuse them here.
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) ||
        (d.x == 0 && d.y == 0 && d.z == 0) || std::isnan(maxDistance) || maxDistance < 0)
        return false;
    // Infinity becomes the largest finite float, so an unlimited ray still passes a finite length.
    if (std::isinf(maxDistance))
        maxDistance = 3.4028235e38f;
    PhysicsManager& manager = GetPhysicsManager();
    manager.AutoSyncTransforms();
    // Tested again because the sync can apply Transform changes to colliders, and the shape or
    // actor is needed below.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return false;
    const PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    PxHitFlags flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    if (manager.GetQueriesHitBackfaces())
        flags |= PxHitFlag::eMESH_BOTH_SIDES;
    PxRaycastHit kitHit;
    if (PxGeometryQuery::raycast(PxVec3(o.x, o.y, o.z), PxVec3(d.x, d.y, d.z), m_Shape->getGeometry().any(), pose, maxDistance, flags, 1, &kitHit) == 0)
        return false;
    // A distance of 0, as when the ray starts inside the shape, is no hit; the negated test also
    // refuses NaN.
    if (!(kitHit.distance > 0))
        return false;
    // The geometry query knows no shape: name this one so the record gets its collider.
    kitHit.shape = m_Shape;
    kitHit.actor = m_Shape->getActor();
    RaycastHit::FromKitHit(kitHit, hit, true);
    return true;
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The plain id travels inside a reference type so that the transfer treats it as an object
    // reference, and is copied back in case it was changed.
    PhysicMaterialReference material{m_Material};
    transfer.Transfer(material, "m_Material");
    m_Material = material.m_InstanceID;
    // A remapping pass deals with references, and the remaining fields hold none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    // Pads after the two bools so that a derived class's fields start aligned.
    transfer.Align();
}

RuntimeTypeRecord Collider::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(Collider)
