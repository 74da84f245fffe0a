// The runtime state of one particle system (never serialized) and the
// short-lived update context built for every update or emission call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;
struct ParticleSystemReadOnlyState;
class ForceFieldSettingsBlock;

// Emission by rate: the spacing of new particles, the fraction carried to
// the next step and the emission generator.
struct EmissionAccumulator
{
    float spacing = 0.0f;
    float remainder = 0.0f;
    XorShiftRandom random{0};
};

// One batch of the procedural re-simulation.
struct ParticleEmissionBatch
{
    float time;
    float count;
    uint32_t firstIndex;
    uint32_t randomSeed;
};

struct ParticleSystemState
{
    explicit ParticleSystemState(MemLabelId label);

    float coreFloats[2] = {0.0f, 0.0f};
    uint32_t playbackState = 0;  // 1 while playing
    bool coreFlags[2] = {true, false};
    uint64_t coreValues[2] = {0, 0};
    bool isSubEmitter = false;
    bool canSimulateProcedurally = true;
    bool proceduralSimulationInvalidated = false;
    bool statusFlag = false;
    bool requests3DRotation = false;
    bool requests3DSize = false;
    bool culled = false;
    bool emitterPositionPending = true;
    double coreTimes[2] = {0.0, 0.0};
    int32_t numLoops = 0;
    Matrix4x4f matrix;
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Matrix3x3f matrix3x3;
    Vector3f previousEmitterPosition{0.0f, 0.0f, 0.0f};
    Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
    Vector3f scales[2] = {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f)};
    bool rigidBodyVelocity = false;
    Vector3f coreVectors[5] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f),
                               Vector3f(0.0f, 0.0f, 0.0f)};
    float largestStartSize = 0.0f;
    float t = 0.0f;  // seconds since the start of the current cycle
    uint32_t coreValue = 0;
    dynamic_array<ParticleEmissionBatch> emissionBatches;
    EmissionAccumulator emissionAccumulator;
    dynamic_array<uint32_t> coreArray;

    // t += step; looping: past the duration, one duration is taken off and
    // the loop count rises (a step longer than a cycle leaves the rest for the
    // next step); not looping: t stops at the duration.
    void AdvanceTime(float lengthInSec, bool looping, float timeStep);

    // The runtime state adds nothing to the serialized form.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

struct SubEmitterEntry
{
    int32_t inheritProperties;
    float emitProbability;
    ParticleSystem* system;
    uint64_t value;
};

enum SubEmitterType
{
    kSubEmitterBirth,
    kSubEmitterCollision,
    kSubEmitterDeath,
    kSubEmitterTrigger,
    kSubEmitterManual,
    kSubEmitterTypeCount
};

// One external force applied in this update; a force field's entry holds a
// reference on its shared settings, a wind zone's has none.
struct ParticleExternalForceEntry
{
    ForceFieldSettingsBlock* sharedSettings;
    const void* source;
    Matrix4x4f transform;  // the source's local-to-world when gathered
    uint16_t shape = 0;    // the field's shape, 0xFFFF for a wind zone
    uint16_t windMode = 0;
    float windStrength = 0.0f;  // with its pulse at gathering time
    float windRadius = 0.0f;
};

// Everything here is temporary job memory, released by the destructor on
// every path out of the caller; owned by the thread that built it.
struct ParticleSystemUpdateContext
{
    ParticleSystemUpdateContext(ParticleSystem* system, const ParticleSystemReadOnlyState* readOnlyState, ParticleSystemState* state, float deltaTime);
    ~ParticleSystemUpdateContext();
    ParticleSystemUpdateContext(const ParticleSystemUpdateContext&) = delete;
    ParticleSystemUpdateContext& operator=(const ParticleSystemUpdateContext&) = delete;

    // The sub-emitter buffer from the temporary job allocator (count
    // entries, any earlier buffer returned first).
    SubEmitterEntry* AllocateSubEmitters(size_t count);
    // The collision scratch buffer of the given byte size.
    void* AllocateCollisionScratch(size_t bytes);

    ParticleSystem* system;
    const ParticleSystemReadOnlyState* readOnlyState;
    ParticleSystemState* state;
    float deltaTime;
    SubEmitterEntry* subEmitters = nullptr;
    uint64_t subEmitterCount = 0;
    SubEmitterEntry* subEmittersByType[kSubEmitterTypeCount] = {};
    uint64_t subEmitterCountByType[kSubEmitterTypeCount] = {};
    dynamic_array<ParticleExternalForceEntry> externalForces;
    uint32_t value = 0;
    void* collisionScratch = nullptr;
    uint64_t collisionScratchCount = 0;
};
