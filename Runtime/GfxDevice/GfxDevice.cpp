/*
 * Implements the shared behaviour of graphics devices and the process-wide state around them: the
 * main and real device pointers, the render thread's id, texture ids and hooks installed by higher
 * libraries. Transform setters keep the caller's matrices next to the device's converted
 * projection, and either recompute the products or mark them stale. Many operations are plain
 * defaults that run at once on the calling thread or report through ErrorString that they are
 * unsupported; back ends build on them. Teardown depends on order: the global pointers are cleared
 * first, pending geometry jobs are synced next, and only then is the device deleted.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <mutex>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GPUFenceManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/IndexAllocator.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <pthread.h>

namespace
{
// Both pointers may name the same device. DestroyRealGfxDevice and DestroyGfxDevice compare them,
// so that a shared device is deleted once and neither pointer is left dangling.
GfxDevice* g_MainDevice = nullptr;
GfxDevice* g_RealDevice = nullptr;
std::atomic<uint64_t> g_RealDeviceThread{0};
int g_ThreadingMode = kGfxThreadingModeDirect;
std::atomic<uint32_t> g_ComputeBufferCounter{0};
GfxEndOfFrameScheduler g_EndOfFrameScheduler = nullptr;

// Allocator index i is published as id i + 11, so index 5 is id 16. ReleaseTextureID undoes the
// shift and ignores smaller ids.
constexpr uint32_t kFirstTextureID = 11;
constexpr uint32_t kTextureIDReuseDelay = 1024;

struct TextureIDAllocator
{
    SimpleLock lock;
    DelayedIndexAllocator indices{kTextureIDReuseDelay};
};
TextureIDAllocator& GetTextureIDAllocator()
{
    // Created on first use and never deleted, so ids can still be released while static objects
    // are being destroyed.
    static TextureIDAllocator* allocator = new TextureIDAllocator();
    return *allocator;
}

uint64_t CurrentThreadID()
{
    return static_cast<uint64_t>(pthread_self());
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Matrices are stored column by column, so element (row, c) is at c * 4 + row. Negating row 1
// flips the resulting y, negating row 2 the resulting z.
void NegateRow(Matrix4x4f& m, int row)
{
    for (int c = 0; c < 4; ++c)
        m.m_Data[c * 4 + row] = -m.m_Data[c * 4 + row];
}

}

// INT_MAX is also the status that the base RequestAsyncReadback leaves behind, so a new record and
// an unsupported request look alike.
GfxAsyncReadbackData::GfxAsyncReadbackData() : status(INT_MAX) {}

GfxDeviceState::GfxDeviceState()
{
    for (Matrix4x4f* m : {&world, &view, &inverseView, &projection, &deviceProjection, &viewProjection, &worldView})
        m->SetIdentity();
}

// ---------------------------------------------------------------------------
// Construction

GfxDevice::GfxDevice(MemLabelId label) : m_MemLabel(label)
{
    // Serials start at 1 and tell devices apart even when a new one is allocated at the address of
    // a deleted one.
    static std::atomic<uint32_t> s_NextSerial{1};
    m_InstanceSerial = s_NextSerial.fetch_add(1);
    for (Matrix4x4f* m : {&m_WorldMatrix, &m_ViewMatrix, &m_InverseViewMatrix, &m_ProjectionMatrix, &m_DeviceProjectionMatrix,
                          &m_ViewProjectionMatrix, &m_WorldViewMatrix})
        m->SetIdentity();
    m_Stereo.InitStereo(nullptr, this);
    char name[32];
    for (int i = 0; i < kMaxSubPassInputs; ++i)
    {
        // The buffer is overwritten on each turn, so Init must not hold on to the pointer.
        std::snprintf(name, sizeof(name), "_ZeruzFBInput%d", i);
        m_FramebufferInputNames[i].Init(name);
    }
    m_ImmediateMode = new ImmediateModeState(*this);
}

GfxDevice::~GfxDevice()
{
    // Frees the ids handed out by CreateOwnedTextureID; ids from CreateTextureID remain their
    // callers' to free.
    for (TextureID id : m_OwnedTextureIDs)
        ReleaseTextureID(id);
    m_OwnedTextureIDs.clear();
    // The back-buffer records belong to the device; back ends that sized
    // them larger free their own before this runs.
    GfxDevice::DeallocRenderSurface(m_BackBufferColor);
    GfxDevice::DeallocRenderSurface(m_BackBufferDepth);
    delete m_FrameTimingManager;
    // Immediate mode draws through the dynamic vertex buffer, so it goes before that buffer does.
    delete m_ImmediateMode;
    delete m_SharedGeometry;
    delete m_DynamicVBO;
}

namespace
{
// Dynamic vertex buffers are made under one process-wide lock: the main
// thread and the render thread may both ask first.
std::mutex& DynamicVBOCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Held on every call, not just for the creation, because the pointer itself is read and
    // written under it. The returned reference is used after the lock is gone and stays valid
    // until SetDynamicVBO or the destructor.
    std::lock_guard<std::mutex> lock(DynamicVBOCreationMutex());
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = new DynamicVBO(*this);
    return *m_DynamicVBO;
}

// Maps x and y from 0 to 1 over the whole viewport. The projection goes first because
// SetProjectionMatrix leaves the view-projection product alone, and SetViewMatrix then rebuilds it
// from the new projection. The view goes before the world because setting a view resets the world
// matrix.
void LoadFullScreenOrthoMatrices(GfxDevice& device)
{
    Matrix4x4f ortho, identity;
    identity.SetIdentity();
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

// Takes ownership of the buffer and deletes the one held, so references obtained earlier from
// GetDynamicVBO end here. Passing null makes the next GetDynamicVBO create a plain DynamicVBO.
void GfxDevice::SetDynamicVBO(DynamicVBO* buffer)
{
    delete m_DynamicVBO;
    m_DynamicVBO = buffer;
}

void GfxDevice::SetRendererKind(int renderer, int maxBufferedFrames, int defaultDepthResolveFormat)
{
    m_Renderer = renderer;
    m_MaxBufferedFrames = maxBufferedFrames;
    m_DefaultDepthResolveFormat = defaultDepthResolveFormat;
}

// ---------------------------------------------------------------------------
// State and simple stores

void GfxDevice::InvalidateState()
{
    m_ImmediateMode->Reset();
    m_UserBackfaceMode = false;
    m_ForcedCullMode = -1;
}

// Foreign code is about to use the graphics API, so remembered state can no longer be relied on.
// The same reset runs afterwards, since whatever was remembered in between may be stale too.
void GfxDevice::BeforeNativePluginEvent()
{
    InvalidateState();
}

void GfxDevice::AfterNativePluginEvent()
{
    InvalidateState();
}

namespace
{
// Installed from whichever thread registers a plug-in, read by the thread
// that performs the device's operations.
std::atomic<GfxPluginDeviceEventHandler> s_PluginDeviceEventHandler{nullptr};
}

void SetGfxPluginDeviceEventHandler(GfxPluginDeviceEventHandler handler)
{
    s_PluginDeviceEventHandler.store(handler, std::memory_order_release);
}

// The plug-in table sits above the device: its library installs the walk.
void GfxDevice::NotifyPluginsOfDeviceEvent(int event)
{
    // Loaded once into a local, so the pointer tested for null is the one that gets called even if
    // another thread installs a new handler meanwhile. Without a device or a handler the state is
    // not invalidated either.
    const GfxPluginDeviceEventHandler handler = s_PluginDeviceEventHandler.load(std::memory_order_acquire);
    if (!IsGfxDeviceCreated() || handler == nullptr)
        return;
    BeforeNativePluginEvent();
    handler(event);
    AfterNativePluginEvent();
}

namespace
{
// Installed on the main thread before rendering starts, read by the device's
// thread.
std::atomic<GfxAsyncUploadSliceFunc> s_AsyncUploadSlice{nullptr};
std::atomic<GfxAsyncUploadWaitFunc> s_AsyncUploadWait{nullptr};
}

// The two functions are stored separately and each is tested on its own where it is used, so
// either may be null; the matching upload call then does nothing.
void SetGfxAsyncUploadOperations(GfxAsyncUploadSliceFunc slice, GfxAsyncUploadWaitFunc wait)
{
    s_AsyncUploadSlice.store(slice, std::memory_order_release);
    s_AsyncUploadWait.store(wait, std::memory_order_release);
}

// The owners' upload steps run here with this device, inside the slice.
void GfxDevice::AsyncResourceUpload(int timeSliceMs, const AsyncUploadSettings& settings)
{
    if (const GfxAsyncUploadSliceFunc slice = s_AsyncUploadSlice.load(std::memory_order_acquire))
        slice(this, timeSliceMs, settings);
}

void GfxDevice::AsyncResourceUploadWithCallback(const AsyncUploadHandle& request, const AsyncUploadSettings& settings)
{
    if (!request.IsValid())
        return;
    if (const GfxAsyncUploadWaitFunc wait = s_AsyncUploadWait.load(std::memory_order_acquire))
        wait(this, request, settings);
}

void GfxDevice::ForwardToVRDevice(int eventID, int64_t argument)
{
    if (IVRDevice* vr = GetVRDevice())
        vr->HandleGfxDeviceEvent(eventID, argument);
}

// Through the shader side, which picks the back end's constructor by the
// program type.
GpuProgram* GfxDevice::CreateGpuProgram(int programType, const void* code, size_t codeSize, const GpuProgramParameters* params)
{
    // Stands in for the parameters when the caller passes none.
    GpuProgramCreationParams local;
    return CreateGpuProgramForType(programType, code, codeSize, params != nullptr ? *AsCreationParams(params) : local);
}

void GfxDevice::WriteScratchBuffer(ScratchBuffer* scratch, const void* data, size_t size)
{
    if (scratch != nullptr)
        scratch->Write(data, size);
}

void GfxDevice::ReleaseNativeGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::ReserveSharedGeometryBuffer(int kind, uint32_t count, uint32_t stride)
{
    GetSharedGeometryBuffers().Reserve(kind, count, stride);
}

void GfxDevice::SetGraphicsCapsValue(int field, int value)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Fields outside the array are ignored without a message, so callers may pass numbers this
    // build does not know.
    if (field >= 0 && field < static_cast<int>(sizeof(caps.genericField) / sizeof(caps.genericField[0])))
        caps.genericField[field] = value;
}

void GfxDevice::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
}

int GfxDevice::GetMinItemsPerRenderJob()
{
    return 128;
}

void GfxDevice::SetGlobalStencilBits(int bits)
{
    m_GlobalStencilBits = bits;
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::GetGlobalDepthBias(float* bias, float* slopeBias)
{
    if (bias != nullptr)
        *bias = m_GlobalDepthBias;
    if (slopeBias != nullptr)
        *slopeBias = m_GlobalSlopeDepthBias;
}

RectInt GfxDevice::GetViewportRect()
{
    return GetViewport();
}

// ---------------------------------------------------------------------------
// Transform state

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    // Only bit 2 (value 4) of the transform type matters here: it marks transforms that turn the
    // winding round. Types 4 and 6 flip the front face, 0 and 3 do not.
    SetFrontFaceFlip((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewDirty = true;
}

// Besides storing the view, this resets the world matrix to identity and rebuilds the
// view-projection product. Callers must therefore set the world matrix after the view, never
// before it.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = true;
    m_BuiltinValues.changed = 1;
    // A camera's passes set its view again unchanged: the inverse they
    // would compute is the one held.
    if (std::memcmp(&matrix, &m_ViewMatrix, sizeof(Matrix4x4f)) != 0)
    {
        m_ViewMatrix = matrix;
        // A view that cannot be inverted gets an identity inverse, so readers never see a
        // half-computed matrix or the inverse of the previous view.
        if (!Matrix4x4f::Invert3DAffine(matrix, m_InverseViewMatrix))
            m_InverseViewMatrix.SetIdentity();
    }
    m_WorldMatrix.SetIdentity();
    m_BuiltinValues.changed = 1;
    m_ViewProjectionMatrix = Multiply(m_DeviceProjectionMatrix, m_ViewMatrix);
    m_TransformChangeFlags |= 1;
    if (m_StereoEnabled)
    {
        // Both eyes get the same matrix. Code that wants separate eyes has to write them after
        // this call, or they are overwritten.
        SetStereoMatrix(0, kStereoKindView, matrix);
        SetStereoMatrix(1, kStereoKindView, matrix);
    }
}

// Keeps two versions: m_ProjectionMatrix as given and m_DeviceProjectionMatrix in the conventions
// of the device. The view-projection product is not rebuilt here, so a caller that does not go on
// to set a view must call UpdateViewProjectionMatrix.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinValues.changed = 1;
    m_DeviceProjectionMatrix = matrix;
    // The real device does the conversion when there is one, since its back end knows the
    // conventions; this object may only stand in front of it. The flip flag is still this object's
    // own.
    GfxDevice* real = PeekRealGfxDevice();
    (real != nullptr ? real : this)->CalculateDeviceProjectionMatrix(m_DeviceProjectionMatrix, GetGraphicsCaps().usesOpenGLTextureCoords, m_InvertProjectionMatrix);
    m_ProjectionMatrix = matrix;
    m_TransformChangeFlags |= 2;
    if (m_StereoEnabled)
    {
        SetStereoMatrix(0, kStereoKindProjection, matrix);
        SetStereoMatrix(1, kStereoKindProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_BuiltinValues.changed = 1;
    m_ViewProjectionMatrix = Multiply(m_DeviceProjectionMatrix, m_ViewMatrix);
}

// Rewrites a projection with clip depth from -w to w in place. With glStyleDepth that range stays
// and only a reversed depth negates z; invertY has no effect on that path. Otherwise y is flipped
// on request and depth is remapped to 0..w.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool glStyleDepth, bool invertY)
{
    const bool reversed = GetGraphicsCaps().usesReverseZ;
    if (glStyleDepth)
    {
        if (reversed)
            NegateRow(m, 2);
        return;
    }
    if (invertY)
        NegateRow(m, 1);
    // The new z is s * z + 0.5 * w. With w = 1, a near z of -1 becomes 0 and a far z of 1 becomes
    // 1; with reversed depth the same points become 1 and 0.
    const float s = reversed ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m.m_Data[c * 4 + 2] = s * m.m_Data[c * 4 + 2] + 0.5f * m.m_Data[c * 4 + 3];
}

// The flip is applied to the existing device matrix instead of converting the projection again.
// Since negating the row twice restores it, the early return is essential: enabling an already
// enabled flip would otherwise undo it.
void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_ProjectionFlipSign = enable ? -1.0f : 1.0f;
    NegateRow(m_DeviceProjectionMatrix, 1);
    m_TransformChangeFlags |= 2;
    m_BuiltinValues.changed = 1;
    m_ViewProjectionMatrix = Multiply(m_DeviceProjectionMatrix, m_ViewMatrix);
}

// Computed on demand, since the world matrix may change many times between reads. Whatever writes
// the world or view matrix must set m_WorldViewDirty, or this returns the old product.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_WorldViewDirty)
    {
        m_WorldViewMatrix = Multiply(m_ViewMatrix, m_WorldMatrix);
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix()
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix()
{
    return m_ViewMatrix;
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix()
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix()
{
    return m_DeviceProjectionMatrix;
}

namespace
{
// The stereo matrix kinds that can be written, in the order they are
// written back.
constexpr int kSavedStereoKinds[] = {kStereoKindProjection, kStereoKindView, kStereoKindWorldToCamera, kStereoKindCameraToWorld,
                                     kStereoKindCameraProjection, kStereoKindCameraInverseProjection};
// Must equal the length of kSavedStereoKinds, and m_SavedStereoMatrices needs that many entries
// for each eye.
constexpr int kSavedStereoKindCount = 6;
}  // namespace

Matrix4x4f GfxDevice::GetStereoMatrix(int eye)
{
    Matrix4x4f viewProjection;
    // The eye's combined matrix is returned; the separate kinds come from GetStereoMatrixOfType.
    m_Stereo.GetStereoMatrix(eye, kStereoKindViewProjection, &viewProjection);
    return viewProjection;
}

void GfxDevice::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    m_Stereo.SetStereoMatrix(eye, kind, matrix);
}

void GfxDevice::GetStereoMatrixOfType(int eye, int kind, Matrix4x4f* out)
{
    m_Stereo.GetStereoMatrix(eye, kind, out);
}

void GfxDevice::SetStereoEyeVector(int, const float*)
{
    // The stereo record keeps no eye vectors: the eyes' positions come
    // from their camera-to-world matrices.
}

void GfxDevice::SetStereoProjectionMatrices(const Matrix4x4f& left, const Matrix4x4f& right)
{
    m_Stereo.SetStereoMatrix(0, kStereoKindProjection, left);
    m_Stereo.SetStereoMatrix(1, kStereoKindProjection, right);
}

void GfxDevice::SetStereoActiveEyes(int eyeMask)
{
    m_StereoActiveEyes = eyeMask;
    m_Stereo.SetEyeMask(eyeMask);
}

// There is a single save slot, so saves do not nest: a second save before the restore replaces the
// first.
void GfxDevice::SaveStereoMatrices()
{
    // The main-thread matrices of both eyes, then the per-eye constants.
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < kSavedStereoKindCount; ++k)
            m_Stereo.GetStereoMatrix(eye, kSavedStereoKinds[k], &m_SavedStereoMatrices[eye][k]);
    m_StereoMatricesSaved = true;
    m_Stereo.SaveStereoConstants();
}

void GfxDevice::RestoreStereoMatrices()
{
    // A restore uses up the save, so an unmatched or repeated restore changes nothing.
    if (!m_StereoMatricesSaved)
        return;
    // Projection before view, so the view-projections come out as saved;
    // the constants saved with them then replace what these writes uploaded.
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < kSavedStereoKindCount; ++k)
            m_Stereo.SetStereoMatrix(eye, kSavedStereoKinds[k], m_SavedStereoMatrices[eye][k]);
    m_StereoMatricesSaved = false;
    m_Stereo.RestoreStereoConstants();
}

void GfxDevice::SetSinglePassStereoMode(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    m_Stereo.SetStereoRenderingMode(mode);
}

// Eye masks count only in single-pass mode 1; in the other modes every eye passes. Eye 0 is bit 1
// and eye 1 is bit 2, and swap exchanges them: eye 0 with swap tests 1 ^ 3 = 2.
bool GfxDevice::IsEyeSelected(int eye, int eyeMask, bool swap) const
{
    if (m_SinglePassStereo != 1)
        return true;
    int bit = eye != 0 ? 2 : 1;
    if (swap)
        bit ^= 3;
    return (eyeMask & bit) != 0;
}

// Copies plain values only. The matrices held inside m_Stereo are not part of the record;
// SaveStereoMatrices covers those. RestoreState must list the same fields, so a new one has to be
// added to both methods and to GfxDeviceState.
void GfxDevice::SaveState(GfxDeviceState& s)
{
    s.builtins = m_BuiltinValues;
    s.projectionFlipSign = m_ProjectionFlipSign;
    s.world = m_WorldMatrix;
    s.view = m_ViewMatrix;
    s.inverseView = m_InverseViewMatrix;
    s.projection = m_ProjectionMatrix;
    s.deviceProjection = m_DeviceProjectionMatrix;
    s.viewProjection = m_ViewProjectionMatrix;
    s.worldView = m_WorldViewMatrix;
    s.worldViewDirty = m_WorldViewDirty;
    s.renderer = m_Renderer;
    s.maxBufferedFrames = m_MaxBufferedFrames;
    s.defaultDepthResolveFormat = m_DefaultDepthResolveFormat;
    s.invertProjection = m_InvertProjectionMatrix;
    s.userBackface = m_UserBackfaceMode;
    s.forcedCullMode = m_ForcedCullMode;
    s.depthBias = m_GlobalDepthBias;
    s.slopeDepthBias = m_GlobalSlopeDepthBias;
    s.stencilBits = m_GlobalStencilBits;
    s.singlePassStereo = m_SinglePassStereo;
    s.stereoActiveEyes = m_StereoActiveEyes;
}

void GfxDevice::RestoreState(const GfxDeviceState& s)
{
    m_BuiltinValues = s.builtins;
    m_ProjectionFlipSign = s.projectionFlipSign;
    m_WorldMatrix = s.world;
    m_ViewMatrix = s.view;
    m_InverseViewMatrix = s.inverseView;
    m_ProjectionMatrix = s.projection;
    m_DeviceProjectionMatrix = s.deviceProjection;
    m_ViewProjectionMatrix = s.viewProjection;
    m_WorldViewMatrix = s.worldView;
    // Travels together with the product above: a product that was stale when saved is still marked
    // stale and gets recomputed on the next read.
    m_WorldViewDirty = s.worldViewDirty;
    m_Renderer = s.renderer;
    m_MaxBufferedFrames = s.maxBufferedFrames;
    m_DefaultDepthResolveFormat = s.defaultDepthResolveFormat;
    m_InvertProjectionMatrix = s.invertProjection;
    m_UserBackfaceMode = s.userBackface;
    m_ForcedCullMode = s.forcedCullMode;
    m_GlobalDepthBias = s.depthBias;
    m_GlobalSlopeDepthBias = s.slopeDepthBias;
    m_GlobalStencilBits = s.stencilBits;
    m_SinglePassStereo = s.singlePassStereo;
    m_StereoActiveEyes = s.stereoActiveEyes;
    // The members were assigned directly, so the stereo record has to be told as well. Going
    // through SetSinglePassStereoMode would not work here, because it returns early when the mode
    // already matches.
    m_Stereo.SetStereoRenderingMode(m_SinglePassStereo);
    m_Stereo.SetEyeMask(m_StereoActiveEyes);
}

void GfxDevice::CopyStateFrom(GfxDevice& other)
{
    if (&other == this)
        return;
    // The whole state passes through a temporary record, so both devices need only SaveState and
    // RestoreState. Copying a device onto itself returned above.
    GfxDeviceState* state = new GfxDeviceState();
    other.SaveState(*state);
    RestoreState(*state);
    delete state;
}

// ---------------------------------------------------------------------------
// Buffers and draws

void GfxDevice::AllocateConstantBufferStorage(void** memoryOut, const ConstantBufferHandle* keys, const int* sizes, int count)
{
    GfxUnused(keys);
    // Each block is 16-byte aligned and at least 1 byte long, so sizes of zero or less still yield
    // a real pointer. Ownership passes to the caller until UpdateConstantBuffers frees the blocks.
    for (int i = 0; i < count; ++i)
        memoryOut[i] = ::operator new(static_cast<size_t>(sizes[i] > 0 ? sizes[i] : 1), std::align_val_t(16));
}

// The second half of AllocateConstantBufferStorage: uploads each block, frees it and nulls the
// caller's entry. The blocks must come from that function, because the aligned delete has to match
// its aligned new.
void GfxDevice::UpdateConstantBuffers(JobFence fence, void** memory, const ConstantBufferHandle* keys, const int* sizes, int count)
{
    // The job that fills the blocks finishes before they are read.
    JobWaitHandle job = GetGfxJobFenceHandle(fence);
    if (!job.IsNull() && JobQueueExists())
        WaitForJobAndClear(job);
    for (int i = 0; i < count; ++i)
    {
        // The block is freed right after this call, so an override of UpdateConstantBuffer must
        // have finished with the data when it returns.
        UpdateConstantBuffer(keys[i], memory[i], sizes[i]);
        ::operator delete(memory[i], std::align_val_t(16));
        memory[i] = nullptr;
    }
}

GfxBuffer* GfxDevice::CreateScratchBuffer(const GfxBufferDesc& desc)
{
    return CreateBuffer(desc);
}

void* GfxDevice::BeginScratchBufferWrite(GfxBuffer* buffer)
{
    // Maps the whole buffer from offset 0; a null buffer gives a null pointer.
    return buffer != nullptr ? BeginBufferWrite(buffer, 0, static_cast<size_t>(buffer->GetSize())) : nullptr;
}

void GfxDevice::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address,
                                   uint32_t flags)
{
    GfxUnused(value, address, flags);
    if (buffer == nullptr || ranges == nullptr || count <= 0)
        return;
    // One mapping has to cover all ranges, in whatever order they come. Ranges of 16 bytes at 32
    // and 32 bytes at 0 give begin 0 and end 48, and the sources are then copied to mapped + 32
    // and mapped + 0.
    uint64_t begin = UINT64_MAX;
    uint64_t end = 0;
    for (int i = 0; i < count; ++i)
    {
        // Added in 64 bits, so an offset near the 32-bit limit cannot wrap and slip past the size
        // check below.
        uint64_t rangeEnd = uint64_t(ranges[i].offset) + ranges[i].size;
        begin = ranges[i].offset < begin ? ranges[i].offset : begin;
        end = rangeEnd > end ? rangeEnd : end;
    }
    // The update is all or nothing: one range beyond the buffer rejects every range. The second
    // test catches requests that contain no bytes.
    if (end > buffer->GetSize() || begin >= end)
        return;
    uint8_t* mapped = static_cast<uint8_t*>(BeginBufferWrite(buffer, static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
    if (mapped == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        if (ranges[i].size != 0)
            std::memcpy(mapped + (ranges[i].offset - begin), ranges[i].source, ranges[i].size);
    EndBufferWrite(buffer, static_cast<size_t>(end - begin));
}

void GfxDevice::AddBatchedDrawCallStat(int vertexCount, int instanceCount)
{
    GfxUnused(vertexCount, instanceCount);
    // The draw group's fourth counter counts batched draw calls.
    ++m_FrameStats.draws.counters[3];
}

void* GfxDevice::CreateAndUpdateSkinPoseBuffer(const Matrix4x4f* bones, int boneCount)
{
    // The pose belongs to the caller, who gets it back already filled with the bones.
    void* pose = CreateSkinPoseBuffer();
    UpdateSkinPoseBuffer(pose, bones, boneCount);
    return pose;
}

uint64_t GfxDevice::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    GfxUnused(texture, width, height, format, mipCount);
    // Tile width in the low and height in the high 32 bits.
    return 0x100000001ull;
}

void GfxDevice::ExecuteWithDevice(GfxDeviceFunction function)
{
    if (function != nullptr)
        function(this, 1);
}

void GfxDevice::PresentFrameForDisplay(int display)
{
    GfxUnused(display);
    PresentFrame();
}

// The base device is not asynchronous at all: when this returns, every command has run and
// OnComplete has been called on it.
void GfxDevice::ExecuteAsync(JobFence dependsOn, int count, GfxDeviceAsyncCommand** commands, ExecuteAsyncFunction function, void* userData)
{
    // Every command runs here, one after another, once the work it reads is done.
    if (dependsOn.id != 0)
        WaitForJob(GetGfxJobFenceHandle(dependsOn));
    for (int i = 0; i < count; ++i)
    {
        // Set before the function runs, so both it and OnComplete can reach the device through the
        // command. OnComplete is the last access to the command, and it happens even when there is
        // no function.
        commands[i]->device = this;
        if (function != nullptr)
            function(this, commands[i], userData);
        commands[i]->OnComplete();
    }
}

// Nothing is copied: the captured record is the caller's own pointer. DestroyDeviceStateRecord
// accordingly only clears the pointer and frees nothing, so the surface stays with its owner.
void GfxDevice::CaptureDeviceStateRecord(RenderSurfaceBase* record, RenderSurfaceBase** out, int value)
{
    GfxUnused(value);
    if (out != nullptr)
        *out = record;
}

void GfxDevice::DestroyDeviceStateRecord(RenderSurfaceBase** record)
{
    if (record != nullptr)
        *record = nullptr;
}

void GfxDevice::ExecuteEndOfFrameCallbacks()
{
    // Two full passes: every callback sees 0 before any callback sees 1. Work in the second pass
    // can thus count on the first pass being over for all of them.
    for (GfxDeviceFunction f : m_EndOfFrameCallbacks)
        f(this, 0);
    for (GfxDeviceFunction f : m_EndOfFrameCallbacks)
        f(this, 1);
}

void GfxDevice::RunRenderThreadCallback(RenderThreadCallback callback, int eventID, void* data)
{
    if (callback != nullptr)
        callback(eventID, data);
}

void GfxDevice::RunRenderThreadCallbackWithData(RenderThreadCallback callback, void* data)
{
    RunRenderThreadCallback(callback, 6, data);
}

void GfxDevice::IssuePluginCustomTextureUpdate(TextureUpdateCallback callback, const GfxTextureUpdateRecord& record)
{
    GfxUnused(callback, record);
    ErrorString("IssuePluginCustomTextureUpdate is not supported by this GfxDevice");
}

// The state is invalidated on both sides even when the callback is null.
void GfxDevice::InvokePluginEventCallback(PluginEventCallback callback, void* userData)
{
    BeforeNativePluginEvent();
    if (callback != nullptr)
        callback(userData);
    AfterNativePluginEvent();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // fetch_add returns the value before the addition, so the first id is 1, and 0 does not occur
    // until the 32-bit counter wraps. The counter is shared by all devices and may be used from
    // several threads.
    return g_ComputeBufferCounter.fetch_add(1) + 1;
}

void GfxDevice::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    GfxUnused(source, destination);
    ErrorString("CopyBuffer is not supported by this GfxDevice");
}

// ---------------------------------------------------------------------------
// Statistics

void GfxDevice::ResetFrameStats()
{
    m_FrameStats.Reset();
    m_FrameStats.mainThreadFrameTime = 0.0f;
    m_FrameStats.renderThreadFrameTime = 0.0f;
}

void GfxDevice::BeginFrameStats()
{
    m_FrameStats.BeginTiming();
}

void GfxDevice::EndFrameStats()
{
    m_FrameStats.EndMainThreadTiming();
}

// Holds one set of counters, so a second save replaces the first. Restoring does not use it up and
// can be repeated.
void GfxDevice::SaveFrameStats()
{
    m_SavedFrameStats.CopyCountersFrom(m_FrameStats);
}

void GfxDevice::RestoreFrameStats()
{
    m_FrameStats.CopyCountersFrom(m_SavedFrameStats);
}

// ---------------------------------------------------------------------------
// Texture ids, native textures, formats

TextureID AllocateTextureID()
{
    TextureIDAllocator& a = GetTextureIDAllocator();
    SimpleLock::AutoLock lock(a.lock);
    return TextureID(a.indices.Allocate() + kFirstTextureID);
}

void ReleaseTextureID(TextureID id)
{
    // Without this test the subtraction below would hand the allocator an index it never gave out;
    // id 3, for instance, would become -8 or a huge unsigned value.
    if (id.m_ID < kFirstTextureID)
        return;
    TextureIDAllocator& a = GetTextureIDAllocator();
    SimpleLock::AutoLock lock(a.lock);
    a.indices.Free(id.m_ID - kFirstTextureID);
}

// Ids handed out before the reset may be handed out again, so no texture may still be using one.
void ResetTextureIDAllocatorForTests()
{
    TextureIDAllocator& a = GetTextureIDAllocator();
    SimpleLock::AutoLock lock(a.lock);
    a.indices.Reset();
}

TextureID GfxDevice::CreateTextureID()
{
    return AllocateTextureID();
}

void GfxDevice::FreeTextureID(TextureID texture)
{
    ReleaseTextureID(texture);
}

// The device remembers the id and releases it in its destructor. Do not pass it to FreeTextureID
// as well: that does not take it off the list, and the id would be released twice.
TextureID GfxDevice::CreateOwnedTextureID()
{
    TextureID id = CreateTextureID();
    m_OwnedTextureIDs.push_back(id);
    return id;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture, int dim)
{
    GfxUnused(dim);
    GetResourceIdMap().UpdateResource(texture.m_ID, nativeTexture);
}

// Clears the native pointer but leaves the id allocated; giving the id back takes a separate
// FreeTextureID.
void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    GetResourceIdMap().UpdateResource(texture.m_ID, nullptr);
}

RenderTextureFormat GfxDevice::GetDefaultRTFormat()
{
    return GetRenderTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(GetGraphicsCaps().defaultColorFormat));
}

RenderTextureFormat GfxDevice::GetDefaultHDRRTFormat()
{
    return GetRenderTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(GetGraphicsCaps().defaultHDRFormat));
}

// ---------------------------------------------------------------------------
// Read-back

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    return new GfxAsyncReadbackData();
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    delete data;
}

// The base never starts a read-back. It reports the error and sets the status, so a caller that
// polls the record does not see an old result.
void GfxDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request)
{
    GfxUnused(request);
    if (data == nullptr)
        return;
    ErrorString("This GfxDevice does not support asynchronous readback");
    data->status = INT_MAX;
}

// ---------------------------------------------------------------------------
// Resource recovery

namespace
{
GfxReloadHooks g_ReloadHooks;
CallbackArray g_ResourcesRecreated;
}

CallbackArray& GetGfxResourcesRecreatedCallbacks()
{
    return g_ResourcesRecreated;
}

void SetGfxReloadHooks(const GfxReloadHooks& hooks)
{
    g_ReloadHooks = hooks;
}

namespace
{
GfxRenderTargetHooks g_RenderTargetHooks;
}

void SetGfxRenderTargetHooks(const GfxRenderTargetHooks& hooks)
{
    g_RenderTargetHooks = hooks;
}

const GfxRenderTargetHooks& GetGfxRenderTargetHooks()
{
    return g_RenderTargetHooks;
}

// The flags are independent bits handled in a fixed order: 4 reloads textures, 2 only reports an
// error, 1 recreates render textures. Flags of 5 reload the textures and then recreate the render
// textures.
void GfxDevice::ReloadResources(uint32_t flags)
{
    if ((flags & 4) != 0 && g_ReloadHooks.reloadTextures != nullptr)
        g_ReloadHooks.reloadTextures();
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) != 0)
    {
        if (g_ReloadHooks.recreateRenderTextures != nullptr)
            g_ReloadHooks.recreateRenderTextures();
        // Runs after the hook, so the listeners find the render textures already recreated. They
        // are told even when no hook is installed.
        g_ResourcesRecreated.Invoke();
    }
}

// ---------------------------------------------------------------------------
// Threadable device

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps,
                                               const ShaderPropertySheet* globalProps)
{
    GfxUnused(programs, localProps, globalProps);
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// Duplicates are not filtered: a buffer registered twice must be unregistered twice.
void GfxThreadableDevice::RegisterBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        m_Buffers.push_back(buffer);
}

// Removes the first match by moving the last entry into its place, which avoids shifting the rest
// but does not keep the order. A buffer that is not in the list is ignored.
void GfxThreadableDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        if (m_Buffers[i] == buffer)
        {
            m_Buffers[i] = m_Buffers.back();
            m_Buffers.pop_back();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Process-wide access

GfxDevice& GetGfxDevice()
{
    // Requires a device to exist. Code that may run before creation or during teardown should use
    // PeekGfxDevice or IsGfxDeviceCreated.
    return *g_MainDevice;
}

GfxDevice* PeekGfxDevice()
{
    return g_MainDevice;
}

bool IsGfxDeviceCreated()
{
    return g_MainDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    g_MainDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    return *g_RealDevice;
}

GfxDevice* PeekRealGfxDevice()
{
    return g_RealDevice;
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealDevice = device;
}

void SetRealGfxDeviceThread(uint64_t threadID)
{
    // Stored before the device is notified, so IsRealGfxDeviceThread already answers for the new
    // thread inside OnRenderThreadChanged.
    g_RealDeviceThread.store(threadID);
    if (g_RealDevice != nullptr)
        g_RealDevice->OnRenderThreadChanged();
}

bool IsRealGfxDeviceThread()
{
    return g_RealDeviceThread.load() == CurrentThreadID();
}

uint64_t GetCurrentGfxThreadID()
{
    return CurrentThreadID();
}

void SetGfxThreadingMode(int mode)
{
    g_ThreadingMode = mode;
}

int GetGfxThreadingMode()
{
    return g_ThreadingMode;
}

void DestroyRealGfxDevice()
{
    GfxDevice* device = g_RealDevice;
    // Cleared before the delete, so code reached from the destructor finds no device through the
    // Peek functions instead of a half-destroyed one.
    g_RealDevice = nullptr;
    if (device == g_MainDevice)
        g_MainDevice = nullptr;
    delete device;
}

// Deletes the main device if there is one, then clears the globals in any case, so it also works
// without a device. A real device that is a separate object is not deleted here;
// DestroyRealGfxDevice does that.
void DestroyGfxDevice()
{
    if (g_MainDevice != nullptr)
    {
        GfxDevice* device = g_MainDevice;
        g_MainDevice = nullptr;
        if (device == g_RealDevice)
            g_RealDevice = nullptr;
        // The active store may be the one inside this device; it has to be detached before the
        // delete, or later reads would go to freed memory.
        if (&GetBuiltinValueStore() == &device->GetBuiltinValues())
            SetActiveBuiltinValueStore(nullptr);
        // Jobs may still be writing into mapped buffers of this device. They have to finish while
        // the device can still unmap, and before the shared geometry buffers are given back.
        device->SyncGeometryJobs();
        device->ReleaseSharedGeometryBuffers();
        delete device;
        ClearStaticVertexFormats();
    }
    // The graphics globals that outlive devices.
    GraphicsCaps& caps = GetGraphicsCaps();
    for (std::string* s : {&caps.rendererString, &caps.vendorString, &caps.driverVersionString, &caps.fixedVersionString,
                           &caps.driverLibraryString})
        s->clear();
    GetResourceIdMap().FreePages();
    if (g_RenderTargetHooks.destroyGlobals != nullptr)
        g_RenderTargetHooks.destroyGlobals();
    DestroyGPUFenceManager();
}

int GetDepthStencilFormatForKind(int kind)
{
    // One row per kind, best choice first. Kind 0 is no depth buffer, kind 1 prefers 16-bit depth,
    // and kind 2 starts with formats that include stencil.
    static const int kCandidates[3][3] = {{kFormatNone, kFormatNone, kFormatNone},
                                          {kFormatD16_UNorm, kFormatD24_UNorm_S8_UInt, kFormatD32_SFloat_S8_UInt},
                                          {kFormatD24_UNorm_S8_UInt, kFormatD32_SFloat_S8_UInt, kFormatD32_SFloat_S8_UInt}};
    if (kind < 0 || kind > 2)
        return 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int i = 0; i < 2; ++i)
    {
        if (caps.IsFormatSupported(kCandidates[kind][i], kUsageRender))
            return kCandidates[kind][i];
    }
    // The last resort is returned without asking whether it is supported. If D16 and D24S8 are
    // both refused for kind 1, the answer is D32S8.
    return kCandidates[kind][2];
}

void SetGfxEndOfFrameScheduler(GfxEndOfFrameScheduler scheduler)
{
    g_EndOfFrameScheduler = scheduler;
}

GfxEndOfFrameScheduler GetGfxEndOfFrameScheduler()
{
    return g_EndOfFrameScheduler;
}

void GfxDevice::ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    ApplyShaderProperties(properties);
}

// ---------------------------------------------------------------------------
// Immediate mode: the base runs it on this thread into the device's dynamic
// vertex buffer.

void GfxDevice::ImmediateBegin(int primitive)
{
    m_ImmediateMode->Begin(primitive, kImmediateChannelMask, false);
}
void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    m_ImmediateMode->Vertex(x, y, z);
}
void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateMode->Normal(x, y, z);
}
void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateMode->Color(r, g, b, a);
}
void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    m_ImmediateMode->TexCoordAll(x, y, z);
}
void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    m_ImmediateMode->TexCoord(unit, x, y, z);
}
void GfxDevice::ImmediateEnd()
{
    // An end without an open begin is ignored.
    if (m_ImmediateMode->IsOpen())
        m_ImmediateMode->End();
}

// The two layouts differ only in where the identifier and the user value
// sit, and so where the filled fields start.
namespace
{
// Copies the bytes instead of casting the pointer, so the record needs no particular alignment and
// no aliasing rule is broken.
template<class T>
T LoadRecordValue(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
template<class T>
void StoreRecordValue(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
}
// The four fields are 4 bytes each and start at byte 24, or at 28 in the second layout. Field 2 is
// therefore at byte 32 or 36.
size_t RecordFieldOffset(const GfxTextureUpdateRecord& r, int index)
{
    return (r.IsSecondLayout() ? 28u : 24u) + 4u * static_cast<size_t>(index);
}
}  // namespace

// The first layout has the user value at byte 16 and a 32-bit identifier at 20. The second has a
// 64-bit identifier at 16 and the user value at 24. The layout must be settled before any of these
// are written, since the same bytes mean different things.
uint64_t GfxTextureUpdateRecord::Identifier() const
{
    return IsSecondLayout() ? LoadRecordValue<uint64_t>(bytes + 16) : LoadRecordValue<uint32_t>(bytes + 20);
}
// The first layout keeps only the low 32 bits, so a larger identifier does not read back
// unchanged.
void GfxTextureUpdateRecord::SetIdentifier(uint64_t id)
{
    if (IsSecondLayout())
        StoreRecordValue<uint64_t>(bytes + 16, id);
    else
        StoreRecordValue<uint32_t>(bytes + 20, static_cast<uint32_t>(id));
}
uint32_t GfxTextureUpdateRecord::UserValue() const
{
    return LoadRecordValue<uint32_t>(bytes + (IsSecondLayout() ? 24 : 16));
}
void GfxTextureUpdateRecord::SetUserValue(uint32_t value)
{
    StoreRecordValue<uint32_t>(bytes + (IsSecondLayout() ? 24 : 16), value);
}
void* GfxTextureUpdateRecord::Data() const
{
    return LoadRecordValue<void*>(bytes + 8);
}
void GfxTextureUpdateRecord::SetData(void* data)
{
    StoreRecordValue<void*>(bytes + 8, data);
}
// An index outside 0 to 3 reads as 0, and SetField ignores it, so neither touches bytes outside
// the four fields.
uint32_t GfxTextureUpdateRecord::Field(int index) const
{
    return index >= 0 && index < 4 ? LoadRecordValue<uint32_t>(bytes + RecordFieldOffset(*this, index)) : 0u;
}
void GfxTextureUpdateRecord::SetField(int index, uint32_t value)
{
    if (index >= 0 && index < 4)
        StoreRecordValue<uint32_t>(bytes + RecordFieldOffset(*this, index), value);
}
