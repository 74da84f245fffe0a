// The stand-in device: its GPU-order and completion threads, queues,
// command buffers and the objects it creates.
#include "platform/metal/MetalInternal.h"
#include "platform/metal/MetalStandInCounters.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace metal_standin
{
// Seconds on the steady clock, which never steps backwards. Its zero point is unspecified, so use
// differences between two readings, such as gpuEnd - gpuStart, and not a value as a date.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace
{
void NameThread(const char* name)
{
    // Linux limits a thread name to 16 bytes with its terminator and rejects a longer one
    // outright, so snprintf cuts the name to 15 characters first.
    char cut[16];
    snprintf(cut, sizeof(cut), "%s", name);
    pthread_setname_np(pthread_self(), cut);
}

// GPU-order threads told to stop that have not yet ended their GLES
// context, and every device core started.  A device whose last reference
// goes on its completion thread stops without anyone joining that thread;
// at exit the process waits for such threads, since the display library's
// state is torn down after the exit handlers.
std::mutex s_EndingMutex;
// Signalled by the GPU-order loop that brings s_Ending down to zero. WaitForEndingLoops sleeps on
// it.
std::condition_variable s_EndingChanged;
// Raised in Shutdown when a started core is first told to stop, and lowered at the very end of
// GpuLoop. Guarded by s_EndingMutex.
int s_Ending = 0;
// Weak references, so being listed here does not keep a core alive. Start adds to it and
// MTLStandInStopDevices empties it, both under s_EndingMutex.
std::vector<std::weak_ptr<DeviceCore>> s_Live;

// Exit handler. The wait is bounded: a GPU-order thread that is stuck in its work delays process
// exit by ten seconds at most instead of hanging it.
void WaitForEndingLoops()
{
    std::unique_lock<std::mutex> lock(s_EndingMutex);
    s_EndingChanged.wait_for(lock, std::chrono::seconds(10), [] { return s_Ending == 0; });
}
}

DeviceCore::DeviceCore() = default;

// Each running loop holds a shared reference to the core, so this runs after those references are
// gone, possibly on one of the threads itself. Destroying a std::thread that is still joinable
// ends the process, hence the detach for a thread nobody joined.
DeviceCore::~DeviceCore()
{
    if (gpuThread.joinable())
        gpuThread.detach();
    if (completionThread.joinable())
        completionThread.detach();
}

// Starts both threads on the first commit; later calls return at the started check. A device that
// never commits anything therefore has no threads and is not listed in s_Live.
void DeviceCore::Start()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (started)
        return;
    started = true;
    {
        // Lock order is the core's mutex first, then s_EndingMutex, as in Shutdown. Code that
        // holds s_EndingMutex must not go on to take a core's mutex.
        std::lock_guard<std::mutex> live(s_EndingMutex);
        s_Live.push_back(weak_from_this());
    }
    // One exit handler serves the whole process, however many devices are started.
    static std::once_flag s_AtExit;
    std::call_once(s_AtExit, [] { std::atexit(WaitForEndingLoops); });
    // The threads keep the core alive: the last device reference may go on
    // the completion thread, which then leaves its loop on its own.
    std::shared_ptr<DeviceCore> self = shared_from_this();
    gpuThread = std::thread([self] { self->GpuLoop(); });
    completionThread = std::thread([self] { self->CompletionLoop(); });
}

// Called from the device's destructor and from MTLStandInStopDevices, so it can run twice on one
// core. The second pass finds stop already set and no thread left to join, and changes nothing.
// The gpuThread is joined before the completionThread, which keeps serving buffers in the
// meantime.
void DeviceCore::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Buffers a test never completed finish now, so their handlers run.
        while (!manualQueue.empty())
        {
            completionQueue.push_back(manualQueue.front());
            manualQueue.pop_front();
        }
        // Buffers still on their way through GpuLoop must not land in manualQueue any more, since
        // nobody would call CompleteNext for them.
        manual = false;
        // Counts each started core once. The count goes up before stop becomes visible, because
        // GpuLoop lowers it on its way out and would otherwise be able to do so first.
        if (started && !stop)
        {
            std::lock_guard<std::mutex> ending(s_EndingMutex);
            ++s_Ending;
        }
        stop = true;
    }
    changed.notify_all();
    std::thread::id self = std::this_thread::get_id();
    for (std::thread* t : {&gpuThread, &completionThread})
    {
        if (!t->joinable())
            continue;
        // The last reference may go on the completion thread itself: it
        // leaves its loop on its own.
        if (t->get_id() == self)
            t->detach();
        else
            t->join();
    }
}

// Reserves the buffer's place in its queue's order. The reference taken here belongs to the core
// and is given back when the buffer completes, in GpuLoop or CompletionLoop, so a buffer may
// outlive its creator's autorelease pool.
void DeviceCore::Enqueue(MTLCommandBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(mutex);
    buffer->retain();
    enqueued[buffer->m_Queue->m_Id].push_back(buffer);
    buffer->m_Status.store(MTLCommandBufferStatusEnqueued, std::memory_order_release);
}

