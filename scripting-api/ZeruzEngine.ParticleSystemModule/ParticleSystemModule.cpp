/*
 * Carries particle system calls from typed C++ to the engine through internal calls named by
 * managed signature. Component methods pass themselves as the first argument, while module values
 * pass the system pointer they hold, so a setter on a temporary module still reaches the system.
 * Booleans and enums cross as 32-bit integers, and curves and particle records cross by address.
 * Those records must therefore keep the layout the engine expects.
 */
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// The alias lets get_z name its return type, which is looked up before the class scope opens,
// where plain MinMaxCurve would not be found.
typedef ParticleSystem::MinMaxCurve Curve;
}  // namespace

void ParticleSystem::Particle::set_rotation3D(Vector3 degrees)
{
    // Radians are what the record stores: 90 degrees on an axis becomes about 1.5708.
    m_Rotation = Vector3(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians);
    // OR-ing the bit in leaves the other flags as they were; no setter of the record clears it
    // again.
    m_Flags |= 2u;
}
// Marks the record with the same bit as set_rotation3D, so either call alone is enough to set it.
void ParticleSystem::Particle::set_angularVelocity3D(Vector3 degrees)
{
    m_AngularVelocity = Vector3(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians);
    m_Flags |= 2u;
}

// --- The component -------------------------------------------------------------------------

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    // The shorter overloads fill missing arguments with true and end here: Simulate(0.5f) crosses
    // as 0.5, 1, 1, 1.
    ZERUZ_INTERNAL_CALL(void(void*, float, int32_t, int32_t, int32_t),
        "ZeruzEngine.ParticleSystem::Simulate(System.Single,System.Boolean,System.Boolean,System.Boolean)")(
        this, t, withChildren ? 1 : 0, restart ? 1 : 0, fixedTimeStep ? 1 : 0);
}
void ParticleSystem::Play(bool withChildren)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.ParticleSystem::Play(System.Boolean)")(this, withChildren ? 1 : 0);
}
// The enum's numeric value is what crosses, so its numbering must match the engine's. Plain Stop()
// arrives as withChildren 1 and behaviour 1, which stops emission without asking for a clear.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t, int32_t), "ZeruzEngine.ParticleSystem::Stop(System.Boolean,ZeruzEngine.ParticleSystemStopBehavior)")(
        this, withChildren ? 1 : 0, static_cast<int32_t>(stopBehavior));
}
void ParticleSystem::Clear(bool withChildren)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.ParticleSystem::Clear(System.Boolean)")(this, withChildren ? 1 : 0);
}
void ParticleSystem::Emit(int32_t count)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.ParticleSystem::Emit_Internal(System.Int32)")(this, count);
}
void ParticleSystem::Emit(EmitParams emitParams, int32_t count)
{
    // The address is that of the by-value parameter, so it is good only during the call, and
    // anything written through it never reaches the caller's copy. The "set" flags travel in the
    // same struct, after the particle.
    ZERUZ_INTERNAL_CALL(void(void*, EmitParams*, int32_t),
        "ZeruzEngine.ParticleSystem::Emit_Injected(ZeruzEngine.ParticleSystem/EmitParams&,System.Int32)")(this, &emitParams, count);
}
void ParticleSystem::Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
{
    // Value initialization zeroes the fields not assigned below, such as the emit accumulators and
    // the animated velocity.
    Particle particle{};
    particle.set_position(position);
    particle.set_velocity(velocity);
    particle.set_startSize(size);
    // Even with zero angles this call matters, because it sets the flag bit; the record leaves
    // with m_Flags equal to 2.
    particle.set_rotation3D(Vector3(0.0f, 0.0f, 0.0f));
    particle.set_angularVelocity3D(Vector3(0.0f, 0.0f, 0.0f));
    particle.set_startColor(color);
    // The seed is constant, so particles from separate calls to this overload all carry the same
    // one.
    particle.set_randomSeed(5);
    // Remaining and start lifetime get the same value, so the particle begins with its whole life
    // ahead: a lifetime of 3 stores 3 in both.
    particle.set_remainingLifetime(lifetime);
    particle.set_startLifetime(lifetime);
    Emit(particle);
}
void ParticleSystem::Emit(Particle particle)
{
    ZERUZ_INTERNAL_CALL(void(void*, Particle*), "ZeruzEngine.ParticleSystem::Internal_EmitOld(ZeruzEngine.ParticleSystem/Particle&)")(
        this, &particle);
}

// --- The module values ---------------------------------------------------------------------

