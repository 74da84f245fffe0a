// The modules' animatable settings: each bindings class exposes its
// module's settings as numbered float properties named "Module.field..."
// for the particle system's animation binding, which finds them by the
// CRC-32 of the name.  A class is one constant table; reading returns the
// member as a float, writing completes the system's update first, stores
// the value and applies the setting's clamp (and a curve's rebuild).
//
// Thread rule: main thread (animation write-back).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ParticleSystem;
class ParticleSystemModules;

class IParticleSystemModulePropertyBindings;

// One entry of the system binding's table: the name's hash, its class, the
// value type (bool, else float) and the index in the class's table.
struct ParticlePropertyBindingEntry
{
    uint32_t hash = 0;
    const IParticleSystemModulePropertyBindings* bindings = nullptr;
    bool isBool = false;
    uint32_t index = 0;
};

class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    virtual void RegisterBindings(std::vector<ParticlePropertyBindingEntry>& table) const = 0;
    virtual float GetFloatValue(ParticleSystem& system, uint32_t index) const = 0;
    virtual void SetFloatValue(ParticleSystem& system, uint32_t index, float value) const = 0;
};

enum ParticlePropertyKind : uint8_t
{
    kParticlePropertyBool,
    kParticlePropertyFloat,
    kParticlePropertyInt,
    kParticlePropertyCurveScalar,
    kParticlePropertyCurveMinScalar,
    // Component 0-3 the minimum colour's r, g, b, a; 4-7 the maximum's.
    kParticlePropertyColor,
};

// What follows a stored value.
enum ParticlePropertyRule : uint8_t
{
    kParticleRuleNone,
    // The curve's optimized form and flag rebuilt.
    kParticleRuleRebuild,
    // Scalar clamped to [lo, hi], rebuild, minScalar clamped.
    kParticleRuleClampCurve,
    // The value clamped to [lo, hi].
    kParticleRuleClamp,
    // Both components of the speed range raised to 0 or more.
    kParticleRuleSpeedRange,
    // All three components of the vector clamped to [0, 1].
    kParticleRuleClampVector01,
    // A bool that is true for any value other than 0.
    kParticleRuleNonZero,
    // A bool the animation binds as a float (written by the bool rule).
    kParticleRuleBoundAsFloat,
    // The emission module's burst count: the list resized to the value,
    // truncated and clamped to [lo, hi].
    kParticleRuleBurstCount,
};

struct ParticlePropertyDesc
{
    const char* name;
    ParticlePropertyKind kind;
    // The member the property addresses (null when it does not exist, as a
    // burst slot past the list's end: read as 0, written nowhere); for
    // kParticleRuleSpeedRange and kParticleRuleClampVector01 the float of
    // one component, with the whole range or vector in whole; for
    // kParticleRuleBurstCount the burst list.
    void* (*member)(ParticleSystemModules& modules);
    uint8_t component;
    ParticlePropertyRule rule;
    float lo, hi;
    void* (*whole)(ParticleSystemModules& modules);
};

// A bindings class over one constant table, whose entry i is property
// firstIndex + i (the properties below firstIndex are the class's own).
class ParticleModulePropertyTable : public IParticleSystemModulePropertyBindings
{
public:
    ParticleModulePropertyTable(const ParticlePropertyDesc* table, size_t count, uint32_t firstIndex = 0)
        : m_Table(table), m_Count(count), m_FirstIndex(firstIndex)
    {
    }
    void RegisterBindings(std::vector<ParticlePropertyBindingEntry>& table) const override;
    float GetFloatValue(ParticleSystem& system, uint32_t index) const override;
    void SetFloatValue(ParticleSystem& system, uint32_t index, float value) const override;
    size_t GetCount() const { return m_Count; }
    const ParticlePropertyDesc& GetDesc(size_t i) const { return m_Table[i]; }

private:
    const ParticlePropertyDesc* m_Table;
    size_t m_Count;
    uint32_t m_FirstIndex;
};

// The main module's table follows three settings of the system itself:
// "looping" (0, bool), "simulationSpeed" (1) and "startDelay" (2), written
// through the system once its update has ended.
class InitialModulePropertyBindings final : public ParticleModulePropertyTable
{
public:
    InitialModulePropertyBindings();
    void RegisterBindings(std::vector<ParticlePropertyBindingEntry>& table) const override;
    float GetFloatValue(ParticleSystem& system, uint32_t index) const override;
    void SetFloatValue(ParticleSystem& system, uint32_t index, float value) const override;
};

// The classes of the other modules.
#define ZERUZ_PARTICLE_PROPERTY_BINDINGS(Module)                                    \
    class Module##PropertyBindings final : public ParticleModulePropertyTable       \
    {                                                                               \
    public:                                                                         \
        Module##PropertyBindings();                                                 \
    };
ZERUZ_PARTICLE_PROPERTY_BINDINGS(ShapeModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(NoiseModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(ExternalForcesModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(CustomDataModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(UVModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(ColorModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(ColorBySpeedModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(SizeModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(SizeBySpeedModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(RotationModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(RotationBySpeedModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(VelocityModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(InheritVelocityModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(ForceModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(ClampVelocityModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(EmissionModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(CollisionModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(TriggerModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(TrailModule)
ZERUZ_PARTICLE_PROPERTY_BINDINGS(LightsModule)
#undef ZERUZ_PARTICLE_PROPERTY_BINDINGS
