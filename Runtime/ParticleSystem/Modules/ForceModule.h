// Force over lifetime: a force per axis over the particle's normalised age
// added to the velocity every step, in the system's or in world axes, its
// random blend fixed per particle or drawn anew every frame.
#pragma once
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ParticleSystemParticles;

class ForceModule : public ParticleSystemModule
{
public:
    explicit ForceModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        TransferBool(transfer, inWorldSpace, "inWorldSpace");
        TransferBool(transfer, randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    // Both seed the per-frame generators from the system's seed (generator
    // i from seed + 367 i).
    void AwakeFromLoad(uint32_t randomSeed) { random.Seed(randomSeed); }
    void ResetSeeds(uint32_t randomSeed) { random.Seed(randomSeed); }

    // velocity += dt * (M F) over [first, end) in whole groups of four; the
    // per-frame generators step three times per group.  Update1 is the
    // one-lane twin (it draws the group's three values once per group).
    void Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]);
    void Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]);
    // The closed-form share of particles [first, count): velocity += L M I1,
    // position += L^2 M I2 (L the lifetime, I the integrals over age).
    void UpdateProcedural(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first = 0) const;
    // The box of what the force can add to a position within time t.
    void CalculateProceduralBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float t) const;

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    XorShiftRandom4 random;  // not serialized
};