// Marks the buffer committed and passes on the part of its queue that is now ready. The buffer
// must have gone through Enqueue first, or it is not in the list that is drained here and would
// never run.
void DeviceCore::Commit(MTLCommandBuffer* buffer)
{
    Start();
    {
        std::lock_guard<std::mutex> lock(mutex);
        buffer->m_Status.store(MTLCommandBufferStatusCommitted, std::memory_order_release);
        ++committed;
        // A queue hands its buffers on in enqueue order: a committed buffer
        // waits for every buffer enqueued before it.
        std::deque<MTLCommandBuffer*>& q = enqueued[buffer->m_Queue->m_Id];
        // With A and B enqueued in that order, committing B moves nothing, as A at the front is
        // still only enqueued. Committing A then moves A and B together. Queues do not hold each
        // other up, since each has its own list.
        while (!q.empty() && q.front()->status() == MTLCommandBufferStatusCommitted)
        {
            gpuQueue.push_back(q.front());
            q.pop_front();
        }
    }
    changed.notify_all();
}

// Creates the executor on first use, and returns null when the device only validates and traces.
// GpuLoop destroys the object on the GPU-order thread, where its context is current, so it has to
// be created from that thread's work as well.
GLExecutor* DeviceCore::Executor()
{
    if (!execute)
        return nullptr;
    if (!m_ExecutorTried)
    {
        // Set before the attempt, so a failed creation is remembered as null and not retried for
        // each draw.
        m_ExecutorTried = true;
        m_Executor = GLExecutor::Create();
    }
    return m_Executor.get();
}

// Takes buffers one at a time, runs their recorded closures in order, then either completes the
// buffer here or hands it to the completion side. Buffers from all queues of the device share this
// one thread, so their work never overlaps.
void DeviceCore::GpuLoop()
{
    NameThread("ZeruzMTLGPU");
    for (;;)
    {
        MTLCommandBuffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return stop || !gpuQueue.empty(); });
            // Tests the queue and not stop: buffers already in gpuQueue when the stop comes are
            // still run, and the loop ends once nothing is left.
            if (gpuQueue.empty())
            {
                lock.unlock();
                // The context and its objects end on the thread they are
                // current on.
                {
                    std::lock_guard<std::mutex> memory(memoryMutex);
                    m_Executor.reset();
                }
                // Comes after the executor is gone, because reaching zero lets the exit handler
                // return and the display library be torn down.
                std::lock_guard<std::mutex> ending(s_EndingMutex);
                if (--s_Ending == 0)
                    s_EndingChanged.notify_all();
                return;
            }
            buffer = gpuQueue.front();
            gpuQueue.pop_front();
        }
        CommandBufferWork& work = *buffer->m_Work;
        double start = Now();
        {
            // Held across all closures of the buffer. Presenting a drawable and destroying the
            // executor take the same mutex, so neither happens in the middle of a buffer's work.
            std::lock_guard<std::mutex> memory(memoryMutex);
            for (std::function<void()>& w : work.work)
                w();
        }
        // Drops whatever the closures captured before the buffer is reported as completed.
        work.work.clear();
        // Both times are stored before the status becomes Completed. The getters return 0.0 until
        // then, so a reader does not see a half-written pair.
        work.gpuStart = start;
        work.gpuEnd = Now();
        // A buffer with nothing to run on completion, with no buffer before
        // it still completing, completes here: one thread hand-off less.
        bool direct = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            buffer->m_Status.store(MTLCommandBufferStatusScheduled, std::memory_order_release);
            // Decided under the lock so that completion order holds: while an earlier buffer is
            // queued or its handlers are running (completionBusy), this one must line up behind
            // it. Manual mode, a handler or a pending present also rules out the short way.
            direct = !manual && completionQueue.empty() && !completionBusy && work.handlers.empty() && work.presents.empty();
            if (direct)
            {
                buffer->m_Status.store(MTLCommandBufferStatusCompleted, std::memory_order_release);
                work.handlersDone = true;
                ++finished;
            }
            else if (manual)
                manualQueue.push_back(buffer);
            else
                completionQueue.push_back(buffer);
        }
        changed.notify_all();
        // Gives back the reference from Enqueue. On the other paths the buffer still sits in a
        // queue and CompletionLoop releases it.
        if (direct)
            buffer->release();
    }
}

// Finishes buffers in the order they arrive: present the drawables, set the status, run the
// handlers, drop the references, then wake the waiters. No lock on the core's mutex is held while
// handlers run, so a handler may create, commit or enqueue further buffers.
void DeviceCore::CompletionLoop()
{
    NameThread("ZeruzMTLDone");
    for (;;)
    {
        MTLCommandBuffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A stop alone does not end this loop while gpuQueue still holds buffers, because
            // those may yet need their handlers run here.
            changed.wait(lock, [this] { return !completionQueue.empty() || (stop && gpuQueue.empty()); });
            if (completionQueue.empty())
                return;
            buffer = completionQueue.front();
            completionQueue.pop_front();
            // Stays set until the handlers have returned. It tells GpuLoop that a buffer is still
            // completing although completionQueue is already empty.
            completionBusy = true;
        }
        CommandBufferWork& work = *buffer->m_Work;
        {
            std::lock_guard<std::mutex> memory(memoryMutex);
            for (MTLRef<CAMetalDrawable>& d : work.presents)
                d->Presented();
        }
        // Set before the handlers run, so a handler that asks for the status or the GPU times sees
        // a completed buffer.
        buffer->m_Status.store(MTLCommandBufferStatusCompleted, std::memory_order_release);
        std::vector<MTLCommandBuffer::Handler> handlers;
        handlers.swap(work.handlers);
        {
            // Objects that handlers autorelease are freed here, once per buffer, and not kept for
            // the life of the thread. The handlers and what they captured are also destroyed
            // inside the pool.
            MTLAutoreleasePool pool;
            for (MTLCommandBuffer::Handler& h : handlers)
                h(buffer);
            handlers.clear();
        }
        // The drawables are let go before handlersDone is set, so a thread returning from
        // WaitUntilCompleted finds this buffer's references to them already dropped.
        std::vector<MTLRef<CAMetalDrawable>> presents;
        presents.swap(work.presents);
        presents.clear();
        {
            std::lock_guard<std::mutex> lock(mutex);
            work.handlersDone = true;
            ++finished;
            completionBusy = false;
        }
        changed.notify_all();
        // May be the last reference to the device.
        buffer->release();
    }
}

