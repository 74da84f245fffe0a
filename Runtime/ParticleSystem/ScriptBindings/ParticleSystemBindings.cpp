// The engine side of the managed particle API's internal calls: the six
// component calls (play, stop, clear, simulate over a hierarchy; the two
// emit forms), the old single-particle emit, the module values' setters and
// getter, and the particle renderer's mesh count.  Every call that changes
// a system or emits into it waits for that system's update job first, and
// every module change keeps the values in their ranges and rules out the
// closed-form run until the next play.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Misc/ModuleGlue/ParticleCurveConversion.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Emit_Injected reads the caller's struct in place through a pointer, so a size that drifts must
// stop the build. Ten one-byte flags round up to 12 bytes at four-byte alignment.
static_assert(sizeof(ParticleEmitParams) == sizeof(ParticleScriptRecord) + 12, "the emit record is the particle and ten flags, padded");

// Floor of the start lifetime: a script value of 0 or below is stored as 0.0001, so the lifetime
// stays positive.
constexpr float kMinimumLifetime = 0.0001f;
// Ceiling shared by the rates over time and over distance.
constexpr float kMaximumRate = 10000000.0f;

// The lower bound for a value below it (or NaN), else at most the upper.
float ClampToRange(float value, float lo, float hi) { return !(value >= lo) ? lo : std::min(value, hi); }

// Stores whether the curve could be built in its optimized form. It has the signature of a clamp,
// so SetCurve and SetMultiplier also take it directly for properties that have no range.
void RebuildCurve(MinMaxCurve& curve) { curve.SetOptimized(curve.BuildCurves()); }

// Holds both scalars of the curve to one range, each on its own: nothing here puts the minimum
// below the maximum. With the range 0 to 10000000, -5 and NaN become 0 and 20000000 becomes
// 10000000. The rebuild follows SetScalar so that it works from the clamped scalar.
void ClampCurve(MinMaxCurve& curve, float lo, float hi)
{
    curve.SetScalar(ClampToRange(curve.GetScalar(), lo, hi));
    RebuildCurve(curve);
    curve.SetMinScalar(ClampToRange(curve.GetMinScalar(), lo, hi));
}

// The module values' system: their own message when a value was made by
// hand (no system) or its system is gone.
ParticleSystem& ModuleSystem(ScriptingObjectPtr system)
{
    // The dereference at the end relies on the raise not returning. The cast is unchecked, so the
    // handle has to wrap a ParticleSystem and no other component.
    void* native = GetCachedPtrFromScriptingWrapper(system);
    if (native == nullptr)
        RaiseSystemExceptionFormatted("NullReferenceException", "Do not create your own module instances, get them from a ParticleSystem instance");
    return *static_cast<ParticleSystem*>(native);
}

// Runs f on the system behind self. When BindingSelf finds none it returns null and f is skipped;
// it is given the exception slot of the surrounding BindingCall for that case.
template<class F>
void ComponentCall(ScriptingObjectPtr self, F&& f)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (ParticleSystem* system = BindingSelf<ParticleSystem>(self, exception))
            f(*system);
    });
}

// The hierarchy calls act from the system's Transform.
template<class F>
void HierarchyCall(ScriptingObjectPtr self, F&& f)
{
    ComponentCall(self, [&](ParticleSystem& system) {
        GameObject* go = system.GetGameObjectPtr();
        // A system without a GameObject or Transform makes the call do nothing, with no exception
        // raised from here.
        if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
            f(*transform);
    });
}

// A curve written from a script value: sync, convert, sync again, then the
// clamp the property keeps.
template<class Clamp>
void SetCurve(ScriptingObjectPtr handle, const ScriptMinMaxCurve* value, MinMaxCurve& (*member)(ParticleSystemModules&), Clamp&& clamp)
{
    // Resolving the handle comes first, so a bad one raises before any job is waited for or any
    // value is touched.
    ParticleSystem& system = ModuleSystem(handle);
    system.SyncJobs();
    // The member function returns a reference into the live modules, so the conversion below
    // writes the system's own curve and needs no copy back.
    MinMaxCurve& curve = member(system.GetModules());
    MinMaxCurveFromScript(*value, curve);
    system.SyncJobs();
    // The raw script value is already in the curve at this point. A constant start lifetime of 0,
    // for example, is stored as 0 and becomes 0.0001 only here, so the clamp can't be left out or
    // moved before the conversion.
    clamp(curve);
    system.InvalidateProcedural();
}

// A curve's multiplier written: sync, scalar and rebuild, sync again, clamp.
template<class Clamp>
void SetMultiplier(ScriptingObjectPtr handle, float value, MinMaxCurve& (*member)(ParticleSystemModules&), Clamp&& clamp)
{
    ParticleSystem& system = ModuleSystem(handle);
    system.SyncJobs();
    MinMaxCurve& curve = member(system.GetModules());
    // Only the scalar is replaced; the rest of the curve is left as it was set. A rate multiplier
    // of -3 is held as -3 until the clamp turns it into 0.
    curve.SetScalar(value);
    RebuildCurve(curve);
    system.SyncJobs();
    clamp(curve);
    system.InvalidateProcedural();
}

