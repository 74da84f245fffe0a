// The scripting manager: the build's script assets and assemblies, the
// images of the opened assemblies with a lookup by name, the common core
// classes, the tables between engine types and managed classes, and the
// registry of script method caches.  Its awake brings the scripting domain
// up; its destructor takes it down.
//
// Thread rule: main thread only; the tables are written during the awake and
// read afterwards without locks.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/stl_allocator.h"

struct MonoScriptCache;

template<class T>
using ScriptingManagerVector = std::vector<T, stl_allocator<T>>;

class ScriptingManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(ScriptingManager)
public:
    explicit ScriptingManager(MemLabelId label);
    ~ScriptingManager() override;

    // The engine type a managed class stands for, or null.
    const RuntimeTypeRecord* ClassToType(ScriptingClassPtr klass) const;
    // The managed class wrappers of the engine type get (its own or its
    // nearest base's), or null.
    ScriptingClassPtr TypeToClass(const RuntimeTypeRecord* type) const;
    ScriptingObjectPtr NewInstance(ScriptingClassPtr klass) const;

    // Fills the class-per-type table and the reverse pairs.
    void RebuildClassTypeTables();
    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

    // Stored form (version 3) after the manager base: the script list as a
    // set of script references, the assembly names, the assembly types.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ScriptingManagerVector<int32_t> m_Scripts;  // instance ids of the script assets
    ScriptingManagerVector<core::string> m_AssemblyNames;
    ScriptingManagerVector<int32_t> m_AssemblyTypes;

protected:
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassPerType;
    std::map<uint64_t, MonoScriptCache*> m_ScriptCaches;
    // Behaviours read on the loading thread find and enter caches too.
    mutable std::mutex m_ScriptCacheMutex;
    std::vector<std::pair<ScriptingClassPtr, const RuntimeTypeRecord*>> m_ClassToType;
};

class MonoManager : public ScriptingManager
{
    ZERUZ_OBJECT_TYPE(MonoManager)
    ZERUZ_DECLARE_TRANSFER(MonoManager)
public:
    explicit MonoManager(MemLabelId label);
    ~MonoManager() override;

    // Brings the domain up: assemblies, class tables, proxies, type tables.
    void AwakeFromLoad(int awakeMode) override;

    ScriptingClassPtr FindClass(const char* assembly, const char* ns, const char* name) const;
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(int index) const;
    core::string GetAssemblyName(int index) const;
    size_t GetAssemblyCount() const { return m_Images.size(); }

    MonoScriptCache* FindScriptCache(uint64_t key) const;
    MonoScriptCache* RegisterScriptCache(MonoScriptCache* cache);
    void ReleaseScriptCache(uint64_t key);
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }

    bool IsDestroying() const { return m_Destroying != 0; }

    void LoadAssemblies();

private:
    std::vector<ScriptingImagePtr> m_Images;
    std::unordered_map<std::string, int32_t> m_AssemblyIndex;
    uint8_t m_Destroying = 0;
    bool m_DomainUp = false;
};

// Manager slot 5.
MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// Domain start (lookup callbacks, common classes, proxy acquire pass, the
// project folder) and domain end (proxy release pass, cleanup callbacks,
// common classes zeroed).
void SetupDomainScriptingClasses(CommonScriptingClasses& common);
void CleanupDomainScriptingClasses(CommonScriptingClasses& common);

// The managed class of an engine type by its name, in the engine assembly
// (and, from there, the module assemblies).
ScriptingClassPtr FindEngineClassForType(const RuntimeTypeRecord* type);

void RegisterMonoManagerClass();
