/*
 * Creates the Metal device and answers the renderer's requests for buffers, interned states and
 * vertex declarations. PrepareGfxDeviceMetal first obtains the system device through the platform
 * hooks; the constructor then publishes the object in a global, where buffers and the base level
 * find it. Buffer calls hand their bytes to BufferMetal and keep counts of vertex and index
 * uploads. GPU copies go into the context's command buffer and are recorded on the destination, so
 * that a later CPU access can wait for them. The destructor depends on its order, since buffers
 * and the context refer to the scratch memory.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Memory/MemoryMacros.h"

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameTiming.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
MetalPlatformHooks g_MetalHooks;
GfxDeviceMetal* g_MetalDevice = nullptr;
MTLDevice* g_MetalMTLDevice = nullptr;
CappedSemaphore* g_MetalFramesInFlight = nullptr;

// The descriptor classes the back end makes its descriptors from, resolved
// by name once at device creation.
const char* const kMetalDescriptorClassNames[] = {"MTLTextureDescriptor", "MTLSamplerDescriptor", "MTLRenderPassDescriptor",
                                                  "MTLRenderPipelineDescriptor", "MTLDepthStencilDescriptor",
                                                  "MTLComputePipelineDescriptor", "MTLVertexDescriptor", "MTLHeapDescriptor"};
constexpr size_t kMetalDescriptorClassCount = sizeof(kMetalDescriptorClassNames) / sizeof(kMetalDescriptorClassNames[0]);
// Runs parallel to the name list: entry i is the class named at i, or null when the hooks supply
// no bundle.
MTLClass* g_MetalDescriptorClasses[kMetalDescriptorClassCount] = {};

constexpr MemLabelId kMetalDeviceLabel{25};

// Interned states are heap copies of their description, made on the first
// request for it.
template<class State, class Cache, class Description>
State* MetalInternState(Cache& cache, const Description& description)
{
    return cache.Get(description, [](const Description& d) {
        State* state = new State();
        state->sourceState = d;
        return state;
    });
}

constexpr uint32_t kMetalScratchChunkSize = 4u << 20;
constexpr uint32_t kMetalTessellationHeapSize = 64u << 20;

// Each render-thread command runs inside its own autorelease pool.
bool MetalWorkerCommandScope(GfxDeviceWorker* worker, GfxDeviceWorker::CommandFunction function, ThreadedStreamBuffer* stream)
{
    return MetalRunInAutoreleasePool(worker, function, *stream);
}

// An offset and size a caller gives must lie inside the buffer's data.
bool MetalRangeInside(const char* operation, uint64_t offset, uint64_t size, uint64_t dataSize)
{
    // The first test keeps the subtraction from wrapping, and offset + size is not formed because
    // it could overflow. With 256 bytes, offset 250 and size 10 fail since only 6 remain, while
    // offset 256 with size 0 passes.
    if (offset <= dataSize && size <= dataSize - offset)
        return true;
    ErrorStringMsg("%s: offset %llu and size %llu lie outside the buffer's %llu bytes", operation,
                   static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(dataSize));
    return false;
}
}

void SetMetalPlatformHooks(const MetalPlatformHooks& hooks)
{
    g_MetalHooks = hooks;
}

const MetalPlatformHooks& GetMetalPlatformHooks()
{
    return g_MetalHooks;
}

GfxDeviceMetal* GetMetalDeviceObject()
{
    return g_MetalDevice;
}

MTLDevice* GetMetalMTLDevice()
{
    return g_MetalMTLDevice;
}

MTLClass* GetMetalDescriptorClass(const char* name)
{
    for (size_t i = 0; i < kMetalDescriptorClassCount; ++i)
        if (std::strcmp(kMetalDescriptorClassNames[i], name) == 0)
            return g_MetalDescriptorClasses[i];
    // Null means an unknown name here, but a known name also gives null before preparation or when
    // the bundle lacks the class.
    return nullptr;
}

CappedSemaphore* GetMetalFramesInFlight()
{
    return g_MetalFramesInFlight;
}

// ---- state caches ----

StateObjectCaches::~StateObjectCaches()
{
    blend.Clear([](DeviceBlendState* s) { delete s; });
    depth.Clear([](DeviceDepthState* s) { delete s; });
    stencil.Clear([](DeviceStencilState* s) { delete s; });
    raster.Clear([](DeviceRasterState* s) { delete s; });
}

// ---- the base level ----

GfxDeviceMetalBase::GfxDeviceMetalBase(MemLabelId label) : GfxDeviceMetalPlaceholders(label)
{
    ClearRandomWriteTargets();
    // The derived part does not exist yet, so whatever GfxDeviceMetal overrides, calls made here
    // run the versions of this level.
    InvalidateState();
    ResetFrameStats();
    m_AttachmentFormatList.reserve(16);
    SetRendererKind(kGfxRendererMetal, 4, 2);
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    GetStereoState().InitStereo(this, this);
    m_AsyncDataPool.Init(kMetalDeviceLabel, "AsyncDataPool", 16, 256, 16);
}

GfxDeviceMetalBase::~GfxDeviceMetalBase()
{
    m_ClearShaders.Destroy();
    // For a GfxDeviceMetal this is the second Destroy on the context, as the derived destructor
    // has already called it before freeing the scratch memory.
    m_Context.Destroy();
    m_DepthStencilStates.Clear([](MTLDepthStencilState* state) { MTLRelease(state); });
}

void GfxDeviceMetalBase::InvalidateState()
{
    GfxDeviceMetalPlaceholders::InvalidateState();
    m_Context.GetConstantBuffers().MarkRebind();
}

void GfxDeviceMetalBase::SetRasterState(const DeviceRasterState* state)
{
    // Comparing pointers is enough because states are interned: equal descriptions yield the same
    // object. The flag is only ever raised here, so setting A, B and then A again leaves it raised
    // even though the final state matches the first.
    m_RasterDirty |= state != m_RasterState;
    m_RasterState = state;
}

void GfxDeviceMetalBase::SetDepthState(const DeviceDepthState* state)
{
    m_DepthStencilDirty |= state != m_DepthState;
    m_DepthState = state;
}

void GfxDeviceMetalBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value shares the flag with the depth and stencil states, so changing it alone
    // also marks them dirty.
    m_DepthStencilDirty |= state != m_StencilState || stencilRef != m_StencilRef;
    m_StencilState = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetalBase::SetWireframe(bool wire)
{
    m_RasterDirty |= wire != m_Wireframe;
    m_Wireframe = wire;
}

void GfxDeviceMetalBase::SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters)
{
    // Stage 0 is skipped. A null program array clears the program of the other stages, and a null
    // parameter block clears their owners.
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
        m_Context.SetStage(stage, programs != nullptr ? programs[stage] : nullptr, parameters != nullptr ? parameters->owners[stage] : nullptr);
}

void GfxDeviceMetalBase::Clear(uint32_t clearFlags, const GfxColor& color, float, uint32_t)
{
    // Inside an open pass the clear is drawn; a clear that starts a pass
    // becomes that pass's load actions.
    if (m_Context.GetRenderEncoder() != nullptr && m_ClearShaders.Create(*this))
        m_ClearShaders.ClearWithQuad(*this, clearFlags, color);
}

DeviceBlendState* GfxDeviceMetalBase::CreateBlendState(const GfxBlendState& state)
{
    // The caches exist only once the GfxDeviceMetal constructor has made them; an object of this
    // level without them returns null. The cache owns the state it returns, so callers must not
    // delete it, and the pointer ends with the device.
    return m_StateCaches ? MetalInternState<DeviceBlendState>(m_StateCaches->blend, state) : nullptr;
}

DeviceDepthState* GfxDeviceMetalBase::CreateDepthState(const GfxDepthState& state)
{
    return m_StateCaches ? MetalInternState<DeviceDepthState>(m_StateCaches->depth, state) : nullptr;
}

DeviceStencilState* GfxDeviceMetalBase::CreateStencilState(const GfxStencilState& state)
{
    return m_StateCaches ? MetalInternState<DeviceStencilState>(m_StateCaches->stencil, state) : nullptr;
}

DeviceRasterState* GfxDeviceMetalBase::CreateRasterState(const GfxRasterState& state)
{
    return m_StateCaches ? MetalInternState<DeviceRasterState>(m_StateCaches->raster, state) : nullptr;
}

GfxBuffer* GfxDeviceMetalBase::CreateBuffer(const GfxBufferDesc&)
{
    // Buffers are made, filled and deleted by the GfxDeviceMetal overrides; at this level the
    // three calls only report an error.
    ErrorString("Can't allocate buffers from graphics jobs");
    return nullptr;
}

void GfxDeviceMetalBase::InitializeBuffer(GfxBuffer*, const void*, size_t)
{
    ErrorString("Can't initialize buffers from graphics jobs");
}

void GfxDeviceMetalBase::DeleteBuffer(GfxBuffer*)
{
    ErrorString("Can't delete buffers from graphics jobs");
}

void GfxDeviceMetalBase::SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps,
                                              const ShaderPropertySheet* globalProps)
{
    GfxThreadableDevice::SetShadersMainThread(programs, localProps, globalProps);
}

VertexDeclaration* GfxDeviceMetalBase::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // This level has no declaration cache of its own, so requests go to the one published device
    // and share its declarations.
    GfxDeviceMetal* device = GetMetalDeviceObject();
    return device != nullptr ? device->GetVertexDeclaration(channels) : nullptr;
}

// ---- the device ----

RenderSurfaceMetal GfxDeviceMetal::s_BackBufferColor;
RenderSurfaceMetal GfxDeviceMetal::s_BackBufferDepth;

GfxDeviceMetal::GfxDeviceMetal(MemLabelId label) : GfxDeviceMetalBase(label)
{
    m_Declarations = std::make_unique<VertexDeclarationCacheMetal>();
    InitTextureStore();
    // Published before the default vertex buffers and the dynamic VBO are made, so buffer code
    // reached from this constructor already finds the device through GetMetalDeviceObject.
    g_MetalDevice = this;
    MetalResetFrameNumbers();
    m_ConstantScratch = std::make_unique<MetalScratchBuffer>(0, kMetalScratchChunkSize, 16, 4);
    m_TessellationScratch = std::make_unique<MetalScratchBuffer>(5, kMetalScratchChunkSize, 1, 4);
    m_TessellationScratch->SetHeapSize(kMetalTessellationHeapSize);
    // The context is handed a plain pointer, which is why the destructor destroys the context
    // before it resets this scratch buffer.
    m_Context.Init(m_ConstantScratch.get());
    m_Context.GetConstantBuffers().FrameReset();
    GfxDeviceWorker::SetScopedCommandRunner(kGfxRendererMetal, &MetalWorkerCommandScope);
    // The shader system makes Metal programs for types 23 and 24 through it.
    InstallGpuProgramFactoryMetal();
    m_StateCaches = std::make_unique<StateObjectCaches>();

    // Created empty with the cap of four, then signalled once per frame:
    // later changes of the maximum buffered frames do not resize it.
    delete g_MetalFramesInFlight;
    g_MetalFramesInFlight = new CappedSemaphore(GetMaxBufferedFrames());
    for (int i = 0; i < GetMaxBufferedFrames(); ++i)
        g_MetalFramesInFlight->Signal();

    // The two surfaces are static and outlast a device, so values left by an earlier one are wiped
    // before use.
    for (RenderSurfaceMetal* surface : {&s_BackBufferColor, &s_BackBufferDepth})
    {
        *surface = RenderSurfaceMetal();
        surface->samples = 1;
        surface->mipCount = 1;
        surface->dim = 2;
        surface->backBuffer = 1;
    }
    s_BackBufferColor.colorSurface = 1;
    s_BackBufferDepth.colorSurface = 0;
    m_BackBufferColor = &s_BackBufferColor;
    m_BackBufferDepth = &s_BackBufferDepth;
    m_Targets.colorCount = 1;
    m_Targets.color[0] = &s_BackBufferColor;
    m_Targets.depth = &s_BackBufferDepth;

    CreateDefaultVertexBuffers();
    // Immediate-mode geometry and quad clears draw from device buffers.
    SetDynamicVBO(new GfxBufferDynamicVBO(*this));
    SetFrameTimingManager(new FrameTimingManagerMetal());
    // Sent last, so that plugins hear of the device when its buffers, targets and timing manager
    // are in place.
    DispatchGfxDeviceEvent(nullptr, kMetalPluginRendererType, kGfxDeviceEventInitialize);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    for (auto& entry : m_ComputePipelines)
        MTLRelease(entry.second);
    m_ComputePipelines.clear();
    DispatchGfxDeviceEvent(nullptr, kMetalPluginRendererType, kGfxDeviceEventShutdown);
    // Scratch memory made by CreateScratchBuffer holds a reference to m_ConstantScratch, so the
    // dynamic VBO gives up its buffers while that scratch buffer still exists.
    if (GfxBufferDynamicVBO* vbo = dynamic_cast<GfxBufferDynamicVBO*>(&GetDynamicVBO()))
        vbo->ReleaseBuffers();
    ReleaseSharedBuffers();
    {
        // Metal needs an encoder ended before its command buffer is committed, hence the order
        // inside. The block drains its pool as it closes, so autoreleased objects from this last
        // commit are gone before the scratch buffers are freed.
        MTLAutoreleasePool pool;
        if (m_Context.InRenderPass())
            m_Context.EndRenderEncoder();
        m_Context.Commit(MetalCommandContext::kCommitNoWait);
        m_Context.Destroy();
    }
    // The map does not own its buffers, so nothing is deleted here. A buffer destroyed later finds
    // no entry, and UnmapComputeBuffer then changes nothing.
    m_ComputeBuffers.clear();
    m_TessellationScratch.reset();
    m_ConstantScratch.reset();
    ReleaseDeferredScratchChunks(true);
    GfxDeviceWorker::SetScopedCommandRunner(kGfxRendererMetal, nullptr);
    // Clear leads to DestroyVertexDeclaration, which is pure virtual in the base cache. It has to
    // run while the Metal cache is still whole, because the override is out of reach once the base
    // destructor runs.
    m_Declarations->Clear();
    m_StateCaches.reset();
    m_Context.SetEndOfPassHook(nullptr, nullptr);
    m_TextureBindings.reset();
    delete GetFrameTimingManager();
    SetFrameTimingManager(nullptr);
    for (RenderSurfaceMetal* surface : {&s_BackBufferColor, &s_BackBufferDepth})
        for (MTLTexture** t : {&surface->texture, &surface->resolvedOrStencilTexture, &surface->depthResolveTexture, &surface->stencilResolveTexture})
        {
            // The surfaces live on after the device, so the pointers are nulled to keep the next
            // user from seeing released textures.
            MTLRelease(*t);
            *t = nullptr;
        }
    // Only pointers to the static surfaces are cleared; a back buffer set from elsewhere is left
    // as it is.
    if (m_BackBufferColor == &s_BackBufferColor)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == &s_BackBufferDepth)
        m_BackBufferDepth = nullptr;
    // If another device has been constructed since, the globals belong to it and must survive this
    // destructor. Otherwise the semaphore and the retained system device go with the object.
    if (g_MetalDevice == this)
    {
        g_MetalDevice = nullptr;
        delete g_MetalFramesInFlight;
        g_MetalFramesInFlight = nullptr;
        if (g_MetalMTLDevice != nullptr)
            g_MetalMTLDevice->release();
        g_MetalMTLDevice = nullptr;
    }
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Declarations->GetVertexDeclaration(channels);
}

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc)
{
    // The new buffer has no storage yet; it arrives with InitializeBuffer, or with the first
    // UpdateBuffer that brings data.
    return new BufferMetal(desc);
}

GfxBuffer* GfxDeviceMetal::CreateScratchBuffer(const GfxBufferDesc& desc)
{
    // The wrapper starts on an empty allocation and has no bytes until GetChunk points it at some:
    // a request for 1000 bytes takes a chunk aligned to 64 from the constant scratch buffer.
    auto memory = std::make_unique<MetalDynamicVBOScratchMemory>(*m_ConstantScratch);
    GfxBufferDesc wrapped;
    wrapped.size = 0;
    wrapped.target = desc.target;
    wrapped.usage = 1;
    wrapped.stride = 0;
    wrapped.id = 0;
    BufferMetal* buffer = new BufferMetal(wrapped);
    buffer->Initialize(nullptr, true);
    // GetCurrent is read before the move below, which leaves the local pointer empty. Afterwards
    // the wrapper owns the scratch memory and both are freed together.
    buffer->PointAt(memory->GetCurrent());
    buffer->AdoptScratchMemory(std::move(memory));
    return buffer;
}

void GfxDeviceMetal::CountUpload(uint32_t target, uint64_t bytes)
{
    // The tests are independent: a buffer with both target bits adds its bytes to both totals, and
    // one with neither is not counted.
    if (target & kGfxBufferTargetVertex)
    {
        ++m_Uploads.vertexUploads;
        m_Uploads.vertexBytes += bytes;
    }
    if (target & kGfxBufferTargetIndex)
    {
        ++m_Uploads.indexUploads;
        m_Uploads.indexBytes += bytes;
    }
}

void GfxDeviceMetal::InitializeBuffer(GfxBuffer* buffer, const void* data, size_t)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return;
    // A wrapping buffer given no data is left alone, still pointing at its chunk. Given data, it
    // becomes an owning buffer, because Initialize runs with wrap false.
    if (b->OwnsStorage() || data != nullptr)
        b->Initialize(data, false);
    if (data != nullptr)
        CountUpload(b->GetDesc().target, b->GetDesc().size);
    // Removing first keeps a buffer that is initialised again from being registered twice.
    UnregisterBuffer(b);
    RegisterBuffer(b);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return;
    // A buffer updated before it was initialised takes its storage, with
    // these bytes, now.
    if (b->OwnsStorage() && b->GetScratchBuffer() == nullptr && data != nullptr)
    {
        InitializeBuffer(b, data, size);
        return;
    }
    b->Update(data, size);
    CountUpload(b->GetDesc().target, size);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return nullptr;
    // The offset counts from the start of the storage, counter included: a compute buffer of 256
    // data bytes accepts ranges within 260, and its data begins at offset 4. Size 0 asks for
    // everything from the offset on, so offset 60 opens 200 bytes.
    const uint64_t storage = b->GetDataSize() + b->GetDataOffset();
    if (!MetalRangeInside("BeginBufferWrite", offset, size == 0 ? 0 : size, storage))
        return nullptr;
    return b->BeginWrite(offset, size == 0 ? storage - offset : size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return;
    b->EndWrite();
    // Only the bytes the caller reports are counted, which may be fewer than BeginBufferWrite
    // opened.
    CountUpload(b->GetDesc().target, bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistering comes first, while the pointer is still valid; the delete then releases the
    // storage and any compute mapping.
    UnregisterBuffer(buffer);
    delete static_cast<BufferMetal*>(buffer);
}

void GfxDeviceMetal::SetBufferDebugName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->SetName(name);
}

void GfxDeviceMetal::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr || !MetalRangeInside("SetComputeBufferData", offset, size, b->GetDataSize()))
        return;
    // Both waits come before BeginWrite because a move to a new allocation copies the old bytes on
    // the CPU. A GPU write still running would be missing from that copy and so be lost.
    b->WaitForGPUWriter(m_Context);
    b->WaitForGPUCounterWriter(m_Context);
    if (uint8_t* p = b->BeginWrite(offset + b->GetDataOffset(), size))
        if (data != nullptr)
            std::memcpy(p, data, size);
    b->EndWrite();
}

void GfxDeviceMetal::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr || destination == nullptr)
        return;
    b->WaitForGPUWriter(m_Context);
    const MetalScratchAllocation& a = b->GetAllocation();
    // The guard keeps the unsigned subtraction from wrapping on an empty allocation. With 260
    // bytes allocated, 256 are data, so a request for 100 bytes at offset 200 copies 56 and leaves
    // the rest of the destination untouched.
    const uint64_t data = a.size > b->GetDataOffset() ? a.size - b->GetDataOffset() : 0;
    if (a.contents == nullptr || offset >= data)
        return;
    std::memcpy(destination, a.contents + a.offset + b->GetDataOffset() + offset, std::min<uint64_t>(size, data - offset));
}

void GfxDeviceMetal::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr || !b->IsCounterBuffer())
        return;
    b->WaitForGPUCounterWriter(m_Context);
    // The counter is the first four bytes of the storage, ahead of the data. If this write moves
    // the buffer, BeginWrite carries the data over.
    if (uint8_t* p = b->BeginWrite(0, 4))
        std::memcpy(p, &value, sizeof(value));
    b->EndWrite();
}

void GfxDeviceMetal::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    BufferMetal* s = static_cast<BufferMetal*>(source);
    BufferMetal* d = static_cast<BufferMetal*>(destination);
    if (s == nullptr || d == nullptr || !s->GetAllocation().buffer || !d->GetAllocation().buffer ||
        !MetalRangeInside("CopyComputeBufferCount", offset, 4, d->GetDataSize()))
        return;
    // Metal allows one open encoder on a command buffer at a time, so the render encoder must end
    // before a blit encoder is made.
    if (m_Context.InRenderPass())
        m_Context.EndRenderEncoder();
    MTLAutoreleasePool pool;
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
    {
        // The source is read at the start of its storage, where the counter lies. The destination
        // offset counts from its data, so offset 8 in a compute buffer writes storage bytes 12 to
        // 15.
        blit->copyFromBuffer(s->GetAllocation().buffer.get(), s->GetAllocation().offset, d->GetAllocation().buffer.get(),
                             d->GetAllocation().offset + d->GetDataOffset() + offset, 4);
        blit->endEncoding();
        // The copy has only been encoded at this point. Recording it lets GetComputeBufferData and
        // SetComputeBufferData wait for the result instead of using the old bytes.
        d->RecordGPUWrite(m_Context.GetCommandBuffer());
    }
}

void GfxDeviceMetal::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    BufferMetal* s = static_cast<BufferMetal*>(source);
    BufferMetal* d = static_cast<BufferMetal*>(destination);
    if (s == nullptr || d == nullptr || !s->GetAllocation().buffer || !d->GetAllocation().buffer)
        return;
    if (m_Context.InRenderPass())
        m_Context.EndRenderEncoder();
    MTLAutoreleasePool pool;
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
    {
        // Both sides start at the beginning of their storage, so between two compute buffers the
        // counter travels with the data. The smaller allocation sets the length: 260 bytes into
        // 132 copies 132.
        blit->copyFromBuffer(s->GetAllocation().buffer.get(), s->GetAllocation().offset, d->GetAllocation().buffer.get(),
                             d->GetAllocation().offset, std::min(s->GetAllocation().size, d->GetAllocation().size));
        blit->endEncoding();
        d->RecordGPUWrite(m_Context.GetCommandBuffer());
    }
}

void GfxDeviceMetal::UnmapComputeBuffer(ComputeBufferID id, BufferMetal* buffer)
{
    auto it = m_ComputeBuffers.find(id);
    // The pointer is compared as well as the id. If id 7 has since been mapped to another buffer,
    // the late release of the old one must not remove the newer entry.
    if (it != m_ComputeBuffers.end() && it->second == buffer)
        m_ComputeBuffers.erase(it);
}

BufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id) const
{
    auto it = m_ComputeBuffers.find(id);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

// ---- creation ----

void* GfxDeviceMetal::operator new(size_t size)
{
    // Allocation and release must name the same memory label, so a change here has to be matched
    // in operator delete.
    return NewWithLabel(size, kMemGfxDevice, alignof(GfxDeviceMetal), __FILE__, __LINE__);
}

void GfxDeviceMetal::operator delete(void* p)
{
    DeleteWithLabel(p, kMemGfxDevice);
}

GfxDevice* CreateGfxDeviceMetal()
{
    // Preparation comes first because the constructor does not look for a system device itself;
    // without one no object is made.
    return PrepareGfxDeviceMetal() ? new GfxDeviceMetal(kMetalDeviceLabel) : nullptr;
}

bool PrepareGfxDeviceMetal()
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    MetalFrameworkBundle* bundle = hooks.frameworkBundle != nullptr ? hooks.frameworkBundle() : nullptr;
    // The classes are looked up again on each call, so an entry is null if the current bundle does
    // not know the name.
    for (size_t i = 0; i < kMetalDescriptorClassCount; ++i)
        g_MetalDescriptorClasses[i] = bundle != nullptr ? bundle->classNamed(kMetalDescriptorClassNames[i]) : nullptr;
    if (hooks.initMainDisplayRendering != nullptr)
        hooks.initMainDisplayRendering();
    MTLDevice* device = hooks.mainMetalDevice != nullptr ? hooks.mainMetalDevice() : nullptr;
    if (device == nullptr)
        return false;
    // Retaining before releasing keeps the count above zero when the hook returns the device that
    // is already held. When the hook gives none, the return above leaves the earlier device in
    // place.
    device->retain();
    if (g_MetalMTLDevice != nullptr)
        g_MetalMTLDevice->release();
    g_MetalMTLDevice = device;
    if (hooks.patchClassProperties != nullptr)
        hooks.patchClassProperties();
    InitMetalGraphicsCaps(GetGraphicsCaps(), *device);
    return true;
}

bool MetalRunsHere(int renderer)
{
    return renderer == kGfxRendererMetal;
}

GfxDevice* CreateGfxDeviceMetalForRenderer(int renderer)
{
    return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : nullptr;
}