// These accessors are plain functions so that they can be passed as the member pointer of SetCurve
// and SetMultiplier.
MinMaxCurve& StartLifetime(ParticleSystemModules& m) { return m.m_InitialModule.startLifetime; }
MinMaxCurve& RateOverTime(ParticleSystemModules& m) { return m.m_EmissionModule.rateOverTime; }
MinMaxCurve& RateOverDistance(ParticleSystemModules& m) { return m.m_EmissionModule.rateOverDistance; }
MinMaxCurve& VelocityZ(ParticleSystemModules& m) { return m.m_VelocityModule.z; }
MinMaxCurve& ForceX(ParticleSystemModules& m) { return m.m_ForceModule.x; }

// The infinite upper bound leaves large lifetimes alone, infinity included; NaN falls to the
// floor.
void ClampLifetime(MinMaxCurve& c) { ClampCurve(c, kMinimumLifetime, std::numeric_limits<float>::infinity()); }
void ClampRate(MinMaxCurve& c) { ClampCurve(c, 0.0f, kMaximumRate); }

// Null for a Transform with no GameObject or no particle system, which is what ends the climb in
// MainModule_SetPlayOnAwake.
ParticleSystem* SystemOf(Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}


// --- The component -------------------------------------------------------------------------

void ParticleSystem_Simulate(ScriptingObjectPtr self, float t, int32_t withChildren, int32_t restart, int32_t fixedTimeStep)
{
    // The script passes t first, while the native function takes it after the hierarchy flag.
    // Flags arrive as integers, and anything but 0 counts as true.
    HierarchyCall(self, [&](Transform& transform) { SimulateParticleSystems(transform, withChildren != 0, t, restart != 0, fixedTimeStep != 0); });
}
void ParticleSystem_Play(ScriptingObjectPtr self, int32_t withChildren)
{
    HierarchyCall(self, [&](Transform& transform) { PlayParticleSystems(transform, withChildren != 0); });
}
void ParticleSystem_Stop(ScriptingObjectPtr self, int32_t withChildren, int32_t behavior)
{
    // Behaviours other than 0 keep the particles, as 1 does.
    const ParticleSystemStopBehavior b = behavior == kStopEmittingAndClear ? kStopEmittingAndClear : kStopEmitting;
    HierarchyCall(self, [&](Transform& transform) { StopParticleSystems(transform, withChildren != 0, b); });
}
void ParticleSystem_Clear(ScriptingObjectPtr self, int32_t withChildren)
{
    HierarchyCall(self, [&](Transform& transform) { ClearParticleSystems(transform, withChildren != 0); });
}
void ParticleSystem_Emit_Internal(ScriptingObjectPtr self, int32_t count)
{
    ComponentCall(self, [&](ParticleSystem& system) {
        // Emitting changes the particle store the update job works on, so the job has to finish
        // first. The count is passed on unchecked, zero and negative values included.
        system.SyncJobs();
        system.Emit(count);
    });
}
void ParticleSystem_Emit_Injected(ScriptingObjectPtr self, const ParticleEmitParams* params, int32_t count)
{
    ComponentCall(self, [&](ParticleSystem& system) {
        system.SyncJobs();
        // params is turned into a reference here, so it must not be null.
        system.Emit(*params, count);
    });
}
void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, const ParticleScriptRecord* particle)
{
    // Raises for a missing system before any job is waited for, unlike the other emit calls, which
    // go through ComponentCall.
    ParticleSystem* system = BindingSelfOrRaise<ParticleSystem>(self);
    // Every system's jobs, not only this one's.
    ParticleSystemManager::SyncAll();
    system->SyncJobs();
    system->EmitOld(*particle);
}

// --- The module values ---------------------------------------------------------------------