void DeviceCore::WaitForStatus(MTLCommandBuffer* buffer, MTLCommandBufferStatus status)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return buffer->status() >= status; });
}

// Waits for handlersDone and not for the Completed status, which is set before the handlers run. A
// handler must not wait this way on its own buffer: the flag is set only after that handler
// returns.
void DeviceCore::WaitUntilCompleted(MTLCommandBuffer* buffer)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return buffer->m_Work->handlersDone; });
}

// Manual mode: lets the oldest held buffer complete, waiting up to the timeout for one to arrive.
// True means it was handed to the completion thread, not that its handlers have run; use
// WaitUntilCompleted for that.
bool DeviceCore::CompleteNext(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] { return !manualQueue.empty(); }))
        return false;
    completionQueue.push_back(manualQueue.front());
    manualQueue.pop_front();
    // Notified under the lock: the completion thread may drop the last
    // reference to the device as soon as the lock is free.
    changed.notify_all();
    return true;
}

size_t DeviceCore::PendingCompletions()
{
    std::lock_guard<std::mutex> lock(mutex);
    return manualQueue.size();
}

// Returns when every committed buffer has finished or, in manual mode, is held for CompleteNext.
// With 5 committed, 3 finished and 2 held, manual mode counts as idle. A committed buffer stuck
// behind an enqueued but uncommitted one is in the count too, so this blocks until that one is
// committed.
void DeviceCore::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return finished == committed || (manual && finished + manualQueue.size() == committed); });
}

// Turning manual mode on affects buffers whose GPU work ends afterwards. Turning it off releases
// the held ones, oldest first.
void DeviceCore::SetManual(bool value)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        manual = value;
        if (!value)
        {
            while (!manualQueue.empty())
            {
                completionQueue.push_back(manualQueue.front());
                manualQueue.pop_front();
            }
        }
    }
    changed.notify_all();
}

// Reports have a mutex of their own, so validation can be recorded from any thread without
// touching the queue state.
void DeviceCore::Report(MTLValidation kind, const std::string& message)
{
    ErrorStringMsg("Metal validation (%s): %s", MTLValidationName(kind), message.c_str());
    std::lock_guard<std::mutex> lock(reportMutex);
    reports.push_back(MTLValidationReport{kind, message});
}

// Returns a copy, so the caller can go through it while further reports come in.
std::vector<MTLValidationReport> DeviceCore::Reports()
{
    std::lock_guard<std::mutex> lock(reportMutex);
    return reports;
}

void DeviceCore::ClearReports()
{
    std::lock_guard<std::mutex> lock(reportMutex);
    reports.clear();
}
}

using metal_standin::DeviceCore;
using metal_standin::FormatInfo;
using metal_standin::GetFormatInfo;

// ---- device

MTLDevice::MTLDevice(const MTLStandInDeviceConfig& config)
    : MTLObject("MTLDevice"), m_Config(config), m_Core(std::make_shared<DeviceCore>())
{
    // Set here, before a thread exists. The threads start with the first commit and read it
    // without a lock.
    m_Core->execute = config.execute;
}

// Process-wide and shared by all devices. Relaxed order is enough, since only uniqueness matters
// and no other data is published through the number.
uint64_t MTLRenderPipelineState::NextStandInSerial()
{
    static std::atomic<uint64_t> s_Next{1};
    return s_Next.fetch_add(1, std::memory_order_relaxed);
}

// May run on the completion thread when a command buffer held the last reference. Shutdown then
// detaches that thread instead of joining it.
MTLDevice::~MTLDevice()
{
    m_Core->Shutdown();
}

bool MTLDevice::supportsFeatureSet(MTLFeatureSet featureSet) const
{
    // Bit n of the mask stands for feature set n: a mask of 5 (binary 101) supports sets 0 and 2.
    // Values from 64 up are refused before the shift.
    return featureSet < 64 && (m_Config.featureSets >> featureSet & 1) != 0;
}

bool MTLDevice::supportsTextureSampleCount(NSUInteger count) const
{
    // Here the bit position is the sample count itself, so 4x support is bit 4, a mask value of
    // 16. One sample is supported whatever the mask says.
    return count == 1 || (count < 32 && (m_Config.sampleCounts >> count & 1) != 0);
}

void MTLDevice::setManualCompletion(bool manual)
{
    m_Core->SetManual(manual);
}

bool MTLDevice::completeNextCommandBuffer(double timeoutSeconds)
{
    return m_Core->CompleteNext(timeoutSeconds);
}

