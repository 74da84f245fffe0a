/*
 * Moves queued file ranges through a fixed path: a pooled request waits in the new-request queue,
 * gets a read slot and ring space in TrySchedule, comes back through OnSlotRead and CompleteRead,
 * and sits in the ready queue until RunUploads calls its upload step and Retire ends it.
 * Completion is shown by the request's sequence number, which Retire advances and waiters compare
 * with the value they were given. The slot lock guards the slots and the ring, while the queues,
 * pools and counters are atomic. Nothing is scheduled before a buffer size has been stored.
 */
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>
#include <thread>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/UploadRingBuffer.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeSinceStartup.h"

namespace
{
AsyncUploadSettings s_UploadSettings;
std::atomic<AsyncUploadSettingsSource> s_UploadSettingsSource{nullptr};
// Every ring allocation carries this much beside its bytes.
constexpr uint64_t kUploadRingHeader = 8;
// The buffer size setting counts in these units: a setting of 16 gives a ring of 16777216 bytes.
constexpr uint64_t kUploadMB = 1048576;
}

const AsyncUploadSettings& GetAsyncUploadSettings()
{
    return s_UploadSettings;
}

void SetAsyncUploadSettings(const AsyncUploadSettings& settings)
{
    s_UploadSettings = settings;
}

void SetAsyncUploadSettingsSource(AsyncUploadSettingsSource source)
{
    s_UploadSettingsSource.store(source, std::memory_order_release);
}

// The source is called anew for each request and its answer is not stored, so the settings last
// set stay as they were.
AsyncUploadSettings ReadCurrentAsyncUploadSettings()
{
    if (const AsyncUploadSettingsSource source = s_UploadSettingsSource.load(std::memory_order_acquire))
        return source();
    return s_UploadSettings;
}

// The device's upload operations run the manager's slice and wait on the
// device's own thread.
namespace
{
// Runs on the process-wide manager, which this call creates if nothing has used it before.
void DeviceUploadSlice(GfxDevice* device, int timeSliceMs, const AsyncUploadSettings& settings)
{
    GetAsyncUploadManager().TimeSlicedUpdate(device, timeSliceMs, settings);
}

// The handle carries the request's address in reserved and the sequence value it was queued with
// in serial; both are needed to tell this use of a pooled request from a later one.
void DeviceUploadWait(GfxDevice* device, const AsyncUploadHandle& handle, const AsyncUploadSettings& settings)
{
    GetAsyncUploadManager().WaitForRequest(device, reinterpret_cast<const AsyncUploadRequest*>(uintptr_t(handle.reserved)),
                                           uint32_t(handle.serial), settings);
}

void InstallDeviceUploadOperations(void*)
{
    SetGfxAsyncUploadOperations(&DeviceUploadSlice, &DeviceUploadWait);
}

void RemoveDeviceUploadOperations(void*)
{
    SetGfxAsyncUploadOperations(nullptr, nullptr);
}
} // namespace
ZERUZ_STATIC_INITIALIZER(s_DeviceUploadOperations, InstallDeviceUploadOperations, RemoveDeviceUploadOperations, 0, nullptr);

