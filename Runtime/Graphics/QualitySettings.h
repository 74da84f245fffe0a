// The project's graphics quality levels and the index of the current one.
// Loading picks the level the player last chose (a preference this manager
// only reads) and applies it: texture limit and anisotropy, level of detail,
// texture streaming.  Everything else is read from the current level by the
// code that uses it.  Main thread only.
#pragma once
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Strings/String.h"

struct QualitySetting
{
    core::string name = "Very Low";
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int shadowmaskMode = 0;
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int streamingMipmapsRenderersPerFrame = 512;
    int streamingMipmapsMaxLevelReduction = 2;
    int streamingMipmapsMaxFileIORequests = 1024;
    int asyncUploadTimeSlice = 2;
    int asyncUploadBufferSize = 16;
    bool asyncUploadPersistentBuffer = true;
    float resolutionScalingFixedDPIFactor = 1.0f;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The level-of-detail values a quality level hands on, for the manager that
// owns them once it exists.
struct QualityLODTarget
{
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
};
// Null (the default) while there is no level-of-detail manager.
void SetQualityLODTarget(const QualityLODTarget* target);

// The texture-streaming calls a quality level makes, for the streaming
// manager once it exists.
struct QualityStreamingTarget
{
    void (*setActive)(bool active) = nullptr;
    void (*setMemoryBudget)(float megabytes) = nullptr;
    int (*getRenderersPerFrame)() = nullptr;
    void (*setRenderersPerFrame)(int count) = nullptr;
};
void SetQualityStreamingTarget(const QualityStreamingTarget* target);

class QualitySettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(QualitySettings)
    ZERUZ_DECLARE_TRANSFER(QualitySettings)
public:
    static constexpr int kDefaultLevelCount = 6;
    static const char* const kDefaultLevelNames[kDefaultLevelCount];

    explicit QualitySettings(MemLabelId label) : GlobalGameManager(label) {}

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;

    static void InitializeDefaultLevels(QualitySetting (&levels)[kDefaultLevelCount]);
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    void SetShadowDistance(float distance);

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel = 0;
    int m_CurrentQuality = 0;
};

// Qualified: the shell's settings of the same name may be in scope too.
::QualitySettings* GetQualitySettingsPtr();
// The manager of slot 11; the settings always exist once loaded.
::QualitySettings& GetQualitySettings();
// The type registry's factory: the manager part and an empty level list.
Object* CreateQualitySettings(MemLabelId label, ObjectCreationMode mode);
// "QualitySettings" (class 47) with its factory.
void RegisterQualitySettingsClass();
// Applies the current level again; the scene-load completion step calls it.
void ApplyCurrentQualityLevel();
