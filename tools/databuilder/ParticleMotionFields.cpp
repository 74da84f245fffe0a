/*
 * Applies particle module settings given as "module.setting" keys with string values.
 * ApplyParticleMotionField builds tables that tie keys to the addresses of fields in the modules
 * object, looks the key up and has the values parsed as a curve, flag, colour, range or number.
 * Two outputs must be read together: handled says whether the key was recognised, and the return
 * value is false only when a recognised key had bad values, with error then saying what it takes.
 * An unknown key gives true with handled false, which leaves the caller free to try it elsewhere.
 */
#include "tools/databuilder/ParticleMotionFields.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"

namespace
{
// The whole string must be a number: "3s" and an empty string fail.
bool ParseMotionFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// A constant, two constants, or a key list with straight segments.
bool ParseMotionCurve(const std::vector<std::string>& values, MinMaxCurve& curve)
{
    // The forms are told apart by count: one number, two numbers MIN MAX, or the word curve, a
    // scale and time-value pairs. So curve 2 0 0 1 1 has six values, a scale of 2 and the keys (0,
    // 0) and (1, 1).
    float a = 0.0f, b = 0.0f;
    if (values.size() == 1 && ParseMotionFloat(values[0], a))
        return curve.Reset(kMinMaxCurveConstant, a), true;
    if (values.size() == 2 && ParseMotionFloat(values[0], a) && ParseMotionFloat(values[1], b))
    {
        // Reset takes the upper constant and SetMinScalar the lower. BuildCurves runs after both
        // are in place, and its result is what SetOptimized records.
        curve.Reset(kMinMaxCurveTwoConstants, b);
        curve.SetMinScalar(a);
        curve.SetOptimized(curve.BuildCurves());
        return true;
    }
    // The word, the scale and at least one pair make four values, and whole pairs keep the count
    // even.
    if (values.size() < 4 || values[0] != "curve" || values.size() % 2 != 0 || !ParseMotionFloat(values[1], a))
        return false;
    std::vector<Keyframe> keys;
    for (size_t i = 2; i + 1 < values.size(); i += 2)
    {
        float t = 0.0f, v = 0.0f;
        // Times must rise strictly. Two equal ones would make the slope below divide by zero.
        if (!ParseMotionFloat(values[i], t) || !ParseMotionFloat(values[i + 1], v) || (!keys.empty() && !(t > keys.back().time)))
            return false;
        keys.push_back(Keyframe(t, v));
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // A key leaves with the slope of the segment after it and arrives with that of the segment
        // before it, which makes the cubic between two keys a straight line. Keys (0, 0), (1, 2)
        // and (3, 2) get the in and out slopes 2 and 2, 2 and 0, 0 and 0. The first key copies its
        // out slope to in, the last the other way round, and a lone key gets 0 for both.
        const float in = i > 0 ? (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time) : 0.0f;
        const float out = i + 1 < keys.size() ? (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time) : in;
        keys[i].inSlope = i > 0 ? in : out;
        keys[i].outSlope = out;
    }
    // The curve is touched only now, after the whole list parsed. The cache is dropped once the
    // new keys are in and before BuildCurves works on the curve.
    curve.Reset(kMinMaxCurveCurve, a);
    curve.EditMaxCurve().Assign(keys.data(), keys.size());
    curve.EditMaxCurve().InvalidateCache();
    curve.SetOptimized(curve.BuildCurves());
    return true;
}

// Exactly one value, 0 or 1; words such as true are refused and leave out unchanged.
bool ParseMotionFlag(const std::vector<std::string>& values, bool& out)
{
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1"))
        return false;
    out = values[0] == "1";
    return true;
}

// One colour (R G B A) or two (a random blend between them).
bool ParseMotionColors(const std::vector<std::string>& values, MinMaxGradient& gradient)
{
    if (values.size() != 4 && values.size() != 8)
        return false;
    // The numbers are collected first, so a malformed one leaves the gradient as it was.
    float c[8] = {};
    for (size_t i = 0; i < values.size(); ++i)
        if (!ParseMotionFloat(values[i], c[i]))
            return false;
    if (values.size() == 4)
    {
        // A single colour is stored in maxColor, the slot that also holds the second of two
        // colours.
        gradient.Reset(kMinMaxGradientColor);
        gradient.maxColor = ColorRGBAf(c[0], c[1], c[2], c[3]);
        return true;
    }
    gradient.Reset(kMinMaxGradientTwoColors);
    gradient.minColor = ColorRGBAf(c[0], c[1], c[2], c[3]);
    gradient.maxColor = ColorRGBAf(c[4], c[5], c[6], c[7]);
    return true;
}

bool ParseMotionRange(const std::vector<std::string>& values, ParticleSpeedRange& range)
{
    if (values.size() != 2 || !ParseMotionFloat(values[0], range.x) || !ParseMotionFloat(values[1], range.y))
        return false;
    // Clamp comes after both ends are stored, so it sees the new pair.
    range.Clamp();
    return true;
}
}

