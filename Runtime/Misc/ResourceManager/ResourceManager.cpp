/*
 * Finds assets by path and loads them with what they depend on, and counts the instance IDs that
 * native code holds. A path is lower-cased and looked up in the container; the IDs found lead into
 * a dependency table that must stay sorted, because it is searched by halving. LoadResource then
 * loads the dependencies and the object on the spot, while LoadResourceAsync gathers all IDs into
 * one queued operation. The reference storage is a separate, lazily created object whose callback
 * marks its IDs during the unused-asset sweep.
 */
#include "Runtime/Misc/ResourceManager/ResourceManager.h"

#include <algorithm>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

RuntimeTypeRecord ResourceManager::s_TypeRecord;

namespace
{
// Changes the bytes A to Z and no others, whatever the locale, so multi-byte characters pass
// through intact: "Icons/Play" becomes "icons/play".
std::string ToLowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The class of a live object, else the class stored for the ID in its file.
const RuntimeTypeRecord* ClassOfID(int32_t instanceID)
{
    if (Object* live = FindLiveObject(instanceID))
        return live->GetType();
    PersistentManager* pm = GetPersistentManagerPtr();
    return pm != nullptr ? pm->GetStoredTypeForInstanceID(instanceID) : nullptr;
}

AssetReferenceStorage* s_Storage = nullptr;

void MarkStoredReferences(void* context)
{
    // The storage pointer is null while the constructor registers this callback and again while
    // the storage is being deleted, so a call at either time marks nothing.
    if (s_Storage == nullptr || context == nullptr)
        return;
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(context);
    for (const auto& entry : s_Storage->GetReferences())
        MarkInstanceID(entry.first, collector);
}
} // namespace

ResourceManager::ResourceManager(MemLabelId label) : GlobalGameManager(label) {}

ResourceManager::~ResourceManager() = default;

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // Lookups need the order by ID, so the order in the stored data is not relied on.
    if (transfer.IsReading())
        SortDependentAssets();
}
ZERUZ_IMPLEMENT_TRANSFER(ResourceManager)

void ResourceManager::SortDependentAssets()
{
    // A stable sort keeps records with the same ID in their earlier order, so the lookup goes on
    // finding the same one first.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
        [](const ResourceManagerDependency& a, const ResourceManagerDependency& b) { return a.m_Object.m_InstanceID < b.m_Object.m_InstanceID; });
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    // An unknown path gives two equal iterators, an empty range that callers can loop over without
    // a special case.
    return m_Container.equal_range(core::string(ToLowerAscii(path).c_str()));
}

void ResourceManager::AddResource(const std::string& path, int32_t instanceID)
{
    // Stored lower-cased, as lookups ask: a path kept with its capitals
    // could never be found.
    m_Container.insert({core::string(ToLowerAscii(path).c_str()), PPtr<Object>{instanceID}});
}

void ResourceManager::AddDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies)
{
    ResourceManagerDependency record;
    record.m_Object.m_InstanceID = instanceID;
    for (int32_t id : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>{id});
    m_DependentAssets.push_back(record);
    SortDependentAssets();
}

const ResourceManagerDependency* ResourceManager::FindDependency(int32_t instanceID) const
{
    // Needs the sorted table. With IDs 10, 20, 30, a search for 20 stops on its record, while 25
    // stops on 30 and the comparison below turns that into null. The pointer holds until the table
    // next changes.
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManagerDependency& d, int32_t id) { return d.m_Object.m_InstanceID < id; });
    return it != m_DependentAssets.end() && it->m_Object.m_InstanceID == instanceID ? &*it : nullptr;
}

void ResourceManager::VisitDependencies(int32_t instanceID, std::vector<int32_t>& visited, bool scriptsOnly)
{
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    const ResourceManagerDependency* record = FindDependency(instanceID);
    if (record == nullptr)
        return;
    // Entered before the recursion, so a cycle such as 1 to 2 to 1 ends when 1 comes up again. IDs
    // without a record are not entered, as they have nothing to follow.
    visited.push_back(instanceID);
    const RuntimeTypeRecord* script = FindTypeByName("MonoScript");
    // A copy: loading may read this manager's table again.
    const std::vector<PPtr<Object>> dependencies = record->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const int32_t id = dependency.m_InstanceID;
        if (id == 0)
            continue;
        // Called for its loading effect; the returned object is not needed here.
        if (!scriptsOnly)
            InstanceIDToObject(id);
        else if (script != nullptr)
        {
            const RuntimeTypeRecord* type = ClassOfID(id);
            // A class and its descendants occupy consecutive type indices. With a script index of
            // 40 and a count of 3, the types 40 to 42 are loaded and 43 is not.
            if (type != nullptr && type->runtimeTypeIndex - script->runtimeTypeIndex < script->descendantCount)
                InstanceIDToObject(id);
        }
        // Followed even when the dependency itself was not loaded, since a script may sit below an
        // object of another class.
        VisitDependencies(id, visited, scriptsOnly);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::vector<int32_t> visited;
    VisitDependencies(instanceID, visited, true);
    // Without this the second pass would find the starting ID already visited and return at once.
    // The first pass has the scripts loaded before the objects that may use them.
    visited.clear();
    VisitDependencies(instanceID, visited, false);
}

