// The render thread's side of threaded rendering: it owns the real device
// while it runs and performs, in order, every command of the stream.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;
class ThreadedStreamBuffer;

// A program the client asks the render thread to create; the client frees
// it after its wait.
struct GpuProgramRequest
{
    int programType = 0;
    std::vector<uint8_t> source;
    Semaphore done;
    const GpuProgramParameters* parameters = nullptr;
    GpuProgram** result = nullptr;
};

// Client-side proxies of state objects: the descriptor and the device's
// object, null until the render thread created it.
template<class Descriptor, class DeviceState>
struct ClientDeviceState
{
    Descriptor descriptor;
    const DeviceState* real = nullptr;
};
using ClientBlendState = ClientDeviceState<GfxBlendState, DeviceBlendState>;
using ClientDepthState = ClientDeviceState<GfxDepthState, DeviceDepthState>;
using ClientStencilState = ClientDeviceState<GfxStencilState, DeviceStencilState>;
using ClientRasterState = ClientDeviceState<GfxRasterState, DeviceRasterState>;

// The client's render-surface record: its description, then the real
// device's record (null until the render thread allocated it) and a value
// used by device state records.  Allocated under label 26 at 16 bytes.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr;
    int32_t stateValue = 0;
};
constexpr MemLabelId kMemClientProxy{26};

// The client's readback object; the render thread writes the last two
// fields when it has performed a request.
struct ThreadedAsyncReadbackData : GfxAsyncReadbackData
{
    GfxAsyncReadbackData* real = nullptr;
    int latestRequest = 0;
    std::atomic<int> finishedRequest { -1 };
    std::atomic<int> finishedStatus { 2147483647 };
};

class GfxDeviceWorker
{
public:
    explicit GfxDeviceWorker(ThreadedStreamBuffer* commandStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void RunCommandStream(ThreadedStreamBuffer* stream);
    // A back end that wants a scope (an autorelease pool) around each
    // command registers a runner for its renderer; the runner calls the
    // given member function on the worker with the stream.
    using CommandFunction = bool (GfxDeviceWorker::*)(ThreadedStreamBuffer&);
    using ScopedCommandRunner = bool (*)(GfxDeviceWorker* worker, CommandFunction function, ThreadedStreamBuffer* stream);
    static void SetScopedCommandRunner(int renderer, ScopedCommandRunner runner);
    virtual void ReportUnhandledCommand(int id);
    virtual int GetThreadAffinityMask() const { return -1; }
    virtual int GetThreadPriority() const { return 5; }

    // The real device; the worker deletes it when destroyed when it owns it.
    void SetRealDevice(GfxDevice* device, bool owned = true)
    {
        m_RealDevice = device;
        m_OwnsRealDevice = owned;
    }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }

    void StartGfxDeviceWorkerThread();
    static void* ThreadMain(void* worker);
    // Reads one command and performs it; true when it ends the current loop.
    bool RunCommand(ThreadedStreamBuffer& stream);

    // Replays a display list's bytes through RunCommand until its end marker.
    void PlayDisplayList(class ThreadedDisplayList& list);

    const void* ReadDataBlock(ThreadedStreamBuffer& stream, size_t length, bool byReference);
    void ReleaseDataBlock(ThreadedStreamBuffer& stream);

    // Waits of the main thread.
    void WaitForCompletion() { m_CompletionSemaphore.WaitForSignal(); }
    void WaitForSignal(int index);
    void WaitOnCPUFence(uint32_t fence);
    bool HasCPUFencePassed(uint32_t fence) const;
    void GetFrameStats(FrameStats& out);
    void StopThread();

    void QueueGpuProgramRequest(GpuProgramRequest* request);

    Semaphore* GetCompletionSemaphore() { return &m_CompletionSemaphore; }
    Semaphore* GetPresentSemaphore() { return &m_PresentSemaphore; }
    uint32_t GetPassedCPUFence() const { return m_PassedCPUFence.load(std::memory_order_acquire); }
    int GetLastCommand() const { return m_LastCommand; }
    Thread* GetThread() const { return m_Thread; }
    // Time the render thread slept waiting for commands, in seconds.
    double GetIdleTime() const { return m_IdleSeconds; }
    // Test seam: the passed CPU fence as the render thread left it.
    void SetPassedCPUFence(uint32_t value) { m_PassedCPUFence.store(value, std::memory_order_release); }

private:
    void PublishReadPosition(ThreadedStreamBuffer& stream);
    static void IdleHook(bool waiting);
    void RunOwnCommand(uint32_t id, ThreadedStreamBuffer& stream, bool& endsLoop);
    void ReadShaders(ThreadedStreamBuffer& stream);
    void ReadBufferRanges(ThreadedStreamBuffer& stream);
    void ReadComputeResources(ThreadedStreamBuffer& stream);
    // Bytes of a command with several arrays, copied out of the ring; keeps
    // its capacity between commands.
    uint8_t* CopyToScratch(size_t& used, const void* bytes, size_t size);

    std::vector<uint8_t> m_DataBuffer;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_CompletionSemaphore;
    Mutex m_StatsMutex;
    FrameStats m_StatsCopy;
    int m_LastCommand = 0;
    GfxDevice* m_RealDevice = nullptr;
    bool m_OwnsRealDevice = false;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CommandStream;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    std::atomic<uint32_t> m_PassedCPUFence { 0 };
    AtomicQueue m_GpuProgramRequests;
    double m_IdleSeconds = 0.0;
    std::vector<uint8_t> m_Scratch;
    int m_PlayingDisplayList = 0;
};

// How the render thread waits for the job fence of a constant-buffer update
// before it reads the staging blocks.  By default (and after null) the job
// system's wait for the fence's job group.
using GfxJobFenceWait = void (*)(const JobFence& fence);
void SetGfxJobFenceWait(GfxJobFenceWait wait);

// Creates every queued program on the device and wakes its requester.
void ServeGpuProgramRequests(AtomicQueue& requests, GfxDevice& device);
