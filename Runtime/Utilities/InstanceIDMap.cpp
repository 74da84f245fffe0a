/*
 * Holds two process-wide atomic pointers, the installed map and the load function, and resolves
 * instance ids through them. DereferenceInstanceID asks the map first and falls back to the loader
 * only when that finds no object.
 */
#include "Runtime/Utilities/InstanceIDMap.h"

#include <atomic>

namespace
{
std::atomic<InstanceIDToObjectMap*> s_InstanceIDMap{nullptr};
std::atomic<LoadObjectForInstanceIDFunction> s_LoadObject{nullptr};
}

InstanceIDToObjectMap* GetInstanceIDToObjectMap()
{
    return s_InstanceIDMap.load(std::memory_order_acquire);
}

void SetInstanceIDToObjectMap(InstanceIDToObjectMap* map)
{
    // Pairs with the acquire in the getter: a thread that sees the pointer also sees the map
    // contents written before this store.
    s_InstanceIDMap.store(map, std::memory_order_release);
}

void SetLoadObjectForInstanceIDFunction(LoadObjectForInstanceIDFunction function)
{
    s_LoadObject.store(function, std::memory_order_release);
}

Object* LoadObjectForInstanceID(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    LoadObjectForInstanceIDFunction load = s_LoadObject.load(std::memory_order_acquire);
    return load != nullptr ? load(instanceID) : nullptr;
}

Object* FindRegisteredInstanceID(int32_t instanceID)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (instanceID == 0 || map == nullptr)
        return nullptr;
    InstanceIDToObjectMap::iterator it = HashMapIntPtrFind(*map, instanceID);
    return it != map->end() ? it->value() : nullptr;
}

Object* DereferenceInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // A negative id can still be found here; on a miss LoadObjectForInstanceID gives null for it.
    if (Object* object = FindRegisteredInstanceID(instanceID))
        return object;
    return LoadObjectForInstanceID(instanceID);
}
