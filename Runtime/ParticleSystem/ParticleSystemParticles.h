// The particle store of one particle system: a structure of arrays, one
// 16-byte aligned stream of 4-byte elements per attribute and vector
// component, all of the particle count's size.  Optional streams exist only
// while a module asks for them (the Enable... operations); the flags say
// exactly which are present.  Besides the streams: the collision and trigger
// event lists and the per-particle trail history.
//
// The caller reserves capacities in multiples of 32 and sizes the streams to
// a multiple of 4 while it emits, so kernels may touch whole groups of four
// past the count.  No operation checks indices.  Written by one update job at
// a time; streams are switched on, resized and reserved outside the jobs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef dynamic_array<float, 16> ParticleFloatStream;
typedef dynamic_array<uint32_t, 16> ParticleUIntStream;
typedef dynamic_array<ColorRGBA32, 16> ParticleColorStream;

// One bit per particle: bit i is bit (i mod 32) of word i / 32.
class DynamicBitset
{
public:
    explicit DynamicBitset(MemLabelId label) : m_Label(label) {}
    DynamicBitset(const DynamicBitset&) = delete;
    DynamicBitset& operator=(const DynamicBitset&) = delete;
    ~DynamicBitset() { Free(); }

    // New bits are clear; bits past the new size are dropped.
    void Resize(size_t bits);
    void Free();
    void ClearAll();
    bool Test(size_t i) const { return (m_Words[i >> 5] >> (i & 31)) & 1u; }
    void Set(size_t i, bool on)
    {
        if (on)
            m_Words[i >> 5] |= 1u << (i & 31);
        else
            m_Words[i >> 5] &= ~(1u << (i & 31));
    }
    size_t BitCount() const { return m_BitCount; }
    size_t WordCount() const { return m_WordCount; }

private:
    MemLabelId m_Label;
    uint32_t* m_Words = nullptr;
    size_t m_BitCount = 0;
    size_t m_WordCount = 0;
};

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "collision events are 44 bytes");

struct ParticleTrailEntry
{
    float x, y, z, time;
};

// One ring of entriesPerParticle entries per particle; an empty ring has
// count 0, start 0 and head entriesPerParticle - 1.
struct ParticleTrailHistory
{
    explicit ParticleTrailHistory(MemLabelId label) : entries(label), head(label), start(label), count(label) {}

    dynamic_array<ParticleTrailEntry, 4> entries;
    dynamic_array<uint64_t> head;
    dynamic_array<uint64_t> start;
    dynamic_array<uint64_t> count;
    uint64_t particleCapacity = 0;
    uint64_t entriesPerParticle = 0;

    ParticleTrailEntry* Ring(size_t particle) { return entries.data() + particle * entriesPerParticle; }
    void EmptyRing(size_t particle)
    {
        head[particle] = entriesPerParticle - 1;
        start[particle] = 0;
        count[particle] = 0;
    }
    void Append(size_t particle, const ParticleTrailEntry& e)
    {
        head[particle] = (head[particle] + 1) % entriesPerParticle;
        Ring(particle)[head[particle]] = e;
        ++count[particle];
    }
    void DropOldest(size_t particle)
    {
        start[particle] = (start[particle] + 1) % entriesPerParticle;
        --count[particle];
    }
};

// The 31-word particle record the scripting interface exchanges.
struct ParticleScriptRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f angularVelocity;
    Vector3f startSize;
    uint32_t color;  // ColorRGBA32 bits, red in the low byte
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
    uint32_t flags;  // bit 0 three-dimensional size, bit 1 three-dimensional rotation
};
static_assert(sizeof(ParticleScriptRecord) == 31 * 4, "script records are 31 words");

struct ParticleSystemUpdateContext;
class ParticleSystemParticles;
// Fired by KillParticle before the particle is overwritten; the sub-emitter
// code installs it.
typedef void (*ParticleDeathHandler)(ParticleSystemUpdateContext* context, ParticleSystemParticles& particles, size_t index);
void SetParticleDeathHandler(ParticleDeathHandler handler);

// What the enabled modules need of the optional streams, worked out by the
// particle system from its module settings before every update.
struct ParticleStreamRequests
{
    bool axisOfRotation = false;   // mesh render mode
    bool rotation3D = false;
    bool angularVelocity = false;
    bool size3D = false;
    bool size = false;             // current size
    bool emitterVelocity = false;
    bool noiseSum = false;
    bool noiseSample = false;
    bool speedModifier = false;
    bool trailHistory = false;     // per-particle trails
    bool lightFlags = false;
    bool customData[2] = {false, false};
    bool ribbonGroup = false;
};

