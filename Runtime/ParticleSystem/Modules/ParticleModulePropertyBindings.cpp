/*
 * Exposes particle module settings as floats that are found by the CRC of a property name and read
 * or written by index. Constant tables describe each setting: its name, its kind, how to find it
 * in a system's modules, and the rule that keeps it valid. RegisterBindings turns the rows into
 * hashed entries, and the index stored in an entry later leads GetFloatValue and SetFloatValue
 * back to the same row. Writes wait for the update jobs, then clamp the value or rebuild the curve
 * as the row demands. The main module puts three system-level settings in front of its table,
 * which shifts its row indices by three.
 */
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
float Clamp(float v, float lo, float hi)
{
    return ClampParticleSetting(v, lo, hi);
}

// Hands the result of BuildCurves to SetOptimized, so both follow the curve's present scalars. It
// has to run after a scalar is written.
void Rebuild(MinMaxCurve& curve)
{
    curve.SetOptimized(curve.BuildCurves());
}

// Components 0 to 3 are r, g, b, a of minColor and 4 to 7 those of maxColor. Component 6, for
// example, picks maxColor, and 6 & 3 = 2 gives its b.
float* ColorChannel(MinMaxGradient& gradient, uint8_t component)
{
    ColorRGBAf& c = component < 4 ? gradient.minColor : gradient.maxColor;
    float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    return channels[component & 3];
}
}  // namespace

// Adds one entry whose hash covers the characters of the name without the terminating zero, so a
// changed spelling gives a different key. The entry keeps the bare bindings pointer, and the
// bindings object must therefore outlive the table.
static void AppendParticlePropertyBinding(std::vector<ParticlePropertyBindingEntry>& table, const IParticleSystemModulePropertyBindings* bindings,
                                   const char* name, bool isBool, uint32_t index)
{
    uint32_t state = Crc32Begin();
    Crc32Update(&state, reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + std::strlen(name));
    ParticlePropertyBindingEntry e;
    e.hash = Crc32End(state);
    e.bindings = bindings;
    e.isBool = isBool;
    e.index = index;
    table.push_back(e);
}

// Entries carry the row number plus m_FirstIndex, the inverse of the subtraction made in
// GetFloatValue and SetFloatValue. The row order and m_FirstIndex must not change between
// registration and use.
void ParticleModulePropertyTable::RegisterBindings(std::vector<ParticlePropertyBindingEntry>& table) const
{
    for (size_t i = 0; i < m_Count; ++i)
    {
        const ParticlePropertyDesc& d = m_Table[i];
        // A bool row with kParticleRuleBoundAsFloat is announced as a float, yet it is still
        // stored as a bool: reads and writes go by d.kind, not by this flag.
        const bool isBool = d.kind == kParticlePropertyBool && d.rule != kParticleRuleBoundAsFloat;
        AppendParticlePropertyBinding(table, this, d.name, isBool, m_FirstIndex + static_cast<uint32_t>(i));
    }
}

// Finds the row, lets its member function locate the setting in this system's modules, and
// converts by kind. An index outside the table and a setting that does not exist at present both
// read as 0. Unlike SetFloatValue, it does not wait for the jobs itself.
float ParticleModulePropertyTable::GetFloatValue(ParticleSystem& system, uint32_t index) const
{
    if (index < m_FirstIndex || index - m_FirstIndex >= m_Count)
        return 0.0f;
    const ParticlePropertyDesc& d = m_Table[index - m_FirstIndex];
    void* member = d.member(system.GetModules());
    // The burst rows return null while the burst list is too short for their slot.
    if (member == nullptr)
        return 0.0f;
    // This row has the kind Int, but its member is the burst vector itself. It must be caught
    // before the switch, which would read the vector's memory as an int32_t.
    if (d.rule == kParticleRuleBurstCount)
        return static_cast<float>(static_cast<std::vector<ParticleSystemEmissionBurst>*>(member)->size());
    switch (d.kind)
    {
    case kParticlePropertyBool: return *static_cast<bool*>(member) ? 1.0f : 0.0f;
    case kParticlePropertyFloat: return *static_cast<float*>(member);
    case kParticlePropertyInt: return static_cast<float>(*static_cast<int32_t*>(member));
    // Both curve kinds have the same MinMaxCurve as member; the kind alone decides which of its
    // two scalars is meant.
    case kParticlePropertyCurveScalar: return static_cast<MinMaxCurve*>(member)->GetScalar();
    case kParticlePropertyCurveMinScalar: return static_cast<MinMaxCurve*>(member)->GetMinScalar();
    case kParticlePropertyColor: return *ColorChannel(*static_cast<MinMaxGradient*>(member), d.component);
    }
    return 0.0f;
}

