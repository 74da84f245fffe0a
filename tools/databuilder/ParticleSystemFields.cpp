/*
 * Turns description lines, each a key with its string values, into settings on a particle system
 * or its renderer. ApplyParticleSystemField offers the key to the trail and lights handlers, then
 * its own tables, then the motion and shape handlers; each handler reports through a bool whether
 * the key was its own, apart from whether the values were good. Keys that name other objects take
 * a second path: ParticleShapeReferenceClass gives the class to look for and
 * SetParticleShapeReference stores the instance ID. The functions that take an Object& cast it
 * unchecked, so the caller settles the type first with IsParticleSystemObject or
 * IsParticleSystemRendererObject. A refused value returns false with the expected form in error.
 */
#include "tools/databuilder/ParticleSystemFields.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "tools/databuilder/ParticleMotionFields.h"

namespace
{
// The whole text has to be a number: the first test refuses text with no number in it, such as an
// empty string, and the second refuses leftovers, so "1.5" passes and "1.5x" fails. out is written
// even on failure, so a caller that must keep the old value parses into a local first.
bool ParseParticleFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// Decimal only: for "0x10" the parse stops at the x and the result is false. A number too large
// for long long comes back as the type's limit, which the callers' upper bounds then refuse.
bool ParseParticleInt(const std::string& text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0';
}

// One value: a constant; two: a random value between them.
bool ParseParticleCurve(const std::vector<std::string>& values, MinMaxCurve& curve)
{
    float a = 0.0f, b = 0.0f;
    // The comma runs Reset and then yields true, so the assignment and the result fit in one
    // return.
    if (values.size() == 1 && ParseParticleFloat(values[0], a))
        return curve.Reset(kMinMaxCurveConstant, a), true;
    // Both numbers are parsed before the curve is touched. With "2 5", Reset receives 5 as the
    // curve's scalar and SetMinScalar receives 2; the two are not sorted, so the line has to give
    // the lower one first.
    if (values.size() == 2 && ParseParticleFloat(values[0], a) && ParseParticleFloat(values[1], b))
    {
        curve.Reset(kMinMaxCurveTwoConstants, b);
        curve.SetMinScalar(a);
        return true;
    }
    // Any other count lands here with the curve unchanged, including the "curve SCALE T V ..."
    // form that the motion modules' lines describe.
    return false;
}
}

