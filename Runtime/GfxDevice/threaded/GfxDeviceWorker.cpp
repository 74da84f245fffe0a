/*
 * Replays graphics commands, written by another thread into a ThreadedStreamBuffer, on the real
 * device. RunCommandStream loops over RunCommand, which reads an id and calls either a generated
 * handler from kCommandTable or RunOwnCommand. A handler must read exactly what was written for
 * its command, or the next id is read from the wrong place. Once the read position is released the
 * writer may reuse those bytes, so data needed longer is copied first. Results travel back through
 * pointers carried in the stream, and semaphores wake the thread that waits for them.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/FrameTimeSummary.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// A count of 8-byte items read from the stream, trusted only as far as its
// command can carry: the writer's int, each array read in one piece.
bool StreamArrayCountFits(const ThreadedStreamBuffer& stream, uint64_t count)
{
    // The limit on the count is tested first so that the product cannot wrap: a count of 2^61
    // times 8 is 0 in 64 bits and would pass the second test. It also makes the later casts to int
    // hold.
    return count <= uint64_t(INT32_MAX) && count * 8 <= stream.GetReadCapacity();
}

using CommandHandler = void (*)(GfxDevice& device, ThreadedStreamBuffer& stream);

// Covers commands whose arguments can go to the device as they were written; those carrying
// surfaces or compute program holders use SurfaceProxyHandler instead.
template<auto Operation>
void DefaultHandler(GfxDevice& device, ThreadedStreamBuffer& stream)
{
    GfxReplayDefault(device, Operation, stream);
}

// Surfaces in these commands are the client's records; the device gets the
// real surfaces they stand for.
template<class T>
decltype(auto) ResolveSurface(T&& value)
{
    // The test is for exactly RenderSurfaceBase*, after references and const are stripped; every
    // other type is forwarded untouched. The static_cast holds only while each such pointer in the
    // stream really points at a ClientRenderSurface. The real surface is looked up at replay time,
    // when earlier commands have already filled it in.
    if constexpr (std::is_same_v<std::decay_t<T>, RenderSurfaceBase*>)
        return value != nullptr ? static_cast<ClientRenderSurface*>(value)->real : static_cast<RenderSurfaceBase*>(nullptr);
    else
        return std::forward<T>(value);
}

// A compute program argument is the client's holder of the program.
template<class T>
decltype(auto) ResolveProxy(T&& value)
{
    // The pointer travels under the type ComputeProgram* but addresses a memory cell that holds
    // the program pointer, hence the cast to a pointer to a pointer. The cell is read here and not
    // by the writer, because command 10179 fills it on this thread.
    if constexpr (std::is_same_v<std::decay_t<T>, ComputeProgram*>)
        return value != nullptr ? *reinterpret_cast<ComputeProgram* const*>(value) : static_cast<ComputeProgram*>(nullptr);
    else
        return ResolveSurface(std::forward<T>(value));
}

template<class R, class... P>
void ReplayOnRealSurfaces(GfxDevice& device, R (GfxDevice::*operation)(P...), ThreadedStreamBuffer& stream)
{
    // The braces matter: elements of a braced list are evaluated left to right, and the arguments
    // lie in the stream in parameter order. The same reads written as function call arguments
    // would have no fixed order. The tuple also keeps the values alive until the call below.
    std::tuple<typename GfxStreamArgument<P>::Stored...> arguments { ResolveProxy(GfxStreamArgument<P>::Read(stream))... };
    std::apply([&](auto&&... a) { (device.*operation)(a...); }, arguments);
}

template<auto Operation>
void SurfaceProxyHandler(GfxDevice& device, ThreadedStreamBuffer& stream)
{
    ReplayOnRealSurfaces(device, Operation, stream);
}

// A command outside the default rule matches neither branch and leaves its entry null, which
// RunCommand takes as the sign to call RunOwnCommand. Such a command therefore needs a case in
// that switch.
template<uint32_t Command, auto Operation>
constexpr void SetDefaultHandler(CommandHandler* handlers)
{
    if constexpr (GfxCommandUsesDefaultRule(Command) && (GfxCommandResolvesSurfaces(Command) || GfxCommandResolvesHolders(Command)))
        handlers[Command - kGfxCommandFirst] = &SurfaceProxyHandler<Operation>;
    else if constexpr (GfxCommandUsesDefaultRule(Command))
        handlers[Command - kGfxCommandFirst] = &DefaultHandler<Operation>;
}

// One entry per id: the default rule generated from the operation list;
// null entries are the commands the worker performs itself.
struct CommandTable
{
    // Indexed by id minus kGfxCommandFirst. The empty braces set each entry to null, so the
    // constructor fills in just the generated ones, and the constexpr table below is complete
    // before any thread starts.
    CommandHandler handlers[kGfxCommandCount] = {};
    constexpr CommandTable()
    {
// Expands to one SetDefaultHandler call for each operation in the list, pairing its command id
// with the member function of the same name. An operation added to the list is picked up without a
// change here.
#define GFX_WORKER_DEFAULT(slot, Name, command, base, Return, Neutral, Parameters, Arguments) \
        SetDefaultHandler<command, &GfxDevice::Name>(handlers);
        GFX_DEVICE_OPERATIONS(GFX_WORKER_DEFAULT)
#undef GFX_WORKER_DEFAULT
    }
};
constexpr CommandTable kCommandTable;

// After these the worker releases what it has read at once.
constexpr bool PublishesReadPosition(uint32_t id)
{
    // RunCommand asks this only for commands handled through the table. Ids 10049, 10199, 10214
    // and 10215 also have cases in RunOwnCommand, and those cases release the read position
    // themselves.
    return id == 10049 || (id >= 10065 && id <= 10069) || id == 10072 || id == 10101 || id == 10102 || id == 10199 ||
           id == 10200 || id == 10201 || id == 10214 || id == 10215;
}

// Lets the static IdleHook find its worker, as the hook is given no user data. ThreadMain sets it
// for the length of its loop, and it is null on threads that run no worker.
thread_local GfxDeviceWorker* t_Worker = nullptr;
void WaitForGfxJobFenceOnQueue(const JobFence& fence)
{
    // A null handle means there is nothing to wait for, and without a job queue the wait is
    // skipped as well.
    JobWaitHandle handle = GetGfxJobFenceHandle(fence);
    if (!handle.IsNull() && JobQueueExists())
        WaitForJob(handle);
}
// Atomic because SetGfxJobFenceWait may replace it while the render thread loads it in command
// 10041.
std::atomic<GfxJobFenceWait> s_JobFenceWait { &WaitForGfxJobFenceOnQueue };
// Start of the wait in progress: written when IdleHook is called with true and read when it is
// called with false.
thread_local double t_IdleStart = 0.0;
// For the traced run's frame times: the end of the last present and the
// time spent waiting for commands since, which is not the frame's work.
thread_local double t_LastPresentEnd = -1.0;
thread_local double t_IdleSincePresent = 0.0;

// Records the time from the end of one present to the end of the next, less the waiting in
// between. With the last present at 10.000, this one at 10.016 and 0.006 spent waiting, 0.010 is
// recorded.
void RecordRenderThreadFrame()
{
    if (!IsFrameTimeRecording())
        return;
    const double now = GetTimeSinceStartup();
    // The first present has no previous one to measure from: the time before
    // it is the device's start-up, not a frame.
    if (t_LastPresentEnd >= 0.0)
        RecordFrameTime(kFrameTimeRenderThread, std::max(0.0, now - t_LastPresentEnd - t_IdleSincePresent));
    // Both values restart together, so that the idle time always covers the same span as the
    // measured frame.
    t_LastPresentEnd = now;
    t_IdleSincePresent = 0.0;
}
}

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* commandStream)
    : m_CommandStream(commandStream), m_GpuProgramRequests(kMemThread)
{
    // GetFrameStats may be called before the first 10120 command has stored anything, and then
    // returns these reset values.
    m_StatsCopy.Reset();
}

// The thread has to be stopped first, because it uses the real device until its loop ends. The
// device is destroyed only if this worker owns it and it is still the current real device, so one
// that was already replaced or destroyed elsewhere is left alone.
GfxDeviceWorker::~GfxDeviceWorker()
{
    StopThread();
    if (m_OwnsRealDevice && m_RealDevice != nullptr && PeekRealGfxDevice() == m_RealDevice)
        DestroyRealGfxDevice();
    m_RealDevice = nullptr;
}

// Needs m_RealDevice to be set, and the calling thread must hold its ownership, which is given up
// here for the new thread to take.
void GfxDeviceWorker::StartGfxDeviceWorkerThread()
{
    m_Thread = ZERUZ_NEW(Thread, kMemThread);
    m_Thread->SetName("ZeruzGfxDeviceWorker");
    m_Thread->SetTempAllocatorSize(0x40000);
    // Released before Run, because ThreadMain acquires the ownership as its first step and may get
    // there before this method returns.
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->SetPriority(GetThreadPriority());
    m_Thread->Run(&GfxDeviceWorker::ThreadMain, this, 0, GetThreadAffinityMask());
}

// Told by the stream when the reader starts to wait (true) and when it goes on (false). The length
// of each wait is added to two separate totals, as they are reset at different moments:
// m_IdleSeconds by command 10116, t_IdleSincePresent after a recorded present.
void GfxDeviceWorker::IdleHook(bool waiting)
{
    GfxDeviceWorker* worker = t_Worker;
    if (worker == nullptr)
        return;
    double now = GetTimeSinceStartup();
    if (waiting)
        t_IdleStart = now;
    else
    {
        worker->m_IdleSeconds += now - t_IdleStart;
        t_IdleSincePresent += now - t_IdleStart;
    }
}

// Body of the render thread. Ownership and the recorded thread id come first, since the device
// hook and the commands after it already use the device on this thread. It returns when a command
// ends the stream.
void* GfxDeviceWorker::ThreadMain(void* userData)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    // Not every device implements the threadable interface; one that does gets its hook called on
    // the thread that will use it.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker->m_RealDevice))
        threadable->ThreadableDeviceHook();
    // Set before the hook is registered, because IdleHook drops the time of a wait when it finds
    // no worker.
    t_Worker = worker;
    worker->m_CommandStream->SetReaderWaitNotification(&GfxDeviceWorker::IdleHook);
    // Reading in batches of 64 KiB, behind the writer, keeps the two threads
    // off the cache lines the writer is filling and makes the reader look at
    // the writer's position about once in a thousand commands (4 KiB batches
    // cost the writer a fifth more when the reader had a core of its own).
    worker->m_CommandStream->SetReaderBatchBytes(16 * kGfxCommandChunkSize);
    worker->RunCommandStream(worker->m_CommandStream);
    // From here on IdleHook does nothing on this thread, so no later call can reach a worker that
    // is being torn down.
    t_Worker = nullptr;
    return nullptr;
}

namespace
{
// The value -1 stands for no registered scope.
std::atomic<int> g_ScopedRunnerRenderer{-1};
std::atomic<GfxDeviceWorker::ScopedCommandRunner> g_ScopedRunner{nullptr};
}

void GfxDeviceWorker::SetScopedCommandRunner(int renderer, ScopedCommandRunner runner)
{
    // The runner is stored before the renderer number, and RunCommandStream loads them the other
    // way round. On a first registration a reader that sees the number therefore also finds the
    // runner. When a scope is removed, a reader that still sees the old number loads null and runs
    // the commands plainly.
    g_ScopedRunner.store(runner);
    g_ScopedRunnerRenderer.store(runner != nullptr ? renderer : -1);
}

// Runs commands until one of them asks to stop. It can be entered again from inside a command:
// 10203 plays another stream to its end and then the outer one continues.
void GfxDeviceWorker::RunCommandStream(ThreadedStreamBuffer* stream)
{
    // Kept on the stack so that each nested call puts back the stream it interrupted.
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = stream;
    // The renderer's scope, when it registered one, wraps each command.
    const ScopedCommandRunner runner =
        m_RealDevice != nullptr && m_RealDevice->GetRenderer() == g_ScopedRunnerRenderer.load() ? g_ScopedRunner.load() : nullptr;
    // The runner is looked up once, above the loop, so a scope registered while a stream is
    // running takes effect with the next call.
    int sincePublish = 0;
    for (;;)
    {
        // A runner is handed RunCommand as a member pointer, and what the runner returns is what
        // ends the loop; it has to pass on RunCommand's result.
        const bool ends = runner != nullptr ? runner(this, &GfxDeviceWorker::RunCommand, stream) : RunCommand(*stream);
        if (ends)
            break;
        // Releasing after every 64th command gives the writer its room back in portions without
        // touching the shared position for each small command. Commands with large data release it
        // on their own as well.
        if (++sincePublish == 64)
        {
            sincePublish = 0;
            PublishReadPosition(*stream);
        }
    }
    m_CurrentStream = previous;
}

// After this call the writer may overwrite everything read so far, so a pointer obtained from
// GfxStreamRead must not be used past it.
void GfxDeviceWorker::PublishReadPosition(ThreadedStreamBuffer& stream)
{
    stream.ReadReleaseData();
}

void GfxDeviceWorker::ReportUnhandledCommand(int id)
{
    // RunCommand updates m_LastCommand after a command has run, so at this point it still holds
    // the one before, which helps to find a command that read too much or too little.
    ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", id, m_LastCommand);
}

// Runs one command and returns true when the loop over this stream should end. Table handlers
// cannot end it; only RunOwnCommand gets access to endsLoop.
bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    uint32_t id = GfxStreamReadValue<uint32_t>(stream);
    bool endsLoop = false;
    // Has to come before the table lookup, which has no bounds check of its own: the ids are
    // unsigned, so one below kGfxCommandFirst would wrap to a huge index.
    if (GfxCommandIsUnassigned(id))
    {
        ReportUnhandledCommand(static_cast<int>(id));
    }
    else if (CommandHandler handler = kCommandTable.handlers[id - kGfxCommandFirst])
    {
        handler(*m_RealDevice, stream);
        if (PublishesReadPosition(id))
            PublishReadPosition(stream);
        // Nobody waits for the commands of a display list.
        if (GfxCommandPublishMode(id) == 'W' && m_PlayingDisplayList == 0)
            m_CompletionSemaphore.Signal();
    }
    else
    {
        RunOwnCommand(id, stream, endsLoop);
    }
    // After a nested stream this overwrites the id left by the inner commands with that of the
    // command that started it.
    m_LastCommand = static_cast<int>(id);
    return endsLoop;
}

// Gives the address of a command's data, which arrives in one of three ways: as a pointer to the
// writer's memory, in pieces gathered in m_DataBuffer, or as one block inside the stream. The
// writer must have made the same choice from the same length. The address holds until
// ReleaseDataBlock or, for a block in the stream, the next read.
const void* GfxDeviceWorker::ReadDataBlock(ThreadedStreamBuffer& stream, size_t length, bool byReference)
{
    // In this case the length is not looked at; just the address is in the stream, and the memory
    // behind it must outlive the command.
    if (byReference)
        return GfxStreamReadAddr<const void>(stream);
    if (length > static_cast<size_t>(stream.GetLargestUnstreamedBlock()))
    {
        // Grown when needed but never shrunk here; ReleaseDataBlock gives the memory back.
        if (m_DataBuffer.size() < length)
            m_DataBuffer.resize(length);
        stream.ReadStreamingData(m_DataBuffer.data(), static_cast<uint32_t>(length), 0, 4, kGfxCommandChunkSize);
        return m_DataBuffer.data();
    }
    // What was read before is released first, so that the writer can use that room while it is
    // still producing a block. Callers that need earlier data, such as the name in command 10179,
    // have to copy it before they call.
    PublishReadPosition(stream);
    if (length == 0)
        return nullptr;
    return GfxStreamRead(stream, length, 4);
}

// To be called once the device is done with the data, since it ends the life of the block in
// either place, the stream or m_DataBuffer.
void GfxDeviceWorker::ReleaseDataBlock(ThreadedStreamBuffer& stream)
{
    PublishReadPosition(stream);
    // Swapping with an empty vector frees the storage, where clear would keep the capacity of the
    // largest upload.
    std::vector<uint8_t>().swap(m_DataBuffer);
}

// Called by the thread that waits for the worker. Index 0 pairs with the present command 10098, 1
// with the fence command 10103, and anything else with the commands that signal completion.
void GfxDeviceWorker::WaitForSignal(int index)
{
    switch (index)
    {
        case 0: m_PresentSemaphore.WaitForSignal(); break;
        case 1: m_FenceSemaphore.WaitForSignal(); break;
        default: m_CompletionSemaphore.WaitForSignal(); break;
    }
}

// The semaphore is signalled once for each fence, not for a given number, so a wake-up may belong
// to an earlier fence or be left over from one nobody waited for. The test is therefore repeated
// after every signal.
void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while (!HasCPUFencePassed(fence))
        m_FenceSemaphore.WaitForSignal();
}

bool GfxDeviceWorker::HasCPUFencePassed(uint32_t fence) const
{
    // The signed difference keeps the order right when the numbers wrap. With 5 passed, fence 7
    // gives 2 and is still open; with 1 passed, fence 0xFFFFFFFF gives -2 and counts as passed.
    // This works while the two are less than 2^31 apart. The acquire pairs with the release in
    // command 10103.
    return static_cast<int32_t>(fence - m_PassedCPUFence.load(std::memory_order_acquire)) <= 0;
}

// Hands out the copy made by command 10120 under the same mutex, not the device's live figures, so
// it can be called off the render thread. The result is as fresh as the last 10120 that has run.
void GfxDeviceWorker::GetFrameStats(FrameStats& out)
{
    Mutex::AutoLock lock(m_StatsMutex);
    out = m_StatsCopy;
}

// Waits for the thread to leave its loop, so a command that ends the stream must have been written
// before, or this does not return. A second call finds no thread and only repeats the last step.
void GfxDeviceWorker::StopThread()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        ZERUZ_DELETE(m_Thread, kMemThread);
        m_Thread = nullptr;
    }
    // Done with or without a thread: from now on the caller is the thread on record for the real
    // device.
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
}

// The queue stands beside the command stream, and its requests are served when command 10205 is
// reached. Only the pointer is queued, so the request has to stay alive until its done semaphore
// is signalled.
void GfxDeviceWorker::QueueGpuProgramRequest(GpuProgramRequest* request)
{
    AtomicNode* node = NewAtomicNode(kMemThread);
    node->SetData(0, request);
    m_GpuProgramRequests.Enqueue(node);
}

// Takes requests until the queue is empty, so one call may serve several, and a later call can
// find nothing left to do.
void ServeGpuProgramRequests(AtomicQueue& requests, GfxDevice& device)
{
    while (AtomicNode* node = requests.Dequeue())
    {
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->GetData(0));
        // The node is only the carrier; the request it pointed to belongs to whoever queued it.
        DeleteAtomicNode(node, kMemThread);
        GpuProgram* program = device.CreateGpuProgram(request->programType, request->source.data(), request->source.size(), request->parameters);
        if (request->result != nullptr)
            *request->result = program;
        // Comes last, after the result is stored: the thread it wakes may destroy the request,
        // which is not touched again here.
        request->done.Signal();
    }
}

// Performs the commands that have no table entry. Each case reads its fields in the order they
// were written, one statement after another where the order matters, and sets endsLoop only when
// the stream is to end there.
void GfxDeviceWorker::RunOwnCommand(uint32_t id, ThreadedStreamBuffer& stream, bool& endsLoop)
{
    GfxDevice& device = *m_RealDevice;
    switch (id)
    {
        // The descriptor is read from the client's record and the real state is stored back into
        // the same record. The set commands from 10012 to 10015 depend on that, so the create
        // command must come earlier in the stream and the record must outlive both.
        case 10008: { auto* r = GfxStreamReadAddr<ClientBlendState>(stream); r->real = device.CreateBlendState(r->descriptor); break; }
        case 10009: { auto* r = GfxStreamReadAddr<ClientDepthState>(stream); r->real = device.CreateDepthState(r->descriptor); break; }
        case 10010: { auto* r = GfxStreamReadAddr<ClientStencilState>(stream); r->real = device.CreateStencilState(r->descriptor); break; }
        case 10011: { auto* r = GfxStreamReadAddr<ClientRasterState>(stream); r->real = device.CreateRasterState(r->descriptor); break; }
        case 10012: device.SetBlendState(GfxStreamReadAddr<ClientBlendState>(stream)->real); break;
        case 10013: device.SetDepthState(GfxStreamReadAddr<ClientDepthState>(stream)->real); break;
        case 10014:
        {
            const ClientStencilState* record = GfxStreamReadAddr<ClientStencilState>(stream);
            int stencilRef = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            device.SetStencilState(record->real, stencilRef);
            break;
        }
        case 10015: device.SetRasterState(GfxStreamReadAddr<ClientRasterState>(stream)->real); break;
        case 10035:
        {
            uint64_t size = GfxStreamReadValue<uint64_t>(stream);
            const void* bytes = ReadDataBlock(stream, size, false);
            // The sheet works on the bytes where they lie, so the block may be released only after
            // the properties are applied. A size of 0 gives null bytes, and then nothing is
            // applied.
            ShaderPropertySheet sheet(kMemTempAlloc);
            if (bytes != nullptr && sheet.DeserializeInPlace(static_cast<uint8_t*>(const_cast<void*>(bytes)), size))
                device.ApplyShaderProperties(sheet);
            ReleaseDataBlock(stream);
            break;
        }
        case 10036:
            // The writer took a reference for this command.
            if (const ShaderPropertySheet* sheet = GfxStreamReadAddr<const ShaderPropertySheet>(stream))
            {
                device.ApplyShaderPropertiesCopied(*sheet);
                // Dropped only after the device has taken its copy of the properties, since this
                // may be the last reference.
                sheet->Release();
            }
            break;
        case 10039:
        {
            struct Payload { uint64_t key; uint64_t size; };
            Payload p = GfxStreamReadValue<Payload>(stream);
            const void* data = p.size != 0 ? ReadDataBlock(stream, p.size, false) : nullptr;
            device.UpdateConstantBuffer(p.key, data, static_cast<int>(p.size));
            // With a size of 0 no block was read, so there is none to release.
            if (p.size != 0)
                ReleaseDataBlock(stream);
            break;
        }
        case 10040:
        {
            const uint64_t count = GfxStreamReadValue<uint64_t>(stream);
            // Tested before the vector is sized, because its length comes straight from the
            // stream.
            if (!StreamArrayCountFits(stream, count))
            {
                ReportUnhandledCommand(static_cast<int>(id));
                break;
            }
            // Copied out: reading the next array may release the first.
            std::vector<ConstantBufferHandle> keys(2 * count);
            // Both arrays share one vector, the second starting at index count: with 3 entries,
            // the first fills 0 to 2 and the second 3 to 5.
            for (int half = 0; half < 2 && count != 0; ++half)
                std::memcpy(keys.data() + half * count, GfxStreamRead(stream, count * 8, 8), count * 8);
            const int instanceCount = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            device.BindConstantBuffers(count != 0 ? keys.data() : nullptr, count != 0 ? keys.data() + count : nullptr,
                                       static_cast<int>(count), instanceCount);
            break;
        }
        case 10089:
        {
            // Five 4-byte values take 20 bytes; the pad brings the result address to offset 24, a
            // multiple of 8.
            struct Payload { uint32_t values[5]; uint32_t pad; uint64_t result; };
            Payload p = GfxStreamReadValue<Payload>(stream);
            uint64_t tile = device.CreateSparseTexture(TextureID(p.values[0]), static_cast<int>(p.values[1]), static_cast<int>(p.values[2]),
                                                       static_cast<int>(p.values[3]), static_cast<int>(p.values[4]));
            if (uint64_t* result = reinterpret_cast<uint64_t*>(static_cast<uintptr_t>(p.result)))
                *result = tile;
            // The signal follows the store, since the waiting thread reads the result as soon as
            // it wakes and may then give up the memory behind the pointer.
            m_CompletionSemaphore.Signal();
            break;
        }
        case 10216:
        {
            TextureID texture(GfxStreamReadValue<uint32_t>(stream));
            const TextureSamplerParams params = GfxStreamReadValue<TextureSamplerParams>(stream);
            device.SetTextureParams(texture, params);
            break;
        }
        case 10206:
        {
            TextureID texture(GfxStreamReadValue<uint32_t>(stream));
            uint32_t length = GfxStreamReadValue<uint32_t>(stream);
            // A length of 0 means no name was written, and the device gets null. The text is used
            // in place, so it must reach the device before another read.
            const char* name = length != 0 ? static_cast<const char*>(GfxStreamRead(stream, length, 4)) : nullptr;
            device.SetTextureName(texture, name);
            break;
        }
        case 10207:
        case 10208:
        case 10209:
        {
            // The three commands share one payload, but only a render surface is a client record
            // that has to be resolved; buffers and programs are passed as the pointers they are.
            GfxNamedObjectPayload p = GfxStreamReadValue<GfxNamedObjectPayload>(stream);
            const char* name = p.nameLength != 0 ? static_cast<const char*>(GfxStreamRead(stream, p.nameLength, 4)) : nullptr;
            void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(p.object));
            if (id == 10207)
                device.SetRenderSurfaceDebugName(ResolveSurface(static_cast<RenderSurfaceBase*>(object)), name);
            else if (id == 10208)
                device.SetBufferDebugName(static_cast<GfxBuffer*>(object), name);
            else
                device.SetGpuProgramDebugName(static_cast<GpuProgram*>(object), name);
            break;
        }
        case 10098:
        {
            // Read as one 12-byte piece: the flag is the byte at 0 and the display number starts
            // at 4. The whole piece is consumed even though the last four bytes are not used.
            const uint8_t* payload = static_cast<const uint8_t*>(GfxStreamRead(stream, 12, 4));
            uint8_t flag = payload[0];
            int32_t display;
            std::memcpy(&display, payload + 4, 4);
            if (display == -1)
                device.PresentFrame();
            else
                device.PresentFrameForDisplay(display);
            // Called after the present, so that the time the present itself takes counts as part
            // of the frame.
            RecordRenderThreadFrame();
            // Bit 0 says that the writer will wait. Signalling without it would leave a count in
            // the semaphore, and a later wait would return too early.
            if (flag & 1)
                m_PresentSemaphore.Signal();
            PublishReadPosition(stream);
            break;
        }
        case 10100:
        {
            bool* result = GfxStreamReadAddr<bool>(stream);
            bool valid = device.HandleInvalidState();
            if (result != nullptr)
                *result = valid;
            // A null result address still gets its signal, as the writer waits either way.
            m_CompletionSemaphore.Signal();
            break;
        }
        case 10103:
        {
            // The relaxed load is enough, as the value was last stored by this command on the
            // worker's side. After 0xFFFFFFFF the sum is 0 and becomes 1.
            uint32_t passed = m_PassedCPUFence.load(std::memory_order_relaxed) + 1;
            if (passed == 0)
                passed = 1;  // the client's fence numbers skip 0
            // Stored before the signal, so that WaitOnCPUFence sees the new number when it wakes
            // and tests again.
            m_PassedCPUFence.store(passed, std::memory_order_release);
            m_FenceSemaphore.Signal();
            break;
        }
        case 10116:
            device.BeginFrameStats();
            // Waiting is counted from the start of the statistics frame, to be taken off again in
            // command 10117.
            m_IdleSeconds = 0.0;
            break;
        case 10117:
            device.EndFrameStats();
            // The device measures the whole span, including the time without commands. A span of
            // 0.016 with 0.005 of waiting is left as 0.011.
            device.GetFrameStats().renderThreadFrameTime -= static_cast<float>(m_IdleSeconds);
            break;
        case 10120:
        {
            // The lock is the one GetFrameStats takes, so a reader gets either the old or the new
            // set and never a mixture.
            Mutex::AutoLock lock(m_StatsMutex);
            m_StatsCopy = device.GetFrameStats();
            break;
        }
        case 10123:
            // Tells the waiter that the stream has reached its end, not that the thread is gone;
            // StopThread waits for that. Command 10137 also ends the loop, but releases the read
            // position and signals nobody.
            m_CompletionSemaphore.Signal();
            endsLoop = true;
            break;
        case 10124:
        {
            GfxBuffer* buffer = GfxStreamReadAddr<GfxBuffer>(stream);
            bool hasData = GfxStreamReadBool32(stream);
            uint32_t flags = GfxStreamReadValue<uint32_t>(stream);
            // The length is not in the stream but is taken from the buffer, so it has to be the
            // same here as it was for the writer. Bit 0 of the flags means that the data is passed
            // by address.
            const void* data = hasData ? ReadDataBlock(stream, buffer->GetSize(), (flags & 1u) != 0) : nullptr;
            device.InitializeBuffer(buffer, data, buffer->GetSize());
            if (hasData)
                ReleaseDataBlock(stream);
            break;
        }
        case 10126:
        {
            struct Payload { uint64_t buffer; uint32_t flags; uint32_t hasData; };
            Payload p = GfxStreamReadValue<Payload>(stream);
            GfxBuffer* buffer = reinterpret_cast<GfxBuffer*>(static_cast<uintptr_t>(p.buffer));
            const void* data = p.hasData ? ReadDataBlock(stream, buffer->GetSize(), (p.flags & 1u) != 0) : nullptr;
            device.UpdateBuffer(buffer, data, buffer->GetSize());
            if (p.hasData)
                ReleaseDataBlock(stream);
            break;
        }
        case 10127:
        {
            struct Payload { uint64_t buffer; uint64_t offset; uint64_t size; };
            Payload p = GfxStreamReadValue<Payload>(stream);
            GfxBuffer* buffer = reinterpret_cast<GfxBuffer*>(static_cast<uintptr_t>(p.buffer));
            // The block is read whatever happens, or the stream is lost.
            const void* data = ReadDataBlock(stream, p.size, false);
            // For a capacity of 100, an offset of 60 and a size of 50, the first two tests let the
            // values through, and the third rejects them because only 40 bytes remain.
            uint64_t capacity = buffer->GetSize();
            // Each term alone first, so that a wrapping sum cannot pass.
            if (capacity < p.offset || capacity < p.size || capacity - p.offset < p.size)
            {
                ErrorString("Illegal offset/size in BeginBufferWrite()");
            }
            else if (void* memory = device.BeginBufferWrite(buffer, p.offset, p.size))
            {
                std::memcpy(memory, data, p.size);
                device.EndBufferWrite(buffer, p.size);
            }
            ReleaseDataBlock(stream);
            break;
        }
        case 10131:
        {
            GfxDrawBuffersPayload p = GfxStreamReadValue<GfxDrawBuffersPayload>(stream);
            const VertexStreamSource* streams = p.streamCount != 0
                ? static_cast<const VertexStreamSource*>(GfxStreamRead(stream, p.streamCount * sizeof(VertexStreamSource), 8)) : nullptr;
            // Copied before the ranges are read: a reader that waits for them
            // releases the sources to the writer.
            VertexStreamSource copied[kMaxVertexStreams];
            std::vector<VertexStreamSource> manyStreams;
            if (p.streamCount != 0 && p.drawCount != 0)
            {
                // The usual number of streams fits the array on the stack and costs no allocation;
                // a larger one goes to the vector, which is declared outside this block so that it
                // lives until the draw.
                if (p.streamCount <= kMaxVertexStreams)
                    streams = static_cast<const VertexStreamSource*>(std::memcpy(copied, streams, p.streamCount * sizeof(VertexStreamSource)));
                else
                    streams = (manyStreams.assign(streams, streams + p.streamCount), manyStreams.data());
            }
            const DrawBuffersRange* draws = p.drawCount != 0
                ? static_cast<const DrawBuffersRange*>(GfxStreamRead(stream, p.drawCount * sizeof(DrawBuffersRange), 4)) : nullptr;
            device.DrawBuffers(reinterpret_cast<GfxBuffer*>(static_cast<uintptr_t>(p.indexBuffer)), static_cast<int>(p.indexFormat), streams,
                               static_cast<int>(p.streamCount), draws, static_cast<int>(p.drawCount),
                               reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(p.declaration)));
            break;
        }
        case 10137:
            PublishReadPosition(stream);
            endsLoop = true;
            break;
        case 10147:
        {
            ClientRenderSurface* record = GfxStreamReadAddr<ClientRenderSurface>(stream);
            bool colorSurface = GfxStreamReadBool32(stream);
            // The client's record exists before the real surface does. Commands later in the
            // stream read real from it, which works because they run after this one.
            record->real = device.AllocRenderSurface(colorSurface);
            break;
        }
        case 10148:
        {
            ClientRenderSurface* destination = GfxStreamReadAddr<ClientRenderSurface>(stream);
            const ClientRenderSurface* source = GfxStreamReadAddr<ClientRenderSurface>(stream);
            device.CopyRenderSurfaceDescription(destination->real, source->real);
            break;
        }
        case 10149:
        {
            ClientRenderSurface* record = GfxStreamReadAddr<ClientRenderSurface>(stream);
            // The record is freed here and not by the client, since commands ahead of this one may
            // still refer to it. The explicit destructor call is needed because the memory is
            // returned as a raw block.
            device.DeallocRenderSurface(record->real);
            record->~ClientRenderSurface();
            ZERUZ_FREE(kMemClientProxy, record);
            break;
        }
        case 10150:
            // The signal comes after both steps, so the waiting thread knows that the device has
            // changed hands when it wakes.
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThread(GetCurrentGfxThreadID());
            m_CompletionSemaphore.Signal();
            break;
        case 10151:
            // Released before the signal, so that the thread that wakes can acquire the device at
            // once. Until 10150 takes it back, the stream should carry no command that uses the
            // device.
            device.ReleaseThreadOwnership();
            m_CompletionSemaphore.Signal();
            break;
        case 10167:
        {
            GfxBuffer* buffer = GfxStreamReadAddr<GfxBuffer>(stream);
            uint64_t size = GfxStreamReadValue<uint64_t>(stream);
            uint64_t offset = GfxStreamReadValue<uint64_t>(stream);
            const void* data = ReadDataBlock(stream, size, false);
            device.SetComputeBufferData(buffer, data, size, offset);
            ReleaseDataBlock(stream);
            break;
        }
        case 10172:
        {
            ThreadedAsyncReadbackData* proxy = GfxStreamReadAddr<ThreadedAsyncReadbackData>(stream);
            proxy->real = device.CreateAsyncReadbackData();
            break;
        }
        case 10173:
        {
            ThreadedAsyncReadbackData* proxy = GfxStreamReadAddr<ThreadedAsyncReadbackData>(stream);
            device.DeleteAsyncReadbackData(proxy->real);
            // The proxy was allocated by the client but dies here, after the readback commands
            // before this one have used it.
            ZERUZ_DELETE(proxy, kMemClientProxy);
            break;
        }
        case 10174:
        {
            ThreadedAsyncReadbackData* proxy = GfxStreamReadAddr<ThreadedAsyncReadbackData>(stream);
            const GfxAsyncReadbackRequestDesc& request = *static_cast<const GfxAsyncReadbackRequestDesc*>(
                GfxStreamRead(stream, sizeof(GfxAsyncReadbackRequestDesc), GfxStreamBoundary<GfxAsyncReadbackRequestDesc>()));
            int requestNumber = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            device.RequestAsyncReadback(proxy->real, request);
            // The status is stored before the request number, and the number with release order. A
            // thread that loads the number with acquire order and finds its request finished
            // therefore also sees the status that belongs to it.
            if (proxy->real != nullptr)
                proxy->finishedStatus.store(proxy->real->LoadStatus(), std::memory_order_relaxed);
            proxy->finishedRequest.store(requestNumber, std::memory_order_release);
            break;
        }
        case 10175:
        {
            ThreadedAsyncReadbackData* proxy = GfxStreamReadAddr<ThreadedAsyncReadbackData>(stream);
            bool wait = GfxStreamReadBool32(stream);
            int requestNumber = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            device.UpdateAsyncReadbackData(proxy->real);
            if (proxy->real != nullptr)
                proxy->finishedStatus.store(proxy->real->LoadStatus(), std::memory_order_relaxed);
            proxy->finishedRequest.store(requestNumber, std::memory_order_release);
            // The wait flag is written by the client, so a signal is given only when somebody is
            // there to take it.
            if (wait)
                m_CompletionSemaphore.Signal();
            break;
        }
        case 10099:
        {
            uint64_t count = GfxStreamReadValue<uint64_t>(stream);
            // Each address is read even when it is null; a null one is just not called.
            for (uint64_t i = 0; i < count; ++i)
                if (GfxDeviceFunction function = GfxStreamReadAddr<std::remove_pointer_t<GfxDeviceFunction>>(stream))
                    function(&device, 1);
            break;
        }
        case 10165:
        {
            RenderThreadCallback callback = GfxStreamReadAddr<std::remove_pointer_t<RenderThreadCallback>>(stream);
            int eventID = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            // The size also selects the form of the data: above 0 that many bytes follow, and at 0
            // a single address follows that is passed on unread.
            uint64_t size = GfxStreamReadValue<uint64_t>(stream);
            // Data copied into the stream is passed in place.
            void* data = size != 0 ? const_cast<void*>(GfxStreamRead(stream, size, 4)) : GfxStreamReadAddr<void>(stream);
            device.RunRenderThreadCallback(callback, eventID, data);
            break;
        }
        case 10179:
        {
            GfxComputeProgramPayload p = GfxStreamReadValue<GfxComputeProgramPayload>(stream);
            // Copied out: reading the code block releases the text behind it.
            std::string name;
            // The length includes the terminating zero, which the string adds by itself: a
            // four-letter name arrives with length 5, and 4 characters are copied. Length 0 means
            // no name and becomes null further down.
            if (p.nameLength != 0)
                name.assign(static_cast<const char*>(GfxStreamRead(stream, p.nameLength, 4)), p.nameLength - 1);
            const void* code = ReadDataBlock(stream, p.codeSize, false);
            ComputeProgram* program = device.CreateComputeProgram(static_cast<const uint8_t*>(code), p.codeSize,
                                                                  p.nameLength != 0 ? name.c_str() : nullptr);
            // Filling the cell makes the program visible to later commands, which read it through
            // ResolveProxy.
            if (ComputeProgram** holder = reinterpret_cast<ComputeProgram**>(static_cast<uintptr_t>(p.holder)))
                *holder = program;
            ReleaseDataBlock(stream);
            break;
        }
        case 10184:
        {
            uint32_t count = GfxStreamReadValue<uint32_t>(stream);
            uint32_t dirtyMask = GfxStreamReadValue<uint32_t>(stream);
            std::vector<ConstantBufferHandle> handles(count);
            // The stream holds a holder and three words for each buffer, while the device wants
            // three separate columns, so one vector takes all three. With a count of 2, the words
            // of buffer 1 go to entries 1, 3 and 5.
            std::vector<uint32_t> entries(size_t(count) * 3);
            for (uint32_t i = 0; i < count; ++i)
            {
                // Each handle is the client's holder of a real buffer.
                auto* holder = GfxStreamReadAddr<ComputeConstantBufferHolder>(stream);
                handles[i] = holder != nullptr ? holder->buffer : 0;
                entries[i] = GfxStreamReadValue<uint32_t>(stream);
                entries[count + i] = GfxStreamReadValue<uint32_t>(stream);
                entries[2 * size_t(count) + i] = GfxStreamReadValue<uint32_t>(stream);
            }
            uint64_t size = GfxStreamReadValue<uint64_t>(stream);
            const void* block = ReadDataBlock(stream, size, false);
            device.UpdateComputeConstantBuffers(static_cast<int>(count), handles.data(), dirtyMask, size, static_cast<const uint8_t*>(block),
                                                entries.data(), entries.data() + count, entries.data() + 2 * size_t(count));
            ReleaseDataBlock(stream);
            break;
        }
        case 10199:
        {
            // Counts beyond the setup's arrays are read but not kept, so the
            // stream stays in step.
            RenderPassSetup setup;
            uint64_t subPassCount = GfxStreamReadValue<uint64_t>(stream);
            for (uint64_t i = 0; i < subPassCount; ++i)
            {
                RenderSubPass scratch;
                RenderSubPass& sub = i < kMaxRenderSubPasses ? setup.subPasses[i] : scratch;
                uint64_t inputs = GfxStreamReadValue<uint64_t>(stream);
                const int* in = inputs != 0 ? static_cast<const int*>(GfxStreamRead(stream, inputs * 4, 4)) : nullptr;
                // The limit is applied in 64 bits before the cast, so a large count cannot turn
                // negative on its way to int.
                sub.inputCount = static_cast<int>(inputs < kMaxSubPassInputs ? inputs : kMaxSubPassInputs);
                if (sub.inputCount != 0)
                    std::memcpy(sub.inputs, in, size_t(sub.inputCount) * 4);
                uint64_t colors = GfxStreamReadValue<uint64_t>(stream);
                const int* co = colors != 0 ? static_cast<const int*>(GfxStreamRead(stream, colors * 4, 4)) : nullptr;
                sub.colorCount = static_cast<int>(colors < kMaxColorRenderTargets ? colors : kMaxColorRenderTargets);
                if (sub.colorCount != 0)
                    std::memcpy(sub.colors, co, size_t(sub.colorCount) * 4);
                sub.readOnlyDepth = GfxStreamReadBool32(stream);
            }
            setup.subPassCount = static_cast<int>(subPassCount < kMaxRenderSubPasses ? subPassCount : kMaxRenderSubPasses);
            uint64_t attachmentCount = GfxStreamReadValue<uint64_t>(stream);
            const RenderPassAttachment* attachments = attachmentCount != 0
                ? static_cast<const RenderPassAttachment*>(GfxStreamRead(stream, attachmentCount * sizeof(RenderPassAttachment), 8)) : nullptr;
            setup.attachmentCount = static_cast<int>(attachmentCount < kMaxRenderPassAttachments ? attachmentCount : kMaxRenderPassAttachments);
            for (int i = 0; i < setup.attachmentCount; ++i)
            {
                // The copied attachment still names the client's record; a surface that is set is
                // replaced by the real one, and a null stays null.
                setup.attachments[i] = attachments[i];
                if (auto* proxy = static_cast<ClientRenderSurface*>(attachments[i].surface))
                    setup.attachments[i].surface = proxy->real;
            }
            setup.depthAttachment = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            device.BeginRenderPass(setup);
            PublishReadPosition(stream);
            break;
        }
        case 10077:
        {
            // Four addresses in a fixed order: the colour and depth surfaces to install, then the
            // client's records that describe the back buffer.
            RenderSurfaceBase* color = ResolveSurface(GfxStreamReadAddr<RenderSurfaceBase>(stream));
            RenderSurfaceBase* depth = ResolveSurface(GfxStreamReadAddr<RenderSurfaceBase>(stream));
            auto* clientColor = GfxStreamReadAddr<ClientRenderSurface>(stream);
            auto* clientDepth = GfxStreamReadAddr<ClientRenderSurface>(stream);
            device.SetBackBufferColorDepthSurface(color, depth);
            // The description only: the record keeps its own link.
            if (clientColor != nullptr && device.GetBackBufferColorSurface() != nullptr)
                static_cast<RenderSurfaceBase&>(*clientColor) = *device.GetBackBufferColorSurface();
            if (clientDepth != nullptr && device.GetBackBufferDepthSurface() != nullptr)
                static_cast<RenderSurfaceBase&>(*clientDepth) = *device.GetBackBufferDepthSurface();
            // The mark is set even when the device returned no surface to copy a description from.
            if (clientColor != nullptr)
                clientColor->backBuffer = 1;
            if (clientDepth != nullptr)
                clientDepth->backBuffer = 1;
            break;
        }
        case 10114:
        case 10210:
        {
            // The two commands differ in their first field, an address for 10114 and a 32-bit
            // display number for 10210. The address is read and dropped so that the records after
            // it are found.
            int display = 0;
            if (id == 10114)
                GfxStreamReadAddr<const void>(stream);  // the native surfaces are the back end's to read
            else
                display = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            auto* clientColor = GfxStreamReadAddr<ClientRenderSurface>(stream);
            auto* clientDepth = GfxStreamReadAddr<ClientRenderSurface>(stream);
            if (id == 10114)
                device.SetBackBufferSurfacesFromNative();
            else
                device.SetActiveDisplay(display);
            // Asked for after the switch, because the device may answer with other back buffer
            // surfaces than before, and the client's records have to follow.
            if (clientColor != nullptr)
                clientColor->real = device.GetBackBufferColorSurface();
            if (clientDepth != nullptr)
                clientDepth->real = device.GetBackBufferDepthSurface();
            if (id == 10114)
                m_CompletionSemaphore.Signal();
            break;
        }
        case 10063:
        case 10064:
        {
            GfxSurfaceStoragePayload p = GfxStreamReadValue<GfxSurfaceStoragePayload>(stream);
            // Read before the surface is tested, so that leaving early on a null surface still
            // consumes the whole command.
            const RenderSurfaceBase description = GfxStreamReadValue<RenderSurfaceBase>(stream);
            auto* proxy = reinterpret_cast<ClientRenderSurface*>(static_cast<uintptr_t>(p.surface));
            RenderSurfaceBase* real = proxy != nullptr ? proxy->real : nullptr;
            if (real == nullptr)
                break;
            // The client's description as it was written, keeping the real
            // surface's own resolve link.
            RenderSurfaceBase* resolve = real->resolveSurface;
            *real = description;
            real->resolveSurface = resolve;
            int format = static_cast<int>(p.format);
            bool created = id == 10063 ? device.CreateColorSurfaceStorage(real, format) : device.CreateDepthSurfaceStorage(real, format);
            if (!created)
            {
                // The description was copied, so the client's record would not learn of the
                // failure from the real surface; both are marked.
                real->flags |= kSurfaceCreateNeverUsed;
                proxy->flags |= kSurfaceCreateNeverUsed;
            }
            break;
        }
        case 10180:
        {
            ComputeProgram** holder = GfxStreamReadAddr<ComputeProgram*>(stream);
            // The device is given the holder itself, not the program inside it, and the holder's
            // memory is returned only afterwards.
            device.DestroyComputeProgram(holder);
            if (holder != nullptr)
                ZERUZ_FREE(kMemClientProxy, holder);
            break;
        }
        case 10074:
        {
            RenderTargetSetup setup = GfxStreamReadValue<RenderTargetSetup>(stream);
            // No record means the back buffer; a real surface resolves into
            // the real surface of its record's resolve target.
            auto resolve = [](RenderSurfaceBase* record, RenderSurfaceBase* backBuffer) {
                auto* proxy = static_cast<ClientRenderSurface*>(record);
                if (proxy == nullptr)
                    return backBuffer;
                if (proxy->real != nullptr)
                    proxy->real->resolveSurface = ResolveSurface(proxy->resolveSurface);
                // A record without a real surface yields null, which is not the same as no record
                // at all: that case selected the back buffer above.
                return proxy->real;
            };
            // Brought into 0 to kMaxColorRenderTargets before it is used as an index bound;
            // entries beyond it keep the client's pointers.
            int colorCount = setup.colorCount < 0 ? 0 : setup.colorCount > kMaxColorRenderTargets ? kMaxColorRenderTargets : setup.colorCount;
            for (int i = 0; i < colorCount; ++i)
                setup.color[i] = resolve(setup.color[i], device.GetBackBufferColorSurface());
            setup.depth = resolve(setup.depth, device.GetBackBufferDepthSurface());
            device.SetRenderTargets(setup);
            break;
        }
        case 10037: ReadShaders(stream); break;
        case 10045:
        {
            uint32_t fence = GfxStreamReadValue<uint32_t>(stream);
            device.ReleaseGeometryJobFence(&fence);
            break;
        }
        case 10047:
        {
            GfxBatchedGeometryPayload p = GfxStreamReadValue<GfxBatchedGeometryPayload>(stream);
            // Copied out: the draws may span a wait for more data.
            std::vector<DrawBuffersRange> draws(p.count);
            if (p.count != 0)
                std::memcpy(draws.data(), GfxStreamRead(stream, p.count * sizeof(DrawBuffersRange), 4), p.count * sizeof(DrawBuffersRange));
            device.DrawBatchedDynamicGeometry(p.vertexChunk, p.stride, p.indexChunk, p.indexFormat, p.fence, draws.data(), int(p.count),
                                              p.declaration);
            break;
        }
        case 10048:
        {
            GfxGeometryJobsPayload p = GfxStreamReadValue<GfxGeometryJobsPayload>(stream);
            std::vector<GeometryJobTask> tasks(p.count);
            if (p.count != 0)
                std::memcpy(tasks.data(), GfxStreamRead(stream, p.count * sizeof(GeometryJobTask), 8), p.count * sizeof(GeometryJobTask));
            device.ScheduleGeometryJobs(p.function, tasks.data(), int(p.count));
            break;
        }
        case 10049:
        {
            GfxDynamicVBOJobsPayload p = GfxStreamReadValue<GfxDynamicVBOJobsPayload>(stream);
            ScheduleDynamicVBOGeometryJobsOrHandBack(device, p.fence, p.function, p.completion, p.setup, p.userData, p.jobs, int(p.count),
                                                     p.vertexChunk, p.indexChunk);
            PublishReadPosition(stream);
            break;
        }
        case 10041:
        {
            GfxConstantBuffersPayload p = GfxStreamReadValue<GfxConstantBuffersPayload>(stream);
            // The same check as for 10040; it keeps the size of the vector below from being taken
            // from an impossible count.
            if (!StreamArrayCountFits(stream, p.count))
            {
                ReportUnhandledCommand(static_cast<int>(id));
                break;
            }
            // Three arrays, copied out: a wait for the next releases the last.
            std::vector<uint64_t> columns(3 * p.count);
            // The columns are sizes, buffer keys and memory addresses. With a count of 2 they fill
            // entries 0 to 1, 2 to 3 and 4 to 5, which is how the loop below finds them.
            for (int c = 0; c < 3 && p.count != 0; ++c)
                std::memcpy(columns.data() + c * p.count, GfxStreamRead(stream, p.count * 8, 8), p.count * 8);
            // A fence id of 0 means there is nothing to wait for. Otherwise the wait has to be
            // over before the loop reads the memory blocks.
            if (p.fence.id != 0)
                if (GfxJobFenceWait wait = s_JobFenceWait.load(std::memory_order_acquire))
                    wait(p.fence);
            for (uint64_t i = 0; i < p.count; ++i)
            {
                void* memory = reinterpret_cast<void*>(static_cast<uintptr_t>(columns[2 * p.count + i]));
                device.UpdateConstantBuffer(columns[p.count + i], memory, static_cast<int>(columns[i]));
                // Each block belongs to this command from the moment it is written, so it is freed
                // here once the device has been given its contents.
                if (memory != nullptr)
                    ZERUZ_FREE(kMemTempJobAlloc, memory);
            }
            break;
        }
        case 10055:
            // Drops a reference that travelled with the stream. Because this happens in stream
            // order, commands written earlier could still use the data.
            if (SharedMeshData* data = GfxStreamReadAddr<SharedMeshData>(stream))
                data->Release();
            break;
        case 10056:
            if (SharedTextureData* data = GfxStreamReadAddr<SharedTextureData>(stream))
                data->Release();
            break;
        case 10057:
            if (ThreadSharedGeometry* data = GfxStreamReadAddr<ThreadSharedGeometry>(stream))
                data->Release();
            break;
        case 10082:
        {
            GfxUploadTexture2DPayload p = GfxStreamReadValue<GfxUploadTexture2DPayload>(stream);
            // The size is split into two 32-bit halves: a high half of 1 and a low half of 16 make
            // 4294967312 bytes.
            uint64_t size = p.sizeLow | (uint64_t(p.sizeHigh) << 32);
            const void* data = ReadDataBlock(stream, size, (p.uploadFlags & 1u) != 0);
            device.UploadTexture2D(TextureID(p.texture), static_cast<int>(p.dim), static_cast<const uint8_t*>(data), size, static_cast<int>(p.width),
                                   static_cast<int>(p.height), static_cast<int>(p.format), static_cast<int>(p.mipCount), p.uploadFlags);
            // Called for data passed by address too; there is no block to free then, but the read
            // position is still released.
            ReleaseDataBlock(stream);
            break;
        }
        case 10083:
        {
            GfxUploadSubData2DPayload p = GfxStreamReadValue<GfxUploadSubData2DPayload>(stream);
            uint64_t size = p.sizeLow | (uint64_t(p.sizeHigh) << 32);
            const void* data = ReadDataBlock(stream, size, false);
            device.UploadTextureSubData2D(TextureID(p.texture), static_cast<const uint8_t*>(data), size, static_cast<int>(p.mipLevel),
                                          static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.width), static_cast<int>(p.height),
                                          static_cast<int>(p.format));
            ReleaseDataBlock(stream);
            break;
        }
        case 10084:
        {
            GfxUploadCubePayload p = GfxStreamReadValue<GfxUploadCubePayload>(stream);
            const void* data = ReadDataBlock(stream, p.dataSize, (p.uploadFlags & 1u) != 0);
            device.UploadTextureCube(TextureID(p.texture), static_cast<const uint8_t*>(data), p.dataSize, static_cast<int>(p.faceDataSize),
                                     static_cast<int>(p.size), static_cast<int>(p.format), static_cast<int>(p.mipCount), p.uploadFlags);
            ReleaseDataBlock(stream);
            break;
        }
        case 10085:
        {
            GfxUpload3DPayload p = GfxStreamReadValue<GfxUpload3DPayload>(stream);
            const void* data = ReadDataBlock(stream, p.dataSize, (p.uploadFlags & 1u) != 0);
            device.UploadTexture3D(TextureID(p.texture), static_cast<const uint8_t*>(data), p.dataSize, static_cast<int>(p.width),
                                   static_cast<int>(p.height), static_cast<int>(p.depth), static_cast<int>(p.format), static_cast<int>(p.mipCount),
                                   p.uploadFlags);
            ReleaseDataBlock(stream);
            break;
        }
        case 10086:
        case 10087:
        {
            GfxUploadArrayPayload p = GfxStreamReadValue<GfxUploadArrayPayload>(stream);
            // The meaning of the values depends on the command: the flags are v[5] for 10086 and
            // v[4] for 10087, and the factor for the block size is v[2] in one and v[1] in the
            // other.
            const uint32_t* v = p.values;
            if (id == 10086)
            {
                const void* data = ReadDataBlock(stream, p.elementSize * v[2], (v[5] & 1u) != 0);
                device.UploadTexture2DArray(TextureID(p.texture), static_cast<const uint8_t*>(data), p.elementSize, static_cast<int>(v[0]),
                                            static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]), v[5]);
            }
            else
            {
                // Six faces for each cube: an elementSize of 1024 with 2 cubes is a block of 12288
                // bytes.
                const void* data = ReadDataBlock(stream, p.elementSize * v[1] * 6u, (v[4] & 1u) != 0);
                device.UploadTextureCubeArray(TextureID(p.texture), static_cast<const uint8_t*>(data), p.elementSize, static_cast<int>(v[0]),
                                              static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]), v[4]);
            }
            ReleaseDataBlock(stream);
            break;
        }
        case 10090:
        {
            GfxSparseTilePayload p = GfxStreamReadValue<GfxSparseTilePayload>(stream);
            const void* data = p.dataSize != 0 ? ReadDataBlock(stream, p.dataSize, false) : nullptr;
            device.UploadSparseTextureTile(TextureID(p.texture), static_cast<int>(p.tileX), static_cast<int>(p.tileY), static_cast<int>(p.mip),
                                           static_cast<const uint8_t*>(data), static_cast<int>(p.dataSize), static_cast<int>(p.dataStride));
            if (p.dataSize != 0)
                ReleaseDataBlock(stream);
            break;
        }
        case 10111:
        {
            GfxReadbackImagePayload p = GfxStreamReadValue<GfxReadbackImagePayload>(stream);
            // The image and the result flag are used in place in the writer's memory, so both must
            // stay valid until the completion signal below.
            bool ok = device.ReadbackImage(*reinterpret_cast<ImageReference*>(static_cast<uintptr_t>(p.image)), static_cast<int>(p.left),
                                           static_cast<int>(p.bottom), static_cast<int>(p.width), static_cast<int>(p.height), p.destX, p.destY);
            if (bool* result = reinterpret_cast<bool*>(static_cast<uintptr_t>(p.result)))
                *result = ok;
            m_CompletionSemaphore.Signal();
            break;
        }
        case 10112:
        {
            GfxReadbackTargetPayload p = GfxStreamReadValue<GfxReadbackTargetPayload>(stream);
            bool ok = device.ReadbackRenderTarget(ResolveSurface(reinterpret_cast<RenderSurfaceBase*>(static_cast<uintptr_t>(p.surface))),
                                                  *reinterpret_cast<ImageReference*>(static_cast<uintptr_t>(p.image)));
            if (bool* result = reinterpret_cast<bool*>(static_cast<uintptr_t>(p.result)))
                *result = ok;
            m_CompletionSemaphore.Signal();
            break;
        }
        case 10128: ReadBufferRanges(stream); break;
        case 10168:
        {
            GfxBuffer* buffer = GfxStreamReadAddr<GfxBuffer>(stream);
            uint64_t size = GfxStreamReadValue<uint64_t>(stream);
            uint64_t offset = GfxStreamReadValue<uint64_t>(stream);
            void* destination = GfxStreamReadAddr<void>(stream);
            // Writes straight into the caller's memory, which is ready to read once the signal has
            // been given.
            device.GetComputeBufferData(buffer, destination, size, offset);
            m_CompletionSemaphore.Signal();
            break;
        }
        case 10181:
        {
            GfxResolveComputePayload p = GfxStreamReadValue<GfxResolveComputePayload>(stream);
            device.ResolveComputeProgramResources(ResolveProxy(reinterpret_cast<ComputeProgram*>(static_cast<uintptr_t>(p.holder))),
                                                  static_cast<int>(static_cast<int64_t>(p.kernel)),
                                                  reinterpret_cast<void*>(static_cast<uintptr_t>(p.constantBuffers)),
                                                  reinterpret_cast<void*>(static_cast<uintptr_t>(p.uniforms)), p.alreadyResolved != 0);
            m_CompletionSemaphore.Signal();
            break;
        }
        case 10182:
        case 10183:
        {
            uint32_t count = GfxStreamReadValue<uint32_t>(stream);
            std::vector<ComputeConstantBufferHolder*> holders(count);
            for (uint32_t i = 0; i < count; ++i)
                holders[i] = GfxStreamReadAddr<ComputeConstantBufferHolder>(stream);
            std::vector<ConstantBufferHandle> buffers(count);
            if (id == 10182)
            {
                std::vector<uint32_t> sizes(count);
                // The sizes come from the holders, and the new handles go back into them, where
                // 10184 looks for them. A holder must not be null here, unlike in the branch that
                // destroys.
                for (uint32_t i = 0; i < count; ++i)
                    sizes[i] = holders[i]->size;
                device.CreateComputeConstantBuffers(static_cast<int>(count), sizes.data(), buffers.data());
                for (uint32_t i = 0; i < count; ++i)
                    holders[i]->buffer = buffers[i];
            }
            else
            {
                for (uint32_t i = 0; i < count; ++i)
                {
                    // The handle is taken out before the holder is freed. A null holder counts as
                    // handle 0, so the positions in the list stay as written.
                    buffers[i] = holders[i] != nullptr ? holders[i]->buffer : 0;
                    if (holders[i] != nullptr)
                        ZERUZ_FREE(kMemClientProxy, holders[i]);
                }
                device.DestroyComputeConstantBuffers(static_cast<int>(count), buffers.data());
            }
            break;
        }
        case 10186: ReadComputeResources(stream); break;
        case 10214:
        case 10215:
        {
            GPUFence* fence = GfxStreamReadAddr<GPUFence>(stream);
            int stage = static_cast<int>(GfxStreamReadValue<uint32_t>(stream));
            if (id == 10214)
                device.InsertGPUFence(fence, stage);
            else
                device.WaitOnGPUFence(fence, stage);
            // The writer's reference; the fence pool takes the record back.
            if (fence != nullptr)
                fence->Release();
            PublishReadPosition(stream);
            break;
        }
        case 10203:
            // The inner stream runs to its own end before the next outer command is read. This
            // case leaves endsLoop false, so the end of the inner stream does not end the outer
            // one.
            RunCommandStream(GfxStreamReadAddr<ThreadedStreamBuffer>(stream));
            break;
        case 10204:
            // Ends just the stream that contains it and signals nobody.
            endsLoop = true;
            break;
        case 10205:
            ServeGpuProgramRequests(m_GpuProgramRequests, device);
            break;
        case 10133:
        case 10134:
        case 10135:
            ThreadedDynamicVBO::RunCommand(id, device, stream);
            break;
        case 10136:
            ThreadedDisplayList::RunPlayCommand(*this, stream);
            break;
        default:
            // 10044 and 10202 come with the parts that write them.
            ReportUnhandledCommand(static_cast<int>(id));
            break;
    }
}

void SetGfxJobFenceWait(GfxJobFenceWait wait)
{
    // Passing null restores the default wait on the job queue. The release pairs with the acquire
    // in command 10041.
    s_JobFenceWait.store(wait != nullptr ? wait : &WaitForGfxJobFenceOnQueue, std::memory_order_release);
}

// Appends to the scratch buffer at the next multiple of 8 and moves used past it: with 13 used, 10
// bytes go to 16 and used becomes 26. Null bytes only reserve the space. Growing the buffer can
// move it, so callers keep offsets and not the returned address; used minus size is the start of
// the piece just added.
uint8_t* GfxDeviceWorker::CopyToScratch(size_t& used, const void* bytes, size_t size)
{
    size_t at = (used + 7) & ~size_t(7);
    if (m_Scratch.size() < at + size)
        m_Scratch.resize(at + size);
    if (bytes != nullptr && size != 0)
        std::memcpy(m_Scratch.data() + at, bytes, size);
    used = at + size;
    return m_Scratch.data() + at;
}

// Collects the parameter blocks of all stages in m_Scratch before the one call to the device. A
// stage without a program has no size and no block in the stream, so it must be skipped, not read
// as empty.
void GfxDeviceWorker::ReadShaders(ThreadedStreamBuffer& stream)
{
    struct Payload
    {
        uint64_t programs[kGfxShaderStageCount];
        uint64_t owners[kGfxShaderStageCount];
    };
    Payload p = GfxStreamReadValue<Payload>(stream);
    GpuProgram* programs[kGfxShaderStageCount];
    GfxShaderStageParameters parameters;
    size_t offsets[kGfxShaderStageCount] = {};
    size_t used = 0;
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        programs[stage] = reinterpret_cast<GpuProgram*>(static_cast<uintptr_t>(p.programs[stage]));
        parameters.owners[stage] = reinterpret_cast<const void*>(static_cast<uintptr_t>(p.owners[stage]));
        if (programs[stage] == nullptr)
            continue;
        uint32_t size = GfxStreamReadValue<uint32_t>(stream);
        parameters.sizes[stage] = size;
        // Every stage's block is copied out: the next block may make the
        // reader wait, and a waiting reader releases what it read.
        CopyToScratch(used, nullptr, size);
        // Computed after the space is reserved, as that step may have moved the buffer.
        uint8_t* block = m_Scratch.data() + (used - size);
        // A block too large for one piece is gathered directly in the scratch space; a smaller one
        // is copied from the stream.
        if (size > static_cast<uint32_t>(stream.GetLargestUnstreamedBlock()))
            stream.ReadStreamingData(block, size, 0, 4, kGfxCommandChunkSize);
        else if (size != 0)
            std::memcpy(block, GfxStreamRead(stream, size, 4), size);
        offsets[stage] = used - size;
    }
    // A second pass, because addresses taken during the first could be left behind by a later
    // resize. The offsets stay right whatever the buffer does.
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        if (programs[stage] != nullptr)
            parameters.blocks[stage] = m_Scratch.data() + offsets[stage];
    // For a device without this interface nothing is set, but the blocks have been consumed by now
    // and the stream stays in step.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        threadable->SetShadersThreadable(programs, &parameters);
    PublishReadPosition(stream);
}

// Handles two layouts chosen by bit 0 of the flags: the address of a finished range array, or one
// block with all pairs and bytes, from which the array is rebuilt here.
void GfxDeviceWorker::ReadBufferRanges(ThreadedStreamBuffer& stream)
{
    GfxBufferRangesPayload p = GfxStreamReadValue<GfxBufferRangesPayload>(stream);
    GfxBuffer* buffer = reinterpret_cast<GfxBuffer*>(static_cast<uintptr_t>(p.buffer));
    void* address = reinterpret_cast<void*>(static_cast<uintptr_t>(p.address));
    if ((p.flags & 1u) != 0)
    {
        // The length is 0 because an address is all that is read; the ranges are used in the
        // writer's memory, and no data block is involved.
        const void* ranges = ReadDataBlock(stream, 0, true);
        m_RealDevice->UpdateBufferRanges(buffer, static_cast<const GfxBufferRange*>(ranges), static_cast<int>(p.count), p.value, address, p.flags);
        return;
    }
    uint64_t total = GfxStreamReadValue<uint64_t>(stream);
    const uint8_t* block = static_cast<const uint8_t*>(ReadDataBlock(stream, total, false));
    // The pairs {offset, size} first, then every range's bytes in order.
    uint32_t count = p.count;
    GfxBufferRange onStack[124];
    // Up to 124 ranges need no allocation. A larger array is taken from the temporary heap and
    // freed after the call.
    GfxBufferRange* ranges = count <= 124 ? onStack : static_cast<GfxBufferRange*>(ZERUZ_MALLOC(kMemTempAlloc, count * sizeof(GfxBufferRange)));
    // The bytes begin behind the pairs of 8 bytes each. With 2 ranges of 12 and 20 bytes, the
    // sources start at 16 and 28 and the block ends at 48.
    uint64_t at = 8ull * count;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(&ranges[i].offset, block + 8ull * i, 4);
        std::memcpy(&ranges[i].size, block + 8ull * i + 4, 4);
        ranges[i].source = block + at;
        at += ranges[i].size;
    }
    m_RealDevice->UpdateBufferRanges(buffer, count != 0 ? ranges : nullptr, static_cast<int>(count), p.value, address, p.flags);
    if (ranges != onStack)
        ZERUZ_FREE(kMemTempAlloc, ranges);
    // Only after the update, since the sources of the ranges point into the block.
    ReleaseDataBlock(stream);
}

void GfxDeviceWorker::ReadComputeResources(ThreadedStreamBuffer& stream)
{
    // Four groups of parallel arrays, each behind its count; all copied out
    // before the call (see ReadShaders).
    size_t used = 0;
    // Fifteen of the slots get used: 0 to 3 for the textures, 4 and 5 for the samplers, 6 to 8 for
    // the buffers and 9 to 14 for the targets. The indices further down depend on this order.
    size_t offsets[16] = {};
    int next = 0;
    auto copy = [&](size_t size) {
        const void* bytes = size != 0 ? GfxStreamRead(stream, size, 4) : nullptr;
        CopyToScratch(used, bytes, size);
        offsets[next++] = used - size;
    };
    uint32_t counts[4];
    // The number of 4-byte columns at the start of each group; the last two groups have further
    // columns of other widths.
    const int columns[4] = {4, 2, 2, 3};
    for (int group = 0; group < 4; ++group)
    {
        uint32_t c = GfxStreamReadValue<uint32_t>(stream);
        counts[group] = c;
        for (int column = 0; column < columns[group]; ++column)
            copy(c * 4ull);
        if (group == 2)
            copy(c * 8ull);
        if (group == 3)
        {
            // One byte for each target. The next column still starts at a multiple of 8, as
            // CopyToScratch rounds up.
            copy(c);
            copy(c * 4ull);
            copy(c * 8ull);
        }
    }
    // These turn offsets into addresses and may be used only now that nothing more is added to the
    // scratch buffer. The same 8-byte rounding lets the pointer columns be read in place.
    auto words = [&](int index) { return reinterpret_cast<const uint32_t*>(m_Scratch.data() + offsets[index]); };
    auto objects = [&](int index) { return reinterpret_cast<GfxBuffer* const*>(m_Scratch.data() + offsets[index]); };
    GfxComputeResources r;
    r.textureCount = counts[0];
    for (int i = 0; i < 4; ++i)
        r.textures[i] = words(i);
    r.samplerCount = counts[1];
    r.samplers[0] = words(4);
    r.samplers[1] = words(5);
    r.bufferCount = counts[2];
    r.buffers[0] = words(6);
    r.buffers[1] = words(7);
    r.bufferObjects = objects(8);
    r.targetCount = counts[3];
    for (int i = 0; i < 3; ++i)
        r.targets[i] = words(9 + i);
    r.targetKinds = m_Scratch.data() + offsets[12];
    r.targetBufferIds = words(13);
    r.targetBuffers = objects(14);
    m_RealDevice->UpdateComputeResources(&r);
}
