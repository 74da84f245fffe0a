// The registry of threads known to the engine and of the callbacks that want
// to hear of each new one.  A callback registered late is told at once of
// every thread already known.  Any thread; the callbacks run under the
// registry's mutex, so they must not register or unregister.
#pragma once
#include <cstdint>

struct ThreadCreatedDesc
{
    uint64_t threadId;
    const char* groupName;
    const char* name;
};

typedef void (*ThreadCreatedCallback)(const ThreadCreatedDesc* desc, void* userData);

// False when the registry does not exist (before start-up, after shutdown).
bool RegisterThreadCreatedCallback(ThreadCreatedCallback callback, void* userData);
// Removes the first matching pair; false when the registry does not exist
// or the pair is not registered.
bool UnregisterThreadCreatedCallback(ThreadCreatedCallback callback, void* userData);
// Records a thread and tells every callback.  The texts must outlive the
// registry (thread names are static texts).
void AnnounceThreadCreated(uint64_t threadId, const char* groupName, const char* name);

// Start-up creates the registry and announces the calling (main) thread;
// shutdown destroys it.  Static-initialiser thunks, exposed for tests.
void CreateThreadCreatedRegistry(void* userData = nullptr);
void DestroyThreadCreatedRegistry(void* userData = nullptr);
bool IsThreadCreatedRegistryCreated();
