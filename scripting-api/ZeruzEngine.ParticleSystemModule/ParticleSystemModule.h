// The particle system module of the scripting API: the ParticleSystem
// component (play, stop, clear, simulate and the emit forms), its four
// module values that hold only their system, the curve value, the particle
// and emit-parameter records that cross to the engine by reference, and the
// particle renderer's mesh count.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

#define ZERUZ_PARTICLE_SYSTEM_MODULE "ZeruzEngine.ParticleSystemModule.dll"

namespace ZeruzEngine
{
enum class ParticleSystemStopBehavior : int32_t { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class ParticleSystemSimulationSpace : int32_t { Local = 0, World = 1, Custom = 2 };
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::ParticleSystemStopBehavior, ZERUZ_PARTICLE_SYSTEM_MODULE, "ZeruzEngine", "ParticleSystemStopBehavior")
ZERUZ_ENUM(ZeruzEngine::ParticleSystemSimulationSpace, ZERUZ_PARTICLE_SYSTEM_MODULE, "ZeruzEngine", "ParticleSystemSimulationSpace")

namespace ZeruzEngine
{
struct Transform;

struct ParticleSystem : Component
{
    // The curve value (native "MonoMinMaxCurve"): mode 0 constant, 1 curve,
    // 2 two curves, 3 two constants.
    struct MinMaxCurve
    {
        int32_t m_Mode = 0;
        float m_CurveMultiplier = 0.0f;
        AnimationCurve* m_CurveMin = nullptr;
        AnimationCurve* m_CurveMax = nullptr;
        float m_ConstantMin = 0.0f;
        float m_ConstantMax = 0.0f;

        MinMaxCurve() = default;
        // Also the conversion from a float: only constant max is set.
        MinMaxCurve(float constant) : m_ConstantMax(constant) {}  // NOLINT(google-explicit-constructor)
        MinMaxCurve(float multiplier, rt::Ref<AnimationCurve> curve) : m_Mode(1), m_CurveMultiplier(multiplier), m_CurveMax(curve.Get()) {}
        MinMaxCurve(float multiplier, rt::Ref<AnimationCurve> min, rt::Ref<AnimationCurve> max)
            : m_Mode(2), m_CurveMultiplier(multiplier), m_CurveMin(min.Get()), m_CurveMax(max.Get())
        {
        }
        MinMaxCurve(float min, float max) : m_Mode(3), m_ConstantMin(min), m_ConstantMax(max) {}

        int32_t get_mode() const { return m_Mode; }
        float get_constant() const { return m_ConstantMax; }
        void set_constant(float value) { m_ConstantMax = value; }
        float get_constantMin() const { return m_ConstantMin; }
        float get_constantMax() const { return m_ConstantMax; }
        float get_curveMultiplier() const { return m_CurveMultiplier; }
        rt::Ref<AnimationCurve> get_curveMin() const { return m_CurveMin; }
        rt::Ref<AnimationCurve> get_curveMax() const { return m_CurveMax; }
    };
    static_assert(sizeof(MinMaxCurve) == 32, "the curve value is 32 bytes");

    // The engine's 31-word particle record, field for field.
    struct Particle
    {
        Vector3 m_Position;
        Vector3 m_Velocity;
        Vector3 m_AnimatedVelocity;
        Vector3 m_InitialVelocity;
        Vector3 m_AxisOfRotation;
        Vector3 m_Rotation;
        Vector3 m_AngularVelocity;
        Vector3 m_StartSize;
        Color32 m_StartColor;
        uint32_t m_RandomSeed = 0;
        float m_Lifetime = 0.0f;
        float m_StartLifetime = 0.0f;
        float m_EmitAccumulator0 = 0.0f;
        float m_EmitAccumulator1 = 0.0f;
        uint32_t m_Flags = 0;

        Vector3 get_position() const { return m_Position; }
        void set_position(Vector3 v) { m_Position = v; }
        Vector3 get_velocity() const { return m_Velocity; }
        void set_velocity(Vector3 v) { m_Velocity = v; }
        float get_remainingLifetime() const { return m_Lifetime; }
        void set_remainingLifetime(float v) { m_Lifetime = v; }
        // Obsolete: "Please use Particle.remainingLifetime instead. (ZeruzUpgradable) -> ZeruzEngine.ParticleSystem/Particle.remainingLifetime"
        float get_lifetime() const { return m_Lifetime; }
        void set_lifetime(float v) { m_Lifetime = v; }
        float get_startLifetime() const { return m_StartLifetime; }
        void set_startLifetime(float v) { m_StartLifetime = v; }
        Color32 get_startColor() const { return m_StartColor; }
        void set_startColor(Color32 v) { m_StartColor = v; }
        uint32_t get_randomSeed() const { return m_RandomSeed; }
        void set_randomSeed(uint32_t v) { m_RandomSeed = v; }
        float get_startSize() const { return m_StartSize.x; }
        void set_startSize(float v) { m_StartSize = Vector3(v, v, v); }
        // Degrees in, radians stored; the record then counts as 3D rotation.
        void set_rotation3D(Vector3 degrees);
        void set_angularVelocity3D(Vector3 degrees);
    };
    static_assert(sizeof(Particle) == 31 * 4, "particle records are 31 words");

