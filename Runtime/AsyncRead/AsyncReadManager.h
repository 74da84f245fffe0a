// Reads of byte ranges of files, queued for the "AsyncReadManager" thread or
// performed at once on the caller's thread.  Files stay open between requests
// in small caches of open files.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/File/EngineFile.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

enum AsyncReadRequestStatus : int32_t
{
    kAsyncReadRequestComplete = 0,
    kAsyncReadRequestInProgress = 1,
    kAsyncReadRequestFailed = 2,
};

// One block of a multi-block read: destination, file offset, byte count.
struct AsyncReadBlock
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(AsyncReadBlock) == 24, "block records are 24 bytes");

struct AsyncReadRequest;
typedef void (*AsyncReadCallback)(AsyncReadRequest& request, int32_t status);

// Owned by the client, which keeps it and its buffers alive until it is done.
struct AsyncReadRequest
{
    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    // Polled by the client while the worker writes it; the release store of
    // the final value publishes the bytes read.
    std::atomic<int32_t> status { kAsyncReadRequestComplete };
    // Set by the client (any thread) to cancel a request that has not been
    // taken yet.
    std::atomic<int32_t> skip { 0 };
    AsyncReadBlock* blocks = nullptr;
    uint32_t blockCount = 0;
    void* userData = nullptr;
    // When set, receives the final status and the status field is left at 1.
    AsyncReadCallback callback = nullptr;
    int32_t priority = 0;
};

// Ten open files, the least recently used one replaced.  Not locked itself:
// the owner holds its lock around every call.
class OpenFileCache
{
public:
    enum { kSlotCount = 10 };

    OpenFileCache();
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file for the path, opened into the least recently used slot
    // when no slot holds it; null (with a logged error) when it cannot be
    // opened.
    EngineFile* Lookup(const core::string& path);
    // Closes the first slot holding the path; answers whether one did.
    bool Close(const core::string& path);
    void CloseAll();
    // Whether a slot holds the path open.
    bool IsOpen(const core::string& path) const;

private:
    EngineFile m_Files[kSlotCount];
    core::string m_Paths[kSlotCount];
    uint32_t m_Stamps[kSlotCount];
    uint32_t m_Clock;
};

class AsyncReadManager
{
public:
    AsyncReadManager();
    // Stops the worker when it runs; requests still queued are not completed.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Starts the worker thread; called once after construction.
    void StartWorker();

    // Any thread.  Sets the status to 1 and returns at once.
    void QueueRequest(AsyncReadRequest& request);
    // Reads a single block on the calling thread; the callback runs (or the
    // status is written) before it returns.
    void ReadNow(AsyncReadRequest& request);
    // Closes the path in both caches so that the file is not held open.
    void CloseCachedFile(const core::string& path);

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

private:
    static void* WorkerMain(void* userData);
    void RunWorker();
    // One request: 0 when every block was read in full, else 2.
    static int32_t Perform(AsyncReadRequest& request, OpenFileCache& cache, Mutex& cacheLock);

    dynamic_array<AsyncReadRequest*> m_Queue;
    Mutex m_QueueLock;
    Thread m_Thread;
    std::atomic<bool> m_Running;
    PlatformSemaphore m_WakeUp;
    OpenFileCache m_WorkerCache;
    Mutex m_WorkerCacheLock;
    OpenFileCache m_DirectCache;
    Mutex m_DirectCacheLock;
};

// The process-wide manager: created by engine start-up, destroyed at player
// clean-up.  Get answers null outside that span.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
