// The per-scene lightmap manager's core: the baked lightmaps of the loaded
// scenes with each scene's range, the light probe reference, the realtime
// GI scene mapping, and the lightmap record it publishes to rendering.  The
// stored form and level application belong to the lighting code.  Main
// thread; the published record is read by rendering threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/TransferBase.h"

struct LightmapData
{
    int32_t m_Lightmap = 0;  // instance ids of 2D textures
    int32_t m_DirLightmap = 0;
    int32_t m_ShadowMask = 0;
};

struct LightmapTextureIDs
{
    TextureID lightmap;
    TextureID directional;
    TextureID shadowMask;
};

struct SharedLightmapIndexEntry
{
    int32_t values[3] = {0, 0, 0};
};
static_assert(sizeof(SharedLightmapIndexEntry) == 12, "the renderers' 12-byte entries");

struct LightmapGISettings
{
    int32_t value0 = 8;
    float value1 = 1.0f, value2 = 1.0f, value3 = 1.0f;
    int32_t value4 = 0;
    float value5 = 1.0f;
    bool flag0 = true, flag1 = true;
};

// What rendering reads.  Reference-counted: a writer copies a shared record
// first, and the last holder frees it.
class SharedLightmapSettingsData
{
public:
    explicit SharedLightmapSettingsData(MemLabelId label = kMemDefault) : m_Label(label) {}
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    SharedLightmapSettingsData& operator=(const SharedLightmapSettingsData&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record with the last reference, on whatever thread drops it.
    void Release();
    bool IsShared() const { return m_RefCount.load(std::memory_order_acquire) > 1; }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Field0 = 1;
    int32_t m_Field1 = 1;
    bool m_HasShadowMasks = false;
    std::vector<LightmapTextureIDs> m_LightmapIDs;
    std::vector<SharedLightmapIndexEntry> m_Indices;
    LightmapGISettings m_GISettings;
};

// Per loaded scene: its lightmaps' range and its realtime GI parts.
struct SceneLightmapRange
{
    int32_t sceneHandle = 0;
    int32_t firstLightmap = 0;
    int32_t lightmapCount = 0;
    int32_t firstRealtime = 0;
    int32_t realtimeCount = 0;
    int32_t firstSystem = 0;
    int32_t systemCount = 0;
    int32_t firstProbeset = 0;
    int32_t probesetCount = 0;
};
static_assert(sizeof(SceneLightmapRange) == 36, "36-byte range records");

// The light-probe counts the lighting code answers for a probe object.
using LightProbeCountQuery = int (*)(Object* lightProbes, int which);
void SetLightProbeCountQuery(LightProbeCountQuery query);

class LightmapSettings : public LevelGameManager
{
    ZERUZ_OBJECT_TYPE(LightmapSettings)
    ZERUZ_DECLARE_TRANSFER(LightmapSettings)
public:
    static constexpr int kMaxLightmaps = 65533;

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    explicit LightmapSettings(MemLabelId label) : LightmapSettings(label, ObjectCreationMode(0)) {}
    ~LightmapSettings() override;

    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;

    void RebuildSharedLightmaps();
    void AppendLightmaps(int sceneHandle, const std::vector<LightmapData>& lightmaps);
    // (index after the removed range, minus the count removed), or -1 when
    // the scene has no range or its range was the last one.
    struct RemovedRange
    {
        int32_t next = -1;
        int32_t shift = 0;
    };
    RemovedRange RemoveSceneLightmaps(int sceneHandle);
    void AssignAllLightmapsToScene(int sceneHandle);
    void SetSharedLightmapIndices(const SharedLightmapIndexEntry* entries, size_t count);

    void SetLightProbes(Object* lightProbes);
    Object* GetLightProbes() const;
    bool HasLightProbesWithData() const;
    bool HasLightProbesWithSecondData() const;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    // Realtime lightmaps are on ("m_EnableRealtimeLightmaps"); the stand-in
    // solver is always supported.
    bool IsRealtimeGIEnabled() const { return m_SharedData != nullptr && m_SharedData->m_GISettings.flag1; }
    void SetRealtimeLightmapsEnabled(bool enabled) { MakeSharedDataUnique().m_GISettings.flag1 = enabled; }

    // 0 "Non-Directional", 1 "Directional".
    int GetLightmapsMode() const { return m_SharedData != nullptr ? m_SharedData->m_Field1 : 1; }
    void SetLightmapsMode(int mode) { MakeSharedDataUnique().m_Field1 = mode; }
    // "zeruz_Lightmap_HDR": the first lightmap's decode values, (1, 1, 0, 0)
    // without lightmaps.
    void GetLightmapDecodeValues(float out[4]) const;
    // "zeruz_DynamicLightmap_HDR".
    void GetRealtimeLightmapDecodeValues(float out[4], bool floatingPointOutput) const;
    // Whether the published realtime lightmaps hold floating-point texels
    // (shared exponent) rather than RGBM: set by realtime GI, never saved.
    bool AreRealtimeLightmapsFloatingPoint() const { return m_RealtimeLightmapsFloatingPoint; }
    void SetRealtimeLightmapsFloatingPoint(bool value) { m_RealtimeLightmapsFloatingPoint = value; }
    // A single-scene load: everything belongs to that scene.
    void ResetSceneRanges(int sceneHandle);
    // The lightmaps, probes and realtime mapping of other; the mode, GI
    // settings and shadow-mask flag stay.
    void CopyFrom(const LightmapSettings& other);
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const std::vector<SceneLightmapRange>& GetSceneRanges() const { return m_SceneRanges; }
    int GetModeWord() const { return m_ModeWord; }
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    void SetUseShadowmask(bool use) { m_UseShadowmask = use; }

    // Rendering's reference: add one before handing it to another thread.
    SharedLightmapSettingsData* GetSharedData() const { return m_SharedData; }
    void ReleaseSharedData();

private:
    SharedLightmapSettingsData& MakeSharedDataUnique();

    SharedLightmapSettingsData* m_SharedData = nullptr;
    int32_t m_LightProbes = 0;
    std::vector<LightmapData> m_Lightmaps;
    std::vector<SceneLightmapRange> m_SceneRanges;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    bool m_RealtimeLightmapsFloatingPoint = false;
    int32_t m_ModeWord = 1;
    bool m_UseShadowmask = false;
};

LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();
void RegisterLightmapSettingsClass();