size_t MTLDevice::pendingCompletionCount() const
{
    return m_Core->PendingCompletions();
}

void MTLDevice::waitUntilIdle()
{
    m_Core->WaitUntilIdle();
}

std::vector<MTLValidationReport> MTLDevice::validationReports() const
{
    return m_Core->Reports();
}

void MTLDevice::clearValidationReports()
{
    m_Core->ClearReports();
}

void MTLDevice::reportValidation(MTLValidation kind, const std::string& message)
{
    m_Core->Report(kind, message);
}

MTLCommandQueue* MTLDevice::newCommandQueue()
{
    return new MTLCommandQueue(this);
}

MTLBuffer* MTLDevice::newBufferWithLength(NSUInteger length, MTLResourceOptions options)
{
    // Larger requests fail as a real device's would, with nil.
    constexpr NSUInteger kMaxBufferLength = NSUInteger(1) << 30;
    // Exactly 1 << 30 bytes is still accepted. The caller owns the buffer that is returned.
    if (length == 0 || length > kMaxBufferLength)
        return nullptr;
    return new MTLBuffer(this, length, options);
}

MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options)
{
    if (bytes == nullptr)
        return nullptr;
    // The bytes are the buffer's initial contents whatever its storage.
    MTLBuffer* b = newBufferWithLength(length, options);
    if (b != nullptr)
        memcpy(b->bytes(), bytes, length);
    return b;
}

// Checks the descriptor against the rules below and returns nil on the first one broken, without
// an error or a validation report. Nothing is allocated before all of them pass.
MTLTexture* MTLDevice::newTextureWithDescriptor(MTLTextureDescriptor* d)
{
    if (d == nullptr)
        return nullptr;
    const FormatInfo* info = GetFormatInfo(d->pixelFormat);
    if (info == nullptr || d->width == 0 || d->height == 0 || d->depth == 0 || d->arrayLength == 0 ||
        d->mipmapLevelCount == 0 || d->width > 16384 || d->height > 16384 || d->depth > 2048 || d->arrayLength > 2048)
        return nullptr;
    // Longest possible mip chain: one level plus one for each halving of the largest side. A side
    // of 256 gives 9 levels, and 100 goes 50, 25, 12, 6, 3, 1 for 7. Depth takes part for 3D
    // textures only.
    NSUInteger longest = std::max({d->width, d->height, d->textureType == MTLTextureType3D ? d->depth : 1});
    NSUInteger chain = 1;
    while (longest > 1)
    {
        longest >>= 1;
        ++chain;
    }
    if (d->mipmapLevelCount > chain)
        return nullptr;
    bool multisample = d->textureType == MTLTextureType2DMultisample;
    // More than one sample and the multisample type must come together: 4 samples on a plain 2D
    // texture fail, and so does 1 sample on a multisample one. Multisample textures have a single
    // level.
    if (!supportsTextureSampleCount(d->sampleCount) || (d->sampleCount > 1) != multisample ||
        (multisample && d->mipmapLevelCount != 1))
        return nullptr;
    if (d->textureType == MTLTextureTypeCube && d->width != d->height)
        return nullptr;
    if (info->kind == metal_standin::FormatKind::kCompressed && (d->usage & MTLTextureUsageRenderTarget) != 0)
        return nullptr;
    // Memoryless contents exist only within a render pass, so such a texture makes sense only as
    // an attachment.
    if (d->storageMode == MTLStorageModeMemoryless && (d->usage & MTLTextureUsageRenderTarget) == 0)
        return nullptr;
    return new MTLTexture(this, *d);
}

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(MTLSamplerDescriptor* d)
{
    if (d == nullptr)
        return nullptr;
    return new MTLSamplerState(this, *d);
}

MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(MTLDepthStencilDescriptor* d)
{
    if (d == nullptr)
        return nullptr;
    MTLDepthStencilState* s = new MTLDepthStencilState(this);
    s->depthCompareFunction = d->depthCompareFunction;
    s->depthWriteEnabled = d->depthWriteEnabled;
    // Copies each face, so a descriptor changed and reused by the caller does not alter a state
    // already made from it.
    auto copyStencil = [](MTLStencilDescriptor* from) {
        MTLStencilDescriptor* to = new MTLStencilDescriptor();
        to->stencilCompareFunction = from->stencilCompareFunction;
        to->stencilFailureOperation = from->stencilFailureOperation;
        to->depthFailureOperation = from->depthFailureOperation;
        to->depthStencilPassOperation = from->depthStencilPassOperation;
        to->readMask = from->readMask;
        to->writeMask = from->writeMask;
        return MTLRef<MTLStencilDescriptor>::Adopt(to);
    };
    // A face without a descriptor leaves its flag unset.
    if (d->frontFaceStencil)
    {
        s->m_Front = copyStencil(d->frontFaceStencil.get());
        s->hasFrontStencil = true;
    }
    if (d->backFaceStencil)
    {
        s->m_Back = copyStencil(d->backFaceStencil.get());
        s->hasBackStencil = true;
    }
    s->setLabel(d->label());
    return s;
}

namespace
{
// Callers may pass no error pointer; then nothing is created. The error is autoreleased, so
// whoever keeps it beyond the current pool has to retain it.
void SetError(NSError** error, const char* domain, NSInteger code, const std::string& description,
              const std::string& reason)
{
    if (error == nullptr)
        return;
    NSError* e = new NSError(domain, code, description, reason);
    e->autorelease();
    *error = e;
}
}

