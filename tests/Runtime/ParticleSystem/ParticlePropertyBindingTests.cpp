// The particle system's animation binding: its table of the modules'
// animatable settings (names hashed by the standard CRC-32, checked here
// against zlib's; sorted as signed numbers), the write
// rules of each kind, and binding by name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"

namespace
{
// Goes through the runtime's own CRC-32 in its begin, update and end steps. The update takes a
// range whose end is exclusive, and strlen stops before the terminating zero, so only the visible
// characters are hashed; including the zero would give a different hash and the lookups would
// miss.
uint32_t NameCrc(const char* name)
{
    uint32_t state = Crc32Begin();
    Crc32Update(&state, reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + std::strlen(name));
    return Crc32End(state);
}

// Holds one game object with a particle system attached, plus a binding to reach the system
// through. Each test builds its own, so settings written in one test do not reach another; within
// a test they add up from write to write.
struct BindingFixture
{
    BindingFixture()
    {
        go = CreateGameObjectWithHideFlags("Animated Particles", true, 0, {"Transform"});
        // The system is produced on its own, reset to its defaults and configured before it is
        // attached, so the object never holds a half-initialized component.
        system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        system->Reset();
        // With play on awake off, playback starts only where a test calls Play, which the delay
        // test needs: it writes the start delay first and then expects Play to pick it up.
        system->GetReadOnlyState().playOnAwake = false;
        go->AppendComponent(system);
    }
    // Only the game object is destroyed here; the system was appended to it as a component and
    // must not be destroyed a second time.
    ~BindingFixture() { DestroyObject(go); }
    // Writes the value through the named property and reads it back.
    float Set(const char* name, float value)
    {
        // Takes the whole path an animated value takes: the name becomes a hash in the generic
        // binding, the hash becomes a bound curve, and the curve is written and read. The result
        // is therefore the value after the setting's own rule, such as 400 coming back as 360 for
        // the shape's arc.
        GenericBinding generic;
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function returning float. A name that fails to bind is reported and the
        // code still goes on to the write.
        EXPECT_TRUE(binding.GenerateBinding(core::string(name), false, generic)) << name;
        BoundCurve bound;
        // BindValue is given the system as an argument, but the write and the read below receive
        // only the bound curve, so the target has to be stored in it here.
        bound.targetObject = system;
        EXPECT_NE(binding.BindValue(*system, generic, bound), nullptr) << name;
        binding.SetFloatValue(bound, value);
        return binding.GetFloatValue(bound);
    }
    ParticleSystemPropertyBinding binding;
    GameObject* go = nullptr;
    ParticleSystem* system = nullptr;
};
}  // namespace

