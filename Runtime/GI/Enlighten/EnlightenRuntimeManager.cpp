/*
 * Keeps a realtime GI solver in step with the loaded scenes. LoadSceneGIData reads files into
 * m_DataStore as pending data; SynchronizeSystems commits it, compares the wanted hashes with the
 * tables of what the solver holds, and adds or removes the difference. Update then renders queued
 * albedo, sends environment, lights and buffers as commands, requests a pass and uploads atlas
 * textures flagged as pending. The solver works on its own threads, so memory it may read is freed
 * only behind FlushAndWait or by a queued command. InitializeRealtimeGIModule creates the one
 * manager and CleanupRealtimeGIModule destroys it.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/File/PathNameUtility.h"
#include "Runtime/GI/Enlighten/ZeruzGPUTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/EngineGUID.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ProcessorCount.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace
{
// Starts as RGB9e5 until ChooseRealtimeGIOutputFormat runs as a graphics-caps callback.
// NeedsRecreate compares it with the format the solver was created for, so a change here rebuilds
// the solver at the next Update.
std::atomic<int32_t> s_OutputFormat { kGITextureFormatRGB9e5 };
EnlightenRuntimeManager* s_Manager = nullptr;

core::string HexOf(const Hash128& h) { return Hash128ToString(h.bytes); }

GIKey KeyOfGuid(const Geo::GeoGuid& g) { return ToKey(g); }

SortedKeyArray<GIKey> KeySet(const std::vector<Hash128>& hashes)
{
    SortedKeyArray<GIKey> set;
    for (const Hash128& h : hashes)
        set.Append(ToKey(h));
    // Difference walks its inputs in key order, so a set must be sorted before it is handed over.
    set.Sort();
    return set;
}

// The merge of a present table and a wanted set.
template<class Entry>
size_t Difference(SortedKeyArray<Entry>& present, SortedKeyArray<GIKey>& wanted, std::vector<GIKey>& add, std::vector<Entry>& remove)
{
    add.clear();
    remove.clear();
    // Equal key hashes are taken as equal sets, which spares the walk when nothing changed. Both
    // output lists are already cleared by then.
    if (present.GetKeyHash() == wanted.GetKeyHash())
        return 0;
    const std::vector<Entry>& p = present.Entries();
    const std::vector<GIKey>& w = wanted.Entries();
    size_t i = 0, j = 0;
    // Walks both sorted lists at once; the smaller key is the one the other side lacks. Present
    // {1, 3} against wanted {2, 3}: 1 is removed, 2 is added, 3 is on both sides and only
    // advances, and the result is 2 changes.
    while (i < p.size() || j < w.size())
    {
        if (j == w.size() || (i < p.size() && p[i].key < w[j]))
            remove.push_back(p[i++]);
        else if (i == p.size() || w[j] < p[i].key)
            add.push_back(w[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    return add.size() + remove.size();
}

// The engine's allocator for the kit: every block under the GI label.
class GIAnsiAllocator final : public Geo::AnsiAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*) override
    {
        // A request for 0 bytes becomes 1 byte, so that null means only that memory ran out.
        // Alignments below 16 are raised to 16.
        return MallocWithLabel(size == 0 ? 1 : size, std::max<size_t>(alignment, 16), kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    void Free(void* pointer, const char*) override { FreeWithLabel(pointer, kMemGI); }
};
GIAnsiAllocator* s_Allocator = nullptr;

float EngineLightAttenuation(float d2)
{
    if (d2 >= 1.0f)
        return 0.0f;
    float a = 1.0f / (1.0f + 25.0f * d2);
    if (d2 > 0.64f)
        a *= (1.0f - d2) / 0.36f;
    return a;
}
}  // namespace

// usage is a percentage, held to 0..100 first. 8 processors at 50 give 4 workers; 2 processors at
// 25 give 0.5, truncated to 0 and raised to 1, so the solver has at least one worker whatever the
// input.
int32_t GetRealtimeGIWorkerCount(uint32_t processors, int usage)
{
    const double fraction = std::min(std::max(usage / 100.0, 0.0), 1.0);
    int64_t n = int64_t(double(processors) * fraction);
    n = std::min<int64_t>(n, processors);
    return int32_t(std::max<int64_t>(n, 1));
}

int32_t GetRealtimeGIOutputFormat() { return s_OutputFormat.load(std::memory_order_acquire); }
bool IsRealtimeGIOutputRGB9e5() { return GetRealtimeGIOutputFormat() == kGITextureFormatRGB9e5; }

void ChooseRealtimeGIOutputFormat()
{
    const bool shared = GetGraphicsCaps().IsFormatSupported(kGIGraphicsFormatRGB9e5, 0);
    s_OutputFormat.store(shared ? kGITextureFormatRGB9e5 : kGITextureFormatRGBA32, std::memory_order_release);
}

void ResetRealtimeGIOutputFormat() { s_OutputFormat.store(kGITextureFormatRGB9e5, std::memory_order_release); }

EnlightenRuntimeManager::EnlightenRuntimeManager(uint32_t processorCount, const GIEngineHooks& hooks)
    : m_ProcessorCount(processorCount), m_Hooks(hooks)
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    m_DataStore.ReleaseUnusedSystems(*this);
    m_DataStore.ReleaseUnusedProbeSets(*this);
    // Takes the systems and probe sets out of the solver while it still exists, and releases their
    // data with them.
    ClearSystemsAndProbeSets(true);
    // The removed systems are destroyed on the command thread and touch
    // their atlas records then: wait before freeing the records.
    if (m_UpdateManager)
        m_UpdateManager->FlushAndWait();
    m_AlbedoRenderQueue.clear();
    m_AlbedoApplyQueue.clear();
    // A record that still counts a user keeps its textures and logs an error, which is why the
    // systems have to be gone by now.
    for (auto& entry : m_AtlasRecords)
        ReleaseAtlasRecordTextures(*entry.second);
    m_AtlasRecords.clear();
    m_EnvironmentHash = GIKey();
    // The store must have finished its own work before the solver is stopped and the rest of its
    // data is released at the end.
    m_DataStore.WaitUntilIdle();
    if (m_UpdateManager)
    {
        m_UpdateManager->FlushAndWait();
        m_UpdateManager->StopWorkerThread();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // No solver thread is left, so these buffers are freed directly. Each call erases its map
    // entry, which is what ends the loop.
    while (!m_RetiredEmissive.empty())
        ReleaseRetiredEmissive(m_RetiredEmissive.begin()->first, false);
    // Data read for scenes that were never integrated would otherwise leak.
    m_DataStore.ReleaseAll();
}

int32_t EnlightenRuntimeManager::ChosenIrradianceFormat() const { return GetRealtimeGIOutputFormat(); }

bool EnlightenRuntimeManager::UpdateRendererEmissiveColor(Renderer& renderer, const ColorRGBAf& color)
{
    return UpdateRendererEmission(renderer.GetInstanceID(), color);
}

bool EnlightenRuntimeManager::UpdateRendererEmission(int32_t rendererInstanceID, const ColorRGBAf& colour)
{
    const EnlightenRendererInformation* renderer = m_Mapping.GetRendererInformation(rendererInstanceID);
    // The system index comes from the mapping and is checked before it is used: negative means no
    // system, and it may also exceed the table.
    if (!renderer || renderer->systemId < 0 || size_t(renderer->systemId) >= m_Mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = m_Mapping.m_Systems[size_t(renderer->systemId)];
    if (!FastAlbedoUpdates(*renderer, m_DataStore.FindRadiosityData(system.radiositySystemHash), colour))
        return false;
    // The colour was written straight into the staged values, so the system goes to the apply
    // queue and skips the much dearer render queue. The input system hash is the same key as the
    // solver's GUID.
    m_AlbedoApplyQueue.insert(ToKey(system.inputSystemHash));
    return true;
}

namespace
{
// Frees an emissive buffer on the solver's command thread: queued after the
// hand-over of its successor, it runs once no pass reads it any more.
class ReleaseEmissiveCommand : public Enlighten::Command
{
public:
    // Takes over the buffer through a raw pointer; Execute frees it, so nothing else may release
    // it once the command is queued.
    explicit ReleaseEmissiveCommand(Enlighten::EmissiveBuffer* buffer) : m_Buffer(buffer) {}
    void Execute(Enlighten::UpdateManagerWorker*) override { Enlighten::ReleaseAlbedoBuffer(m_Buffer); }

private:
    Enlighten::EmissiveBuffer* m_Buffer;
};
}  // namespace

bool EnlightenRuntimeManager::FastAlbedoUpdates(const EnlightenRendererInformation& renderer, RadiosityData* data, const ColorRGBAf& colour)
{
    // The fast path changes values staged earlier, so it needs the material data, the workspace
    // and the emissive buffers in place. When one is missing the answer is false and nothing is
    // queued.
    if (!data || !data->materialData)
        return false;
    Enlighten::DynamicMaterialWorkspace* workspace = GetDynamicMaterialWorkspace(*data);
    if (!workspace || !GetEmissiveTextureData(*data) || !GetEmissiveBuffer(*data))
        return false;
    const float linear[3] = { GammaToLinearSpace(colour.r), GammaToLinearSpace(colour.g), GammaToLinearSpace(colour.b) };
    // The renderer's points: those inside its rectangle of the system's
    // output; the next hand-over gives the solver the change.
    const float* st = renderer.dynamicLightmapSTInSystem;
    // st holds the scale in its first two values and the offset in its last two; the rectangle
    // runs from offset to offset plus scale. With st = {0.25, 0.5, 0.5, 0} it covers x from 0.5 to
    // 0.75 and y from 0 to 0.5.
    return Enlighten::SetEmissiveColourInRect(workspace, st[2], st[3], st[2] + st[0], st[3] + st[1], linear);
}

// The list holds albedo buffers as well as emissive ones, since ApplyAlbedo retires both.
// throughSolver queues each release behind the commands already sent; a direct release is right
// only when no solver thread can still be reading the buffer.
void EnlightenRuntimeManager::ReleaseRetiredEmissive(const GIKey& systemGuid, bool throughSolver)
{
    auto it = m_RetiredEmissive.find(systemGuid);
    if (it == m_RetiredEmissive.end())
        return;
    for (Enlighten::EmissiveBuffer* buffer : it->second)
    {
        if (throughSolver && m_UpdateManager)
            m_UpdateManager->EnqueueCommand(ReleaseEmissiveCommand(buffer));
        else
            Enlighten::ReleaseAlbedoBuffer(buffer);
    }
    m_RetiredEmissive.erase(it);
}

// Answers false when the renderer belongs to no system or its system is not in the solver.
// Otherwise the system is only queued; the rendering happens in a later Update.
bool EnlightenRuntimeManager::UpdateRendererAlbedo(int32_t rendererInstanceID)
{
    const Hash128 system = m_Mapping.GetInputSystemHashOfRenderer(rendererInstanceID);
    if (system.IsZero() || !m_SystemsByGuid.count(ToKey(system)))
        return false;
    m_AlbedoRenderQueue.insert(ToKey(system));
    return true;
}

void EnlightenRuntimeManager::UpdateAllSystemsAlbedo()
{
    for (auto& entry : m_SystemsByGuid)
        m_AlbedoRenderQueue.insert(entry.first);
}

void EnlightenRuntimeManager::InvalidateEnvironment()
{
    // A key of all ones differs from the zero key for "no environment" and from what a hash is
    // expected to give, so the next UpdateEnvironment finds a change and sends the environment
    // again.
    m_EnvironmentHash = { ~0ull, ~0ull };
}

int32_t EnlightenRuntimeManager::GetQueuedAlbedoSystemCount() const { return int32_t(m_AlbedoRenderQueue.size()); }

void EnlightenRuntimeManager::GetSceneGIDataFolder(int32_t sceneHandle, core::string& folder)
{
    const core::string path = m_Hooks.scenePath ? m_Hooks.scenePath(sceneHandle) : core::string();
    // Assets/Levels/Main.scene gives Assets/Levels/GI/Main. Without a scene path both joins meet
    // empty sides and the folder is just GI.
    folder = JoinPath(JoinPath(ParentPath(path), "GI"), PathWithoutExtension(LastPathComponent(path)));
}

// Only reads files and leaves the results in the store under the scene's handle. The solver sees
// nothing of them until SynchronizeSystems commits that handle.
bool EnlightenRuntimeManager::LoadSceneGIData(int32_t sceneHandle, const core::string& folder, const EnlightenSceneMapping& mapping)
{
    std::vector<Hash128> systems;
    mapping.CollectRadiositySystemHashes(systems);
    SortedKeyArray<GIKey> wanted = KeySet(systems);
    for (const GIKey& key : wanted.Entries())
    {
        RadiosityData data;
        if (ReadSystemDataFiles(folder, ToHash(key), data))
            m_DataStore.AddPendingSystemData(sceneHandle, data);
        else
            ReleaseRadiosityData(data);
    }
    SortedKeyArray<GIKey> probeSets = KeySet(mapping.m_Probesets);
    for (const GIKey& key : probeSets.Entries())
    {
        ProbeSetData data;
        data.hash = ToHash(key);
        // Both reads run before either result is tested, so the release below has to cope with one
        // half being filled and the other not.
        const bool core = ReadProbeSetCoreFile(data.probeSetCore, folder, data.hash);
        const bool positions = ReadProbeSetPositionsFile(data.positions, folder, data.hash);
        if (core && positions)
            m_DataStore.AddPendingProbeSetData(sceneHandle, data);
        else
            ReleaseProbeSetData(data);
    }
    // Cleared last and with release order, after the pending data is in the store.
    m_SceneLoadPending.store(false, std::memory_order_release);
    return true;
}

void EnlightenRuntimeManager::OnSceneLoaded(int32_t sceneHandle)
{
    const EnlightenSceneMapping* mapping = m_Hooks.currentMapping ? m_Hooks.currentMapping() : nullptr;
    // Without a mapping the scene is synchronised against an empty one, which removes what the
    // solver holds. It is static so that both sides of the choice are lvalues and no mapping is
    // copied.
    static const EnlightenSceneMapping s_Empty;
    SynchronizeSystems(sceneHandle, core::string(), mapping ? *mapping : s_Empty);
}

// Creates the solver on first use. RecreateUpdateManager sets m_UpdateManager before it
// synchronises, so the nested calls made from there find it and do not recurse.
HLRTManager* EnlightenRuntimeManager::GetUpdateManager()
{
    if (!m_UpdateManager)
        RecreateUpdateManager();
    return m_UpdateManager;
}

// Worker count, output format and lightmaps mode are fixed when the solver is created, so a change
// in one of them needs a new solver. Without the usage hook the usage is 0, which still means one
// worker.
bool EnlightenRuntimeManager::NeedsRecreate()
{
    const int usage = m_Hooks.realtimeGICPUUsage ? m_Hooks.realtimeGICPUUsage() : 0;
    return GetRealtimeGIWorkerCount(m_ProcessorCount, usage) != m_WorkerCount || ChosenIrradianceFormat() != m_CreatedOutputFormat
        || CurrentLightmapsMode() != m_CreatedLightmapsMode;
}

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    if (m_UpdateManager)
    {
        // The data stays in the store: the new solver is filled from it at the end of this method.
        // This has to run while m_UpdateManager is still set, or removing the systems would create
        // another solver.
        ClearSystemsAndProbeSets(false);
        m_UpdateManager->FlushAndWait();
        m_UpdateManager->StopWorkerThread();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // A zero key makes UpdateEnvironment send the environment to the new solver if there is one.
    m_EnvironmentHash = GIKey();
    // The new solver knows no light: the next update sends every one, from
    // what culling reports after it.
    m_Lights.Clear();
    m_VisibleLights.Clear();

    Enlighten::UpdateManagerProperties properties;
    const int32_t format = ChosenIrradianceFormat();
    // The same choice between 5 and 6 is made in AddSystem for the solution space, so the two
    // lines have to change together.
    properties.m_IrradianceOutputFormat = format == kGITextureFormatRGB9e5 ? 5 : 6;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    const int mode = CurrentLightmapsMode();
    properties.m_SolveType = mode == 0 ? 0 : mode == 1 ? 1 : 8;
    properties.m_Reserved = 4;
    properties.m_WorkerThreadAffinity = -1;
    // Kept for NeedsRecreate, which compares them with the current settings.
    m_CreatedOutputFormat = format;
    m_CreatedLightmapsMode = mode;

    const int usage = m_Hooks.realtimeGICPUUsage ? m_Hooks.realtimeGICPUUsage() : 0;
    m_WorkerCount = GetRealtimeGIWorkerCount(m_ProcessorCount, usage);
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerCount);
    m_UpdateManager = HLRTManager::Create(properties);

    // Forced, because m_WorkerProperties may already equal the wanted values while the new solver
    // has not been given them.
    ConfigureWorkerProperties(true);

    // AddProbeSet looks up output positions in this table, so it must be filled before the store's
    // probe sets are added.
    CollectProbeOutputIndices();
    SynchronizeWithStore(false);
}

void EnlightenRuntimeManager::CollectProbeOutputIndices()
{
    m_ProbeOutputIndices.clear();
    m_HasLightProbes = m_Hooks.lightProbeSets && m_Hooks.lightProbeSets(m_ProbeOutputIndices, m_LightProbeCount);
    // A hook that answers false may still have written something, so both results are reset.
    if (!m_HasLightProbes)
    {
        m_ProbeOutputIndices.clear();
        m_LightProbeCount = 0;
    }
    // Sorted by key for the binary search in AddProbeSet.
    std::sort(m_ProbeOutputIndices.begin(), m_ProbeOutputIndices.end(), [](const auto& a, const auto& b) { return ToKey(a.first) < ToKey(b.first); });
}

// Probe sets in the solver write through pointers into m_RealtimeProbeSH. The wait ends a running
// pass before assign overwrites the array and perhaps moves it.
void EnlightenRuntimeManager::ResizeProbeOutput(int32_t probeCount)
{
    if (m_UpdateManager)
        m_UpdateManager->FlushAndWait();
    // Each probe takes 27 floats, 9 for each of three channels: 10 probes make 270 zeros. A
    // negative count gives an empty array.
    m_RealtimeProbeSH.assign(size_t(std::max(probeCount, 0)) * 27, 0.0f);
}

void EnlightenRuntimeManager::ClearSystemsAndProbeSets(bool releaseData)
{
    SortedKeyArray<GIKey> none;
    // The tests for empty tables matter: SyncSystems and SyncProbeSets create a solver when there
    // is none, which must not happen just to remove nothing.
    if (!m_SystemsByHash.Empty())
        SyncSystems(none, m_Mapping, releaseData);
    if (!m_ProbeSetsByHash.Empty())
        SyncProbeSets(none, releaseData);
}

void EnlightenRuntimeManager::SynchronizeWithStore(bool releaseData)
{
    if (!m_UpdateManager)
    {
        RecreateUpdateManager();  // ends with this same synchronisation
        return;
    }
    // What the store has loaded is taken as the wanted set, so the solver ends up holding what can
    // be added from there.
    SyncSystems(m_DataStore.GetLoadedSystems(), m_Mapping, releaseData);
    SyncProbeSets(m_DataStore.GetLoadedProbeSets(), releaseData);
}

void EnlightenRuntimeManager::SyncSystems(SortedKeyArray<GIKey>& wanted, const EnlightenSceneMapping& mapping, bool releaseData)
{
    // Made first: a new update manager adds what the store holds, which the
    // difference below must already see.
    HLRTManager* manager = GetUpdateManager();
    std::vector<GIKey> add;
    std::vector<SystemEntry> remove;
    if (Difference(m_SystemsByHash, wanted, add, remove) == 0)
        return;
    // Removals come before additions, and the entries are copies, so erasing them from
    // m_SystemsByHash does not disturb this loop.
    for (const SystemEntry& e : remove)
        RemoveSystem(e);
    // A system that fails to be added stays out of m_SystemsByHash, so a later call finds it
    // missing and tries again.
    for (const GIKey& k : add)
        AddSystem(ToHash(k), mapping);
    // A counter of -1 keeps every system updating, so the change in the set spreads through the
    // solution over the following passes.
    manager->SetAllUpdateCounters(-1);
    for (const SystemEntry& e : remove)
    {
        // RemoveSystem leaves work for the solver's thread. Its data may be released only after
        // that thread has caught up, or a pass could read freed memory.
        manager->FlushAndWait();
        if (releaseData)
            m_DataStore.ReleaseSystem(ToHash(e.key));
    }
}

void EnlightenRuntimeManager::SyncProbeSets(SortedKeyArray<GIKey>& wanted, bool releaseData)
{
    // Made first: a new update manager adds what the store holds, which the
    // difference below must already see.
    HLRTManager* manager = GetUpdateManager();
    std::vector<GIKey> add;
    std::vector<ProbeSetEntry> remove;
    if (Difference(m_ProbeSetsByHash, wanted, add, remove) == 0)
        return;
    for (const ProbeSetEntry& e : remove)
        RemoveProbeSet(e);
    for (const GIKey& k : add)
        AddProbeSet(ToHash(k));
    manager->SetAllUpdateCounters(-1);
    // The same order as in SyncSystems: the removal has to reach the solver before the probe set's
    // data is given up.
    for (const ProbeSetEntry& e : remove)
    {
        manager->FlushAndWait();
        if (releaseData)
            m_DataStore.ReleaseProbeSet(ToHash(e.key));
    }
}

void EnlightenRuntimeManager::SynchronizeSystems(int32_t sceneHandle, const core::string&, const EnlightenSceneMapping& mapping)
{
    // Ends a running pass before the mapping and the probe output change below.
    if (m_UpdateManager)
        m_UpdateManager->FlushAndWait();
    // A caller may pass m_Mapping itself, in which case there is nothing to copy.
    if (&mapping != &m_Mapping)
        m_Mapping = mapping;
    std::vector<Hash128> systems;
    m_Mapping.CollectRadiositySystemHashes(systems);
    SortedKeyArray<GIKey> wantedSystems = KeySet(systems);
    SortedKeyArray<GIKey> wantedProbeSets = KeySet(m_Mapping.m_Probesets);

    // Pending data of this scene becomes findable here. AddSystem and AddProbeSet look it up by
    // hash, so this has to come before the solver is synchronised.
    m_DataStore.CommitPendingSceneData(sceneHandle);

    CollectProbeOutputIndices();
    if (m_HasLightProbes)
    {
        // Filled from a table that is already in key order, so the merge in Difference works
        // without another sort.
        SortedKeyArray<GIKey> known;
        for (const auto& p : m_ProbeOutputIndices)
            known.Append(ToKey(p.first));
        std::vector<GIKey> add;
        std::vector<ProbeSetEntry> remove;
        Difference(m_ProbeSetsByHash, known, add, remove);
        // A probe set in the solver that the new layout lacks means positions in the output may
        // have shifted. All sets leave the solver first, with their data kept, so that none still
        // points into the array when it is resized; the synchronisation below adds them back at
        // their new positions.
        if (!remove.empty())
        {
            SortedKeyArray<GIKey> none;
            if (m_UpdateManager)
                SyncProbeSets(none, false);
            ResizeProbeOutput(m_LightProbeCount);
        }
        else if (!add.empty())
        {
            if (m_RealtimeProbeSH.empty() || m_ProbeSetsByHash.Empty())
                ResizeProbeOutput(m_LightProbeCount);
        }
        else if (known.Empty())
        {
            ResizeProbeOutput(m_LightProbeCount);
        }
    }

    GetUpdateManager();
    SyncSystems(wantedSystems, m_Mapping, true);
    SyncProbeSets(wantedProbeSets, true);
    // Loaded data the mapping does not want is dropped first; the solver is then matched against
    // what the store still holds.
    m_DataStore.ReleaseUnwantedSystems(wantedSystems);
    m_DataStore.ReleaseUnwantedProbeSets(wantedProbeSets);
    SynchronizeWithStore(true);
    if (m_HasLightProbes && m_Hooks.setRealtimeProbeSH)
        m_Hooks.setRealtimeProbeSH(m_RealtimeProbeSH);
    // Comes last, since the texture ids are found through the systems added above.
    PublishAtlasTextures();
}

// A system has two identities: the hash finds its data in the store, the GUID names it in the
// solver and equals its input system hash. The tables are filled only after every step has worked,
// so a false answer leaves no entry in them.
bool EnlightenRuntimeManager::AddSystem(const Hash128& hash, const EnlightenSceneMapping& mapping)
{
    const core::string name = HexOf(hash);
    RadiosityData* data = m_DataStore.FindRadiosityData(hash);
    if (!data || !data->systemCore)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten system data: %s. RadiosityData is missing.", name.c_str());
        return false;
    }
    const Geo::GeoGuid guid = data->systemCore->m_SystemId;
    HLRTManager* manager = GetUpdateManager();
    auto* system = static_cast<AtlasedSystem*>(manager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1));
    if (!system)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten system %s: Failed to allocate system.", name.c_str());
        return false;
    }
    if (!manager->AddSystem(system))
    {
        system->Release();
        manager->RemoveSystem(guid);
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten system %s: Failed to add system to manager.", name.c_str());
        return false;
    }
    const int32_t irradianceFormat = ChosenIrradianceFormat();
    bool texturesOk = true;
    // Slot 0 takes the irradiance in the chosen format, slot 1 is RGBA8 in either case. Each
    // texture wraps a pointer into the atlas pixels, so solver output lands there without a copy.
    for (int slot = 0; slot < 2; ++slot)
    {
        int32_t rowPitch = 0;
        uint8_t* pixels = GetAtlasPixels(guid, system, slot, mapping, rowPitch);
        if (!pixels)
        {
            texturesOk = false;
            continue;
        }
        const int32_t code = slot == 0 && irradianceFormat == kGITextureFormatRGB9e5 ? Enlighten::kTextureFormatRGB9E5 : Enlighten::kTextureFormatRGBA8;
        system->m_Textures[slot] = ZeruzGPUTexture::Create(ZeruzGPUTextureUpdater::Create(code, rowPitch, pixels));
        texturesOk = texturesOk && system->m_Textures[slot] != nullptr;
    }
    // A system that cannot be bound leaves the solver again, so the next
    // synchronisation retries it from scratch.
    if (!texturesOk)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten system %s: Failed to get the system texture pointer.", name.c_str());
        manager->RemoveSystem(guid);
        return false;
    }
    Enlighten::SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(data->systemCore, system->m_Textures[0], system->m_Textures[1], irradianceFormat == kGITextureFormatRGB9e5 ? 5 : 6);
    // The solution space is built from the core's points and the system from the input workspace.
    // If their counts differ the two do not belong together and must not be bound.
    if (!space || space->m_Core->GetPointCount() != system->m_PointCount)
    {
        delete space;
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten system %s: Failed to allocate system solution space.", name.c_str());
        manager->RemoveSystem(guid);
        return false;
    }
    manager->SetSystemSolutionSpace(system, space);
    // The environment is named by GUID, so this one command is enough: UpdateEnvironment later
    // replaces the values under the same GUID.
    manager->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(guid, &Enlighten::BaseSystem::SetEnvironment, m_EnvironmentGuid));
    m_SystemsByHash.Append({ ToKey(hash), guid });
    m_SystemsByGuid[KeyOfGuid(guid)] = system;
    m_HashByGuid[KeyOfGuid(guid)] = ToKey(hash);
    // A new system has no rendered albedo yet, so it joins the render queue at once.
    m_AlbedoRenderQueue.insert(KeyOfGuid(guid));
    return true;
}

// Finds or creates the atlas record shared by the systems of one atlas and answers where this
// system's rectangle starts in the slot's pixels. Null means the system cannot be bound: no atlas,
// no texture host, no pixels, or a rectangle that leaves the atlas.
uint8_t* EnlightenRuntimeManager::GetAtlasPixels(const Geo::GeoGuid& guid, AtlasedSystem* system, int slot, const EnlightenSceneMapping& mapping, int32_t& rowPitch)
{
    const Hash128 inputHash = ToHash(KeyOfGuid(guid));
    const EnlightenSystemInformation* info = mapping.GetSystem(inputHash);
    const EnlightenSystemAtlasInformation* atlas = info ? mapping.GetSystemAtlas(info) : nullptr;
    IGITextureHost* host = m_Hooks.textures;
    if (!atlas || !host)
        return nullptr;
    auto& slotRecord = m_AtlasRecords[ToKey(atlas->atlasHash)];
    if (!slotRecord)
    {
        slotRecord = std::make_unique<AtlasTextureRecord>();
        // Every call counts one user, and AddSystem calls once for each of its two slots, so the
        // first system of an atlas brings the count to 2. ReleaseUnusedAtlasRecords drops a record
        // only at 0.
        slotRecord->userCount.store(1, std::memory_order_release);
    }
    else
    {
        slotRecord->userCount.fetch_add(1, std::memory_order_acq_rel);
    }
    AtlasTextureRecord& record = *slotRecord;
    // The record lives on the heap behind a unique_ptr, so this pointer holds when the map moves
    // its entries around.
    system->m_AtlasRecord = &record;

    const int size = atlas->atlasSize;
    const int index = slot == 1 ? 1 : 0;
    const int format = slot == 1 ? kGITextureFormatRGBA32 : ChosenIrradianceFormat();
    // Systems of one atlas share its textures, so only the first one creates them. A fresh texture
    // is due for upload but not valid, which keeps AreAllSystemsReady at false until valid output
    // has been uploaded.
    if (!host->Exists(record.textureIDs[index]))
    {
        record.textureIDs[index] = size > 0 ? host->CreateTexture(index == 0 ? 3 : 4, size, format) : 0;
        record.uploadPending[index].store(1, std::memory_order_release);
        record.outputValid[index].store(0, std::memory_order_release);
    }
    RadiosityData* data = m_DataStore.FindRadiosityData(info->radiositySystemHash);
    // The call for slot 1 also fills the third texture, which comes from the loaded data and not
    // from the solver.
    if (slot == 1)
    {
        if (!host->Exists(record.textureIDs[2]))
            record.textureIDs[2] = size > 0 ? host->CreateTexture(4, size, kGITextureFormatRGBA32) : 0;
        uint8_t* colour = host->GetWritablePixels(record.textureIDs[2]);
        const Geo::GeoRGBXTexture* rgbx = data ? data->rgbxTexture : nullptr;
        if (colour && rgbx && rgbx->GetTexels())
        {
            // Clipped to the atlas: the image size comes from a file.
            const int w = std::min(rgbx->GetWidth(), size - info->atlasOffsetX);
            const int h = std::min(rgbx->GetHeight(), size - info->atlasOffsetY);
            // Copied row by row, since image and atlas differ in width. In an atlas of 64 with the
            // offset at 48, a 32 wide image is clipped to 16 texels a row. A negative offset skips
            // the copy, and a negative width copies 0 bytes.
            for (int y = 0; y < h && info->atlasOffsetX >= 0 && info->atlasOffsetY >= 0; ++y)
                memcpy(colour + (size_t(info->atlasOffsetY + y) * size + size_t(info->atlasOffsetX)) * 4, rgbx->GetTexels() + size_t(y) * rgbx->GetWidth(), size_t(std::max(w, 0)) * 4);
        }
        record.uploadPending[2].store(1, std::memory_order_release);
        // Valid at once: no pass has to write this texture first.
        record.outputValid[2].store(1, std::memory_order_release);
    }
    uint8_t* pixels = host->GetWritablePixels(record.textureIDs[index]);
    // The solver writes the core's output rectangle at the offset: it must
    // lie inside the atlas.
    const Enlighten::RadSystemCore* core = data ? data->systemCore : nullptr;
    // Added in 64 bits, so a large offset cannot wrap round and pass the test.
    if (!pixels || !core || info->atlasOffsetX < 0 || info->atlasOffsetY < 0 || int64_t(info->atlasOffsetX) + core->GetOutputWidth() > size
        || int64_t(info->atlasOffsetY) + core->GetOutputHeight() > size)
        return nullptr;
    // A texel takes 4 bytes in both formats. In an atlas of 64 the pitch is 256, and the offset
    // (8, 2) lies 2 * 256 + 8 * 4 = 544 bytes in.
    rowPitch = size * 4;
    return pixels + size_t(info->atlasOffsetY) * size_t(rowPitch) + size_t(info->atlasOffsetX) * 4;
}

void EnlightenRuntimeManager::RemoveSystem(const SystemEntry& entry)
{
    const GIKey guidKey = KeyOfGuid(entry.guid);
    auto it = m_SystemsByGuid.find(guidKey);
    if (it != m_SystemsByGuid.end() && m_UpdateManager)
    {
        m_UpdateManager->ReleaseSystemSolutionSpaces(it->second);
        m_UpdateManager->RemoveSystem(entry.guid);
    }
    // Queued after the removal: no pass reads them after it.
    ReleaseRetiredEmissive(guidKey, true);
    m_HashByGuid.erase(guidKey);
    if (it != m_SystemsByGuid.end())
        m_SystemsByGuid.erase(it);
    m_SystemsByHash.Erase(entry.key);
    // A key still in the render queue is left there; RunAlbedoRenderQueue drops keys that
    // m_SystemsByGuid no longer holds.
    m_AlbedoApplyQueue.erase(guidKey);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash)
{
    const core::string name = HexOf(hash);
    ProbeSetData* data = m_DataStore.FindProbeSetData(hash);
    if (!data || !data->probeSetCore)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten probeset %s: Data not available.", name.c_str());
        return false;
    }
    const Geo::GeoGuid guid = data->probeSetCore->m_ProbeSetId;
    // The table gives the index of the set's first probe in the output. A set the table does not
    // name has no place to write to and is left out without an error.
    auto it = std::lower_bound(m_ProbeOutputIndices.begin(), m_ProbeOutputIndices.end(), ToKey(hash), [](const auto& e, const GIKey& k) { return ToKey(e.first) < k; });
    const int32_t first = it != m_ProbeOutputIndices.end() && ToKey(it->first) == ToKey(hash) ? it->second : -1;
    if (first < 0)
        return false;
    HLRTManager* manager = GetUpdateManager();
    const int32_t count = data->probeSetCore->GetProbeCount();
    // The probes' records must lie inside the SH output.
    Enlighten::BaseProbeSet* probeSet = nullptr;
    // Sets write at first * 27 floats and take 108 bytes a probe, which is 27 floats of 4 bytes.
    // With first = 10 and 5 probes the array must hold at least 15 * 27 = 405 floats.
    if (count >= 0 && (size_t(first) + size_t(count)) * 27 <= m_RealtimeProbeSH.size())
        probeSet = manager->AllocateProbeSet(data->probeSetCore, 0, data->positions, 9, m_RealtimeProbeSH.data() + size_t(first) * 27, size_t(count) * 108);
    if (!probeSet)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten probe set: Failed to allocate probe set %s.", name.c_str());
        return false;
    }
    if (!manager->AddProbeSet(probeSet))
    {
        // The solver did not take the set, so it is given back here.
        manager->ReleaseProbeSet(probeSet);
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Error adding Enlighten probe set: Failed to add probe set %s to update manager.", name.c_str());
        return false;
    }
    manager->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(guid, &Enlighten::BaseProbeSet::SetEnvironment, m_EnvironmentGuid));
    // Version 0 is what HandOverChangedProbeOutput compares with first; output with any other
    // version is handed over.
    m_ProbeSetsByGuid.emplace(KeyOfGuid(guid), ProbeSetRecord { probeSet, 0 });
    m_HashByGuid[KeyOfGuid(guid)] = ToKey(hash);
    m_ProbeSetsByHash.Append({ ToKey(hash), guid });
    return true;
}

void EnlightenRuntimeManager::RemoveProbeSet(const ProbeSetEntry& entry)
{
    if (m_UpdateManager)
        m_UpdateManager->RemoveProbeSet(entry.guid);
    m_HashByGuid.erase(KeyOfGuid(entry.guid));
    m_ProbeSetsByGuid.erase(KeyOfGuid(entry.guid));
    m_ProbeSetsByHash.Erase(entry.key);
}

void EnlightenRuntimeManager::PublishAtlasTextures()
{
    std::vector<RealtimeLightmapTextures> table;
    // Every atlas gets an entry, left at its defaults when its first system is not usable, so
    // positions in the table match positions in m_SystemAtlases.
    for (const EnlightenSystemAtlasInformation& atlas : m_Mapping.m_SystemAtlases)
    {
        RealtimeLightmapTextures entry;
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < m_Mapping.m_Systems.size())
        {
            const EnlightenSystemInformation& system = m_Mapping.m_Systems[size_t(atlas.firstSystemId)];
            // Systems of one atlas share a record, so the first system is enough to find the
            // atlas's textures.
            for (int slot = 0; slot < 3; ++slot)
                entry.textureIDs[slot] = GetSystemOutputTexture(system.radiositySystemHash, slot);
            if (entry.textureIDs[0] == 0)
                DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning, "GI output for inputsystem: %s (%s) is missing.", HexOf(system.inputSystemHash).c_str(),
                    HexOf(system.radiositySystemHash).c_str());
        }
        table.push_back(entry);
    }
    if (m_Hooks.publishRealtimeLightmaps)
        m_Hooks.publishRealtimeLightmaps(table);
}

void EnlightenRuntimeManager::ReleaseAtlasRecordTextures(AtlasTextureRecord& record)
{
    // Solver systems may still write into the pixels of a record with users, so its textures must
    // stay.
    if (record.userCount.load(std::memory_order_acquire) >= 1)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int32_t& id : record.textureIDs)
    {
        if (m_Hooks.textures && m_Hooks.textures->Exists(id))
            m_Hooks.textures->Destroy(id);
        // Cleared so that a later call does not destroy the same id again, and so that
        // GetAtlasPixels creates a new texture if the record is used once more.
        id = 0;
    }
}

void EnlightenRuntimeManager::ReleaseAtlasTextures(const Hash128& atlasHash)
{
    if (AtlasTextureRecord* record = FindAtlasRecord(atlasHash))
        ReleaseAtlasRecordTextures(*record);
}

void EnlightenRuntimeManager::ReleaseUnusedAtlasRecords()
{
    for (auto it = m_AtlasRecords.begin(); it != m_AtlasRecords.end();)
    {
        if (it->second->userCount.load(std::memory_order_acquire) == 0)
        {
            ReleaseAtlasRecordTextures(*it->second);
            // erase answers the next entry, so the iterator is advanced only in the other branch.
            it = m_AtlasRecords.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

bool EnlightenRuntimeManager::UploadPendingOutputs()
{
    bool uploaded = false;
    for (auto& entry : m_AtlasRecords)
    {
        AtlasTextureRecord& record = *entry.second;
        for (int slot = 0; slot < 3; ++slot)
        {
            // Read and cleared in one atomic step before the upload. A pass that finishes during
            // the upload sets the flag again, and the next call uploads once more.
            if (record.uploadPending[slot].exchange(0, std::memory_order_acq_rel) == 0)
                continue;
            // A cleared byte counts even when its texture is gone.
            uploaded = true;
            if (m_Hooks.textures && m_Hooks.textures->Exists(record.textureIDs[slot]))
                m_Hooks.textures->Upload(record.textureIDs[slot]);
        }
    }
    if (uploaded)
        ++m_OutputVersion;
    return uploaded;
}

namespace
{
double MonotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Geo::GeoGuid GuidOfKey(const GIKey& key) { return { key.first, key.second }; }

}  // namespace

// Renders a system's surfaces through the hooks and stages the result in its workspace. It does
// not touch the buffers the solver reads; ApplyAlbedo makes new ones from the staged values.
bool EnlightenRuntimeManager::RenderSystemAlbedo(const Geo::GeoGuid& systemGuid)
{
    auto hash = m_HashByGuid.find(KeyOfGuid(systemGuid));
    RadiosityData* data = m_DataStore.FindRadiosityData(hash != m_HashByGuid.end() ? ToHash(hash->second) : Hash128());
    if (!data || !data->materialData)
        return false;
    void* albedoTexels = GetAlbedoTextureData(*data);
    void* emissiveTexels = GetEmissiveTextureData(*data);
    Enlighten::DynamicMaterialWorkspace* workspace = GetDynamicMaterialWorkspace(*data);
    int32_t w = 0, h = 0;
    if (!albedoTexels || !emissiveTexels || !GetAlbedoBuffer(*data) || !GetEmissiveBuffer(*data) || !workspace || !GetAlbedoTextureSize(*data, w, h))
        return false;
    // Without a renderer the staged values stay those of the material data.
    if (!m_Hooks.renderAlbedo || !m_Hooks.renderEmissive)
        return true;

    std::vector<AlbedoRenderEntry> entries;
    const int systemIndex = m_Mapping.FindSystemIndex(ToHash(KeyOfGuid(systemGuid)));
    if (systemIndex >= 0)
    {
        const EnlightenSystemInformation& system = m_Mapping.m_Systems[size_t(systemIndex)];
        // The range is clamped to the table at both ends, so indices beyond it yield fewer
        // entries, or none, instead of a read past the end.
        const size_t first = std::min(size_t(system.rendererIndex), m_Mapping.m_Renderers.size());
        const size_t last = std::min(first + system.rendererSize, m_Mapping.m_Renderers.size());
        for (size_t i = first; i < last; ++i)
        {
            const EnlightenRendererInformation& record = m_Mapping.m_Renderers[i];
            AlbedoRenderEntry entry;
            entry.instanceID = record.renderer;
            // Renderers here carry no transform of their own into the system.
            EnlightenSceneMapping::GetRendererRealtimeLightmapST(nullptr, record, entry.lightmapST);
            entries.push_back(entry);
        }
    }
    // Surfaces are rendered at twice the size and come back halved. The chart map is per rendered
    // texel and is used only when its size matches: a 64 x 32 system needs a map of 128 x 64, and
    // otherwise goes without one.
    const int32_t* chartMap = data->chartIndexMap && data->chartIndexMap->width == 2 * w && data->chartIndexMap->height == 2 * h
                                  ? reinterpret_cast<const int32_t*>(data->chartIndexMap->data)
                                  : nullptr;
    const size_t texels = size_t(w) * size_t(h);
    {
        // Rendered into a buffer of its own, so a failed render leaves the system's texels as they
        // were.
        std::vector<uint8_t> buffer(texels * 4);
        if (!m_Hooks.renderAlbedo(2 * w, 2 * h, entries, buffer.data(), 1, 1, kMetaAlbedo, true, chartMap))
            return false;
        memcpy(albedoTexels, buffer.data(), texels * 4);
    }
    {
        // Emission takes 8 bytes a texel against 4 for albedo, which the row pitches below repeat.
        std::vector<uint8_t> buffer(texels * 8);
        if (!m_Hooks.renderEmissive(2 * w, 2 * h, entries, buffer.data(), 1, 1, kMetaRealtimeEmission, true, chartMap))
            return false;
        memcpy(emissiveTexels, buffer.data(), texels * 8);
    }
    Enlighten::InputTextureSamplePointers albedo{ albedoTexels, w, h, 4 * w };
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, albedo))
        return false;
    Enlighten::InputTextureSamplePointers emission{ emissiveTexels, w, h, 8 * w };
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emission);
}

bool EnlightenRuntimeManager::ApplyAlbedo(const Geo::GeoGuid& systemGuid)
{
    auto hash = m_HashByGuid.find(KeyOfGuid(systemGuid));
    const Hash128 systemHash = hash != m_HashByGuid.end() ? ToHash(hash->second) : Hash128();
    RadiosityData* data = m_DataStore.FindRadiosityData(systemHash);
    if (!data)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Failed to apply albedo. SystemCoreData %s not found.", HexOf(systemHash).c_str());
        return false;
    }
    Enlighten::AlbedoBuffer* current = GetAlbedoBuffer(*data);
    Enlighten::EmissiveBuffer* currentEmissive = GetEmissiveBuffer(*data);
    Enlighten::DynamicMaterialWorkspace* workspace = GetDynamicMaterialWorkspace(*data);
    if (!current || !currentEmissive || !workspace || !data->materialData)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.",
            static_cast<void*>(current), static_cast<void*>(currentEmissive), static_cast<void*>(workspace), static_cast<void*>(data->materialData));
        return false;
    }
    // The solver may be reading the buffers it holds: the staged values go
    // into new ones, and the old ones are freed behind the hand-over.
    Enlighten::AlbedoBuffer* albedo = Enlighten::CreateAlbedoBuffer(data->inputWorkspace, data->materialData);
    Enlighten::EmissiveBuffer* emissive = Enlighten::CreateEmissiveBuffer(data->inputWorkspace, data->materialData);
    // Nothing has been swapped at this point, so on failure the new buffers are given up and the
    // solver goes on with the old ones.
    if (!albedo || !emissive || !Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, albedo) ||
        !Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, emissive))
    {
        Enlighten::ReleaseAlbedoBuffer(albedo);
        Enlighten::ReleaseAlbedoBuffer(emissive);
        return false;
    }
    // The order counts: retire the old buffers, point the data at the new ones, queue the
    // hand-over, then queue the releases. Commands run in the order they are queued, so the solver
    // has switched before the old buffers are freed.
    std::vector<Enlighten::EmissiveBuffer*>& retired = m_RetiredEmissive[KeyOfGuid(systemGuid)];
    retired.push_back(current);
    retired.push_back(currentEmissive);
    data->albedoBuffer = albedo;
    data->emissiveBuffer = emissive;
    Enlighten::SystemAlbedoData handOver;
    handOver.albedo = albedo;
    handOver.emissive = emissive;
    m_UpdateManager->EnqueueCommand(
        Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(systemGuid, &Enlighten::BaseSystem::SetAlbedoData, handOver));
    ReleaseRetiredEmissive(KeyOfGuid(systemGuid), true);
    return true;
}

double EnlightenRuntimeManager::NowMs() const
{
    // m_Clock replaces the steady clock when set, which makes the time budgets of the two albedo
    // queues controllable.
    return m_Clock != nullptr ? m_Clock() : MonotonicMs();
}

bool EnlightenRuntimeManager::RunAlbedoRenderQueue()
{
    const double start = NowMs();
    for (;;)
    {
        if (m_AlbedoRenderQueue.empty())
            return true;
        // Copied, because the entry it came from is erased below while the key's work is already
        // done.
        const GIKey key = *m_AlbedoRenderQueue.begin();
        // Systems removed since they were queued are skipped, and a failed render is not passed
        // on. Both leave the queue all the same, so one bad system cannot block the others.
        if (m_SystemsByGuid.count(key) && RenderSystemAlbedo(GuidOfKey(key)))
            m_AlbedoApplyQueue.insert(key);
        m_AlbedoRenderQueue.erase(m_AlbedoRenderQueue.begin());
        // Tested after the work, so each call gets through at least one system however small the
        // budget. False means the time ran out, even if the queue has just become empty.
        if (NowMs() - start >= double(m_AlbedoTimeBudgetMs))
            return false;
    }
}

void EnlightenRuntimeManager::RunAlbedoApplyQueue()
{
    if (m_AlbedoApplyQueue.empty())
        return;
    const double start = NowMs();
    for (;;)
    {
        if (m_AlbedoApplyQueue.empty())
            break;
        if (ApplyAlbedo(GuidOfKey(*m_AlbedoApplyQueue.begin())))
            m_AlbedoApplyQueue.erase(m_AlbedoApplyQueue.begin());
        else
            ErrorString("Failed to issue albedo update.");
        if (NowMs() - start >= double(m_AlbedoTimeBudgetMs))
            break;
    }
    // The solver keeps updating every system once new albedo arrived.
    if (m_AlbedoApplyQueue.empty())
        m_UpdateManager->SetAllUpdateCounters(-1);
    // Enters the keys of debug views 1 and 2, which change after each run of the queue.
    ++m_AlbedoVersion;
}

// Mixes the kind into the system's GUID, then the version of what the view shows: the albedo
// version for 1 and 2, the output version for 3, 4 and 7. A picture stored under the key thus goes
// out of date by itself; the other kinds keep one key per system.
Hash128 EnlightenRuntimeManager::GetDebugViewKey(const Geo::GeoGuid& system, int kind) const
{
    uint64_t h1 = system.A, h2 = system.B;
    const int32_t k = kind;
    SpookyHash128(&k, sizeof(k), &h1, &h2);
    if (kind == 1 || kind == 2)
        SpookyHash128(&m_AlbedoVersion, sizeof(m_AlbedoVersion), &h1, &h2);
    else if (kind == 3 || kind == 4 || kind == 7)
        SpookyHash128(&m_OutputVersion, sizeof(m_OutputVersion), &h1, &h2);
    return ToHash(GIKey{ h1, h2 });
}

bool EnlightenRuntimeManager::UsesSkyboxCapture(const GIAmbientSource& source) const
{
    return source.mode == 0 && source.hasSkybox && m_Hooks.captureSkybox;
}

bool EnlightenRuntimeManager::ComputeEnvironment(const GIAmbientSource& source, std::vector<float>& values) const
{
    const size_t faceTexels = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution);
    // Six faces of four floats a texel, face after face: a resolution of 8 makes 64 * 6 * 4 = 1536
    // floats.
    values.assign(faceTexels * 6 * 4, 0.0f);
    if (UsesSkyboxCapture(source))
        return m_Hooks.captureSkybox(m_EnvironmentResolution, values.data());
    // Gradient: the equator round the sides, the sky above and the ground
    // below, each linearised; anything else one flat linearised sky colour.
    for (int face = 0; face < 6; ++face)
    {
        // Face 2 is the one that looks up and face 3 the one that looks down.
        const float* colour = source.mode == 1 ? (face == 2 ? source.sky : face == 3 ? source.ground : source.equator) : source.sky;
        float texel[4];
        for (int c = 0; c < 3; ++c)
        {
            float v = colour[c];
            // The gradient's colours pass through 8-bit face images.
            if (source.mode == 1)
                v = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
            texel[c] = GammaToLinearSpace(v);
        }
        texel[3] = source.mode == 1 ? 1.0f : colour[3];
        for (size_t t = 0; t < faceTexels; ++t)
            memcpy(&values[(size_t(face) * faceTexels + t) * 4], texel, sizeof(texel));
    }
    return true;
}

// Hashes what the environment is made of, so UpdateEnvironment can tell a change without computing
// the values. The zero key is answered when there is no ambient source or the environment is not
// realtime.
GIKey EnlightenRuntimeManager::ComputeEnvironmentKey() const
{
    GIAmbientSource source;
    if (!m_Hooks.ambientSource || !m_Hooks.ambientSource(source) || (m_Hooks.environmentIsRealtime && !m_Hooks.environmentIsRealtime()))
        return GIKey();
    Hash128 skybox;
    // The skybox's own hash takes part only when the skybox would really be captured; otherwise a
    // change of skybox must not trigger an update.
    const bool captured = UsesSkyboxCapture(source) && m_Hooks.skyboxEnvironmentHash && m_Hooks.skyboxEnvironmentHash(skybox);
    const Hash128 hash = ComputeEnvironmentHash(source, captured ? &skybox : nullptr);
    GIKey key = ToKey(hash);
    // 0, 0 means "no environment".
    if (key == GIKey())
        key.first = 1;
    return key;
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    const GIKey key = ComputeEnvironmentKey();
    if (key == m_EnvironmentHash)
        return;
    GIAmbientSource source;
    if (key != GIKey() && m_Hooks.ambientSource && m_Hooks.ambientSource(source) && ComputeEnvironment(source, m_EnvironmentValues))
        m_UpdateManager->UpdateEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentValues.data());
    else
        m_UpdateManager->RemoveEnvironment(m_EnvironmentGuid);
    // Changed light from outside concerns every system, so all of them are set to keep updating.
    m_UpdateManager->SetAllUpdateCounters(-1);
    m_EnvironmentHash = key;
}

// Puts given values in place of the computed environment. The size must match exactly: 24 is six
// faces of four floats a texel. An empty vector ends this by forgetting the key, so
// UpdateEnvironment computes the environment again if there is one.
bool EnlightenRuntimeManager::SetEnvironmentValues(const std::vector<float>& values)
{
    if (values.empty())
    {
        m_EnvironmentHash = GIKey();
        return true;
    }
    if (values.size() != size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 24)
        return false;
    m_EnvironmentValues = values;
    HLRTManager* manager = GetUpdateManager();
    manager->UpdateEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentValues.data());
    manager->SetAllUpdateCounters(-1);
    // Storing the current source's key makes UpdateEnvironment find no change, so the given values
    // stay until the ambient source itself changes.
    m_EnvironmentHash = ComputeEnvironmentKey();
    return true;
}

namespace
{
// The kit light of a record: its colour at intensity 1, and what its kind
// reads of the position, direction and range.
template<class KitLight>
KitLight KitLightOf(const GILightRecord& record)
{
    KitLight light {};
    memcpy(light.colour, record.colour, sizeof(light.colour));
    light.intensity = 1.0f;
    // Chosen at compile time by the kit type: PointLight gets position and range, a type derived
    // from it gets the direction too, and a type unrelated to it gets only the direction.
    if constexpr (std::is_base_of_v<Enlighten::PointLight, KitLight>)
    {
        memcpy(light.position, record.position, sizeof(light.position));
        light.range = record.range;
    }
    if constexpr (!std::is_same_v<Enlighten::PointLight, KitLight>)
        memcpy(light.direction, record.direction, sizeof(light.direction));
    return light;
}
}  // namespace

void EnlightenRuntimeManager::SendLight(const GILightRecord& record)
{
    // The record's key doubles as the light's GUID, which is how UpdateLights can remove it later
    // from the key alone.
    const Geo::GeoGuid guid = GuidOfKey(record.key);
    if (record.type == kGILightSpot)
    {
        Enlighten::Spotlight light = KitLightOf<Enlighten::Spotlight>(record);
        // spotAngle is the full cone in radians and the solver wants the cosine of the half angle:
        // a cone of 60 degrees, 1.047 radians, gives cos 30 = 0.866.
        light.cosOuter = std::cos(record.spotAngle * 0.5f);
        light.cosInner = std::cos(record.innerSpotAngle * 0.5f);
        m_UpdateManager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(light, guid, Enlighten::kLightSpot, 0));
    }
    else if (record.type == kGILightDirectional)
    {
        m_UpdateManager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(
            KitLightOf<Enlighten::DirectionalLight>(record), guid, Enlighten::kLightDirectional, 1));
    }
    else if (record.type == kGILightPoint)
    {
        m_UpdateManager->EnqueueCommand(
            Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(KitLightOf<Enlighten::PointLight>(record), guid, Enlighten::kLightPoint, 0));
    }
    else
    {
        // Area lights never bounce in realtime.
        return;
    }
    // Reached only by the kinds that were sent.
    ++m_LightsSent;
}

void EnlightenRuntimeManager::SetVisibleLights(const std::vector<Light*>& lights)
{
    std::vector<GILightInput> inputs;
    for (const Light* light : lights)
    {
        GILightInput in;
        // Null lights and lights the hook does not describe are left out; without the hook the
        // list is empty.
        if (light != nullptr && m_Hooks.describeLight && m_Hooks.describeLight(light, in))
            inputs.push_back(in);
    }
    SetVisibleLightInputs(inputs);
}

void EnlightenRuntimeManager::SetVisibleLightInputs(const std::vector<GILightInput>& lights)
{
    // Replaces the whole earlier report. The lights are only stored here; the solver hears of them
    // through UpdateLights, which merges them with the scene's own.
    m_VisibleLights.Clear();
    for (const GILightInput& light : lights)
    {
        if (light.bounceIntensity != 0.0f)
            m_VisibleLights.Append(MakeLightRecord(light));
    }
    // A light reported twice keeps one record.
    m_VisibleLights.Sort();
}

void EnlightenRuntimeManager::UpdateLights()
{
    std::vector<GILightInput> inputs;
    if (m_Hooks.lights)
        m_Hooks.lights(inputs);
    SortedKeyArray<GILightRecord> wanted;
    for (const GILightInput& light : inputs)
    {
        // Realtime lights with some intensity; area lights bake.
        const bool area = light.type == kGILightRectangle || light.type == kGILightDisc;
        if (light.intensity > 0.0f && !area && light.bakeType == 4)
            wanted.Append(MakeLightRecord(light));
    }
    // Culling's lights too; a key present twice keeps one record.
    for (const GILightRecord& record : m_VisibleLights.Entries())
        wanted.Append(record);
    wanted.Sort();
    // Only keys are compared, so a light is sent again when its key changes. Such a light shows up
    // as one removal and one addition.
    if (wanted.GetKeyHash() == m_Lights.GetKeyHash() && wanted.Size() == m_Lights.Size())
        return;
    std::vector<GILightRecord> add;
    std::vector<GIKey> remove;
    const std::vector<GILightRecord>& present = m_Lights.Entries();
    const std::vector<GILightRecord>& next = wanted.Entries();
    size_t i = 0, j = 0;
    // The same merge as in Difference, here over records on both sides.
    while (i < present.size() || j < next.size())
    {
        if (j == next.size() || (i < present.size() && present[i].key < next[j].key))
            remove.push_back(present[i++].key);
        else if (i == present.size() || next[j].key < present[i].key)
            add.push_back(next[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    // Keys are collected above and erased here, because erasing from m_Lights during the walk
    // would disturb the list being read.
    for (const GIKey& key : remove)
    {
        m_UpdateManager->RemoveLight(GuidOfKey(key));
        m_Lights.Erase(key);
        ++m_LightsRemoved;
    }
    for (const GILightRecord& record : add)
    {
        m_Lights.Append(record);
        SendLight(record);
    }
    // Additions went to the end of the table; the next walk needs it in key order again.
    m_Lights.Sort();
    if (!add.empty() || !remove.empty())
        m_UpdateManager->SetAllUpdateCounters(-1);
}

void EnlightenRuntimeManager::ConfigureWorkerProperties(bool force)
{
    float scales[3] = { 1.0f, 1.0f, 1.0f };
    // A hook that fails may have written some of the values, so all three go back to 1.
    if (!m_Hooks.solverScales || !m_Hooks.solverScales(scales))
        scales[0] = scales[1] = scales[2] = 1.0f;
    // A reference to the member: the values written below are what the next call compares with, so
    // unchanged settings send nothing.
    Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    if (!force && p.m_BounceScale == scales[0] && p.m_ThirdScale == scales[1] && p.m_IndirectOutputScale == scales[2] && (p.m_Flags & 0x40) == 0 &&
        p.m_Mode == 2)
        return;
    p.m_Small = 0.2f;
    p.m_Flags &= uint8_t(~0x40);
    p.m_BounceScale = scales[0];
    p.m_ThirdScale = scales[1];
    p.m_IndirectOutputScale = scales[2];
    p.m_Mode = 2;
    m_UpdateManager->SetWorkerProperties(p);
    m_UpdateManager->SetAllUpdateCounters(-1);
}

void EnlightenRuntimeManager::Update()
{
    if (!m_UpdateManager)
        return;
    // Done before the checks below, so a changed worker count or format takes effect even while
    // there is nothing to solve.
    if (NeedsRecreate())
        RecreateUpdateManager();
    if (IsSceneLoadPending())
        return;
    // Nothing to solve: a scene whose lightmap settings leave realtime
    // lightmaps on without any GI data starts no worker and runs no pass.
    if (m_SystemsByGuid.empty() && m_ProbeSetsByGuid.empty())
    {
        // Textures may still be waiting for upload and records may have lost their last user
        // although no system is left.
        UploadPendingOutputs();
        ReleaseUnusedAtlasRecords();
        return;
    }
    // A pass still running takes this frame's input with the next one.
    if (!m_UpdateSynchronously && !m_UpdateManager->IsUpdateComplete())
    {
        UploadPendingOutputs();
        ReleaseUnusedAtlasRecords();
        return;
    }
    const int32_t length = int32_t(m_AlbedoRenderQueue.size());
    const int32_t previous = m_PreviousRenderQueueLength;
    m_PreviousRenderQueueLength = length;
    // While albedo is still being rendered the frame normally stops here, so the solver gets no
    // half-finished set. If the queue has not become shorter and the counter has reached 5, the
    // frame goes on regardless: with the length stuck at 7, four stalls return and the fifth lets
    // lights and environment through.
    if (!RunAlbedoRenderQueue())
    {
        ++m_AlbedoStallCounter;
        if (length < previous || m_AlbedoStallCounter < 5)
            return;
        m_AlbedoStallCounter = 0;
    }
    // The last pass has ended: its probe output can be read.
    HandOverChangedProbeOutput();
    // These four only queue commands or set counters, and they have to come before UpdateRequest
    // so that the requested pass already works with this frame's input.
    UpdateEnvironment();
    UpdateLights();
    ConfigureWorkerProperties(false);
    RunAlbedoApplyQueue();
    if (m_UpdateSynchronously)
    {
        // One pass with every counter at 1 leaves every counter at 0.
        m_UpdateManager->SetAllUpdateCounters(1);
        m_UpdateManager->UpdateRequest();
        m_UpdateManager->FlushAndWait();
        // The pass has just ended, so its probe output is handed over now and not one Update
        // later.
        HandOverChangedProbeOutput();
    }
    else
    {
        // A frame asks for the next pass only once the last one finished, so
        // a pass slower than a frame does not pile up requests.
        m_UpdateManager->UpdateRequest();
    }
    UploadPendingOutputs();
    ReleaseUnusedAtlasRecords();
}

// The probes' holder keeps its own copy of the realtime coefficients: a pass
// that wrote new probe output hands them over again, which also tells the
// probes' users that they changed.
void EnlightenRuntimeManager::HandOverChangedProbeOutput()
{
    bool changed = false;
    for (auto& entry : m_ProbeSetsByGuid)
    {
        ProbeSetRecord& record = entry.second;
        // All sets write into one shared array, so one changed version is enough to hand over the
        // whole of it, once, after the loop.
        if (record.probeSet == nullptr || record.probeSet->m_OutputVersion == record.outputVersion)
            continue;
        record.outputVersion = record.probeSet->m_OutputVersion;
        changed = true;
    }
    if (changed && m_HasLightProbes && m_Hooks.setRealtimeProbeSH)
        m_Hooks.setRealtimeProbeSH(m_RealtimeProbeSH);
}

// Ready means that each system has valid input lighting and that its existing textures hold valid
// output that has been uploaded. With no systems the answer is true.
bool EnlightenRuntimeManager::AreAllSystemsReady()
{
    for (auto& entry : m_SystemsByGuid)
    {
        AtlasedSystem* system = entry.second;
        if (!system)
            continue;
        if (system->m_InputLightingBuffer && !Enlighten::IsInputLightingBufferValid(system->m_InputLightingBuffer))
            return false;
        AtlasTextureRecord* record = system->m_AtlasRecord;
        if (!record)
            continue;
        for (int slot = 0; slot < 3; ++slot)
        {
            // A texture that does not exist can never be uploaded, so it must not hold back the
            // answer.
            if (!m_Hooks.textures || !m_Hooks.textures->Exists(record->textureIDs[slot]))
                continue;
            // In lightmaps mode 0 the second texture is not waited for.
            if (slot == 1 && m_CreatedLightmapsMode == 0)
                continue;
            if (record->uploadPending[slot].load(std::memory_order_acquire) != 0 || record->outputValid[slot].load(std::memory_order_acquire) != 1)
                return false;
        }
    }
    return true;
}

const float* EnlightenRuntimeManager::GetLightFalloffTable()
{
    // Built on the first call and not resized afterwards, so the pointer answered stays good for
    // the manager's life.
    if (m_LightFalloffTable.empty())
    {
        static const float x[13] = { 0.681385f, 0.534522f, 0.443203f, 0.377964f, 0.327327f, 0.285714f, 0.25f, 0.218218f, 0.188982f, 0.161165f, 0.133631f, 0.104828f, 0.071429f };
        const float* defaults = Enlighten::GetDefaultFalloffTable();
        // Starts from the solver's 16 defaults, then the first two entries become 0 and entries 2
        // to 14 follow the engine's falloff at the distances in x; entry 15 keeps its default.
        // Entry 2 has 0.681385 squared = 0.4643 and becomes 1 / (1 + 25 * 0.4643), about 0.079.
        m_LightFalloffTable.assign(defaults, defaults + 16);
        m_LightFalloffTable[0] = m_LightFalloffTable[1] = 0.0f;
        for (int i = 2; i <= 14; ++i)
            m_LightFalloffTable[size_t(i)] = EngineLightAttenuation(x[i - 2] * x[i - 2]);
    }
    return m_LightFalloffTable.data();
}

Hash128 EnlightenRuntimeManager::GetSystemHash(const Geo::GeoGuid& systemGuid) const
{
    auto it = m_HashByGuid.find(KeyOfGuid(systemGuid));
    return it != m_HashByGuid.end() ? ToHash(it->second) : Hash128();
}

// Asks the solver itself as well as the table, since an entry in the table shows only that the
// system was added.
bool EnlightenRuntimeManager::IsSystemInSolver(const Hash128& hash)
{
    const SystemEntry* e = m_SystemsByHash.Find(ToKey(hash));
    return e && m_UpdateManager && m_UpdateManager->HoldsSystem(e->guid);
}

bool EnlightenRuntimeManager::IsProbeSetInSolver(const Hash128& hash)
{
    const ProbeSetEntry* e = m_ProbeSetsByHash.Find(ToKey(hash));
    return e && m_UpdateManager && m_UpdateManager->HoldsProbeSet(e->guid);
}

bool EnlightenRuntimeManager::FindInputWorkspace(const Hash128& hash, const Enlighten::InputWorkspace*& out)
{
    const RadiosityData* data = m_DataStore.FindRadiosityData(hash);
    out = data ? data->inputWorkspace : nullptr;
    return out != nullptr;
}

// Goes from hash to GUID to system to atlas record. 0 stands for every miss: an unknown hash, a
// slot outside 0..2, a system without a record, or a texture that no longer exists.
int32_t EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& hash, int slot)
{
    const SystemEntry* e = m_SystemsByHash.Find(ToKey(hash));
    if (!e || slot < 0 || slot > 2)
        return 0;
    auto it = m_SystemsByGuid.find(KeyOfGuid(e->guid));
    if (it == m_SystemsByGuid.end() || !it->second->m_AtlasRecord)
        return 0;
    const int32_t id = it->second->m_AtlasRecord->textureIDs[slot];
    return m_Hooks.textures && m_Hooks.textures->Exists(id) ? id : 0;
}

AtlasTextureRecord* EnlightenRuntimeManager::FindAtlasRecord(const Hash128& atlasHash)
{
    auto it = m_AtlasRecords.find(ToKey(atlasHash));
    return it != m_AtlasRecords.end() ? it->second.get() : nullptr;
}

AtlasedSystem* EnlightenRuntimeManager::FindSystem(const Geo::GeoGuid& guid) const
{
    auto it = m_SystemsByGuid.find(KeyOfGuid(guid));
    return it != m_SystemsByGuid.end() ? it->second : nullptr;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return s_Manager; }

void InitializeRealtimeGIModule(const GIEngineHooks& hooks)
{
    // A second call changes nothing and leaves the first hooks in force.
    if (s_Manager)
        return;
    s_Allocator = new GIAnsiAllocator();
    // Installed before the manager is created, so memory the kit takes for it comes from this
    // allocator and goes back to it.
    Geo::SetMemoryAllocator(s_Allocator);
    Geo::SetErrorReport(&ReportGIKitError);
    s_Manager = new EnlightenRuntimeManager(uint32_t(UsableProcessorCount()), hooks);
    SetIEnlighten(s_Manager);
    CallbackArray& callbacks = GetGraphicsCapsReadyCallbacks();
    if (!callbacks.IsRegistered(&ChooseRealtimeGIOutputFormat))
        callbacks.Register(&ChooseRealtimeGIOutputFormat);
}

void CleanupRealtimeGIModule()
{
    if (!s_Manager)
        return;
    // The interface is withdrawn first, so nothing reaches the manager through it while it is
    // being destroyed.
    SetIEnlighten(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
    // Only after the manager is gone: its destructor releases kit objects, and those have to go
    // back through the allocator they came from.
    Geo::SetMemoryAllocator(nullptr);
    Geo::SetErrorReport(nullptr);
    delete s_Allocator;
    s_Allocator = nullptr;
    GetGraphicsCapsReadyCallbacks().Unregister(&ChooseRealtimeGIOutputFormat);
}
