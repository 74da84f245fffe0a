// The engine's single owner of realtime GI: the kit's update manager, the
// systems and probe sets loaded under their keys, the atlas textures the
// solver writes into, and the data store.  Main thread, except the
// operations IEnlighten marks for the loading thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/GI/Enlighten/GIAlbedoRendering.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/SortedKeyArray.h"
#include "Runtime/Interfaces/IRealtimeGI.h"

// Texture formats the atlas textures use.
inline constexpr int kGITextureFormatRGBA32 = 4;
inline constexpr int kGITextureFormatRGB9e5 = 22;
// The graphics format whose sampling support selects the shared-exponent
// irradiance output.
inline constexpr int kGIGraphicsFormatRGB9e5 = 73;

// Where the manager's textures and engine settings come from: the engine's
// objects in the player, plain memory in tests.
class IGITextureHost
{
public:
    virtual ~IGITextureHost() = default;
    // kind 3 irradiance, 4 realtime directionality; the instance ID, 0 when
    // creation failed.
    virtual int32_t CreateTexture(int kind, int size, int format) = 0;
    virtual bool Exists(int32_t instanceID) = 0;
    // The texture's own pixel data (unshared first); null when it has none.
    virtual uint8_t* GetWritablePixels(int32_t instanceID) = 0;
    virtual void Destroy(int32_t instanceID) = 0;
    virtual void Upload(int32_t instanceID) = 0;
};

struct RealtimeLightmapTextures
{
    int32_t textureIDs[3] = {};  // 0 for a missing texture
};

struct GIEngineHooks
{
    IGITextureHost* textures = nullptr;
    std::function<int()> lightmapsMode;   // 0, 1 or 2
    std::function<int()> realtimeGICPUUsage;
    // The GI settings' solver values {bounce scale, the unserialized solver
    // scale, indirect output scale}; false without lightmap settings.
    std::function<bool(float[3])> solverScales;
    std::function<int()> activeColorSpace;
    // The probe sets the light probes know {hash, first probe} and their
    // probe count; false when there are no light probes.
    std::function<bool(std::vector<std::pair<Hash128, int32_t>>&, int32_t&)> lightProbeSets;
    // Hands the realtime SH records (27 floats a probe) to the light probes.
    std::function<void(const std::vector<float>&)> setRealtimeProbeSH;
    std::function<void(const std::vector<RealtimeLightmapTextures>&)> publishRealtimeLightmaps;
    // The lightmap settings' realtime mapping (null: none).
    std::function<const EnlightenSceneMapping*()> currentMapping;
    // A scene's path: its build settings path, or its own.
    std::function<core::string(int32_t)> scenePath;
    // The ambient source; false without render settings.
    std::function<bool(GIAmbientSource&)> ambientSource;
    // A skybox ambient source's input hash and its capture into n x n x 24
    // floats; false when either fails.  Null in a host without a renderer:
    // a skybox source then reads its sky colour as flat ambient does.
    std::function<bool(Hash128&)> skyboxEnvironmentHash;
    std::function<bool(int, float*)> captureSkybox;
    // Whether the environment lighting is realtime (null: it is).
    std::function<bool()> environmentIsRealtime;
    // The engine's lights in the light manager's order (enabled and active).
    std::function<void(std::vector<GILightInput>&)> lights;
    // Render a system's renderers' albedo (emission) with their meta passes
    // (RenderAlbedo, RenderEmissive).  Null in a host without a renderer:
    // the systems then keep the albedo and emission of their material data.
    using AlbedoRenderer = std::function<bool(int, int, const std::vector<AlbedoRenderEntry>&, void*, int, int, uint32_t, bool, const int32_t*)>;
    AlbedoRenderer renderAlbedo;
    AlbedoRenderer renderEmissive;
    // One engine light as the light input reads it; false when it is none.
    std::function<bool(const Light*, GILightInput&)> describeLight;
};