// The properties of 21 modules (12 limit-velocity, 12 collision,
// 11 colour-by-speed, 9 colour, 33 custom-data, 2 external-force,
// 54 emission, 8 force, 3 inherit-velocity, 30 main, 10 lights, 25 noise,
// 9 rotation-by-speed, 7 rotation, 37 shape, 9 size-by-speed, 7 size,
// 28 trail, 2 trigger, 8 sheet, 23 velocity), each found by its name's
// CRC-32; the table is sorted by the hashes as signed numbers.
TEST(ParticlePropertyBinding, TableOfTheModulesSettings)
{
    // 0xCBF43926 is the published check value for these nine digits. The lookups below depend on
    // NameCrc, so the test stops here if the hash itself is off, instead of reporting every name
    // as missing.
    ASSERT_EQ(NameCrc("123456789"), 0xCBF43926u) << "the standard CRC-32";
    ParticleSystemPropertyBinding binding;
    const std::vector<ParticlePropertyBindingEntry>& entries = binding.GetEntries();
    // The terms stand in the order of the list above the test, and the 30 of the main module
    // include its three bare names. A property added to a module changes its term here, the total
    // below and the total in the next test.
    EXPECT_EQ(entries.size(), 12u + 12u + 11u + 9u + 33u + 2u + 54u + 8u + 3u + 30u + 10u + 25u + 9u + 7u + 37u + 9u + 7u + 28u + 2u + 8u + 23u);
    EXPECT_EQ(entries.size(), 339u);
    // Compared as signed numbers, a hash of 0x80000000 or more is negative and comes first:
    // 0xCBF43926 stands before 0x00000001. The strict less-than also rules out equal neighbours,
    // and in a sorted table equal hashes could only be neighbours.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(static_cast<int32_t>(entries[i - 1].hash), static_cast<int32_t>(entries[i].hash)) << "no two names share a hash";
    // One expected entry. The index counts within the module's own table, not within the sorted
    // whole, which is why 0 appears for many modules.
    struct Named
    {
        const char* name;
        uint32_t index;
        bool isBool;
    };
    // The burst names show how indices are laid out for eight slots: the count curves take 5 to
    // 20, two per slot, and then each field has a run of eight. Times start at 21, cycle counts at
    // 29, repeat intervals at 37 and probabilities at 45. So data[3].cycleCount is 29 + 3 = 32,
    // data[7].probability is 45 + 7 = 52, and the burst count follows at 53.
    const Named named[] = {{"ShapeModule.enabled", 0, true},           {"ShapeModule.m_TextureClipThreshold", 36, false},
                           {"ShapeModule.m_UseMeshColors", 26, true},  {"NoiseModule.damping", 8, true},
                           {"NoiseModule.sizeAmount.minScalar", 24, false}, {"ExternalForcesModule.multiplier", 1, false},
                           {"CustomDataModule.color1.maxColor.a", 32, false}, {"UVModule.speedRange.y", 7, false},
                           {"VelocityModule.speedModifier.minScalar", 22, false}, {"ForceModule.randomizePerFrame", 7, true},
                           {"ColorBySpeedModule.range.y", 10, false}, {"ClampVelocityModule.drag.minScalar", 11, false},
                           {"looping", 0, true}, {"simulationSpeed", 1, false}, {"startDelay", 2, false},
                           {"InitialModule.startLifetime.scalar", 3, false}, {"InitialModule.startSpeed.scalar", 5, false},
                           {"InitialModule.startColor.minColor.r", 19, false}, {"InitialModule.randomizeRotationDirection", 27, false},
                           {"InitialModule.gravityModifier.minScalar", 29, false}, {"EmissionModule.enabled", 0, true},
                           {"EmissionModule.rateOverDistance.minScalar", 4, false},
                           {"EmissionModule.m_Bursts.Array.data[0].countCurve.scalar", 5, false},
                           {"EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar", 20, false},
                           {"EmissionModule.m_Bursts.Array.data[0].time", 21, false}, {"EmissionModule.m_Bursts.Array.data[3].cycleCount", 32, false},
                           {"EmissionModule.m_Bursts.Array.data[7].repeatInterval", 44, false},
                           {"EmissionModule.m_Bursts.Array.data[7].probability", 52, false}, {"EmissionModule.m_BurstCount", 53, false},
                           {"CollisionModule.enabled", 0, true}, {"CollisionModule.m_EnergyLossOnCollision.minScalar", 6, false},
                           {"CollisionModule.collidesWithDynamic", 9, false}, {"CollisionModule.colliderForce", 11, false},
                           {"TriggerModule.enabled", 0, true}, {"TriggerModule.radiusScale", 1, false},
                           {"TrailModule.enabled", 0, true}, {"TrailModule.ratio", 1, false}, {"TrailModule.lifetime.minScalar", 3, false},
                           {"TrailModule.minVertexDistance", 4, false}, {"TrailModule.inheritParticleColor", 8, true},
                           {"TrailModule.colorOverLifetime.minColor.r", 9, false}, {"TrailModule.widthOverTrail.scalar", 17, false},
                           {"TrailModule.colorOverTrail.maxColor.a", 26, false}, {"TrailModule.shadowBias", 27, false},
                           {"LightsModule.enabled", 0, true}, {"LightsModule.ratio", 1, false}, {"LightsModule.randomDistribution", 2, true},
                           {"LightsModule.useParticleColor", 3, true}, {"LightsModule.alphaAffectsIntensity", 5, true},
                           {"LightsModule.rangeCurve.scalar", 6, false}, {"LightsModule.intensityCurve.minScalar", 9, false}};
    for (const Named& n : named)
    {
        // Find answers an unknown hash with null, so the ASSERT has to come before the entry is
        // read.
        const ParticlePropertyBindingEntry* e = binding.Find(NameCrc(n.name));
        ASSERT_NE(e, nullptr) << n.name;
        EXPECT_EQ(e->index, n.index) << n.name;
        EXPECT_EQ(e->isBool, n.isBool) << n.name;
    }
    // The radius is registered as "ShapeModule.radius.value", the name the write test uses; a
    // shortened path hashes to something else and finds nothing.
    EXPECT_EQ(binding.Find(NameCrc("ShapeModule.radius")), nullptr);
    EXPECT_EQ(binding.Find(NameCrc("InitialModule.looping")), nullptr) << "the system's three have bare names";
}

