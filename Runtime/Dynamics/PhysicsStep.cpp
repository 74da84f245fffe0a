// The step of a physics scene, the sync of Transform edits into the kit,
// interpolation between steps and the player-loop systems of physics.
#include <algorithm>
#include <cmath>
#include <thread>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Dynamics/PhysicsModuleHost.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

using namespace physicskit;

namespace
{
// One task object serves the steps of all scenes. Simulate prepares it before a step and waits for
// it before going on, so consecutive steps can share it; two steps running at the same time could
// not.
CompletionTask& StepCompletionTask()
{
    static CompletionTask task;
    return task;
}

Transform* StepTransformOf(const TransformAccess& access)
{
    return access.hierarchy != nullptr ? access.hierarchy->transform[access.index] : nullptr;
}

// Turns a change-system index into its bit in the dispatch masks: system 3 gives 8, and a negative
// index (not registered) gives 0, which selects nothing when it is or-ed into a mask. The index
// must stay below 64, the width of the mask.
uint64_t StepSystemBit(int system)
{
    return system >= 0 ? (1ull << system) : 0;
}

// Writing actor poses into Transforms marks those Transforms as changed. Consuming the marks right
// after such a write keeps the next SyncTransforms from taking the poses for user edits and
// pushing them back into the actors. The bodyAnimation system is not part of this mask.
void StepClearChangeMarks()
{
    TransformChangeDispatch* d = GetTransformChangeDispatch();
    const PhysicsChangeSystems& s = GetPhysicsChangeSystems();
    if (d != nullptr)
        d->ConsumeAnyChanged(StepSystemBit(s.colliderScale) | StepSystemBit(s.colliderTR) | StepSystemBit(s.bodyT) | StepSystemBit(s.bodyR));
}

Quaternionf StepQuaternionOf(const PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Vector3f StepVectorOf(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Interpolates between two unit rotations along the shorter arc. A quaternion and its negative are
// the same rotation, so a negative dot product means b is on the far side, and it is negated
// first. With a cosine of 0 and t = 0.5 the angle is pi/2 and both weights are sin(pi/4) / 1,
// about 0.707.
Quaternionf SlerpShortest(const Quaternionf& a, Quaternionf b, float t)
{
    float cosine = Dot(a, b);
    if (cosine < 0)
    {
        cosine = -cosine;
        b = -b;
    }
    // From 0.95 up (about 18 degrees or less between the quaternions) the sine gets small and
    // dividing by it loses precision, down to 0/0 for equal inputs. Those cases take the
    // normalized linear blend below.
    if (cosine < 0.95f)
    {
        const float angle = std::acos(cosine);
        const float s = std::sin(angle);
        const float wa = std::sin((1 - t) * angle) / s;
        const float wb = std::sin(t * angle) / s;
        return a * wa + b * wb;
    }
    return Normalize(a * (1 - t) + b * t);
}

bool StepInPlayMode()
{
    return IsWorldPlaying();
}
}

// Runs one complete step on the calling thread: pushes Transform edits in, captures the poses
// before the step, simulates, writes the results back to the Transforms and then dispatches the
// reports. It returns after all of that is done, so the caller sees the final poses.
void PhysicsManager::Simulate(PhysicsSceneHandle handle, float step)
{
    PhysicsScene* scene = GetPhysicsScene(handle);
    if (scene == nullptr)
    {
        WarningString("Physics.Simulate(...) was called with an invalid scene handle therefore the simulation was not run.");
        return;
    }
    // The negated comparison rejects zero and NaN as well as negative steps.
    if (!(step > 0))
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return;
    }
    // The simulating flag stays set until DispatchReports has returned, so a callback that asks
    // for another step of the same scene ends up here instead of re-entering the kit.
    if (scene->IsSimulating())
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects "
                      "therefore the simulation was not run.");
        return;
    }
    ReportDeferredMessages();
    PxScene* kitScene = scene->GetKitScene();
    if (GetPhysicsSDK() == nullptr || kitScene == nullptr)
        return;
    // Edits still waiting in the Transforms must reach the actors first; otherwise the write-back
    // after the step would overwrite them with poses that ignore them.
    SyncTransforms();
    CompletePendingJobs();
    PxSimulationStatistics stats;
    kitScene->getSimulationStatistics(stats);
    // An empty scene leaves before SetLastStep, so its last step time and length stay unchanged.
    if (stats.nbStaticBodies == 0 && stats.nbDynamicBodies == 0)
        return;

    JobWaitHandle capture;
    scene->ScheduleFetchPoses(capture);
    scene->SetSimulating(true);
    scene->SetLastStep(PhysicsHostFixedFrameTime(), step);
    // The pose job has to finish before simulate starts to move the bodies it reads.
    WaitForJobAndClear(capture);

    CompletionTask& completion = StepCompletionTask();
    // Prepare resets the done flag and the reference count, so it must come before simulate gets
    // the task; a flag left set by the previous step would let Wait return at once.
    completion.Prepare(*scene);
    kitScene->simulate(step, &completion, nullptr, 0, true);
    completion.Wait();
    // The results become readable on the actors only after this call; the loop below depends on
    // it.
    kitScene->fetchResults(true);

    for (int depth = 0; depth < PhysicsScene::kDepthListCount; ++depth)
    {
        PhysicsListHead& list = scene->GetDepthList(depth);
        for (PhysicsListNode* n = list.next; n != &list; n = n->next)
        {
            Rigidbody* body = static_cast<Rigidbody*>(n->owner);
            PxRigidDynamic* actor = body->GetActor();
            if (actor == nullptr)
                continue;
            Rigidbody* parent = body->GetParentBody();
            // A sleeping body can be skipped only if its parent body sleeps too or has no actor.
            // An awake parent gets its Transform written, which drags the child's Transform along,
            // so the child's world pose has to be written again.
            if (actor->isSleeping() && (parent == nullptr || parent->GetActor() == nullptr || parent->GetActor()->isSleeping()))
                continue;
            Transform* transform = body->GetTransformPtr();
            if (transform == nullptr)
                continue;
            // For a kinematic body that follows its Transform, the Transform is the source of the
            // pose. The actor is brought to it, and nothing is written back.
            if (body->GetIsKinematic() && body->FollowsTransform())
            {
                body->SetPoseFromTransform(true);
                continue;
            }
            // ApplyConstraints takes the Transform as the pose before the step, so it must run
            // before the Transform is overwritten, and the pose must be read from the actor after
            // it.
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            const PxTransform pose = actor->getGlobalPose();
            transform->SetPositionAndRotation(StepVectorOf(pose.p), StepQuaternionOf(pose.q));
            GameObject* go = body->GetGameObjectPtr();
            if (go != nullptr && go->AnyComponentHandles(kOnDidVelocityChange))
            {
                const Vector3f velocity = StepVectorOf(actor->getLinearVelocity());
                MessageData data;
                // The message carries a pointer to a local variable, so a handler must copy the
                // velocity if it wants to keep it.
                data.SetData<const Vector3f*>(&velocity, &GetMessageParameterTypes().vector3fType);
                go->SendMessageAny(kOnDidVelocityChange, data);
            }
        }
    }
    StepClearChangeMarks();
    scene->DispatchReports();
    scene->SetSimulating(false);
}