// Scans the source for its entry points, attaches the GLSL ES twins to them and builds the library
// around the result. A failed scan sets the error and returns nil.
MTLLibrary* MTLDevice::newLibraryWithSource(const std::string& source, MTLCompileOptions* options, NSError** error)
{
    if (error != nullptr)
        *error = nullptr;
    metal_standin::ScanResult scan = metal_standin::ScanLibrarySource(source);
    if (!scan.ok)
    {
        SetError(error, "MTLLibraryErrorDomain", 3, "Compilation failed", scan.failureReason);
        return nullptr;
    }
    metal_standin::AttachTwins(source, scan.entries);
    // Counts only sources that passed the scan; MTLStandInLibrariesMade reads it.
    m_Core->librariesMade.fetch_add(1, std::memory_order_relaxed);
    // Without options, fast math is on.
    bool fastMath = options == nullptr || options->fastMathEnabled();
    return new MTLLibrary(this, source, fastMath, std::move(scan.entries));
}

// Validates the whole descriptor first and creates objects only afterwards, so the failing paths
// have nothing to release. The first broken rule decides the error text.
MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(MTLRenderPipelineDescriptor* d, NSError** error)
{
    if (error != nullptr)
        *error = nullptr;
    auto fail = [&](const std::string& reason) -> MTLRenderPipelineState* {
        SetError(error, "CompilerError", 1, "Render pipeline state creation failed", reason);
        return nullptr;
    };
    if (d == nullptr)
        return fail("no descriptor");
    if (!d->vertexFunction)
        return fail("Vertex function is not set");
    if (d->vertexFunction->functionType() != MTLFunctionTypeVertex)
        return fail("Function '" + d->vertexFunction->name() + "' is not a vertex function");
    if (d->fragmentFunction && d->fragmentFunction->functionType() != MTLFunctionTypeFragment)
        return fail("Function '" + d->fragmentFunction->name() + "' is not a fragment function");
    // Zero is tested separately because supportsTextureSampleCount answers for it from bit 0 of
    // the configured mask.
    if (!supportsTextureSampleCount(d->sampleCount) || d->sampleCount == 0)
        return fail("Sample count " + std::to_string(d->sampleCount) + " is not supported");
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& a = d->colorAttachments[i];
        // An invalid format marks an unused slot. Its blending flag is not looked at.
        if (a.pixelFormat == MTLPixelFormatInvalid)
            continue;
        const FormatInfo* info = GetFormatInfo(a.pixelFormat);
        if (info == nullptr || !info->renderable || metal_standin::IsDepthFormat(a.pixelFormat) ||
            metal_standin::IsStencilFormat(a.pixelFormat))
            return fail("Color attachment " + std::to_string(i) + " has a pixel format that cannot be rendered to");
        if (a.blendingEnabled && !info->blendable)
            return fail("Color attachment " + std::to_string(i) + " has blending enabled on a pixel format that cannot blend");
    }
    if (d->depthAttachmentPixelFormat != MTLPixelFormatInvalid && !metal_standin::IsDepthFormat(d->depthAttachmentPixelFormat))
        return fail("depthAttachmentPixelFormat is not a depth format");
    if (d->stencilAttachmentPixelFormat != MTLPixelFormatInvalid &&
        !metal_standin::IsStencilFormat(d->stencilAttachmentPixelFormat))
        return fail("stencilAttachmentPixelFormat is not a stencil format");
    // A vertex function with a patch type is what makes this a tessellation pipeline. For others
    // the maximum factor is ignored, so 0 passes there.
    bool tessellation = d->vertexFunction->patchType() != MTLPatchTypeNone;
    if (tessellation && (d->maxTessellationFactor == 0 || d->maxTessellationFactor > 16))
        return fail("maxTessellationFactor must lie in 1..16");
    if (d->vertexDescriptor)
    {
        for (int i = 0; i < kMTLMaxBufferArguments; ++i)
        {
            const MTLVertexAttributeDescriptor& a = d->vertexDescriptor->attributes[i];
            // Attributes without a format are unused and may hold any buffer index.
            if (a.format != MTLVertexFormatInvalid && a.bufferIndex >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
                return fail("Vertex attribute " + std::to_string(i) + " names buffer index out of range");
        }
    }
    MTLRenderPipelineState* s = new MTLRenderPipelineState(this);
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        s->colorFormats[i] = d->colorAttachments[i].pixelFormat;
    s->depthFormat = d->depthAttachmentPixelFormat;
    s->stencilFormat = d->stencilAttachmentPixelFormat;
    s->sampleCount = d->sampleCount;
    s->tessellation = tessellation;
    // A copy: the caller may change and reuse its descriptor while the
    // GPU-order thread draws with this state.
    MTLRenderPipelineDescriptor* copy = new MTLRenderPipelineDescriptor();
    copy->vertexFunction = d->vertexFunction;
    copy->fragmentFunction = d->fragmentFunction;
    if (d->vertexDescriptor)
    {
        // The vertex descriptor is an object of its own, so sharing the reference would still
        // expose the caller's later changes. The functions are shared by reference.
        MTLVertexDescriptor* vd = new MTLVertexDescriptor();
        std::copy(std::begin(d->vertexDescriptor->attributes), std::end(d->vertexDescriptor->attributes), vd->attributes);
        std::copy(std::begin(d->vertexDescriptor->layouts), std::end(d->vertexDescriptor->layouts), vd->layouts);
        copy->vertexDescriptor = MTLRef<MTLVertexDescriptor>::Adopt(vd);
    }
    std::copy(std::begin(d->colorAttachments), std::end(d->colorAttachments), copy->colorAttachments);
    copy->depthAttachmentPixelFormat = d->depthAttachmentPixelFormat;
    copy->stencilAttachmentPixelFormat = d->stencilAttachmentPixelFormat;
    copy->sampleCount = d->sampleCount;
    copy->alphaToCoverageEnabled = d->alphaToCoverageEnabled;
    copy->tessellationPartitionMode = d->tessellationPartitionMode;
    copy->maxTessellationFactor = d->maxTessellationFactor;
    copy->tessellationFactorScaleEnabled = d->tessellationFactorScaleEnabled;
    copy->tessellationFactorFormat = d->tessellationFactorFormat;
    copy->tessellationControlPointIndexType = d->tessellationControlPointIndexType;
    copy->tessellationFactorStepFunction = d->tessellationFactorStepFunction;
    copy->tessellationOutputWindingOrder = d->tessellationOutputWindingOrder;
    copy->setLabel(d->label());
    s->descriptor = MTLRef<MTLRenderPipelineDescriptor>::Adopt(copy);
    // Not a failure: the state is returned and usable for validation and tracing.
    if (m_Core->execute && (!d->vertexFunction->standInTwin() || (d->fragmentFunction && !d->fragmentFunction->standInTwin())))
        LogStringMsg("Metal stand-in: render pipeline state \"%s\" has a function without a GLSL ES twin; its draws are validated "
                     "and traced, not executed", d->label().c_str());
    s->setLabel(d->label());
    return s;
}

