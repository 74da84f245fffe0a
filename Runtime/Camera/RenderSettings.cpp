/*
 * Pushes the active scene's fog, ambient, halo and default reflection values into global shader
 * state and keeps the settings serializable. The main path is ApplyToShaderState: it runs after a
 * load and on an active-scene change, recomputes the effective ambient probe, writes the globals,
 * then updates s_DefaultReflection and tells the hook. Transfer reads and writes the stored form
 * and converts older data step by step, so its field names and the order of its upgrades matter.
 * The finder, hook and class-step pointers let other code plug in, and each may be null. Class
 * start-up creates the light manager before the scene callback is registered, and clean-up takes
 * these down in reverse.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Camera/CubeFaceProjection.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
MainDirectionalLightFinder s_MainDirectionalLightFinder = nullptr;
// Outlives any single settings object: it keeps the values of the last ApplyToShaderState that ran
// to the end, even after those settings are gone.
DefaultReflectionState s_DefaultReflection;
DefaultReflectionChangedHook s_DefaultReflectionChangedHook = nullptr;

// Turns an instance ID into a typed pointer. ID 0 means no object, and an object of another type
// also gives null through the dynamic_cast, so callers need only one null test.
template<class T>
T* RenderSettingsResolve(int32_t instanceID)
{
    return instanceID == 0 ? nullptr : dynamic_cast<T*>(Object::IDToPointer(instanceID));
}

// Colour space 1 is linear and 0 is gamma throughout this code.
bool RenderSettingsLinear() { return GetActiveColorSpace() == 1; }

// Converts whatever the active colour space is; alpha is not a colour channel and passes
// unchanged. Use RenderSettingsInLinearSpace when the value should stay as authored in gamma
// space.
ColorRGBAf RenderSettingsLinearized(const ColorRGBAf& c)
{
    return ColorRGBAf(LightGammaToLinear(c.r), LightGammaToLinear(c.g), LightGammaToLinear(c.b), c.a);
}
ColorRGBAf RenderSettingsInLinearSpace(const ColorRGBAf& c) { return RenderSettingsLinear() ? RenderSettingsLinearized(c) : c; }

void RenderSettingsSetGlobalVector(const char* name, const ColorRGBAf& c) { RenderSettingsWriteGlobalVector(name, c.r, c.g, c.b, c.a); }

void RenderSettingsSetGlobalTexture(const char* name, Texture* texture)
{
    // A null texture is written as ID 0 with the 2D dimension, so the global is overwritten and
    // does not keep the previous texture.
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID(false)) : 0;
    RenderSettingsWriteGlobalTexture(name, id, texture != nullptr ? texture->GetDimension() : kTexDim2D);
}

Texture2D* RenderSettingsSoftCookie()
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // The entry is looked up first, so a missing resource ends in null here and GetResource is
    // never asked for it. Callers store ID 0 in that case.
    if (resources.FindEntry(TypeOf<Texture2D>(), "Soft.psd") == nullptr)
        return nullptr;
    return dynamic_cast<Texture2D*>(resources.GetResource(TypeOf<Texture2D>(), "Soft.psd"));
}

// The two scene arguments are ignored: the settings are looked up at call time, so the manager
// context decides whose values are applied.
void OnActiveSceneChangedApplyRenderSettings(int, int)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplyToShaderState();
}
} // namespace

template<class TransferFunction>
void RenderSettingsProbeField::Transfer(TransferFunction& transfer)
{
    // Nine coefficients for each of three colour channels. The names are part of the stored
    // format, including the space that pads one-digit indices, so "sh[ 0]" must not become
    // "sh[0]".
    static const char* const kNames[27] = {
        "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
        "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
        "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < 27; ++i)
        transfer.Transfer(probe.sh[i], kNames[i]);
}
ZERUZ_INSTANTIATE_TRANSFER(RenderSettingsProbeField)

RenderSettings::RenderSettings(MemLabelId label) : LevelGameManager(label) { m_AmbientProbe.SetZero(); }

RenderSettings::~RenderSettings() = default;

// Restores the defaults but leaves the skybox material, the sun, the ambient probe and the
// generated skybox reflection as they were. Nothing is pushed to the shaders here; that takes a
// later ApplyToShaderState.
void RenderSettings::Reset()
{
    LevelGameManager::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
    m_UseRadianceAmbientProbe = false;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    Texture2D* soft = RenderSettingsSoftCookie();
    // ID 0 when the built-in cookie is not found; ApplyToShaderState tries again later.
    m_SpotCookie.m_InstanceID = soft != nullptr ? soft->GetInstanceID() : 0;
    m_HaloTexture.m_InstanceID = 0;
    m_ReflectionIntensity = 1.0f;
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection.m_InstanceID = 0;
}

// Rounds to the nearer power of two, then clamps to 16..2048. For 90, p ends at 128 and half is
// 64: the distances are 26 and 38, so 64 wins. For 96 both distances are 32, and the strict
// comparison sends the tie up to 128.
int32_t ClampDefaultReflectionResolution(int32_t resolution)
{
    const uint32_t r = static_cast<uint32_t>(resolution);
    // The second condition stops the shift at the top bit. Without it, a negative input, which is
    // above 2^31 as unsigned, would shift p to 0 and loop forever.
    uint32_t p = 1;
    while (p < r && p < (1u << 31))
        p <<= 1;
    const uint32_t half = p / 2;
    // Unsigned: a resolution of 0 or below wraps and takes the larger side.
    const uint32_t chosen = (r - half < p - r) ? half : p;
    return static_cast<int32_t>(std::clamp<uint32_t>(chosen, 16u, 2048u));
}

// Brings loaded or edited values into the ranges the rest of the code expects, for example 1 to 5
// reflection bounces.
void RenderSettings::CheckConsistency()
{
    LevelGameManager::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = ClampDefaultReflectionResolution(m_DefaultReflectionResolution);
    // Keeps the fog range from being empty or reversed: start 50 with end 20 gives end 50.01. At
    // very large starts the 0.01 is lost in float rounding, so ApplyFog still guards its division.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AwakeFromLoad(int awakeMode)
{
    LevelGameManager::AwakeFromLoad(awakeMode);
    // Only awake mode 0 applies the settings, and only for the active scene's object; settings
    // loaded for another scene wait for the active-scene callback.
    if (awakeMode == 0 && GetRenderSettings() == this)
        ApplyToShaderState();
}

// Rebuilds m_EffectiveAmbientProbe from the mode, colours and stored probe. The result is not
// serialized, so it must be recomputed after any of those inputs change. Mode 0 scales the stored
// probe when a skybox exists, mode 4 copies it, mode 3 is one flat colour, and the remaining modes
// blend sky, equator and ground.
void RenderSettings::ComputeEffectiveAmbientProbe()
{
    SphericalHarmonicsL2& out = m_EffectiveAmbientProbe;
    // Resolves the object instead of testing the ID, so an ID whose object no longer exists counts
    // as no skybox.
    const bool hasSkybox = RenderSettingsResolve<Object>(m_SkyboxMaterial.m_InstanceID) != nullptr;
    if (m_AmbientMode == 0 && hasSkybox)
    {
        out.SetZero();
        // The intensity is held as a gamma value, so it is converted before it scales the probe.
        // AddWeighted accumulates, hence the SetZero before it.
        out.AddWeighted(m_AmbientProbe, LightGammaToLinear(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == 4)
    {
        out = m_AmbientProbe;
        return;
    }
    // These colours are converted in either colour space, unlike the shader globals, which are
    // converted only when linear is active.
    const ColorRGBAf sky = RenderSettingsLinearized(m_AmbientSkyColor);
    const ColorRGBAf equator = RenderSettingsLinearized(m_AmbientEquatorColor);
    const ColorRGBAf ground = RenderSettingsLinearized(m_AmbientGroundColor);
    out.SetZero();
    // Mode 0 reaches this point only without a skybox and then falls back to the flat sky colour.
    if (m_AmbientMode == 3 || m_AmbientMode == 0)
    {
        out.AddAmbient(sky);
        return;
    }
    if (m_UseRadianceAmbientProbe)
    {
        // The equator colour fills all directions, and the lights from above and below add only
        // the difference to sky and ground. These differences can be negative: a ground darker
        // than the equator takes light away from below.
        out.AddAmbient(equator);
        out.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, sky.a - equator.a));
        out.AddDirectionalLight(Vector3f(0, -1, 0),
                                ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, ground.a - equator.a));
        return;
    }
    // Six 2x2 faces (+X, -X, +Y, -Y, +Z, -Z) of the trilight colours, clamped.
    const ColorRGBAf* faceColors[6] = {&equator, &equator, &sky, &ground, &equator, &equator};
    // Each face adds its share to out, so out must be zero before the first face and all six must
    // run.
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf& c = *faceColors[face];
        // Clamping comes first because a colour above 1 would not fit in a byte; 0.5 becomes 127.5
        // and rounds to 128.
        auto toByte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        uint8_t pixels[16];
        for (int p = 0; p < 4; ++p)
        {
            // Alpha comes first in each pixel, so the byte order here and the format given to
            // ImageReference must change together.
            pixels[p * 4 + 0] = toByte(c.a);
            pixels[p * 4 + 1] = toByte(c.r);
            pixels[p * 4 + 2] = toByte(c.g);
            pixels[p * 4 + 3] = toByte(c.b);
        }
        ImageReference image(2, 2, 8, static_cast<TextureFormat>(5), pixels);
        Vector3f u, v, d;
        GetCubeFaceBasis(face, u, v, d);
        ProjectCubeFaceToSH(out, image, face, u, v, d, false);
    }
}

// Writes the globals without testing which settings are active, so call it on the active ones.
// With fog off the mode is 0 and the far start and end, zero density and zero params replace
// whatever was set before.
void RenderSettings::ApplyFog()
{
    const int mode = m_Fog ? m_FogMode : 0;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    ColorRGBAf params(0, 0, 0, 0);
    if (mode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        params = ColorRGBAf(density * 1.2011224f, density * 1.442695f, 0.0f, 0.0f);
        if (mode == 1)
        {
            const float diff = end - start;
            // A near-zero range gives inv 0 instead of a division by zero, and both linear terms
            // become 0.
            const float inv = std::fabs(diff) > 0.0001f ? 1.0f / diff : 0.0f;
            // The two terms form the line distance * b + a, which is 1 at the start and 0 at the
            // end. With start 0 and end 300, b is -1/300 and a is 1, so distance 150 gives 0.5.
            params.b = -inv;
            params.a = end * inv;
        }
    }
    RenderSettingsSetGlobalVector("zeruz_FogStart", ColorRGBAf(start, start, start, start));
    RenderSettingsSetGlobalVector("zeruz_FogEnd", ColorRGBAf(end, end, end, end));
    RenderSettingsSetGlobalVector("zeruz_FogDensity", ColorRGBAf(density, density, density, density));
    RenderSettingsSetGlobalVector("zeruz_FogParams", params);
    RenderSettingsSetGlobalVector("zeruz_FogColor", RenderSettingsInLinearSpace(m_FogColor));

    // The keywords get the same effective mode as the values above, so switching fog off also
    // resets them to mode 0.
    RenderSettingsSetFogKeywords(mode);
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::ApplyAmbientToDevice()
{
    const ColorRGBAf sky = RenderSettingsInLinearSpace(m_AmbientSkyColor);
    RenderSettingsSetGlobalVector("glstate_lightmodel_ambient", ColorRGBAf(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f));
    RenderSettingsSetGlobalVector("zeruz_AmbientSky", sky);
    RenderSettingsSetGlobalVector("zeruz_AmbientEquator", RenderSettingsInLinearSpace(m_AmbientEquatorColor));
    RenderSettingsSetGlobalVector("zeruz_AmbientGround", RenderSettingsInLinearSpace(m_AmbientGroundColor));
    // Written without conversion because ApplyToShaderState already computes it in the active
    // colour space. Run that first, or this sends the earlier value.
    RenderSettingsSetGlobalVector("zeruz_IndirectSpecColor", m_IndirectSpecularColor);
    RenderSettingsSetGlobalVector("zeruz_ShadowColor", RenderSettingsInLinearSpace(m_SubtractiveShadowColor));
}

void RenderSettings::ApplyToShaderState()
{
    // Settings of a scene that is not active must not overwrite the shared globals.
    if (GetRenderSettings() != this)
        return;
    RenderSettingsSetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    RenderSettingsSetGlobalTexture("_LightTexture0", GetWhiteTexture());
    RenderSettingsSetGlobalTexture("_ShadowMapTexture", GetWhiteTexture());
    RenderSettingsWriteGlobalFloat("_LightAsQuad", 0.0f);
    RenderSettingsSetGlobalVector("_LightPos", ColorRGBAf(0, 0, 0, 1));
    RenderSettingsSetGlobalVector("_LightDir", ColorRGBAf(0, 0, 1, 0));
    RenderSettingsSetGlobalVector("_LightColor", ColorRGBAf(0, 0, 0, 0));
    RenderSettingsSetGlobalVector("zeruz_Lightmap_HDR", ColorRGBAf(0, 0, 0, 0));
    RenderSettingsSetGlobalVector("zeruz_DynamicLightmap_HDR", ColorRGBAf(0, 0, 0, 0));

    // Replaces a cookie that does not resolve to a 2D texture. This changes the serialized member
    // itself, so a later save stores the replacement's ID.
    if (RenderSettingsResolve<Texture2D>(m_SpotCookie.m_InstanceID) == nullptr)
    {
        Texture2D* soft = RenderSettingsSoftCookie();
        m_SpotCookie.m_InstanceID = soft != nullptr ? soft->GetInstanceID() : 0;
    }
    ComputeEffectiveAmbientProbe();
    ApplyFog();
    Texture2D* halo = RenderSettingsResolve<Texture2D>(m_HaloTexture.m_InstanceID);
    RenderSettingsSetGlobalTexture("_HaloFalloff", halo != nullptr ? halo : GetHaloTexture());

    if (LightManager* lights = GetLightManager())
        for (Light* light : lights->GetLights())
        {
            light->SetupHalo();
            light->SetupFlare();
        }

    // Mode 0 takes the generated skybox reflection and any other mode the custom one. The ID is
    // passed on unresolved and may be 0. The state is filled before the hook runs, so a hook that
    // calls GetDefaultReflection sees the new values.
    s_DefaultReflection.cubemapInstanceID =
        m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.m_InstanceID : m_CustomReflection.m_InstanceID;
    s_DefaultReflection.intensity = m_ReflectionIntensity;
    if (s_DefaultReflectionChangedHook != nullptr)
        s_DefaultReflectionChangedHook(s_DefaultReflection.cubemapInstanceID, s_DefaultReflection.intensity);

    if (RenderSettingsResolve<Object>(m_SkyboxMaterial.m_InstanceID) == nullptr)
        m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
    else
    {
        // Indices 0, 9 and 18 are the first coefficients of the red, green and blue groups of
        // nine. They come from the stored probe, not the effective one, so ambient mode and
        // intensity do not affect this colour.
        float c[3] = {m_AmbientProbe.sh[0] * m_ReflectionIntensity, m_AmbientProbe.sh[9] * m_ReflectionIntensity,
                      m_AmbientProbe.sh[18] * m_ReflectionIntensity};
        // The products are linear; in gamma space they are converted so that the member matches
        // the active space.
        if (GetActiveColorSpace() == 0)
            for (float& v : c)
                v = LightLinearToGamma(v);
        m_IndirectSpecularColor = ColorRGBAf(c[0], c[1], c[2], m_ReflectionIntensity);
    }
}

Texture* RenderSettings::GetSpotCookie() const { return RenderSettingsResolve<Texture>(m_SpotCookie.m_InstanceID); }

// An assigned sun that resolves wins over the finder, and the scene filter matters only for the
// finder. The result is null when neither gives a light.
Light* RenderSettings::GetSun(uint64_t sceneFilter) const
{
    if (Light* sun = RenderSettingsResolve<Light>(m_Sun.m_InstanceID))
        return sun;
    return s_MainDirectionalLightFinder != nullptr ? s_MainDirectionalLightFinder(sceneFilter) : nullptr;
}

void SetMainDirectionalLightFinder(MainDirectionalLightFinder finder) { s_MainDirectionalLightFinder = finder; }

// Refers to the live state, so the values change with the next apply; copy them to compare old and
// new.
const DefaultReflectionState& GetDefaultReflection() { return s_DefaultReflection; }
// Installing a hook does not call it. Whoever installs one late reads the current values from
// GetDefaultReflection.
void SetDefaultReflectionChangedHook(DefaultReflectionChangedHook hook) { s_DefaultReflectionChangedHook = hook; }

namespace
{
// Relaxed order is enough for a bare count, but seeing a change here does not make the other
// thread's other writes visible. Each +1 needs its matching -1, or the count never returns to 0.
std::atomic<int> s_ReflectionProbeRendersInProgress{0};
}

void ChangeReflectionProbeRendersInProgress(int delta)
{
    s_ReflectionProbeRendersInProgress.fetch_add(delta, std::memory_order_relaxed);
}

int GetReflectionProbeRendersInProgress()
{
    return s_ReflectionProbeRendersInProgress.load(std::memory_order_relaxed);
}

void GetSkyLightValues(const RenderSettings& settings, uint64_t sceneFilter, ColorRGBAf& color, Vector3f& direction)
{
    Light* sun = settings.GetSun(sceneFilter);
    if (sun == nullptr)
    {
        color = ColorRGBAf(0, 0, 0, 0);
        direction = Vector3f(0, 0, -1);
        return;
    }
    // Must come before the light data is read, since the colour and matrix below are taken from
    // it.
    sun->EnsureUpToDate();
    const SharedLightData& d = sun->GetLightData();
    color = d.m_FinalColor;
    const Vector3f forward = d.m_LocalToWorld.GetAxisZ();
    // Points towards the light: a sun shining straight down, with forward (0, -1, 0), gives (0, 1,
    // 0).
    direction = Vector3f(-forward.x, -forward.y, -forward.z);
}

// The result is the fog share: 0 at distance 0 and close to 1 far away. Density 0.01 at distance
// 100 gives x = 1 and about 0.632.
float FogFactorExp2(float density, float distance)
{
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}

// One function serves both reading and writing. Names, order and Align calls define the stored
// layout, so changing them calls for a new version and an upgrade step below.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(9);
    // Passes the colour through a field struct and copies it back, so a read reaches the member
    // and a write leaves it with the same values.
    auto color = [&transfer](ColorRGBAf& c, const char* name) {
        CameraColorField f{c.r, c.g, c.b, c.a};
        transfer.Transfer(f, name);
        c = ColorRGBAf(f.r, f.g, f.b, f.a);
    };
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    color(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    color(m_AmbientSkyColor, "m_AmbientSkyColor");
    color(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    color(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    color(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    // The member is declared as a pointer to Object; the type string records the more specific
    // type in the stored data.
    transfer.TransferWithTypeString(m_SkyboxMaterial, "m_SkyboxMaterial", "PPtr<Material>");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.TransferWithTypeString(m_HaloTexture, "m_HaloTexture", "PPtr<Texture2D>");
    transfer.TransferWithTypeString(m_SpotCookie, "m_SpotCookie", "PPtr<Texture2D>");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.TransferWithTypeString(m_CustomReflection, "m_CustomReflection", "PPtr<Cubemap>");
    RenderSettingsProbeField probe{m_AmbientProbe};
    transfer.Transfer(probe, "m_AmbientProbe");
    m_AmbientProbe = probe.probe;
    transfer.TransferWithTypeString(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", "PPtr<Cubemap>");
    transfer.TransferWithTypeString(m_Sun, "m_Sun", "PPtr<Light>");
    color(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    transfer.Transfer(m_UseRadianceAmbientProbe, "m_UseRadianceAmbientProbe");

    // Current data stops here. The steps below run from the oldest version to the newest and build
    // on each other, so data of version 1 passes through all of them.
    if (!transfer.IsVersionSmallerOrEqual(8))
        return;
    // The oldest data has a single ambient colour: it fills all three members and selects the flat
    // mode.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        ColorRGBAf ambient = m_AmbientSkyColor;
        color(ambient, "m_AmbientLight");
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
        m_AmbientMode = 3;
    }
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == 3)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Must run before the version 6 step, which multiplies the colours by the intensity
        // converted here.
        if (m_AmbientMode != 1 && GetActiveColorSpace() == 1)
            m_AmbientIntensity = LightLinearToGamma(m_AmbientIntensity);
        m_ReflectionIntensity = LightLinearToGamma(m_ReflectionIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        // Bakes the intensity into the colours, alpha included: a sky red of 0.4 with intensity
        // 0.5 becomes 0.2. The intensity itself is kept, as mode 0 still scales the probe by it.
        const float i = m_AmbientIntensity;
        for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
            *c = ColorRGBAf(c->r * i, c->g * i, c->b * i, c->a * i);
    }
    if (transfer.IsVersionSmallerOrEqual(7))
        color(m_SubtractiveShadowColor, "m_MixedShadowColor");
    m_UseRadianceAmbientProbe = false;
}
RuntimeTypeRecord RenderSettings::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(RenderSettings)

RenderSettings* GetRenderSettings() { return dynamic_cast<RenderSettings*>(GetManagerPtrFromContext(kRenderSettings)); }

// Without settings the global keeps its last value.
void RenderSettingsWriteAmbient()
{
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return;
    RenderSettingsSetGlobalVector("zeruz_Ambient", RenderSettingsInLinearSpace(settings->GetAmbientSkyColor()));
}

namespace
{
void (*s_RenderSettingsStartUpStep)() = nullptr;
void (*s_RenderSettingsCleanUpStep)() = nullptr;
}

// Both pointers are replaced together. The start-up step runs only if it is set before the class
// is initialized.
void SetRenderSettingsClassSteps(void (*startUp)(), void (*cleanUp)())
{
    s_RenderSettingsStartUpStep = startUp;
    s_RenderSettingsCleanUpStep = cleanUp;
}

static void RenderSettingsClassInit()
{
    // Transfer asks for m_AmbientLight and m_AmbientIntensity, so these renames concern the names
    // it uses.
    RegisterSerializedFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterSerializedFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    CreateLightManager();
    if (s_RenderSettingsStartUpStep != nullptr)
        s_RenderSettingsStartUpStep();
    GetEngineCallbackRegistry().activeSceneChanged.Register(&OnActiveSceneChangedApplyRenderSettings);
}

// Unregisters the callback first, so no scene change applies settings while the rest is taken
// down. The clean-up step then still finds the light manager alive.
static void RenderSettingsClassCleanup()
{
    GetEngineCallbackRegistry().activeSceneChanged.Unregister(&OnActiveSceneChangedApplyRenderSettings);
    if (s_RenderSettingsCleanUpStep != nullptr)
        s_RenderSettingsCleanUpStep();
    DestroyLightManager();
    ResetBuiltinTextureGlobals();
}

void RegisterRenderSettingsClass()
{
    // Static so that it carries over between calls; BeginClassRegistration uses it to decide
    // whether the class still needs registering.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&RenderSettings::s_TypeRecord, {"RenderSettings", "", 104, TypeOf<LevelGameManager>(), false, false},
                        &ProduceObjectOfClass<RenderSettings>, sizeof(RenderSettings), "Core", &RenderSettingsClassInit, &InitializeBuiltinTextures,
                        &RenderSettingsClassCleanup);
}
