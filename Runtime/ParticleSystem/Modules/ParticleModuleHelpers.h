// What the particle modules share: the speed range mapping of the by-speed
// modules, the matrices that carry vectors between a module's own space and
// the simulation space, the collision event order, the process-wide list of
// external force components, and the module input of one chunk pass.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class MinMaxCurve;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
class ParticleSystemParticles;

// A speed s maps to s * scale + offset.
struct ParticleSpeedScaleOffset
{
    float scale;
    float offset;
};
// d = max - min; scale = 1 / d when |d| > 1e-9, else min; offset =
// -(min * scale).
ParticleSpeedScaleOffset SpeedRangeToScaleOffset(float min, float max);
inline ParticleSpeedScaleOffset RangeToScaleOffset(float x, float y) { return SpeedRangeToScaleOffset(x, y); }

// A 3x3 map as three columns, and the translation of the affine form.
struct ParticleModuleMatrix
{
    Vector3f column[3];
    Vector3f translation;

    void SetIdentity();
    // The upper-left 3x3 of m, and its translation.
    void SetFrom(const Matrix4x4f& m);
    // Component i: x * M[i][0] + (y * M[i][1] + z * M[i][2]).
    Vector3f Apply(const Vector3f& v) const
    {
        return Vector3f(v.x * column[0].x + (v.y * column[1].x + v.z * column[2].x), v.x * column[0].y + (v.y * column[1].y + v.z * column[2].y),
                        v.x * column[0].z + (v.y * column[1].z + v.z * column[2].z));
    }
};

// Module axes into the simulation space: world simulation with local
// module axes the 3x3 of localToWorld; local simulation with world module
// axes the 3x3 of worldToLocal, column j times emitterScale j; both world
// the diagonal of emitterScale; both local the identity.
void ModuleToSimulationMatrix(ParticleModuleMatrix& out, bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                              const Matrix4x4f& worldToLocal, const Vector3f& emitterScale);
inline void VelocitySpaceMatrix(ParticleModuleMatrix& out, bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                const Matrix4x4f& worldToLocal, const Vector3f& emitterScale)
{
    ModuleToSimulationMatrix(out, simulationInWorld, moduleInWorld, localToWorld, worldToLocal, emitterScale);
}
// When the spaces differ: true, with module-to-simulation = localToWorld and
// simulation-to-module = worldToLocal for a world simulation (swapped for a
// local one); when they agree false and both identity.  The affine form
// keeps the translations.
bool GetModuleSpaceConversion(ParticleModuleMatrix& moduleToSimulation, ParticleModuleMatrix& simulationToModule, bool simulationInWorld,
                              bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
bool GetModuleSpaceConversionAffine(ParticleModuleMatrix& moduleToSimulation, ParticleModuleMatrix& simulationToModule, bool simulationInWorld,
                                    bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
// Whole 4x4 matrices: with exactly one flag set, (localToWorld,
// worldToLocal) for a, swapped for b, and true; else two identities and
// false.
bool OrbitalSpaceMatrices(Matrix4x4f& a, Matrix4x4f& b, bool flagA, bool flagB, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);

// The box of the eight corners of [min, max] under the 3x3 part of m (its
// translation left out).
void TransformParticleBoundsBox(const Matrix4x4f& m, Vector3f& min, Vector3f& max);

// The collision event list ascending by receiver instance id.
void SortCollisionEvents(ParticleSystemParticles& ps);

// A setting's value at normalised time t with the random value r (the
// curves by their keys, times the scalar).
float ParticleCurveValue(const MinMaxCurve& curve, float t, float r);

// The process-wide list of external force components (nothing in this
// system registers one, so it stays empty).
dynamic_array<void*>* CreateExternalForceComponentList();
void DestroyExternalForceComponentList();
dynamic_array<void*>* GetExternalForceComponentList();

// What a module of the chunk passes reads of its system.
struct ParticleModuleUpdateInput
{
    const ParticleSystemReadOnlyState& ro;
    const ParticleSystemState& state;  // localToWorld, worldToLocal, scales[1] the emitter scale, emitterVelocity
    float randomizeRotationDirection;
};

// Lanes of a 3x3 map.
template<class L>
struct ParticleMatrixLanes
{
    typedef typename L::F F;
    F m[3][3];  // m[i][j]: component i of column j

    explicit ParticleMatrixLanes(const ParticleModuleMatrix& matrix)
    {
        for (int j = 0; j < 3; ++j)
        {
            m[0][j] = L::Set(matrix.column[j].x);
            m[1][j] = L::Set(matrix.column[j].y);
            m[2][j] = L::Set(matrix.column[j].z);
        }
    }
    F Row(int i, F x, F y, F z) const { return x * m[i][0] + (y * m[i][1] + z * m[i][2]); }
};

// |v| as q * (1 / sqrt q) by the refined estimate, 0 where q is 0.
template<class L>
inline typename L::F ParticleSpeedLanes(typename L::F x, typename L::F y, typename L::F z)
{
    const typename L::F q = x * x + (y * y + z * z);
    const typename L::F zero = L::Set(0.0f);
    return Select(CmpGt(q, zero), q * ReciprocalSqrt(q), zero);
}
