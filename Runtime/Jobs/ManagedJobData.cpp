/*
 * Keeps a locked list of managed job records and empties it when the engine's before-domain-unload
 * event fires. A static initializer registers the release function with that event and unregisters
 * it at clean-up. Adding takes the write lock, counting the read lock.
 */
#include "Runtime/Jobs/ManagedJobData.h"

#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct ReleaseList
{
    ReadWriteSpinLock lock;
    dynamic_array<ManagedJobData*> records{kMemDynamicArray};
};

ReleaseList& List()
{
    // Built on first use, so it is ready however early a record is added.
    static ReleaseList s_List;
    return s_List;
}

void RegisterReleaseHandler(void*)
{
    // The check keeps a repeated run from registering the handler twice.
    CallbackArray& event = GetEngineCallbackRegistry().beforeDomainUnload;
    if (!event.IsRegistered(&ReleaseManagedJobData))
        event.Register(&ReleaseManagedJobData);
}

void UnregisterReleaseHandler(void*)
{
    GetEngineCallbackRegistry().beforeDomainUnload.Unregister(&ReleaseManagedJobData);
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_ManagedJobDataRelease, RegisterReleaseHandler, UnregisterReleaseHandler, 0, nullptr);

void AddManagedJobDataForRelease(ManagedJobData* record)
{
    if (record == nullptr)
        return;
    ReleaseList& list = List();
    list.lock.WriteLock();
    list.records.push_back(record);
    list.lock.WriteUnlock();
}

size_t GetManagedJobDataPendingCount()
{
    ReleaseList& list = List();
    list.lock.ReadLock();
    const size_t count = list.records.size();
    list.lock.ReadUnlock();
    return count;
}

void ReleaseManagedJobData()
{
    ReleaseList& list = List();
    list.lock.ReadLock();
    const bool empty = list.records.empty();
    list.lock.ReadUnlock();
    if (empty)
        return;
    // No lock is held during the kick, so jobs can still add records; those listed before the
    // write lock is taken are released below as well.
    if (JobBatcher* batcher = GetGlobalJobBatcher())
        batcher->Kick();
    list.lock.WriteLock();
    for (ManagedJobData* record : list.records)
    {
        for (ScriptingGCHandle& handle : record->handles)
            ScriptingGCHandleOps::Release(handle);
        ZERUZ_DELETE(record, kMemNativeArray);
    }
    // The records are freed by now, so their pointers must leave the list before the lock is let
    // go.
    list.records.clear();
    list.lock.WriteUnlock();
}
