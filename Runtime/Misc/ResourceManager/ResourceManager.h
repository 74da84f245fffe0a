// Finding assets by name: the resource manager maps resource paths to
// objects and lists each resource's dependencies (manager-table slot 12);
// the asset reference storage keeps instance IDs that native code holds, so
// the unused-asset sweep treats them as referenced.  Main thread.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"

class LoadResourceOperation;

struct ResourceManagerDependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(ResourceManager)
    ZERUZ_DECLARE_TRANSFER(ResourceManager)
public:
    // Ordered by the path's bytes; equal paths keep their insertion order.
    typedef std::multimap<core::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    explicit ResourceManager(MemLabelId label);
    ~ResourceManager() override;
    // The unused-asset sweep does not follow its references.
    bool IgnoredByReferenceCollection() const override { return true; }

    // The entries of the path, lower-cased (ASCII) before the search.
    Range GetPathRange(const std::string& path) const;
    Range GetAll() const { return {m_Container.begin(), m_Container.end()}; }
    // Loads the resource's dependencies: scripts first, then everything.
    void PreloadDependencies(int32_t instanceID);
    // Appends the ID when it is new, then the dependencies of each
    // dependency, depth first.
    void CollectDependencies(int32_t instanceID, std::vector<int32_t>& out) const;

    // Building the tables (the data builder and tests); the path is stored
    // lower-cased (ASCII).
    void AddResource(const std::string& path, int32_t instanceID);
    void AddDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies);
    // Sorted by the resource's instance ID after every read.
    void SortDependentAssets();
    const std::vector<ResourceManagerDependency>& GetDependentAssets() const { return m_DependentAssets; }
    bool NeedsReload() const { return m_NeedsReload; }

private:
    const ResourceManagerDependency* FindDependency(int32_t instanceID) const;
    void VisitDependencies(int32_t instanceID, std::vector<int32_t>& visited, bool scriptsOnly);

    std::vector<ResourceManagerDependency> m_DependentAssets;
    Container m_Container;
    bool m_NeedsReload = true;
};

ResourceManager* GetResourceManagerPtr();
ResourceManager& GetResourceManager();

// Resources.Load: the first object of the path's range that exists and
// derives from the class (every class for null), its dependencies loaded
// first; null when there is none.
Object* LoadResource(const std::string& path, const RuntimeTypeRecord* type);
// The range of the path (the whole container for an empty path) with all
// dependencies, each ID once, in one load on the preload manager.  The
// caller owns the returned reference.
LoadResourceOperation* LoadResourceAsync(const std::string& path);

class AssetReferenceStorage
{
public:
    AssetReferenceStorage();
    ~AssetReferenceStorage();
    void AddReference(int32_t instanceID);
    // False when the ID held no reference.
    bool ReleaseReference(int32_t instanceID);
    int GetReferenceCount(int32_t instanceID) const;
    const std::unordered_map<int32_t, int>& GetReferences() const { return m_References; }

private:
    std::unordered_map<int32_t, int> m_References;
};
// Created on first use; from then on its IDs count as referenced in every
// unused-asset sweep.
AssetReferenceStorage& GetAssetReferenceStorage();
void DestroyAssetReferenceStorage();

void RegisterResourceManagerClass();