// Collects the Transforms marked as changed since the last sync and passes them to the rigidbodies
// and then to the colliders on the same objects. Pending jobs are completed first because the
// actors are about to be written.
void PhysicsManager::SyncTransforms()
{
    TransformChangeDispatch* d = GetTransformChangeDispatch();
    if (d == nullptr || GetPhysicsSDK() == nullptr)
        return;
    CompletePendingJobs();
    const PhysicsChangeSystems& s = GetPhysicsChangeSystems();
    std::vector<TransformAccess> changed;
    std::vector<uint64_t> masks;
    const uint64_t bodySystems = StepSystemBit(s.bodyT) | StepSystemBit(s.bodyR) | StepSystemBit(s.bodyAnimation);
    if (bodySystems != 0)
    {
        d->GetChangedTransformsWithMasks(bodySystems, changed, masks);
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* t = StepTransformOf(changed[i]);
            GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
            Rigidbody* body = go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
            if (body == nullptr)
                continue;
            const bool position = (masks[i] & StepSystemBit(s.bodyT)) != 0;
            const bool rotation = (masks[i] & StepSystemBit(s.bodyR)) != 0;
            // Teleporting is the normal case. A kinematic body moved by animation gets just a
            // kinematic target, so the next step moves it there and it can push other bodies on
            // the way.
            const bool teleport = !((masks[i] & StepSystemBit(s.bodyAnimation)) != 0 && body->GetIsKinematic());
            // With both marks the pose is set in one go; with one, the other half of the actor's
            // pose is kept. A kinematic body that carries just the animation mark reaches the last
            // branch, while a dynamic body with just that mark has teleport true and matches none.
            if (position && rotation)
                body->SetPoseFromTransform(teleport);
            else if (position)
                body->SetPosition(t->GetPosition(), teleport, true);
            else if (rotation)
                body->SetRotation(t->GetRotation(), teleport, true);
            else if (!teleport)
                body->SetPoseFromTransform(false);
        }
    }
    const uint64_t colliderSystems = StepSystemBit(s.colliderScale) | StepSystemBit(s.colliderTR);
    if (colliderSystems != 0)
    {
        changed.clear();
        masks.clear();
        d->GetChangedTransformsWithMasks(colliderSystems, changed, masks);
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* t = StepTransformOf(changed[i]);
            GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
            if (go == nullptr)
                continue;
            // Movement and scale are reported separately to each collider on the object, since one
            // Transform may have either mark or both.
            const bool moved = (masks[i] & StepSystemBit(s.colliderTR)) != 0;
            const bool scaled = (masks[i] & StepSystemBit(s.colliderScale)) != 0;
            for (size_t c = 0; c < go->GetComponentCount(); ++c)
                if (Collider* collider = dynamic_cast<Collider*>(go->ComponentAt(c)))
                    collider->OnTransformChanged(moved, scaled, true);
        }
    }
}

