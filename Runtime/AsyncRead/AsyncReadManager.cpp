/*
 * Performs file reads for clients, either queued to one worker thread or straight away on the
 * calling thread. A queued request travels from the shared queue into one of the worker's two
 * private lists, is read through a small cache of open files, and ends in a callback or a status
 * store. Worker and direct reads have separate caches, each under its own lock, so neither waits
 * for the other's reads. Requests are passed by pointer and not copied, so they and their buffers
 * must stay alive until completion.
 */
#include "Runtime/AsyncRead/AsyncReadManager.h"

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Clients on any thread read it; start-up and clean-up write it.
std::atomic<AsyncReadManager*> s_Manager { nullptr };

// Local handlers may return fewer bytes than asked without being at the end
// of the file; only a read that returns nothing ends the block early.
bool ReadFully(EngineFile& file, void* buffer, uint64_t offset, uint64_t size)
{
    // An empty read succeeds even with a null buffer, so this test has to come before the null
    // check.
    if (size == 0)
        return true;
    if (buffer == nullptr)
        return false;
    uint64_t done = 0;
    while (done < size)
    {
        // Each pass continues where the last one stopped: for size 100, a read that returns 60 is
        // followed by one of 40 bytes at offset + 60.
        const uint64_t got = file.ReadAt(offset + done, static_cast<uint8_t*>(buffer) + done, size - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// With a callback, the status is left for the callback to set. Without one, the release store
// makes the buffer's contents visible to a thread that sees the result through an acquire load.
void Complete(AsyncReadRequest& request, int32_t result)
{
    if (request.callback != nullptr)
        request.callback(request, result);
    else
        request.status.store(result, std::memory_order_release);
}

// A worker list taken from the front: a head index instead of erasing the
// first element, so that a long run of requests is not moved on every step.
struct RequestList
{
    dynamic_array<AsyncReadRequest*> items { kMemFile };
    size_t head = 0;

    bool empty() const { return head == items.size(); }
    AsyncReadRequest* front() { return items[head]; }
    void pop_front()
    {
        // Resetting once the last item is taken keeps head at 0 for an empty list. Until then,
        // taken pointers stay in the array below head.
        if (++head == items.size())
        {
            items.clear();
            head = 0;
        }
    }
};
}

OpenFileCache::OpenFileCache() : m_Clock(0)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        m_Paths[i].set_memory_label(kMemFile);
        m_Stamps[i] = 0;
    }
}

OpenFileCache::~OpenFileCache()
{
    CloseAll();
}

// Returns the file for a path, opening it when no slot holds it. The pointer is good only until
// the slot is reused or closed, so callers keep the cache's lock for as long as they read from it.
EngineFile* OpenFileCache::Lookup(const core::string& path)
{
    // Advancing before use means the first stamp is 1, since 0 marks a free slot.
    ++m_Clock;
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Stamps[i] = m_Clock;
            return &m_Files[i];
        }
    }

    // The lowest stamp is the least recently used slot: stamps 7, 3, 5 give the second one. A free
    // slot has stamp 0 and so is taken before an open file is evicted.
    int slot = 0;
    for (int i = 1; i < kSlotCount; ++i)
        if (m_Stamps[i] < m_Stamps[slot])
            slot = i;

    EngineFile& file = m_Files[slot];
    if (file.IsOpen())
        file.Close();
    if (file.Open(path, kFileOpenRead))
    {
        m_Stamps[slot] = m_Clock;
        m_Paths[slot] = path;
        return &file;
    }
    ErrorStringMsg("Could not open file %s for read", path.c_str());
    // The slot's former file is already closed here, so the slot must become free or its old path
    // would still match.
    m_Stamps[slot] = 0;
    m_Paths[slot].deallocate();
    return nullptr;
}

bool OpenFileCache::Close(const core::string& path)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Files[i].Close();
            m_Paths[i].deallocate();
            m_Stamps[i] = 0;
            return true;
        }
    }
    return false;
}

void OpenFileCache::CloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Files[i].IsOpen())
            m_Files[i].Close();
        m_Paths[i].deallocate();
        m_Stamps[i] = 0;
    }
}

bool OpenFileCache::IsOpen(const core::string& path) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
            return true;
    return false;
}

AsyncReadManager::AsyncReadManager() : m_Queue(kMemFile), m_Running(false)
{
    m_Queue.reserve(16);
    m_WakeUp.Create();
    m_Thread.SetName("AsyncReadManager");
}

AsyncReadManager::~AsyncReadManager()
{
    if (m_Running.load(std::memory_order_acquire))
    {
        // The quit request comes before the signal: a worker woken first could see no request and
        // go back to waiting. The join must precede closing the caches and destroying the signal,
        // which the worker uses.
        m_Thread.SignalQuit();
        m_WakeUp.Signal();
        m_Thread.WaitForExit();
        m_Running.store(false, std::memory_order_release);
    }
    {
        Mutex::AutoLock lock(m_WorkerCacheLock);
        m_WorkerCache.CloseAll();
    }
    {
        Mutex::AutoLock lock(m_DirectCacheLock);
        m_DirectCache.CloseAll();
    }
    m_WakeUp.Destroy();
}

