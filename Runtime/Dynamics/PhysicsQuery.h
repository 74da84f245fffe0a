// Ray, sweep and overlap queries against one physics scene, for scripts and
// engine code.  Every query resolves the scene handle (a handle naming no
// scene answers nothing), syncs pending Transform changes when automatic
// sync is on, filters shapes by layer mask, the trigger rule and bodies
// that do not detect collisions, and turns kit hits into RaycastHit.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "platform/physicskit/PxPhysicsAPI.h"

class Collider;

// 0: the manager's setting, 1: ignore triggers, 2: hit triggers.
enum QueryTriggerInteraction
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The filter of every query: the layer mask, the trigger rule, bodies that
// do not detect collisions and origins inside a shape (post-filter).
class CastFilter : public physicskit::PxQueryFilterCallback
{
public:
    CastFilter(physicskit::PxQueryHitType::Enum hitType, int32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    physicskit::PxQueryHitType::Enum preFilter(const physicskit::PxFilterData& filterData, const physicskit::PxShape* shape,
        const physicskit::PxRigidActor* actor, physicskit::PxHitFlags& queryFlags) override;
    physicskit::PxQueryHitType::Enum postFilter(const physicskit::PxFilterData& filterData, const physicskit::PxQueryHit& hit) override;

protected:
    physicskit::PxQueryHitType::Enum m_HitType;
    const physicskit::PxRigidActor* m_ExcludedActor = nullptr;
    int32_t m_LayerMask;
    bool m_HitTriggers;
};

// Called for each shape an OverlapBoxWithCallback reaches.
class OverlapBoxCallback
{
public:
    virtual ~OverlapBoxCallback() = default;
    virtual void OnOverlap(Collider* collider, const physicskit::PxQueryHit& hit) = 0;
};

class PhysicsQuery
{
public:
    bool RaycastTest(PhysicsSceneHandle scene, const QueryRay& ray, float maxDistance, int32_t layerMask, int triggerInteraction) const;
    bool Raycast(PhysicsSceneHandle scene, const QueryRay& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, int triggerInteraction) const;
    std::vector<RaycastHit> RaycastAll(PhysicsSceneHandle scene, const QueryRay& ray, float maxDistance, int32_t layerMask, int triggerInteraction) const;
    // Writes at most capacity hits in kit order; records past them keep
    // their content.
    int RaycastNonAlloc(PhysicsSceneHandle scene, const QueryRay& ray, RaycastHit* hits, int capacity, float maxDistance, int32_t layerMask,
        int triggerInteraction) const;
    void RaycastInto(PhysicsSceneHandle scene, const QueryRay& ray, int32_t layerMask, int triggerInteraction,
        physicskit::PxRaycastCallback& callback, float maxDistance) const;
    bool SphereCast(PhysicsSceneHandle scene, const Vector3f& origin, float radius, const Vector3f& direction, RaycastHit& hit, float maxDistance,
        int32_t layerMask, int triggerInteraction) const;
    bool CapsuleCast(PhysicsSceneHandle scene, const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
        RaycastHit& hit, float maxDistance, int32_t layerMask, int triggerInteraction) const;
    int OverlapSphereNonAlloc(PhysicsSceneHandle scene, const Vector3f& centre, float radius, Collider** colliders, int capacity,
        int32_t layerMask, int triggerInteraction) const;
    void OverlapSphereInto(PhysicsSceneHandle scene, const Vector3f& centre, float radius, int32_t layerMask, int triggerInteraction,
        physicskit::PxOverlapCallback& callback) const;
    // Every overlapping shape reaches the callback; neither the layer mask
    // nor the trigger rule applies.
    void OverlapBoxWithCallback(PhysicsSceneHandle scene, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
        int32_t layerMask, int triggerInteraction, OverlapBoxCallback& callback) const;
};

// The query object of the physics manager.
const PhysicsQuery& GetPhysicsQuery();

// Whether a query with this trigger interaction reports trigger shapes.
bool QueryHitsTriggers(int triggerInteraction);
