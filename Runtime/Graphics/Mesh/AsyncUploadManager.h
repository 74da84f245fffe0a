// The asynchronous upload manager: owners queue a file range; the bytes are
// read into a shared ring buffer through the file reader (at most 32 reads
// at once), the owner post-processes them on the reader's thread (and in
// jobs it hands back a fence for), and its upload step then runs on the
// device thread inside a time budget per update.  Requests wait in the
// new-request queue until the first update supplies the ring size.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/CallbackArray.h"

class GfxDevice;
class UploadRingBuffer;

// The quality level's upload settings.
const AsyncUploadSettings& GetAsyncUploadSettings();
void SetAsyncUploadSettings(const AsyncUploadSettings& settings);
// The settings a synchronous wait for one request takes: the current
// quality level's, read when asked through the installed source (the
// quality settings sit above the owners of the requests), else the ones
// last set.
typedef AsyncUploadSettings (*AsyncUploadSettingsSource)();
void SetAsyncUploadSettingsSource(AsyncUploadSettingsSource source);
AsyncUploadSettings ReadCurrentAsyncUploadSettings();

struct AsyncUploadInfo
{
    void* userData = nullptr;
    void* buffer = nullptr;
    uint64_t size = 0;
    void* extraBuffer = nullptr;
    uint64_t extraSize = 0;
};
// success: 0 failed read, 1 read.  The fence returned is waited for before
// the upload step (an empty one when there is nothing to wait for).
typedef JobWaitHandle (*AsyncUploadLoadedFunc)(int success, const AsyncUploadInfo& info);
// Answers 0 done, 1 again in this update, 2 again in the next update.
typedef int (*AsyncUploadUploadFunc)(GfxDevice* device, const AsyncUploadInfo& info);
struct AsyncUploadRequestCallbacks
{
    AsyncUploadLoadedFunc loadedCallback = nullptr;
    AsyncUploadUploadFunc uploadCallback = nullptr;
    void* userData = nullptr;
};

// Callbacks of the simpler client form: buffers[0] the file bytes,
// buffers[1] the extra area (null without one).
typedef void (*AsyncUploadReadDoneFunc)(bool success, void* const buffers[2], void* userData);
// The step runs with the device that runs the slice (the render thread's
// when rendering is threaded), or null from a main-thread wait.
typedef void (*AsyncUploadDeviceStepFunc)(GfxDevice* device, void* userData);
struct AsyncUploadCallbacks
{
    AsyncUploadReadDoneFunc readDone = nullptr;
    AsyncUploadDeviceStepFunc deviceStep = nullptr;
    void* userData = nullptr;
};

struct AsyncUploadRequest : AtomicStackLink
{
    std::atomic<uint32_t> sequence { 0 };
    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    void* buffer = nullptr;
    uint64_t extraSize = 0;
    void* extraBuffer = nullptr;
    uint64_t totalSize = 0;
    AsyncUploadRequestCallbacks callbacks;
    AsyncUploadCallbacks simple;
    AsyncUploadInfo Info() const { return AsyncUploadInfo{callbacks.userData, buffer, size, extraBuffer, extraSize}; }
};

class AsyncUploadManager
{
public:
    enum { kSlotCount = 32, kPoolSize = 32, kCallbackCount = 128 };
    enum : int32_t { kSlotFree = 3, kSlotReading = 0 };

    AsyncUploadManager();
    // Waits for reads in flight and drops the uploads still pending.
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Any thread.
    AsyncUploadRequest* QueueUploadRequest(const core::string& path, uint64_t offset, uint64_t size, uint64_t extraSize,
                                           const AsyncUploadRequestCallbacks& callbacks, uint32_t& sequence);
    static bool IsRequestComplete(const AsyncUploadRequest* request, uint32_t sequence)
    {
        return request->sequence.load(std::memory_order_acquire) != sequence;
    }
    // Device thread.
    void TimeSlicedUpdate(GfxDevice* device, int timeSliceMs, const AsyncUploadSettings& settings);
    void WaitForRequest(GfxDevice* device, const AsyncUploadRequest* request, uint32_t sequence, const AsyncUploadSettings& settings);
    void Signal() { m_Semaphore.Signal(); }
    // Called by a device thread that waits and finds nothing ready.
    CallbackArray& GetWaitCallbacks() { return m_WaitCallbacks; }

    // The simpler client form (meshes): the device step runs without a
    // device argument, uploads are run to the end by Update.
    AsyncUploadHandle Queue(const core::string& path, uint64_t offset, uint64_t size, uint64_t extraSize, const AsyncUploadCallbacks& callbacks);
    bool IsRequestComplete(const AsyncUploadHandle& handle) const;
    void CompleteAsyncUpload(const AsyncUploadHandle& handle, const AsyncUploadSettings& settings);
    // Uploads every request that is or becomes ready; answers how many.
    int Update();
    size_t GetPendingCount() const { return size_t(m_Pending.load(std::memory_order_acquire)); }

    // Test views.
    uint64_t GetRingCapacity() const;
    int GetBufferSizeMB() const { return m_BufferSizeMB.load(std::memory_order_acquire); }
    int GetBusySlotCount() const;
    bool HasReadyUploads() const { return !m_ReadyToUpload.IsEmpty(); }
    int GetWaiterCount() const { return m_Waiters.load(std::memory_order_acquire); }

private:
    struct Slot
    {
        AsyncReadRequest read;
        int32_t state = kSlotFree;
        AsyncUploadRequest* request = nullptr;
        AsyncUploadManager* owner = nullptr;
    };

    AsyncUploadRequest* TakeRequest();
    void ReleaseRequest(AsyncUploadRequest* request);
    AtomicNode* TakeNode(AsyncUploadRequest* request);
    void ReleaseNode(AtomicNode* node);
    void ScheduleRequests();
    void SchedulePass();
    bool TrySchedule(AsyncUploadRequest* request);
    void FreeRingAllocation(AsyncUploadRequest* request);
    void ReleaseRingIfIdle();
    void CompleteRead(AsyncUploadRequest* request, bool success);
    void Retire(AsyncUploadRequest* request);
    int RunUploads(GfxDevice* device, double budgetSeconds);
    static void OnSlotRead(AsyncReadRequest& read, int32_t status);
    static void PushReadyJob(void* userData);

    AtomicNode* m_Current = nullptr;
    AtomicQueue m_NewRequests;
    AtomicQueue m_ReadyToUpload;
    AtomicQueue m_Deferred;
    mutable Mutex m_SlotLock;  // slots and ring
    Slot m_Slots[kSlotCount];
    UploadRingBuffer* m_Ring = nullptr;
    CappedSemaphore m_Semaphore;
    CallbackArray m_WaitCallbacks;
    Mutex m_WaitCallbackLock;
    AtomicStack m_NodePool;
    AtomicStack m_RequestPool;
    std::atomic<int> m_BufferSizeMB { -1 };
    std::atomic<bool> m_Persistent { true };
    std::atomic<int32_t> m_Reentrancy { 0 };
    std::atomic<int32_t> m_Pending { 0 };
    std::atomic<int32_t> m_Waiters { 0 };  // threads in WaitForRequest
};

// The process-wide manager, created on first use.
AsyncUploadManager& GetAsyncUploadManager();
