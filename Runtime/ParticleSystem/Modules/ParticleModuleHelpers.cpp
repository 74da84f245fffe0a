/*
 * Helpers shared by particle modules: matrices between module and simulation space, a speed range
 * remap, a bounds transform, curve evaluation, collision event ordering and one global component
 * list. The space functions compare two flags and pick localToWorld, worldToLocal or a matrix
 * without either. They write their outputs in every case, so a caller can apply the matrices even
 * when the returned flag is false. Only the component list keeps state between calls.
 */
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Gives the factors for speed x scale + offset, which maps min to 0 and max to 1. For 2 to 6,
// scale is 0.25 and offset -0.5, so a speed of 4 gives 0.5. The 1e-9 test keeps a vanishing span
// out of the division.
ParticleSpeedScaleOffset SpeedRangeToScaleOffset(float min, float max)
{
    const float d = max - min;
    ParticleSpeedScaleOffset r;
    r.scale = std::fabs(d) > 1e-9f ? 1.0f / d : min;
    r.offset = -(min * r.scale);
    return r;
}

void ParticleModuleMatrix::SetIdentity()
{
    column[0] = Vector3f(1.0f, 0.0f, 0.0f);
    column[1] = Vector3f(0.0f, 1.0f, 0.0f);
    column[2] = Vector3f(0.0f, 0.0f, 1.0f);
    translation = Vector3f(0.0f, 0.0f, 0.0f);
}

// Takes the upper three rows only; the bottom row is dropped, so m is treated as affine.
void ParticleModuleMatrix::SetFrom(const Matrix4x4f& m)
{
    for (int j = 0; j < 3; ++j)
        column[j] = Vector3f(m.Get(0, j), m.Get(1, j), m.Get(2, j));
    translation = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}

// Builds the matrix for vectors such as velocities or forces, not for points. With both spaces
// local it stays the identity and emitterScale has no effect.
void ModuleToSimulationMatrix(ParticleModuleMatrix& out, bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                              const Matrix4x4f& worldToLocal, const Vector3f& emitterScale)
{
    out.SetIdentity();
    if (simulationInWorld && !moduleInWorld)
        out.SetFrom(localToWorld);
    else if (!simulationInWorld && moduleInWorld)
    {
        // Scaling the columns applies emitterScale to the module-space components first, before
        // worldToLocal turns them; scaling rows would apply it afterwards, along the simulation
        // axes.
        out.SetFrom(worldToLocal);
        out.column[0] = out.column[0] * emitterScale.x;
        out.column[1] = out.column[1] * emitterScale.y;
        out.column[2] = out.column[2] * emitterScale.z;
    }
    else if (simulationInWorld && moduleInWorld)
    {
        out.column[0].x = emitterScale.x;
        out.column[1].y = emitterScale.y;
        out.column[2].z = emitterScale.z;
    }
    // Clears what SetFrom copied, so that the emitter's position does not shift a direction.
    out.translation = Vector3f(0.0f, 0.0f, 0.0f);
}

// Gives both directions of the conversion with translation kept, so positions can be converted
// too. The result tells whether the spaces differ; when it is false, both matrices are the
// identity.
bool GetModuleSpaceConversionAffine(ParticleModuleMatrix& moduleToSimulation, ParticleModuleMatrix& simulationToModule, bool simulationInWorld,
                                    bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (simulationInWorld == moduleInWorld)
    {
        moduleToSimulation.SetIdentity();
        simulationToModule.SetIdentity();
        return false;
    }
    moduleToSimulation.SetFrom(simulationInWorld ? localToWorld : worldToLocal);
    simulationToModule.SetFrom(simulationInWorld ? worldToLocal : localToWorld);
    return true;
}