// Checks the descriptor, then leaves creation to newComputePipelineStateWithFunction and adds what
// only the descriptor knows: stage input and label.
MTLComputePipelineState* MTLDevice::newComputePipelineStateWithDescriptor(MTLComputePipelineDescriptor* d,
                                                                          MTLPipelineOption, void*, NSError** error)
{
    if (error != nullptr)
        *error = nullptr;
    if (d == nullptr || !d->computeFunction || d->computeFunction->functionType() != MTLFunctionTypeKernel)
    {
        // The same failure covers three cases. A function of the wrong type is named in the text;
        // a missing descriptor and a missing function share the other message.
        SetError(error, "CompilerError", 1, "Compute pipeline state creation failed",
                 d != nullptr && d->computeFunction ? "Function '" + d->computeFunction->name() + "' is not a kernel"
                                                    : "Compute function is not set");
        return nullptr;
    }
    MTLComputePipelineState* s = newComputePipelineStateWithFunction(d->computeFunction.get(), error);
    if (s != nullptr)
    {
        s->hasStageInput = static_cast<bool>(d->stageInputDescriptor);
        s->setLabel(d->label());
    }
    return s;
}

MTLComputePipelineState* MTLDevice::newComputePipelineStateWithFunction(MTLFunction* function, NSError** error)
{
    if (error != nullptr)
        *error = nullptr;
    if (function == nullptr || function->functionType() != MTLFunctionTypeKernel)
    {
        SetError(error, "CompilerError", 1, "Compute pipeline state creation failed",
                 function != nullptr ? "Function '" + function->name() + "' is not a kernel" : "Compute function is not set");
        return nullptr;
    }
    MTLComputePipelineState* s = new MTLComputePipelineState(this);
    s->m_Function = MTLRef<MTLFunction>(function);
    // The limit comes from the device configuration and is the same for every kernel.
    s->m_MaxThreads = m_Config.maxTotalThreadsPerThreadgroup;
    if (m_Core->execute && !function->standInTwin())
        LogStringMsg("Metal stand-in: kernel \"%s\" has no GLSL ES twin; its dispatches are validated and traced, not executed",
                     function->name().c_str());
    return s;
}

MTLHeap* MTLDevice::newHeapWithDescriptor(MTLHeapDescriptor* d)
{
    if (!m_Config.heaps || d == nullptr || d->size == 0)
        return nullptr;
    return new MTLHeap(this, *d);
}

MTLSizeAndAlign MTLDevice::heapBufferSizeAndAlignWithLength(NSUInteger length, MTLResourceOptions) const
{
    constexpr NSUInteger kAlign = 256;
    // Rounds up to a multiple of 256, counting an empty buffer as one byte: 0 and 256 both give
    // 256, and 257 gives 512.
    return MTLSizeAndAlign{(std::max<NSUInteger>(length, 1) + kAlign - 1) / kAlign * kAlign, kAlign};
}

MTLFence* MTLDevice::newFence()
{
    return new MTLFence(this);
}

// ---- heaps

MTLHeap::MTLHeap(MTLDevice* device, const MTLHeapDescriptor& d)
    : MTLObject("MTLHeap"), m_Device(device), m_Size(d.size), m_StorageMode(d.storageMode)
{
    setLabel(d.label());
}

NSUInteger MTLHeap::usedSize() const
{
    return m_Used.load(std::memory_order_relaxed);
}

