// The GI data read from the data files, by content hash, plus what the
// loading thread read for scenes not yet integrated.  The pending tables are
// guarded by the store's mutex (loading thread adds, main thread commits);
// everything else is main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/SortedKeyArray.h"
#include "Runtime/Threads/Mutex.h"

class GIDataStore
{
public:
    // Asked which data the solver still holds.
    struct SolverQuery
    {
        virtual ~SolverQuery() = default;
        virtual bool IsSystemInSolver(const Hash128& hash) = 0;
        virtual bool IsProbeSetInSolver(const Hash128& hash) = 0;
    };

    GIDataStore() = default;
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    void AddPendingSystemData(int32_t sceneHandle, const RadiosityData& data);
    void AddPendingProbeSetData(int32_t sceneHandle, const ProbeSetData& data);
    void CommitPendingSceneData(int32_t sceneHandle);

    void ReleaseSystem(const Hash128& hash);
    void ReleaseProbeSet(const Hash128& hash);
    int ReleaseUnwantedSystems(SortedKeyArray<GIKey>& wanted);
    int ReleaseUnwantedProbeSets(SortedKeyArray<GIKey>& wanted);
    void ReleaseUnusedSystems(SolverQuery& solver);
    void ReleaseUnusedProbeSets(SolverQuery& solver);
    // Every record, pending ones included (tear-down).
    void ReleaseAll();

    RadiosityData* FindRadiosityData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);
    void WaitUntilIdle() { m_Lock.BlockUntilUnlocked(); }

    SortedKeyArray<GIKey>& GetLoadedSystems() { return m_LoadedSystems; }
    SortedKeyArray<GIKey>& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    bool HasPendingData(int32_t sceneHandle);

private:
    Mutex m_Lock;
    std::unordered_map<int32_t, std::vector<RadiosityData>> m_PendingSystems;
    std::unordered_map<int32_t, std::vector<ProbeSetData>> m_PendingProbeSets;
    SortedKeyArray<GIKey> m_LoadedSystems;
    std::map<GIKey, RadiosityData> m_SystemData;
    SortedKeyArray<GIKey> m_LoadedProbeSets;
    std::map<GIKey, ProbeSetData> m_ProbeSetData;
};
