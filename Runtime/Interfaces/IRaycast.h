// The engine's raycast service: queries against one physics scene for
// subsystems that do not depend on the physics module (particle world
// collision and triggers, camera raycasts).  The physics module registers
// the one instance at start-up and clears it at shutdown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

class GameObject;
class Object;

namespace physicskit
{
struct PxLocationHit;
struct PxRaycastHit;
}

// The same 44 bytes as the script-side struct.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID = 0;
    float distance = 0;
    float uv[2] = {0, 0};
    int32_t collider = 0;

    // Fills the record from a kit hit; face indices on a triangle mesh name
    // the source mesh's triangle through the kit mesh's remap table.
    static void FromKitHit(const physicskit::PxLocationHit& hit, RaycastHit& out);
    static void FromKitHit(const physicskit::PxRaycastHit& hit, RaycastHit& out, bool withTextureCoordinate);
};
static_assert(sizeof(RaycastHit) == 44, "RaycastHit must keep the script struct's layout");

struct QueryRay
{
    Vector3f origin;
    Vector3f direction;  // unit length
};

// Four particles in the particle system's structure-of-arrays layout.
struct ParticleCollisionChunk
{
    int32_t index[4];
    float previous[3][4];  // x, y and z of the four particles
    float current[3][4];
    float radius[4];
    int32_t result[4];  // written by OverlapParticlesWithColliders
};

// What the particle collision module asks of world collisions.
struct ParticleCollisionSettings
{
    int32_t collidesWith = -1;
    int32_t maxCollisionShapes = 256;
    float colliderForce = 0;
    bool dynamicColliders = true;
    bool multiplyForceByParticleSize = false;
    bool multiplyForceByParticleSpeed = false;
    bool multiplyForceByCollisionAngle = false;
};

struct ParticleCollisionHit
{
    int32_t particleIndex;
    Vector3f origin;
    Vector3f direction;
    Vector3f normal;
    Vector3f position;
    int32_t colliderInstanceID;
    // The collider's attached rigidbody, or the collider when it has none.
    int32_t rigidbodyOrColliderInstanceID;
};

struct ParticleCollisionForce
{
    Vector3f force;
    Vector3f position;
    Object* rigidbody;
};

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // stepInfo[0] is the step length.
    virtual void BatchSphereCastParticles(int32_t sceneHandle, const float* stepInfo, const ParticleCollisionChunk* chunks, size_t particleCount,
        const ParticleCollisionSettings& settings, std::vector<ParticleCollisionHit>& hits, std::vector<ParticleCollisionForce>& forces) const = 0;
    // Main thread: the forces change bodies.
    virtual void ApplyParticleCollisionForces(const std::vector<ParticleCollisionForce>& forces) const = 0;
    // Each particle's result: 1 when its motion touches one of the colliders.
    virtual void OverlapParticlesWithColliders(ParticleCollisionChunk* chunks, size_t particleCount, Object* const* colliders, int colliderCount) const = 0;
    virtual bool Raycast(int32_t sceneHandle, const QueryRay& ray, int32_t layerMask, int queryTriggerInteraction, RaycastHit& hit, float maxDistance) const = 0;
    // Appends to the caller's hits.
    virtual void RaycastAll(int32_t sceneHandle, const QueryRay& ray, int32_t layerMask, int queryTriggerInteraction, std::vector<RaycastHit>& hits,
        float maxDistance) const = 0;
    // The game object of the hit collider's rigidbody, else of the collider;
    // null once the collider is gone.
    virtual GameObject* GetMessageTarget(const RaycastHit& hit) const = 0;
};

IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