// Returns the state before the call. KeepCurrent changes nothing and so serves as a query.
MTLPurgeableState MTLHeap::setPurgeableState(MTLPurgeableState state)
{
    MTLPurgeableState old = m_Purgeable;
    if (state != MTLPurgeableStateKeepCurrent)
        m_Purgeable = state;
    return old;
}

// Suballocation is pure bookkeeping: a buffer fits when the rounded sizes in use plus its own stay
// within the heap size. No offsets are tracked, so fragmentation plays no part.
MTLBuffer* MTLHeap::newBufferWithLength(NSUInteger length, MTLResourceOptions options)
{
    // The storage mode is packed in four bits of the options and must match the heap's own.
    MTLStorageMode storage = static_cast<MTLStorageMode>(options >> kMTLResourceStorageModeShift & 0xF);
    if (storage != m_StorageMode || length == 0)
        return nullptr;
    NSUInteger size = m_Device->heapBufferSizeAndAlignWithLength(length, options).size;
    NSUInteger used = m_Used.load(std::memory_order_relaxed);
    // A failed exchange reloads used, so the limit is checked again against the newest value. In a
    // heap of 1024 with 768 used, a length of 200 takes 256 and fits exactly, while 300 needs 512
    // and gets nil.
    do
    {
        if (used + size > m_Size)
            return nullptr;
    } while (!m_Used.compare_exchange_weak(used, used + size, std::memory_order_relaxed));
    MTLBuffer* b = new MTLBuffer(m_Device, length, options);
    b->m_Heap = this;
    // The rounded size is what was charged to m_Used, so this and not the length is the amount to
    // give back.
    b->m_HeapSize = size;
    // The buffer keeps its heap alive.
    retain();
    return b;
}

void MTLHeap::Give(NSUInteger bytes)
{
    m_Used.fetch_sub(bytes, std::memory_order_relaxed);
}

// ---- queues and command buffers

MTLCommandQueue::MTLCommandQueue(MTLDevice* device) : MTLObject("MTLCommandQueue"), m_Device(device)
{
    device->retain();
    // The id keys the core's enqueued lists, so it has to be unique within the device; the counter
    // is shared by threads creating queues.
    std::lock_guard<std::mutex> lock(device->core()->mutex);
    m_Id = device->core()->nextQueueId++;
}

MTLCommandQueue::~MTLCommandQueue()
{
    m_Device->release();
}

MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    MTLCommandBuffer* b = new MTLCommandBuffer(m_Device, this);
    b->autorelease();
    return b;
}

MTLCommandBuffer::MTLCommandBuffer(MTLDevice* device, MTLCommandQueue* queue)
    : MTLObject("MTLCommandBuffer"), m_Device(device), m_Queue(queue), m_Core(device->core()),
      m_Work(std::make_unique<metal_standin::CommandBufferWork>())
{
    device->retain();
    queue->retain();
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    // The closures, handlers and drawables go first, while this buffer still holds its queue and
    // device. The device's release comes last, as it may run the device's destructor and with it
    // Shutdown on the current thread.
    m_Work.reset();
    MTLCommandQueue* queue = m_Queue;
    MTLDevice* device = m_Device;
    queue->release();
    device->release();
}

// Arguments of all commands lie end to end in one array, and each entry stores where its own
// begin. A command with 3 arguments followed by one with 2 gives begins 0 and 3. The begin must
// therefore be read before the arguments are appended.
void MTLCommandBuffer::Record(MTLTraceEncoder encoder, int encoderIndex, const char* op, const int64_t* args, size_t count)
{
    std::lock_guard<std::mutex> lock(m_Work->traceMutex);
    m_Work->trace.push_back({encoder, encoderIndex, op, m_Work->traceArgs.size(), count});
    m_Work->traceArgs.insert(m_Work->traceArgs.end(), args, args + count);
}

std::vector<MTLTraceCommand> MTLCommandBuffer::trace() const
{
    std::lock_guard<std::mutex> lock(m_Work->traceMutex);
    std::vector<MTLTraceCommand> commands;
    commands.reserve(m_Work->trace.size());
    for (const metal_standin::CommandBufferWork::TraceEntry& e : m_Work->trace)
    {
        const int64_t* args = m_Work->traceArgs.data() + e.argBegin;
        // Gives each command its own argument vector, so the result stays valid while recording
        // goes on.
        commands.push_back(MTLTraceCommand{e.encoder, e.encoderIndex, e.op, std::vector<int64_t>(args, args + e.argCount)});
    }
    return commands;
}

// Closures run later on the GPU-order thread, in the order added. No lock is taken, so they have
// to be added before the commit hands the buffer over.
void MTLCommandBuffer::AddWork(std::function<void()> work)
{
    m_Work->work.push_back(std::move(work));
}

// Gate for the three encoder factories: a refusal is reported and the factory returns nil. The
// comparison relies on the status values rising from NotEnqueued through Committed to Completed.
bool MTLCommandBuffer::CanEncode(const char* op)
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        m_Device->reportValidation(MTLValidation::kEncodeAfterCommit,
                                   std::string(op) + " on a command buffer that was already committed");
        return false;
    }
    if (m_OpenEncoder != nullptr)
    {
        m_Device->reportValidation(MTLValidation::kTwoOpenEncoders,
                                   std::string(op) + " while another encoder of this command buffer is still open");
        return false;
    }
    return true;
}