void ResourceManager::CollectDependencies(int32_t instanceID, std::vector<int32_t>& out) const
{
    if (instanceID == 0 || std::find(out.begin(), out.end(), instanceID) != out.end())
        return;
    // The output list doubles as the visited set, so one list passed for several resources holds
    // each ID once. If 1 needs 2 and 3, and 2 needs 4, the result is 1, 2, 4, 3. Unlike
    // VisitDependencies, this also enters IDs that have no record.
    out.push_back(instanceID);
    if (const ResourceManagerDependency* record = FindDependency(instanceID))
        for (const PPtr<Object>& dependency : record->m_Dependencies)
            CollectDependencies(dependency.m_InstanceID, out);
}

ResourceManager* GetResourceManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kResourceManager);
    return manager != nullptr && manager->Is<ResourceManager>() ? static_cast<ResourceManager*>(manager) : nullptr;
}

ResourceManager& GetResourceManager()
{
    // Requires a loaded manager; where it may be absent, use the pointer form and test for null.
    return *GetResourceManagerPtr();
}

Object* LoadResource(const std::string& path, const RuntimeTypeRecord* type)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetPathRange(path);
    // The IDs are copied out first because loading may read the manager's table again, which would
    // invalidate the range's iterators.
    std::vector<int32_t> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.m_InstanceID);
    for (int32_t id : ids)
    {
        // Runs before the class test, so a candidate of the wrong class is loaded with its
        // dependencies before the next one is tried.
        resources->PreloadDependencies(id);
        Object* object = InstanceIDToObject(id);
        if (object != nullptr && (type == nullptr || object->IsDerivedFromType(type)))
            return object;
    }
    return nullptr;
}

LoadResourceOperation* LoadResourceAsync(const std::string& path)
{
    LoadResourceOperation* operation = ZERUZ_NEW(LoadResourceOperation, kMemFile);
    // Without a manager, or for an unknown path, the operation is still queued with an empty list,
    // so the caller gets one back either way.
    if (ResourceManager* resources = GetResourceManagerPtr())
    {
        const ResourceManager::Range range = path.empty() ? resources->GetAll() : resources->GetPathRange(path);
        for (auto it = range.first; it != range.second; ++it)
            resources->CollectDependencies(it->second.m_InstanceID, operation->GetInstanceIDs());
    }
    // The ID list and the name are complete before the operation is handed to the queue.
    operation->SetDebugName(path);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

AssetReferenceStorage::AssetReferenceStorage()
{
    GetEngineCallbackRegistry().collectUnloadRoots.Register(&MarkStoredReferences);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    GetEngineCallbackRegistry().collectUnloadRoots.Unregister(&MarkStoredReferences);
}

void AssetReferenceStorage::AddReference(int32_t instanceID)
{
    // Zero stands for no object and is not counted. A new entry starts at 0, so the first
    // reference makes it 1.
    if (instanceID != 0)
        ++m_References[instanceID];
}

bool AssetReferenceStorage::ReleaseReference(int32_t instanceID)
{
    auto it = m_References.find(instanceID);
    if (it == m_References.end())
        return false;
    // Entries at zero are erased because the sweep callback marks every entry without looking at
    // its count. From a count of 2, two releases return true and a third returns false.
    if (--it->second == 0)
        m_References.erase(it);
    return true;
}

int AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    auto it = m_References.find(instanceID);
    return it != m_References.end() ? it->second : 0;
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    if (s_Storage == nullptr)
        s_Storage = ZERUZ_NEW(AssetReferenceStorage, kMemManager);
    return *s_Storage;
}

void DestroyAssetReferenceStorage()
{
    if (s_Storage == nullptr)
        return;
    AssetReferenceStorage* storage = s_Storage;
    // Cleared before the delete, so the sweep callback cannot reach a half-destroyed storage. A
    // later GetAssetReferenceStorage call creates a new, empty one.
    s_Storage = nullptr;
    ZERUZ_DELETE(storage, kMemManager);
}

void RegisterResourceManagerClass()
{
    // Static, so the value lasts between calls and BeginClassRegistration can use it to turn down
    // a repeated registration.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&ResourceManager::s_TypeRecord, {"ResourceManager", "", 147, TypeOf<GlobalGameManager>(), false, false},
                        &ProduceObjectOfClass<ResourceManager>, sizeof(ResourceManager), "Core");
}
