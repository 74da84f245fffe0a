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

Object* DereferenceInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
    {
        InstanceIDToObjectMap::iterator it = HashMapIntPtrFind(*map, instanceID);
        if (it != map->end() && it->value() != nullptr)
            return it->value();
    }
    return LoadObjectForInstanceID(instanceID);
}