// Sets the Transforms of interpolating bodies to a pose for the current frame time, between or
// beyond the fixed steps. The actors keep their simulated poses; the Transforms alone show the
// blended ones until ResetInterpolatedTransformPosition undoes it.
void InterpolateBodies()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || !manager->IsInterpolationAvailable())
        return;
    PhysicsScene* scene = GetPhysicsScene(manager->GetDefaultPhysicsScene());
    if (scene == nullptr || scene->GetInterpolationList().Empty())
        return;
    // Passing user edits on first makes the setters raise poseSetDirectly on the nodes of dynamic
    // bodies, and the loop below then leaves those Transforms alone.
    manager->SyncTransforms();
    const double now = PhysicsHostFrameTime();
    const float elapsed = static_cast<float>(now - scene->GetLastStepTime());
    // The fraction of a step that has passed since the last one. With a last step at 1.00 of
    // length 0.02 and a frame at 1.015, elapsed is 0.015 and t is 0.75. Without a positive step
    // length t is 1, the current pose.
    float t = scene->GetLastStepLength() > 0 ? elapsed / scene->GetLastStepLength() : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    std::vector<std::pair<int, InterpolationNode*>> nodes;
    PhysicsListHead& list = scene->GetInterpolationList();
    for (PhysicsListNode* n = list.next; n != &list; n = n->next)
    {
        InterpolationNode* node = static_cast<InterpolationNode*>(n);
        nodes.push_back({node->body->GetHierarchyDepth(), node});
    }
    // Bodies nearer the root go first: setting a parent's world pose moves its children, so a
    // child written earlier would be displaced again.
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : nodes)
    {
        InterpolationNode* node = entry.second;
        Rigidbody* body = node->body;
        PxRigidDynamic* actor = body->GetActor();
        Transform* transform = body->GetTransformPtr();
        if (actor == nullptr || transform == nullptr || actor->isSleeping() || node->poseSetDirectly != 0)
            continue;
        const PxTransform pose = actor->getGlobalPose();
        const Vector3f current = StepVectorOf(pose.p);
        const Quaternionf currentRotation = StepQuaternionOf(pose.q);
        // Blends from the pose before the last step to the one after it, so what is shown trails
        // the simulation by up to one step.
        if (body->GetInterpolation() == kInterpolate)
            transform->SetPositionAndRotation(current * t + node->previousPosition * (1 - t), SlerpShortest(node->previousRotation, currentRotation, t));
        else if (body->GetInterpolation() == kExtrapolate)
        {
            // Continues from the current pose at the current velocities for the elapsed time,
            // which is not clamped here, unlike t.
            const Vector3f w = StepVectorOf(actor->getAngularVelocity());
            const float speed = Magnitude(w);
            Quaternionf q;
            if (speed > 0.00001f)
            {
                // A rotation quaternion holds half the angle: at 2 radians per second and 0.01
                // seconds the body turns 0.02 radians and half is 0.01. The speed test above keeps
                // the division by speed away from zero.
                const float half = speed * elapsed * 0.5f;
                const Vector3f axis = w / speed * std::sin(half);
                q = Quaternionf(axis.x, axis.y, axis.z, std::cos(half));
                q = Magnitude(q) < 0.00001f ? Quaternionf() : Normalize(q);
            }
            // The turn is multiplied on the left because the angular velocity is in world space.
            transform->SetPositionAndRotation(current + StepVectorOf(actor->getLinearVelocity()) * elapsed, q * currentRotation);
        }
    }
    StepClearChangeMarks();
}