void MainModule_SetStartLifetime(ScriptingObjectPtr system, const ScriptMinMaxCurve* value)
{
    SetCurve(system, value, StartLifetime, ClampLifetime);
}
void MainModule_SetStartLifetimeMultiplier(ScriptingObjectPtr system, float value)
{
    SetMultiplier(system, value, StartLifetime, ClampLifetime);
}
void MainModule_SetSimulationSpace(ScriptingObjectPtr handle, int32_t space)
{
    ParticleSystem& system = ModuleSystem(handle);
    // The update job reads the space chunk by chunk: it must not change under it.
    system.SyncJobs();
    // Values outside the range move to its nearest end: -1 becomes 0 and 5 becomes 2. Despite its
    // name, GetReadOnlyState gives access that can be written.
    system.GetReadOnlyState().moveWithTransform = std::clamp(space, int32_t(0), int32_t(2));
    system.InvalidateProcedural();
}
void MainModule_SetCustomSimulationSpace(ScriptingObjectPtr handle, ScriptingObjectPtr transform)
{
    ParticleSystem& system = ModuleSystem(handle);
    Transform* t = BindingOptionalObject<Transform>(transform);
    system.SyncJobs();
    // The Transform is kept by instance ID, not by pointer, and 0 stands for none. Setting it
    // doesn't change the simulation space itself.
    system.GetReadOnlyState().customSimulationSpace = t != nullptr ? t->GetInstanceID() : 0;
    system.InvalidateProcedural();
}
void MainModule_SetPlayOnAwake(ScriptingObjectPtr handle, int32_t value)
{
    ParticleSystem& system = ModuleSystem(handle);
    GameObject* go = system.GetGameObjectPtr();
    Transform* top = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (top != nullptr)
    {
        // Climbs to the top of an unbroken chain of particle systems, so setting the flag on a
        // child acts from the root of its effect. A parent without a system ends the climb, even
        // if one further up has a system.
        while (top->GetParent() != nullptr && SystemOf(*top->GetParent()) != nullptr)
            top = top->GetParent();
        SetParticlePlayOnAwakeBelow(*top, value != 0);
    }
    else
    {
        // With no Transform there is no hierarchy to walk, so only this system's flag changes.
        system.SyncJobs();
        system.GetReadOnlyState().playOnAwake = value != 0;
    }
    system.InvalidateProcedural();
}
void EmissionModule_SetRateOverTime(ScriptingObjectPtr system, const ScriptMinMaxCurve* value)
{
    SetCurve(system, value, RateOverTime, ClampRate);
}
void EmissionModule_SetRateOverTimeMultiplier(ScriptingObjectPtr system, float value)
{
    SetMultiplier(system, value, RateOverTime, ClampRate);
}
void EmissionModule_SetRateOverDistance(ScriptingObjectPtr system, const ScriptMinMaxCurve* value)
{
    SetCurve(system, value, RateOverDistance, ClampRate);
}
void VelocityOverLifetimeModule_SetZ(ScriptingObjectPtr system, const ScriptMinMaxCurve* value)
{
    // Velocity may be negative, so no range applies and the last step only rebuilds the curve.
    SetCurve(system, value, VelocityZ, RebuildCurve);
}
void VelocityOverLifetimeModule_GetZ(ScriptingObjectPtr handle, ScriptMinMaxCurve* out)
{
    ParticleSystem& system = ModuleSystem(handle);
    // Only reads the curve, so it neither waits for the job nor invalidates the closed-form run.
    MinMaxCurveToScript(VelocityZ(system.GetModules()), *out);
}
void ForceOverLifetimeModule_SetXMultiplier(ScriptingObjectPtr system, float value)
{
    // The force has no range either: a multiplier of -2 stays -2 and reverses the push.
    SetMultiplier(system, value, ForceX, RebuildCurve);
}

int32_t ParticleSystemRenderer_Internal_GetMeshCount(ScriptingObjectPtr self)
{
    // self is the renderer's wrapper here, not the system's. The raise on a missing one keeps the
    // call from going through a null pointer.
    return BindingSelfOrRaise<ParticleSystemRenderer>(self)->GetMeshCount();
}
}  // namespace

// The functions above have internal linkage, so scripts reach them only through these entries.
// Each string has to match the managed declaration, with a slash before a nested module type; the
// compiler can't check the names, so a renamed method must be changed on both sides.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Simulate", ParticleSystem_Simulate)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Play", ParticleSystem_Play)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Stop", ParticleSystem_Stop)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Clear", ParticleSystem_Clear)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Emit_Internal", ParticleSystem_Emit_Internal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Emit_Injected", ParticleSystem_Emit_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem::Internal_EmitOld", ParticleSystem_Internal_EmitOld)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/MainModule::SetStartLifetime", MainModule_SetStartLifetime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/MainModule::SetStartLifetimeMultiplier", MainModule_SetStartLifetimeMultiplier)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/MainModule::SetSimulationSpace", MainModule_SetSimulationSpace)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/MainModule::SetCustomSimulationSpace", MainModule_SetCustomSimulationSpace)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/MainModule::SetPlayOnAwake", MainModule_SetPlayOnAwake)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/EmissionModule::SetRateOverTime", EmissionModule_SetRateOverTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/EmissionModule::SetRateOverTimeMultiplier", EmissionModule_SetRateOverTimeMultiplier)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/EmissionModule::SetRateOverDistance", EmissionModule_SetRateOverDistance)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/VelocityOverLifetimeModule::SetZ", VelocityOverLifetimeModule_SetZ)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/VelocityOverLifetimeModule::GetZ", VelocityOverLifetimeModule_GetZ)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystem/ForceOverLifetimeModule::SetXMultiplier", ForceOverLifetimeModule_SetXMultiplier)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ParticleSystemRenderer::Internal_GetMeshCount", ParticleSystemRenderer_Internal_GetMeshCount)
