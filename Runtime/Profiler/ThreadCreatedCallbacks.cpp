/*
 * Remembers every announced thread and passes each new one to the registered listeners, replaying
 * the known ones to a listener that arrives late. One mutex guards the registry pointer and both
 * lists, and is held while callbacks run. CreateThreadCreatedRegistry has to run first; without a
 * registry, announcements are dropped and registration fails.
 */
#include "Runtime/Profiler/ThreadCreatedCallbacks.h"

#include <atomic>
#include <vector>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct ThreadCreatedRegistry
{
    struct Listener
    {
        ThreadCreatedCallback callback;
        void* userData;
    };
    // Entries are never taken out, so a late listener also hears of threads that have since ended.
    std::vector<ThreadCreatedDesc> threads;
    std::vector<Listener> listeners;
};

// The mutex outlives the registry so that a late caller finds it null
// safely.
Mutex s_ThreadRegistryMutex;
ThreadCreatedRegistry* s_ThreadRegistry = nullptr;

ZERUZ_STATIC_INITIALIZER(s_ThreadCreatedRegistryRecord, CreateThreadCreatedRegistry, DestroyThreadCreatedRegistry, -20, nullptr);
}  // namespace

void CreateThreadCreatedRegistry(void*)
{
    {
        // The inner scope drops the lock before AnnounceThreadCreated takes it itself. A second
        // call returns early and does not announce the main thread twice.
        Mutex::AutoLock lock(s_ThreadRegistryMutex);
        if (s_ThreadRegistry != nullptr)
            return;
        s_ThreadRegistry = ZERUZ_NEW(ThreadCreatedRegistry, kMemThread);
    }
    AnnounceThreadCreated(static_cast<uint64_t>(Thread::GetCurrentThreadID()), "", "Main Thread");
}

void DestroyThreadCreatedRegistry(void*)
{
    Mutex::AutoLock lock(s_ThreadRegistryMutex);
    ZERUZ_DELETE(s_ThreadRegistry, kMemThread);
    s_ThreadRegistry = nullptr;
}

bool IsThreadCreatedRegistryCreated()
{
    Mutex::AutoLock lock(s_ThreadRegistryMutex);
    return s_ThreadRegistry != nullptr;
}

bool RegisterThreadCreatedCallback(ThreadCreatedCallback callback, void* userData)
{
    Mutex::AutoLock lock(s_ThreadRegistryMutex);
    if (s_ThreadRegistry == nullptr || callback == nullptr)
        return false;
    // Adding and replaying under one lock means a thread announced meanwhile is neither missed nor
    // told twice. Equal pairs are not filtered: a pair registered twice is called twice and needs
    // two removals.
    s_ThreadRegistry->listeners.push_back({callback, userData});
    for (const ThreadCreatedDesc& thread : s_ThreadRegistry->threads)
        callback(&thread, userData);
    return true;
}

bool UnregisterThreadCreatedCallback(ThreadCreatedCallback callback, void* userData)
{
    Mutex::AutoLock lock(s_ThreadRegistryMutex);
    if (s_ThreadRegistry == nullptr)
        return false;
    auto& listeners = s_ThreadRegistry->listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
    {
        if (it->callback == callback && it->userData == userData)
        {
            listeners.erase(it);
            return true;
        }
    }
    return false;
}

void AnnounceThreadCreated(uint64_t threadId, const char* groupName, const char* name)
{
    Mutex::AutoLock lock(s_ThreadRegistryMutex);
    if (s_ThreadRegistry == nullptr)
        return;
    // Null texts become empty ones, so listeners never receive a null name.
    const ThreadCreatedDesc desc{threadId, groupName != nullptr ? groupName : "", name != nullptr ? name : ""};
    s_ThreadRegistry->threads.push_back(desc);
    // The pointer leads into the vector, which may move when it grows, so a listener that wants
    // the data later must copy it.
    for (const ThreadCreatedRegistry::Listener& listener : s_ThreadRegistry->listeners)
        listener.callback(&s_ThreadRegistry->threads.back(), listener.userData);
}