namespace
{
// One reference setting: the key in the description, the class its target must have, and where the
// ID goes. The accessor takes the modules as an argument, so a single constant table serves every
// particle system.
struct ShapeReferenceLine
{
    const char* key;
    const char* className;
    // Returns a reference into the modules passed in, so assigning to the call's result stores the
    // ID. The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    int32_t& (*field)(ParticleSystemModules&);
};
// Both the class lookup and the setter walk this table, so a new row is enough to support another
// single-valued reference. The keys "sheet.sprite" and "customspace" are absent because they are
// stored differently and have their own branches.
const ShapeReferenceLine kShapeReferenceLines[] = {
    {"shapemesh", "Mesh", [](ParticleSystemModules& m) -> int32_t& { return m.m_ShapeModule.m_Mesh.m_InstanceID; }},
    // The lights module's template light; naming it enables the module.
    {"lights", "Light", [](ParticleSystemModules& m) -> int32_t& { return m.m_LightsModule.light.m_InstanceID; }},
    {"shapemeshrenderer", "MeshRenderer", [](ParticleSystemModules& m) -> int32_t& { return m.m_ShapeModule.m_MeshRenderer.m_InstanceID; }},
    {"shapeskinnedmeshrenderer", "SkinnedMeshRenderer", [](ParticleSystemModules& m) -> int32_t& { return m.m_ShapeModule.m_SkinnedMeshRenderer.m_InstanceID; }},
    {"shapesprite", "Sprite", [](ParticleSystemModules& m) -> int32_t& { return m.m_ShapeModule.m_Sprite.m_InstanceID; }},
    {"shapespriterenderer", "SpriteRenderer", [](ParticleSystemModules& m) -> int32_t& { return m.m_ShapeModule.m_SpriteRenderer.m_InstanceID; }},
    {"shapetexture", "Texture2D", [](ParticleSystemModules& m) -> int32_t& { return m.m_ShapeModule.m_Texture.m_InstanceID; }},
    {"collision.plane0", "Transform", [](ParticleSystemModules& m) -> int32_t& { return m.m_CollisionModule.plane[0].m_InstanceID; }},
    {"collision.plane1", "Transform", [](ParticleSystemModules& m) -> int32_t& { return m.m_CollisionModule.plane[1].m_InstanceID; }},
    {"collision.plane2", "Transform", [](ParticleSystemModules& m) -> int32_t& { return m.m_CollisionModule.plane[2].m_InstanceID; }},
    {"collision.plane3", "Transform", [](ParticleSystemModules& m) -> int32_t& { return m.m_CollisionModule.plane[3].m_InstanceID; }},
    {"collision.plane4", "Transform", [](ParticleSystemModules& m) -> int32_t& { return m.m_CollisionModule.plane[4].m_InstanceID; }},
    {"collision.plane5", "Transform", [](ParticleSystemModules& m) -> int32_t& { return m.m_CollisionModule.plane[5].m_InstanceID; }},
    {"trigger.collider0", "Component", [](ParticleSystemModules& m) -> int32_t& { return m.m_TriggerModule.collisionShape[0].m_InstanceID; }},
    {"trigger.collider1", "Component", [](ParticleSystemModules& m) -> int32_t& { return m.m_TriggerModule.collisionShape[1].m_InstanceID; }},
    {"trigger.collider2", "Component", [](ParticleSystemModules& m) -> int32_t& { return m.m_TriggerModule.collisionShape[2].m_InstanceID; }},
    {"trigger.collider3", "Component", [](ParticleSystemModules& m) -> int32_t& { return m.m_TriggerModule.collisionShape[3].m_InstanceID; }},
    {"trigger.collider4", "Component", [](ParticleSystemModules& m) -> int32_t& { return m.m_TriggerModule.collisionShape[4].m_InstanceID; }},
    {"trigger.collider5", "Component", [](ParticleSystemModules& m) -> int32_t& { return m.m_TriggerModule.collisionShape[5].m_InstanceID; }},
};

// R G B A R G B A (a blend from time 0 to time 1), or MODE then T R G B A
// per key (2 to 8 keys; mode 0 blends, 1 steps), into a one-gradient form.
bool ParseGradientKeys(const std::vector<std::string>& values, MinMaxGradient& gradient)
{
    // Eight values cannot be mistaken for the keyed form, whose length is one more than a multiple
    // of five: 11 for two keys, 16 for three.
    const bool pair = values.size() == 8;
    // With no values the unsigned subtraction wraps to a huge number, but the next test still
    // refuses the line because 0 % 5 is not 1.
    const size_t keys = pair ? 2 : (values.size() - 1) / 5;
    if (!pair && (values.size() % 5 != 1 || keys < 2 || keys > size_t(Gradient::kMaxKeys)))
        return false;
    // Every value is converted before the gradient is reset, so a malformed number leaves the
    // earlier gradient in place.
    std::vector<float> f(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        if (!ParseParticleFloat(values[i], f[i]))
            return false;
    gradient.Reset(kMinMaxGradientGradient);
    Gradient& g = gradient.EditMaxGradient();
    // The mode is parsed as a float along with the rest and cut to an integer here; the
    // eight-value form has no mode and always blends.
    g.m_Mode = pair ? 0 : int32_t(f[0]);
    for (size_t k = 0; k < keys; ++k)
    {
        // Points at the key's red value. In the keyed form f[0] is the mode and each key takes
        // five floats, so key 1 has its time at f[6] and its colour from f[7]; in the eight-value
        // form key 1 starts at f[4].
        const float* key = pair ? &f[k * 4] : &f[1 + k * 5 + 1];
        // The pair's times are the key indices themselves, 0 and 1. Written times are clamped to
        // that same range so that the 16-bit conversion below cannot overflow.
        const float time = pair ? float(k) : std::min(1.0f, std::max(0.0f, f[1 + k * 5]));
        g.m_Keys[k] = ColorRGBAf(key[0], key[1], key[2], key[3]);
        // Times are stored as fractions of 65535, rounded by adding a half: 0.5 becomes 32768 and
        // 1 becomes 65535. Colour and alpha share every key, so both time arrays get the same
        // number.
        g.m_ColorTimes[k] = g.m_AlphaTimes[k] = uint16_t(time * 65535.0f + 0.5f);
    }
    g.m_NumColorKeys = g.m_NumAlphaKeys = uint8_t(keys);
    return true;
}

// VALUE [MODE SPREAD] of a sampled shape setting.
bool ParseShapeParameter(const std::vector<std::string>& values, MultiModeParameter& parameter)
{
    long long mode = 0;
    float value = 0.0f, spread = 0.0f;
    // Two values are refused, since a mode has to come with its spread. A single value also sets
    // mode and spread back to 0, so "shaperadius 2" after "shaperadius 1 1 0.5" leaves nothing of
    // the earlier mode.
    if (values.size() != 1 && values.size() != 3)
        return false;
    if (!ParseParticleFloat(values[0], value))
        return false;
    if (values.size() == 3 && (!ParseParticleInt(values[1], mode) || mode < 0 || mode > 3 || !ParseParticleFloat(values[2], spread)))
        return false;
    // Reached only once all the values are accepted, so a refused line leaves the parameter as it
    // was; the mesh spawn code relies on that.
    parameter.value = value;
    parameter.mode = static_cast<int32_t>(mode);
    parameter.spread = spread;
    return true;
}

// The shape module's lines other than references; false when the key is
// none of them.
bool ApplyShapeField(ShapeModule& shape, const std::string& key, const std::vector<std::string>& values, std::string& error, bool& applied)
{
    // Claimed up front and withdrawn only at the end, so a matching key with bad values returns
    // false with applied still true. The caller then reports this function's error instead of
    // calling the key unknown.
    applied = true;
    const bool one = values.size() == 1;
    long long n = 0;
    float f[3] = {};
    if (key == "shape" || key == "shapealign")
    {
        bool& flag = key == "shape" ? shape.enabled : shape.alignToDirection;
        // Each arm is a comma expression: it stores the flag and yields true, or fills in the
        // error and yields false. The same pattern recurs in the handlers below.
        return one && (values[0] == "0" || values[0] == "1") ? (flag = values[0] == "1", true) : (error = "'" + key + "' takes 0 or 1", false);
    }
    if (key == "shapetype" || key == "shapeplacement")
    {
        int32_t& field = key == "shapetype" ? shape.type : shape.placementMode;
        // Highest accepted number for the key, also used in the message: 20 for the type, 2 for
        // the placement. Both ends of the range are accepted.
        const long long highest = key == "shapetype" ? 20 : 2;
        return one && ParseParticleInt(values[0], n) && n >= 0 && n <= highest ? (field = static_cast<int32_t>(n), true)
                                                                              : (error = "'" + key + "' takes 0 to " + std::to_string(highest), false);
    }
    if (key == "shaperadius" || key == "shapearc")
        return ParseShapeParameter(values, key == "shaperadius" ? shape.radius : shape.arc) || (error = "'" + key + "' takes VALUE [MODE SPREAD]", false);
    // The mesh spawn has no extent: MODE [SPREAD].
    if (key == "shapemeshspawn")
    {
        // Puts a placeholder value in front so that ParseShapeParameter can do the checking: "1"
        // becomes 0 1 0 and "1 0.5" becomes 0 1 0.5.
        std::vector<std::string> withValue{"0"};
        withValue.insert(withValue.end(), values.begin(), values.end());
        if (values.size() == 1)
            withValue.push_back("0");
        // The placeholder overwrites the parameter's value when parsing succeeds, so the real one
        // is saved here and put back afterwards.
        const float kept = shape.m_MeshSpawn.value;
        if (!ParseShapeParameter(withValue, shape.m_MeshSpawn))
            return error = "'shapemeshspawn' takes MODE [SPREAD]", false;
        shape.m_MeshSpawn.value = kept;
        return true;
    }
    if (key == "shapeusemeshcolors")
        return one && (values[0] == "0" || values[0] == "1") ? (shape.m_UseMeshColors = values[0] == "1", true)
                                                           : (error = "'shapeusemeshcolors' takes 0 or 1", false);
    if (key == "shapematerialindex")
    {
        // Emits from that submesh alone; -1 from all of them.
        if (!one || !ParseParticleInt(values[0], n) || n < -1 || n > 0x7fffffff)
            return error = "'shapematerialindex' takes -1 or a submesh index", false;
        // One number drives two fields: 3 sets the flag with index 3, while -1 clears the flag and
        // puts the index back to 0. The upper bound above keeps the index within 32 bits.
        shape.m_UseMeshMaterialIndex = n >= 0;
        shape.m_MeshMaterialIndex = n >= 0 ? static_cast<int32_t>(n) : 0;
        return true;
    }
    struct Scalar
    {
        const char* key;
        float ShapeModule::*field;
    };
    // Pairs each key with a member pointer instead of an address, so the table is built once and
    // applied to whichever shape is passed in.
    static const Scalar kScalars[] = {{"shapeangle", &ShapeModule::angle}, {"shapelength", &ShapeModule::length},
        {"shapethickness", &ShapeModule::radiusThickness}, {"shapedonut", &ShapeModule::donutRadius},
        {"shaperandomdirection", &ShapeModule::randomDirectionAmount}, {"shapesphericaldirection", &ShapeModule::sphericalDirectionAmount},
        {"shaperandomposition", &ShapeModule::randomPositionAmount},
        {"shapenormaloffset", &ShapeModule::m_MeshNormalOffset}};
    for (const Scalar& scalar : kScalars)
        if (key == scalar.key)
            return one && ParseParticleFloat(values[0], shape.*scalar.field) ? true : (error = "'" + key + "' takes a number", false);
    struct Vector
    {
        const char* key;
        Vector3f ShapeModule::*field;
    };
    static const Vector kVectors[] = {{"shapeboxthickness", &ShapeModule::boxThickness}, {"shapeposition", &ShapeModule::m_Position},
        {"shaperotation", &ShapeModule::m_Rotation}, {"shapescale", &ShapeModule::m_Scale}};
    for (const Vector& vector : kVectors)
        if (key == vector.key)
        {
            // All three parts go into f first, so the vector is replaced as a whole or not at all.
            if (values.size() != 3 || !ParseParticleFloat(values[0], f[0]) || !ParseParticleFloat(values[1], f[1]) || !ParseParticleFloat(values[2], f[2]))
                return error = "'" + key + "' takes X Y Z", false;
            shape.*vector.field = Vector3f(f[0], f[1], f[2]);
            return true;
        }
    // No key matched. error is left alone here; ApplyParticleSystemField writes the unknown-field
    // message.
    applied = false;
    return false;
}
}

// Null means the key is not a reference, so a caller can use the result to choose between storing
// an instance ID and applying plain values. The names are string literals and need no freeing.
const char* ParticleShapeReferenceClass(const std::string& key)
{
    if (key == "sheet.sprite")
        return "Sprite";
    if (key == "customspace")
        return "Transform";
    for (const ShapeReferenceLine& line : kShapeReferenceLines)
        if (key == line.key)
            return line.className;
    return nullptr;
}

// The object must already be known to be a ParticleSystem, as the casts are unchecked. A key that
// matches nothing here changes nothing and is not reported.
void SetParticleShapeReference(Object& object, const std::string& key, int32_t instanceID)
{
    // The custom space lives in the system's read-only state, not in its modules, so it is handled
    // before the modules are fetched.
    if (key == "customspace")
    {
        static_cast<ParticleSystem&>(object).GetReadOnlyState().customSimulationSpace = instanceID;
        return;
    }
    ParticleSystemModules& modules = static_cast<ParticleSystem&>(object).GetModules();
    // The texture sheet's sprites are a list: each line adds the next frame,
    // the first taking the place of the module's one empty default frame.
    if (key == "sheet.sprite")
    {
        auto& sprites = modules.m_UVModule.sprites;
        // An instance ID of 0 in a list of one marks the default frame. Starting from that list,
        // lines naming IDs 41 and 42 leave 41 after the first and 41, 42 after the second, so the
        // order of the lines is the order of the frames.
        if (sprites.size() == 1 && sprites[0].sprite.m_InstanceID == 0)
            sprites.clear();
        sprites.push_back(UVModuleSpriteData{PPtr<Object>{instanceID}});
    }
    for (const ShapeReferenceLine& line : kShapeReferenceLines)
        if (key == line.key)
            line.field(modules) = instanceID;
    // Shape, collision and trigger references leave their modules' enabled flags alone; those
    // modules are switched on by lines of their own, such as "shape 1".
    if (key == "lights")
        modules.m_LightsModule.enabled = true;
}

// Adds one sub-emitter per call, so several lines build up a list in the order they are applied.
// The reference is already resolved to instanceID, which is why values starts at TYPE although the
// message starts at REF.
bool AddParticleSubEmitter(Object& object, int32_t instanceID, const std::vector<std::string>& values, std::string& error)
{
    SubEmitterData entry;
    entry.emitter.m_InstanceID = instanceID;
    long long type = 0, properties = 0;
    // The size tests come before each index, so optional values are read only when present. "2 3
    // 0.5" gives type 2, properties 3 and probability 0.5; with "2" alone the properties are 0 and
    // the probability keeps SubEmitterData's default.
    const bool ok = !values.empty() && values.size() <= 3 && ParseParticleInt(values[0], type) && type >= 0 && type <= 4 &&
                    (values.size() < 2 || (ParseParticleInt(values[1], properties) && properties >= 0 && properties <= 31)) &&
                    (values.size() < 3 || (ParseParticleFloat(values[2], entry.emitProbability) && entry.emitProbability >= 0.0f &&
                                           entry.emitProbability <= 1.0f));
    if (!ok)
        return error = "'subemitter' takes REF TYPE (0-4) [PROPERTIES (0-31) [PROBABILITY (0-1)]]", false;
    entry.type = static_cast<int32_t>(type);
    entry.properties = static_cast<int32_t>(properties);
    // The module is touched only after the whole line is accepted, so a refused one neither
    // enables it nor leaves a partial entry.
    SubModule& module = static_cast<ParticleSystem&>(object).GetModules().m_SubModule;
    module.enabled = true;
    module.subEmitters.push_back(entry);
    return true;
}

namespace
{
// The trail module's keys: trails MODE switches it on (0 a trail behind each
// particle, 1 ribbons through them); the rest set its fields.
bool ApplyTrailField(TrailModule& trails, const std::string& key, const std::vector<std::string>& values, std::string& error, bool& known)
{
    // As with the shape handler, a matching key keeps this true even when its values are refused,
    // so the caller stops at this handler's error.
    known = true;
    long long n = 0;
    const bool one = values.size() == 1;
    // lo and hi are inclusive, and the error message is built from them, so changing a row's
    // limits changes its message too.
    struct Int
    {
        const char* key;
        int32_t TrailModule::*field;
        long long lo, hi;
    };
    static const Int kInts[] = {{"trails", &TrailModule::mode, 0, 1}, {"trailtexturemode", &TrailModule::textureMode, 0, 3},
                                {"trailribboncount", &TrailModule::ribbonCount, 1, 1000000}};
    for (const Int& e : kInts)
        if (key == e.key)
        {
            if (!one || !ParseParticleInt(values[0], n) || n < e.lo || n > e.hi)
                return error = "'" + key + "' takes one integer from " + std::to_string(e.lo) + " to " + std::to_string(e.hi), false;
            trails.*e.field = int32_t(n);
            // Only the "trails" key switches the module on, and it does so for either mode:
            // "trails 0" means mode 0, not off. The other integer keys keep whatever state the
            // module has, so they may come before or after it.
            trails.enabled = trails.enabled || key == "trails";
            return true;
        }
    struct Float
    {
        const char* key;
        float TrailModule::*field;
    };
    static const Float kFloats[] = {{"trailratio", &TrailModule::ratio}, {"trailminvertexdistance", &TrailModule::minVertexDistance},
                                    {"trailshadowbias", &TrailModule::shadowBias}};
    // When the parse fails, the right side of the || stores the message and its comma expression
    // yields false, which becomes the result.
    for (const Float& e : kFloats)
        if (key == e.key)
            return (one && ParseParticleFloat(values[0], trails.*e.field)) || (error = "'" + key + "' takes one number", false);
    struct Flag
    {
        const char* key;
        bool TrailModule::*field;
    };
    static const Flag kFlags[] = {{"trailworldspace", &TrailModule::worldSpace}, {"trailsizeaffectswidth", &TrailModule::sizeAffectsWidth},
                                  {"trailsizeaffectslifetime", &TrailModule::sizeAffectsLifetime},
                                  {"trailinheritcolor", &TrailModule::inheritParticleColor},
                                  {"trailattachribbons", &TrailModule::attachRibbonsToTransform},
                                  {"traillighting", &TrailModule::generateLightingData},
                                  {"traildiewithparticles", &TrailModule::dieWithParticles},
                                  {"trailsplitribbons", &TrailModule::splitSubEmitterRibbons}};
    for (const Flag& e : kFlags)
        if (key == e.key)
            return one && (values[0] == "0" || values[0] == "1") ? (trails.*e.field = values[0] == "1", true) : (error = "'" + key + "' takes 0 or 1", false);
    // Both keys use the plain curve form, a constant or a random range, and the curve stays
    // unchanged when the values do not fit.
    if (key == "traillifetime" || key == "trailwidth")
        return ParseParticleCurve(values, key == "traillifetime" ? trails.lifetime : trails.widthOverTrail) ||
               (error = "'" + key + "' takes one or two numbers", false);
    if (key == "trailcolor" || key == "trailcolorlifetime")
        return ParseGradientKeys(values, key == "trailcolor" ? trails.colorOverTrail : trails.colorOverLifetime) ||
               (error = "'" + key + "' takes R G B A R G B A, or MODE then T R G B A per key", false);
    // Tells the caller that the key belongs to some other handler, with error untouched.
    known = false;
    return false;
}
}

namespace
{
// The lights module: lightsratio R, lightsrandom / lightscolor / lightsrange /
// lightsintensity 0 or 1, lightsmax N, lightsrangecurve and
// lightsintensitycurve as curve lines.
bool ApplyLightsField(LightsModule& lights, const std::string& key, const std::vector<std::string>& values, std::string& error, bool& known)
{
    // Nothing in this handler enables the lights module; that happens when the "lights" reference
    // is stored.
    known = true;
    const bool one = values.size() == 1;
    long long n = 0;
    if (key == "lightsratio")
        return (one && ParseParticleFloat(values[0], lights.ratio) && lights.ratio >= 0.0f && lights.ratio <= 1.0f) ||
               (error = "'lightsratio' takes a number from 0 to 1", false);
    // The INT32_MAX bound makes the narrowing cast exact. Zero is accepted as a count.
    if (key == "lightsmax")
        return one && ParseParticleInt(values[0], n) && n >= 0 && n <= INT32_MAX ? (lights.maxLights = int32_t(n), true)
                                                                                : (error = "'lightsmax' takes a count", false);
    struct Flag
    {
        const char* key;
        bool LightsModule::*field;
    };
    static const Flag kFlags[] = {{"lightsrandom", &LightsModule::randomDistribution}, {"lightscolor", &LightsModule::color},
                                  {"lightsrange", &LightsModule::range}, {"lightsintensity", &LightsModule::intensity}};
    for (const Flag& e : kFlags)
        if (key == e.key)
            return one && (values[0] == "0" || values[0] == "1") ? (lights.*e.field = values[0] == "1", true) : (error = "'" + key + "' takes 0 or 1", false);
    // Separate from the "lightsrange" and "lightsintensity" flags above: these two keys fill the
    // curves, the shorter ones only set a bool.
    if (key == "lightsrangecurve" || key == "lightsintensitycurve")
        return ParseParticleCurve(values, key == "lightsrangecurve" ? lights.rangeCurve : lights.intensityCurve) ||
               (error = "'" + key + "' takes one or two numbers", false);
    known = false;
    return false;
}
}

// A null pointer gives false, as dynamic_cast passes null through. A true result is what the
// unchecked casts in the functions taking an Object& depend on.
bool IsParticleSystemObject(Object* object)
{
    return dynamic_cast<ParticleSystem*>(object) != nullptr;
}

// The first handler that claims a key decides the result, and later ones never see it. ro and
// modules are references into the system, so accepted values take effect at once.
bool ApplyParticleSystemField(Object& object, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    ParticleSystem& system = static_cast<ParticleSystem&>(object);
    ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    ParticleSystemModules& modules = system.GetModules();
    const bool one = values.size() == 1;
    float f = 0.0f;
    long long n = 0;
    bool trailKey = false;
    // The return value alone cannot tell a foreign key from a refused value, so trailKey is tested
    // first and the result is passed on only when the key was a trail key.
    const bool trailApplied = ApplyTrailField(modules.m_TrailModule, key, values, error, trailKey);
    if (trailKey)
        return trailApplied;
    bool lightsKey = false;
    const bool lightsApplied = ApplyLightsField(modules.m_LightsModule, key, values, error, lightsKey);
    if (lightsKey)
        return lightsApplied;
    struct Flag
    {
        const char* key;
        bool ParticleSystemReadOnlyState::*field;
    };
    static const Flag kFlags[] = {{"looping", &ParticleSystemReadOnlyState::looping}, {"prewarm", &ParticleSystemReadOnlyState::prewarm},
        {"playonawake", &ParticleSystemReadOnlyState::playOnAwake}, {"autorandomseed", &ParticleSystemReadOnlyState::autoRandomSeed},
        {"userigidbody", &ParticleSystemReadOnlyState::useRigidbodyForVelocity}};
    for (const Flag& flag : kFlags)
        if (key == flag.key)
            return one && (values[0] == "0" || values[0] == "1") ? (ro.*flag.field = values[0] == "1", true) : (error = "'" + key + "' takes 0 or 1", false);
    struct Int
    {
        const char* key;
        int32_t ParticleSystemReadOnlyState::*field;
    };
    // The "simulationspace" number goes into moveWithTransform exactly as written, with no
    // translation between the two names.
    static const Int kInts[] = {{"stopaction", &ParticleSystemReadOnlyState::stopAction}, {"cullingmode", &ParticleSystemReadOnlyState::cullingMode},
        {"ringbuffermode", &ParticleSystemReadOnlyState::ringBufferMode}, {"simulationspace", &ParticleSystemReadOnlyState::moveWithTransform},
        {"scalingmode", &ParticleSystemReadOnlyState::scalingMode}};
    for (const Int& field : kInts)
        if (key == field.key)
            return one && ParseParticleInt(values[0], n) ? (ro.*field.field = static_cast<int32_t>(n), true) : (error = "'" + key + "' takes an integer", false);
    // Parsed as a wider signed number so that the upper half of the unsigned range works too:
    // 4294967295 is accepted and kept exactly.
    if (key == "randomseed")
        return one && ParseParticleInt(values[0], n) && n >= 0 ? (ro.randomSeed = static_cast<uint32_t>(n), true) : (error = "'randomseed' takes a seed", false);
    // Unlike its neighbours, this limit is stored in the initial module and not in the read-only
    // state.
    if (key == "maxparticles")
        return one && ParseParticleInt(values[0], n) && n >= 0 && n <= INT32_MAX
                   ? (modules.m_InitialModule.maxNumParticles = static_cast<int32_t>(n), true)
                   : (error = "'maxparticles' takes a count", false);
    if (key == "duration")
        return one && ParseParticleFloat(values[0], f) ? (ro.lengthInSec = f, true) : (error = "'duration' takes seconds", false);
    if (key == "simulationspeed")
        return one && ParseParticleFloat(values[0], f) ? (ro.simulationSpeed = f, true) : (error = "'simulationspeed' takes a number", false);
    if (key == "ringbufferloop")
        return values.size() == 2 && ParseParticleFloat(values[0], ro.ringBufferLoopStart) && ParseParticleFloat(values[1], ro.ringBufferLoopEnd)
                   ? true
                   : (error = "'ringbufferloop' takes two fractions of the lifetime", false);
    if (key == "randomizerotation")
        return one && ParseParticleFloat(values[0], modules.m_InitialModule.randomizeRotationDirection)
                   ? true
                   : (error = "'randomizerotation' takes a fraction", false);
    if (key == "startcolor")
    {
        // One colour, or a random pick between two (min first).
        float c[8] = {};
        if (values.size() != 4 && values.size() != 8)
            return error = "'startcolor' takes R G B A [R G B A]", false;
        // The colours are collected in c before the gradient is reset, so a bad number leaves the
        // old start colour in place.
        for (size_t i = 0; i < values.size(); ++i)
            if (!ParseParticleFloat(values[i], c[i]))
                return error = "'startcolor' takes R G B A [R G B A]", false;
        MinMaxGradient& colour = modules.m_InitialModule.startColor;
        colour.Reset(values.size() == 4 ? kMinMaxGradientColor : kMinMaxGradientTwoColors);
        // With four values both ends point at the same colour, so minColor and maxColor come out
        // equal; with eight, the second colour starts at c[4].
        const float* max = values.size() == 4 ? c : c + 4;
        colour.minColor = ColorRGBAf(c[0], c[1], c[2], c[3]);
        colour.maxColor = ColorRGBAf(max[0], max[1], max[2], max[3]);
        return true;
    }
    if (key == "colorlifetime")
    {
        // Colour over lifetime, switching the module on: the first colour at
        // birth to the second at death.
        if (!ParseGradientKeys(values, modules.m_ColorModule.gradient))
            return error = "'colorlifetime' takes R G B A R G B A, or MODE then T R G B A per key", false;
        // Enabled only after the gradient is accepted, so a refused line does not switch the
        // module on.
        modules.m_ColorModule.enabled = true;
        return true;
    }
    if (key == "colorspeed")
    {
        // Colour by speed, switching the module on: the speeds of times 0
        // and 1, then the gradient as for 'colorlifetime'.
        const std::vector<std::string> keys(values.begin() + std::min<size_t>(2, values.size()), values.end());
        ColorBySpeedModule& module = modules.m_ColorBySpeedModule;
        // For "0 10 1 0 0 1 0 0 1 1" the range becomes 0 to 10 and the remaining eight values form
        // a gradient from red at speed 0 to blue at speed 10.
        if (values.size() < 2 || !ParseParticleFloat(values[0], module.range.x) || !ParseParticleFloat(values[1], module.range.y) ||
            !ParseGradientKeys(keys, module.gradient))
            return error = "'colorspeed' takes MIN MAX, then R G B A R G B A or MODE then T R G B A per key", false;
        module.range.Clamp();
        module.enabled = true;
        return true;
    }
    if (key == "emission")
        return one && (values[0] == "0" || values[0] == "1") ? (modules.m_EmissionModule.enabled = values[0] == "1", true) : (error = "'emission' takes 0 or 1", false);
    struct Curve
    {
        const char* key;
        MinMaxCurve* curve;
    };
    // Holds addresses inside this particular system, so it is rebuilt on each call and must not be
    // made static like the member-pointer tables above.
    const Curve curves[] = {{"startdelay", &ro.startDelay}, {"startlifetime", &modules.m_InitialModule.startLifetime},
        {"startspeed", &modules.m_InitialModule.startSpeed}, {"startsize", &modules.m_InitialModule.startSize},
        {"startrotation", &modules.m_InitialModule.startRotation},
        {"gravitymodifier", &modules.m_InitialModule.gravityModifier}, {"rate", &modules.m_EmissionModule.rateOverTime},
        {"ratedistance", &modules.m_EmissionModule.rateOverDistance}};
    for (const Curve& c : curves)
        if (key == c.key)
            return ParseParticleCurve(values, *c.curve) || (error = "'" + key + "' takes one or two numbers", false);
    if (key == "burst")
    {
        // Filled in locally and appended only when the whole line is valid. Repeated "burst" lines
        // therefore add up instead of replacing one another.
        ParticleSystemEmissionBurst burst;
        float count = 0.0f;
        if ((values.size() != 2 && values.size() != 5) || !ParseParticleFloat(values[0], burst.time) || !ParseParticleFloat(values[1], count))
            return error = "'burst' takes TIME COUNT [CYCLES INTERVAL PROBABILITY]", false;
        // The count is kept as a curve, so the plain number becomes a constant one.
        burst.countCurve.Reset(kMinMaxCurveConstant, count);
        // The short form leaves cycle count, interval and probability at the defaults of
        // ParticleSystemEmissionBurst. In the long form "1 30 3 0.5 1" means time 1, count 30, 3
        // cycles, interval 0.5 and probability 1.
        if (values.size() == 5)
        {
            if (!ParseParticleInt(values[2], n) || n < 0 || n > INT32_MAX || !ParseParticleFloat(values[3], burst.repeatInterval) ||
                !ParseParticleFloat(values[4], burst.probability))
                return error = "'burst' takes TIME COUNT [CYCLES INTERVAL PROBABILITY]", false;
            burst.cycleCount = static_cast<int32_t>(n);
        }
        modules.m_EmissionModule.bursts.push_back(burst);
        return true;
    }
    bool motion = false;
    // The condition is motion, not ok: the call in the initializer sets it first, and ok is
    // returned only when the key belonged to a motion module.
    if (const bool ok = ApplyParticleMotionField(modules, key, values, error, motion); motion)
        return ok;
    bool applied = false;
    const bool ok = ApplyShapeField(modules.m_ShapeModule, key, values, error, applied);
    if (applied)
        return ok;
    // Reached only when no handler claimed the key. The shape reference keys such as "shapemesh"
    // are in none of the tables used here, since they go through SetParticleShapeReference.
    return error = "unknown particle system field '" + key + "'", false;
}

// The renderer's counterpart of IsParticleSystemObject, again false for null; the two renderer
// functions below cast without checking.
bool IsParticleSystemRendererObject(Object* object)
{
    return dynamic_cast<ParticleSystemRenderer*>(object) != nullptr;
}

// Slot and ID are handed to SetMesh as given, with no range check on this side.
void SetParticleSystemRendererMesh(Object& object, int slot, int32_t meshInstanceID)
{
    static_cast<ParticleSystemRenderer&>(object).SetMesh(slot, meshInstanceID);
}

bool ApplyParticleSystemRendererField(Object& object, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    ParticleRendererData& d = static_cast<ParticleSystemRenderer&>(object).GetData();
    // Has no member pointer, because the four target fields differ in width; the chain of ifs
    // below picks the field instead.
    struct Int
    {
        const char* key;
        long long lo, hi;
    };
    static const Int kInts[] = {{"rendermode", 0, 5}, {"sortmode", 0, 3}, {"alignment", 0, 4}, {"allowroll", 0, 1}};
    for (const Int& e : kInts)
    {
        if (key != e.key)
            continue;
        long long n = 0;
        if (values.size() != 1 || !ParseParticleInt(values[0], n) || n < e.lo || n > e.hi)
            return error = "'" + key + "' takes one integer from " + std::to_string(e.lo) + " to " + std::to_string(e.hi), false;
        // The final else stands for "allowroll", so a new row in kInts also needs a branch of its
        // own or its number would land in m_AllowRoll. The row limits are small enough that none
        // of the narrowing casts loses anything.
        if (key == "rendermode")
            d.m_RenderMode = uint16_t(n);
        else if (key == "sortmode")
            d.m_SortMode = uint16_t(n);
        else if (key == "alignment")
            d.m_RenderAlignment = int32_t(n);
        else
            d.m_AllowRoll = uint8_t(n);
        return true;
    }
    struct Float
    {
        const char* key;
        float ParticleRendererData::*field;
    };
    static const Float kFloats[] = {{"minsize", &ParticleRendererData::m_MinParticleSize}, {"maxsize", &ParticleRendererData::m_MaxParticleSize},
                                    {"normaldirection", &ParticleRendererData::m_NormalDirection},
                                    {"shadowbias", &ParticleRendererData::m_ShadowBias},
                                    {"velocityscale", &ParticleRendererData::m_VelocityScale},
                                    {"lengthscale", &ParticleRendererData::m_LengthScale},
                                    {"cameravelocityscale", &ParticleRendererData::m_CameraVelocityScale}};
    // These numbers have no range check; a line fails only on the wrong count or on text that is
    // not a number.
    for (const Float& e : kFloats)
    {
        if (key != e.key)
            continue;
        if (values.size() != 1 || !ParseParticleFloat(values[0], d.*e.field))
            return error = "'" + key + "' takes one number", false;
        return true;
    }
    if (key == "customstreams")
    {
        // The custom vertex stream ids in order; the list turns custom
        // streams on.
        std::vector<uint8_t> ids;
        // All the ids are checked before the renderer is touched, so one bad id leaves the current
        // streams as they were. The bound of 44 also makes the cast to a byte exact.
        for (const std::string& v : values)
        {
            long long n = 0;
            if (!ParseParticleInt(v, n) || n < 0 || n > 44)
                return error = "'customstreams' takes stream ids from 0 to 44", false;
            ids.push_back(uint8_t(n));
        }
        // The empty test comes first, so SetCustomStreams gets at least one id. It can still
        // refuse the list, and the flag below is set only when it accepts.
        if (ids.empty() || !d.SetCustomStreams(ids.data(), ids.size()))
            return error = "'customstreams' takes 1 to 45 stream ids", false;
        d.m_UseCustomVertexStreams = 1;
        return true;
    }
    if (key == "pivot")
    {
        if (values.size() != 3 || !ParseParticleFloat(values[0], d.m_Pivot.x) || !ParseParticleFloat(values[1], d.m_Pivot.y) || !ParseParticleFloat(values[2], d.m_Pivot.z))
            return error = "'pivot' takes three numbers", false;
        return true;
    }
    // Unlike ApplyParticleSystemField, an unknown key returns false here without writing a
    // message, so error still holds whatever the caller put there.
    return false;
}

// Only forwards to the runtime's registration; it takes no object and changes none of the fields
// handled above.
void StartParticleSystemAnimationBinding()
{
    RegisterParticleSystemPropertyBindingForClipBuild();
}
