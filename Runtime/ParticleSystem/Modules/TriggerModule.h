// Particle triggers: once per step, which particles touch any of up to six
// collider volumes the user names, acting on four conditions (inside,
// outside, just entered, just left).  Each can be ignored, kill the particle,
// or report it to scripts in the store's four lists, which the system's
// "OnParticleTrigger" message reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class Object;
class IRaycast;
class ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

extern const char kTriggerShapeTypeName[];

struct TriggerUpdateInput
{
    const ParticleSystemReadOnlyState& ro;
    const ParticleSystemState& state;  // localToWorld
    const IRaycast* raycast;
    // Told of each reported particle (trigger sub-emitters).
    void (*onReport)(void* user, ParticleSystemParticles& ps, size_t index) = nullptr;
    void* reportUser = nullptr;
};

class TriggerModule : public ParticleSystemModule
{
public:
    enum Action : int32_t
    {
        kIgnore = 0,
        kKill = 1,
        kCallback = 2,
    };
    static constexpr int kShapeCount = 6;

    explicit TriggerModule(MemLabelId) { TriggerModule::Reset(); }
    // Leaves the six references as they are.
    void Reset() override;
    static const char* GetTypeString() { return "TriggerModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Main thread, before the update: the first 3D collider of each
    // referenced component's game object, in slot order (a game object named
    // twice is listed twice; one without a collider adds nothing).
    void PrepareFrame(std::vector<Object*> colliders) { m_Colliders = std::move(colliders); }
    const std::vector<Object*>& GetColliders() const { return m_Colliders; }

    // One chunk [first, end) of a step of dt seconds, after the collision
    // module.
    void Update(const TriggerUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, float dt) const;

    ParticleModuleReference<kTriggerShapeTypeName> collisionShape[kShapeCount];
    int32_t inside = kKill;
    int32_t outside = kIgnore;
    int32_t enter = kIgnore;
    int32_t exit = kIgnore;
    float radiusScale = 1.0f;

private:
    std::vector<Object*> m_Colliders;
};
