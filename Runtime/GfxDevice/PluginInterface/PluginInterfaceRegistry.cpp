#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"

#include <map>
#include <utility>

#include "Runtime/GfxDevice/PluginInterface/GraphicsPluginInterface.h"
#include "Runtime/GfxDevice/PluginInterface/ProfilerCallbacksInterface.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Ordered by the first half, then the second.
typedef std::map<std::pair<uint64_t, uint64_t>, void*> PluginInterfaceMap;

struct PluginInterfaceStore
{
    Mutex mutex;
    PluginInterfaceMap interfaces;
};

// Created on first use, so engine units may register from their static
// constructors, and kept to process exit: plug-ins may hold the table.
PluginInterfaceStore& GetPluginInterfaceStore()
{
    static PluginInterfaceStore* s_Store = new PluginInterfaceStore();
    return *s_Store;
}

void* FindByHalves(uint64_t high, uint64_t low)
{
    PluginInterfaceStore& store = GetPluginInterfaceStore();
    Mutex::AutoLock lock(store.mutex);
    const auto it = store.interfaces.find({high, low});
    return it == store.interfaces.end() ? nullptr : it->second;
}

void AddByHalves(uint64_t high, uint64_t low, void* ptr)
{
    PluginInterfaceStore& store = GetPluginInterfaceStore();
    Mutex::AutoLock lock(store.mutex);
    // emplace keeps an existing entry: the first registration stays.
    store.interfaces.emplace(std::make_pair(high, low), ptr);
}

void* Find(const PluginInterfaceGUID* guid)
{
    return guid != nullptr ? FindByHalves(guid->high, guid->low) : nullptr;
}

void Add(const PluginInterfaceGUID* guid, void* ptr)
{
    if (guid != nullptr)
        AddByHalves(guid->high, guid->low, ptr);
}

void CreatePluginInterfaceRegistry(void*) { GetPluginInterfaceStore(); }

// The plug-in module's start-up lives with the registry, so that every
// program that reaches the registry also registers the engine's interfaces.
ZERUZ_STATIC_INITIALIZER(s_PluginInterfaceRegistry, CreatePluginInterfaceRegistry, nullptr, -10, nullptr);
ZERUZ_STATIC_INITIALIZER(s_PluginProfilerCallbacks, CreateProfilerCallbacksInterface, DestroyProfilerCallbacksInterface, -9, nullptr);
ZERUZ_STATIC_INITIALIZER(s_PluginGraphicsInterface, RegisterPluginGraphicsInterface, nullptr, 0, nullptr);
}  // namespace

PluginInterfaces& GetPluginInterfaceRegistry()
{
    static PluginInterfaces s_Table = {&Find, &Add, &FindByHalves, &AddByHalves};
    return s_Table;
}
