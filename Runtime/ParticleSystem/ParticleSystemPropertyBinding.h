// The one animation binding of particle systems: a clip curve named after
// a module setting ("NoiseModule.strength.scalar", "UVModule.fps", ...)
// binds to that setting of the animated system through the modules'
// property tables, found by the CRC-32 of the name in one sorted table.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"

// The animation module's custom binding slot of particle systems.
constexpr int kParticleSystemCustomBindingType = 27;

class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    // The entry of the hash, null when no property has it.
    const ParticlePropertyBindingEntry* Find(uint32_t hash) const;
    const std::vector<ParticlePropertyBindingEntry>& GetEntries() const { return m_Entries; }

private:
    ClampVelocityModulePropertyBindings m_ClampVelocity;
    CollisionModulePropertyBindings m_Collision;
    ColorBySpeedModulePropertyBindings m_ColorBySpeed;
    ColorModulePropertyBindings m_Color;
    CustomDataModulePropertyBindings m_CustomData;
    ExternalForcesModulePropertyBindings m_ExternalForces;
    EmissionModulePropertyBindings m_Emission;
    ForceModulePropertyBindings m_Force;
    InheritVelocityModulePropertyBindings m_InheritVelocity;
    InitialModulePropertyBindings m_Initial;
    LightsModulePropertyBindings m_Lights;
    NoiseModulePropertyBindings m_Noise;
    RotationBySpeedModulePropertyBindings m_RotationBySpeed;
    RotationModulePropertyBindings m_Rotation;
    ShapeModulePropertyBindings m_Shape;
    SizeBySpeedModulePropertyBindings m_SizeBySpeed;
    SizeModulePropertyBindings m_Size;
    TrailModulePropertyBindings m_Trail;
    TriggerModulePropertyBindings m_Trigger;
    UVModulePropertyBindings m_UV;
    VelocityModulePropertyBindings m_Velocity;
    std::vector<ParticlePropertyBindingEntry> m_Entries;
};

// Made and registered with the animation module when it is present (the
// particle module's start); unregistered and freed at its end.
void CreateParticleSystemPropertyBinding();
void DestroyParticleSystemPropertyBinding();
// For a program that builds clips without the animation module (the data
// builder): the binding registered with the binding cache alone, so clip
// curves naming particle settings are marked as this binding's.
void RegisterParticleSystemPropertyBindingForClipBuild();
const ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
