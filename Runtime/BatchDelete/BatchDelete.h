// Deleting objects off the main thread: the main thread unregisters them and
// writes their pointers into a stream; the "BatchDeleteObjects" thread runs
// their destructors and frees them, batch by batch, in commit order.
//
// Threads: every function here is main-thread work (the one producer of the
// stream); only destructors run on the worker, so they must not rely on the
// main thread.
#pragma once
#include <cstdint>

class Object;

enum { kMaxBatchDeleteObjects = 256 };

// One batch being filled: slots live in the stream itself.
struct BatchDelete
{
    uint64_t reservedObjectCount;
    uint64_t objectCount;
    Object** objects;
};

// Size of the worker's stream for a device with this much physical memory.
uint32_t BatchDeleteStreamSizeForMemory(uint64_t physicalMemoryMB);

void CreateBatchDeleteThread();
// Every batch committed before is processed before the thread ends.
void ShutdownBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Reserves min(requested, 256) slots; nothing reaches the worker until the
// commit.  Callers store pointers in objects[0..] and raise objectCount.
void CreateBatchDelete(BatchDelete& batch, uint64_t requestedCount);
// Unregisters the filled entries (destroy callbacks and clean-up run on this
// thread, outside the registry lock), clears the unused slots and hands the
// batch to the worker.
void CommitBatchDelete(BatchDelete& batch);
// Deletes the live objects among the ids; ids without an object are skipped.
void DeleteObjectsByInstanceID(const int32_t* instanceIDs, uint64_t count);

// Diagnostics: called on the worker with each batch's slot count before its
// objects are deleted.  Null removes it.
typedef void (*BatchDeleteObserver)(int32_t slotCount);
void SetBatchDeleteObserver(BatchDeleteObserver observer);
