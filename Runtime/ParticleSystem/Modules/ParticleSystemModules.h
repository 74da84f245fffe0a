// The block of the 22 modules every particle system owns, generated from one
// table.  Columns: the class (also its serialized node and type name), its
// place in Reset and transfer order, in the per-chunk pass and in the
// post-chunk pass (-1: not in that pass).  Member order, which is the
// construction order, is the table's row order.
//
// The per-chunk pass runs the initial module always and the others when
// enabled; the post pass runs its modules when enabled, the trail module only
// in per-particle mode, and places the current-size pass before the
// sub-emitters.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <vector>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"

#define ZERUZ_PARTICLE_MODULES(X)             \
    X(InitialModule, 0, 0, -1)                \
    X(ShapeModule, 1, -1, -1)                 \
    X(EmissionModule, 2, -1, -1)              \
    X(SizeModule, 3, -1, -1)                  \
    X(RotationModule, 4, 2, -1)               \
    X(ColorModule, 5, -1, -1)                 \
    X(UVModule, 6, -1, -1)                    \
    X(VelocityModule, 7, 3, -1)               \
    X(InheritVelocityModule, 8, 5, -1)        \
    X(ForceModule, 9, 6, -1)                  \
    X(ExternalForcesModule, 10, 1, -1)        \
    X(ClampVelocityModule, 11, 7, -1)         \
    X(NoiseModule, 12, 4, -1)                 \
    X(SizeBySpeedModule, 13, -1, -1)          \
    X(RotationBySpeedModule, 14, 8, -1)       \
    X(ColorBySpeedModule, 15, -1, -1)         \
    X(CollisionModule, 16, -1, 0)             \
    X(TrailModule, 20, -1, 3)                 \
    X(TriggerModule, 17, -1, 1)               \
    X(SubModule, 18, -1, 4)                   \
    X(LightsModule, 19, -1, 2)                \
    X(CustomDataModule, 21, 9, -1)


// The main module's per-particle start settings; enabled after every load.
class InitialModule : public ParticleSystemModule
{
public:
    explicit InitialModule(MemLabelId label)
        : startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label), startSizeZ(label),
          startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label)
    {
        InitialModule::Reset();
    }
    void Reset() override
    {
        enabled = true;
        startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
        startSpeed.Reset(kMinMaxCurveConstant, 5.0f);
        startColor.Reset(0);
        startSize.Reset(kMinMaxCurveConstant, 1.0f);
        startSizeY.Reset(kMinMaxCurveConstant, 1.0f);
        startSizeZ.Reset(kMinMaxCurveConstant, 1.0f);
        startRotationX.Reset(kMinMaxCurveConstant, 0.0f);
        startRotationY.Reset(kMinMaxCurveConstant, 0.0f);
        startRotation.Reset(kMinMaxCurveConstant, 0.0f);
        gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
        randomizeRotationDirection = 0.0f;
        maxNumParticles = 1000;
        size3D = false;
        rotation3D = false;
    }
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        enabled = true;
        ParticleSystemModule::Transfer(transfer);
        // A particle lives at least a ten-thousandth of a second.
        TransferMinMaxCurveClamped(transfer, startLifetime, "startLifetime", 0.0001f, kNoUpperBoundFloat);
        TransferMinMaxCurveBounded(transfer, startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        TransferMinMaxCurveNonNegative(transfer, startSize, "startSize");
        TransferMinMaxCurveNonNegative(transfer, startSizeY, "startSizeY");
        TransferMinMaxCurveNonNegative(transfer, startSizeZ, "startSizeZ");
        TransferMinMaxCurveClamped(transfer, startRotationX, "startRotationX", -kParticleRotationLimit, kParticleRotationLimit);
        TransferMinMaxCurveClamped(transfer, startRotationY, "startRotationY", -kParticleRotationLimit, kParticleRotationLimit);
        TransferMinMaxCurveClamped(transfer, startRotation, "startRotation", -kParticleRotationLimit, kParticleRotationLimit);
        constexpr bool kSafeReading = std::is_same_v<TransferFunction, SafeBinaryReader>;
        if constexpr (kSafeReading)
        {
            // Data of version 2 and below stored the gravity factor as a plain
            // float; it becomes the constant curve, as it was stored.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                float factor = 0.0f;
                transfer.Transfer(factor, "gravityModifier");
                gravityModifier.Reset(kMinMaxCurveConstant, factor);
            }
            else
                TransferMinMaxCurveBounded(transfer, gravityModifier, "gravityModifier");
        }
        else
            TransferMinMaxCurveBounded(transfer, gravityModifier, "gravityModifier");
        TransferClamped(transfer, randomizeRotationDirection, "randomizeRotationDirection", 0.0f, 1.0f);
        TransferClamped(transfer, maxNumParticles, "maxNumParticles", int32_t(0), kNoUpperBoundInt);
        TransferBool(transfer, size3D, "size3D");
        TransferBool(transfer, rotation3D, "rotation3D");
        if constexpr (kSafeReading)
        {
            // Version 1 and below kept the inherited emitter velocity here;
            // the particle system hands it to the inherit-velocity module
            // once every module is read.
            legacyInheritVelocity = 0.0f;
            if (transfer.IsVersionSmallerOrEqual(1))
                transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
        }
        transfer.Align();
    }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = 1000;
    bool size3D = false;
    bool rotation3D = false;
    // The inherited velocity factor of version 1 data, 0 otherwise; not
    // written.
    float legacyInheritVelocity = 0.0f;
};

