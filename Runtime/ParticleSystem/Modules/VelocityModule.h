// Velocity over lifetime: a linear velocity per axis, an orbit about an
// offset centre with a radial push, and a speed modifier on the particle's
// whole speed, each a curve over the particle's normalised age.  Everything
// it adds goes into the animated velocity, which the chunk pass clears
// first, so nothing accumulates from step to step.
#pragma once
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class VelocityModule : public ParticleSystemModule
{
public:
    explicit VelocityModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        static const char* const kNames[kCurveCount] = {"x", "y", "z", "orbitalX", "orbitalY", "orbitalZ", "orbitalOffsetX", "orbitalOffsetY", "orbitalOffsetZ",
                                                        "radial", "speedModifier"};
        for (int i = 0; i < kCurveCount; ++i)
            TransferMinMaxCurve(transfer, Curve(i), kNames[i]);
        TransferBool(transfer, inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    // The per-chunk update of [first, end) in whole groups of four, dt the
    // group's four delta times; Update1 is the one-lane twin.
    void Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const;
    void Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const;
    // The closed-form run's share of particles [first, count): the distance
    // the linear velocity carried each since birth, and the current linear
    // velocity into the animated velocity.
    void UpdateClosedForm(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first = 0) const;
    // The box (min xyz, max xyz) the linear velocity can carry a particle
    // within time; in world axes turned by the matrix (its translation left
    // out).
    void GetDisplacementBounds(float box[6], const Matrix4x4f& worldToLocal, float time) const;

    // Whether the linear and the orbital steps have anything to do.
    bool HasLinear() const;
    bool HasOrbital() const;

    static constexpr int kCurveCount = 11;
    // The eleven curves in field order.
    MinMaxCurve& Curve(int i) { return this->*kCurveMembers[i]; }
    const MinMaxCurve& Curve(int i) const { return this->*kCurveMembers[i]; }
    static MinMaxCurve VelocityModule::*const kCurveMembers[kCurveCount];

    MinMaxCurve x, y, z;
    MinMaxCurve orbitalX, orbitalY, orbitalZ;
    MinMaxCurve orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ;
    MinMaxCurve radial;
    MinMaxCurve speedModifier;
    bool inWorldSpace = false;
};
