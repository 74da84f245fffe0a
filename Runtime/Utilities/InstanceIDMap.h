// The process-wide map from instance id to engine object, read by every
// dereference of a persistent object reference.  The object system creates
// the map and fills it; until then the map pointer is null.
#pragma once
#include <cstdint>

#include "Runtime/Utilities/open_hash_map.h"

class Object;

typedef open_hash_map<int32_t, Object*> InstanceIDToObjectMap;

InstanceIDToObjectMap* GetInstanceIDToObjectMap();
void SetInstanceIDToObjectMap(InstanceIDToObjectMap* map);

inline InstanceIDToObjectMap::iterator HashMapIntPtrFind(InstanceIDToObjectMap& map, int32_t instanceID)
{
    return map.find(instanceID);
}

// Loads the object of an id that the map does not hold; installed by the
// object system (ids of 0 or less, and any id before it is installed, give null).
typedef Object* (*LoadObjectForInstanceIDFunction)(int32_t instanceID);
void SetLoadObjectForInstanceIDFunction(LoadObjectForInstanceIDFunction function);
Object* LoadObjectForInstanceID(int32_t instanceID);

// The registered object of the id in the installed table, else null; the
// caller keeps the table from changing meanwhile.
Object* FindRegisteredInstanceID(int32_t instanceID);
// The object of an instance id, or null.
Object* DereferenceInstanceID(int32_t instanceID);