void AsyncReadManager::StartWorker()
{
    if (m_Running.load(std::memory_order_acquire))
        return;
    m_Thread.Run(&AsyncReadManager::WorkerMain, this, 0, -1);
    // A thread that could not be created has been reported by Run and is not
    // running; leaving the flag clear keeps shutdown from joining it.
    m_Running.store(m_Thread.IsRunning(), std::memory_order_release);
}

void AsyncReadManager::QueueRequest(AsyncReadRequest& request)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        // Set before the push, so it cannot overwrite a result the worker has already stored.
        // Relaxed order is enough because the queue lock publishes it.
        request.status.store(kAsyncReadRequestInProgress, std::memory_order_relaxed);
        m_Queue.push_back(&request);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::ReadNow(AsyncReadRequest& request)
{
    Mutex::AutoLock lock(m_DirectCacheLock);
    int32_t result = kAsyncReadRequestFailed;
    if (EngineFile* file = m_DirectCache.Lookup(request.path))
        result = ReadFully(*file, request.buffer, request.offset, request.size) ? kAsyncReadRequestComplete : kAsyncReadRequestFailed;
    Complete(request, result);
}

// Takes the two locks in turn, never together, and waits for a read in progress under either. A
// later request for the path opens it again.
void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    {
        Mutex::AutoLock lock(m_WorkerCacheLock);
        m_WorkerCache.Close(path);
    }
    {
        Mutex::AutoLock lock(m_DirectCacheLock);
        m_DirectCache.Close(path);
    }
}

void* AsyncReadManager::WorkerMain(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->RunWorker();
    return nullptr;
}

int32_t AsyncReadManager::Perform(AsyncReadRequest& request, OpenFileCache& cache, Mutex& cacheLock)
{
    // Tested once, before the file is touched; setting skip after this point does not stop the
    // read.
    if (request.skip.load(std::memory_order_acquire) != 0)
        return kAsyncReadRequestFailed;

    Mutex::AutoLock lock(cacheLock);
    EngineFile* file = cache.Lookup(request.path);
    if (file == nullptr)
        return kAsyncReadRequestFailed;
    if (request.blockCount == 0)
        return ReadFully(*file, request.buffer, request.offset, request.size) ? kAsyncReadRequestComplete : kAsyncReadRequestFailed;
    if (request.blocks == nullptr)
        return kAsyncReadRequestFailed;
    // The first failing block fails the whole request, though the blocks before it have already
    // filled their buffers.
    for (uint32_t i = 0; i < request.blockCount; ++i)
    {
        const AsyncReadBlock& block = request.blocks[i];
        if (!ReadFully(*file, block.buffer, block.offset, block.size))
            return kAsyncReadRequestFailed;
    }
    return kAsyncReadRequestComplete;
}

void AsyncReadManager::RunWorker()
{
    RequestList normal;
    RequestList high;
    normal.items.reserve(16);
    high.items.reserve(16);
    dynamic_array<AsyncReadRequest*> taken(kMemFile);
    taken.reserve(16);

    while (!m_Thread.IsQuitRequested())
    {
        m_WakeUp.WaitForSignal();
        // The queue is collected again after every request, so urgent work overtakes what is
        // waiting but not the read under way. With normal A and B queued and high C arriving
        // during A, the order is A, C, B. Quit is checked only once both lists are empty.
        for (;;)
        {
            {
                Mutex::AutoLock lock(m_QueueLock);
                // Swapping keeps the lock short. It relies on taken being empty, or old pointers
                // would return to the queue and run twice.
                taken.swap(m_Queue);
            }
            for (AsyncReadRequest* request : taken)
                (request->priority != 0 ? high : normal).items.push_back(request);
            taken.clear();

            RequestList* list = !high.empty() ? &high : (!normal.empty() ? &normal : nullptr);
            if (list == nullptr)
                break;
            AsyncReadRequest* request = list->front();
            list->pop_front();
            // Completing may free the request; nothing touches it afterwards.
            Complete(*request, Perform(*request, m_WorkerCache, m_WorkerCacheLock));
        }
    }
}

void CreateAsyncReadManager()
{
    if (s_Manager.load(std::memory_order_acquire) != nullptr)
        return;
    AsyncReadManager* manager = ZERUZ_NEW(AsyncReadManager, kMemFile);
    // The worker is started before the pointer is published, so clients never see a manager that
    // has not tried to start its thread.
    manager->StartWorker();
    s_Manager.store(manager, std::memory_order_release);
}

void DestroyAsyncReadManager()
{
    // The exchange hides the manager before deletion and makes a second call find null. Clients
    // that fetched the pointer earlier must have finished with it.
    AsyncReadManager* manager = s_Manager.exchange(nullptr, std::memory_order_acq_rel);
    if (manager != nullptr)
        ZERUZ_DELETE(manager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_Manager.load(std::memory_order_acquire);
}