class EnlightenRuntimeManager final : public IEnlighten, private GIDataStore::SolverQuery
{
public:
    EnlightenRuntimeManager(uint32_t processorCount, const GIEngineHooks& hooks);
    ~EnlightenRuntimeManager() override;

    bool UpdateRendererEmissiveColor(Renderer& renderer, const ColorRGBAf& color) override;
    bool UpdateRendererAlbedo(int32_t rendererInstanceID) override;
    void GetSceneGIDataFolder(int32_t sceneHandle, core::string& folder) override;
    void OnSceneLoaded(int32_t sceneHandle) override;
    void SynchronizeSystems(int32_t sceneHandle, const core::string& path, const EnlightenSceneMapping& mapping) override;
    bool LoadSceneGIData(int32_t sceneHandle, const core::string& folder, const EnlightenSceneMapping& mapping) override;
    void UpdateAllSystemsAlbedo() override;
    void InvalidateEnvironment() override;
    void BeginSceneLoad() override { m_SceneLoadPending.store(true, std::memory_order_release); }
    void Unused() override {}
    bool AreAllSystemsReady() override;
    bool GetUpdateSynchronously() const override { return m_UpdateSynchronously; }
    void SetUpdateSynchronously(bool value) override { m_UpdateSynchronously = value; }
    int32_t GetEnvironmentResolution() const override { return m_EnvironmentResolution; }
    int32_t GetQueuedAlbedoSystemCount() const override;
    void SetVisibleLights(const std::vector<Light*>& lights) override;
    // The lights culling saw this frame: those that bounce join the next
    // light input even when they are not realtime.
    void SetVisibleLightInputs(const std::vector<GILightInput>& lights);
    size_t GetVisibleLightCount() const { return m_VisibleLights.Size(); }

    // Interfaces the rest of the engine uses.
    const float* GetLightFalloffTable();
    Hash128 GetSystemHash(const Geo::GeoGuid& systemGuid) const;
    bool IsSystemInSolver(const Hash128& hash) override;
    bool IsProbeSetInSolver(const Hash128& hash) override;
    bool FindInputWorkspace(const Hash128& hash, const Enlighten::InputWorkspace*& out);
    // The atlas texture of a slot (0-2) of the system's atlas record, or 0.
    int32_t GetSystemOutputTexture(const Hash128& hash, int slot);

    HLRTManager* GetUpdateManager();
    void RecreateUpdateManager();
    bool NeedsRecreate();
    void ClearSystemsAndProbeSets(bool releaseData);
    void SynchronizeWithStore(bool releaseData);

    // Releases an atlas's textures unless a system still uses them.
    void ReleaseAtlasTextures(const Hash128& atlasHash);