    struct EmitParams
    {
        Particle m_Particle{};
        bool m_PositionSet = false;
        bool m_VelocitySet = false;
        bool m_AxisOfRotationSet = false;
        bool m_RotationSet = false;
        bool m_AngularVelocitySet = false;
        bool m_StartSizeSet = false;
        bool m_StartColorSet = false;
        bool m_RandomSeedSet = false;
        bool m_StartLifetimeSet = false;
        bool m_ApplyShapeToPosition = false;

        void set_position(Vector3 v) { m_Particle.m_Position = v, m_PositionSet = true; }
        void set_velocity(Vector3 v) { m_Particle.m_Velocity = v, m_VelocitySet = true; }
        void set_startSize(float v) { m_Particle.set_startSize(v), m_StartSizeSet = true; }
        void set_startColor(Color32 v) { m_Particle.m_StartColor = v, m_StartColorSet = true; }
        void set_startLifetime(float v) { m_Particle.m_StartLifetime = v, m_StartLifetimeSet = true; }
        void set_randomSeed(uint32_t v) { m_Particle.m_RandomSeed = v, m_RandomSeedSet = true; }
        bool get_applyShapeToPosition() const { return m_ApplyShapeToPosition; }
        void set_applyShapeToPosition(bool v) { m_ApplyShapeToPosition = v; }
    };

    // The module values hold only their system; a default-made one reaches
    // the engine with a null system and raises NullReferenceException.
    struct MainModule
    {
        ParticleSystem* m_ParticleSystem = nullptr;
        void set_startLifetime(MinMaxCurve value);
        void set_startLifetimeMultiplier(float value);
        void set_simulationSpace(ParticleSystemSimulationSpace value);
        void set_customSimulationSpace(rt::Ref<Transform> value);
        void set_playOnAwake(bool value);
    };
    struct EmissionModule
    {
        ParticleSystem* m_ParticleSystem = nullptr;
        void set_rateOverTime(MinMaxCurve value);
        void set_rateOverTimeMultiplier(float value);
        void set_rateOverDistance(MinMaxCurve value);
    };
    struct VelocityOverLifetimeModule
    {
        ParticleSystem* m_ParticleSystem = nullptr;
        MinMaxCurve get_z();
        void set_z(MinMaxCurve value);
    };
    struct ForceOverLifetimeModule
    {
        ParticleSystem* m_ParticleSystem = nullptr;
        void set_xMultiplier(float value);
    };

    MainModule get_main() { return MainModule{this}; }
    EmissionModule get_emission() { return EmissionModule{this}; }
    VelocityOverLifetimeModule get_velocityOverLifetime() { return VelocityOverLifetimeModule{this}; }
    ForceOverLifetimeModule get_forceOverLifetime() { return ForceOverLifetimeModule{this}; }
    // Obsolete: "playOnAwake property is deprecated. Use main.playOnAwake instead."
    void set_playOnAwake(bool value) { get_main().set_playOnAwake(value); }

    void Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep);
    void Simulate(float t, bool withChildren, bool restart) { Simulate(t, withChildren, restart, true); }
    void Simulate(float t, bool withChildren) { Simulate(t, withChildren, true, true); }
    void Simulate(float t) { Simulate(t, true, true, true); }
    void Play(bool withChildren);
    void Play() { Play(true); }
    void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
    void Stop(bool withChildren) { Stop(withChildren, ParticleSystemStopBehavior::StopEmitting); }
    void Stop() { Stop(true, ParticleSystemStopBehavior::StopEmitting); }
    void Clear(bool withChildren);
    void Clear() { Clear(true); }
    void Emit(int32_t count);
    void Emit(EmitParams emitParams, int32_t count);
    // Obsolete: "Emit with specific parameters is deprecated. Pass a ParticleSystem.EmitParams parameter instead, which allows you to override some/all of the emission properties"
    void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color);
    // Obsolete: "Emit with a single particle structure is deprecated. Pass a ParticleSystem.EmitParams parameter instead, which allows you to override some/all of the emission properties"
    void Emit(Particle particle);

    ZERUZ_CLASS(ParticleSystem, Component, ZERUZ_PARTICLE_SYSTEM_MODULE, "ZeruzEngine", "ParticleSystem")
    {
        b.Method<static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play)>("Play")
            .Method<static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Play)>("Play")
            .Method<static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop)>("Stop")
            .Method<static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Stop)>("Stop")
            .Method<static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear)>("Clear")
            .Method<static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Clear)>("Clear")
            .Method<static_cast<void (ParticleSystem::*)(int32_t)>(&ParticleSystem::Emit)>("Emit")
            .Method<static_cast<void (ParticleSystem::*)(float)>(&ParticleSystem::Simulate)>("Simulate");
    }
};

struct ParticleSystemRenderer : Renderer
{
    int32_t get_meshCount();
    ZERUZ_CLASS(ParticleSystemRenderer, Renderer, ZERUZ_PARTICLE_SYSTEM_MODULE, "ZeruzEngine", "ParticleSystemRenderer")
    {
        b.Method<&ParticleSystemRenderer::get_meshCount>("get_meshCount");
    }
};
}  // namespace ZeruzEngine
