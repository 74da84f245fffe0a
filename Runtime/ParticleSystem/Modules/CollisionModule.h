// Particle collision: particles bounce off up to six planes given by
// transforms, or off the colliders of the physics world swept through the
// raycast service.  A hit keeps a share of the particle's speed, scales the
// normal part of its rebound, takes a share of its lifetime and may kill it;
// with messages on it is recorded as an event for scripts.  Medium and Low
// quality sweep only a budgeted window of the particles each frame and let
// the others reuse earlier results through a voxel cache.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ParticleCollisionCache;
class ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

// A plane n . p + d = 0 and the instance id of the transform it came from.
struct CollisionPlane
{
    Vector3f normal;
    float d;
    int32_t instanceID;
};
static_assert(sizeof(CollisionPlane) == 20, "plane records are 20 bytes");

// (n, d) scaled to a unit normal; components of at most 0.00001 count as 0,
// and a normal with nothing left becomes (0, 1, 0) with d 0.
CollisionPlane NormalizeCollisionPlane(Vector3f n, float d, int32_t instanceID);
// The plane moved by an affine map (the world-to-local matrix of a system
// that does not simulate in world space).
CollisionPlane TransformCollisionPlane(const CollisionPlane& plane, const Matrix4x4f& m);

// An object reference kept as its instance id, serialized in the reference
// form under the type name.
template<const char* TypeName>
struct ParticleModuleReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return TypeName; }
    // The reference form with the kind's default field flags.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(m_InstanceID);
    }
};
extern const char kCollisionPlaneTypeName[];

// A 32-bit layer mask in its serialized node.
struct CollisionLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What one update of a system hands the module: the system's space, its
// matrices and the world queries' service and scene (null / -1 without
// physics).
struct CollisionUpdateInput
{
    const ParticleSystemReadOnlyState& ro;
    const ParticleSystemState& state;  // localToWorld, worldToLocal
    const IRaycast* raycast;
    int32_t sceneHandle;
    // Told of each particle alive before its hit (collision sub-emitters),
    // after the response.
    void (*onHit)(void* user, ParticleSystemParticles& ps, size_t index) = nullptr;
    void* hitUser = nullptr;
};

class CollisionModule : public ParticleSystemModule
{
public:
    enum
    {
        kPlanes = 0,
        kWorld = 1,
    };
    enum
    {
        kQualityHigh = 0,
        kQualityMedium = 1,
        kQualityLow = 2,
    };
    static constexpr int kPlaneCount = 6;

    explicit CollisionModule(MemLabelId label);
    ~CollisionModule() override;
    CollisionModule(const CollisionModule&) = delete;
    CollisionModule& operator=(const CollisionModule&) = delete;
    // Leaves the planes, the cache and the generator as they are.
    void Reset() override;
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Generator i from seed + 367 i, on load, wake and re-seeding.
    void ResetSeeds(uint32_t randomSeed) { random.Seed(randomSeed); }

    // Main thread, once per frame before the update is scheduled: creates
    // the cache for world collision at Medium or Low quality and takes the
    // frame's planes (world space, slot order, unresolved slots left out).
    void PrepareFrame(std::vector<CollisionPlane> worldPlanes);
    // The frame's planes in simulation space, for the update's chunks.
    void TransformPlanes(const ParticleSystemReadOnlyState& ro, const Matrix4x4f& worldToLocal);

    // One chunk [first, end) of a step of dt seconds, after integration.
    void Update(const CollisionUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, float dt);

    // The hit finders and the response, exposed for their tables.
    // The plane test four particles at a time (the rest one at a time);
    // CollidePlanes is its one-lane twin and finds the same hits to the bit.
    void CollidePlanes4(ParticleSystemParticles& ps, size_t first, size_t end, std::vector<ParticleCollisionHit>& hits) const;
    void CollidePlanes(ParticleSystemParticles& ps, size_t first, size_t end, std::vector<ParticleCollisionHit>& hits) const;
    void ApplyHits(const CollisionUpdateInput& in, const std::vector<ParticleCollisionHit>& hits, ParticleSystemParticles& ps, float dt);

    // The budget of the next update's world queries (already a multiple of
    // 4) and the first particle the next window starts from.
    void SetQueryBudget(int32_t budget) { queryBudget = (std::max(budget, 0) + 3) & ~3; }
    int32_t GetQueryBudget() const { return queryBudget; }
    int32_t GetNextQueryIndex() const { return nextQueryIndex; }
    // Whether a world query runs this frame at the module's quality: Low
    // takes part one frame in five, the first four frames after it was set.
    bool TakesPartInBudget();
    bool UsesWorldBudget() const { return enabled && type == kWorld && quality != kQualityHigh; }

    // Forces recorded by this frame's world hits, pushed into their bodies
    // on the main thread before the next update.
    std::vector<ParticleCollisionForce>& GetColliderForces() { return colliderForces; }
    const ParticleCollisionCache* GetCache() const { return cache.get(); }
    const std::vector<CollisionPlane>& GetPlanes() const { return planes; }

    int32_t type = kPlanes;
    int32_t collisionMode = 0;
    float colliderForce = 0.0f;
    bool multiplyColliderForceByCollisionAngle = true;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByParticleSize = false;
    MinMaxCurve dampen;
    MinMaxCurve bounce;
    MinMaxCurve energyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    bool collidesWithDynamic = true;
    int32_t maxCollisionShapes = 256;
    bool interiorCollisions = false;
    CollisionLayerMask collidesWith;
    int32_t quality = kQualityHigh;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    ParticleModuleReference<kCollisionPlaneTypeName> plane[kPlaneCount];
    // The physics scene of the system's game object, taken on the main
    // thread with the planes (-1 without physics).
    int32_t sceneHandle = -1;

private:
    void CollideWorld(const CollisionUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, size_t m, float dt,
                      std::vector<ParticleCollisionHit>& hits);
    void LookUpCache(const CollisionUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, float dt,
                     std::vector<ParticleCollisionHit>& hits) const;
    ParticleCollisionCache* ActiveCache() const { return type == kWorld && quality >= kQualityMedium ? cache.get() : nullptr; }

    std::unique_ptr<ParticleCollisionCache> cache;
    XorShiftRandom4 random;
    std::vector<CollisionPlane> worldSpacePlanes;
    std::vector<CollisionPlane> planes;  // in simulation space
    std::vector<ParticleCollisionForce> colliderForces;
    int32_t queryBudget = 0;
    int32_t nextQueryIndex = 0;
    int32_t budgetQuality = -1;
    int32_t raycastInterval = 0;
    int32_t raycastCountdown = 0;
};