// One burst: count particles at time, repeated cycleCount times (0: every
// repeatInterval for ever) within each cycle, each firing with the
// probability.
struct ParticleSystemEmissionBurst
{
    explicit ParticleSystemEmissionBurst(MemLabelId label = kMemDefault) : countCurve(label) { countCurve.Reset(kMinMaxCurveConstant, 30.0f); }
    float time = 0.0f;
    MinMaxCurve countCurve;
    int32_t cycleCount = 1;
    float repeatInterval = 0.01f;
    float probability = 1.0f;

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferClamped(transfer, time, "time", 0.0f, kNoUpperBoundFloat);
        TransferMinMaxCurveNonNegative(transfer, countCurve, "countCurve");
        TransferClamped(transfer, cycleCount, "cycleCount", int32_t(0), kNoUpperBoundInt);
        TransferClamped(transfer, repeatInterval, "repeatInterval", 0.0001f, kNoUpperBoundFloat);
        TransferClamped(transfer, probability, "probability", 0.0f, 1.0f);
    }
};

class EmissionModule : public ParticleSystemModule
{
public:
    // A system holds at most eight bursts, and rates above ten million a
    // second are cut.
    static constexpr int32_t kMaxBursts = 8;
    static constexpr float kMaxRate = 10000000.0f;

