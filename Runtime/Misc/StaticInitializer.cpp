/*
 * Keeps process-wide state in an intrusive doubly linked list that static constructors fill and
 * the runtime later runs through. Execution and clean-up each take a sorted snapshot of the list,
 * walk it forwards or backwards, and use the record's initialized flag to skip what is already
 * done. Lazy singletons build on this: a holder's record creates the instance during execution
 * unless a first use did so earlier, and destroys it at clean-up. The list has no lock, while
 * creation of an instance is guarded by a spin lock in its holder.
 */
#include "Runtime/Misc/StaticInitializer.h"

#include <algorithm>
#include <cstring>
#include <sched.h>

#include "Runtime/Memory/MemoryMacros.h"

// The process's at-exit list, whose entries take an argument: each unlink
// receives its own record.
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dsoHandle);
// Identifies this module to the at-exit list, so its entries also run if the module is unloaded
// before the process ends.
extern "C" void* __dso_handle;

namespace
{
// Zero-initialised before any static constructor runs.
StaticInitializer* s_Head = nullptr;

void UnlinkAtExit(void* record)
{
    UnregisterStaticInitializer(static_cast<StaticInitializer*>(record));
}

bool RunsBefore(const StaticInitializer* a, const StaticInitializer* b)
{
    if (a->order != b->order)
        return a->order < b->order;
    // Addresses are compared as integers, since < on unrelated pointers has no guaranteed order.
    // Distinct records never tie, so the sort has one possible result.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// The records of the list in execution order, in a temporary array; count
// receives their number.  Null when the list is empty.
StaticInitializer** CollectSorted(size_t& count)
{
    // One pass counts and a second fills, so the list must not change in between. The caller frees
    // the array with kMemTempAlloc. Because it is a snapshot, a record registered by a running
    // callback is not visited in that run.
    count = 0;
    for (StaticInitializer* r = s_Head; r != nullptr; r = r->next)
        ++count;
    if (count == 0)
        return nullptr;
    StaticInitializer** records = static_cast<StaticInitializer**>(
        ZERUZ_MALLOC(kMemTempAlloc, count * sizeof(StaticInitializer*)));
    size_t i = 0;
    for (StaticInitializer* r = s_Head; r != nullptr; r = r->next)
        records[i++] = r;
    std::sort(records, records + count, RunsBefore);
    return records;
}

// Writer side of the holder's 64-bit read/write spin lock: 0 is free, the
// 32-bit pattern of -15 marks a writer.
constexpr uint64_t kWriterMarker = 0xFFFFFFF1u;

void WriteLock(std::atomic<uint64_t>& lock)
{
    int attempts = 0;
    for (;;)
    {
        // Reset on every round, because a failed exchange overwrites it with the value found. The
        // weak form may also fail without cause, which the loop absorbs.
        uint64_t expected = 0;
        if (lock.compare_exchange_weak(expected, kWriterMarker, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // After 100 failed tries the thread yields, so that a lock owner waiting for the processor
        // can run.
        if (++attempts == 100)
        {
            attempts = 0;
            sched_yield();
        }
    }
}

void WriteUnlock(std::atomic<uint64_t>& lock)
{
    lock.store(0, std::memory_order_release);
}

void CopyName(char (&destination)[32], const char* source)
{
    if (source == nullptr)
        source = "";
    // Reads at most 31 characters: a name of 40 keeps its first 31, with the terminator at index
    // 31.
    const size_t length = strnlen(source, sizeof(destination) - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

void UnlinkHolderAtExit(void* holder)
{
    UnregisterStaticInitializer(&static_cast<LazyStaticObject*>(holder)->record);
}
}

void RegisterStaticInitializer(StaticInitializer* record, StaticInitializerFunction init,
    StaticInitializerFunction cleanup, int order, void* userData)
{
    if (record == nullptr)
        return;
    // The record must not be in the list already, as its links are overwritten here. Only the
    // pointer is linked, so the record must stay alive until it is unlinked.
    record->order = order;
    record->userData = userData;
    record->init = init;
    record->cleanup = cleanup;
    record->initialized = false;
    record->previous = nullptr;
    record->next = s_Head;
    if (s_Head != nullptr)
        s_Head->previous = record;
    s_Head = record;
}

void UnregisterStaticInitializer(StaticInitializer* record)
{
    if (record == nullptr)
        return;
    // A record that is not in the list (never registered, or unlinked twice)
    // has no neighbours and is not the head: nothing to do.
    if (record->previous == nullptr && s_Head != record)
        return;
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        s_Head = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    // Cleared links are what let a second unlink of this record be recognised and ignored above.
    record->next = nullptr;
    record->previous = nullptr;
}

void UnregisterStaticInitializerAtExit(StaticInitializer* record)
{
    __cxa_atexit(&UnlinkAtExit, record, &__dso_handle);
}

void ExecuteStaticInitializers()
{
    size_t count = 0;
    StaticInitializer** records = CollectSorted(count);
    for (size_t i = 0; i < count; ++i)
    {
        StaticInitializer* record = records[i];
        // A record without an init function is still marked, so its cleanup function runs later.
        if (record->init != nullptr && !record->initialized)
            record->init(record->userData);
        record->initialized = true;
    }
    if (records != nullptr)
        ZERUZ_FREE(kMemTempAlloc, records);
}

void ExecuteStaticCleanups()
{
    size_t count = 0;
    StaticInitializer** records = CollectSorted(count);
    // The test comes before the decrement: a count of 3 visits 2, 1, 0, and a count of 0 visits
    // nothing.
    for (size_t i = count; i-- > 0;)
    {
        StaticInitializer* record = records[i];
        if (record->cleanup != nullptr && record->initialized)
            record->cleanup(record->userData);
        // With the flag cleared, a later ExecuteStaticInitializers sets the record up again.
        record->initialized = false;
    }
    if (records != nullptr)
        ZERUZ_FREE(kMemTempAlloc, records);
}

StaticInitializer* GetStaticInitializerListHead()
{
    return s_Head;
}

void LazyStaticObject::EnsureCreated(LazyStaticObject* holder, size_t size, Constructor constructor)
{
    // The lock is held while the constructor runs and is not recursive, so a constructor must not
    // ask for its own singleton.
    WriteLock(holder->lock);
    // Checked again under the lock: LazyStatic::Get saw null without it, and another thread may
    // have built the instance since.
    if (holder->object.load(std::memory_order_acquire) == nullptr)
    {
        // Out of memory is reported and fatal here, never a null instance.
        void* memory = MallocWithLabel(size, holder->alignment, holder->label, kAllocateOptionNone, __FILE__, __LINE__);
        try
        {
            void* object = constructor(memory, holder->label);
            // Published only once fully constructed. The release store pairs with the acquire load
            // in Get, so readers that skip the lock see a complete object.
            holder->object.store(object, std::memory_order_release);
        }
        catch (...)
        {
            // A throwing constructor leaves the holder empty and unlocked.
            FreeWithLabel(memory, holder->label);
            WriteUnlock(holder->lock);
            throw;
        }
    }
    WriteUnlock(holder->lock);
}

void LazyStaticObject::SetNames(LazyStaticObject* holder, const char* areaName, const char* objectName)
{
    CopyName(holder->areaName, areaName);
    CopyName(holder->objectName, objectName);
}

void RegisterLazyStaticObject(LazyStaticObject* holder, MemLabelId label, StaticInitializerFunction create,
    StaticInitializerFunction destroy, const char* areaName, const char* objectName)
{
    holder->object.store(nullptr, std::memory_order_relaxed);
    holder->label = label;
    // Matches the limit that LazyStatic asserts for its type.
    holder->alignment = 16;
    // The holder itself is the user data handed to both thunks. With order 0, records of negative
    // order are set up before it and cleaned up after it.
    RegisterStaticInitializer(&holder->record, create, destroy, 0, holder);
    holder->lock.store(0, std::memory_order_relaxed);
    LazyStaticObject::SetNames(holder, areaName, objectName);
    // At exit the record is only unlinked; the instance is destroyed by ExecuteStaticCleanups.
    __cxa_atexit(&UnlinkHolderAtExit, holder, &__dso_handle);
}

void DestroyLazyStaticObject(LazyStaticObject* holder, void (*destructor)(void* object))
{
    // Takes no lock, so no other thread may use the instance by now.
    void* object = holder->object.load(std::memory_order_acquire);
    if (object == nullptr)
        return;
    // The pointer is cleared only after the destructor, so code the destructor calls still finds
    // this instance instead of creating another. Once cleared, the next use builds a new one.
    destructor(object);
    FreeWithLabel(object, holder->label);
    holder->object.store(nullptr, std::memory_order_release);
}
