// The light component over its reference-counted, copy-on-write data block,
// and the process-wide list of enabled, active lights.  Main thread only;
// frame work on other threads holds counted references to the data block
// and only ever reads it.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializedTypes.h"

class Texture;
class Transform;
class Light;

// An intrusive node of a circular list; both links null when unlisted.
struct ListElement
{
    ListElement* prev = nullptr;
    ListElement* next = nullptr;
};

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightRectangle = 3,
    kLightDisc = 4,
};

struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;
    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightmapBakeMode
{
    int32_t lightmapBakeType = 4;
    int32_t mixedLightingMode = 2;
    static const char* GetTypeString() { return "LightmapBakeMode"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    LightmapBakeMode lightmapBakeMode;
    bool isBaked = false;
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The light as the vertex and fixed-function lighting read it.
struct VertexLightData
{
    float position[4] = {0, 0, 0, 1};
    float spotDirection[4] = {0, 0, 1, 1};
    float color[4] = {0, 0, 0, 1};
    float range = 0;
    float quadAtten = 0;
    float spotAngle = 0;  // -1: not a spot
    int32_t type = 1;
};

struct LightCookieSnapshot
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t width = 0, height = 0;
    float texelWidth = 0, texelHeight = 0;
    float hdrDecode[4] = {0, 0, 0, 0};
};

struct SharedLightData
{
    explicit SharedLightData(MemLabelId label);
    SharedLightData(const SharedLightData& other);
    SharedLightData& operator=(const SharedLightData&) = delete;
    ~SharedLightData();

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the block with the last reference, on whichever thread drops it.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void Reset();
    void CheckConsistency();
    void UpdateMatrices(Transform& transform);
    void UpdateCookieSnapshot();
    void Precalc();
    void ComputeFinalColor(bool linear);
    void PrecalcVertexLight();
    Texture* ResolveCookie() const;

    // Bake kind as culling and lightmapping read it.
    int GetBakeType() const;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_OwnerInstanceID = 0;
    ColorRGBAf m_Color{1, 1, 1, 1};
    CameraBitField m_CullingMask;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    CameraVector2Field m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 3.7320507f;
    float m_InverseCosHalfSpotAngle = 1.0352762f;
    int32_t m_RenderMode = 0;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = 4;
    int32_t m_LightShadowCasterMode = 0;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    PPtr<Texture> m_Cookie;
    LightCookieSnapshot m_CookieSnapshot;
    float m_ColorTemperature = 6570.0f;
    bool m_UseColorTemperature = false;
    ShadowSettings m_Shadows;
    uint8_t* m_ExtraBlock = nullptr;  // 128 bytes when present
    VertexLightData m_VertexLight;
    ColorRGBAf m_FinalColor{1, 1, 1, 1};
    float m_AreaRange = 7.053368f;
    Matrix4x4f m_LocalToWorld;
    Matrix4x4f m_WorldToLocal;
    float m_BounceIntensity = 1.0f;
};

class Light : public Behaviour, public ListElement
{
    ZERUZ_OBJECT_TYPE(Light)
    ZERUZ_DECLARE_TRANSFER(Light)
public:
    explicit Light(MemLabelId label);
    ~Light() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void UnshareLightData();
    void RefreshDerivedData();
    void NotifyChanged();
    void UpdateTransformData();
    void EnsureUpToDate();
    void RecomputeFinalColor(bool linear);
    void SetupHalo();
    void SetupFlare();

    bool IsListed() const { return prev != nullptr; }

    // Read access for frame work; a holder that outlives the frame adds a
    // reference first.
    const SharedLightData& GetLightData() const { return *m_Data; }
    SharedLightData* GetSharedLightData() const { return m_Data; }
    // Write access: always private to this light.
    SharedLightData& GetWritableLightData()
    {
        UnshareLightData();
        return *m_Data;
    }

    ColorRGBAf GetColor() const { return m_Data->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Data->m_Intensity; }
    void SetIntensity(float value);
    uint32_t GetCullingMask() const { return m_Data->m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask);
    int GetLightType() const { return m_Data->m_Type; }
    float GetRange() const { return m_Data->m_Range; }

    // Animated properties write through this: unshare, the field written by
    // the caller, then the light marked changed.
    void BeginChange() { UnshareLightData(); }
    void EndChange();

    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    int32_t GetFlareInstanceID() const { return m_Flare.m_InstanceID; }
    void SetFlareInstanceID(int32_t id) { m_Flare.m_InstanceID = id; }

private:
    SharedLightData* m_Data = nullptr;
    PPtr<Object> m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// Where lights' halos live: installed with the halo manager.  setup makes,
// refreshes or drops the light's halo through its handle (0: none); remove
// drops the halo of a handle.
struct LightHaloHooks
{
    void (*setup)(Light& light, int32_t& handle) = nullptr;
    void (*remove)(int32_t handle) = nullptr;
};
void SetLightHaloHooks(const LightHaloHooks& hooks);
// The same for lens flares: the handle is the flare index (-1: none).
struct LightFlareHooks
{
    void (*setup)(Light& light, int32_t& handle) = nullptr;
    void (*remove)(int32_t handle) = nullptr;
};
void SetLightFlareHooks(const LightFlareHooks& hooks);

// Listeners for the light list; nothing registers one by default.
struct LightManagerListener
{
    virtual ~LightManagerListener() = default;
    virtual void OnLightAdded(Light&) {}
    virtual void OnLightRemoved(Light&) {}
    virtual void OnLightChanged(Light&) {}
};

class LightManager
{
public:
    LightManager();
    ~LightManager();

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    void NotifyLightChanged(Light& light);
    bool IsLightUpToDate(Light& light) const;
    void UpdateChangedLights();

    void AddListener(LightManagerListener* listener) { m_Listeners.push_back(listener); }
    void RemoveListener(LightManagerListener* listener);

    // The lights in the order they were added.
    std::vector<Light*> GetLights() const;
    ListElement& GetListHead() { return m_Head; }
    int GetTransformSystem() const { return m_TransformSystem; }

private:
    ListElement m_Head;
    std::vector<LightManagerListener*> m_Listeners;
    int m_TransformSystem = -1;
};

LightManager* GetLightManager();
void CreateLightManager();
void DestroyLightManager();

// The gamma and linear curves the light and the render settings use.
float LightGammaToLinear(float x);
float LightLinearToGamma(float x);
// True when the project renders in gamma space: its shaders then take light
// colours and probe lighting in gamma space, as its vertex lights do.
bool LightsShadeInGammaSpace();

void RegisterLightClass();