bool ApplyParticleMotionField(ParticleSystemModules& m, const std::string& key, const std::vector<std::string>& values, std::string& error, bool& handled)
{
    // The key is cut at its first dot: noise.strength becomes module noise and setting strength. A
    // key without a dot is not for this function and returns true with handled still false.
    const size_t dot = key.find('.');
    handled = false;
    if (dot == std::string::npos)
        return true;
    const std::string module = key.substr(0, dot), setting = key.substr(dot + 1);
    struct Curve
    {
        const char* module;
        const char* setting;
        MinMaxCurve* curve;
    };
    // The pointers lead into m, so the table is made anew for each call. The key's axis does not
    // always match the member's name: size.x and sizebyspeed.x set curve, and so do rotation.z and
    // rotationbyspeed.z, while the other axes of those modules have members of their own.
    const Curve curves[] = {
        {"velocity", "x", &m.m_VelocityModule.x}, {"velocity", "y", &m.m_VelocityModule.y}, {"velocity", "z", &m.m_VelocityModule.z},
        {"velocity", "orbitalx", &m.m_VelocityModule.orbitalX}, {"velocity", "orbitaly", &m.m_VelocityModule.orbitalY},
        {"velocity", "orbitalz", &m.m_VelocityModule.orbitalZ}, {"velocity", "offsetx", &m.m_VelocityModule.orbitalOffsetX},
        {"velocity", "offsety", &m.m_VelocityModule.orbitalOffsetY}, {"velocity", "offsetz", &m.m_VelocityModule.orbitalOffsetZ},
        {"velocity", "radial", &m.m_VelocityModule.radial}, {"velocity", "speedmodifier", &m.m_VelocityModule.speedModifier},
        {"force", "x", &m.m_ForceModule.x}, {"force", "y", &m.m_ForceModule.y}, {"force", "z", &m.m_ForceModule.z},
        {"limitvelocity", "x", &m.m_ClampVelocityModule.x}, {"limitvelocity", "y", &m.m_ClampVelocityModule.y},
        {"limitvelocity", "z", &m.m_ClampVelocityModule.z}, {"limitvelocity", "magnitude", &m.m_ClampVelocityModule.magnitude},
        {"limitvelocity", "drag", &m.m_ClampVelocityModule.drag}, {"inheritvelocity", "curve", &m.m_InheritVelocityModule.m_Curve},
        {"size", "x", &m.m_SizeModule.curve}, {"size", "y", &m.m_SizeModule.y}, {"size", "z", &m.m_SizeModule.z},
        {"sizebyspeed", "x", &m.m_SizeBySpeedModule.curve}, {"sizebyspeed", "y", &m.m_SizeBySpeedModule.y}, {"sizebyspeed", "z", &m.m_SizeBySpeedModule.z},
        {"rotation", "x", &m.m_RotationModule.x}, {"rotation", "y", &m.m_RotationModule.y}, {"rotation", "z", &m.m_RotationModule.curve},
        {"rotationbyspeed", "x", &m.m_RotationBySpeedModule.x}, {"rotationbyspeed", "y", &m.m_RotationBySpeedModule.y},
        {"rotationbyspeed", "z", &m.m_RotationBySpeedModule.curve},
        {"noise", "strength", &m.m_NoiseModule.strength}, {"noise", "strengthy", &m.m_NoiseModule.strengthY},
        {"noise", "strengthz", &m.m_NoiseModule.strengthZ}, {"noise", "scrollspeed", &m.m_NoiseModule.scrollSpeed},
        {"noise", "remap", &m.m_NoiseModule.remap}, {"noise", "remapy", &m.m_NoiseModule.remapY}, {"noise", "remapz", &m.m_NoiseModule.remapZ},
        {"noise", "positionamount", &m.m_NoiseModule.positionAmount}, {"noise", "rotationamount", &m.m_NoiseModule.rotationAmount},
        {"noise", "sizeamount", &m.m_NoiseModule.sizeAmount}, {"sheet", "frameovertime", &m.m_UVModule.frameOverTime},
        {"sheet", "startframe", &m.m_UVModule.startFrame}, {"collision", "dampen", &m.m_CollisionModule.dampen},
        {"collision", "bounce", &m.m_CollisionModule.bounce}, {"collision", "lifetimeloss", &m.m_CollisionModule.energyLossOnCollision},
    };
    struct Flag
    {
        const char* module;
        const char* setting;
        bool* flag;
    };
    const Flag flags[] = {
        {"velocity", "enabled", &m.m_VelocityModule.enabled}, {"velocity", "worldspace", &m.m_VelocityModule.inWorldSpace},
        {"force", "enabled", &m.m_ForceModule.enabled}, {"force", "worldspace", &m.m_ForceModule.inWorldSpace},
        {"force", "randomizeperframe", &m.m_ForceModule.randomizePerFrame}, {"limitvelocity", "enabled", &m.m_ClampVelocityModule.enabled},
        {"limitvelocity", "separateaxes", &m.m_ClampVelocityModule.separateAxis}, {"limitvelocity", "worldspace", &m.m_ClampVelocityModule.inWorldSpace},
        {"limitvelocity", "dragbysize", &m.m_ClampVelocityModule.multiplyDragByParticleSize},
        {"limitvelocity", "dragbyvelocity", &m.m_ClampVelocityModule.multiplyDragByParticleVelocity},
        {"inheritvelocity", "enabled", &m.m_InheritVelocityModule.enabled}, {"size", "enabled", &m.m_SizeModule.enabled},
        {"size", "separateaxes", &m.m_SizeModule.separateAxes}, {"sizebyspeed", "enabled", &m.m_SizeBySpeedModule.enabled},
        {"sizebyspeed", "separateaxes", &m.m_SizeBySpeedModule.separateAxes}, {"rotation", "enabled", &m.m_RotationModule.enabled},
        {"rotation", "separateaxes", &m.m_RotationModule.separateAxes}, {"rotationbyspeed", "enabled", &m.m_RotationBySpeedModule.enabled},
        {"rotationbyspeed", "separateaxes", &m.m_RotationBySpeedModule.separateAxes}, {"noise", "enabled", &m.m_NoiseModule.enabled},
        {"noise", "separateaxes", &m.m_NoiseModule.separateAxes}, {"noise", "damping", &m.m_NoiseModule.damping},
        {"noise", "remapenabled", &m.m_NoiseModule.remapEnabled}, {"sheet", "enabled", &m.m_UVModule.enabled},
        {"sheet", "randomrow", &m.m_UVModule.randomRow}, {"externalforces", "enabled", &m.m_ExternalForcesModule.enabled},
        {"collision", "enabled", &m.m_CollisionModule.enabled}, {"collision", "messages", &m.m_CollisionModule.collisionMessages},
        {"collision", "dynamic", &m.m_CollisionModule.collidesWithDynamic},
        {"collision", "forcebyangle", &m.m_CollisionModule.multiplyColliderForceByCollisionAngle},
        {"collision", "forcebyspeed", &m.m_CollisionModule.multiplyColliderForceByParticleSpeed},
        {"collision", "forcebysize", &m.m_CollisionModule.multiplyColliderForceByParticleSize},
        {"trigger", "enabled", &m.m_TriggerModule.enabled},
    };
    // Plain numbers, kept in the ranges the module loads them in.
    struct Number
    {
        const char* key;
        float* value;
        float lower, upper;
    };
    // Both limits are inclusive and a value outside them is refused, not clamped: sheet.cycles 0.5
    // fails because its lower limit is 1. Entries with INFINITY have no finite upper limit.
    const Number numbers[] = {
        {"noise.frequency", &m.m_NoiseModule.frequency, 0.0001f, 100000.0f},
        {"noise.octavemultiplier", &m.m_NoiseModule.octaveMultiplier, 0.0f, 1.0f},
        {"noise.octavescale", &m.m_NoiseModule.octaveScale, 1.0f, 4.0f},
        {"sheet.fps", &m.m_UVModule.fps, 0.0001f, 100000.0f},
        {"sheet.cycles", &m.m_UVModule.cycles, 1.0f, 100000.0f},
        {"externalforces.multiplier", &m.m_ExternalForcesModule.multiplier, -100000.0f, 100000.0f},
        {"collision.minkillspeed", &m.m_CollisionModule.minKillSpeed, 0.0f, INFINITY},
        {"collision.maxkillspeed", &m.m_CollisionModule.maxKillSpeed, 0.0f, INFINITY},
        {"collision.radiusscale", &m.m_CollisionModule.radiusScale, 0.0001f, INFINITY},
        {"collision.voxelsize", &m.m_CollisionModule.voxelSize, 0.0001f, INFINITY},
        {"collision.colliderforce", &m.m_CollisionModule.colliderForce, 0.0f, INFINITY},
        {"trigger.radiusscale", &m.m_TriggerModule.radiusScale, 0.0001f, INFINITY},
    };
    struct Count
    {
        const char* key;
        int32_t* value;
        int32_t lower, upper;
    };
    CustomDataModule& custom = m.m_CustomDataModule;
    // Whole numbers with inclusive limits. They are parsed as floats further down, which is exact
    // here because the largest limit, 1000000, is well below 2^24, up to which a float holds each
    // whole number.
    const Count counts[] = {{"noise.octaves", &m.m_NoiseModule.octaves, 1, 4},
                            {"noise.quality", &m.m_NoiseModule.quality, 0, 2},
                            {"customdata.mode0", &custom.mode[0], 0, 2},
                            {"customdata.mode1", &custom.mode[1], 0, 2},
                            {"customdata.components0", &custom.vectorComponentCount[0], 1, 4},
                            {"customdata.components1", &custom.vectorComponentCount[1], 1, 4},
                            {"sheet.mode", &m.m_UVModule.mode, 0, 1},
                            {"sheet.timemode", &m.m_UVModule.timeMode, 0, 2},
                            {"sheet.tilesx", &m.m_UVModule.tilesX, 1, 1024},
                            {"sheet.tilesy", &m.m_UVModule.tilesY, 1, 1024},
                            {"sheet.animation", &m.m_UVModule.animationType, 0, 1},
                            {"sheet.row", &m.m_UVModule.rowIndex, 0, 1023},
                            {"externalforces.filter", &m.m_ExternalForcesModule.influenceFilter, 0, 2},
                            {"collision.type", &m.m_CollisionModule.type, 0, 1},
                            {"collision.mode", &m.m_CollisionModule.collisionMode, 0, 1},
                            {"collision.quality", &m.m_CollisionModule.quality, 0, 2},
                            {"collision.maxshapes", &m.m_CollisionModule.maxCollisionShapes, 0, 1000000},
                            // Actions: 0 ignore, 1 kill, 2 report.
                            {"trigger.inside", &m.m_TriggerModule.inside, 0, 2},
                            {"trigger.outside", &m.m_TriggerModule.outside, 0, 2},
                            {"trigger.enter", &m.m_TriggerModule.enter, 0, 2},
                            {"trigger.exit", &m.m_TriggerModule.exit, 0, 2}};
    // The comma operator sets handled before the parser runs, so a bad value still counts as a
    // recognised key. The || then fills in error only when parsing failed. The returns below set
    // handled in the same way.
    if (module == "customdata" && setting == "enabled")
        return handled = true, ParseMotionFlag(values, custom.enabled) || (error = "'customdata.enabled' takes 0 or 1", false);
    // customdata.vectorI_J CURVE and customdata.colorI R G B A [R G B A].
    for (int i = 0; i < CustomDataModule::kStreams; ++i)
    {
        // The names are built from the indices, so customdata.vector1_2 sets component 2 of stream
        // 1 and customdata.color0 the colour of stream 0.
        for (int j = 0; j < CustomDataModule::kComponents; ++j)
            if (setting == "vector" + std::to_string(i) + "_" + std::to_string(j) && module == "customdata")
                return handled = true,
                       ParseMotionCurve(values, custom.vector[i][j]) || (error = "'" + key + "' takes N, MIN MAX or curve SCALE T V ...", false);
        if (module == "customdata" && setting == "color" + std::to_string(i))
            return handled = true, ParseMotionColors(values, custom.color[i]) || (error = "'" + key + "' takes R G B A, or two colours", false);
    }
    for (const Curve& c : curves)
        if (module == c.module && setting == c.setting)
            return handled = true, ParseMotionCurve(values, *c.curve) || (error = "'" + key + "' takes N, MIN MAX or curve SCALE T V ...", false);
    for (const Flag& f : flags)
        if (module == f.module && setting == f.setting)
            return handled = true, ParseMotionFlag(values, *f.flag) || (error = "'" + key + "' takes 0 or 1", false);
    float f = 0.0f;
    // This table and the next compare the full key, dot included, where the two above compare
    // module and setting apart. A NaN fails the comparisons with the limits, so it is refused as
    // well.
    for (const Number& n : numbers)
        if (key == n.key)
            return handled = true, (values.size() == 1 && ParseMotionFloat(values[0], f) && f >= n.lower && f <= n.upper)
                                       ? (*n.value = f, true)
                                       : (error = "'" + key + "' takes a number from " + std::to_string(n.lower) + " to " + std::to_string(n.upper), false);
    // Comparing with floor accepts 2 and 2.0 and refuses 2.5, and the cast to int32_t runs only
    // after the limits hold.
    for (const Count& c : counts)
        if (key == c.key)
            return handled = true, (values.size() == 1 && ParseMotionFloat(values[0], f) && f == std::floor(f) && f >= c.lower && f <= c.upper)
                                       ? (*c.value = static_cast<int32_t>(f), true)
                                       : (error = "'" + key + "' takes a whole number from " + std::to_string(c.lower) + " to " + std::to_string(c.upper), false);
    if (key == "limitvelocity.dampen")
        return handled = true, (values.size() == 1 && ParseMotionFloat(values[0], f) && f >= 0.0f && f <= 1.0f)
                                   ? (m.m_ClampVelocityModule.dampen = f, true)
                                   : (error = "'limitvelocity.dampen' takes a fraction", false);
    if (key == "inheritvelocity.mode")
        return handled = true, (values.size() == 1 && (values[0] == "0" || values[0] == "1"))
                                   ? (m.m_InheritVelocityModule.m_Mode = values[0] == "1", true)
                                   : (error = "'inheritvelocity.mode' takes 0 (initial) or 1 (current)", false);
    if (key == "sizebyspeed.range")
        return handled = true, ParseMotionRange(values, m.m_SizeBySpeedModule.range) || (error = "'sizebyspeed.range' takes MIN MAX", false);
    if (key == "sheet.speedrange")
        return handled = true, ParseMotionRange(values, m.m_UVModule.speedRange) || (error = "'sheet.speedrange' takes MIN MAX", false);
    if (key == "externalforces.mask" || key == "collision.collideswith")
    {
        char* end = nullptr;
        // Base 0 lets the prefix choose the base: 255 and 0xFF give the same mask, while 010 is
        // octal 8. With a wrong number of values strtoull is not called and end stays null, which
        // the test below checks.
        const unsigned long long mask = values.size() == 1 ? std::strtoull(values[0].c_str(), &end, 0) : 0;
        // This only picks the target mask; it is written once the value holds. The minus sign is
        // refused by hand because strtoull would wrap the number, turning -18446744073709551615
        // into 1, which the upper limit would let through.
        uint32_t& bits = key == "collision.collideswith" ? m.m_CollisionModule.collidesWith.m_Bits : m.m_ExternalForcesModule.influenceMask.m_Bits;
        return handled = true, (values.size() == 1 && end != nullptr && *end == '\0' && !values[0].empty() && values[0][0] != '-' && mask <= 0xFFFFFFFFull)
                                   ? (bits = static_cast<uint32_t>(mask), true)
                                   : (error = "'" + key + "' takes a 32-bit layer mask", false);
    }
    if (key == "rotationbyspeed.range")
        return handled = true, ParseMotionRange(values, m.m_RotationBySpeedModule.range) || (error = "'rotationbyspeed.range' takes MIN MAX", false);
    // A dotted key that matched nothing: true with handled false, the same answer as for a key
    // without a dot.
    return true;
}