// Puts the simulated poses back into the Transforms of awake interpolating bodies, so that code
// running in the fixed step reads them and not the blended ones. Real edits are synced first, or
// they would be lost here.
void ResetInterpolatedTransformPosition()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || !manager->IsInterpolationAvailable())
        return;
    PhysicsScene* scene = GetPhysicsScene(manager->GetDefaultPhysicsScene());
    if (scene == nullptr || scene->GetInterpolationList().Empty())
        return;
    manager->SyncTransforms();
    PhysicsListHead& list = scene->GetInterpolationList();
    for (PhysicsListNode* n = list.next; n != &list; n = n->next)
    {
        Rigidbody* body = static_cast<InterpolationNode*>(n)->body;
        PxRigidDynamic* actor = body->GetActor();
        Transform* transform = body->GetTransformPtr();
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const PxTransform pose = actor->getGlobalPose();
        transform->SetPositionAndRotation(StepVectorOf(pose.p), StepQuaternionOf(pose.q));
    }
    StepClearChangeMarks();
}

namespace
{
void PhysicsResetInterpolatedStep()
{
    // Blended poses need undoing just in frames that will run a fixed step; in other frames
    // InterpolateBodies overwrites them anyway.
    if (PhysicsHostFixedStepDue() && StepInPlayMode())
        ResetInterpolatedTransformPosition();
}

// Outside play mode nothing is simulated, but Transform edits still go to the actors so the scene
// matches them. In play mode Simulate does that sync itself, and with auto simulation off neither
// happens here.
void PhysicsFixedUpdateStep()
{
    PhysicsManager& manager = GetPhysicsManager();
    if (!StepInPlayMode())
    {
        manager.SyncTransforms();
        return;
    }
    if (manager.GetAutoSimulation())
    {
        manager.Simulate(manager.GetDefaultPhysicsScene(), PhysicsHostFixedDeltaTime());
    }
}

void PhysicsUpdateStep()
{
    if (StepInPlayMode())
        InterpolateBodies();
}
}

namespace
{
PhysicsModuleHost s_PhysicsHost;
}

// Copies the host's table of function pointers and slots. It must be called before
// RegisterPhysicsPlayerLoopSteps, which reads the slots at once.
void SetPhysicsModuleHost(const PhysicsModuleHost& host)
{
    s_PhysicsHost = host;
}

const PhysicsModuleHost& GetPhysicsModuleHost()
{
    return s_PhysicsHost;
}

double PhysicsHostFixedFrameTime()
{
    return s_PhysicsHost.fixedFrameTime != nullptr ? s_PhysicsHost.fixedFrameTime() : 0.0;
}

float PhysicsHostFixedDeltaTime()
{
    // Without a host callback a step length of 0.02 is used, which keeps the value positive as
    // Simulate demands.
    return s_PhysicsHost.fixedDeltaTime != nullptr ? s_PhysicsHost.fixedDeltaTime() : 0.02f;
}

double PhysicsHostFrameTime()
{
    return s_PhysicsHost.frameTime != nullptr ? s_PhysicsHost.frameTime() : 0.0;
}

float PhysicsHostDeltaTime()
{
    return s_PhysicsHost.deltaTime != nullptr ? s_PhysicsHost.deltaTime() : 0.0f;
}

bool PhysicsHostFixedStepDue()
{
    return s_PhysicsHost.fixedStepDue != nullptr && s_PhysicsHost.fixedStepDue();
}

void RegisterPhysicsPlayerLoopSteps()
{
    // Without a host (a tool that only builds data) there is no loop to join.
    if (s_PhysicsHost.resetInterpolatedSlot != nullptr)
        *s_PhysicsHost.resetInterpolatedSlot = &PhysicsResetInterpolatedStep;
    if (s_PhysicsHost.fixedUpdateSlot != nullptr)
        *s_PhysicsHost.fixedUpdateSlot = &PhysicsFixedUpdateStep;
    if (s_PhysicsHost.updateSlot != nullptr)
        *s_PhysicsHost.updateSlot = &PhysicsUpdateStep;
}