// The same pair for directions: the translations are cleared after the affine version has filled
// them in.
bool GetModuleSpaceConversion(ParticleModuleMatrix& moduleToSimulation, ParticleModuleMatrix& simulationToModule, bool simulationInWorld,
                              bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    const bool differ = GetModuleSpaceConversionAffine(moduleToSimulation, simulationToModule, simulationInWorld, moduleInWorld, localToWorld, worldToLocal);
    moduleToSimulation.translation = simulationToModule.translation = Vector3f(0.0f, 0.0f, 0.0f);
    return differ;
}

// When the flags differ, a takes localToWorld if flagA is set and b takes the opposite matrix, so
// swapping the flags swaps a and b.
bool OrbitalSpaceMatrices(Matrix4x4f& a, Matrix4x4f& b, bool flagA, bool flagB, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (flagA == flagB)
    {
        a.SetIdentity();
        b.SetIdentity();
        return false;
    }
    a = flagA ? localToWorld : worldToLocal;
    b = flagA ? worldToLocal : localToWorld;
    return true;
}

void TransformParticleBoundsBox(const Matrix4x4f& m, Vector3f& min, Vector3f& max)
{
    ParticleModuleMatrix linear;
    linear.SetFrom(m);
    // The result grows in separate locals because every corner is still read from min and max,
    // which are overwritten only after the loop.
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    for (int c = 0; c < 8; ++c)
    {
        // The bits of c choose the corner: c = 5 takes max.x, min.y and max.z. All eight are
        // needed, since a rotation can make any of them the extreme one.
        const Vector3f corner((c & 1) ? max.x : min.x, (c & 2) ? max.y : min.y, (c & 4) ? max.z : min.z);
        const Vector3f p = linear.Apply(corner);
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    min = lo;
    max = hi;
}

// t is the normalised age and r the blend between minimum and maximum. A state whose curve is
// missing falls back to the plain scalar.
float ParticleCurveValue(const MinMaxCurve& curve, float t, float r)
{
    switch (curve.GetState())
    {
    case kMinMaxCurveTwoConstants:
        return curve.GetMinScalar() + r * (curve.GetScalar() - curve.GetMinScalar());
    case kMinMaxCurveCurve:
        return curve.GetMaxCurve() != nullptr ? EvaluateCurveWithoutCache(*curve.GetMaxCurve(), t) * curve.GetScalar() : curve.GetScalar();
    case kMinMaxCurveTwoCurves:
    {
        if (curve.GetMaxCurve() == nullptr || curve.GetMinCurve() == nullptr)
            return curve.GetScalar();
        const float a = EvaluateCurveWithoutCache(*curve.GetMinCurve(), t);
        const float b = EvaluateCurveWithoutCache(*curve.GetMaxCurve(), t);
        // Both curves share one scalar: values 0.2 and 0.6 with r = 0.5 and scalar 10 give 4.
        return (a + r * (b - a)) * curve.GetScalar();
    }
    default:
        return curve.GetScalar();
    }
}

// Brings events of the same receiver next to each other. std::sort is not stable, so their order
// within one receiver is unspecified.
void SortCollisionEvents(ParticleSystemParticles& ps)
{
    std::sort(ps.collisionEvents.begin(), ps.collisionEvents.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.receiverInstanceID < b.receiverInstanceID; });
}

namespace
{
dynamic_array<void*>* s_ExternalForceComponents = nullptr;
}

// Creates the list on the first call and returns the same one afterwards, so repeated calls keep
// its entries.
dynamic_array<void*>* CreateExternalForceComponentList()
{
    if (s_ExternalForceComponents == nullptr)
        s_ExternalForceComponents = new dynamic_array<void*>(kMemParticles);
    return s_ExternalForceComponents;
}

// Frees the array but not the components its entries point to. Resetting the pointer makes a
// second call harmless and lets a later create start afresh; list pointers handed out earlier
// become invalid.
void DestroyExternalForceComponentList()
{
    delete s_ExternalForceComponents;
    s_ExternalForceComponents = nullptr;
}

// Null before the list is created and again after it is destroyed, so callers must check.
dynamic_array<void*>* GetExternalForceComponentList()
{
    return s_ExternalForceComponents;
}
