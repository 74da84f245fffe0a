/*
 * Moves loaded GI records through two stages: pending per scene, then committed and found by
 * content hash. Adding or committing a record copies only its pointers, so ownership moves with it
 * and whoever gave it up must not release it. Committing keeps one record for each hash and frees
 * duplicates. The sorted key arrays mirror the keys of the committed maps and are compared with
 * wanted keys to find what can go. Each release therefore has to update both the map and the
 * array.
 */
#include "Runtime/GI/Enlighten/GIDataStore.h"

GIDataStore::~GIDataStore()
{
    // Records still held (pending ones of scenes never integrated among
    // them) are freed rather than leaked.
    ReleaseAll();
}

void GIDataStore::AddPendingSystemData(int32_t sceneHandle, const RadiosityData& data)
{
    m_Lock.Lock();
    m_PendingSystems[sceneHandle].push_back(data);
    m_Lock.Unlock();
}

void GIDataStore::AddPendingProbeSetData(int32_t sceneHandle, const ProbeSetData& data)
{
    m_Lock.Lock();
    m_PendingProbeSets[sceneHandle].push_back(data);
    m_Lock.Unlock();
}

// Tests for the scene's entry in either table. Committing erases both entries, so the answer is
// false afterwards until something is added again.
bool GIDataStore::HasPendingData(int32_t sceneHandle)
{
    m_Lock.Lock();
    const bool pending = m_PendingSystems.count(sceneHandle) != 0 || m_PendingProbeSets.count(sceneHandle) != 0;
    m_Lock.Unlock();
    return pending;
}

// A scene with nothing pending is a no-op. The lock is held throughout, so a thread adding records
// waits until the whole scene has been moved.
void GIDataStore::CommitPendingSceneData(int32_t sceneHandle)
{
    m_Lock.Lock();
    auto systems = m_PendingSystems.find(sceneHandle);
    if (systems != m_PendingSystems.end())
    {
        for (RadiosityData& record : systems->second)
        {
            // If scenes 1 and 2 both read hash H, the first commit stores its record and lists the
            // key. For the second, emplace finds H present and changes nothing, so that record's
            // buffers are freed here and the key is not listed twice.
            if (m_SystemData.emplace(ToKey(record.hash), record).second)
                m_LoadedSystems.Append(ToKey(record.hash));
            else
                ReleaseRadiosityData(record);  // another scene's copy is kept
        }
        // Drops only the structs. Their pointers now belong to the committed map or have been
        // freed, and the structs have no destructor that would free them again.
        m_PendingSystems.erase(systems);
    }
    auto probeSets = m_PendingProbeSets.find(sceneHandle);
    if (probeSets != m_PendingProbeSets.end())
    {
        for (ProbeSetData& record : probeSets->second)
        {
            if (m_ProbeSetData.emplace(ToKey(record.hash), record).second)
                m_LoadedProbeSets.Append(ToKey(record.hash));
            else
                ReleaseProbeSetData(record);
        }
        m_PendingProbeSets.erase(probeSets);
    }
    m_Lock.Unlock();
}

// An unknown hash is harmless to the map, which is then left alone. The buffers must be freed
// before the entry is erased, because erasing alone would lose their pointers.
void GIDataStore::ReleaseSystem(const Hash128& hash)
{
    auto it = m_SystemData.find(ToKey(hash));
    if (it != m_SystemData.end())
    {
        ReleaseRadiosityData(it->second);
        m_SystemData.erase(it);
    }
    m_LoadedSystems.Erase(ToKey(hash));
}

void GIDataStore::ReleaseProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSetData.find(ToKey(hash));
    if (it != m_ProbeSetData.end())
    {
        ReleaseProbeSetData(it->second);
        m_ProbeSetData.erase(it);
    }
    m_LoadedProbeSets.Erase(ToKey(hash));
}

int GIDataStore::ReleaseUnwantedSystems(SortedKeyArray<GIKey>& wanted)
{
    std::vector<GIKey> onlyWanted, onlyLoaded;
    DiffSortedKeys(m_LoadedSystems, wanted, onlyWanted, onlyLoaded);
    // Walks a separate list because ReleaseSystem changes m_LoadedSystems. Keys that are wanted
    // but not loaded are ignored here; loading them is up to the caller.
    for (const GIKey& k : onlyLoaded)
        ReleaseSystem(ToHash(k));
    return int(onlyLoaded.size());
}

int GIDataStore::ReleaseUnwantedProbeSets(SortedKeyArray<GIKey>& wanted)
{
    std::vector<GIKey> onlyWanted, onlyLoaded;
    DiffSortedKeys(m_LoadedProbeSets, wanted, onlyWanted, onlyLoaded);
    for (const GIKey& k : onlyLoaded)
        ReleaseProbeSet(ToHash(k));
    return int(onlyLoaded.size());
}

void GIDataStore::ReleaseUnusedSystems(SolverQuery& solver)
{
    // Collected first and released afterwards, since ReleaseSystem erases from the map this loop
    // iterates over.
    std::vector<Hash128> unused;
    for (auto& entry : m_SystemData)
        if (!solver.IsSystemInSolver(ToHash(entry.first)))
            unused.push_back(ToHash(entry.first));
    for (const Hash128& h : unused)
        ReleaseSystem(h);
}

void GIDataStore::ReleaseUnusedProbeSets(SolverQuery& solver)
{
    std::vector<Hash128> unused;
    for (auto& entry : m_ProbeSetData)
        if (!solver.IsProbeSetInSolver(ToHash(entry.first)))
            unused.push_back(ToHash(entry.first));
    for (const Hash128& h : unused)
        ReleaseProbeSet(h);
}

void GIDataStore::ReleaseAll()
{
    m_Lock.Lock();
    for (auto& scene : m_PendingSystems)
        for (RadiosityData& record : scene.second)
            ReleaseRadiosityData(record);
    for (auto& scene : m_PendingProbeSets)
        for (ProbeSetData& record : scene.second)
            ReleaseProbeSetData(record);
    m_PendingSystems.clear();
    m_PendingProbeSets.clear();
    m_Lock.Unlock();
    // The committed maps are handled outside the lock, which covers only the pending tables.
    for (auto& entry : m_SystemData)
        ReleaseRadiosityData(entry.second);
    for (auto& entry : m_ProbeSetData)
        ReleaseProbeSetData(entry.second);
    m_SystemData.clear();
    m_ProbeSetData.clear();
    m_LoadedSystems.Clear();
    m_LoadedProbeSets.Clear();
}

// The pointer leads into the map itself. It stays valid while other records come and go, but not
// after this one is released.
RadiosityData* GIDataStore::FindRadiosityData(const Hash128& hash)
{
    auto it = m_SystemData.find(ToKey(hash));
    return it != m_SystemData.end() ? &it->second : nullptr;
}

ProbeSetData* GIDataStore::FindProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSetData.find(ToKey(hash));
    return it != m_ProbeSetData.end() ? &it->second : nullptr;
}