// Stores the value by the row's kind and then restores the row's rule. Indices outside the table
// and settings that do not exist at present are ignored without a sign to the caller.
void ParticleModulePropertyTable::SetFloatValue(ParticleSystem& system, uint32_t index, float value) const
{
    if (index < m_FirstIndex || index - m_FirstIndex >= m_Count)
        return;
    // The update jobs read the modules: they end first.
    system.SyncJobs();
    const ParticlePropertyDesc& d = m_Table[index - m_FirstIndex];
    ParticleSystemModules& modules = system.GetModules();
    // Looked up anew on every call and after the sync, because a burst slot's address is good only
    // until the list is resized.
    void* member = d.member(modules);
    if (member == nullptr)
        return;
    switch (d.kind)
    {
    // Animated bools count as set once they are more than 0.001 away from 0, so 0.0005 is false.
    // With kParticleRuleNonZero the same 0.0005 is true.
    case kParticlePropertyBool:
        *static_cast<bool*>(member) = d.rule == kParticleRuleNonZero ? value != 0.0f : (value > 0.001f || value < -0.001f);
        return;
    case kParticlePropertyInt:
    {
        // Truncated toward zero, kept inside the int range.
        const float t = Clamp(value, -2147483648.0f, 2147483520.0f);
        // The upper bound above is the largest float below 2^31. The int maximum 2147483647 would
        // round up to 2147483648 as a float, and casting that to int32_t is undefined.
        int32_t v = static_cast<int32_t>(t);
        // The row's limits apply after truncation: a burst count of 9.7 becomes 9 and then 8, and
        // -3.2 becomes -3 and then 0.
        if (d.rule == kParticleRuleClamp || d.rule == kParticleRuleBurstCount)
            v = std::max(static_cast<int32_t>(d.lo), std::min(v, static_cast<int32_t>(d.hi)));
        // Here the value is a length. Growing the list appends default bursts, shrinking it drops
        // the last ones with their settings, and either way the slot rows see the new size on
        // their next lookup.
        if (d.rule == kParticleRuleBurstCount)
            static_cast<std::vector<ParticleSystemEmissionBurst>*>(member)->resize(static_cast<size_t>(v));
        else
            *static_cast<int32_t*>(member) = v;
        return;
    }
    // One path serves both scalars, since a write to either one needs the same rebuild.
    case kParticlePropertyCurveScalar:
    case kParticlePropertyCurveMinScalar:
    {
        MinMaxCurve& curve = *static_cast<MinMaxCurve*>(member);
        if (d.kind == kParticlePropertyCurveScalar)
            curve.SetScalar(value);
        else
            curve.SetMinScalar(value);
        // The limits are applied to the scalar even when minScalar was the one written, and
        // likewise the other way round below, so a write to one also brings its partner into
        // range.
        if (d.rule == kParticleRuleClampCurve)
            curve.SetScalar(Clamp(curve.GetScalar(), d.lo, d.hi));
        // Not tied to a rule: every curve row is rebuilt. In this method kParticleRuleRebuild thus
        // differs from kParticleRuleClampCurve only in having no limits.
        Rebuild(curve);
        if (d.rule == kParticleRuleClampCurve)
            curve.SetMinScalar(Clamp(curve.GetMinScalar(), d.lo, d.hi));
        return;
    }
    // Colour channels are stored as given, with neither a clamp nor a rebuild.
    case kParticlePropertyColor: *ColorChannel(*static_cast<MinMaxGradient*>(member), d.component) = value; return;
    case kParticlePropertyFloat:
    {
        float& f = *static_cast<float*>(member);
        // The member is written before the rules below run, because they work on the whole value
        // that contains it and must see the new component.
        f = d.rule == kParticleRuleClamp ? Clamp(value, d.lo, d.hi) : value;
        // A speed range is valid only as a pair, so its own Clamp looks at both ends after one has
        // changed. This rule and kParticleRuleClampVector01 call d.whole without a null test;
        // their rows must supply it.
        if (d.rule == kParticleRuleSpeedRange)
            static_cast<ParticleSpeedRange*>(d.whole(modules))->Clamp();
        else if (d.rule == kParticleRuleClampVector01)
        {
            // All three axes are limited to 0 to 1, not just the one written. Writing 1.5 to x
            // leaves x at 1.
            Vector3f& v = *static_cast<Vector3f*>(d.whole(modules));
            v = Vector3f(Clamp(v.x, 0.0f, 1.0f), Clamp(v.y, 0.0f, 1.0f), Clamp(v.z, 0.0f, 1.0f));
        }
        return;
    }
    }
}

// --- the tables ----------------------------------------------------------------------------