    explicit EmissionModule(MemLabelId label) : rateOverTime(label), rateOverDistance(label) { EmissionModule::Reset(); }
    void Reset() override
    {
        enabled = true;
        rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        rateOverDistance.Reset(kMinMaxCurveConstant, 0.0f);
        bursts.clear();
    }
    // Bursts fire within the cycle, and never faster than 100 times a
    // second.
    void CheckConsistency(float duration)
    {
        for (ParticleSystemEmissionBurst& burst : bursts)
        {
            burst.time = ClampParticleSetting(burst.time, 0.0f, std::max(duration, 0.0f));
            burst.repeatInterval = ClampParticleSetting(burst.repeatInterval, 0.01f, kNoUpperBoundFloat);
        }
    }
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurveClamped(transfer, rateOverTime, "rateOverTime", 0.0f, kMaxRate);
        TransferMinMaxCurveClamped(transfer, rateOverDistance, "rateOverDistance", 0.0f, kMaxRate);
        int32_t burstCount = static_cast<int32_t>(bursts.size());
        transfer.Transfer(burstCount, "m_BurstCount");
        burstCount = ClampParticleSetting(burstCount, int32_t(0), kMaxBursts);
        transfer.Align();
        transfer.Transfer(bursts, "m_Bursts");
        // The stored count alone says how many bursts are in use; a count
        // past the stored list adds slots that never fire.
        const size_t used = static_cast<size_t>(burstCount);
        if (bursts.size() > used)
            bursts.erase(bursts.begin() + static_cast<std::ptrdiff_t>(used), bursts.end());
        while (bursts.size() < used)
        {
            ParticleSystemEmissionBurst unused(rateOverTime.GetMemoryLabel());
            unused.countCurve.Reset(kMinMaxCurveConstant, 1.0f);
            unused.cycleCount = 0;
            unused.repeatInterval = 0.0f;
            unused.probability = 0.0f;
            bursts.push_back(unused);
        }
    }

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    std::vector<ParticleSystemEmissionBurst> bursts;
};

enum ParticleModuleIndex
{
#define ZERUZ_PARTICLE_MODULE_INDEX(Name, resetRank, chunkRank, postRank) kParticleModule##Name,
    ZERUZ_PARTICLE_MODULES(ZERUZ_PARTICLE_MODULE_INDEX)
#undef ZERUZ_PARTICLE_MODULE_INDEX
    kParticleModuleCount
};
static_assert(kParticleModuleCount == 22, "a particle system owns 22 modules");

struct ParticleModuleRanks
{
    int8_t reset, chunk, post;
};
inline constexpr ParticleModuleRanks kParticleModuleRanks[kParticleModuleCount] = {
#define ZERUZ_PARTICLE_MODULE_RANKS(Name, resetRank, chunkRank, postRank) {resetRank, chunkRank, postRank},
    ZERUZ_PARTICLE_MODULES(ZERUZ_PARTICLE_MODULE_RANKS)
#undef ZERUZ_PARTICLE_MODULE_RANKS
};

// Module indices sorted by one rank column; the modules without a rank are
// left out and the rest is -1.
template<int8_t ParticleModuleRanks::*Rank>
constexpr std::array<int8_t, kParticleModuleCount + 1> ParticleModuleOrder()
{
    std::array<int8_t, kParticleModuleCount + 1> order{};
    for (int8_t& o : order)
        o = -1;
    for (int i = 0; i < kParticleModuleCount; ++i)
        if (kParticleModuleRanks[i].*Rank >= 0)
            order[kParticleModuleRanks[i].*Rank] = static_cast<int8_t>(i);
    return order;
}
// Reset order, which is also the transfer order; the per-chunk and the
// post-chunk pass.
inline constexpr auto kParticleModuleResetOrder = ParticleModuleOrder<&ParticleModuleRanks::reset>();
inline constexpr auto kParticleModuleChunkOrder = ParticleModuleOrder<&ParticleModuleRanks::chunk>();
inline constexpr auto kParticleModulePostChunkOrder = ParticleModuleOrder<&ParticleModuleRanks::post>();

extern const char* const kParticleModuleNames[kParticleModuleCount];

class ParticleSystemModules
{
public:
    // Constructs the modules in member order under the label.
    explicit ParticleSystemModules(MemLabelId label) : m_Label(label) {}

    MemLabelId m_Label;
#define ZERUZ_PARTICLE_MODULE_MEMBER(Name, resetRank, chunkRank, postRank) Name m_##Name{m_Label};
    ZERUZ_PARTICLE_MODULES(ZERUZ_PARTICLE_MODULE_MEMBER)
#undef ZERUZ_PARTICLE_MODULE_MEMBER

    ParticleSystemModule& Get(int index);
    // Every module's Reset, in Reset order.
    void Reset();
    // The modules as child nodes named and typed by their class, in transfer
    // order (with the safe reader an absent node keeps the module as it is).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