void ParticleSystem::MainModule::set_startLifetime(Curve value)
{
    // A plain float also arrives here through the implicit conversion: 2.5f becomes mode 0 with
    // m_ConstantMax 2.5 and null curve pointers.
    ZERUZ_INTERNAL_CALL(void(void*, Curve*),
        "ZeruzEngine.ParticleSystem/MainModule::SetStartLifetime(ZeruzEngine.ParticleSystem,ZeruzEngine.ParticleSystem/MinMaxCurve&)")(
        m_ParticleSystem, &value);
}
void ParticleSystem::MainModule::set_startLifetimeMultiplier(float value)
{
    ZERUZ_INTERNAL_CALL(void(void*, float),
        "ZeruzEngine.ParticleSystem/MainModule::SetStartLifetimeMultiplier(ZeruzEngine.ParticleSystem,System.Single)")(m_ParticleSystem, value);
}
void ParticleSystem::MainModule::set_simulationSpace(ParticleSystemSimulationSpace value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t),
        "ZeruzEngine.ParticleSystem/MainModule::SetSimulationSpace(ZeruzEngine.ParticleSystem,ZeruzEngine.ParticleSystemSimulationSpace)")(
        m_ParticleSystem, static_cast<int32_t>(value));
}
// Sends the transform alone. Choosing the Custom space, value 2, takes a separate
// set_simulationSpace call.
void ParticleSystem::MainModule::set_customSimulationSpace(rt::Ref<Transform> value)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*),
        "ZeruzEngine.ParticleSystem/MainModule::SetCustomSimulationSpace(ZeruzEngine.ParticleSystem,ZeruzEngine.Transform)")(
        m_ParticleSystem, reinterpret_cast<void*>(value.Get()));
}
void ParticleSystem::MainModule::set_playOnAwake(bool value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.ParticleSystem/MainModule::SetPlayOnAwake(ZeruzEngine.ParticleSystem,System.Boolean)")(
        m_ParticleSystem, value ? 1 : 0);
}
void ParticleSystem::EmissionModule::set_rateOverTime(Curve value)
{
    ZERUZ_INTERNAL_CALL(void(void*, Curve*),
        "ZeruzEngine.ParticleSystem/EmissionModule::SetRateOverTime(ZeruzEngine.ParticleSystem,ZeruzEngine.ParticleSystem/MinMaxCurve&)")(
        m_ParticleSystem, &value);
}
void ParticleSystem::EmissionModule::set_rateOverTimeMultiplier(float value)
{
    ZERUZ_INTERNAL_CALL(void(void*, float),
        "ZeruzEngine.ParticleSystem/EmissionModule::SetRateOverTimeMultiplier(ZeruzEngine.ParticleSystem,System.Single)")(m_ParticleSystem, value);
}
void ParticleSystem::EmissionModule::set_rateOverDistance(Curve value)
{
    ZERUZ_INTERNAL_CALL(void(void*, Curve*),
        "ZeruzEngine.ParticleSystem/EmissionModule::SetRateOverDistance(ZeruzEngine.ParticleSystem,ZeruzEngine.ParticleSystem/MinMaxCurve&)")(
        m_ParticleSystem, &value);
}
Curve ParticleSystem::VelocityOverLifetimeModule::get_z()
{
    // Starts as a constant zero curve that the engine fills in through the pointer. The caller
    // gets a detached copy, so an edit takes effect only when handed back to set_z.
    Curve value;
    ZERUZ_INTERNAL_CALL(void(void*, Curve*),
        "ZeruzEngine.ParticleSystem/VelocityOverLifetimeModule::GetZ(ZeruzEngine.ParticleSystem,ZeruzEngine.ParticleSystem/MinMaxCurve&)")(
        m_ParticleSystem, &value);
    return value;
}
void ParticleSystem::VelocityOverLifetimeModule::set_z(Curve value)
{
    ZERUZ_INTERNAL_CALL(void(void*, Curve*),
        "ZeruzEngine.ParticleSystem/VelocityOverLifetimeModule::SetZ(ZeruzEngine.ParticleSystem,ZeruzEngine.ParticleSystem/MinMaxCurve&)")(
        m_ParticleSystem, &value);
}
void ParticleSystem::ForceOverLifetimeModule::set_xMultiplier(float value)
{
    ZERUZ_INTERNAL_CALL(void(void*, float),
        "ZeruzEngine.ParticleSystem/ForceOverLifetimeModule::SetXMultiplier(ZeruzEngine.ParticleSystem,System.Single)")(m_ParticleSystem, value);
}

int32_t ParticleSystemRenderer::get_meshCount()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.ParticleSystemRenderer::Internal_GetMeshCount()")(this);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::ParticleSystemStopBehavior)
ZERUZ_REGISTER(ZeruzEngine::ParticleSystemSimulationSpace)
ZERUZ_REGISTER(ZeruzEngine::ParticleSystem)
ZERUZ_REGISTER(ZeruzEngine::ParticleSystemRenderer)