namespace
{
// Upper limit for rows that are bounded only from below.
constexpr float kNoLimit = kNoUpperBoundFloat;

// The lambda captures nothing and takes the address inside whichever modules it is handed, so one
// constant table serves every system.
#define ZP_MEMBER(path) [](ParticleSystemModules& m) -> void* { return &(m.path); }
// The row macros fill the descriptor by position: name, kind, member, component, rule, lower
// limit, upper limit, whole. A change to the order of the struct's fields must be repeated in each
// of them and in the rows written out by hand.
#define ZP_BOOL(name, path) {name, kParticlePropertyBool, ZP_MEMBER(path), 0, kParticleRuleNone, 0, 0, nullptr}
#define ZP_FLOAT(name, path) {name, kParticlePropertyFloat, ZP_MEMBER(path), 0, kParticleRuleNone, 0, 0, nullptr}
// Both limits are inclusive and are used only by writes; a read returns whatever is stored.
#define ZP_CLAMPED(name, path, lo, hi) {name, kParticlePropertyFloat, ZP_MEMBER(path), 0, kParticleRuleClamp, lo, hi, nullptr}
// One curve gives two rows with the same member, one for each scalar. The prefix is joined to the
// suffix as adjacent string literals, so it must be a literal itself.
#define ZP_CURVE(prefix, path, rule, lo, hi)                                                      \
    {prefix ".scalar", kParticlePropertyCurveScalar, ZP_MEMBER(path), 0, rule, lo, hi, nullptr}, \
    {prefix ".minScalar", kParticlePropertyCurveMinScalar, ZP_MEMBER(path), 0, rule, lo, hi, nullptr}
// The limits 0, 0 are placeholders here, since this rule never reads them.
#define ZP_REBUILT(prefix, path) ZP_CURVE(prefix, path, kParticleRuleRebuild, 0, 0)
#define ZP_CLAMPED_CURVE(prefix, path, lo, hi) ZP_CURVE(prefix, path, kParticleRuleClampCurve, lo, hi)
// One gradient gives eight rows. The number after the member is the component that ColorChannel
// decodes, and it must agree with the name: 5 is maxColor.g.
#define ZP_COLOR(prefix, path)                                                                         \
    {prefix ".minColor.r", kParticlePropertyColor, ZP_MEMBER(path), 0, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".minColor.g", kParticlePropertyColor, ZP_MEMBER(path), 1, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".minColor.b", kParticlePropertyColor, ZP_MEMBER(path), 2, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".minColor.a", kParticlePropertyColor, ZP_MEMBER(path), 3, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".maxColor.r", kParticlePropertyColor, ZP_MEMBER(path), 4, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".maxColor.g", kParticlePropertyColor, ZP_MEMBER(path), 5, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".maxColor.b", kParticlePropertyColor, ZP_MEMBER(path), 6, kParticleRuleNone, 0, 0, nullptr}, \
    {prefix ".maxColor.a", kParticlePropertyColor, ZP_MEMBER(path), 7, kParticleRuleNone, 0, 0, nullptr}
// Carries two addresses: the axis that is read and written, and the whole vector for the clamp
// that follows. That clamp has its bounds 0 and 1 in the code, so the row's limits stay 0.
#define ZP_BOX(name, axis) \
    {name, kParticlePropertyFloat, ZP_MEMBER(m_ShapeModule.boxThickness.axis), 0, kParticleRuleClampVector01, 0, 0, ZP_MEMBER(m_ShapeModule.boxThickness)}
// As with the box, the row names one end of the range and also the range itself, whose Clamp
// settles the pair.
#define ZP_RANGE(name, path, axis) {name, kParticlePropertyFloat, ZP_MEMBER(path.axis), 0, kParticleRuleSpeedRange, 0, 0, ZP_MEMBER(path)}
// A module's three rebuilt curves a, b and c; its speed range "range".
#define ZP_THREE(module, a, b, c) \
    ZP_REBUILT(#module "." #a, m_##module.a), ZP_REBUILT(#module "." #b, m_##module.b), ZP_REBUILT(#module "." #c, m_##module.c)
// The module name is used twice, as text and as a member: SizeBySpeedModule yields
// "SizeBySpeedModule.range.x" and m_SizeBySpeedModule.range.x. It fits only modules whose member
// is m_ plus that name and whose range is called range.
#define ZP_SPEED_RANGE(module) ZP_RANGE(#module ".range.x", m_##module.range, x), ZP_RANGE(#module ".range.y", m_##module.range, y)

// A row's position is its index, so inserting a row renumbers those after it. The names are what
// gets hashed and must stay as they are. The material index ends at 2147483520 because the limit
// is cast to int32_t when applied, and the next larger float would not fit.
const ParticlePropertyDesc kShapeProperties[] = {
    ZP_BOOL("ShapeModule.enabled", m_ShapeModule.enabled),
    ZP_CLAMPED("ShapeModule.radius.value", m_ShapeModule.radius.value, 0.0001f, kNoLimit),
    ZP_CLAMPED("ShapeModule.radius.spread", m_ShapeModule.radius.spread, 0.0f, 1.0f),
    ZP_REBUILT("ShapeModule.radius.speed", m_ShapeModule.radius.speed),
    ZP_CLAMPED("ShapeModule.radiusThickness", m_ShapeModule.radiusThickness, 0.0f, 1.0f),
    ZP_CLAMPED("ShapeModule.angle", m_ShapeModule.angle, 0.0f, 90.0f),
    ZP_CLAMPED("ShapeModule.length", m_ShapeModule.length, 0.0f, kNoLimit),
    ZP_BOX("ShapeModule.boxThickness.x", x),
    ZP_BOX("ShapeModule.boxThickness.y", y),
    ZP_BOX("ShapeModule.boxThickness.z", z),
    ZP_CLAMPED("ShapeModule.arc.value", m_ShapeModule.arc.value, 0.0f, 360.0f),
    ZP_CLAMPED("ShapeModule.arc.spread", m_ShapeModule.arc.spread, 0.0f, 1.0f),
    ZP_REBUILT("ShapeModule.arc.speed", m_ShapeModule.arc.speed),
    {"ShapeModule.m_MeshMaterialIndex", kParticlePropertyInt, ZP_MEMBER(m_ShapeModule.m_MeshMaterialIndex), 0, kParticleRuleClamp, 0.0f, 2147483520.0f, nullptr},
    ZP_FLOAT("ShapeModule.m_MeshNormalOffset", m_ShapeModule.m_MeshNormalOffset),
    ZP_FLOAT("ShapeModule.m_MeshSpawn.value", m_ShapeModule.m_MeshSpawn.value),
    ZP_CLAMPED("ShapeModule.m_MeshSpawn.spread", m_ShapeModule.m_MeshSpawn.spread, 0.0f, 1.0f),
    ZP_REBUILT("ShapeModule.m_MeshSpawn.speed", m_ShapeModule.m_MeshSpawn.speed),
    ZP_BOOL("ShapeModule.alignToDirection", m_ShapeModule.alignToDirection),
    ZP_CLAMPED("ShapeModule.randomDirectionAmount", m_ShapeModule.randomDirectionAmount, 0.0f, 1.0f),
    ZP_CLAMPED("ShapeModule.sphericalDirectionAmount", m_ShapeModule.sphericalDirectionAmount, 0.0f, 1.0f),
    ZP_CLAMPED("ShapeModule.randomPositionAmount", m_ShapeModule.randomPositionAmount, 0.0f, kNoLimit),
    ZP_BOOL("ShapeModule.m_UseMeshMaterialIndex", m_ShapeModule.m_UseMeshMaterialIndex),
    ZP_BOOL("ShapeModule.m_UseMeshColors", m_ShapeModule.m_UseMeshColors),
    ZP_FLOAT("ShapeModule.m_Position.x", m_ShapeModule.m_Position.x),
    ZP_FLOAT("ShapeModule.m_Position.y", m_ShapeModule.m_Position.y),
    ZP_FLOAT("ShapeModule.m_Position.z", m_ShapeModule.m_Position.z),
    ZP_FLOAT("ShapeModule.m_Rotation.x", m_ShapeModule.m_Rotation.x),
    ZP_FLOAT("ShapeModule.m_Rotation.y", m_ShapeModule.m_Rotation.y),
    ZP_FLOAT("ShapeModule.m_Rotation.z", m_ShapeModule.m_Rotation.z),
    ZP_FLOAT("ShapeModule.m_Scale.x", m_ShapeModule.m_Scale.x),
    ZP_FLOAT("ShapeModule.m_Scale.y", m_ShapeModule.m_Scale.y),
    ZP_FLOAT("ShapeModule.m_Scale.z", m_ShapeModule.m_Scale.z),
    ZP_CLAMPED("ShapeModule.m_TextureClipThreshold", m_ShapeModule.m_TextureClipThreshold, 0.0f, 1.0f),
};

// The strength, scroll and remap curves are held within limits, while the three amount curves are
// only rebuilt. Damping is written out by hand because it takes any non-zero value as true, unlike
// the rows made by ZP_BOOL.
const ParticlePropertyDesc kNoiseProperties[] = {
    ZP_BOOL("NoiseModule.enabled", m_NoiseModule.enabled),
    ZP_CLAMPED_CURVE("NoiseModule.strength", m_NoiseModule.strength, -100000.0f, 100000.0f),
    ZP_CLAMPED_CURVE("NoiseModule.strengthY", m_NoiseModule.strengthY, -100000.0f, 100000.0f),
    ZP_CLAMPED_CURVE("NoiseModule.strengthZ", m_NoiseModule.strengthZ, -100000.0f, 100000.0f),
    ZP_CLAMPED("NoiseModule.frequency", m_NoiseModule.frequency, 0.0001f, 100000.0f),
    {"NoiseModule.damping", kParticlePropertyBool, ZP_MEMBER(m_NoiseModule.damping), 0, kParticleRuleNonZero, 0, 0, nullptr},
    ZP_CLAMPED("NoiseModule.octaveMultiplier", m_NoiseModule.octaveMultiplier, 0.0f, 1.0f),
    ZP_CLAMPED("NoiseModule.octaveScale", m_NoiseModule.octaveScale, 1.0f, 4.0f),
    ZP_CLAMPED_CURVE("NoiseModule.scrollSpeed", m_NoiseModule.scrollSpeed, -100000.0f, 100000.0f),
    ZP_CLAMPED_CURVE("NoiseModule.remap", m_NoiseModule.remap, -100000.0f, 100000.0f),
    ZP_CLAMPED_CURVE("NoiseModule.remapY", m_NoiseModule.remapY, -100000.0f, 100000.0f),
    ZP_CLAMPED_CURVE("NoiseModule.remapZ", m_NoiseModule.remapZ, -100000.0f, 100000.0f),
    ZP_REBUILT("NoiseModule.positionAmount", m_NoiseModule.positionAmount),
    ZP_REBUILT("NoiseModule.rotationAmount", m_NoiseModule.rotationAmount),
    ZP_REBUILT("NoiseModule.sizeAmount", m_NoiseModule.sizeAmount),
};

// The multiplier has no rule, so negative values are stored too.
const ParticlePropertyDesc kExternalForcesProperties[] = {
    ZP_BOOL("ExternalForcesModule.enabled", m_ExternalForcesModule.enabled),
    ZP_FLOAT("ExternalForcesModule.multiplier", m_ExternalForcesModule.multiplier),
};

// The two digits of a name are the two array indices: vector1_2 is vector[1][2]. Eight curves of
// two rows, two gradients of eight and the flag make 33 rows.
const ParticlePropertyDesc kCustomDataProperties[] = {
    ZP_BOOL("CustomDataModule.enabled", m_CustomDataModule.enabled),
    ZP_REBUILT("CustomDataModule.vector0_0", m_CustomDataModule.vector[0][0]),
    ZP_REBUILT("CustomDataModule.vector0_1", m_CustomDataModule.vector[0][1]),
    ZP_REBUILT("CustomDataModule.vector0_2", m_CustomDataModule.vector[0][2]),
    ZP_REBUILT("CustomDataModule.vector0_3", m_CustomDataModule.vector[0][3]),
    ZP_REBUILT("CustomDataModule.vector1_0", m_CustomDataModule.vector[1][0]),
    ZP_REBUILT("CustomDataModule.vector1_1", m_CustomDataModule.vector[1][1]),
    ZP_REBUILT("CustomDataModule.vector1_2", m_CustomDataModule.vector[1][2]),
    ZP_REBUILT("CustomDataModule.vector1_3", m_CustomDataModule.vector[1][3]),
    ZP_COLOR("CustomDataModule.color0", m_CustomDataModule.color[0]),
    ZP_COLOR("CustomDataModule.color1", m_CustomDataModule.color[1]),
};

// The sheet's curves keep ClampUVCurve's range, 0 to 0.9999.
const ParticlePropertyDesc kUVProperties[] = {
    ZP_BOOL("UVModule.enabled", m_UVModule.enabled),
    ZP_CLAMPED_CURVE("UVModule.frameOverTime", m_UVModule.frameOverTime, 0.0f, 0.9999f),
    ZP_CLAMPED_CURVE("UVModule.startFrame", m_UVModule.startFrame, 0.0f, 0.9999f),
    ZP_CLAMPED("UVModule.fps", m_UVModule.fps, 0.0001f, 100000.0f),
    ZP_RANGE("UVModule.speedRange.x", m_UVModule.speedRange, x),
    ZP_RANGE("UVModule.speedRange.y", m_UVModule.speedRange, y),
};

// Only the two plain colours of the gradient, minColor and maxColor, can be reached through these
// rows.
const ParticlePropertyDesc kColorProperties[] = {
    ZP_BOOL("ColorModule.enabled", m_ColorModule.enabled),
    ZP_COLOR("ColorModule.gradient", m_ColorModule.gradient),
};

// The range rows store one end each, and a write to either can also alter the other through the
// range's Clamp.
const ParticlePropertyDesc kColorBySpeedProperties[] = {
    ZP_BOOL("ColorBySpeedModule.enabled", m_ColorBySpeedModule.enabled),
    ZP_COLOR("ColorBySpeedModule.gradient", m_ColorBySpeedModule.gradient),
    ZP_SPEED_RANGE(ColorBySpeedModule),
};

// ZP_THREE turns its arguments into both the name and the member, so they must be spelled like the
// fields. Here the first field is curve, followed by y and z.
const ParticlePropertyDesc kSizeProperties[] = {
    ZP_BOOL("SizeModule.enabled", m_SizeModule.enabled),
    ZP_THREE(SizeModule, curve, y, z),
};

const ParticlePropertyDesc kSizeBySpeedProperties[] = {
    ZP_BOOL("SizeBySpeedModule.enabled", m_SizeBySpeedModule.enabled),
    ZP_THREE(SizeBySpeedModule, curve, y, z),
    ZP_SPEED_RANGE(SizeBySpeedModule),
};

// The field called curve comes third here, after x and y, whereas the size modules have it first.
const ParticlePropertyDesc kRotationProperties[] = {
    ZP_BOOL("RotationModule.enabled", m_RotationModule.enabled),
    ZP_THREE(RotationModule, x, y, curve),
};

const ParticlePropertyDesc kRotationBySpeedProperties[] = {
    ZP_BOOL("RotationBySpeedModule.enabled", m_RotationBySpeedModule.enabled),
    ZP_THREE(RotationBySpeedModule, x, y, curve),
    ZP_SPEED_RANGE(RotationBySpeedModule),
};

// Eleven curves, all without limits, give 22 rows after the flag. Negative values pass through
// unchanged, for the radial and speed modifier curves as well.
const ParticlePropertyDesc kVelocityProperties[] = {
    ZP_BOOL("VelocityModule.enabled", m_VelocityModule.enabled),
    ZP_THREE(VelocityModule, x, y, z),
    ZP_THREE(VelocityModule, orbitalX, orbitalY, orbitalZ),
    ZP_THREE(VelocityModule, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ),
    ZP_REBUILT("VelocityModule.radial", m_VelocityModule.radial),
    ZP_REBUILT("VelocityModule.speedModifier", m_VelocityModule.speedModifier),
};

// Both scalars keep to the symmetric limits, so a value of -200000 is stored as -100000.
const ParticlePropertyDesc kInheritVelocityProperties[] = {
    ZP_BOOL("InheritVelocityModule.enabled", m_InheritVelocityModule.enabled),
    ZP_CLAMPED_CURVE("InheritVelocityModule.m_Curve", m_InheritVelocityModule.m_Curve, -100000.0f, 100000.0f),
};

const ParticlePropertyDesc kForceProperties[] = {
    ZP_BOOL("ForceModule.enabled", m_ForceModule.enabled),
    ZP_THREE(ForceModule, x, y, z),
    ZP_BOOL("ForceModule.randomizePerFrame", m_ForceModule.randomizePerFrame),
};

// The lower limit 0 holds for both scalars of each curve, so neither end of a speed limit or of
// the drag can be written negative.
const ParticlePropertyDesc kClampVelocityProperties[] = {
    ZP_BOOL("ClampVelocityModule.enabled", m_ClampVelocityModule.enabled),
    ZP_CLAMPED_CURVE("ClampVelocityModule.x", m_ClampVelocityModule.x, 0.0f, kNoLimit),
    ZP_CLAMPED_CURVE("ClampVelocityModule.y", m_ClampVelocityModule.y, 0.0f, kNoLimit),
    ZP_CLAMPED_CURVE("ClampVelocityModule.z", m_ClampVelocityModule.z, 0.0f, kNoLimit),
    ZP_CLAMPED_CURVE("ClampVelocityModule.magnitude", m_ClampVelocityModule.magnitude, 0.0f, kNoLimit),
    ZP_CLAMPED("ClampVelocityModule.dampen", m_ClampVelocityModule.dampen, 0.0f, 1.0f),
    ZP_CLAMPED_CURVE("ClampVelocityModule.drag", m_ClampVelocityModule.drag, 0.0f, 100000.0f),
};

// The system-level three come before the main module's table.
constexpr uint32_t kInitialSystemProperties = 3;

// Row 0 answers to index 3 here, since the three system-level settings take 0 to 2; with its 27
// rows the table ends at index 29. There is no enabled row. The lower limit of startLifetime keeps
// its scalars above zero.
const ParticlePropertyDesc kInitialProperties[] = {
    ZP_CLAMPED_CURVE("InitialModule.startLifetime", m_InitialModule.startLifetime, 0.0001f, kNoLimit),
    ZP_CLAMPED_CURVE("InitialModule.startSpeed", m_InitialModule.startSpeed, -100000.0f, 100000.0f),
    ZP_CLAMPED_CURVE("InitialModule.startSize", m_InitialModule.startSize, 0.0f, 100000.0f),
    ZP_CLAMPED_CURVE("InitialModule.startSizeY", m_InitialModule.startSizeY, 0.0f, 100000.0f),
    ZP_CLAMPED_CURVE("InitialModule.startSizeZ", m_InitialModule.startSizeZ, 0.0f, 100000.0f),
    ZP_CLAMPED_CURVE("InitialModule.startRotationX", m_InitialModule.startRotationX, -kParticleRotationLimit, kParticleRotationLimit),
    ZP_CLAMPED_CURVE("InitialModule.startRotationY", m_InitialModule.startRotationY, -kParticleRotationLimit, kParticleRotationLimit),
    ZP_CLAMPED_CURVE("InitialModule.startRotation", m_InitialModule.startRotation, -kParticleRotationLimit, kParticleRotationLimit),
    ZP_COLOR("InitialModule.startColor", m_InitialModule.startColor),
    ZP_CLAMPED("InitialModule.randomizeRotationDirection", m_InitialModule.randomizeRotationDirection, 0.0f, 1.0f),
    ZP_CLAMPED_CURVE("InitialModule.gravityModifier", m_InitialModule.gravityModifier, -100000.0f, 100000.0f),
};

// Burst slot k, 0 to 7: its member while the list has the slot.
#define ZP_BURST_MEMBER(k, field)                                        \
    [](ParticleSystemModules& m) -> void* {                              \
        std::vector<ParticleSystemEmissionBurst>& b = m.m_EmissionModule.bursts; \
        return b.size() > k ? &b[k].field : nullptr;                     \
    }
// Turns the slot number into text inside the name: slot 2 with "time" gives
// "EmissionModule.m_Bursts.Array.data[2].time".
#define ZP_BURST_NAME(k, suffix) "EmissionModule.m_Bursts.Array.data[" #k "]." suffix
// Two rows per slot, as with ZP_CURVE, but with a member lookup that can return null. A read of an
// absent slot then gives 0, and a write to it does nothing.
#define ZP_BURST_COUNT(k)                                                                                                                    \
    {ZP_BURST_NAME(k, "countCurve.scalar"), kParticlePropertyCurveScalar, ZP_BURST_MEMBER(k, countCurve), 0, kParticleRuleClampCurve, 0.0f, kNoLimit, nullptr}, \
    {ZP_BURST_NAME(k, "countCurve.minScalar"), kParticlePropertyCurveMinScalar, ZP_BURST_MEMBER(k, countCurve), 0, kParticleRuleClampCurve, 0.0f, kNoLimit, nullptr}
#define ZP_BURST_TIME(k) {ZP_BURST_NAME(k, "time"), kParticlePropertyFloat, ZP_BURST_MEMBER(k, time), 0, kParticleRuleClamp, 0.0f, kNoLimit, nullptr}
// The upper limit is a float that still fits an int32_t after the cast, as for the mesh material
// index.
#define ZP_BURST_CYCLES(k) \
    {ZP_BURST_NAME(k, "cycleCount"), kParticlePropertyInt, ZP_BURST_MEMBER(k, cycleCount), 0, kParticleRuleClamp, 0.0f, 2147483520.0f, nullptr}
// The lower limit keeps the interval between repeats above zero.
#define ZP_BURST_INTERVAL(k) \
    {ZP_BURST_NAME(k, "repeatInterval"), kParticlePropertyFloat, ZP_BURST_MEMBER(k, repeatInterval), 0, kParticleRuleClamp, 0.0001f, kNoLimit, nullptr}
#define ZP_BURST_PROBABILITY(k) \
    {ZP_BURST_NAME(k, "probability"), kParticlePropertyFloat, ZP_BURST_MEMBER(k, probability), 0, kParticleRuleClamp, 0.0f, 1.0f, nullptr}
// Takes the name of a row macro and applies it to slots 0 to 7. The rows therefore stand grouped
// by field, not by burst.
#define ZP_EIGHT_SLOTS(M) M(0), M(1), M(2), M(3), M(4), M(5), M(6), M(7)

// The slot rows exist whatever the list's length is, while their targets do not: with a count of
// 3, slots 0 to 2 can be written and 3 to 7 are ignored. To fill a new slot, raise m_BurstCount
// first. Its upper limit 8 matches the slots of ZP_EIGHT_SLOTS, and the two must change together.
const ParticlePropertyDesc kEmissionProperties[] = {
    ZP_BOOL("EmissionModule.enabled", m_EmissionModule.enabled),
    ZP_CLAMPED_CURVE("EmissionModule.rateOverTime", m_EmissionModule.rateOverTime, 0.0f, 10000000.0f),
    ZP_CLAMPED_CURVE("EmissionModule.rateOverDistance", m_EmissionModule.rateOverDistance, 0.0f, 10000000.0f),
    ZP_EIGHT_SLOTS(ZP_BURST_COUNT),
    ZP_EIGHT_SLOTS(ZP_BURST_TIME),
    ZP_EIGHT_SLOTS(ZP_BURST_CYCLES),
    ZP_EIGHT_SLOTS(ZP_BURST_INTERVAL),
    ZP_EIGHT_SLOTS(ZP_BURST_PROBABILITY),
    {"EmissionModule.m_BurstCount", kParticlePropertyInt, ZP_MEMBER(m_EmissionModule.bursts), 0, kParticleRuleBurstCount, 0.0f, 8.0f, nullptr},
};

// Some names have an m_ that the fields lack, so name and member are given separately. The
// collidesWithDynamic row is registered as a float but reads as 0 or 1 and is written with the
// usual bool threshold.
const ParticlePropertyDesc kCollisionProperties[] = {
    ZP_BOOL("CollisionModule.enabled", m_CollisionModule.enabled),
    ZP_CLAMPED_CURVE("CollisionModule.m_Dampen", m_CollisionModule.dampen, 0.0f, 1.0f),
    ZP_CLAMPED_CURVE("CollisionModule.m_Bounce", m_CollisionModule.bounce, 0.0f, 2.0f),
    ZP_CLAMPED_CURVE("CollisionModule.m_EnergyLossOnCollision", m_CollisionModule.energyLossOnCollision, 0.0f, 1.0f),
    ZP_CLAMPED("CollisionModule.minKillSpeed", m_CollisionModule.minKillSpeed, 0.0f, kNoLimit),
    ZP_CLAMPED("CollisionModule.maxKillSpeed", m_CollisionModule.maxKillSpeed, 0.0f, kNoLimit),
    {"CollisionModule.collidesWithDynamic", kParticlePropertyBool, ZP_MEMBER(m_CollisionModule.collidesWithDynamic), 0, kParticleRuleBoundAsFloat, 0, 0, nullptr},
    ZP_CLAMPED("CollisionModule.radiusScale", m_CollisionModule.radiusScale, 0.0001f, kNoLimit),
    ZP_CLAMPED("CollisionModule.colliderForce", m_CollisionModule.colliderForce, 0.0f, kNoLimit),
};

// The trail's lifetime is limited to 0 to 1, and so is its ratio. The width curve and the vertex
// distance are bounded only from below.
const ParticlePropertyDesc kTrailProperties[] = {
    ZP_BOOL("TrailModule.enabled", m_TrailModule.enabled),
    ZP_CLAMPED("TrailModule.ratio", m_TrailModule.ratio, 0.0f, 1.0f),
    ZP_CLAMPED_CURVE("TrailModule.lifetime", m_TrailModule.lifetime, 0.0f, 1.0f),
    ZP_CLAMPED("TrailModule.minVertexDistance", m_TrailModule.minVertexDistance, 0.0f, kNoLimit),
    ZP_BOOL("TrailModule.dieWithParticles", m_TrailModule.dieWithParticles),
    ZP_BOOL("TrailModule.sizeAffectsWidth", m_TrailModule.sizeAffectsWidth),
    ZP_BOOL("TrailModule.sizeAffectsLifetime", m_TrailModule.sizeAffectsLifetime),
    ZP_BOOL("TrailModule.inheritParticleColor", m_TrailModule.inheritParticleColor),
    ZP_COLOR("TrailModule.colorOverLifetime", m_TrailModule.colorOverLifetime),
    ZP_CLAMPED_CURVE("TrailModule.widthOverTrail", m_TrailModule.widthOverTrail, 0.0f, kNoLimit),
    ZP_COLOR("TrailModule.colorOverTrail", m_TrailModule.colorOverTrail),
    ZP_CLAMPED("TrailModule.shadowBias", m_TrailModule.shadowBias, 0.0f, kNoLimit),
};

// Three names differ from their fields: useParticleColor is color, sizeAffectsRange is range and
// alphaAffectsIntensity is intensity. Those fields are flags; the curves are the separate
// rangeCurve and intensityCurve.
const ParticlePropertyDesc kLightsProperties[] = {
    ZP_BOOL("LightsModule.enabled", m_LightsModule.enabled),
    ZP_CLAMPED("LightsModule.ratio", m_LightsModule.ratio, 0.0f, 1.0f),
    ZP_BOOL("LightsModule.randomDistribution", m_LightsModule.randomDistribution),
    ZP_BOOL("LightsModule.useParticleColor", m_LightsModule.color),
    ZP_BOOL("LightsModule.sizeAffectsRange", m_LightsModule.range),
    ZP_BOOL("LightsModule.alphaAffectsIntensity", m_LightsModule.intensity),
    ZP_CLAMPED_CURVE("LightsModule.rangeCurve", m_LightsModule.rangeCurve, 0.0f, kNoLimit),
    ZP_CLAMPED_CURVE("LightsModule.intensityCurve", m_LightsModule.intensityCurve, 0.0f, kNoLimit),
};

// The radius scale is kept above zero, with the same lower limit as the collision module's.
const ParticlePropertyDesc kTriggerProperties[] = {
    ZP_BOOL("TriggerModule.enabled", m_TriggerModule.enabled),
    ZP_CLAMPED("TriggerModule.radiusScale", m_TriggerModule.radiusScale, 0.0001f, kNoLimit),
};
}  // namespace

// Passing kInitialSystemProperties makes the base number its rows from 3, which leaves 0 to 2 to
// this class.
InitialModulePropertyBindings::InitialModulePropertyBindings()
    : ParticleModulePropertyTable(kInitialProperties, sizeof(kInitialProperties) / sizeof(kInitialProperties[0]), kInitialSystemProperties)
{
}

// The literal indices 0, 1 and 2 must match the cases in GetFloatValue and SetFloatValue below.
// These names have no module prefix, since the values belong to the system and are reached through
// its own accessors.
void InitialModulePropertyBindings::RegisterBindings(std::vector<ParticlePropertyBindingEntry>& table) const
{
    AppendParticlePropertyBinding(table, this, "looping", true, 0);
    AppendParticlePropertyBinding(table, this, "simulationSpeed", false, 1);
    AppendParticlePropertyBinding(table, this, "startDelay", false, 2);
    ParticleModulePropertyTable::RegisterBindings(table);
}

float InitialModulePropertyBindings::GetFloatValue(ParticleSystem& system, uint32_t index) const
{
    switch (index)
    {
    case 0: return system.GetLooping() ? 1.0f : 0.0f;
    case 1: return system.GetSimulationSpeed();
    case 2: return system.GetStartDelay();
    // The index is passed on unchanged; the base subtracts the three itself.
    default: return ParticleModulePropertyTable::GetFloatValue(system, index);
    }
}

void InitialModulePropertyBindings::SetFloatValue(ParticleSystem& system, uint32_t index, float value) const
{
    // The update job reads these three and counts the delay down in the
    // playback state: like the module settings, they wait for it.
    if (index < 3)
        system.SyncJobs();
    switch (index)
    {
    // Same threshold as for the bool rows of the tables, so looping reacts to an animated value
    // just as they do.
    case 0: system.SetLooping(value > 0.001f || value < -0.001f); return;
    case 1: system.SetSimulationSpeed(value); return;
    case 2: system.SetStartDelay(value); return;
    // The base waits for the jobs on its own, which is why the test above covers only the first
    // three indices.
    default: ParticleModulePropertyTable::SetFloatValue(system, index, value); return;
    }
}

// Defines a constructor that hands the table and its row count to the base. The count comes from
// sizeof, so a new row is picked up without further changes, but the argument must be the array
// itself and not a pointer to it.
#define ZP_TABLE_CLASS(Module, table) \
    Module##PropertyBindings::Module##PropertyBindings() : ParticleModulePropertyTable(table, sizeof(table) / sizeof(table[0])) {}
// Each line ties a module's class to its table. All tables have the same element type, so a
// mismatched pair would still compile and would bind another module's settings.
ZP_TABLE_CLASS(ShapeModule, kShapeProperties)
ZP_TABLE_CLASS(NoiseModule, kNoiseProperties)
ZP_TABLE_CLASS(ExternalForcesModule, kExternalForcesProperties)
ZP_TABLE_CLASS(CustomDataModule, kCustomDataProperties)
ZP_TABLE_CLASS(UVModule, kUVProperties)
ZP_TABLE_CLASS(ColorModule, kColorProperties)
ZP_TABLE_CLASS(ColorBySpeedModule, kColorBySpeedProperties)
ZP_TABLE_CLASS(SizeModule, kSizeProperties)
ZP_TABLE_CLASS(SizeBySpeedModule, kSizeBySpeedProperties)
ZP_TABLE_CLASS(RotationModule, kRotationProperties)
ZP_TABLE_CLASS(RotationBySpeedModule, kRotationBySpeedProperties)
ZP_TABLE_CLASS(VelocityModule, kVelocityProperties)
ZP_TABLE_CLASS(InheritVelocityModule, kInheritVelocityProperties)
ZP_TABLE_CLASS(ForceModule, kForceProperties)
ZP_TABLE_CLASS(ClampVelocityModule, kClampVelocityProperties)
ZP_TABLE_CLASS(EmissionModule, kEmissionProperties)
ZP_TABLE_CLASS(CollisionModule, kCollisionProperties)
ZP_TABLE_CLASS(TriggerModule, kTriggerProperties)
ZP_TABLE_CLASS(TrailModule, kTrailProperties)
ZP_TABLE_CLASS(LightsModule, kLightsProperties)