// Fills both pools up front so that ordinary traffic allocates nothing. The pool size is no limit:
// TakeNode and TakeRequest allocate when a pool is empty, and what they allocate joins the pool on
// release.
AsyncUploadManager::AsyncUploadManager()
    : m_NewRequests(kMemGfxDevice), m_ReadyToUpload(kMemGfxDevice), m_Deferred(kMemGfxDevice), m_Semaphore(INT_MAX)
{
    for (int i = 0; i < kPoolSize; ++i)
    {
        m_NodePool.Push(NewAtomicNode(kMemGfxDevice));
        m_RequestPool.Push(ZERUZ_NEW(AsyncUploadRequest, kMemGfxDevice));
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight still write into the ring.
    while (GetBusySlotCount() != 0)
        std::this_thread::yield();
    // Deletes each node together with the request it carries. No callback runs and no sequence
    // advances for these requests.
    auto dropQueue = [](AtomicQueue& queue) {
        while (AtomicNode* node = queue.Dequeue())
        {
            AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
            ZERUZ_DELETE(request, kMemGfxDevice);
            DeleteAtomicNode(node, kMemGfxDevice);
        }
    };
    // A request that the last pass could not place is in none of the queues, so it has to be
    // deleted on its own.
    if (m_Current != nullptr)
    {
        ZERUZ_DELETE(static_cast<AsyncUploadRequest*>(m_Current->GetData(0)), kMemGfxDevice);
        DeleteAtomicNode(m_Current, kMemGfxDevice);
    }
    dropQueue(m_NewRequests);
    dropQueue(m_ReadyToUpload);
    dropQueue(m_Deferred);
    while (AtomicStackLink* n = m_NodePool.Pop())
        DeleteAtomicNode(static_cast<AtomicNode*>(n), kMemGfxDevice);
    while (AtomicStackLink* r = m_RequestPool.Pop())
        ZERUZ_DELETE(static_cast<AsyncUploadRequest*>(r), kMemGfxDevice);
    if (m_Ring != nullptr)
        ZERUZ_DELETE(m_Ring, kMemGfxDevice);
}

// A recycled request still holds the fields and sequence of its last use. The queueing functions
// therefore have to set each field anew, and leave the sequence alone unless it is 0.
AsyncUploadRequest* AsyncUploadManager::TakeRequest()
{
    if (AtomicStackLink* r = m_RequestPool.Pop())
        return static_cast<AsyncUploadRequest*>(r);
    return ZERUZ_NEW(AsyncUploadRequest, kMemGfxDevice);
}

// Requests go back to the pool and are deleted only by the destructor, so a thread holding an old
// handle can still read the sequence through its pointer.
void AsyncUploadManager::ReleaseRequest(AsyncUploadRequest* request)
{
    m_RequestPool.Push(request);
}

// Data 0 of a node is the request. Data 1 stays null except while a job carries the node, when
// CompleteRead puts the manager there.
AtomicNode* AsyncUploadManager::TakeNode(AsyncUploadRequest* request)
{
    AtomicNode* node = static_cast<AtomicNode*>(m_NodePool.Pop());
    if (node == nullptr)
        node = NewAtomicNode(kMemGfxDevice);
    node->SetData(0, request);
    return node;
}

void AsyncUploadManager::ReleaseNode(AtomicNode* node)
{
    node->SetData(0, nullptr);
    node->SetData(1, nullptr);
    m_NodePool.Push(node);
}

AsyncUploadRequest* AsyncUploadManager::QueueUploadRequest(const core::string& path, uint64_t offset, uint64_t size, uint64_t extraSize,
                                                           const AsyncUploadRequestCallbacks& callbacks, uint32_t& sequence)
{
    AsyncUploadRequest* request = TakeRequest();
    request->path = path;
    request->offset = offset;
    request->size = size;
    request->buffer = nullptr;
    request->extraSize = extraSize;
    request->extraBuffer = nullptr;
    request->totalSize = size + extraSize;
    request->callbacks = callbacks;
    // Clears what an earlier use of this request through Queue may have left.
    request->simple = AsyncUploadCallbacks();
    if (request->sequence.load(std::memory_order_relaxed) == 0)
        request->sequence.store(1, std::memory_order_relaxed);
    // Read before the request is enqueued, because it can finish inside ScheduleRequests and move
    // on. A new request starts at 1 and retires to 2; its next user gets 2, so the first user's 1
    // reads as complete from then on.
    sequence = request->sequence.load(std::memory_order_relaxed);
    // Counted before the request becomes visible to other threads, so that Retire cannot take the
    // count below zero.
    m_Pending.fetch_add(1, std::memory_order_acq_rel);
    m_NewRequests.Enqueue(TakeNode(request));
    ScheduleRequests();
    return request;
}

// Lets one thread at a time run SchedulePass, which is why m_Current needs no lock. A loaded
// callback that queues another request from inside a pass also returns at once, and its request is
// picked up by a later pass.
void AsyncUploadManager::ScheduleRequests()
{
    // The first caller runs passes; a caller meanwhile adds one more pass.
    if (m_Reentrancy.fetch_add(1, std::memory_order_seq_cst) != 0)
        return;
    // The count is the number of passes still owed. If two callers arrive during the first pass it
    // stands at 3, the subtractions return 3, 2 and 1, and the loop ends after three passes.
    do
        SchedulePass();
    while (m_Reentrancy.fetch_sub(1, std::memory_order_seq_cst) != 1);
}

void AsyncUploadManager::SchedulePass()
{
    // The size is still unset, so requests stay queued until an update or Queue stores one.
    if (m_BufferSizeMB.load(std::memory_order_acquire) == -1)
        return;
    for (;;)
    {
        // The request held back by an earlier pass goes first, which keeps the order of queueing.
        AtomicNode* node = m_Current;
        m_Current = nullptr;
        if (node == nullptr)
            node = m_NewRequests.Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
        if (!TrySchedule(request))
        {
            // Kept at the front for the next pass; later requests do not overtake it, even if they
            // are smaller and would fit.
            m_Current = node;
            break;
        }
        // The read may already be over and the request recycled by now, so only the node is
        // touched here. CompleteRead takes a node of its own for the ready queue.
        ReleaseNode(node);
    }
    ReleaseRingIfIdle();
}

// Finds a slot and ring space under one lock and answers false when either is lacking, with
// nothing claimed. A request of size 0 needs no slot but can still get ring space for its extra
// area.
bool AsyncUploadManager::TrySchedule(AsyncUploadRequest* request)
{
    Slot* slot = nullptr;
    {
        Mutex::AutoLock lock(m_SlotLock);
        if (request->size != 0)
        {
            for (Slot& s : m_Slots)
                if (s.state == kSlotFree)
                {
                    slot = &s;
                    break;
                }
            if (slot == nullptr)
                return false;
        }
        if (request->totalSize != 0)
        {
            // 1000 file bytes with 24 extra bytes need 1032, the header included.
            const uint64_t need = request->totalSize + kUploadRingHeader;
            // The ring's entries and capacity are 32-bit.
            if (need > UINT32_MAX)
                return false;
            // A ring that is too small can be replaced only while it is empty, since the buffers
            // of live requests point into it.
            if (m_Ring != nullptr && m_Ring->IsEmpty() && m_Ring->GetCapacity() < need)
            {
                ZERUZ_DELETE(m_Ring, kMemGfxDevice);
                m_Ring = nullptr;
            }
            if (m_Ring == nullptr)
            {
                // The larger of the setting and the need wins, up to the 32-bit cap. With a
                // setting of 16, a request of 20971520 bytes gets a ring of 20971528; a setting of
                // 4096 is cut to 4294967292. A negative setting counts as 0, which leaves the need
                // to decide.
                const uint64_t configured = uint64_t(std::max(m_BufferSizeMB.load(std::memory_order_acquire), 0)) * kUploadMB;
                m_Ring = ZERUZ_NEW(UploadRingBuffer, kMemGfxDevice, uint32_t(std::min<uint64_t>(std::max(configured, need), UINT32_MAX & ~3u)), kMemGfxDevice);
            }
            request->buffer = m_Ring->Allocate(uint32_t(request->totalSize));
            if (request->buffer == nullptr)
                return false;
            // One allocation serves both parts: the extra area begins right after the file bytes.
            if (request->extraSize != 0)
                request->extraBuffer = static_cast<uint8_t*>(request->buffer) + request->size;
        }
        if (slot != nullptr)
        {
            // The slot is marked only now that the ring space is certain, so the failure returns
            // above have nothing to undo.
            slot->state = kSlotReading;
            slot->request = request;
            slot->owner = this;
            slot->read.path = request->path;
            slot->read.buffer = request->buffer;
            slot->read.size = request->size;
            slot->read.offset = request->offset;
            slot->read.userData = slot;
            slot->read.callback = &AsyncUploadManager::OnSlotRead;
        }
    }
    if (slot == nullptr)
    {
        // Nothing to read.
        CompleteRead(request, true);
        return true;
    }
    // The read starts after the lock is released, because OnSlotRead takes the same lock and may
    // run on this thread.
    AsyncReadManager* reader = GetAsyncReadManager();
    if (reader != nullptr && reader->IsRunning())
        reader->QueueRequest(slot->read);
    else if (reader != nullptr)
        reader->ReadNow(slot->read);
    else
    {
        // Without a reader in the process, a local one does the read on this thread.
        AsyncReadManager direct;
        direct.ReadNow(slot->read);
    }
    return true;
}

// A request without bytes has a null buffer and frees nothing. The pointers are cleared so that a
// recycled request does not keep an address in the ring.
void AsyncUploadManager::FreeRingAllocation(AsyncUploadRequest* request)
{
    Mutex::AutoLock lock(m_SlotLock);
    if (request->buffer != nullptr && m_Ring != nullptr)
        m_Ring->Free(request->buffer);
    request->buffer = nullptr;
    request->extraBuffer = nullptr;
}

// An empty ring survives only if the buffer is persistent and its capacity is exactly the
// configured one. A ring that grew to 20971528 bytes under a setting of 16 is therefore dropped
// here, and the next request creates one of the proper size.
void AsyncUploadManager::ReleaseRingIfIdle()
{
    Mutex::AutoLock lock(m_SlotLock);
    if (m_Ring == nullptr || !m_Ring->IsEmpty())
        return;
    const int mb = m_BufferSizeMB.load(std::memory_order_acquire);
    if (m_Persistent.load(std::memory_order_acquire) && mb >= 0 && m_Ring->GetCapacity() == uint64_t(mb) * kUploadMB)
        return;
    ZERUZ_DELETE(m_Ring, kMemGfxDevice);
    m_Ring = nullptr;
}

// Frees the slot before the owner's callback runs, so a slow callback does not hold up other
// reads. The ring space stays with the request until Retire.
void AsyncUploadManager::OnSlotRead(AsyncReadRequest& read, int32_t status)
{
    Slot* slot = static_cast<Slot*>(read.userData);
    AsyncUploadManager& manager = *slot->owner;
    AsyncUploadRequest* request = slot->request;
    {
        // The request pointer and manager were copied first: once the lock is released, another
        // request can take the slot and overwrite it, including the read passed in.
        Mutex::AutoLock lock(manager.m_SlotLock);
        slot->state = kSlotFree;
        slot->request = nullptr;
        slot->read.buffer = nullptr;
        slot->read.size = 0;
        slot->read.offset = 0;
        slot->read.path.clear();
    }
    manager.CompleteRead(request, status == kAsyncReadRequestComplete);
}

void AsyncUploadManager::Retire(AsyncUploadRequest* request)
{
    // The ring space goes back while the request is still ours; after the release to the pool
    // below, another thread may already be filling it in.
    FreeRingAllocation(request);
    // Counted out before it reads as complete: a thread that saw it
    // complete sees the count without it.
    m_Pending.fetch_sub(1, std::memory_order_acq_rel);
    request->sequence.fetch_add(1, std::memory_order_seq_cst);
    ReleaseRequest(request);
    // Every thread waiting may wait for this request (the device's thread
    // asked to run it and a main-thread release of it), and a failed read
    // gives no other wake-up: one signal would leave all but one asleep.
    const int32_t waiters = m_Waiters.load(std::memory_order_seq_cst);
    m_Semaphore.Signal(waiters > 1 ? waiters : 1);
}

// Calls the loaded callback for success and failure alike, then either retires the request or
// passes it on to the upload step.
void AsyncUploadManager::CompleteRead(AsyncUploadRequest* request, bool success)
{
    JobWaitHandle fence;
    if (request->callbacks.loadedCallback != nullptr)
        fence = request->callbacks.loadedCallback(success ? 1 : 0, request->Info());
    // A failed read has nothing to upload, so the request ends here and its upload callback is
    // never called.
    if (!success)
    {
        Retire(request);
        return;
    }
    AtomicNode* node = TakeNode(request);
    // With no fence, or one already done, the request becomes ready at once. Otherwise a job that
    // depends on the fence does the same later.
    if (fence.group == nullptr || IsJobComplete(fence))
    {
        m_ReadyToUpload.Enqueue(node);
        m_Semaphore.Signal();
        return;
    }
    // The job function is static and receives only the node, so the manager travels in it.
    node->SetData(1, this);
    JobWaitHandle job;
    ScheduleJobDepends(job, &AsyncUploadManager::PushReadyJob, node, fence);
}

void AsyncUploadManager::PushReadyJob(void* userData)
{
    AtomicNode* node = static_cast<AtomicNode*>(userData);
    AsyncUploadManager* manager = static_cast<AsyncUploadManager*>(node->GetData(1));
    // Enqueued before the signal, so that a thread woken by it can find the node.
    manager->m_ReadyToUpload.Enqueue(node);
    manager->m_Semaphore.Signal();
}

int AsyncUploadManager::RunUploads(GfxDevice* device, double budgetSeconds)
{
    int done = 0;
    const double start = GetTimeSinceStartup();
    while (GetTimeSinceStartup() - start < budgetSeconds)
    {
        AtomicNode* node = m_ReadyToUpload.Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
        // A request without an upload callback counts as done.
        const int answer = request->callbacks.uploadCallback != nullptr ? request->callbacks.uploadCallback(device, request->Info()) : 0;
        if (answer == 1)
        {
            // Goes to the back of the queue, so other ready requests get their turn before it is
            // asked again.
            m_ReadyToUpload.Enqueue(node);
            m_Semaphore.Signal();
        }
        else if (answer == 2)
        {
            // Parked apart from the ready queue, since the loop would otherwise take it again in
            // this same call.
            m_Deferred.Enqueue(node);
            m_Semaphore.Signal();
        }
        else
        {
            ReleaseNode(node);
            Retire(request);
            ++done;
        }
    }
    while (AtomicNode* node = m_Deferred.Dequeue())
        m_ReadyToUpload.Enqueue(node);
    // Retired requests have given back ring space, which a held-back request may have been waiting
    // for.
    ScheduleRequests();
    return done;
}

// A slice of 0 ms uploads nothing but still takes over the settings and schedules reads.
void AsyncUploadManager::TimeSlicedUpdate(GfxDevice* device, int timeSliceMs, const AsyncUploadSettings& settings)
{
    // Stored before the size, so a pass that sees the new size also sees the persistence that
    // belongs to it.
    m_Persistent.store(settings.persistentBuffer, std::memory_order_release);
    m_BufferSizeMB.store(settings.bufferSizeMB, std::memory_order_release);
    RunUploads(device, double(timeSliceMs) / 1000.0);
}

void AsyncUploadManager::WaitForRequest(GfxDevice* device, const AsyncUploadRequest* request, uint32_t sequence,
                                        const AsyncUploadSettings& settings)
{
    while (!IsRequestComplete(request, sequence))
    {
        // Each turn uploads whatever is ready, not just the awaited request, because the ring
        // space of others may be what it needs to start.
        TimeSlicedUpdate(device, 2, settings);
        // Counted before the last look, so that a retire either is seen
        // here or counts this thread among those it wakes.
        m_Waiters.fetch_add(1, std::memory_order_seq_cst);
        if (request->sequence.load(std::memory_order_seq_cst) == sequence && m_ReadyToUpload.IsEmpty())
        {
            {
                // Waiting threads take turns through the callbacks.
                Mutex::AutoLock lock(m_WaitCallbackLock);
                m_WaitCallbacks.Invoke();
            }
            // The signal may be for some other request, so the loop checks the sequence again
            // after waking.
            m_Semaphore.WaitForSignal();
        }
        m_Waiters.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// Counts reads only. A request waiting for its fence or its upload has already given up its slot.
int AsyncUploadManager::GetBusySlotCount() const
{
    Mutex::AutoLock lock(m_SlotLock);
    int busy = 0;
    for (const Slot& s : m_Slots)
        busy += s.state != kSlotFree ? 1 : 0;
    return busy;
}

uint64_t AsyncUploadManager::GetRingCapacity() const
{
    Mutex::AutoLock lock(m_SlotLock);
    return m_Ring == nullptr ? 0 : m_Ring->GetCapacity();
}

// ---------------------------------------------------------------------------
// The simpler client form.

namespace
{
// Adapts the simpler form to the general callbacks. The user data in info is the request itself,
// set by Queue, and the client's own pointer is in its simple callbacks.
JobWaitHandle SimpleLoaded(int success, const AsyncUploadInfo& info)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(info.userData);
    void* const buffers[2] = {info.buffer, info.extraBuffer};
    if (request->simple.readDone != nullptr)
        request->simple.readDone(success != 0, buffers, request->simple.userData);
    // An empty fence makes CompleteRead put the request straight into the ready queue.
    return JobWaitHandle();
}

int SimpleUpload(GfxDevice* device, const AsyncUploadInfo& info)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(info.userData);
    if (request->simple.deviceStep != nullptr)
        request->simple.deviceStep(device, request->simple.userData);
    // The client's step has no way to ask for another turn, so the request is retired after one
    // call.
    return 0;
}
} // namespace

AsyncUploadHandle AsyncUploadManager::Queue(const core::string& path, uint64_t offset, uint64_t size, uint64_t extraSize,
                                            const AsyncUploadCallbacks& callbacks)
{
    AsyncUploadRequest* request = TakeRequest();
    request->path = path;
    request->offset = offset;
    request->size = size;
    request->buffer = nullptr;
    request->extraSize = extraSize;
    request->extraBuffer = nullptr;
    request->totalSize = size + extraSize;
    request->simple = callbacks;
    request->callbacks.loadedCallback = &SimpleLoaded;
    request->callbacks.uploadCallback = &SimpleUpload;
    request->callbacks.userData = request;
    if (request->sequence.load(std::memory_order_relaxed) == 0)
        request->sequence.store(1, std::memory_order_relaxed);
    // Built before the request is enqueued, for it may be read and uploaded by another thread
    // before this function returns.
    AsyncUploadHandle handle;
    handle.serial = request->sequence.load(std::memory_order_relaxed);
    handle.reserved = reinterpret_cast<uintptr_t>(request);
    m_Pending.fetch_add(1, std::memory_order_acq_rel);
    // These clients expect the read to start now: an update that has not
    // run yet takes the configured settings.
    if (m_BufferSizeMB.load(std::memory_order_acquire) == -1)
    {
        m_Persistent.store(s_UploadSettings.persistentBuffer, std::memory_order_release);
        m_BufferSizeMB.store(s_UploadSettings.bufferSizeMB, std::memory_order_release);
    }
    m_NewRequests.Enqueue(TakeNode(request));
    ScheduleRequests();
    return handle;
}

// An invalid handle counts as complete, so polling one ends at once.
bool AsyncUploadManager::IsRequestComplete(const AsyncUploadHandle& handle) const
{
    if (!handle.IsValid())
        return true;
    return IsRequestComplete(reinterpret_cast<const AsyncUploadRequest*>(uintptr_t(handle.reserved)), uint32_t(handle.serial));
}

void AsyncUploadManager::CompleteAsyncUpload(const AsyncUploadHandle& handle, const AsyncUploadSettings& settings)
{
    if (!handle.IsValid())
        return;
    WaitForRequest(nullptr, reinterpret_cast<const AsyncUploadRequest*>(uintptr_t(handle.reserved)), uint32_t(handle.serial), settings);
}

// Repeats rounds with a budget so large that it never ends one early. Each round may schedule
// reads that finish in time for the next. Reads still in flight when a round retires nothing are
// not waited for.
int AsyncUploadManager::Update()
{
    m_Persistent.store(s_UploadSettings.persistentBuffer, std::memory_order_release);
    m_BufferSizeMB.store(s_UploadSettings.bufferSizeMB, std::memory_order_release);
    int done = 0;
    for (;;)
    {
        const int ran = RunUploads(nullptr, 1e9);
        done += ran;
        // Deferred uploads are back in the ready queue by now, so a round that only deferred does
        // not end the loop.
        if (ran == 0 && m_ReadyToUpload.IsEmpty())
            return done;
    }
}

AsyncUploadManager& GetAsyncUploadManager()
{
    // The language makes this initialization run once even if several threads arrive together.
    static AsyncUploadManager s_Manager;
    return s_Manager;
}