    // Uploads every atlas texture whose output was written since the last
    // call; true when a pending byte was cleared (its texture may be gone).
    bool UploadPendingOutputs();
    // Frees atlas records no system uses any more.
    void ReleaseUnusedAtlasRecords();
    // The per-frame step once realtime GI is on: recreates the update
    // manager when its settings changed, asks the solver for a pass, uploads
    // the atlas textures it wrote and frees the unused ones.  Nothing while a
    // scene's GI data is still being read.
    void Update();
    // Full albedo and emission input of one system; true on success.
    bool RenderSystemAlbedo(const Geo::GeoGuid& systemGuid);
    // Hands a system's albedo and emissive buffers to the solver.
    bool ApplyAlbedo(const Geo::GeoGuid& systemGuid);
    // The fast emissive update of one renderer (by instance ID): its
    // points take the colour (linearised) and its system is queued for the
    // hand-over; false when the renderer has no system or data.
    bool UpdateRendererEmission(int32_t rendererInstanceID, const ColorRGBAf& colour);
    // The environment step: recaptures when the environment hash changed.
    void UpdateEnvironment();
    // Caller-supplied environment values (6 n^2 texels of 4 floats); false
    // for another length.
    using IEnlighten::SetEnvironmentValues;
    bool SetEnvironmentValues(const std::vector<float>& values);
    // The light step: the eligible lights keyed by their GUIDs against the
    // solver's set; changed ones are removed and sent again.
    void UpdateLights();
    // Sends the solver's worker properties when the GI settings' scales
    // changed since they were last sent, or when forced.
    void ConfigureWorkerProperties(bool force);
    // The records the solver was last given.
    const std::vector<GILightRecord>& GetLights() { return m_Lights.Entries(); }
    // Light commands sent and removals asked for so far.
    int32_t GetLightsSent() const { return m_LightsSent; }
    int32_t GetLightsRemoved() const { return m_LightsRemoved; }
    void SetAlbedoTimeBudgetMs(int32_t ms) { m_AlbedoTimeBudgetMs = ms; }
    // The milliseconds the albedo budgets are spent against: a steady clock
    // unless one is given, so that what fits in a budget need not depend on
    // the machine's speed.
    using Clock = double (*)();
    void SetClock(Clock clock) { m_Clock = clock; }
    const std::vector<float>& GetEnvironmentValues() const { return m_EnvironmentValues; }
    size_t GetAlbedoApplyQueueSize() const { return m_AlbedoApplyQueue.size(); }
    bool IsSceneLoadPending() const { return m_SceneLoadPending.load(std::memory_order_acquire); }

    // Inspection.
    GIDataStore& GetDataStore() { return m_DataStore; }
    int32_t GetWorkerCount() const { return m_WorkerCount; }
    int32_t GetCreatedOutputFormat() const { return m_CreatedOutputFormat; }
    size_t GetSystemCount() const override { return m_SystemsByGuid.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSetsByGuid.size(); }
    AtlasTextureRecord* FindAtlasRecord(const Hash128& atlasHash);
    size_t GetAtlasRecordCount() const { return m_AtlasRecords.size(); }
    const std::vector<float>& GetRealtimeProbeSH() const { return m_RealtimeProbeSH; }
    AtlasedSystem* FindSystem(const Geo::GeoGuid& guid) const;
    int32_t GetOutputVersion() const { return m_OutputVersion; }
    // The key of a system's debug-view texture of a kind: it changes when the
    // inputs (albedo, emission) or the outputs that kind shows were updated.
    Hash128 GetDebugViewKey(const Geo::GeoGuid& system, int kind) const;
    int32_t GetAlbedoVersion() const { return m_AlbedoVersion; }

private:
    struct SystemEntry
    {
        GIKey key;  // radiosity system hash
        Geo::GeoGuid guid;
    };
    struct ProbeSetEntry
    {
        GIKey key;
        Geo::GeoGuid guid;
    };
    struct ProbeSetRecord
    {
        Enlighten::BaseProbeSet* probeSet = nullptr;
        int32_t outputVersion = 0;
    };

    bool AddSystem(const Hash128& hash, const EnlightenSceneMapping& mapping);
    void RemoveSystem(const SystemEntry& entry);
    bool AddProbeSet(const Hash128& hash);
    void RemoveProbeSet(const ProbeSetEntry& entry);
    uint8_t* GetAtlasPixels(const Geo::GeoGuid& guid, AtlasedSystem* system, int slot, const EnlightenSceneMapping& mapping, int32_t& rowPitch);
    void SyncSystems(SortedKeyArray<GIKey>& wanted, const EnlightenSceneMapping& mapping, bool releaseData);
    void SyncProbeSets(SortedKeyArray<GIKey>& wanted, bool releaseData);
    void CollectProbeOutputIndices();
    void HandOverChangedProbeOutput();
    void ResizeProbeOutput(int32_t probeCount);
    void PublishAtlasTextures();
    void ReleaseAtlasRecordTextures(AtlasTextureRecord& record);
    int32_t ChosenIrradianceFormat() const;
    int CurrentLightmapsMode() const { return m_Hooks.lightmapsMode ? m_Hooks.lightmapsMode() : 1; }