class ParticleSystemParticles
{
public:
    explicit ParticleSystemParticles(MemLabelId label);
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t GetParticleCount() const { return position[0].size(); }
    size_t GetCapacity() const { return position[0].capacity(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    ParticleFloatStream position[3];
    ParticleFloatStream velocity[3];
    ParticleFloatStream animatedVelocity[3];
    ParticleFloatStream emitterVelocity[3];
    ParticleFloatStream axisOfRotation[3];
    ParticleFloatStream rotation[3];
    ParticleFloatStream angularVelocity[3];
    ParticleFloatStream startSize[3];
    ParticleFloatStream size[3];
    ParticleColorStream color;
    ParticleUIntStream randomSeed;
    ParticleUIntStream ribbonGroup;
    ParticleFloatStream agePercent;
    ParticleFloatStream invStartLifetime;
    ParticleFloatStream noiseSum[3];
    ParticleFloatStream noiseSample[3];
    ParticleFloatStream speedModifier;
    ParticleFloatStream emitAccumulator[2];
    DynamicBitset hasLight;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerInside;
    dynamic_array<uint32_t> triggerOutside;
    dynamic_array<uint32_t> triggerEnter;
    dynamic_array<uint32_t> triggerExit;
    DynamicBitset insideTrigger;
    ParticleTrailHistory trailHistory;
    ParticleFloatStream customData[2][4];

    bool usesAxisOfRotation = false;
    bool usesAngularVelocity = false;
    bool usesSize = false;
    bool uses3DRotation = false;
    bool uses3DSize = false;
    bool usesEmitterVelocity = false;
    bool usesNoiseSum = false;
    bool usesNoiseSample = false;
    bool usesSpeedModifier = false;
    bool usesLightFlags = false;
    bool usesTrailHistory = false;
    bool usesCustomData[2] = {false, false};
    uint8_t collisionMessages = 0;
    bool usesInsideTrigger = false;
    bool usesRibbonGroup = false;
    int32_t emitAccumulatorCount = 0;

    // Switching on: the flag is set, the stream reserved to the current
    // capacity, sized to the count and filled with its start value.
    void EnableAxisOfRotation();
    void EnableAngularVelocity();
    void EnableSize();
    void Enable3DRotation();
    void Enable3DSize();
    void EnableEmitterVelocity();
    void EnableNoiseSum();
    void EnableNoiseSample();
    void EnableSpeedModifier();
    void EnableLightFlags();
    void EnableTrailHistory();
    void EnableRibbonGroup();
    void EnableCustomData(int stream);

    // Switches on, in a fixed order, every requested stream not yet present;
    // then clears the trail flag when trails are not asked for, and the
    // three-dimensional flags when neither the modules nor the runtime state
    // (scripted emission) ask for them.  Streams themselves stay allocated.
    void EnsureStreams(const ParticleStreamRequests& requests, bool stateRequests3DRotation, bool stateRequests3DSize);

    void SetCollisionMessages(uint8_t value);
    void SetUsesInsideTrigger(bool on);
    void SetEmitAccumulatorCount(int count);

    // Every present stream to n (capacity grown to exactly n when short);
    // new trail rings empty, new custom data 0, other new elements undefined.
    void Resize(size_t n);
    // Capacity of every present stream to exactly n when it is below n.
    void Reserve(size_t n);
    void CopyParticle(size_t dst, size_t src);
    // Death handler, then the last particle (count - 1) moves into index and
    // count drops by one; the caller resizes afterwards.
    void KillParticle(ParticleSystemUpdateContext* context, size_t index, size_t& count);
    // ringLength 0: the larger of the current ring length and 4.
    void ResizeTrailHistory(size_t particles, size_t ringLength = 0);

    void CopyToScriptRecords(ParticleScriptRecord* records, size_t n, size_t first) const;
    void CopyFromScriptRecords(const ParticleScriptRecord* records, size_t n, size_t first);

private:
    // Calls f on every present stream (all of 4-byte elements).
    template<class F>
    void ForEachStream(F&& f);

    MemLabelId m_Label;
};
