// Project-wide managers start-up loads: the stored faces of the input and
// time managers, and the graphics settings.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"

// The stored face of the input manager (Runtime/Input): its axis list is
// read into and written from the one process-wide manager.
class InputManagerSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(InputManagerSettings)
    ZERUZ_DECLARE_TRANSFER(InputManagerSettings)
public:
    explicit InputManagerSettings(MemLabelId label) : GlobalGameManager(label) {}
    // The manager's reset: the default axes, no composition text.
    void Reset() override;
    // Runs the axis reset of a consistency check.
    void CheckConsistency() override;
};

// The stored face of the time manager (Runtime/Misc): the four settings
// the managers file holds, handed to the time manager when start-up loads
// the remaining managers.  A field a by-name read does not find keeps its
// value.
class TimeManagerSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(TimeManagerSettings)
    ZERUZ_DECLARE_TRANSFER(TimeManagerSettings)
public:
    explicit TimeManagerSettings(MemLabelId label) : GlobalGameManager(label) {}
    // The time manager's defaults.
    void Reset() override;

    float m_FixedTimestep = 0.02f;
    float m_MaximumAllowedTimestep = 1.0f / 3.0f;
    float m_TimeScale = 1.0f;
    float m_MaximumParticleTimestep = 0.03f;
};

// A stored reference by instance id under a fixed type name, for classes
// this library does not link.
#define ZERUZ_GRAPHICS_SETTINGS_REF(Name, TypeName)                                                   \
    struct Name                                                                                       \
    {                                                                                                 \
        int32_t m_InstanceID = 0;                                                                     \
        static const char* GetTypeString() { return TypeName; }                                       \
        template<class TransferFunction>                                                              \
        void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }            \
        bool operator==(const Name& o) const { return m_InstanceID == o.m_InstanceID; }               \
    };
ZERUZ_GRAPHICS_SETTINGS_REF(GraphicsShaderRef, "PPtr<Shader>")
ZERUZ_GRAPHICS_SETTINGS_REF(GraphicsVariantCollectionRef, "PPtr<ShaderVariantCollection>")
ZERUZ_GRAPHICS_SETTINGS_REF(GraphicsMaterialRef, "PPtr<Material>")
ZERUZ_GRAPHICS_SETTINGS_REF(GraphicsBehaviourRef, "PPtr<MonoBehaviour>")
#undef ZERUZ_GRAPHICS_SETTINGS_REF

struct BuiltinShaderSettings
{
    GraphicsShaderRef m_Shader;
    int32_t m_Mode = 1;  // 0: the feature is off
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;
    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    uint32_t defines[3] = {};  // per tier, one word of define bits
    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project-wide graphics configuration (manager slot 6): the shaders of
// the built-in features, the per-tier settings and the light flags.
class GraphicsSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(GraphicsSettings)
    ZERUZ_DECLARE_TRANSFER(GraphicsSettings)
public:
    enum { kTierCount = 3, kBuiltinShaderCount = 8 };
    explicit GraphicsSettings(MemLabelId label) : GlobalGameManager(label) {}

    void AwakeFromLoad(int) override {}
    void AfterReset() override { ResetDefaults(); }
    // Modes on, preloaded collections gone, tiers and flags zero.
    void ResetDefaults();
    // Kinds 0..7: deferred, deferred reflections, legacy deferred, screen
    // space shadows, depth-normals, motion vectors, halo, lens flare; any
    // other kind gives the deferred entry.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int kind);
    const TierGraphicsSettings& GetTierSettings(int tier) const { return m_TierSettings[tier >= 0 && tier < kTierCount ? tier : 0]; }
    TierGraphicsSettings& GetTierSettings(int tier) { return m_TierSettings[tier >= 0 && tier < kTierCount ? tier : 0]; }
    int32_t GetCustomRenderPipeline() const { return m_CustomRenderPipeline.m_InstanceID; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    void SetLightsUseLinearIntensity(bool v) { m_LightsUseLinearIntensity = v; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    // The entry of the shader platform, kept as it is when none matches.
    void SelectPlatformShaderDefines(int shaderPlatform);
    const PlatformShaderDefines& GetCurrentPlatformDefines() const { return m_CurrentPlatformDefines; }

    BuiltinShaderSettings m_Deferred, m_DeferredReflections, m_ScreenSpaceShadows, m_LegacyDeferred, m_MotionVectors, m_DepthNormals,
        m_LightHalo, m_LensFlare;
    std::vector<GraphicsShaderRef> m_AlwaysIncludedShaders;
    std::vector<GraphicsVariantCollectionRef> m_PreloadedShaders;
    GraphicsMaterialRef m_SpritesDefaultMaterial;
    GraphicsBehaviourRef m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    std::vector<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_CurrentPlatformDefines;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = Vector3f(0, 0, 1);
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
    bool m_LogWhenShaderIsCompiled = false;
};

// The manager of slot 6, or null before the global managers exist.
GraphicsSettings* GetGraphicsSettings();
// Pushes the linear-intensity flag into every loaded light, through the
// hook the light class installs (nothing without it).
typedef void (*LightsUseLinearIntensityHook)(bool linear);
void SetLightsUseLinearIntensityHook(LightsUseLinearIntensityHook hook);
void ApplyLightsUseLinearIntensity(bool linear);

// Player settings, build settings, and the two above ("InputManager",
// "GraphicsSettings").  The quality settings are Runtime/Graphics's.
void RegisterInputManagerClass();
void RegisterGraphicsSettingsClass();
// "TimeManager", the stored time settings.
void RegisterTimeManagerSettingsClass();
// The five project-settings classes (player, build, input, graphics and
// time settings).
void RegisterProjectSettingsClasses();

// The loaded player settings' splash-screen switch; the default when no
// player settings are loaded.
bool IsLoadedSplashScreenEnabled(bool defaultValue);