    // Runs the render queue under the budget; true when it finished.
    bool RunAlbedoRenderQueue();
    double NowMs() const;
    void RunAlbedoApplyQueue();
    bool ComputeEnvironment(const GIAmbientSource& source, std::vector<float>& values) const;
    bool UsesSkyboxCapture(const GIAmbientSource& source) const;
    GIKey ComputeEnvironmentKey() const;

    bool m_UpdateSynchronously = false;
    int32_t m_AlbedoTimeBudgetMs = 8;
    Clock m_Clock = nullptr;
    int32_t m_AlbedoStallCounter = 0;
    int32_t m_PreviousRenderQueueLength = 0;
    std::vector<float> m_EnvironmentValues;
    SortedKeyArray<GILightRecord> m_Lights;
    SortedKeyArray<GILightRecord> m_VisibleLights;
    int32_t m_LightsSent = 0;
    int32_t m_LightsRemoved = 0;
    void SendLight(const GILightRecord& record);
    bool FastAlbedoUpdates(const EnlightenRendererInformation& renderer, RadiosityData* data, const ColorRGBAf& colour);
    // Emissive buffers replaced while the solver may still read them, per
    // system GUID: freed by a solver command after the hand-over of their
    // successor, or when the manager goes.
    std::map<GIKey, std::vector<Enlighten::EmissiveBuffer*>> m_RetiredEmissive;
    void ReleaseRetiredEmissive(const GIKey& systemGuid, bool throughSolver);
    std::set<GIKey> m_AlbedoRenderQueue;
    std::set<GIKey> m_AlbedoApplyQueue;
    int32_t m_AlbedoVersion = 0;
    int32_t m_OutputVersion = 0;
    GIDataStore m_DataStore;
    int32_t m_WorkerCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<GIKey, GIKey> m_HashByGuid;
    std::map<GIKey, AtlasedSystem*> m_SystemsByGuid;
    std::map<GIKey, std::unique_ptr<AtlasTextureRecord>> m_AtlasRecords;
    std::map<GIKey, ProbeSetRecord> m_ProbeSetsByGuid;
    std::vector<float> m_RealtimeProbeSH;
    SortedKeyArray<SystemEntry> m_SystemsByHash;
    SortedKeyArray<ProbeSetEntry> m_ProbeSetsByHash;
    GIKey m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    Geo::GeoGuid m_EnvironmentGuid { 0, 8 };
    std::atomic<bool> m_SceneLoadPending { false };
    uint32_t m_ProcessorCount;
    std::vector<float> m_LightFalloffTable;
    int32_t m_CreatedOutputFormat = kGITextureFormatRGB9e5;
    int32_t m_CreatedLightmapsMode = 0;

    GIEngineHooks m_Hooks;
    // The mapping of the last synchronisation: what later additions and the
    // atlas publication read.
    EnlightenSceneMapping m_Mapping;
    std::vector<std::pair<Hash128, int32_t>> m_ProbeOutputIndices;
    bool m_HasLightProbes = false;
    int32_t m_LightProbeCount = 0;
};

// n = truncate(processors * clamp(usage / 100, 0, 1)), at most processors,
// at least 1.
int32_t GetRealtimeGIWorkerCount(uint32_t processors, int usage);
// The irradiance texture format: 22 until the capabilities are known.
int32_t GetRealtimeGIOutputFormat();
bool IsRealtimeGIOutputRGB9e5();
// Graphics-capabilities-ready callback.
void ChooseRealtimeGIOutputFormat();
// Test hook: forget the choice (back to "capabilities not known").
void ResetRealtimeGIOutputFormat();

EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// Module start and end: the kit allocator, the manager registered as the
// engine's IEnlighten, the capabilities callback.
void InitializeRealtimeGIModule(const GIEngineHooks& hooks);
void CleanupRealtimeGIModule();