// Every property of the 21 classes, the main module's three bare names
// included, is registered under zlib's CRC-32 of its name, and the
// binding's table holds exactly these hashes.
TEST(ParticlePropertyBinding, EveryHashIsZlibsCrc32OfItsName)
{
    // The tables are built here directly, apart from any binding, so that their names can be
    // compared with what the binding collected. They are locals because the pointers below and in
    // the registered entries refer to them until the test ends.
    const InitialModulePropertyBindings initial;
    const ClampVelocityModulePropertyBindings clampVelocity;
    const CollisionModulePropertyBindings collision;
    const ColorBySpeedModulePropertyBindings colorBySpeed;
    const ColorModulePropertyBindings color;
    const CustomDataModulePropertyBindings customData;
    const ExternalForcesModulePropertyBindings externalForces;
    const EmissionModulePropertyBindings emission;
    const ForceModulePropertyBindings force;
    const InheritVelocityModulePropertyBindings inheritVelocity;
    const LightsModulePropertyBindings lights;
    const NoiseModulePropertyBindings noise;
    const RotationBySpeedModulePropertyBindings rotationBySpeed;
    const RotationModulePropertyBindings rotation;
    const ShapeModulePropertyBindings shape;
    const SizeBySpeedModulePropertyBindings sizeBySpeed;
    const SizeModulePropertyBindings size;
    const TrailModulePropertyBindings trail;
    const TriggerModulePropertyBindings trigger;
    const UVModulePropertyBindings uv;
    const VelocityModulePropertyBindings velocity;
    const ParticleModulePropertyTable* const tables[] = {&initial, &clampVelocity, &collision, &colorBySpeed, &color, &customData,
        &externalForces, &emission, &force, &inheritVelocity, &lights, &noise, &rotationBySpeed, &rotation, &shape, &sizeBySpeed, &size,
        &trail, &trigger, &uv, &velocity};
    // Hashes with zlib alone and not with NameCrc, so an error in the runtime's CRC-32 cannot
    // appear on both sides of the comparison. Zero is zlib's starting value for a new checksum.
    const auto zlibCrc = [](const char* name) {
        return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
    };
    ASSERT_EQ(zlibCrc("123456789"), 0xCBF43926u);
    std::vector<uint32_t> all;
    for (const ParticleModulePropertyTable* t : tables)
    {
        // A fresh list for each table, so that position i in it can be compared with property i of
        // that table.
        std::vector<ParticlePropertyBindingEntry> registered;
        t->RegisterBindings(registered);
        std::vector<const char*> names;
        // The main module registers these three ahead of its described properties, and GetCount
        // and GetDesc leave them out. Its GetDesc(0) is thus registered at index 3, and the 30
        // entries are 3 + 27.
        if (t == &initial)
            names = {"looping", "simulationSpeed", "startDelay"};
        for (size_t i = 0; i < t->GetCount(); ++i)
            names.push_back(t->GetDesc(i).name);
        // Must hold before the loop below, which indexes both lists with one counter.
        ASSERT_EQ(registered.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
        {
            EXPECT_EQ(registered[i].hash, zlibCrc(names[i])) << names[i];
            EXPECT_EQ(registered[i].index, i) << names[i];
            // An entry points back to the table that registered it, and the pair of table and
            // index is what reads and writes a setting, as BindsByName does by hand.
            EXPECT_EQ(registered[i].bindings, t) << names[i];
            all.push_back(registered[i].hash);
        }
    }
    EXPECT_EQ(all.size(), 339u);
    const ParticleSystemPropertyBinding binding;
    std::vector<uint32_t> bound;
    for (const ParticlePropertyBindingEntry& e : binding.GetEntries())
        bound.push_back(e.hash);
    // The binding keeps its entries in signed order and the collected hashes are in table order,
    // so both are brought into the same unsigned order first. Sorted lists keep duplicates, so a
    // hash missing or present twice shows up as a difference.
    std::sort(all.begin(), all.end());
    std::sort(bound.begin(), bound.end());
    EXPECT_EQ(bound, all);
}

// What a written value becomes: bools past +-0.001 (NaN false; the noise's
// damping for any value but 0), clamps of each setting, curve clamps with
// their minScalar, the speed range's pair rule, the box thickness's three
// components, integers truncated and kept at 0 or more.
TEST(ParticlePropertyBinding, WritesFollowEachSettingsRule)
{
    // All cases run on this one system, and the checks after the loop read what the last write to
    // each setting left behind.
    BindingFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value to write and what must be read back. The comparison is exact, so an expected limit
    // has to be the same float as the one the setting is clamped to.
    struct Case
    {
        const char* name;
        float value, expected;
    };
    // Order matters for the bursts. Writing 11.7 truncates to 11 and is cut to 8; 2.9 then leaves
    // two bursts, so slots 0 and 1 take their writes while slot 3 drops its time and reads 0. Only
    // after the count is 4 does slot 3 accept a cycle count. NaN ends at the lower limit in the
    // clamped settings here: -100000 for gravity, 0.0001 for the collision radius scale, 0 for the
    // trail ratio.
    const Case cases[] = {
        {"ShapeModule.enabled", 0.0005f, 0.0f},
        {"ShapeModule.enabled", -0.002f, 1.0f},
        {"ShapeModule.enabled", nan, 0.0f},
        {"NoiseModule.damping", 0.0005f, 1.0f},
        {"NoiseModule.damping", 0.0001f, 1.0f},
        {"NoiseModule.damping", nan, 1.0f},
        {"NoiseModule.damping", 0.0f, 0.0f},
        {"NoiseModule.frequency", 0.0f, 0.0001f},
        {"NoiseModule.octaveScale", 9.0f, 4.0f},
        {"NoiseModule.strength.scalar", 2e6f, 100000.0f},
        {"UVModule.frameOverTime.scalar", 1.5f, 0.9999f},
        {"UVModule.startFrame.minScalar", -1.0f, 0.0f},
        {"UVModule.fps", 0.0f, 0.0001f},
        {"ShapeModule.radius.value", 0.0f, 0.0001f},
        {"ShapeModule.arc.value", 400.0f, 360.0f},
        {"ShapeModule.angle", -5.0f, 0.0f},
        {"ShapeModule.m_MeshMaterialIndex", 2.9f, 2.0f},
        {"ShapeModule.m_MeshMaterialIndex", -3.7f, 0.0f},
        {"ShapeModule.m_Position.y", -7.5f, -7.5f},
        {"ShapeModule.randomPositionAmount", -1.0f, 0.0f},
        {"ExternalForcesModule.multiplier", -3.0f, -3.0f},
        {"CustomDataModule.color1.maxColor.g", 0.25f, 0.25f},
        {"CustomDataModule.vector0_3.minScalar", -2.0f, -2.0f},
        {"ClampVelocityModule.enabled", 0.001f, 0.0f},
        {"ClampVelocityModule.enabled", 0.0011f, 1.0f},
        {"ClampVelocityModule.x.scalar", -3.0f, 0.0f},
        {"ClampVelocityModule.magnitude.minScalar", 5000000.0f, 5000000.0f},
        {"ClampVelocityModule.drag.minScalar", 5000000.0f, 100000.0f},
        {"ClampVelocityModule.dampen", 1.5f, 1.0f},
        {"InheritVelocityModule.m_Curve.scalar", -250000.0f, -100000.0f},
        {"ColorModule.gradient.maxColor.r", 3.5f, 3.5f},
        {"VelocityModule.orbitalY.scalar", -2.0f, -2.0f},
        {"SizeBySpeedModule.range.y", -1.0f, 0.0f},
        {"InitialModule.startLifetime.minScalar", 0.0f, 0.0001f},
        {"InitialModule.startRotation.scalar", 5000.0f, 1745.3292f},
        {"InitialModule.startRotation.scalar", -5000.0f, -1745.3292f},
        {"InitialModule.startSpeed.scalar", -250000.0f, -100000.0f},
        {"InitialModule.startSizeY.minScalar", 2e5f, 100000.0f},
        {"InitialModule.randomizeRotationDirection", -0.2f, 0.0f},
        {"InitialModule.startColor.maxColor.r", 3.5f, 3.5f},
        {"InitialModule.gravityModifier.scalar", nan, -100000.0f},
        {"simulationSpeed", 250.0f, 100.0f},
        {"simulationSpeed", -1.0f, 0.0f},
        {"simulationSpeed", nan, 0.0f},
        {"startDelay", -2.0f, -2.0f},
        {"looping", 0.0005f, 0.0f},
        {"looping", -1.0f, 1.0f},
        {"TriggerModule.radiusScale", 0.0f, 0.0001f},
        {"TriggerModule.enabled", 0.0009f, 0.0f},
        {"CollisionModule.collidesWithDynamic", 0.0f, 0.0f},
        {"CollisionModule.collidesWithDynamic", 1.0f, 1.0f},
        {"CollisionModule.m_Bounce.scalar", 3.0f, 2.0f},
        {"CollisionModule.m_Dampen.minScalar", -1.0f, 0.0f},
        {"CollisionModule.minKillSpeed", -4.0f, 0.0f},
        {"CollisionModule.radiusScale", nan, 0.0001f},
        {"TrailModule.ratio", 1.5f, 1.0f},
        {"TrailModule.ratio", nan, 0.0f},
        {"TrailModule.lifetime.scalar", 2.0f, 1.0f},
        {"TrailModule.lifetime.minScalar", -1.0f, 0.0f},
        {"TrailModule.minVertexDistance", -1.0f, 0.0f},
        {"TrailModule.minVertexDistance", 3.5f, 3.5f},
        {"TrailModule.dieWithParticles", 0.0005f, 0.0f},
        {"TrailModule.sizeAffectsLifetime", 2.0f, 1.0f},
        {"TrailModule.colorOverLifetime.minColor.b", 0.5f, 0.5f},
        {"TrailModule.widthOverTrail.scalar", -2.0f, 0.0f},
        {"TrailModule.widthOverTrail.minScalar", 7e6f, 7e6f},
        {"TrailModule.colorOverTrail.maxColor.a", 0.25f, 0.25f},
        {"TrailModule.shadowBias", -0.5f, 0.0f},
        {"LightsModule.enabled", 0.5f, 1.0f},
        {"LightsModule.ratio", 2.0f, 1.0f},
        {"LightsModule.ratio", -0.5f, 0.0f},
        {"LightsModule.ratio", 0.25f, 0.25f},
        {"LightsModule.useParticleColor", 0.0005f, 0.0f},
        {"LightsModule.sizeAffectsRange", nan, 0.0f},
        {"LightsModule.rangeCurve.scalar", -3.0f, 0.0f},
        {"LightsModule.intensityCurve.minScalar", 1e6f, 1e6f},
        {"EmissionModule.rateOverTime.scalar", 2e7f, 10000000.0f},
        {"EmissionModule.rateOverDistance.minScalar", -1.0f, 0.0f},
        {"EmissionModule.m_BurstCount", 11.7f, 8.0f},
        {"EmissionModule.m_BurstCount", 2.9f, 2.0f},
        {"EmissionModule.m_Bursts.Array.data[1].time", -1.0f, 0.0f},
        {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", 0.0f, 0.0001f},
        {"EmissionModule.m_Bursts.Array.data[0].probability", 1.5f, 1.0f},
        {"EmissionModule.m_Bursts.Array.data[0].countCurve.scalar", -3.0f, 0.0f},
        {"EmissionModule.m_Bursts.Array.data[1].countCurve.minScalar", 7.0f, 7.0f},
        // Slot 3 is past the two bursts the count left: nothing to write.
        {"EmissionModule.m_Bursts.Array.data[3].time", 4.0f, 0.0f},
        {"EmissionModule.m_BurstCount", 4.0f, 4.0f},
        {"EmissionModule.m_Bursts.Array.data[3].cycleCount", -2.0f, 0.0f},
        {"EmissionModule.m_Bursts.Array.data[3].cycleCount", 5.9f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.Set(c.name, c.value), c.expected) << c.name << " = " << c.value;

    // The loop read values back through the binding; from here the module's fields are looked at
    // directly, which shows side effects on values that were not written.
    ParticleSystemModules& m = f.system->GetModules();
    // The scalar clamp comes with the minimum's.
    m.m_ClampVelocityModule.y.SetMinScalar(-1.0f);
    f.Set("ClampVelocityModule.y.scalar", 2.0f);
    EXPECT_EQ(m.m_ClampVelocityModule.y.GetMinScalar(), 0.0f);
    m.m_NoiseModule.remap.SetMinScalar(-5e6f);
    f.Set("NoiseModule.remap.scalar", 1.0f);
    // This curve may be negative, so its minimum of -5000000 is raised to the lower limit and not
    // to 0 as for the limit-velocity curve above.
    EXPECT_EQ(m.m_NoiseModule.remap.GetMinScalar(), -100000.0f);
    // The range's other component is raised too; the box's three clamped.
    m.m_UVModule.speedRange.y = -4.0f;
    EXPECT_EQ(f.Set("UVModule.speedRange.x", -2.0f), 0.0f);
    EXPECT_EQ(m.m_UVModule.speedRange.y, 0.0f);
    m.m_ShapeModule.boxThickness = Vector3f(-1.0f, 0.5f, 2.0f);
    // Only y is written, 3 becoming 1, yet x goes from -1 to 0 and z from 2 to 1.
    EXPECT_EQ(f.Set("ShapeModule.boxThickness.y", 3.0f), 1.0f);
    EXPECT_EQ(m.m_ShapeModule.boxThickness, Vector3f(0.0f, 1.0f, 1.0f));
    // The burst list follows the count: the two written bursts stay, two
    // new ones have the defaults; the system's own settings are its state's.
    ASSERT_EQ(m.m_EmissionModule.bursts.size(), 4u);
    EXPECT_EQ(m.m_EmissionModule.bursts[1].countCurve.GetMinScalar(), 7.0f);
    // Slot 0 was written down to 0 by the cases, so 30 here is a new burst's own default and not a
    // copy of an existing one.
    EXPECT_EQ(m.m_EmissionModule.bursts[2].countCurve.GetScalar(), 30.0f);
    EXPECT_EQ(m.m_EmissionModule.bursts[3].cycleCount, 5);
    EXPECT_TRUE(m.m_CollisionModule.collidesWithDynamic);
    EXPECT_TRUE(f.system->GetReadOnlyState().looping);
    // The setting keeps the negative number as written; it counts as no delay only when playback
    // uses it, as the start delay test shows.
    EXPECT_EQ(f.system->GetReadOnlyState().startDelay.GetScalar(), -2.0f);
    // The trail's lifetime clamp reaches its minimum; the lights' curves are
    // raised to 0 on the other side too; the names address the module's
    // own fields.
    m.m_TrailModule.lifetime.SetMinScalar(4.0f);
    f.Set("TrailModule.lifetime.scalar", 0.5f);
    EXPECT_EQ(m.m_TrailModule.lifetime.GetMinScalar(), 1.0f);
    m.m_LightsModule.intensityCurve.SetMinScalar(-2.0f);
    f.Set("LightsModule.intensityCurve.scalar", 2.0f);
    EXPECT_EQ(m.m_LightsModule.intensityCurve.GetMinScalar(), 0.0f);
    EXPECT_EQ(m.m_LightsModule.ratio, 0.25f);
    EXPECT_FALSE(m.m_LightsModule.color);
    EXPECT_FALSE(m.m_LightsModule.range);
    // No case writes alphaAffectsIntensity, so this flag must still be as it was, while the two
    // written to false just above have changed.
    EXPECT_TRUE(m.m_LightsModule.intensity);
    EXPECT_TRUE(m.m_TrailModule.sizeAffectsLifetime);
    EXPECT_EQ(m.m_TrailModule.colorOverTrail.maxColor.a, 0.25f);
    EXPECT_EQ(m.m_TrailModule.colorOverLifetime.minColor.b, 0.5f);
    // A curve written is rebuilt: its optimized flag follows BuildCurves.
    m.m_UVModule.frameOverTime.SetOptimized(false);
    f.Set("UVModule.frameOverTime.scalar", 0.5f);
    EXPECT_EQ(m.m_UVModule.frameOverTime.IsOptimized(), m.m_UVModule.frameOverTime.BuildCurves());
}

// Binding by name: the attribute takes the hash whether or not the name is
// known; object-reference curves and other targets bind nothing; bools
// bind as bools, the rest as floats; an index outside a table reads 0 and
// writes nothing.
TEST(ParticlePropertyBinding, BindsByName)
{
    BindingFixture f;
    GenericBinding generic;
    // The return value is the only sign that the name is unknown, since the attribute is filled in
    // either way; a caller has to check it.
    EXPECT_FALSE(f.binding.GenerateBinding(core::string("UVModule.nothing"), false, generic));
    EXPECT_EQ(generic.attribute, NameCrc("UVModule.nothing"));
    ASSERT_TRUE(f.binding.GenerateBinding(core::string("UVModule.fps"), false, generic));
    EXPECT_EQ(generic.attribute, NameCrc("UVModule.fps"));
    BoundCurve bound;
    bound.targetObject = f.system;
    // BindValue returns a pointer to the kind of value the curve carries, compared here by
    // identity; null means that nothing was bound.
    EXPECT_EQ(f.binding.BindValue(*f.system, generic, bound), GetAnimationValueKind(kBindFloat));
    GenericBinding enabled;
    ASSERT_TRUE(f.binding.GenerateBinding(core::string("NoiseModule.enabled"), false, enabled));
    BoundCurve boundEnabled;
    EXPECT_EQ(f.binding.BindValue(*f.system, enabled, boundEnabled), GetAnimationValueKind(kBindFloatToBool));
    // A copy of a binding that has just succeeded, so the refusal below can come only from the
    // object-reference flag. The line after it keeps the good binding and changes only the target.
    GenericBinding pptr = generic;
    pptr.isPPtrCurve = 1;
    BoundCurve unbound;
    EXPECT_EQ(f.binding.BindValue(*f.system, pptr, unbound), nullptr);
    EXPECT_EQ(f.binding.BindValue(*f.go, generic, unbound), nullptr);

    const ParticlePropertyBindingEntry* e = f.binding.Find(NameCrc("UVModule.fps"));
    ASSERT_NE(e, nullptr);
    const float fps = f.system->GetModules().m_UVModule.fps;
    // Calls the module's table directly with an index no name leads to. The sheet module has 8
    // properties, 0 to 7, so 99 must be ignored and the frame rate saved above must stay.
    e->bindings->SetFloatValue(*f.system, 99, 7.0f);
    EXPECT_EQ(e->bindings->GetFloatValue(*f.system, 99), 0.0f);
    EXPECT_EQ(f.system->GetModules().m_UVModule.fps, fps);
    // The main module's 30 (the system's three first) and the trigger's 2.
    const ParticlePropertyBindingEntry* initial = f.binding.Find(NameCrc("InitialModule.startSpeed.scalar"));
    const ParticlePropertyBindingEntry* trigger = f.binding.Find(NameCrc("TriggerModule.radiusScale"));
    ASSERT_NE(initial, nullptr);
    ASSERT_NE(trigger, nullptr);
    f.system->GetModules().m_InitialModule.startSpeed.SetScalar(3.0f);
    // Index 5 counts the three bare names: they take 0 to 2, the start lifetime's two scalars 3
    // and 4, and the start speed comes next.
    EXPECT_EQ(initial->bindings->GetFloatValue(*f.system, 5), 3.0f);
    // 30 is the first index past the end, which catches a bound that is off by one. 0xFFFFFFFF is
    // -1 when taken as signed and wraps to 0 when one is added, so it catches a check that
    // converts or adds before comparing.
    for (uint32_t beyond : {30u, 0xFFFFFFFFu})
    {
        initial->bindings->SetFloatValue(*f.system, beyond, 7.0f);
        EXPECT_EQ(initial->bindings->GetFloatValue(*f.system, beyond), 0.0f);
    }
    trigger->bindings->SetFloatValue(*f.system, 2, 7.0f);
    EXPECT_EQ(trigger->bindings->GetFloatValue(*f.system, 2), 0.0f);
    // The radius scale is the trigger's last property, the nearest one a write at index 2 could
    // have reached.
    EXPECT_EQ(f.system->GetModules().m_TriggerModule.radiusScale, 1.0f);
}

// The start delay in effect follows a written delay; once the cycle has
// begun a new delay waits for the next play.
TEST(ParticlePropertyBinding, StartDelayWrittenWhileWaiting)
{
    BindingFixture f;
    // Nothing is emitted: the test follows only the playback clock t and the remaining delay
    // delayT.
    f.system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    f.Set("startDelay", 1.0f);
    f.system->Play();
    EXPECT_EQ(f.system->GetPlayback().delayT, 1.0f);
    f.system->UpdateForDelta(0.25f);
    // While the delay runs, a step is taken from delayT and t stands still: 1 - 0.25 leaves 0.75.
    // The expectations below depend on the cycle not having begun.
    ASSERT_EQ(f.system->GetPlayback().t, 0.0f);
    ASSERT_FLOAT_EQ(f.system->GetPlayback().delayT, 0.75f);
    // 0.25 s of the delay have passed: 1.75 s of 2 remain; written again
    // each frame, the same delay keeps counting down.
    f.Set("startDelay", 2.0f);
    EXPECT_FLOAT_EQ(f.system->GetPlayback().delayT, 1.75f);
    f.Set("startDelay", 2.0f);
    // No update ran between the two writes, so the result is the same. The elapsed 0.25 s is taken
    // from the written delay, 2 - 0.25, and not once more from what remained, which would shrink
    // the delay with every write.
    EXPECT_FLOAT_EQ(f.system->GetPlayback().delayT, 1.75f);
    // A delay shorter than what has passed ends it; a negative one is 0.
    f.Set("startDelay", 0.125f);
    // 0.125 - 0.25 would be negative; the remaining delay stops at 0.
    EXPECT_EQ(f.system->GetPlayback().delayT, 0.0f);
    EXPECT_EQ(f.Set("startDelay", -2.0f), -2.0f);
    EXPECT_EQ(f.system->GetPlayback().delayT, 0.0f);
    // The cycle runs: a longer delay changes nothing now, and the next
    // play waits for it.
    f.system->UpdateForDelta(0.5f);
    // With no delay left the step moves t itself. From here a written delay only changes the
    // setting, which Play reads when the next cycle starts.
    ASSERT_GT(f.system->GetPlayback().t, 0.0f);
    f.Set("startDelay", 3.0f);
    EXPECT_EQ(f.system->GetPlayback().delayT, 0.0f);
    f.system->Stop(kStopEmittingAndClear);
    f.system->Play();
    EXPECT_EQ(f.system->GetPlayback().delayT, 3.0f);
}

// A write waits for the system's pending update, the system's own three
// settings too (the job reads them and counts the delay down); a read
// leaves the job running.
TEST(ParticlePropertyBinding, WritesWaitForThePendingUpdate)
{
    BindingFixture f;
    // A steady rate, unlike the test above, so that each update has particles to emit.
    f.system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
    f.system->Play();
    for (const char* name : {"looping", "simulationSpeed", "startDelay", "InitialModule.startSpeed.scalar", "EmissionModule.m_BurstCount",
                             "CollisionModule.m_Bounce.scalar", "TriggerModule.radiusScale", "TrailModule.widthOverTrail.scalar",
                             "LightsModule.ratio"})
    {
        // The manager's update takes its time step from the clock, so the test clock is moved on
        // before each one.
        player_test::g_Now += 0.25;
        ParticleSystemManager::BeginUpdateAll();
        // The job must really be pending at this point, otherwise finding it finished after the
        // write would prove nothing.
        ASSERT_TRUE(f.system->m_JobPending) << name;
        GenericBinding generic;
        ASSERT_TRUE(f.binding.GenerateBinding(core::string(name), false, generic)) << name;
        BoundCurve bound;
        bound.targetObject = f.system;
        ASSERT_NE(f.binding.BindValue(*f.system, generic, bound), nullptr) << name;
        const float value = f.binding.GetFloatValue(bound);
        EXPECT_TRUE(f.system->m_JobPending) << name << ": a read does not wait";
        // The value just read is written back, so the settings stay as they were for the next
        // name, and the wait is shown to happen even when the write changes nothing.
        f.binding.SetFloatValue(bound, value);
        EXPECT_FALSE(f.system->m_JobPending) << name;
        // Closes the update begun above on each turn, although the write has already completed
        // this system's job.
        ParticleSystemManager::EndUpdateAll();
    }
}
