/*
 * Turns key and value strings into writes on lights and render settings. ApplyLightingField finds
 * the object's kind with dynamic_cast and hands the strings to that kind's helper, which matches
 * the key, parses the values into locals and writes the object only once they hold. False covers
 * an unknown key, a wrong value count and a malformed or out-of-range value alike. References to a
 * sun or skybox go through SetRenderSettingsReference, because they need a second object and not
 * text.
 */
#include "tools/databuilder/LightingFields.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/MaterialLifecycle.h"

namespace
{
// Takes exactly count values, each of which strtof must consume to its last character, so "1.5x"
// and an empty string fail. A failure part way leaves the earlier entries of out written, so
// callers pass a scratch array and copy from it on success.
bool LightingParseFloats(const std::vector<std::string>& values, float* out, size_t count)
{
    if (values.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(values[i].c_str(), &end);
        if (end == values[i].c_str() || *end != '\0')
            return false;
    }
    return true;
}

bool LightingParseInt(const std::string& text, long long& out)
{
    char* end = nullptr;
    // Base 10 keeps "0x10" out: the parse stops at the x, which is not the end of the string.
    out = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0';
}

    // Light: enabled 0/1, type T (0 spot, 1 directional, 2 point), color R G
// B A, intensity, range, spotangle, rendermode M, cullingmask BITS, shadows
// S (0 none, 1 hard, 2 soft), shadowstrength, shadowbias, drawhalo 0/1.
bool ApplyLightField(Light& light, const std::string& key, const std::vector<std::string>& values)
{
    float f[4] = {};
    long long n = 0;
    SharedLightData& d = light.GetWritableLightData();
    // In these returns the comma operator runs the write first and then yields true, so a matched
    // key ends the function with its field set.
    if (key == "enabled" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
        return light.SetEnabledFlagFromData(values[0] == "1"), true;
    if (key == "color" && values.size() == 4 && LightingParseFloats(values, f, 4))
        return d.m_Color = ColorRGBAf(f[0], f[1], f[2], f[3]), true;
    if (key == "drawhalo" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
        return d.m_DrawHalo = values[0] == "1", true;
    // The keys left take one value. A color with three numbers, or with four of which one is
    // malformed, also ends here, since its own test fell through.
    if (values.size() != 1)
        return false;
    if (key == "type" && LightingParseInt(values[0], n) && n >= 0 && n <= 4)
        return d.m_Type = static_cast<int32_t>(n), true;
    if (key == "rendermode" && LightingParseInt(values[0], n) && n >= 0 && n <= 2)
        return d.m_RenderMode = static_cast<int32_t>(n), true;
    if (key == "shadows" && LightingParseInt(values[0], n) && n >= 0 && n <= 2)
        return d.m_Shadows.m_Type = static_cast<int32_t>(n), true;
    // The cast keeps the low 32 bits, so "-1" gives 4294967295, a mask with each bit set.
    if (key == "cullingmask" && LightingParseInt(values[0], n))
        return d.m_CullingMask.m_Bits = static_cast<uint32_t>(n), true;
    // An integer key whose value failed its range check reaches this point too: shadows 7 parses
    // as 7.0, matches none of the names below and comes back false.
    if (!LightingParseFloats(values, f, 1))
        return false;
    if (key == "intensity")
        return d.m_Intensity = f[0], true;
    if (key == "range")
        return d.m_Range = f[0], true;
    if (key == "shadowstrength")
        return d.m_Shadows.m_Strength = f[0], true;
    if (key == "shadowbias")
        return d.m_Shadows.m_Bias = f[0], true;
    if (key == "spotangle")
        return d.m_SpotAngle = f[0], true;
    if (key == "bounceintensity")
        return d.m_BounceIntensity = f[0], true;
    return false;
}

// RenderSettings: fog 0/1, fogmode M, fogcolor R G B A, fogdensity,
// fogstart, fogend, ambientmode M, ambientsky/ambientequator/ambientground
// R G B A, ambientintensity, halostrength, flarestrength.
bool ApplyRenderSettingsField(RenderSettings& settings, const std::string& key, const std::vector<std::string>& values)
{
    float f[4] = {};
    long long n = 0;
    struct ColorField { const char* key; ColorRGBAf* field; } colors[] = {
        {"fogcolor", &settings.m_FogColor}, {"ambientsky", &settings.m_AmbientSkyColor},
        {"ambientequator", &settings.m_AmbientEquatorColor}, {"ambientground", &settings.m_AmbientGroundColor}};
    // A matching key decides the result here: the && chain writes the colour only after four
    // numbers parsed, and otherwise returns false without trying other keys.
    for (const ColorField& c : colors)
        if (key == c.key)
            return values.size() == 4 && LightingParseFloats(values, f, 4) && (*c.field = ColorRGBAf(f[0], f[1], f[2], f[3]), true);
    if (values.size() != 1)
        return false;
    if (key == "fog" && (values[0] == "0" || values[0] == "1"))
        return settings.m_Fog = values[0] == "1", true;
    // Modes start at 1, so fogmode 0 is refused, while ambientmode below does accept 0.
    if (key == "fogmode" && LightingParseInt(values[0], n) && n >= 1 && n <= 3)
        return settings.m_FogMode = static_cast<int32_t>(n), true;
    if (key == "ambientmode" && LightingParseInt(values[0], n) && n >= 0 && n <= 4)
        return settings.m_AmbientMode = static_cast<int32_t>(n), true;
    struct FloatField { const char* key; float* field; } floats[] = {
        {"fogdensity", &settings.m_FogDensity}, {"fogstart", &settings.m_LinearFogStart}, {"fogend", &settings.m_LinearFogEnd},
        {"ambientintensity", &settings.m_AmbientIntensity}, {"halostrength", &settings.m_HaloStrength},
        {"flarestrength", &settings.m_FlareStrength}};
    for (const FloatField& ff : floats)
        if (key == ff.key)
            return LightingParseFloats(values, f, 1) && (*ff.field = f[0], true);
    return false;
}

} // namespace

bool IsLightingObject(Object& object) { return dynamic_cast<Light*>(&object) != nullptr || dynamic_cast<RenderSettings*>(&object) != nullptr; }

bool ApplyLightingField(Object& object, const std::string& key, const std::vector<std::string>& values)
{
    if (Light* light = dynamic_cast<Light*>(&object))
        return ApplyLightField(*light, key, values);
    if (RenderSettings* settings = dynamic_cast<RenderSettings*>(&object))
        return ApplyRenderSettingsField(*settings, key, values);
    return false;
}

bool IsRenderSettingsObject(Object& object) { return dynamic_cast<RenderSettings*>(&object) != nullptr; }

bool SetRenderSettingsReference(Object& settings, const std::string& key, Object& target)
{
    RenderSettings* s = dynamic_cast<RenderSettings*>(&settings);
    if (s == nullptr)
        return false;
    // The link is stored as the target's instance ID, not a pointer, and only after the kind
    // check, so a refused target leaves the earlier reference in place.
    if (key == "sun")
        return dynamic_cast<Light*>(&target) != nullptr && (s->m_Sun.m_InstanceID = target.GetInstanceID(), true);
    if (key == "skybox")
        return IsMaterialObject(target) && (s->m_SkyboxMaterial.m_InstanceID = target.GetInstanceID(), true);
    return false;
}

void RegisterLightingClasses()
{
    RegisterLightClass();
    RegisterRenderSettingsClass();
}
