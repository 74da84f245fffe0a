/*
 * Resolves function names to addresses for compiled job code from two tables. The service's table
 * is filled by its constructor and by an observer of internal call registrations, and is used
 * without a lock here. The registry is a separate process-wide map behind its own lock, and a
 * handler registered at static initialisation clears it before a domain unload. A lookup tries the
 * service first, so its entry wins over one of the same name in the registry.
 */
#include "Runtime/Jobs/ForgeService/ForgeCompilerService.h"

#include <cstring>

#include "Runtime/Jobs/ForgeAbort.h"
#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
LazyStatic<ForgeCompilerService> s_Service(kMemManager, "Managers", "ForgeCompilerService");

struct FunctionRegistry
{
    ReadWriteSpinLock lock;
    ForgeCompilerService::FunctionMap map{kMemManager};
};

// Built on the first call, so other static initialisers can use the registry whatever order they
// run in.
FunctionRegistry& Registry()
{
    static FunctionRegistry s_Registry;
    return s_Registry;
}

// Both tables build their keys here, so adding and finding agree on the key even for a null name,
// which never reaches the string constructor.
core::string KeyOf(const char* name)
{
    return core::string(name != nullptr ? name : "", kMemManager);
}

// Every internal call registered after the service exists reaches its table.
void ObserveInternalCall(const char* name, const void* function)
{
    if (s_Service.IsCreated())
        s_Service->Add(name, function);
}

void ClearRegistryBeforeDomainUnload()
{
    ClearForgeFunctionRegistry();
}

void RegisterDomainUnloadHandler(void*)
{
    CallbackArray& event = GetEngineCallbackRegistry().beforeDomainUnload;
    if (!event.IsRegistered(&ClearRegistryBeforeDomainUnload))
        event.Register(&ClearRegistryBeforeDomainUnload);
}

void UnregisterDomainUnloadHandler(void*)
{
    GetEngineCallbackRegistry().beforeDomainUnload.Unregister(&ClearRegistryBeforeDomainUnload);
}
}

ZERUZ_STATIC_INITIALIZER(s_ForgeDomainUnload, RegisterDomainUnloadHandler, UnregisterDomainUnloadHandler, 0, nullptr);

ForgeCompilerService::ForgeCompilerService() : m_Functions(kMemManager), m_SecondaryFunctions(kMemManager)
{
    // The observer list has no removal: one observer serves every service
    // instance the process makes.
    static bool s_ObserverAdded = false;
    if (!s_ObserverAdded)
    {
        AddInternalCallObserver(&ObserveInternalCall);
        s_ObserverAdded = true;
    }
    Add("forge_abort", reinterpret_cast<const void*>(&ForgeAbort));
}

void ForgeCompilerService::Add(const char* name, const void* function)
{
    m_Functions[KeyOf(name)] = function;
}

const void* ForgeCompilerService::Find(const char* name) const
{
    FunctionMap::const_iterator it = m_Functions.find(KeyOf(name));
    return it != m_Functions.end() ? it->value() : nullptr;
}

ForgeCompilerService& GetForgeCompilerService()
{
    return *s_Service;
}

bool IsForgeCompilerServiceCreated()
{
    return s_Service.IsCreated();
}

void ForgeFunctionRegistryAdd(const char* name, const void* function)
{
    FunctionRegistry& r = Registry();
    r.lock.WriteLock();
    r.map[KeyOf(name)] = function;
    r.lock.WriteUnlock();
}

const void* ForgeFunctionRegistryFind(const char* name)
{
    const core::string key = KeyOf(name);
    FunctionRegistry& r = Registry();
    r.lock.ReadLock();
    ForgeCompilerService::FunctionMap::iterator it = r.map.find(key);
    // The pointer is copied out under the lock, because a writer may change or clear the map as
    // soon as it is released.
    const void* found = it != r.map.end() ? it->value() : nullptr;
    r.lock.ReadUnlock();
    return found;
}

size_t ForgeFunctionRegistrySize()
{
    FunctionRegistry& r = Registry();
    r.lock.ReadLock();
    const size_t size = r.map.size();
    r.lock.ReadUnlock();
    return size;
}

void ClearForgeFunctionRegistry()
{
    FunctionRegistry& r = Registry();
    r.lock.WriteLock();
    r.map.clear();
    r.lock.WriteUnlock();
}

extern "C" const void* ForgeCompilerServiceLookup(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Asking first keeps a lookup from creating the service. A null pointer stored there counts as
    // not found, and the search goes on to the registry.
    if (s_Service.IsCreated())
    {
        if (const void* f = s_Service->Find(name))
            return f;
    }
    return ForgeFunctionRegistryFind(name);
}
