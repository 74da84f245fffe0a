// The registered object of an instance ID, never loading one from its file:
// the scene and load bookkeeping look up IDs of objects that may have been
// destroyed, and a destroyed asset must not come back from disk.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/InstanceIDMap.h"

inline Object* FindLiveObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    ObjectRegistryLock lock;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return nullptr;
    InstanceIDToObjectMap::iterator it = map->find(instanceID);
    return it != map->end() ? it->value() : nullptr;
}
