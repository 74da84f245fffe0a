/*
 * Keeps a body's serialized settings and its kit actor in agreement. The setters complete pending
 * physics jobs before touching the actor, check their input, store the setting and pass it on if
 * an actor exists; ActivateActor applies the stored settings to a new one. Changing activation
 * replaces the actor, so AwakeFromLoad and Deactivate both go through ActivateActor, with
 * ReleaseActor undoing the scene lists, trigger pairs and collider shapes. Poses flow from the
 * Transform through SetPoseFromTransform, and m_FollowsTransform records whether a kinematic body
 * takes its pose from there.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModuleHost.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

using namespace physicskit;

namespace
{
// The bounds SetMass clamps to. The lower one stays above zero because the kit reads a mass of
// zero as infinite.
const float kBodyMinimumMass = 0.0000001f;
const float kBodyMaximumMass = 1000000000.0f;
const char* const kKinematicContinuousText = "Kinematic body only supports Speculative Continuous collision detection";

PxVec3 BodyKitVector(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

Vector3f BodyEngineVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

PxQuat BodyKitQuat(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}

// Compares poses with a tolerance: the squared limit of about 1e-10 is a distance of 1e-5. The
// rotation is tested against both q and -q, which are the same rotation: (0,0,0,1) and (0,0,0,-1)
// have a squared difference of 4 but a squared sum of 0, so they count as equal.
bool BodyPosesEqual(const PxTransform& a, const PxTransform& b)
{
    const PxVec3 d = a.p - b.p;
    if (d.dot(d) > 9.9999994e-11f)
        return false;
    const float dx = a.q.x - b.q.x, dy = a.q.y - b.q.y, dz = a.q.z - b.q.z, dw = a.q.w - b.q.w;
    const float sx = a.q.x + b.q.x, sy = a.q.y + b.q.y, sz = a.q.z + b.q.z, sw = a.q.w + b.q.w;
    return dx * dx + dy * dy + dz * dz + dw * dw <= 9.9999994e-11f || sx * sx + sy * sy + sz * sz + sw * sw <= 9.9999994e-11f;
}

// Registered for the Rigidbody type, which is what makes the cast of receiver valid. A message
// without motion data is ignored.
void BodyAnimatorMove(void* receiver, int, MessageData& data)
{
    if (RootMotionData* motion = data.GetData<RootMotionData*>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMove(*motion);
}
}

// Accepts lengths within 0.01 of 1: 0.995 passes, 0.98 does not. Checking for finite parts first
// keeps NaN and infinity out of the length.
bool RotationIsUnit(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

void RegisterRigidbodyMessages()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin, &BodyAnimatorMove,
        &GetMessageParameterTypes().rootMotionDataType);
}

Rigidbody::Rigidbody(MemLabelId label) : Zeruz::Component(label)
{
    // The scene's depth lists hold bare nodes; Simulate gets from a node back to its body through
    // owner.
    m_DepthNode.owner = this;
}

Rigidbody::~Rigidbody() = default;

Transform* Rigidbody::GetTransformPtr() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr;
}

// Counts the ancestors: 0 for a root object and for a body without a Transform. InterpolateBodies
// sorts by it to handle parents before children.
int Rigidbody::GetHierarchyDepth() const
{
    int depth = 0;
    Transform* t = GetTransformPtr();
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
        ++depth;
    return depth;
}

void Rigidbody::Reset()
{
    Zeruz::Component::Reset();
    m_Mass = 1.0f;
    m_Drag = 0;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_Constraints = 0;
    m_CollisionDetection = 0;
}

void Rigidbody::CheckConsistency()
{
    Zeruz::Component::CheckConsistency();
    // Negated so that a NaN mass from loaded data also becomes the minimum.
    if (!(m_Mass >= kBodyMinimumMass))
        m_Mass = kBodyMinimumMass;
}

void Rigidbody::CleanupBeforeDestroy()
{
    ReleaseActor(false);
    std::vector<Collider*> colliders;
    Zeruz::Component::CleanupBeforeDestroy();
}

// Logs the first value that isn't finite and returns false, on which callers keep the old setting.
// Callers pass the address of x with a count of 3 or 4, which relies on the components lying next
// to each other in memory.
bool Rigidbody::CheckFinite(const float* values, int count, const char* what) const
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
        {
            const std::string text = std::string("Rigidbody ") + what + " must be finite; \"" + (m_GameObject != nullptr ? m_GameObject->GetName() : "") +
                "\" keeps its previous value.";
            DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
            return false;
        }
    return true;
}

// Finds colliders through the actor's shapes, so the result is empty without an actor and a
// collider not yet attached to it is missing. Shapes without userData are skipped.
void Rigidbody::CollectAttachedColliders(std::vector<Collider*>& out) const
{
    out.clear();
    if (m_Actor == nullptr)
        return;
    std::vector<PxShape*> shapes(m_Actor->getNbShapes());
    m_Actor->getShapes(shapes.data(), static_cast<PxU32>(shapes.size()));
    for (PxShape* s : shapes)
        if (s->userData != nullptr)
            out.push_back(static_cast<Collider*>(s->userData));
}

// Clears both continuous flags before setting at most one, so a change of mode leaves nothing
// behind. Modes 1 and 2 sweep a dynamic body but fall back to speculative on a kinematic one, for
// which the kit has no swept detection; mode 3 is speculative for both, and other modes leave both
// off.
void Rigidbody::ApplyContinuousFlags(int mode)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, false);
    if (mode == 1 || mode == 2)
        m_Actor->setRigidBodyFlag(m_IsKinematic ? PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD : PxRigidBodyFlag::eENABLE_CCD, true);
    else if (mode == 3)
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, true);
}

// Makes sure the body has an actor whose scene membership matches active. An inactive body gets an
// actor as well, outside any scene, so that setters have somewhere to store kit state such as
// iteration counts.
void Rigidbody::ActivateActor(bool active)
{
    PxPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return;
    // With an actor already in the wanted state nothing is touched, not even changed settings;
    // AwakeFromLoad applies those itself.
    if (m_Actor != nullptr && m_InScene == active)
        return;
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform());
    if (actor == nullptr)
        return;
    PhysicsManager& manager = GetPhysicsManager();
    actor->setSolverIterationCounts(static_cast<PxU32>(manager.GetDefaultSolverIterations()), static_cast<PxU32>(manager.GetDefaultSolverVelocityIterations()));
    actor->setSleepThreshold(manager.GetSleepThreshold());
    // The way back from a kit actor to its body.
    actor->userData = this;
    if (m_Actor != nullptr)
    {
        // A new actor replaces the old one (activation changed): what was set
        // on the old one goes over, so explicit mass frames, iteration counts
        // and limits survive a deactivation.
        const PxTransform pose = m_Actor->getGlobalPose();
        const PxVec3 v = m_Actor->getLinearVelocity(), w = m_Actor->getAngularVelocity();
        const PxTransform massFrame = m_Actor->getCMassLocalPose();
        const PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        PxU32 positionIterations = 0, velocityIterations = 0;
        m_Actor->getSolverIterationCounts(positionIterations, velocityIterations);
        const PxReal sleepThreshold = m_Actor->getSleepThreshold();
        const PxReal maxAngularVelocity = m_Actor->getMaxAngularVelocity();
        const PxReal maxDepenetrationVelocity = m_Actor->getMaxDepenetrationVelocity();
        // Everything to be carried over has been read above, because this call releases the old
        // actor. It also resets m_InScene and m_Scene, which are set afresh afterwards.
        ReleaseActor(true);
        m_Actor = actor;
        m_InScene = active;
        m_Actor->setGlobalPose(pose, false);
        PxTransform frame = m_Actor->getCMassLocalPose();
        // Just explicit values are carried over. Automatic ones depend on the attached shapes and
        // are worked out again by UpdateMassProperties.
        if (!m_AutomaticInertia)
        {
            frame.q = massFrame.q;
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
        if (!m_AutomaticCenterOfMass)
            frame.p = massFrame.p;
        m_Actor->setCMassLocalPose(frame);
        // Velocities go in before the kinematic flag below, since the kit refuses to set them on a
        // kinematic body.
        m_Actor->setLinearVelocity(v, false);
        m_Actor->setAngularVelocity(w, false);
        m_Actor->setSolverIterationCounts(positionIterations, velocityIterations);
        m_Actor->setSleepThreshold(sleepThreshold);
        m_Actor->setMaxAngularVelocity(maxAngularVelocity);
        m_Actor->setMaxDepenetrationVelocity(maxDepenetrationVelocity);
    }
    else
    {
        m_Actor = actor;
        m_InScene = active;
        // With no shapes yet there is nothing to derive inertia from, so the tensor starts at one
        // on each axis.
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    m_Actor->setMass(m_Mass);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    ApplyContinuousFlags(m_CollisionDetection);
    // The actor joins the scene after its flags and mass are set, so the scene gets it fully
    // configured.
    if (active && m_GameObject != nullptr)
    {
        m_Scene = GetPhysicsSceneOf(*m_GameObject);
        if (m_Scene != nullptr && m_Scene->GetKitScene() != nullptr)
        {
            m_Scene->GetKitScene()->addActor(*m_Actor);
            m_Scene->AddToDepthList(*this);
        }
        // Shapes attached so far take their notification bits from the messages this object
        // handles.
        SetContactReportFlags(m_GameObject->GetMessageMask());
    }
    UpdateInterpolationNode();
}

// Removes all that refers to the actor and then the actor itself; without one it does nothing.
// With tellColliders the enabled colliders on active objects are created again afterwards,
// otherwise they stay cleaned up.
void Rigidbody::ReleaseActor(bool tellColliders)
{
    if (m_Actor == nullptr)
        return;
    GetPhysicsManager().CompletePendingJobs();
    std::vector<Collider*> colliders;
    // Colliders are found through the actor's shapes, so the list must be taken before Cleanup and
    // release; the Create loop at the end still needs it.
    CollectAttachedColliders(colliders);
    // Needs m_Scene, which is cleared further down.
    if (m_Scene != nullptr)
        m_Scene->RemoveRigidbodyTriggerPairs(*this);
    for (Collider* c : colliders)
        c->Cleanup();
    if (m_InScene && m_Actor->getScene() != nullptr)
        m_Actor->getScene()->removeActor(*m_Actor, true);
    m_Actor->release();
    m_Actor = nullptr;
    m_InScene = false;
    // The node is linked into the scene's interpolation list, so it is unlinked before being
    // deleted; otherwise the list would keep a dangling pointer.
    if (m_InterpolationNode != nullptr)
    {
        m_InterpolationNode->Unlink();
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
    }
    // No actor is left to differ from the stored settings, so the applied values are set equal to
    // them.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_DepthNode.Unlink();
    m_Scene = nullptr;
    if (tellColliders)
        for (Collider* c : colliders)
            if (c->GetGameObjectPtr() != nullptr && c->GetGameObjectPtr()->IsActive() && c->GetEnabled())
                c->Create(this);
}

// Brings the actor in line after loading, activation or an edit of the serialized data: creates or
// replaces it, finds the parent body, applies settings, takes over the Transform's pose and
// gathers the colliders below. The order matters, as each later step works on the actor and scene
// chosen by ActivateActor.
void Rigidbody::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    const bool active = m_GameObject != nullptr && m_GameObject->IsActive();
    GetPhysicsManager().SetRigidbodyTransformInterest(*this, active);
    const bool hadActor = m_Actor != nullptr;
    ActivateActor(active);
    RecomputeParentBody();
    // ActivateActor leaves an actor alone if its activation is unchanged, so settings that loading
    // wrote straight into the fields are sent to it here through the setters. An actor created
    // just now for the first time already has them.
    if (m_Actor != nullptr && (awakeMode & 2) == 0 && hadActor)
    {
        const bool kinematic = m_IsKinematic;
        m_IsKinematic = !kinematic;
        SetIsKinematic(kinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
    }
    UpdateInterpolationNode();
    if (active && m_Actor != nullptr)
    {
        if (Transform* t = GetTransformPtr())
        {
            Vector3f p;
            Quaternionf q;
            t->GetPositionAndRotation(p, q);
            const PxTransform pose(BodyKitVector(p), BodyKitQuat(q));
            // The Transform decides where an active body starts, and the actor is placed there
            // without being moved through the space between.
            m_Actor->setGlobalPose(pose, true);
            if (m_IsKinematic)
            {
                // The target is set to the same pose, so the next step doesn't pull the body
                // towards an older one.
                SetKinematicTarget(pose);
                m_FollowsTransform = true;
            }
        }
        // Colliders already awake on this object and below move onto the actor.
        std::vector<Collider*> list;
        // Walks the whole subtree with an explicit stack, starting at the body's own object. It
        // doesn't stop at nested rigidbodies; their colliders are refreshed as well, and each
        // finds its own body in RefreshAttachedRigidbody.
        std::vector<Transform*> stack;
        if (Transform* t = GetTransformPtr())
            stack.push_back(t);
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            if (GameObject* go = t->GetGameObjectPtr())
                for (size_t i = 0; i < go->GetComponentCount(); ++i)
                    if (Collider* c = dynamic_cast<Collider*>(go->ComponentAt(i)))
                        c->RefreshAttachedRigidbody();
            for (size_t i = 0; i < t->GetChildCount(); ++i)
                stack.push_back(t->GetChild(i));
        }
    }
    // Following the Transform has a meaning for kinematic bodies alone; a dynamic one is driven by
    // the simulation.
    if (!m_IsKinematic)
        m_FollowsTransform = false;
    if ((awakeMode & 8) != 0 && m_GameObject != nullptr)
        if (Transform* t = GetTransformPtr())
        {
            MessageData data;
            t->SendMessageToSelfAndChildren(kForceRecreateCollider, data);
        }
}

// Takes the body out of the simulation. Trigger pairs go first, while m_Scene is still known.
// Except for operation 2, the actor is replaced by one outside the scene that keeps velocities and
// explicit mass values for a later activation.
void Rigidbody::Deactivate(int operation)
{
    GetPhysicsManager().CompletePendingJobs();
    if (m_Scene != nullptr)
        m_Scene->RemoveRigidbodyTriggerPairs(*this);
    GetPhysicsManager().SetRigidbodyTransformInterest(*this, false);
    m_ParentBody = nullptr;
    if (operation != 2)
        ActivateActor(false);
    // ReleaseActor has unlinked the node if the actor was replaced; for operation 2 it is still
    // linked and must leave the list here.
    m_DepthNode.Unlink();
}

// Finds the nearest ancestor with a Rigidbody; the search starts at the parent, so the body can't
// find itself. Simulate uses the result to decide if a sleeping body still needs its Transform
// written.
void Rigidbody::RecomputeParentBody()
{
    m_ParentBody = nullptr;
    Transform* t = GetTransformPtr();
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
        if (GameObject* go = p->GetGameObjectPtr())
            if (Rigidbody* body = go->QueryComponent<Rigidbody>())
            {
                m_ParentBody = body;
                break;
            }
    // A new parent may mean a new depth, so a body already in a depth list is added again to land
    // in the right one. An unlinked body is left out.
    if (m_Scene != nullptr && m_DepthNode.IsLinked())
        m_Scene->AddToDepthList(*this);
}

// Each attached collider gets the union of what the body's object listens to and what its own
// object does, so a handler on either side is enough to have contacts reported.
void Rigidbody::SetContactReportFlags(uint32_t supportedMessages)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = CollisionNotificationBits(supportedMessages);
    if (MaskHasMessage(supportedMessages, kOnTriggerStay) && m_Scene != nullptr)
        m_Scene->PromoteRigidbodyTriggerPairs(*this);
    std::vector<Collider*> colliders;
    CollectAttachedColliders(colliders);
    for (Collider* c : colliders)
    {
        uint32_t own = c->GetGameObjectPtr() != nullptr ? c->GetGameObjectPtr()->GetMessageMask() : 0;
        c->SetNotificationBits(bits | CollisionNotificationBits(own));
    }
}

// Keeps a node exactly as long as interpolation is on and the body is in a scene. The body owns
// the node and the scene's list merely links it. Calling this again with nothing changed has no
// effect, so the other methods call it freely.
void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate != 0 && m_InScene && m_Scene != nullptr)
    {
        if (m_InterpolationNode == nullptr)
        {
            m_InterpolationNode = new InterpolationNode();
            m_InterpolationNode->body = this;
            m_InterpolationNode->owner = this;
        }
        if (!m_InterpolationNode->IsLinked())
            m_Scene->GetInterpolationList().PushFront(*m_InterpolationNode);
    }
    else if (m_InterpolationNode != nullptr)
    {
        m_InterpolationNode->Unlink();
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
    }
}

// Recomputes mass, centre of mass and inertia from the shapes, except for the parts set
// explicitly. A kinematic body just gets its mass, since forces don't move it.
void Rigidbody::UpdateMassProperties()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutomaticInertia && !m_AutomaticCenterOfMass)
        return;
    std::vector<PxShape*> shapes(m_Actor->getNbShapes());
    m_Actor->getShapes(shapes.data(), static_cast<PxU32>(shapes.size()));
    bool anySolid = false;
    // Trigger shapes have no substance, so they don't count as a source of mass; a body with
    // triggers alone takes the fallback branch.
    for (PxShape* s : shapes)
        anySolid |= (s->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
    if (anySolid)
    {
        const PxTransform frame = m_Actor->getCMassLocalPose();
        const PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        const PxVec3 com = BodyKitVector(m_ExplicitCenterOfMass);
        // This overwrites both the tensor and the mass frame, which is why they were saved above.
        // With an explicit centre the inertia is computed about that point.
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_AutomaticCenterOfMass ? nullptr : &com);
        if (!m_AutomaticInertia)
        {
            // Puts back the explicit tensor and its rotation but keeps the newly computed centre.
            PxTransform kept = m_Actor->getCMassLocalPose();
            kept.q = frame.q;
            m_Actor->setCMassLocalPose(kept);
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        if (m_AutomaticCenterOfMass)
        {
            // With no solid shape the centre of mass falls back to the actor's origin and the
            // tensor to one on each axis.
            PxTransform frame = m_Actor->getCMassLocalPose();
            frame.p = PxVec3(0, 0, 0);
            m_Actor->setCMassLocalPose(frame);
        }
        if (m_AutomaticInertia)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        }
    }
    // The fresh tensor has lost the zeros that freeze rotation axes, so the constraints are
    // applied again.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Undoes movement along frozen axes and blocks rotation about frozen ones. Bits 2, 4 and 8 freeze
// position on x, y and z; 16, 32 and 64 freeze rotation. Simulate calls it after a step while the
// Transform still holds the earlier pose, which serves as the reference to return to.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr)
        return;
    Transform* t = GetTransformPtr();
    const PxTransform frame = m_Actor->getCMassLocalPose();
    const PxTransform actorPose = m_Actor->getGlobalPose();
    PxTransform before = actorPose;
    if (t != nullptr)
    {
        Vector3f p;
        Quaternionf q;
        t->GetPositionAndRotation(p, q);
        before = PxTransform(BodyKitVector(p), BodyKitQuat(q));
    }
    // Positions are compared at the centre of mass, not at the actor's origin, so a body turning
    // about its centre isn't taken for one that moved.
    const PxVec3 comNow = actorPose.transform(frame.p);
    const PxVec3 comBefore = before.transform(frame.p);
    PxVec3 com = comNow;
    PxVec3 v = m_Actor->getLinearVelocity();
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (2 << axis)) != 0)
        {
            // With constraints 4 only axis 1 matches, as 2 << 1 is 4: y goes back to its earlier
            // value and the y velocity is cleared, while x and z keep the step's result.
            com[axis] = comBefore[axis];
            v[axis] = 0;
        }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(v, false);
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The tensor is defined in the mass frame, so the angular velocity is turned into that
        // frame before an axis is cleared and turned back afterwards.
        const PxQuat massRotation = actorPose.q * frame.q;
        PxVec3 w = massRotation.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (16 << axis)) != 0 && inertia[axis] > 0)
            {
                // The kit treats zero inertia as infinite, so no torque can turn the body about
                // this axis any more. Axes already at zero are skipped, which saves the writes
                // below when nothing is new.
                inertia[axis] = 0;
                w[axis] = 0;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(massRotation.rotate(w), true);
        }
    }
    // Converts the corrected centre back to an actor position. With the centre 1 above the origin,
    // no rotation and a fall from y = 0 to -0.5 with y frozen, the centre returns from 0.5 to 1
    // and the actor to 1 - 1 = 0.
    const PxVec3 offset = actorPose.q.rotate(frame.p);
    m_Actor->setGlobalPose(PxTransform(com - offset, actorPose.q), false);
}

void Rigidbody::SetMass(float mass)
{
    GetPhysicsManager().CompletePendingJobs();
    // NaN passes through comparisons and would survive the clamp, so it is refused here, with
    // CheckFinite called for its error message. Infinity is simply clamped.
    if (std::isnan(mass))
    {
        CheckFinite(&mass, 1, "mass");
        return;
    }
    // A mass of 0 or below becomes 0.0000001, and anything above 1000000000 becomes that limit.
    m_Mass = mass < kBodyMinimumMass ? kBodyMinimumMass : std::min(mass, kBodyMaximumMass);
    if (m_Actor == nullptr)
        return;
    // Automatic inertia scales with mass and is recomputed; an explicit tensor stays as it is and
    // just the mass changes.
    if (m_AutomaticInertia)
        UpdateMassProperties();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&drag, 1, "drag"))
        return;
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&drag, 1, "angular drag"))
        return;
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool on)
{
    GetPhysicsManager().CompletePendingJobs();
    // A sleeping body wouldn't notice gravity coming back and would hang in place, so it is woken
    // up.
    if (on && !m_UseGravity)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !on);
    m_UseGravity = on;
}

// Switches between simulated and kinematic. Without an actor just the field is stored, for
// ActivateActor to apply. The change is judged by the actor's own flag, not the field, so a field
// already written by loading doesn't hide it.
void Rigidbody::SetIsKinematic(bool on)
{
    GetPhysicsManager().CompletePendingJobs();
    m_IsKinematic = on;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == on)
        return;
    if (on && (m_CollisionDetection == 1 || m_CollisionDetection == 2))
    {
        DebugStringToFile(kKinematicContinuousText, 0, __FILE__, __LINE__, kScriptingWarning, GetInstanceID());
        // Swept detection is switched off before the kinematic flag is set, because the kit
        // doesn't allow the two together. The stored mode is not changed here.
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, true);
    }
    // Collected before the switch, so the trigger state can be set again on shapes that are
    // attached.
    std::vector<Collider*> colliders;
    CollectAttachedColliders(colliders);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, on);
    for (Collider* c : colliders)
        if (c->GetShape() != nullptr && c->GetShape()->getActor() != nullptr)
            c->SetIsTrigger(c->GetIsTrigger());
    UpdateInterpolationNode();
    const int32_t constraints = m_Constraints;
    // Inverting the stored bits makes SetConstraints see a difference and run in full; with equal
    // bits it would return at once. For constraints 0 the field briefly holds -1.
    m_Constraints = ~constraints;
    SetConstraints(constraints);
    UpdateMassProperties();
    // Reads the flag back, so the field tells what the actor really took on.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_FollowsTransform = on;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int32_t bits)
{
    GetPhysicsManager().CompletePendingJobs();
    if (bits == m_Constraints)
        return;
    // Tests for axes being released: going from 14 to 6 leaves 14 & ~6 = 8, so z becomes free and
    // the body wakes up to move along it. Adding constraints doesn't wake it.
    if ((m_Constraints & ~bits) != 0)
        WakeUp();
    m_Constraints = bits;
    // Recomputing the mass data first restores the inertia of released rotation axes; the
    // remaining constraints are then applied on top.
    UpdateMassProperties();
}

// A kinematic body asked for mode 1 or 2 stores 3 instead, after a warning. The early return needs
// both the stored and the applied mode to match, since loading can change the stored one alone.
void Rigidbody::SetCollisionDetectionMode(int mode)
{
    GetPhysicsManager().CompletePendingJobs();
    if (m_IsKinematic && (mode == 1 || mode == 2))
    {
        DebugStringToFile(kKinematicContinuousText, 0, __FILE__, __LINE__, kScriptingWarning, GetInstanceID());
        mode = 3;
    }
    if (mode == m_AppliedCollisionDetection && mode == m_CollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    ApplyContinuousFlags(mode);
    std::vector<Collider*> colliders;
    CollectAttachedColliders(colliders);
    // The shapes carry the mode in their filter bits as well and must agree with the actor's
    // flags.
    for (Collider* c : colliders)
        c->SetContinuousBits(mode);
}

void Rigidbody::SetDetectCollisions(bool on)
{
    GetPhysicsManager().CompletePendingJobs();
    if (on == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = on;
    std::vector<Collider*> colliders;
    CollectAttachedColliders(colliders);
    for (Collider* c : colliders)
        c->SetCollisionsDisabledBit(!on);
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationNode();
}

// From here on the centre is explicit: UpdateMassProperties passes it to the kit instead of
// computing one, and ActivateActor carries it over to a new actor.
void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&position.x, 3, "centre of mass"))
        return;
    m_ExplicitCenterOfMass = position;
    m_AutomaticCenterOfMass = false;
    if (m_Actor != nullptr)
    {
        PxTransform frame = m_Actor->getCMassLocalPose();
        frame.p = BodyKitVector(position);
        m_Actor->setCMassLocalPose(frame);
    }
    UpdateMassProperties();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    GetPhysicsManager().CompletePendingJobs();
    m_AutomaticInertia = false;
    // Written as a negated comparison, so NaN is refused along with zero and negative values;
    // infinity passes it and is caught by CheckFinite.
    if (!(tensor.x > 1.1920929e-7f && tensor.y > 1.1920929e-7f && tensor.z > 1.1920929e-7f) || !CheckFinite(&tensor.x, 3, "inertia tensor"))
    {
        DebugStringToFile("Inertia tensor must be larger then zero in all coordinates.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_ExplicitInertia = tensor;
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(BodyKitVector(tensor));
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&rotation.x, 4, "inertia tensor rotation"))
        return;
    m_AutomaticInertia = false;
    if (m_Actor != nullptr)
    {
        PxTransform frame = m_Actor->getCMassLocalPose();
        frame.q = BodyKitQuat(rotation);
        m_Actor->setCMassLocalPose(frame);
    }
}

// Sets the velocity directly and wakes the body. Components along frozen axes are cleared first,
// so the body doesn't start to move where ApplyConstraints would have to pull it back.
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&velocity.x, 3, "velocity") || m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (2 << axis)) != 0)
            v[axis] = 0;
    m_Actor->setLinearVelocity(BodyKitVector(v), true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&velocity.x, 3, "angular velocity") || m_Actor == nullptr)
        return;
    Vector3f w = velocity;
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (16 << axis)) != 0)
            w[axis] = 0;
    m_Actor->setAngularVelocity(BodyKitVector(w), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? BodyEngineVector(m_Actor->getLinearVelocity()) : Vector3f();
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? BodyEngineVector(m_Actor->getAngularVelocity()) : Vector3f();
}

// The kit sets both iteration counts in one call, so the velocity count is read and passed back
// unchanged. The value is clamped to 1..255: 0 becomes 1 and 300 becomes 255. It lives on the
// actor alone, so without an actor the call has no effect.
void Rigidbody::SetSolverIterations(int n)
{
    GetPhysicsManager().CompletePendingJobs();
    if (m_Actor == nullptr)
        return;
    PxU32 position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(static_cast<PxU32>(std::clamp(n, 1, 255)), velocity);
}

void Rigidbody::SetSolverVelocityIterations(int n)
{
    GetPhysicsManager().CompletePendingJobs();
    if (m_Actor == nullptr)
        return;
    PxU32 position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(position, static_cast<PxU32>(std::clamp(n, 1, 255)));
}

// Syncs Transforms first, if automatic syncing is on, so a position just set through the Transform
// is already visible here.
Vector3f Rigidbody::GetPosition()
{
    GetPhysicsManager().AutoSyncTransforms();
    return m_Actor != nullptr ? BodyEngineVector(m_Actor->getGlobalPose().p) : Vector3f();
}

Quaternionf Rigidbody::GetRotation()
{
    GetPhysicsManager().AutoSyncTransforms();
    if (m_Actor == nullptr)
        return Quaternionf();
    const PxQuat q = m_Actor->getGlobalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The kit accepts a target only for an actor that is in a scene, so calls for an inactive body are
// ignored.
void Rigidbody::SetKinematicTarget(const PxTransform& pose)
{
    if (m_Actor != nullptr && m_InScene)
        m_Actor->setKinematicTarget(pose);
}

// Moves the body and keeps its rotation. For a kinematic body the move is a target for the next
// step, and teleport also places it there at once; for a dynamic body teleport is what moves it.
void Rigidbody::SetPosition(const Vector3f& position, bool teleport, bool followsTransform)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&position.x, 3, "position") || m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = BodyKitVector(position);
    if (m_IsKinematic)
    {
        PxTransform target;
        // Keeps the rotation of a target already waiting, so SetPosition followed by SetRotation
        // before a step yields both changes instead of the second undoing the first.
        if (m_Actor->getKinematicTarget(target))
            pose.q = target.q;
        SetKinematicTarget(pose);
        m_FollowsTransform = followsTransform;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->poseSetDirectly = 1;
    if (teleport)
        m_Actor->setGlobalPose(pose, true);
}

// The counterpart of SetPosition: changes the rotation and keeps the position, taken from a
// waiting target if there is one.
void Rigidbody::SetRotation(const Quaternionf& rotation, bool teleport, bool followsTransform)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!RotationIsUnit(rotation))
    {
        DebugStringToFile("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = BodyKitQuat(rotation);
    if (m_IsKinematic)
    {
        PxTransform target;
        if (m_Actor->getKinematicTarget(target))
            pose.p = target.p;
        SetKinematicTarget(pose);
        m_FollowsTransform = followsTransform;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->poseSetDirectly = 1;
    if (teleport)
        m_Actor->setGlobalPose(pose, true);
}

// For a kinematic body this just changes the rotation of the target, so the next step turns it
// there; a dynamic body is turned at once.
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!RotationIsUnit(rotation))
    {
        DebugStringToFile("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    if (m_IsKinematic)
    {
        PxTransform target;
        if (m_Actor->getKinematicTarget(target))
            pose = target;
        pose.q = BodyKitQuat(rotation);
        SetKinematicTarget(pose);
        // The pose now comes from the target, so Simulate must write the result back to the
        // Transform instead of pulling the body to the Transform's old pose.
        m_FollowsTransform = false;
    }
    else
    {
        pose.q = BodyKitQuat(rotation);
        m_Actor->setGlobalPose(pose, true);
    }
}

// Takes position and rotation from the Transform together. Simulate calls it for kinematic bodies
// that follow their Transform, SyncTransforms for edited ones.
void Rigidbody::SetPoseFromTransform(bool teleport)
{
    Transform* t = GetTransformPtr();
    if (m_Actor == nullptr || t == nullptr)
        return;
    Vector3f p;
    Quaternionf q;
    t->GetPositionAndRotation(p, q);
    const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    if (!CheckFinite(values, 7, "pose from its Transform"))
        return;
    const PxTransform pose(BodyKitVector(p), BodyKitQuat(q));
    if (m_IsKinematic)
    {
        PxTransform target;
        if (!m_Actor->getKinematicTarget(target))
            target = m_Actor->getGlobalPose();
        // Without a waiting target the comparison is made with the current pose. Setting a target
        // wakes a kinematic body, so an unchanged pose is not set again.
        if (!BodyPosesEqual(pose, target))
            SetKinematicTarget(pose);
        m_FollowsTransform = true;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->poseSetDirectly = 1;
    // Setting the pose would wake the body, so a Transform that already matches the actor leaves a
    // sleeping body asleep.
    if (teleport && !BodyPosesEqual(pose, m_Actor->getGlobalPose()))
        m_Actor->setGlobalPose(pose, true);
}

// Ignored for kinematic bodies, bodies outside a scene and a zero force, which would otherwise
// wake the body for nothing.
void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&force.x, 3, "force") || !m_InScene || m_Actor == nullptr || m_IsKinematic || (force.x == 0 && force.y == 0 && force.z == 0))
        return;
    const PxVec3 f = BodyKitVector(force);
    switch (mode)
    {
        case kForceModeImpulse: m_Actor->addForce(f, PxForceMode::eIMPULSE, true); break;
        // The last two mass-independent modes are turned into plain ones by multiplying with the
        // mass: for mass 2 a velocity change of 3 becomes an impulse of 6, and 6 / 2 gives the 3
        // again. Acceleration does the same with a force.
        case kForceModeVelocityChange: m_Actor->addForce(f * m_Actor->getMass(), PxForceMode::eIMPULSE, true); break;
        case kForceModeAcceleration: m_Actor->addForce(f * m_Actor->getMass(), PxForceMode::eFORCE, true); break;
        default: m_Actor->addForce(f, PxForceMode::eFORCE, true); break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    GetPhysicsManager().CompletePendingJobs();
    if (!CheckFinite(&force.x, 3, "force") || !CheckFinite(&position.x, 3, "force position") || !m_InScene || m_Actor == nullptr || m_IsKinematic ||
        (force.x == 0 && force.y == 0 && force.z == 0))
        return;
    // The torque depends on the distance from the centre of mass, so pending Transform edits must
    // reach the actor first.
    GetPhysicsManager().AutoSyncTransforms();
    PxVec3 f = BodyKitVector(force);
    // The kit's addForceAtPos takes just force and impulse, so the other two modes are converted
    // with the mass as in AddForce.
    PxForceMode::Enum kitMode = PxForceMode::eFORCE;
    if (mode == kForceModeImpulse)
        kitMode = PxForceMode::eIMPULSE;
    else if (mode == kForceModeVelocityChange)
    {
        f = f * m_Actor->getMass();
        kitMode = PxForceMode::eIMPULSE;
    }
    else if (mode == kForceModeAcceleration)
        f = f * m_Actor->getMass();
    PxRigidBodyExt::addForceAtPos(*m_Actor, f, BodyKitVector(position), kitMode, true);
}

void Rigidbody::WakeUp()
{
    // The kit allows waking just for dynamic actors in a scene, so other cases are filtered out
    // here and callers needn't check.
    if (m_Actor != nullptr && !m_IsKinematic && m_InScene && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor == nullptr || m_Actor->isSleeping();
}

// Applies the animator's root motion for a frame. Data already marked as handled is left alone,
// and the mark is set at the end so no later receiver applies the motion twice.
void Rigidbody::OnAnimatorMove(RootMotionData& data)
{
    if (m_Actor == nullptr || data.handled)
        return;
    if (m_IsKinematic)
    {
        GetPhysicsManager().AutoSyncTransforms();
        // Teleports and clears the follow flag. The Transform hasn't been moved yet, so following
        // it would pull the body back.
        SetPosition(BodyEngineVector(m_Actor->getGlobalPose().p) + data.deltaPosition, true, false);
        SetRotation(data.targetRotation, true, false);
    }
    else
    {
        const float frameDelta = PhysicsHostDeltaTime();
        const float dt = frameDelta > 0 ? frameDelta : 0.02f;
        // Turns the frame's movement into a velocity: 0.1 in 0.02 seconds is 5 per second. The
        // fallback of 0.02 avoids a division by zero when the frame time isn't positive.
        const Vector3f desired = data.deltaPosition / dt;
        const PxQuat q = m_Actor->getGlobalPose().q;
        const PxVec3 localDesired = q.rotateInv(BodyKitVector(desired));
        const PxVec3 localCurrent = q.rotateInv(m_Actor->getLinearVelocity());
        // Sideways and forward motion come from the animation; the body's own up axis blends the
        // current speed with the animated one. With gravityWeight 0.25, a current speed of -4 and
        // a desired one of 2, the result is 0.25 * -4 + 0.75 * 2 = 0.5.
        const PxVec3 local(localDesired.x, data.gravityWeight * localCurrent.y + (1 - data.gravityWeight) * localDesired.y, localDesired.z);
        if (m_UseGravity && m_Scene != nullptr && m_Scene->GetKitScene() != nullptr)
        {
            const PxVec3 g = m_Scene->GetKitScene()->getGravity();
            AddForce(BodyEngineVector(g) * -(1 - data.gravityWeight), kForceModeForce);
        }
        SetVelocity(BodyEngineVector(q.rotate(local)));
        MoveRotation(data.targetRotation);
    }
    data.handled = true;
}

// Reads or writes the serialized fields. Their order and names are the data format, so a change to
// either needs a new version. A pass that just remaps object references leaves early, as the
// fields below hold none.
template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Data of version 1 has a single freeze-rotation flag instead of constraint bits: true
        // becomes kFreezeRotation, false 0. Only SafeBinaryReader handles this; the other transfer
        // types work with the current layout.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool freeze = false;
            transfer.Transfer(freeze, "m_FreezeRotation");
            m_Constraints = freeze ? kFreezeRotation : 0;
        }
        else
            transfer.Transfer(m_Constraints, "m_Constraints", 0xc00001);
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0xc00001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0x800000);
}

RuntimeTypeRecord Rigidbody::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(Rigidbody)
