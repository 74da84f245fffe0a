// The physics module's raycast service: particle sweeps and overlaps
// against the colliders of a scene, and the query object's raycasts.
#pragma once
#include "Runtime/Interfaces/IRaycast.h"

class PhysXRaycast final : public IRaycast
{
public:
    void BatchSphereCastParticles(int32_t sceneHandle, const float* stepInfo, const ParticleCollisionChunk* chunks, size_t particleCount,
        const ParticleCollisionSettings& settings, std::vector<ParticleCollisionHit>& hits, std::vector<ParticleCollisionForce>& forces) const override;
    void ApplyParticleCollisionForces(const std::vector<ParticleCollisionForce>& forces) const override;
    void OverlapParticlesWithColliders(ParticleCollisionChunk* chunks, size_t particleCount, Object* const* colliders, int colliderCount) const override;
    bool Raycast(int32_t sceneHandle, const QueryRay& ray, int32_t layerMask, int queryTriggerInteraction, RaycastHit& hit, float maxDistance) const override;
    void RaycastAll(int32_t sceneHandle, const QueryRay& ray, int32_t layerMask, int queryTriggerInteraction, std::vector<RaycastHit>& hits,
        float maxDistance) const override;
    GameObject* GetMessageTarget(const RaycastHit& hit) const override;
};

// Module start-up registers the service and shutdown clears it.
void RegisterPhysicsRaycastService();
void UnregisterPhysicsRaycastService();
