// The per-scene render settings: fog, ambient lighting and its effective
// probe, skybox, halo and flare strengths, default reflection and the
// subtractive shadow colour.  Only the active scene's settings take effect:
// on load and on an active-scene change they are pushed into the global
// shader state and the device's built-in values.  Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Serialize/SerializedTypes.h"

class Light;
class Texture;
class Texture2D;

struct RenderSettingsProbeField
{
    SphericalHarmonicsL2 probe;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class RenderSettings : public LevelGameManager
{
    ZERUZ_OBJECT_TYPE(RenderSettings)
    ZERUZ_DECLARE_TRANSFER(RenderSettings)
public:
    explicit RenderSettings(MemLabelId label);
    RenderSettings(MemLabelId label, ObjectCreationMode) : RenderSettings(label) {}
    ~RenderSettings() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;

    void ApplyToShaderState();
    void ApplyFog();
    void SetUseFog(bool fog);
    void ApplyAmbientToDevice();
    void ComputeEffectiveAmbientProbe();

    ColorRGBAf GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    Texture* GetSpotCookie() const;
    // The sun, else the main directional light the finder answers (none
    // until light culling installs one).
    Light* GetSun(uint64_t sceneFilter) const;

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    ColorRGBAf m_SubtractiveShadowColor;
    SphericalHarmonicsL2 m_EffectiveAmbientProbe;
    bool m_UseRadianceAmbientProbe = false;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = 3;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Object> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Object> m_CustomReflection;
    PPtr<Object> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

RenderSettings* GetRenderSettings();

// The main directional light of a scene filter, as light culling finds it.
typedef Light* (*MainDirectionalLightFinder)(uint64_t sceneFilter);
void SetMainDirectionalLightFinder(MainDirectionalLightFinder finder);

// Cube renders of reflection probes in progress: the probe renderer adds 1
// for the length of one and takes it away after; the sky shows no sun
// light while any runs.
void ChangeReflectionProbeRendersInProgress(int delta);
int GetReflectionProbeRendersInProgress();

// The default reflection the reflection probes use; kept here until they exist.
struct DefaultReflectionState
{
    int32_t cubemapInstanceID = 0;
    float intensity = 1.0f;
};
const DefaultReflectionState& GetDefaultReflection();
// Told each time the render settings apply their default reflection.
typedef void (*DefaultReflectionChangedHook)(int32_t cubemapInstanceID, float intensity);
void SetDefaultReflectionChangedHook(DefaultReflectionChangedHook hook);

// The sky's light built-ins: the sun's final colour and its negated forward
// axis, or colour 0 and (0, 0, -1) without a sun.
void GetSkyLightValues(const RenderSettings& settings, uint64_t sceneFilter, ColorRGBAf& color, Vector3f& direction);

// 1 - e^(-(density * distance)^2).
float FogFactorExp2(float density, float distance);

// The rounding and clamping of the default reflection resolution.
int32_t ClampDefaultReflectionResolution(int32_t resolution);

void RegisterRenderSettingsClass();
// Steps the class's start-up runs after making the light manager, and its
// clean-up runs before destroying it; null for none.
void SetRenderSettingsClassSteps(void (*startUp)(), void (*cleanUp)());
