/*
 * Finds built-in resources by name and class and returns their objects. Entries are registered,
 * then ordered by SortEntries, and from then on found by binary search, so a later registration
 * needs another sort. Each entry holds an instance ID from the installed resolver, which
 * GetResource turns into an object. Until m_Ready is set, requests for all but two names give
 * null.
 */
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
BuiltinResourceInstanceIDResolver g_Resolver = nullptr;

int32_t ClassKey(const RuntimeTypeRecord* type)
{
    // A null class sorts first.
    return type == nullptr ? INT32_MIN : type->persistentTypeID;
}

bool Less(const BuiltinResourceEntry& a, const char* name, const RuntimeTypeRecord* type)
{
    int c = std::strcmp(a.name, name);
    if (c != 0)
        return c < 0;
    return ClassKey(a.type) < ClassKey(type);
}

bool ServedBeforeReady(const char* name)
{
    return std::strcmp(name, "Soft.psd") == 0 || std::strcmp(name, "Default-Material.mat") == 0;
}
}

void SetBuiltinResourceInstanceIDResolver(BuiltinResourceInstanceIDResolver resolver)
{
    g_Resolver = resolver;
}

void BuiltinResourceManager::RegisterResource(int64_t localID, const char* name, const RuntimeTypeRecord* type, int32_t flag)
{
    BuiltinResourceEntry entry;
    entry.name = name;
    entry.type = type;
    entry.localID = localID;
    entry.flag = flag;
    // Resolved once, at registration: an entry added before a resolver is installed keeps ID 0 and
    // cannot be loaded.
    entry.instanceID = g_Resolver != nullptr ? g_Resolver(m_ResourcePath.c_str(), localID) : 0;
    m_Entries.push_back(entry);
}

void BuiltinResourceManager::SortEntries()
{
    // Stable, so of two entries with the same name and class the one registered first is found.
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) { return Less(a, b.name, b.type); });
}

const BuiltinResourceEntry* BuiltinResourceManager::FindEntry(const RuntimeTypeRecord* type, const char* name) const
{
    if (name == nullptr || (!m_Ready && !ServedBeforeReady(name)))
        return nullptr;
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), 0,
                               [&](const BuiltinResourceEntry& e, int) { return Less(e, name, type); });
    // lower_bound may land on a different entry, hence the check. A null type matches entries
    // registered without a type, not any class.
    if (it == m_Entries.end() || std::strcmp(it->name, name) != 0 || ClassKey(it->type) != ClassKey(type))
        return nullptr;
    return &*it;
}

Object* BuiltinResourceManager::GetResource(const RuntimeTypeRecord* type, const char* name) const
{
    // Repeats FindEntry's test so that an early request returns null without the message below.
    if (name == nullptr || (!m_Ready && !ServedBeforeReady(name)))
        return nullptr;
    const BuiltinResourceEntry* entry = FindEntry(type, name);
    const bool loadable = entry != nullptr && entry->instanceID != 0;
    // After a failed load only the pointer lookup is tried: the read is not repeated, yet an
    // object that exists by now is still found.
    Object* object = !loadable ? nullptr : entry->loadFailed ? Object::IDToPointer(entry->instanceID) : InstanceIDToObject(entry->instanceID);
    if (object != nullptr && (type == nullptr || object->IsDerivedFromType(type)))
        return object;
    if (loadable && object == nullptr)
    {
        // Its object could not be read from the file: said the first time.
        if (entry->loadFailed)
            return nullptr;
        entry->loadFailed = true;
    }
    const std::string message = std::string("The resource ") + name + " could not be loaded from the resource file!";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    return nullptr;
}

void BuiltinResourceManager::UnloadResource(const RuntimeTypeRecord* type, const char* name)
{
    const BuiltinResourceEntry* entry = name != nullptr ? FindEntry(type, name) : nullptr;
    // Looks the pointer up without going through InstanceIDToObject, the loading path. The entry
    // stays in the table.
    if (entry != nullptr && entry->instanceID != 0)
        DestroySingleObject(Object::IDToPointer(entry->instanceID));
}

void BuiltinResourceManager::Release()
{
    // Drops the table only; the resource objects are not destroyed here.
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_Ready = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Never destroyed: objects may ask for resources during shutdown.
    static BuiltinResourceManager* manager = ZERUZ_NEW(BuiltinResourceManager, kMemResource);
    return *manager;
}