void MTLCommandBuffer::addCompletedHandler(Handler handler)
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        m_Device->reportValidation(MTLValidation::kHandlerAfterCommit, "addCompletedHandler: after commit");
        return;
    }
    // An encoder index of -1 marks a command of the buffer itself rather than of an encoder.
    Record(MTLTraceEncoder::kCommandBuffer, -1, "addCompletedHandler:", {});
    m_Work->handlers.push_back(std::move(handler));
}

void MTLCommandBuffer::enqueue()
{
    if (status() != MTLCommandBufferStatusNotEnqueued)
        return;
    Record(MTLTraceEncoder::kCommandBuffer, -1, "enqueue", {});
    m_Core->Enqueue(this);
}

void MTLCommandBuffer::commit()
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        m_Device->reportValidation(MTLValidation::kCommitTwice, "commit on a command buffer that was already committed");
        return;
    }
    if (m_OpenEncoder != nullptr)
    {
        m_Device->reportValidation(MTLValidation::kCommitWithOpenEncoder,
                                   std::string("commit while a ") + m_OpenEncoder->className() + " is still open");
        // The open encoder's work is lost; the buffer itself still runs.
        m_OpenEncoder = nullptr;
    }
    // A buffer committed without an explicit enqueue takes its place at the end of the queue's
    // order now. Commit depends on its being there.
    if (status() == MTLCommandBufferStatusNotEnqueued)
        enqueue();
    // Recorded ahead of the hand-over, since the GPU-order thread may take the buffer as soon as
    // Commit moves it.
    Record(MTLTraceEncoder::kCommandBuffer, -1, "commit", {});
    m_Core->Commit(this);
}

void MTLCommandBuffer::waitUntilScheduled()
{
    // Refused with a report, as waiting on a buffer this thread has yet to commit could block
    // forever.
    if (status() < MTLCommandBufferStatusCommitted)
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, "waitUntilScheduled on a buffer that was not committed");
        return;
    }
    m_Core->WaitForStatus(this, MTLCommandBufferStatusScheduled);
}

void MTLCommandBuffer::waitUntilCompleted()
{
    if (status() < MTLCommandBufferStatusCommitted)
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, "waitUntilCompleted on a buffer that was not committed");
        return;
    }
    // Returns after the completed handlers have run, not merely after the GPU work.
    m_Core->WaitUntilCompleted(this);
}

CFTimeInterval MTLCommandBuffer::GPUStartTime() const
{
    return status() >= MTLCommandBufferStatusCompleted ? m_Work->gpuStart : 0.0;
}

CFTimeInterval MTLCommandBuffer::GPUEndTime() const
{
    return status() >= MTLCommandBufferStatusCompleted ? m_Work->gpuEnd : 0.0;
}

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(MTLRenderPassDescriptor* descriptor)
{
    if (descriptor == nullptr)
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, "renderCommandEncoderWithDescriptor: with nil");
        return nullptr;
    }
    if (!CanEncode("renderCommandEncoderWithDescriptor:"))
        return nullptr;
    MTLRenderCommandEncoder* e = new MTLRenderCommandEncoder(this, descriptor);
    e->autorelease();
    return e;
}

MTLComputeCommandEncoder* MTLCommandBuffer::computeCommandEncoder()
{
    if (!CanEncode("computeCommandEncoder"))
        return nullptr;
    MTLComputeCommandEncoder* e = new MTLComputeCommandEncoder(this);
    e->autorelease();
    return e;
}

MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    if (!CanEncode("blitCommandEncoder"))
        return nullptr;
    MTLBlitCommandEncoder* e = new MTLBlitCommandEncoder(this);
    e->autorelease();
    return e;
}

// The drawable is marked pending at once but presented only when the buffer completes, on the
// completion thread and ahead of the handlers. The buffer holds a reference to it until then.
void MTLCommandBuffer::presentDrawable(CAMetalDrawable* drawable)
{
    if (drawable == nullptr)
        return;
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        m_Device->reportValidation(MTLValidation::kEncodeAfterCommit, "presentDrawable: after commit");
        return;
    }
    Record(MTLTraceEncoder::kCommandBuffer, -1, "presentDrawable:", {});
    drawable->m_PresentPending.store(true, std::memory_order_release);
    m_Work->presents.push_back(MTLRef<CAMetalDrawable>(drawable));
}

uint64_t MTLStandInLibrariesMade(const MTLDevice* device)
{
    return device != nullptr ? device->core()->librariesMade.load(std::memory_order_relaxed) : 0;
}

// Stops the cores that are still alive, including those whose device objects still exist. A device
// destroyed later calls Shutdown again, which then has no thread to join.
void MTLStandInStopDevices()
{
    std::vector<std::shared_ptr<metal_standin::DeviceCore>> live;
    {
        // The strong references are gathered under the lock and Shutdown is called after it is
        // released, because Shutdown takes s_EndingMutex itself and its joined GPU-order thread
        // needs it to end.
        std::lock_guard<std::mutex> lock(metal_standin::s_EndingMutex);
        for (const std::weak_ptr<metal_standin::DeviceCore>& w : metal_standin::s_Live)
            if (std::shared_ptr<metal_standin::DeviceCore> core = w.lock())
                live.push_back(core);
        metal_standin::s_Live.clear();
    }
    // Each finishes what was committed and its threads are joined.
    for (const std::shared_ptr<metal_standin::DeviceCore>& core : live)
        core->Shutdown();
}
