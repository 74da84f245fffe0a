/*
 * Implements the device object that the main thread calls: a call updates a copy of the state kept
 * here, then is written as a command into a stream or passed straight to the real device.
 * m_Serializing picks the path; it is on while the render thread owns the device or a display list
 * records. Context 0 holds the render thread's stream and context 1 the growing stream of a list,
 * with m_CurrentContext naming the one in use. Surfaces, state objects, compute programs and
 * readbacks are given out as client records that stand for the real object. Construction,
 * AttachRealDevice and StartRenderThread must run in that order, and calls that need an answer at
 * once either block on the stream or borrow the device through AcquireThreadOwnership and
 * ReleaseThreadOwnership.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// While true, WaitForPreviousPresent returns at once: it neither syncs the graphics jobs nor takes
// the present semaphore.
bool g_DisplayHandlesPresentWait = false;
// May stay null; SetShadersMainThread then takes the stage flags from the program array alone.
GfxProgramStageQuery g_ProgramStageQuery = nullptr;
// Installed by a back end while another thread may record: both halves are
// read and written whole.
std::atomic<decltype(GfxProgramParameterPacking::layoutOf)> g_ProgramLayoutOf{nullptr};
std::atomic<decltype(GfxProgramParameterPacking::pack)> g_ProgramValuePacker{nullptr};

// The writer-wait callback has no user data; the client that installed it
// is the one whose main thread waits.
GfxDeviceClient* g_WaitingClient = nullptr;
// Start time of the wait in progress, kept from the callback that opens a wait to the one that
// closes it.
double g_WaitStart = 0.0;
// Seconds the main thread has waited for stream room. BeginFrameStats zeroes it while serializing,
// and EndFrameStats takes it off the main thread's frame time.
double g_WaitTotal = 0.0;

// Turns a descriptor into a map key from its raw bytes. The length is passed explicitly, so zero
// bytes inside do not cut the key short. Two descriptors share a key only if every byte is equal,
// padding included.
template<class Descriptor>
std::string DescriptorKey(const Descriptor& descriptor)
{
    return std::string(reinterpret_cast<const char*>(&descriptor), sizeof(Descriptor));
}

// Builds the client half of a surface, with `real` still unset. The memory is raw, zeroed and then
// constructed in place, so it has to be released through FreeClientSurface, which runs the
// destructor by hand and frees under the same label.
ClientRenderSurface* NewClientSurface(bool colorSurface)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemClientProxy, sizeof(ClientRenderSurface), 16);
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    ClientRenderSurface* record = new (memory) ClientRenderSurface();
    record->samples = 1;
    record->mipCount = 1;
    record->dim = 2;
    record->colorSurface = colorSurface ? 1 : 0;
    record->stateValue = 1;
    return record;
}

// Accepts null. The pointer is cast down without a check, so it must come from NewClientSurface.
// The real surface behind the record is not released here; DeallocRenderSurface does that first on
// its direct path.
void FreeClientSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    static_cast<ClientRenderSurface*>(surface)->~ClientRenderSurface();
    ZERUZ_FREE(kMemClientProxy, surface);
}

}

// The scaler holds the factors; these read and set them for the client.
void SetDynamicResolutionScale(float widthScale, float heightScale)
{
    DynamicResolutionScaler::Get().SetScales(widthScale, heightScale);
}
float GetDynamicResolutionWidthScale()
{
    return DynamicResolutionScaler::Get().GetWidthScale();
}
float GetDynamicResolutionHeightScale()
{
    return DynamicResolutionScaler::Get().GetHeightScale();
}
void SetGfxProgramStageQuery(GfxProgramStageQuery query)
{
    g_ProgramStageQuery = query;
}
// The packer is stored before the layout function, both with release order, and readers load them
// the other way round. A thread that sees the new layout function therefore also sees the packer
// that was stored with it.
void SetGfxProgramParameterPacking(const GfxProgramParameterPacking& packing)
{
    g_ProgramValuePacker.store(packing.pack, std::memory_order_release);
    g_ProgramLayoutOf.store(packing.layoutOf, std::memory_order_release);
}
GfxProgramParameterPacking GetGfxProgramParameterPacking()
{
    GfxProgramParameterPacking packing;
    // Loaded before the packer, in the reverse of the order in which they are stored, so the pair
    // read here never joins a new layout function to the packer it replaced.
    packing.layoutOf = g_ProgramLayoutOf.load(std::memory_order_acquire);
    packing.pack = g_ProgramValuePacker.load(std::memory_order_acquire);
    return packing;
}
void SetGfxDisplayHandlesPresentWait(bool handles)
{
    g_DisplayHandlesPresentWait = handles;
}
bool GetGfxDisplayHandlesPresentWait()
{
    return g_DisplayHandlesPresentWait;
}

// Ends a call that has no command: the name is logged and the call has no other effect.
void GfxDeviceClientGenerated::ReportUnrecorded(const char* name)
{
    ErrorStringMsg("%s: the recording client has no command for it", name);
}

GfxRecordingContext::GfxRecordingContext()
{
    // The label is set before anything is pushed, so the patch lists allocate under it from their
    // first element.
    for (auto& p : patches)
        p.set_memory_label(kMemDynamicArray);
}

// Readies the context for its next recording. PopRecordingContext calls it after the display list
// has been built from the stream and patches, since both are emptied here.
void GfxRecordingContext::Reset()
{
    for (auto& p : patches)
        p.clear();
    for (auto& t : valueTotals)
        t = 0;
    notCacheable = false;
    shadersSet = false;
    std::memset(stageFlags, 0, sizeof(stageFlags));
    globalStencilBits = 0;
    // A growable stream is rewound. A threaded stream is left as it is, because the worker may
    // still be reading from it, and context 0 has no stream at all in non-threaded mode.
    if (stream != nullptr && stream->GetMode() == ThreadedStreamBuffer::kModeGrowable)
        stream->ResetWriteData();
}

// ---------------------------------------------------------------------------
// Construction, attach, threads

GfxDeviceClient::GfxDeviceClient(int threadingMode, bool noWorkerWait, uint32_t streamCapacity, GfxDeviceWorker* worker)
    : GfxDeviceClientGenerated(kMemGfxDevice), m_NoWorkerWait(noWorkerWait)
{
    // In non-threaded mode serializing starts off, so calls reach the real device directly.
    // PushRecordingContext can still switch it on while a list records.
    m_Threaded = threadingMode != kGfxThreadingModeNonThreaded;
    m_Serializing = m_Threaded;
    // Without a render thread, context 0 keeps a null stream and writer, which is why code that
    // uses its writer first checks m_Threaded or the pointer. Context 1 gets both in either mode,
    // since lists can be recorded without a render thread.
    if (m_Threaded)
    {
        m_Contexts[0].stream = ZERUZ_NEW(ThreadedStreamBuffer, kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, streamCapacity, kMemGfxThread);
        m_Contexts[0].writer = ZERUZ_NEW(GfxCommandWriter, kMemGfxThread, *m_Contexts[0].stream);
    }
    m_Contexts[1].stream = ZERUZ_NEW(ThreadedStreamBuffer, kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0u, kMemGfxThread);
    m_Contexts[1].writer = ZERUZ_NEW(GfxCommandWriter, kMemGfxThread, *m_Contexts[1].stream);
    m_CurrentContext = &m_Contexts[0];
    // A worker passed in by the caller is not owned, so the destructor leaves it alone. The same
    // flag is handed to the worker together with the real device in AttachRealDevice.
    m_OwnsWorker = worker == nullptr && !noWorkerWait;
    m_Worker = worker != nullptr ? worker : ZERUZ_NEW(GfxDeviceWorker, kMemGfxThread, m_Contexts[0].stream);
    if (m_Contexts[0].writer != nullptr)
    {
        // The semaphore belongs to the worker, so the worker has to exist before the writer can be
        // given it.
        m_Contexts[0].writer->SetCompletionSemaphore(m_Worker->GetCompletionSemaphore());
        if (!noWorkerWait)
        {
            // The wait counters are shared by the whole process. A client constructed later with
            // worker waits takes them over from an earlier one and restarts the total at zero.
            g_WaitingClient = this;
            g_WaitTotal = 0.0;
            m_Contexts[0].stream->SetWriterWaitNotification(&GfxDeviceClient::WriterWaitCallback);
        }
    }
    // The back buffer records exist from construction on, so their addresses stay the same for the
    // client's lifetime. Their `real` pointers are filled by AttachRealDevice and refreshed
    // whenever the back buffer changes.
    m_ClientBackBufferColor = NewClientSurface(true);
    m_ClientBackBufferDepth = NewClientSurface(false);
    // IsActiveRenderTargetBackBuffer and the size check in SetRenderTargets look at this flag, so
    // both records must carry it from the start.
    m_ClientBackBufferColor->backBuffer = 1;
    m_ClientBackBufferDepth->backBuffer = 1;
    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_InverseViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_ThreadedVBO = new ThreadedDynamicVBO(*this);
    SetDynamicVBO(m_ThreadedVBO);
}

// Runs after construction and before StartRenderThread, while this thread may still call the real
// device. Most other methods dereference m_RealDevice without a check and depend on this having
// run.
void GfxDeviceClient::AttachRealDevice(GfxDevice* real)
{
    m_Worker->SetRealDevice(real, m_OwnsWorker);
    m_RealDevice = real;
    // A device that keeps its own projection upright (GLES renders into
    // textures in their own origin) ignores the invert flag; the mirror must
    // ignore it too, or matrices read on this thread come out flipped.
    const bool wasInverted = real->GetInvertProjectionMatrix();
    // Finds out by trial whether the device follows the flag: flip it, read it back, restore it. A
    // device that follows it goes from false to true and the comparison gives true; one that
    // ignores it still reads false and gives false.
    real->SetInvertProjectionMatrix(!wasInverted);
    m_RealFollowsInvert = real->GetInvertProjectionMatrix() != wasInverted;
    real->SetInvertProjectionMatrix(wasInverted);
    // Copied now so that later questions about renderer, buffered frames and depth format can be
    // answered without asking a device the render thread owns.
    SetRendererKind(real->GetRenderer(), real->GetMaxBufferedFrames(), real->GetDefaultDepthResolveFormat());
    m_GraphicsJobsMode = real->GetGraphicsJobsMode();
    m_ClientBackBufferColor->real = real->GetBackBufferColorSurface();
    m_ClientBackBufferDepth->real = real->GetBackBufferDepthSurface();
    if (GetGraphicsCaps().shareDefaultVertexBuffers)
    {
        // Both streams' default buffers are fetched while the device can still be called from
        // here. A null answer leaves the client's own entry unchanged.
        for (int stream = 0; stream < 2; ++stream)
        {
            uint32_t stride = 0;
            if (GfxBuffer* buffer = real->GetDefaultVertexBuffer(stream, 1, &stride))
                m_DefaultVertexBuffers[stream] = buffer;
        }
    }
    SetRealGfxDevice(real);
}

// In non-threaded mode no thread is started and the ownership calls return at once, so the hook
// below simply runs on the calling thread.
void GfxDeviceClient::StartRenderThread()
{
    if (m_Threaded)
        m_Worker->StartGfxDeviceWorkerThread();
    // Threaded, this pair returns once the render thread owns the device.
    AcquireThreadOwnership();
    // The cast gives null for a real device without the threadable interface, and the hook is then
    // skipped. It runs between acquire and release because it touches the real device from this
    // thread.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        threadable->ThreadableDeviceHook();
    ReleaseThreadOwnership();
}

// With m_NoWorkerWait set this returns at once, so AcquireThreadOwnership and
// ReleaseThreadOwnership then go on without waiting for the worker.
void GfxDeviceClient::WaitForWorker()
{
    if (!m_NoWorkerWait)
        m_Worker->WaitForCompletion();
}

// Stops the render thread and turns this client into a direct one for the rest of its life. It
// does nothing when there is no render thread, no real device, or when the client was made not to
// wait for its worker.
void GfxDeviceClient::DetachRenderThread()
{
    if (!m_Threaded || m_RealDevice == nullptr || m_NoWorkerWait)
        return;
    GfxCommandWriter& writer = *m_Contexts[0].writer;
    // Everything goes through context 0, the stream the worker reads, even if a list is being
    // recorded. The end mark is written before StopThread so that commands already in the stream
    // come ahead of it.
    writer.AcquireThreadOwnership();
    writer.EndOfStream();
    m_Worker->StopThread();
    // Taken over after the thread has stopped, so two threads never hold the device together. The
    // stored thread id changes with it, which makes IsRealGfxDeviceThread answer for this thread
    // from now on.
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    SetRealGfxDevice(m_RealDevice);
    m_Threaded = false;
    // A list that is still open goes on recording; everything else goes direct. The ownership
    // count is dropped too, and a ReleaseThreadOwnership still to come returns early because
    // m_Threaded is now false.
    m_Serializing = m_Recording;
    m_OwnershipDepth = 0;
}

// Teardown goes from users to what they use: device buffers, then the worker thread, then streams,
// worker and client records.
GfxDeviceClient::~GfxDeviceClient()
{
    // The default vertex streams and quad index buffers this device made on
    // the real device go with it, while the worker still runs the deletes.
    if (m_RealDevice != nullptr)
    {
        ReleaseDefaultVertexBuffers();
        ReleaseQuadIndexBuffers();
    }
    if (m_Threaded && m_RealDevice != nullptr && !m_NoWorkerWait)
    {
        // The worker reads context 0's stream, so it has to stop before the loop below deletes
        // that stream.
        m_Contexts[0].writer->EndOfStream();
        m_Worker->StopThread();
    }
    // Cleared if it names this client, so that a later wait callback finds null instead of a
    // destroyed object.
    if (g_WaitingClient == this)
        g_WaitingClient = nullptr;
    for (GfxRecordingContext& c : m_Contexts)
    {
        // The writer was built on a reference to its stream, so it goes first. Deleting the null
        // pair of context 0 in non-threaded mode relies on the macro accepting null, as a plain
        // delete does.
        ZERUZ_DELETE(c.writer, kMemGfxThread);
        ZERUZ_DELETE(c.stream, kMemGfxThread);
        c.writer = nullptr;
        c.stream = nullptr;
    }
    if (m_OwnsWorker)
        ZERUZ_DELETE(m_Worker, kMemGfxThread);
    m_Worker = nullptr;
    // The caches hold void pointers, so each loop must cast to the type that FindOrCreateState put
    // into that slot: 0 blend, 1 depth, 2 stencil, 3 raster. A wrong cast would run the wrong
    // destructor.
    for (auto& entry : m_StateCaches[0])
        ZERUZ_DELETE(static_cast<ClientBlendState*>(entry.second), kMemGfxDevice);
    for (auto& entry : m_StateCaches[1])
        ZERUZ_DELETE(static_cast<ClientDepthState*>(entry.second), kMemGfxDevice);
    for (auto& entry : m_StateCaches[2])
        ZERUZ_DELETE(static_cast<ClientStencilState*>(entry.second), kMemGfxDevice);
    for (auto& entry : m_StateCaches[3])
        ZERUZ_DELETE(static_cast<ClientRasterState*>(entry.second), kMemGfxDevice);
    for (auto& c : m_StateCaches)
        c.clear();
    // Frees staging memory left by a BeginBufferWrite that had no matching EndBufferWrite.
    for (auto& entry : m_Staging)
    {
        if (entry.second.memory != nullptr)
            ZERUZ_FREE(kMemGfxThread, entry.second.memory);
    }
    // Freed near the end because queued commands carry pointers to these two records, so the
    // worker must be done with the stream first.
    FreeClientSurface(m_ClientBackBufferColor);
    FreeClientSurface(m_ClientBackBufferDepth);
}

void GfxDeviceClient::WriterWaitCallback(bool waiting)
{
    if (g_WaitingClient == nullptr)
        return;
    double now = GetTimeSinceStartup();
    if (waiting)
        g_WaitStart = now;
    else
        g_WaitTotal += now - g_WaitStart;
}

// Reads the shared total, not one kept per client, so the figure belongs to the client that last
// registered for wait notification.
double GfxDeviceClient::GetMainThreadWaitSeconds() const
{
    return g_WaitTotal;
}

// ---------------------------------------------------------------------------
// Mirrored state

void GfxDeviceClient::InvalidateState()
{
    // The mirror is reset before the call is passed on. The four matrices go back to identity
    // here, the same values the constructor gave them.
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_InverseViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    if (m_Serializing)
        GetWriter().InvalidateState();
    else
        m_RealDevice->InvalidateState();
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    GfxDevice::SetMaxBufferedFrames(frames);
    if (m_Serializing)
        GetWriter().SetMaxBufferedFrames(frames);
    else
        m_RealDevice->SetMaxBufferedFrames(frames);
}

// On a device that ignores the flag the request is turned into false. The mirror already holds
// false there, so the next test returns and no command goes out.
void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (!m_RealFollowsInvert)
        enable = false;
    // Repeated values are dropped, which saves a command; the mirror and the device therefore have
    // to agree, or a needed change would be skipped.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_Serializing)
        GetWriter().SetInvertProjectionMatrix(enable);
    else
        m_RealDevice->SetInvertProjectionMatrix(enable);
}

void GfxDeviceClient::SetStereoActiveEyes(int eyeMask)
{
    if (eyeMask == m_StereoActiveEyes)
        return;
    GfxDevice::SetStereoActiveEyes(eyeMask);
    if (m_Serializing)
        GetWriter().SetStereoActiveEyes(eyeMask);
    else
        m_RealDevice->SetStereoActiveEyes(eyeMask);
}

// No command is sent: the bits are kept in the client and in the current context. A list's context
// starts from 0, so it ends up holding just what was set while it recorded.
void GfxDeviceClient::SetGlobalStencilBits(int bits)
{
    m_GlobalStencilBits = bits;
    m_CurrentContext->globalStencilBits = bits;
}

// The usual shape of a state setter here: the mirror is written first, so a getter can answer on
// this thread at once, and then the change is queued or passed on.
void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (m_Serializing)
        GetWriter().SetSRGBWrite(enable);
    else
        m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (m_Serializing)
        GetWriter().SetUserBackfaceMode(enable);
    else
        m_RealDevice->SetUserBackfaceMode(enable);
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    if (m_Serializing)
        GetWriter().SetForceCullMode(cullMode);
    else
        m_RealDevice->SetForceCullMode(cullMode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (m_Serializing)
        GetWriter().SetWireframe(wire);
    else
        m_RealDevice->SetWireframe(wire);
}

// Inside another mirror update, when m_MirrorDepth is not 0, just the mirror changes. The outer
// call sends the one command that covers both.
void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (m_MirrorDepth != 0)
        return;
    if (m_Serializing)
        GetWriter().SetWorldMatrix(matrix);
    else
        m_RealDevice->SetWorldMatrix(matrix);
}

// The depth is raised around the base version so that any overridden setter it calls updates the
// mirror without sending. Traced: depth goes 0 to 1, a nested SetWorldMatrix returns before
// sending, depth returns to 0, and a single SetViewMatrix goes out.
void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    ++m_MirrorDepth;
    GfxDevice::SetViewMatrix(matrix);
    --m_MirrorDepth;
    if (m_MirrorDepth != 0)
        return;
    if (m_Serializing)
        GetWriter().SetViewMatrix(matrix);
    else
        m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // The mirror's device projection is computed here: the real device is
    // the render thread's.
    m_BuiltinValues.changed = 1;
    // Two matrices are kept: this one is converted for the device's texture origin and the invert
    // flag, while m_ProjectionMatrix below keeps exactly what the caller passed. The command also
    // carries the caller's matrix, so the conversion is not applied twice.
    m_DeviceProjectionMatrix = matrix;
    GfxDevice::CalculateDeviceProjectionMatrix(m_DeviceProjectionMatrix, GetGraphicsCaps().usesOpenGLTextureCoords, m_InvertProjectionMatrix);
    m_ProjectionMatrix = matrix;
    // Added with OR so that changes already noted and not yet consumed stay marked.
    m_TransformChangeFlags |= 2;
    // A plain projection applies to both eyes. SetStereoMatrix can give each eye its own
    // afterwards.
    if (m_StereoEnabled)
    {
        m_Stereo.SetStereoMatrix(0, kStereoKindProjection, matrix);
        m_Stereo.SetStereoMatrix(1, kStereoKindProjection, matrix);
    }
    if (m_MirrorDepth != 0)
        return;
    if (m_Serializing)
        GetWriter().SetProjectionMatrix(matrix);
    else
        m_RealDevice->SetProjectionMatrix(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (m_MirrorDepth != 0)
        return;
    if (m_Serializing)
        GetWriter().UpdateViewProjectionMatrix();
    else
        m_RealDevice->UpdateViewProjectionMatrix();
}

Matrix4x4f GfxDeviceClient::GetStereoMatrix(int eye)
{
    Matrix4x4f result = GfxDevice::GetStereoMatrix(eye);
    if (m_Serializing)
        GetWriter().GetStereoMatrix(eye);
    else
        m_RealDevice->GetStereoMatrix(eye);
    return result;
}

void GfxDeviceClient::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (m_MirrorDepth != 0)
        return;
    if (m_Serializing)
        GetWriter().SetStereoMatrix(eye, kind, matrix);
    else
        m_RealDevice->SetStereoMatrix(eye, kind, matrix);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Serializing)
        GetWriter().SetViewport(rect);
    else
        m_RealDevice->SetViewport(rect);
}

// Setting a rectangle also counts as switching scissoring on; there is no separate call for that
// here.
void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    if (m_Serializing)
        GetWriter().SetScissorRect(rect);
    else
        m_RealDevice->SetScissorRect(rect);
}

// The mirror clears the flag and keeps the last rectangle.
void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = false;
    if (m_Serializing)
        GetWriter().DisableScissor();
    else
        m_RealDevice->DisableScissor();
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (m_Serializing)
        GetWriter().SetGlobalDepthBias(bias, slopeBias);
    else
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetSinglePassStereoMode(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    GfxDevice::SetSinglePassStereoMode(mode);
    if (m_Serializing)
        GetWriter().SetSinglePassStereoMode(mode);
    else
        m_RealDevice->SetSinglePassStereoMode(mode);
}

// Copies the mirror alone: nothing is sent to the real device from here. Copying from itself is
// skipped, since the lines after the base call would otherwise wipe its own targets.
void GfxDeviceClient::CopyStateFrom(GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // The targets are emptied after the base copy. This class casts its target surfaces to
    // ClientRenderSurface, and those of another device need not be such records. With no colour
    // and no depth set, MirrorBackBufferWhenUntargeted can fill in the back buffer.
    m_ActiveColorCount = 0;
    m_ActiveDepth = nullptr;
    for (auto& c : m_ActiveColors)
        c = nullptr;
    m_SRGBWrite = other.GetSRGBWrite();
}

// ---------------------------------------------------------------------------
// State objects

template<class Record, class Descriptor>
Record* GfxDeviceClient::FindOrCreateState(std::map<std::string, void*>& cache, const Descriptor& descriptor, uint32_t createCommand)
{
    // Equal descriptors get the same record, so each distinct state is created once and the
    // pointer can serve as its identity. Records live in the cache until the client is destroyed;
    // callers do not free them.
    std::string key = DescriptorKey(descriptor);
    auto found = cache.find(key);
    if (found != cache.end())
        return static_cast<Record*>(found->second);
    Record* record = ZERUZ_NEW(Record, kMemGfxDevice);
    record->descriptor = descriptor;
    // The key is moved into the map and must not be used after this line.
    cache.emplace(std::move(key), record);
    if (m_Serializing)
    {
        // The command carries the record itself. The caller thus gets a handle it can bind right
        // away, without waiting for the real state to be made.
        GfxCommandWriter& writer = GetWriter();
        switch (createCommand)
        {
            case 10008: writer.CreateBlendState(record); break;
            case 10009: writer.CreateDepthState(record); break;
            case 10010: writer.CreateStencilState(record); break;
            // Raster states, created with 10011, take this branch. A further state type needs its
            // own case, or its record would be sent as a raster state.
            default: writer.CreateRasterState(record); break;
        }
        // Published at once, not left for a later command to push out.
        writer.Publish();
    }
    else if constexpr (std::is_same_v<Record, ClientBlendState>)
        record->real = m_RealDevice->CreateBlendState(descriptor);
    else if constexpr (std::is_same_v<Record, ClientDepthState>)
        record->real = m_RealDevice->CreateDepthState(descriptor);
    else if constexpr (std::is_same_v<Record, ClientStencilState>)
        record->real = m_RealDevice->CreateStencilState(descriptor);
    else
        record->real = m_RealDevice->CreateRasterState(descriptor);
    return record;
}

// The returned pointer is really a ClientBlendState. The setter casts it back, so it must not be
// given to the real device as it is. The other three state types work the same way.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return reinterpret_cast<DeviceBlendState*>(FindOrCreateState<ClientBlendState>(m_StateCaches[0], state, 10008));
}
DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<DeviceDepthState*>(FindOrCreateState<ClientDepthState>(m_StateCaches[1], state, 10009));
}
DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<DeviceStencilState*>(FindOrCreateState<ClientStencilState>(m_StateCaches[2], state, 10010));
}
DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<DeviceRasterState*>(FindOrCreateState<ClientRasterState>(m_StateCaches[3], state, 10011));
}

// The stream gets the client record, since the real state may not exist yet when the command is
// written. The direct path unwraps it, and null stays null instead of being dereferenced.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (m_Serializing)
        GetWriter().SetBlendState(state);
    else
        m_RealDevice->SetBlendState(state != nullptr ? reinterpret_cast<const ClientBlendState*>(state)->real : nullptr);
}
void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (m_Serializing)
        GetWriter().SetRasterState(state);
    else
        m_RealDevice->SetRasterState(state != nullptr ? reinterpret_cast<const ClientRasterState*>(state)->real : nullptr);
}
void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (m_Serializing)
        GetWriter().SetDepthState(state);
    else
        m_RealDevice->SetDepthState(state != nullptr ? reinterpret_cast<const ClientDepthState*>(state)->real : nullptr);
}
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (m_Serializing)
        GetWriter().SetStencilState(state, stencilRef);
    else
        m_RealDevice->SetStencilState(state != nullptr ? reinterpret_cast<const ClientStencilState*>(state)->real : nullptr, stencilRef);
}

// ---------------------------------------------------------------------------
// Shaders and constants

void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    if (m_Serializing)
        GetWriter().ApplyShaderProperties(properties);
    else
        m_RealDevice->ApplyShaderProperties(properties);
}

void GfxDeviceClient::ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_Serializing)
        GetWriter().ApplyShaderPropertiesCopied(&properties);  // takes the render thread's reference
    else
        m_RealDevice->ApplyShaderPropertiesCopied(properties);
}

// Creates the program on the thread that owns the device and blocks until it is there. The request
// holds the arguments, and the command in the stream merely tells the render thread to take one.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const void* code, size_t codeSize, const GpuProgramParameters* params)
{
    // Goes direct when there is no render thread, or when the caller already is the device thread:
    // waiting on the semaphore there would mean waiting for itself.
    if (!m_Threaded || IsRealGfxDeviceThread() || m_Contexts[0].writer == nullptr)
        return m_RealDevice->CreateGpuProgram(programType, code, codeSize, params);
    GpuProgram* result = nullptr;
    GpuProgramRequest* request = ZERUZ_NEW(GpuProgramRequest, kMemTempJobAlloc);
    request->programType = programType;
    // The code bytes are copied into the request. The parameters and the result stay pointers to
    // the caller's data, which is valid because this function does not return before the signal.
    if (code != nullptr && codeSize != 0)
        request->source.assign(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + codeSize);
    request->parameters = params;
    request->result = &result;
    // Queued before the command is written. The command has no arguments, so a render thread that
    // reached it first would find no request to serve.
    m_Worker->QueueGpuProgramRequest(request);
    // Always the render thread's stream, also while a list records.
    m_Contexts[0].writer->CreateGpuProgram();
    // After the signal the render thread is finished with the request, so it can be deleted, and
    // `result` holds the answer.
    request->done.WaitForSignal();
    ZERUZ_DELETE(request, kMemTempJobAlloc);
    return result;
}

namespace
{
// The values of one SetShadersMainThread, stage by stage, in buffers kept
// per thread between calls.
struct ClientStageValues
{
    // Owners, sizes and block pointers per stage. The block pointers point into `blocks` below, so
    // they are good until the next packing on this thread.
    GfxShaderStageParameters parameters;
    dynamic_array<uint8_t> blocks[kGfxShaderStageCount];
    ParameterPatchList patches[kGfxShaderStageCount];
    // True while a list records; the writer's fill callback then also notes where the changeable
    // values lie.
    bool withPatches = false;
    GfxDeviceClient* client = nullptr;
};

// Packs the material and global values for each stage and returns them. The result is a
// thread-local object, so the next call on the same thread overwrites it and the reference must be
// used before then. A null program array counts as all stages empty.
ClientStageValues& PackClientStageValues(GpuProgram* const* programs, const ShaderPropertySheet* material,
                                         const ShaderPropertySheet* global, bool withPatches)
{
    thread_local ClientStageValues values;
    values.parameters = GfxShaderStageParameters();
    values.withPatches = withPatches;
    values.client = nullptr;
    GfxProgramParameterPacking packing;
    // Loaded in the reverse of the order in which the setter stores them, so a new layout function
    // comes with its packer.
    packing.layoutOf = g_ProgramLayoutOf.load(std::memory_order_acquire);
    packing.pack = g_ProgramValuePacker.load(std::memory_order_acquire);
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        values.blocks[stage].clear();
        ParameterPatchList& patches = values.patches[stage];
        // The lists live on from the last call, so they are emptied even for a stage without a
        // program; otherwise its old patches would be added to the next list.
        patches.floats.clear();
        patches.vectors.clear();
        patches.matrices.clear();
        patches.textures.clear();
        patches.buffers.clear();
        const GpuProgram* program = programs != nullptr ? programs[stage] : nullptr;
        const void* layout = program != nullptr && packing.layoutOf != nullptr ? packing.layoutOf(program) : nullptr;
        // A stage with no program, no layout or no packer keeps a null owner and size 0, and the
        // loop at the end gives it no block pointer.
        if (layout == nullptr || packing.pack == nullptr)
            continue;
        // Patch positions are collected just for a recording. Elsewhere the packer gets null and
        // the values go in as they are.
        packing.pack(layout, material, global, values.blocks[stage], withPatches ? &patches : nullptr);
        values.parameters.owners[stage] = layout;
        values.parameters.sizes[stage] = static_cast<uint32_t>(values.blocks[stage].size());
    }
    // The buffers are final now: the blocks are pointed at last.
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        if (values.parameters.owners[stage] != nullptr)
            values.parameters.blocks[stage] = values.blocks[stage].data();
    return values;
}

// Writes a stage's values into the stream and, while a list records, notes
// where the values that can change between plays lie.
void FillClientStageValues(int stage, uint8_t* bytes, uint32_t size, void* user)
{
    // The writer calls this with room for the stage's values in `bytes`; `user` is the
    // ClientStageValues that SetShadersMainThread passed along.
    ClientStageValues& values = *static_cast<ClientStageValues*>(user);
    if (size != 0)
        std::memcpy(bytes, values.parameters.blocks[stage], size);
    if (!values.withPatches || values.client == nullptr)
        return;
    ThreadedStreamBuffer& stream = *values.client->GetCurrentContext().stream;
    // Example: with a largest block of 1024 bytes, a stage of 1500 bytes marks the recording as
    // not cacheable, so PopRecordingContext plays the list once and does not hand it out.
    if (size > static_cast<uint32_t>(stream.GetLargestUnstreamedBlock()))
    {
        // Copied in chunks, not in place: the list cannot patch it.
        values.client->GetCurrentContext().notCacheable = true;
        return;
    }
    // The write position already lies past this stage's block, so its start is found by stepping
    // back over the rounded size. With the position at 96 and a size of 10, which rounds to 12,
    // the block starts at 84.
    values.client->AddParameterPatches(values.patches[stage], stream.GetWritePosition() - GfxStreamRoundUp4(size));
}
}  // namespace

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps,
                                           const ShaderPropertySheet* globalProps)
{
    // Notes the active stages in the current context, packs the values on this thread, and then
    // either writes them into the stream or hands them to the real device.
    GfxRecordingContext& context = *m_CurrentContext;
    context.shadersSet = true;
    // A null array clears all six flags, so IsShaderActive then answers false for each stage.
    for (int stage = 0; stage < 6; ++stage)
        context.stageFlags[stage] = programs != nullptr && programs[stage] != nullptr ? 1 : 0;
    if (programs != nullptr && g_ProgramStageQuery != nullptr)
    {
        for (int stage = 0; stage < 6; ++stage)
        {
            // A program for which the query answers 6 marks stages 1 and 2 as active as well, even
            // when their own slots in the array are empty.
            if (programs[stage] != nullptr && g_ProgramStageQuery(programs[stage]) == 6)
                context.stageFlags[1] = context.stageFlags[2] = 1;
        }
    }
    ClientStageValues& values = PackClientStageValues(programs, localProps, globalProps, m_Serializing && m_Recording);
    if (m_Serializing)
    {
        // A local array of fixed size stands in for a null argument. When the argument is not
        // null, the copy reads kGfxShaderStageCount pointers, so the caller's array must be that
        // long.
        GpuProgram* stagePrograms[kGfxShaderStageCount] = {};
        if (programs != nullptr)
            std::memcpy(stagePrograms, programs, sizeof(stagePrograms));
        // Set before the write, because the fill callback reaches the current stream through this
        // pointer and adds no patches while it is null.
        values.client = this;
        GetWriter().SetShadersMainThread(stagePrograms, values.parameters.owners, values.parameters.sizes,
                                         &FillClientStageValues, &values);
        return;
    }
    // A threadable device takes the values packed above. Any other device gets the property sheets
    // and works out the values itself.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        threadable->SetShadersThreadable(programs, &values.parameters);
    else
        m_RealDevice->SetShadersMainThread(programs, localProps, globalProps);
}

// Reads the current context, so the answer inside a recording is the list's own.
// PushRecordingContext copies the flags in, which keeps it correct before the list sets any
// shader. A type outside 0 to 5 gives false.
bool GfxDeviceClient::IsShaderActive(int shaderType)
{
    return shaderType >= 0 && shaderType < 6 && m_CurrentContext->stageFlags[shaderType] != 0;
}

void GfxDeviceClient::UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size)
{
    if (m_Serializing)
        GetWriter().UpdateConstantBuffer(key, data, size);
    else
        m_RealDevice->UpdateConstantBuffer(key, data, size);
}

// Hands the caller blocks to fill. UpdateConstantBuffers takes them back and passes on or frees
// them, so each allocation here should be followed by that call.
void GfxDeviceClient::AllocateConstantBufferStorage(void** memoryOut, const ConstantBufferHandle* keys, const int* sizes, int count)
{
    if (!m_Serializing)
    {
        m_RealDevice->AllocateConstantBufferStorage(memoryOut, keys, sizes, count);
        return;
    }
    // The render thread frees these blocks after the upload, under the same label.
    GfxUnused(keys);
    // A size of zero or less still gets one byte, so each entry is an allocation of its own that
    // can be freed like the others.
    for (int i = 0; i < count; ++i)
        memoryOut[i] = ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, static_cast<size_t>(sizes[i] > 0 ? sizes[i] : 1), 16);
}

void GfxDeviceClient::UpdateConstantBuffers(JobFence fence, void** memory, const ConstantBufferHandle* keys, const int* sizes, int count)
{
    if (!m_Serializing)
    {
        m_RealDevice->UpdateConstantBuffers(fence, memory, keys, sizes, count);
        return;
    }
    if (m_Recording)
    {
        // A display list replays its commands: each block travels as its own
        // update, copied into the list, and is freed here.
        JobWaitHandle job = GetGfxJobFenceHandle(fence);
        // The job fills these blocks, so it must finish before they are copied into the list.
        // Without a job or a job queue there is nothing to wait for.
        if (!job.IsNull() && JobQueueExists())
            WaitForJobAndClear(job);
        for (int i = 0; i < count; ++i)
        {
            GetWriter().UpdateConstantBuffer(keys[i], memory[i], sizes[i]);
            // Can be freed straight after the update because the command has copied the bytes. The
            // null tells the caller that the block is no longer its own.
            ZERUZ_FREE(kMemTempJobAlloc, memory[i]);
            memory[i] = nullptr;
        }
        return;
    }
    // The render thread waits for the job that fills the blocks, so the main
    // thread goes on recording while the job runs.
    GetWriter().UpdateConstantBuffers(fence, memory, keys, sizes, count);
    // The blocks now belong to the render thread, and the job may still be writing them. The
    // caller's pointers are cleared so that it neither frees nor reuses them.
    for (int i = 0; i < count; ++i)
        memory[i] = nullptr;
}

// ---------------------------------------------------------------------------
// Buffers

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    // Called on the real device from this thread even while the render thread runs, so a back
    // end's CreateBuffer has to allow that. The caller gets the real buffer, not a client record.
    GfxBuffer* buffer = m_RealDevice->CreateBuffer(desc);
    if (buffer != nullptr)
        m_Staging[buffer] = BufferStaging();
    return buffer;
}

void GfxDeviceClient::InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    if (!m_Serializing)
        m_RealDevice->InitializeBuffer(buffer, data, size);
    else if (buffer != nullptr)
        GetWriter().InitializeBuffer(buffer, data, 0);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    if (!m_Serializing)
        m_RealDevice->UpdateBuffer(buffer, data, size);
    else if (buffer != nullptr)
        GetWriter().UpdateBuffer(buffer, data, 0);
}

void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address,
                                         uint32_t flags)
{
    if (!m_Serializing)
    {
        m_RealDevice->UpdateBufferRanges(buffer, ranges, count, value, address, flags);
        return;
    }
    // The writer gathers (offset, size) pairs and bytes on its stack up to a
    // bound and on the heap past it; the count is kept for the tests.
    if ((flags & 1u) == 0 && count > 0)
    {
        // Eight bytes per offset and size pair, plus the data itself: three ranges of 100 bytes
        // make 24 + 300 = 324. The count changes nothing about the upload below.
        uint64_t total = 8ull * static_cast<uint64_t>(count);
        for (int i = 0; i < count; ++i)
            total += ranges[i].size;
        if (total > kGfxRangeGatherStackBytes)
            ++m_HeapGathers;
    }
    GetWriter().UpdateBufferRanges(buffer, ranges, count, value, address, flags);
}

// While serializing, the caller writes into staging memory and not into the buffer; EndBufferWrite
// then sends the bytes. A buffer has one staging block, so writes to the same buffer cannot be
// nested.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Serializing)
        return m_RealDevice->BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
        return nullptr;
    // Offset 0 with size 0 stands for the whole buffer. Size 0 at any other offset stays an empty
    // write.
    if (offset == 0 && size == 0)
        size = static_cast<size_t>(buffer->GetSize());
    BufferStaging& staging = m_Staging[buffer];
    // A write begun earlier and not ended is dropped without being sent.
    if (staging.memory != nullptr)
        ZERUZ_FREE(kMemGfxThread, staging.memory);
    // An empty write still gets one byte, so the caller does not receive null for a valid buffer.
    // The contents are not initialised: the caller has to fill each byte it later reports as
    // written.
    staging.memory = ZERUZ_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32);
    staging.offset = offset;
    staging.size = size;
    return staging.memory;
}

// Sends what was written between the two calls and gives up the staging block. The pointer from
// BeginBufferWrite must not be used after this.
void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (!m_Serializing)
    {
        m_RealDevice->EndBufferWrite(buffer, bytesWritten);
        return;
    }
    auto found = m_Staging.find(buffer);
    if (found == m_Staging.end())
        return;
    BufferStaging& staging = found->second;
    if (bytesWritten != 0 && staging.memory != nullptr)
    {
        NoteCommand(10127);
        // The size sent is capped at what was asked for: with 256 bytes staged and 300 reported,
        // 256 go out. Zero bytes written skips the command altogether.
        GetWriter().EndBufferWrite(buffer, staging.offset, staging.memory, bytesWritten < staging.size ? bytesWritten : staging.size);
    }
    // Freed right after the command is written, which works because the writer has taken the bytes
    // by then.
    if (staging.memory != nullptr)
        ZERUZ_FREE(kMemGfxThread, staging.memory);
    // The entry stays in the map, emptied, so a stray second EndBufferWrite finds no memory and
    // sends nothing.
    staging = BufferStaging();
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    // The staging entry is removed before the buffer goes. The map is keyed by address, and a new
    // buffer at the same address must not inherit old staging memory.
    auto found = m_Staging.find(buffer);
    if (found != m_Staging.end())
    {
        if (found->second.memory != nullptr)
            ZERUZ_FREE(kMemGfxThread, found->second.memory);
        m_Staging.erase(found);
    }
    if (m_Serializing)
    {
        GetWriter().DeleteBuffer(buffer);
        GetWriter().Publish();
    }
    else
        m_RealDevice->DeleteBuffer(buffer);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl)
{
    if (m_Threaded || m_Serializing)
        GetWriter().DrawBuffers(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl);
    else
        m_RealDevice->DrawBuffers(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl);
}

void GfxDeviceClient::DrawBatchedDynamicGeometry(const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk,
                                                 int indexFormat, uint32_t fence, const DrawBuffersRange* draws, int drawCount,
                                                 VertexDeclaration* decl)
{
    if (m_Threaded)
        GetWriter().DrawBatchedDynamicGeometry(vertexChunk, stride, indexChunk, indexFormat, fence, draws, drawCount, decl);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DrawBatchedDynamicGeometry(vertexChunk, stride, indexChunk, indexFormat, fence, draws, drawCount, decl);
}

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc function, const GeometryJobTask* tasks, int count)
{
    if (m_Threaded)
        GetWriter().ScheduleGeometryJobs(function, tasks, count);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ScheduleGeometryJobs(function, tasks, count);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(uint32_t fence, JobForEachFunc function, JobFunc completion, GeometryJobSetupFunc setup,
                                                     void* userData, DynamicVBOGeometryJobData* jobs, int count,
                                                     const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk)
{
    if (m_Threaded)
    {
        // The render thread maps the chunks and fills in each job's
        // pointers before it schedules them.
        GetWriter().ScheduleDynamicVBOGeometryJobs(fence, function, completion, setup, userData, jobs, count, vertexChunk, indexChunk);
        GetWriter().Publish();
    }
    else if (m_RealDevice != nullptr)
        ScheduleDynamicVBOGeometryJobsOrHandBack(*m_RealDevice, fence, function, completion, setup, userData, jobs, count, vertexChunk,
                                                 indexChunk);
}

// The released bit in the caller's fence makes a second call do nothing. In threaded mode the
// command is given the value before the bit is added, and then the bit is set here without waiting
// for the render thread.
void GfxDeviceClient::ReleaseGeometryJobFence(uint32_t* fence)
{
    if (fence == nullptr || (*fence & kGeometryJobFenceReleased) == kGeometryJobFenceReleased)
        return;
    if (m_Threaded)
    {
        GetWriter().ReleaseGeometryJobFence(*fence);
        *fence |= kGeometryJobFenceReleased;
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseGeometryJobFence(fence);
}

// ---------------------------------------------------------------------------
// Render surfaces and targets

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    // The caller gets the record at once. While serializing, the command carries it along to be
    // tied to a real surface later; on the direct path `real` is filled here.
    ClientRenderSurface* record = NewClientSurface(colorSurface);
    if (m_Serializing)
        GetWriter().AllocRenderSurface(record, colorSurface);
    else
        record->real = m_RealDevice->AllocRenderSurface(colorSurface);
    return record;
}

// Null is ignored. The record must not be used by the caller afterwards in either mode.
void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (m_Serializing)
    {
        // The record is not freed on this path: commands written earlier may still point to it,
        // and it travels with this one. The direct path has no such commands and frees it itself.
        GetWriter().DeallocRenderSurface(surface);
        return;
    }
    m_RealDevice->DeallocRenderSurface(Real(surface));
    FreeClientSurface(surface);
}

// Serialized, the answer is true as soon as the command is written; a failure on the render thread
// does not come back through this result. The direct path returns what the real device says.
bool GfxDeviceClient::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format)
{
    m_RealDevice->InitRenderSurfaceBackBufferFlags(surface);
    if (m_Serializing)
    {
        GetWriter().CreateColorSurfaceStorage(surface, format);
        return true;
    }
    RenderSurfaceBase* real = Real(surface);
    if (real == nullptr)
        return false;
    // The client's description replaces that of the real surface, but its resolve link names a
    // client record. The real surface's own link is saved over the copy, or the device would
    // follow a pointer to the wrong kind of object.
    RenderSurfaceBase* resolve = real->resolveSurface;
    *real = static_cast<const RenderSurfaceBase&>(*surface);
    real->resolveSurface = resolve;
    return m_RealDevice->CreateColorSurfaceStorage(real, format);
}

// Works like the colour version above, including the answer given before the storage exists and
// the resolve link kept across the copy.
bool GfxDeviceClient::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat)
{
    m_RealDevice->InitRenderSurfaceBackBufferFlags(surface);
    if (m_Serializing)
    {
        GetWriter().CreateDepthSurfaceStorage(surface, depthFormat);
        return true;
    }
    RenderSurfaceBase* real = Real(surface);
    if (real == nullptr)
        return false;
    RenderSurfaceBase* resolve = real->resolveSurface;
    *real = static_cast<const RenderSurfaceBase&>(*surface);
    real->resolveSurface = resolve;
    return m_RealDevice->CreateDepthSurfaceStorage(real, depthFormat);
}

void GfxDeviceClient::CopyRenderSurfaceDescription(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    auto* to = static_cast<ClientRenderSurface*>(destination);
    const auto* from = static_cast<const ClientRenderSurface*>(source);
    // Copies the shared description and leaves `real` alone, so each record keeps its own surface.
    // The descriptions of the two real surfaces are then copied by the command or, directly, when
    // both exist.
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    to->stateValue = from->stateValue;
    if (m_Serializing)
        GetWriter().CopyRenderSurfaceDescription(to, from);
    else if (to->real != nullptr && from->real != nullptr)
        m_RealDevice->CopyRenderSurfaceDescription(to->real, from->real);
}

// Generates one forwarding method. The two argument lists differ on purpose: the stream takes
// client records, whose real surfaces may not exist yet, while the direct call needs each surface
// unwrapped with Real(). The lists are passed in parentheses so that their commas do not split the
// macro's arguments.
#define GFX_CLIENT_SURFACE_FORWARD(Name, Command, Parameters, Serialized, Direct) \
    void GfxDeviceClient::Name Parameters                                          \
    {                                                                              \
        if (m_Serializing)                                                         \
        {                                                                          \
            NoteCommand(Command);                                                  \
            GetWriter().Name Serialized;                                           \
        }                                                                          \
        else                                                                       \
            m_RealDevice->Name Direct;                                             \
    }

GFX_CLIENT_SURFACE_FORWARD(SetRenderSurfaceName, 10065, (RenderSurfaceBase* surface, const char* name), (surface, name), (Real(surface), name))
GFX_CLIENT_SURFACE_FORWARD(SetRenderTextureAntiAliasing, 10066, (RenderSurfaceBase* surface, int samples), (surface, samples), (Real(surface), samples))
GFX_CLIENT_SURFACE_FORWARD(ResolveRenderSurfaceRegion, 10067, (RenderSurfaceBase* source, RenderSurfaceBase* destination, const RectInt& region),
                           (source, destination, region), (Real(source), Real(destination), region))
GFX_CLIENT_SURFACE_FORWARD(CopyRenderSurfaceRegion, 10068, (RenderSurfaceBase* source, RenderSurfaceBase* destination, const RectInt& region),
                           (source, destination, region), (Real(source), Real(destination), region))
GFX_CLIENT_SURFACE_FORWARD(RecreateRenderSurfaceStorage, 10069, (RenderSurfaceBase* surface, float widthScale, float heightScale), (surface, widthScale, heightScale),
                           (Real(surface), widthScale, heightScale))
GFX_CLIENT_SURFACE_FORWARD(RegisterAliasedSurfaceTexture, 10070, (RenderSurfaceBase* surface, TextureID sourceTexture), (surface, sourceTexture),
                           (Real(surface), sourceTexture))

GFX_CLIENT_SURFACE_FORWARD(ResolveColorSurface, 10075, (RenderSurfaceBase* source, RenderSurfaceBase* destination), (source, destination),
                           (Real(source), Real(destination)))
GFX_CLIENT_SURFACE_FORWARD(ResolveDepthIntoTexture, 10076, (RenderSurfaceBase* source, RenderSurfaceBase* destination), (source, destination),
                           (Real(source), Real(destination)))
GFX_CLIENT_SURFACE_FORWARD(DestroyRenderSurfaceStorage, 10071, (RenderSurfaceBase* surface), (surface), (Real(surface)))
GFX_CLIENT_SURFACE_FORWARD(GenerateRenderSurfaceMips, 10078, (RenderSurfaceBase* surface, uint32_t request), (surface, request),
                           (Real(surface), request))
GFX_CLIENT_SURFACE_FORWARD(GrabIntoRenderTexture, 10113, (RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height),
                           (color, depth, x, y, width, height), (Real(color), Real(depth), x, y, width, height))
#undef GFX_CLIENT_SURFACE_FORWARD


// The render thread reads the active target into the image and the client
// waits for it, as for a surface's read-back.
bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    if (!m_Serializing)
        return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
    // The render thread writes its answer through a pointer to this local, so the writer's call
    // must not return before that has happened.
    bool result = false;
    GetWriter().ReadbackImage(image, left, bottom, width, height, destX, destY, &result);
    return result;
}

bool GfxDeviceClient::ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image)
{
    if (!m_Serializing)
        return m_RealDevice->ReadbackRenderTarget(Real(surface), image);
    bool result = false;
    GetWriter().ReadbackRenderTarget(surface, image, &result);
    return result;
}

void GfxDeviceClient::SetRenderSurfaceDebugName(RenderSurfaceBase* surface, const char* name)
{
    if (m_Serializing)
    {
        NoteCommand(10207);
        GetWriter().SetRenderSurfaceDebugName(surface, name);
    }
    else
        m_RealDevice->SetRenderSurfaceDebugName(Real(surface), name);
}

// The client record is marked here as well, so this thread sees the changed load action before the
// command has run. A null surface is passed on without being touched.
void GfxDeviceClient::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        surface->loadAction = kLoadActionDontCare;
    if (m_Serializing)
        GetWriter().DiscardContents(surface);
    else
        m_RealDevice->DiscardContents(Real(surface));
}

// The count is clamped to the range from 0 to kMaxColorRenderTargets, so -1 becomes 0. Slots past
// the count are set to null, so surfaces of an earlier, larger setup cannot be read back.
void GfxDeviceClient::SetTargetMirror(const RenderTargetSetup& setup)
{
    int count = setup.colorCount < 0 ? 0 : setup.colorCount > kMaxColorRenderTargets ? kMaxColorRenderTargets : setup.colorCount;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_ActiveColors[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;
}

// Until something sets a target the device draws to its back buffer, and
// the active buffers scripts read must say so.
void GfxDeviceClient::MirrorBackBufferWhenUntargeted()
{
    // A target with depth alone counts as set and is left as it is.
    if (m_ActiveColorCount != 0 || m_ActiveDepth != nullptr)
        return;
    m_ActiveColors[0] = m_ClientBackBufferColor;
    m_ActiveDepth = m_ClientBackBufferDepth;
    m_ActiveColorCount = 1;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The mirror comes first: the check below and the loop on the direct path use the clamped
    // count and the first colour from it.
    SetTargetMirror(setup);
    RenderSurfaceBase* color = m_ActiveColors[0];
    // A mismatch is logged and the targets are set all the same. The back buffer is left out of
    // the check.
    if (color != nullptr && color->backBuffer == 0 && setup.depth != nullptr &&
        (color->width != setup.depth->width || color->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serializing)
    {
        GetWriter().SetRenderTargets(setup);
        return;
    }
    // The caller's setup is const and holds client records, so a copy is made and its surfaces are
    // swapped for real ones.
    RenderTargetSetup real = setup;
    // Maps a client record to its real surface. A null record, or one without a real surface yet,
    // becomes the device's back buffer; a setup without depth therefore gets the back buffer's
    // depth surface.
    auto resolve = [&](RenderSurfaceBase* record, RenderSurfaceBase* backBuffer) {
        auto* proxy = static_cast<ClientRenderSurface*>(record);
        if (proxy == nullptr || proxy->real == nullptr)
            return backBuffer;
        // The resolve link is carried over at each bind, translated to the real surface. The
        // storage calls leave the real link alone, so this is where a changed link takes effect on
        // the direct path.
        proxy->real->resolveSurface = Real(proxy->resolveSurface);
        return proxy->real;
    };
    for (int i = 0; i < m_ActiveColorCount; ++i)
        real.color[i] = resolve(setup.color[i], m_RealDevice->GetBackBufferColorSurface());
    real.depth = resolve(setup.depth, m_RealDevice->GetBackBufferDepthSurface());
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::BeginRenderPass(const RenderPassSetup& setup)
{
    // Without native render passes the base class handles the pass on this thread. NextSubPass and
    // EndRenderPass make the same test, so a pass begun one way also goes on and ends that way.
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPass(setup);
        return;
    }
    if (m_Serializing)
        GetWriter().BeginRenderPass(setup);
    else
    {
        // Surfaces are swapped in a copy, so the caller's setup keeps its client records. The loop
        // stops at the array's bound even if the attachment count is larger.
        RenderPassSetup real = setup;
        for (int i = 0; i < real.attachmentCount && i < kMaxRenderPassAttachments; ++i)
            real.attachments[i].surface = Real(setup.attachments[i].surface);
        m_RealDevice->BeginRenderPass(real);
    }
}

void GfxDeviceClient::NextSubPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        GfxDevice::NextSubPass();
    else if (m_Serializing)
        GetWriter().NextSubPass();
    else
        m_RealDevice->NextSubPass();
}

void GfxDeviceClient::EndRenderPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        GfxDevice::EndRenderPass();
    else if (m_Serializing)
        GetWriter().EndRenderPass();
    else
        m_RealDevice->EndRenderPass();
}

// Inside a sub-pass the index goes through the sub-pass's colour list: with colors holding 2 then
// 0, index 0 gives attachment 2. Outside one it reads the mirrored targets. An index out of range
// gives null.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (m_CurrentSubPass >= 0)
    {
        const RenderSubPass& sub = m_CurrentRenderPass.subPasses[m_CurrentSubPass];
        if (index < 0 || index >= sub.colorCount)
            return nullptr;
        int a = sub.colors[index];
        return a >= 0 && a < m_CurrentRenderPass.attachmentCount ? m_CurrentRenderPass.attachments[a].surface : nullptr;
    }
    return index >= 0 && index < m_ActiveColorCount ? m_ActiveColors[index] : nullptr;
}

// The depth attachment belongs to the whole pass, so unlike the colours it does not depend on
// which sub-pass is running.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    if (m_CurrentSubPass >= 0)
    {
        int a = m_CurrentRenderPass.depthAttachment;
        return a >= 0 && a < m_CurrentRenderPass.attachmentCount ? m_CurrentRenderPass.attachments[a].surface : nullptr;
    }
    return m_ActiveDepth;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    if (m_CurrentSubPass >= 0)
        return m_CurrentRenderPass.subPasses[m_CurrentSubPass].colorCount;
    return m_ActiveColorCount;
}

// Measures the first colour target in pixels, on either axis. With no colour target the answer is
// 0, even if a depth target is set.
int GfxDeviceClient::CurrentTargetSize(bool width)
{
    RenderSurfaceBase* record = GetActiveRenderColorSurface(0);
    if (record == nullptr)
        return 0;
    int size = width ? record->width : record->height;
    // A record without a size of its own takes that of its real surface, or 0 if it has none.
    if (size == 0)
    {
        const RenderSurfaceBase* real = Real(record);
        size = real != nullptr ? (width ? real->width : real->height) : 0;
    }
    if ((record->flags & kSurfaceCreateDynamicScale) != 0)
    {
        // Surfaces with dynamic scaling report their scaled size, rounded up: 1001 at a factor of
        // 0.5 gives 500.5 and so 501.
        const float factor = width ? GetDynamicResolutionWidthScale() : GetDynamicResolutionHeightScale();
        size = static_cast<int>(std::ceil(static_cast<float>(size) * factor));
    }
    return size;
}

int GfxDeviceClient::GetCurrentTargetWidth()
{
    return CurrentTargetSize(true);
}

int GfxDeviceClient::GetCurrentTargetHeight()
{
    return CurrentTargetSize(false);
}

bool GfxDeviceClient::IsActiveRenderTargetBackBuffer()
{
    RenderSurfaceBase* record = GetActiveRenderColorSurface(0);
    return record != nullptr && record->backBuffer != 0;
}

// Changes what the two back buffer records stand for. The records themselves stay the same
// objects, so pointers already handed out remain good.
void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The client's own records go along with the command, because their real surfaces are known
    // only after the render thread has made the change. The direct path reads them back right
    // here.
    if (m_Serializing)
        GetWriter().SetBackBufferColorDepthSurface(color, depth, m_ClientBackBufferColor, m_ClientBackBufferDepth);
    else
    {
        m_RealDevice->SetBackBufferColorDepthSurface(Real(color), Real(depth));
        m_ClientBackBufferColor->real = m_RealDevice->GetBackBufferColorSurface();
        m_ClientBackBufferDepth->real = m_RealDevice->GetBackBufferDepthSurface();
    }
    // Copies the description alone; `real`, set above or by the command, is not part of the base
    // class copy. A null argument leaves the old description.
    if (color != nullptr)
        static_cast<RenderSurfaceBase&>(*m_ClientBackBufferColor) = *color;
    if (depth != nullptr)
        static_cast<RenderSurfaceBase&>(*m_ClientBackBufferDepth) = *depth;
    // The copy above may have overwritten the flag with that of an ordinary surface, so it is set
    // again on both.
    m_ClientBackBufferColor->backBuffer = 1;
    m_ClientBackBufferDepth->backBuffer = 1;
    MirrorBackBufferWhenUntargeted();
}

// Gives out the client record, so the result can go back into SetRenderTargets like any other
// surface from this class.
RenderSurfaceBase* GfxDeviceClient::GetBackBufferColorSurface()
{
    return m_ClientBackBufferColor;
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferDepthSurface()
{
    return m_ClientBackBufferDepth;
}

// Takes real surfaces, not client records, so nothing is unwrapped. The device is borrowed for the
// change, and the new real pointers are read before it is given back.
void GfxDeviceClient::SetRealBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    AcquireThreadOwnership();
    m_RealDevice->SetBackBufferColorDepthSurface(color, depth);
    m_ClientBackBufferColor->real = m_RealDevice->GetBackBufferColorSurface();
    m_ClientBackBufferDepth->real = m_RealDevice->GetBackBufferDepthSurface();
    ReleaseThreadOwnership();
    if (color != nullptr)
        static_cast<RenderSurfaceBase&>(*m_ClientBackBufferColor) = *color;
    if (depth != nullptr)
        static_cast<RenderSurfaceBase&>(*m_ClientBackBufferDepth) = *depth;
    m_ClientBackBufferColor->backBuffer = 1;
    m_ClientBackBufferDepth->backBuffer = 1;
    MirrorBackBufferWhenUntargeted();
}

void GfxDeviceClient::SetBackBufferSurfacesFromNative()
{
    // Synchronous: always the render thread's stream, never a recording.
    if (m_Threaded && m_OwnershipDepth == 0)
        m_Contexts[0].writer->SetBackBufferSurfacesFromNative(nullptr, m_ClientBackBufferColor, m_ClientBackBufferDepth);
    else
    {
        // Reached without a render thread or while this thread holds the device, so the real
        // device can be asked directly and the records updated here.
        m_RealDevice->SetBackBufferSurfacesFromNative();
        m_ClientBackBufferColor->real = m_RealDevice->GetBackBufferColorSurface();
        m_ClientBackBufferDepth->real = m_RealDevice->GetBackBufferDepthSurface();
    }
}

// Serialized, the answer is 0 whatever the display, because the real result is not known yet. The
// command carries the two back buffer records, whose real surfaces can change with the display.
int GfxDeviceClient::SetActiveDisplay(int display)
{
    if (m_Serializing)
    {
        GetWriter().SetActiveDisplay(display, m_ClientBackBufferColor, m_ClientBackBufferDepth);
        return 0;
    }
    int result = m_RealDevice->SetActiveDisplay(display);
    m_ClientBackBufferColor->real = m_RealDevice->GetBackBufferColorSurface();
    m_ClientBackBufferDepth->real = m_RealDevice->GetBackBufferDepthSurface();
    return result;
}

RenderSurfaceBase* GfxDeviceClient::CreateDeviceStateRecord()
{
    return NewClientSurface(true);
}

// Fills a record that the caller already holds: it copies the description, points `real` at the
// source and stores the value. The source has to stay alive as long as the copy is used through
// `real`. If anything is null, nothing changes.
void GfxDeviceClient::CaptureDeviceStateRecord(RenderSurfaceBase* record, RenderSurfaceBase** out, int value)
{
    if (out == nullptr || *out == nullptr || record == nullptr)
        return;
    auto* target = static_cast<ClientRenderSurface*>(*out);
    static_cast<RenderSurfaceBase&>(*target) = *record;
    target->real = record;
    target->stateValue = value;
}

// Takes the address of the pointer so that it can be cleared, which makes a second call harmless.
// The surface that a captured record points to is not freed.
void GfxDeviceClient::DestroyDeviceStateRecord(RenderSurfaceBase** record)
{
    if (record == nullptr)
        return;
    FreeClientSurface(*record);
    *record = nullptr;
}

// ---------------------------------------------------------------------------
// Textures and names (a recorded list that names them cannot be kept)

uint64_t GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    if (!m_Serializing)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount);
    // The answer is needed now: never recorded into a list, whose plays
    // would write it to a caller long gone.
    NoteCommand(10089);
    // Serializing can also mean that a list records while this thread owns the device. The real
    // device can then answer directly, with no need for the stream.
    if (!m_Threaded || m_OwnershipDepth != 0)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount);
    // Written by the render thread through a pointer, so the writer's call has to block until it
    // is filled in. Context 0 is used by name, which keeps the command out of any list.
    uint64_t result = 0;
    m_Contexts[0].writer->CreateSparseTexture(texture, width, height, format, mipCount, &result);
    return result;
}

// Sampler state belongs to the device that owns the texture: recorded for
// the render thread, or handed straight to the real device.
void GfxDeviceClient::SetTextureParams(TextureID texture, const TextureSamplerParams& params)
{
    if (m_Serializing)
    {
        NoteCommand(10216);
        GetWriter().SetTextureParams(texture, params);
    }
    else
        m_RealDevice->SetTextureParams(texture, params);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (m_Serializing)
    {
        NoteCommand(10206);
        GetWriter().SetTextureName(texture, name);
    }
    else
        m_RealDevice->SetTextureName(texture, name);
}

void GfxDeviceClient::SetBufferDebugName(GfxBuffer* buffer, const char* name)
{
    if (m_Serializing)
    {
        NoteCommand(10208);
        GetWriter().SetBufferDebugName(buffer, name);
    }
    else
        m_RealDevice->SetBufferDebugName(buffer, name);
}

void GfxDeviceClient::SetGpuProgramDebugName(GpuProgram* program, const char* name)
{
    if (m_Serializing)
    {
        NoteCommand(10209);
        GetWriter().SetGpuProgramDebugName(program, name);
    }
    else
        m_RealDevice->SetGpuProgramDebugName(program, name);
}

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    if (m_Serializing)
    {
        NoteCommand(10167);
        GetWriter().SetComputeBufferData(buffer, data, size, offset);
    }
    else
        m_RealDevice->SetComputeBufferData(buffer, data, size, offset);
}

void GfxDeviceClient::RunRenderThreadCallback(RenderThreadCallback callback, int eventID, void* data)
{
    if (m_Serializing)
        GetWriter().RunRenderThreadCallback(callback, eventID, data);
    else
        m_RealDevice->RunRenderThreadCallback(callback, eventID, data);
}

// ---------------------------------------------------------------------------
// Frames, presents, fences, ownership

bool GfxDeviceClient::IsPresentDeferred()
{
    return m_Threaded || m_RealDevice->IsPresentDeferred();
}

// Takes back the signal of the last present, so the main thread does not run further ahead of the
// display.
void GfxDeviceClient::WaitForPreviousPresent()
{
    if (g_DisplayHandlesPresentWait)
        return;
    // Graphics jobs synchronised at the present wait (sync point 3).
    SyncJobsAtPoint(3);
    // The semaphore is waited on just once per outstanding present. Without the flag, a call with
    // no present under way would wait for a signal that nothing is due to send.
    if (m_PresentOutstanding)
    {
        m_Worker->GetPresentSemaphore()->WaitForSignal();
        m_PresentOutstanding = false;
    }
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serializing)
    {
        // Mode 0 waits here, before the new frame starts, and mode 1 waits in EndFrame. With any
        // other value neither place waits.
        if (m_PresentWaitMode == 0)
            WaitForPreviousPresent();
        GetWriter().BeginFrame();
    }
    else
    {
        m_RealDevice->BeginFrame();
        // The render thread owns the device otherwise: its mode was read at attach.
        m_GraphicsJobsMode = m_RealDevice->GetGraphicsJobsMode();
    }
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a BeginFrame is ignored, so the device does not see an unpaired end.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (m_Serializing)
    {
        if (m_PresentWaitMode == 1)
            WaitForPreviousPresent();
        GetWriter().EndFrame();
    }
    else
        m_RealDevice->EndFrame();
}

void GfxDeviceClient::PresentFrameForDisplay(int display)
{
    if (!m_Serializing)
    {
        // Display -1 picks the device's plain PresentFrame instead of a numbered display. In the
        // stream the value travels unchanged.
        if (display == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->PresentFrameForDisplay(display);
        return;
    }
    // The first argument is true just for the first present since the last wait. Presenting
    // displays 0 and 1 in one frame passes true, then false, which fits the single wait in
    // WaitForPreviousPresent.
    bool wasOutstanding = m_PresentOutstanding;
    m_PresentOutstanding = true;
    ++m_PresentCounter;
    GetWriter().PresentFrameForDisplay(!wasOutstanding, display, m_PresentCounter);
}

// Serialized, the function is called here with 0 and then handed to the stream; direct, it is
// called once with 1. It has to tell its phases apart by that number and not count on seeing both.
void GfxDeviceClient::ExecuteWithDevice(GfxDeviceFunction function)
{
    if (function == nullptr)
        return;
    if (!m_Serializing)
    {
        function(this, 1);
        return;
    }
    function(this, 0);
    GetWriter().ExecuteWithDevice(function);
}

void GfxDeviceClient::ExecuteEndOfFrameCallbacks()
{
    if (!m_Serializing)
    {
        // Both phases here, with the client as the device the callbacks know.
        GfxDevice::ExecuteEndOfFrameCallbacks();
        return;
    }
    if (m_EndOfFrameCallbacks.empty())
        return;
    // The first phase of all callbacks runs before the command for the second is written, so a
    // later callback's first phase does not wait for an earlier one's second.
    for (GfxDeviceFunction f : m_EndOfFrameCallbacks)
        f(this, 0);
    GetWriter().ExecuteEndOfFrameCallbacks(m_EndOfFrameCallbacks.data(), m_EndOfFrameCallbacks.size());
}

// Recovers a lost device. True means the device can be used; with no real device, or one that is
// still valid, there is nothing to do.
bool GfxDeviceClient::HandleInvalidState()
{
    if (m_RealDevice == nullptr)
        return true;
    if (IsValidState())
        return true;
    // Nothing still writes into the buffers the lost device held.
    SyncPendingJobFences();
    SyncGeometryJobs();
    ExecuteEndOfFrameCallbacks();
    // An open frame is closed before the device is borrowed, so its commands are finished and not
    // split across the recovery.
    bool wasInFrame = m_InsideFrame;
    if (wasInFrame)
        EndFrame();
    AcquireThreadOwnership();
    // Runs on this thread between acquire and release, with the render thread out of the device.
    bool handled = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    // The frame is reopened just when recovery worked. Otherwise it stays closed, and the caller's
    // own EndFrame will be ignored because m_InsideFrame is false.
    if (wasInFrame && handled)
    {
        BeginFrame();
        return true;
    }
    return handled;
}

void GfxDeviceClient::FinishCommands()
{
    if (m_Serializing)
        GetWriter().FinishCommands();
    else
        m_RealDevice->FinishCommands();
}

// The fence value is counted here in step with the commands written, so it is known without asking
// the worker.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    GetWriter().InsertCPUFence();
    ++m_LastFence;
    // 0 is kept for the answer without a render thread, so the count skips it: after 4294967295
    // comes 1.
    if (m_LastFence == 0)
        ++m_LastFence;
    return m_LastFence;
}

// Without a render thread calls are carried out as they are made, so any fence counts as passed.
bool GfxDeviceClient::HasCPUFencePassed(uint32_t fence)
{
    if (!m_Threaded)
        return true;
    return m_Worker->HasCPUFencePassed(fence);
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the test right across wraparound. With the last fence at 3,
    // fence 5 gives 2 and is refused; with the last at 2, fence 4294967295 gives -3 and counts as
    // older. Waiting for a fence not yet written would not end.
    if (static_cast<int32_t>(fence - m_LastFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// Lets this thread use the real device. Calls may be nested, and just the outermost one does the
// handover. Each call needs its matching ReleaseThreadOwnership.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (++m_OwnershipDepth != 1)
        return;
    // Uses context 0 even during a recording: the request has to reach the render thread now and
    // must not end up in a list. The thread is woken and waited for before the device is touched.
    GfxCommandWriter& writer = *m_Contexts[0].writer;
    writer.WriteCommandId(10151);
    writer.Publish();
    writer.Wake();
    WaitForWorker();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    // From here on calls go direct, unless a list is recording; its commands still belong in the
    // list.
    m_Serializing = m_Recording;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    // A release without a matching acquire is ignored, so the depth cannot fall below 0.
    if (!m_Threaded || m_OwnershipDepth == 0)
        return;
    if (--m_OwnershipDepth != 0)
        return;
    // The device is let go on this thread before the render thread is told to take it; the other
    // order would leave both holding it for a moment.
    m_RealDevice->ReleaseThreadOwnership();
    m_Serializing = true;
    GfxCommandWriter& writer = *m_Contexts[0].writer;
    writer.WriteCommandId(10150);
    writer.Publish();
    writer.Wake();
    WaitForWorker();
}

// Gets its answer by borrowing the device, so in threaded mode each call stalls until the render
// thread has worked through its stream. The two methods below do the same.
void* GfxDeviceClient::GetNativeDeviceHandle()
{
    AcquireThreadOwnership();
    void* handle = m_RealDevice->GetNativeDeviceHandle();
    ReleaseThreadOwnership();
    return handle;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    void* pointer = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return pointer;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    // Tested before the handover, so a null buffer costs no stall.
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* pointer = m_RealDevice->GetNativeBufferPointer(buffer);
    ReleaseThreadOwnership();
    return pointer;
}

// ---------------------------------------------------------------------------
// Frame statistics

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (m_Serializing)
        GetWriter().ResetFrameStats();
    else
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    if (m_Serializing)
    {
        // The wait total restarts with the frame's statistics, so EndFrameStats subtracts the
        // waits of this frame alone.
        g_WaitTotal = 0.0;
        GetWriter().BeginFrameStats();
    }
    else
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (m_Serializing)
    {
        // Done after the base class has ended its count. Time spent waiting for stream room is not
        // the main thread's own work: 0.016 seconds with 0.004 of waiting becomes 0.012.
        m_FrameStats.mainThreadFrameTime -= static_cast<float>(g_WaitTotal);
        GetWriter().EndFrameStats();
    }
    else
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    if (m_Serializing)
        GetWriter().SaveFrameStats();
    else
        m_RealDevice->SaveFrameStats();
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    if (m_Serializing)
        GetWriter().RestoreFrameStats();
    else
        m_RealDevice->RestoreFrameStats();
}

void GfxDeviceClient::ClearFrameStats()
{
    if (m_Threaded)
    {
        // The worker's figures are fetched before the command that clears them is written.
        m_Worker->GetFrameStats(m_FrameStats);
        GetWriter().ClearFrameStats();
    }
    else
        m_FrameStats = m_RealDevice->GetFrameStats();
}

// ---------------------------------------------------------------------------
// Readback, random-write targets, compute

GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    ThreadedAsyncReadbackData* proxy = ZERUZ_NEW(ThreadedAsyncReadbackData, kMemClientProxy);
    // The same value UpdateAsyncReadback returns for null data. It stands until a first request is
    // made.
    proxy->status = 2147483647;
    if (m_Serializing)
        GetWriter().CreateAsyncReadbackData(proxy);
    else
        proxy->real = m_RealDevice->CreateAsyncReadbackData();
    return proxy;
}

void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    auto* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (m_Serializing)
    {
        // The proxy goes with the command and is not freed here, since earlier commands may still
        // write their results into it.
        GetWriter().DeleteAsyncReadbackData(proxy);
        return;
    }
    m_RealDevice->DeleteAsyncReadbackData(proxy->real);
    ZERUZ_DELETE(proxy, kMemClientProxy);
}

void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request)
{
    if (data == nullptr)
        return;
    auto* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!m_Serializing)
    {
        m_RealDevice->RequestAsyncReadback(proxy->real, request);
        if (proxy->real != nullptr)
            proxy->status = proxy->real->LoadStatus();
        return;
    }
    // Requests are numbered so that a late answer to an older one can be told from the answer to
    // this one.
    ++proxy->latestRequest;
    GetWriter().RequestAsyncReadback(proxy, request, static_cast<uint32_t>(proxy->latestRequest));
    // 1 marks a request under way; UpdateAsyncReadback asks the render thread for news just while
    // the status has this value.
    proxy->status = 1;
}

void GfxDeviceClient::UpdateAsyncReadbackData(GfxAsyncReadbackData* data)
{
    UpdateAsyncReadback(data, false);
}

// Serialized, it takes over a result already reported and, if the request is still under way,
// sends another update command. Without waiting, the status returned can thus lag behind the
// device by a call or more.
int GfxDeviceClient::UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait)
{
    if (data == nullptr)
        return 2147483647;
    auto* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!m_Serializing)
    {
        m_RealDevice->UpdateAsyncReadbackData(proxy->real);
        if (proxy->real != nullptr)
            proxy->status = proxy->real->LoadStatus();
        return proxy->status;
    }
    // Accepts a result just for the newest request: if request 1 finishes after request 2 was
    // made, 1 does not equal 2 and the status stays 1. The acquire load of the number makes the
    // relaxed read of the status see the value stored with it.
    auto takeReported = [proxy]() {
        if (proxy->finishedRequest.load(std::memory_order_acquire) == proxy->latestRequest)
            proxy->status = proxy->finishedStatus.load(std::memory_order_relaxed);
    };
    takeReported();
    if (proxy->status == 1)
    {
        // Waiting is allowed on context 0 alone. A command recorded into a list runs when the list
        // is played, so waiting for it while recording would not end.
        GetWriter().UpdateAsyncReadbackData(proxy, wait && m_CurrentContext == &m_Contexts[0], static_cast<uint32_t>(proxy->latestRequest));
        if (wait && m_CurrentContext == &m_Contexts[0])
            takeReported();
    }
    return proxy->status;
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // Any set call marks targets as bound, whatever is passed in; the mark goes away with
    // ClearRandomWriteTargets.
    m_RandomWriteTargets = true;
    if (m_Serializing)
        GetWriter().SetRandomWriteTargetTexture(index, texture);
    else
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    m_RandomWriteTargets = true;
    if (m_Serializing)
        GetWriter().SetRandomWriteTargetBuffer(index, buffer);
    else
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    if (m_Serializing)
        GetWriter().ClearRandomWriteTargets();
    else
        m_RealDevice->ClearRandomWriteTargets();
}

bool GfxDeviceClient::HasRandomWriteTargets()
{
    return GetGraphicsCaps().maxRandomWrites > 0 && m_RandomWriteTargets;
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name)
{
    // The handle given out is the address of a small cell that holds the real program pointer. The
    // cell exists at once, so the caller can use it in commands before the render thread has
    // created the program. Outside this class it must not be treated as a real ComputeProgram.
    ComputeProgram** holder = static_cast<ComputeProgram**>(ZERUZ_MALLOC_ALIGNED(kMemClientProxy, sizeof(ComputeProgram*), 8));
    *holder = nullptr;
    if (m_Serializing)
    {
        NoteCommand(10179);
        GetWriter().CreateComputeProgram(holder, code, codeSize, name);
    }
    else
        *holder = m_RealDevice->CreateComputeProgram(code, codeSize, name);
    return reinterpret_cast<ComputeProgram*>(holder);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram** program)
{
    if (program == nullptr)
        return;
    // Unpacks the cell behind the handle and clears the caller's pointer, so a second call does
    // nothing.
    auto** holder = reinterpret_cast<ComputeProgram**>(*program);
    *program = nullptr;
    if (holder == nullptr)
        return;
    if (m_Serializing)
    {
        // The cell is left to the command, because dispatches written earlier still read the
        // program through it. The direct path frees it here.
        GetWriter().DestroyComputeProgram(holder);
        return;
    }
    m_RealDevice->DestroyComputeProgram(holder);
    ZERUZ_FREE(kMemClientProxy, holder);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, int kernel, void* constantBuffers, void* uniforms,
                                                     bool alreadyResolved)
{
    if (program == nullptr)
        return;
    // The stream gets the cell, not its content, which may still be null at this moment. The
    // direct path can read the real program out of it straight away, and so do the dispatch
    // methods below.
    if (m_Serializing)
        GetWriter().ResolveComputeProgramResources(reinterpret_cast<ComputeProgram**>(program), kernel, constantBuffers, uniforms,
                                                   alreadyResolved);
    else
        m_RealDevice->ResolveComputeProgramResources(*reinterpret_cast<ComputeProgram**>(program), kernel, constantBuffers, uniforms,
                                                     alreadyResolved);
}

void GfxDeviceClient::SetComputeProgramCommandBuffer(ComputeProgram* program, void* commandBuffer)
{
    if (program == nullptr)
        return;
    if (m_Serializing)
        GetWriter().SetComputeProgramCommandBuffer(program, commandBuffer);
    else
        m_RealDevice->SetComputeProgramCommandBuffer(*reinterpret_cast<ComputeProgram**>(program), commandBuffer);
}

// The stream writes the binding columns by value: the caller's arrays may
// change before the render thread reads them.
void GfxDeviceClient::UpdateComputeResources(const GfxComputeResources* resources)
{
    if (resources == nullptr)
        return;
    if (m_Serializing)
        GetWriter().UpdateComputeResources(*resources);
    else
        m_RealDevice->UpdateComputeResources(resources);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    if (m_Serializing)
        GetWriter().DispatchComputeProgram(program, x, y, z);
    else
        m_RealDevice->DispatchComputeProgram(*reinterpret_cast<ComputeProgram**>(program), x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset)
{
    if (program == nullptr)
        return;
    if (m_Serializing)
        GetWriter().DispatchComputeProgramIndirect(program, args, offset);
    else
        m_RealDevice->DispatchComputeProgramIndirect(*reinterpret_cast<ComputeProgram**>(program), args, offset);
}

// The render thread's commands for compute constant buffers carry the real
// handles, so creating and destroying them waits until the render thread
// has performed them: the caller's arrays are then final.
void GfxDeviceClient::WaitForRenderThreadCommands()
{
    // The fence goes into context 0 by name, since GetWriter could lead into a list. It is counted
    // just as in InsertCPUFence; if either left out a step, later fence numbers would no longer
    // match those in the stream.
    GfxCommandWriter& writer = *m_Contexts[0].writer;
    writer.InsertCPUFence();
    ++m_LastFence;
    if (m_LastFence == 0)
        ++m_LastFence;
    m_Worker->WaitOnCPUFence(m_LastFence);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* handlesOut)
{
    // At most 16 buffers are handled, the size of the holder array: a count of 20 creates 16 and
    // leaves the last four entries of handlesOut untouched.
    int n = count < 0 ? 0 : count > 16 ? 16 : count;
    if (!m_Threaded || m_OwnershipDepth != 0)
    {
        m_RealDevice->CreateComputeConstantBuffers(n, sizes, handlesOut);
        return;
    }
    // The render thread fills each holder with the buffer it created; the
    // holders are ours again once it has run the command.
    ComputeConstantBufferHolder* holders[16] = {};
    for (int i = 0; i < n; ++i)
    {
        holders[i] = new (ZERUZ_MALLOC(kMemClientProxy, sizeof(ComputeConstantBufferHolder))) ComputeConstantBufferHolder();
        holders[i]->size = sizes[i];
    }
    // Written to context 0 so that the wait below covers it, even while a list records.
    m_Contexts[0].writer->CreateComputeConstantBuffers(n, holders);
    WaitForRenderThreadCommands();
    for (int i = 0; i < n; ++i)
    {
        // Read after the wait; before it the holder might not have its buffer yet.
        handlesOut[i] = holders[i]->buffer;
        ZERUZ_FREE(kMemClientProxy, holders[i]);
    }
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ConstantBufferHandle* handles)
{
    int n = count < 0 ? 0 : count > 16 ? 16 : count;
    // With no render thread, or with the device borrowed, the real device gets the caller's
    // handles directly and no holders are needed.
    if (!m_Threaded || m_OwnershipDepth != 0)
        m_RealDevice->DestroyComputeConstantBuffers(n, handles);
    else
    {
        // The render thread frees the holders after destroying their buffers.
        ComputeConstantBufferHolder* holders[16] = {};
        for (int i = 0; i < n; ++i)
        {
            holders[i] = new (ZERUZ_MALLOC(kMemClientProxy, sizeof(ComputeConstantBufferHolder))) ComputeConstantBufferHolder();
            holders[i]->buffer = handles[i];
        }
        m_Contexts[0].writer->DestroyComputeConstantBuffers(n, holders);
        WaitForRenderThreadCommands();
    }
    // Cleared last, after the handles have been read. Just the first n entries are zeroed,
    // matching what was destroyed.
    for (int i = 0; i < n; ++i)
        handles[i] = 0;
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize,
                                                   const uint8_t* block, const uint32_t* offsets, const uint32_t* sizes,
                                                   const uint32_t* bindPoints)
{
    // Nothing is sent for an empty or negative count, and a larger one is cut to the 16 buffers
    // that creation allows.
    if (count <= 0)
        return;
    int n = count > 16 ? 16 : count;
    if (m_Serializing)
        GetWriter().UpdateComputeConstantBuffers(n, handles, dirtyMask, totalSize, block, offsets, sizes, bindPoints);
    else
        m_RealDevice->UpdateComputeConstantBuffers(n, handles, dirtyMask, totalSize, block, offsets, sizes, bindPoints);
}

// ---------------------------------------------------------------------------
// Display-list recording

void GfxDeviceClient::AddDisplayListPatch(int kind, const DisplayListPatch& patch)
{
    // An unknown kind is dropped, because `kind` indexes the arrays below.
    if (kind < 0 || kind >= kPatchKindCount)
        return;
    m_CurrentContext->patches[kind].push_back(patch);
    // Kinds up to kPatchMatrix carry values, and their element counts are summed per kind. Buffer
    // patches are listed without a total.
    if (kind <= kPatchMatrix)
        m_CurrentContext->valueTotals[kind] += patch.count;
}

void GfxDeviceClient::AddParameterPatches(const ParameterPatchList& patches, uint32_t streamOffset)
{
    // A patch's position names the value's header word; its elements follow.
    const dynamic_array<ParameterPatch>* lists[3] = {&patches.floats, &patches.vectors, &patches.matrices};
    // The loop index is used as the patch kind, so the order floats, vectors, matrices in `lists`
    // has to match the numbering of the kinds.
    for (int kind = 0; kind < 3; ++kind)
    {
        for (const ParameterPatch& p : *lists[kind])
        {
            DisplayListPatch patch;
            // Turns a position within the stage's block into one within the stream: a block at 84
            // with a value at 8 gives 84 + 8 + 4 = 96, the first element after the header word.
            patch.offset = uint64_t(streamOffset) + p.position + 4;
            patch.source = PatchSourceByName(p.nameId);
            patch.count = static_cast<uint16_t>(p.declaredCount);
            patch.available = static_cast<uint16_t>(p.availableCount);
            AddDisplayListPatch(kind, patch);
        }
    }
    for (const ParameterPatch& p : patches.buffers)
    {
        DisplayListPatch patch;
        // The pair's second word is the value.
        patch.offset = uint64_t(streamOffset) + p.position + 4;
        patch.source = PatchSourceBuffer(p.nameId, -1);
        AddDisplayListPatch(kPatchBuffer, patch);
    }
    // Texture values get no patch, so a list that depends on them cannot be replayed with other
    // values and is marked as not to be kept.
    if (!patches.textures.empty())
        m_CurrentContext->notCacheable = true;
}

bool GfxDeviceClient::PushRecordingContext()
{
    GfxRecordingContext& previous = *m_CurrentContext;
    // Recordings cannot be nested: the first push takes the depth from 0 to 1, and a second
    // returns false with nothing changed.
    if (m_RecordingDepth + 1 > 1)
        return false;
    ++m_RecordingDepth;
    GfxRecordingContext& context = m_Contexts[m_RecordingDepth];
    // The list starts with the stage flags of the context outside it, so IsShaderActive stays
    // correct until the list sets shaders itself. The other two values start fresh, to show what
    // the list set.
    std::memcpy(context.stageFlags, previous.stageFlags, sizeof(context.stageFlags));
    context.shadersSet = false;
    context.globalStencilBits = 0;
    m_Recording = true;
    m_CurrentContext = &context;
    // On even without a render thread or with the device borrowed: every call now has to become a
    // command in the list.
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::PopRecordingContext(ThreadedDisplayList** list, const ShaderPropertySheet* properties)
{
    // A pop without a push changes nothing and returns false, with the caller's list set to null.
    if (m_RecordingDepth == 0)
    {
        if (list != nullptr)
            *list = nullptr;
        return false;
    }
    GfxRecordingContext& context = *m_CurrentContext;
    context.writer->PopRecordingContext();
    // Read before Reset clears the flag. For the same reason the display list is built from the
    // stream and the context before that call.
    bool cacheable = !context.notCacheable;
    ThreadedDisplayList* recorded = ZERUZ_NEW(ThreadedDisplayList, kMemGfxDevice, this, kMemGfxDevice, context.stream->GetReadDataPointer(),
                                              context.stream->GetWritePosition(), context);
    context.Reset();
    // Goes back to the outer context and works out m_Serializing anew: the stream is used again
    // just when there is a render thread that currently holds the device.
    --m_RecordingDepth;
    m_Recording = m_RecordingDepth > 0;
    m_Serializing = m_Recording || (m_Threaded && m_OwnershipDepth == 0);
    m_CurrentContext = &m_Contexts[m_RecordingDepth];
    // Recording has only stored the commands so far, so they are carried out here, once, whether
    // or not the list is kept. It has to follow the switch back, or the call would be recorded
    // into the list's own context.
    recorded->Call(properties);
    // False means there is no reusable list, not that the commands were lost: they have just been
    // played.
    if (!cacheable)
    {
        recorded->Release();
        if (list != nullptr)
            *list = nullptr;
        return false;
    }
    // The caller takes over the reference and has to release the list in the end. If it did not
    // ask for one, the reference is dropped here.
    if (list != nullptr)
        *list = recorded;
    else
        recorded->Release();
    return true;
}

// ---------------------------------------------------------------------------
// Creation

GfxDeviceClient* PeekGfxDeviceClient()
{
    // Null when the current device is not a client, as in the modes where
    // CreateClientGfxDeviceOver returns the real device itself.
    return dynamic_cast<GfxDeviceClient*>(PeekGfxDevice());
}

GfxDevice* CreateClientGfxDeviceOver(GfxDevice* real, int threadingMode, bool noWorkerWait)
{
    if (real == nullptr)
        return nullptr;
    // These two modes use no client: the real device is registered and returned, with the calling
    // thread as its thread. Callers therefore cannot assume that the result is a GfxDeviceClient.
    if (threadingMode == kGfxThreadingModeDirect || threadingMode == kGfxThreadingModeSplitJobs)
    {
        SetRealGfxDevice(real);
        SetRealGfxDeviceThread(GetCurrentGfxThreadID());
        return real;
    }
    bool threaded = threadingMode != kGfxThreadingModeNonThreaded;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDeviceClient* client = new GfxDeviceClient(threadingMode, noWorkerWait);
    // This thread still makes the calls during attach, so it is named as the device thread first.
    // StartRenderThread comes last, because after it the real device belongs to the render thread.
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    client->AttachRealDevice(real);
    client->StartRenderThread();
    return client;
}

GfxDevice* CreateClientGfxDevice(int rendererKind, bool noWorkerWait)
{
    // If no real device could be created, the null passes through and no client is built.
    return CreateClientGfxDeviceOver(CreateRealGfxDevice(rendererKind), GetGfxThreadingMode(), noWorkerWait);
}
