#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/metal/Metal.h"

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

// The processor-memory buffers the device hands out until it has Metal ones.
class MetalInterimBuffer : public GfxBuffer
{
public:
    explicit MetalInterimBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(static_cast<size_t>(desc.size)) {}
    std::vector<uint8_t> bytes;
};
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
    InvalidateState();
    ResetFrameStats();
    SetRendererKind(kGfxRendererMetal, 4, 2);
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    GetStereoState().InitStereo(this, this);
    m_AsyncDataPool.Init(kMetalDeviceLabel, "AsyncDataPool", 16, 256, 16);
}

GfxDeviceMetalBase::~GfxDeviceMetalBase() = default;

DeviceBlendState* GfxDeviceMetalBase::CreateBlendState(const GfxBlendState& state)
{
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
    GfxDeviceMetal* device = GetMetalDeviceObject();
    return device != nullptr ? device->GetVertexDeclaration(channels) : nullptr;
}

// ---- the device ----

RenderSurfaceMetal GfxDeviceMetal::s_BackBufferColor;
RenderSurfaceMetal GfxDeviceMetal::s_BackBufferDepth;

GfxDeviceMetal::GfxDeviceMetal(MemLabelId label) : GfxDeviceMetalBase(label)
{
    m_Declarations = std::make_unique<VertexDeclarationCacheMetal>();
    g_MetalDevice = this;
    m_StateCaches = std::make_unique<StateObjectCaches>();

    // Created empty with the cap of four, then signalled once per frame:
    // later changes of the maximum buffered frames do not resize it.
    delete g_MetalFramesInFlight;
    g_MetalFramesInFlight = new CappedSemaphore(GetMaxBufferedFrames());
    for (int i = 0; i < GetMaxBufferedFrames(); ++i)
        g_MetalFramesInFlight->Signal();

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

    CreateDefaultVertexBuffers();
    SetFrameTimingManager(new FrameTimingManager());
    GetEngineCallbackRegistry().graphicsDeviceEvent.Invoke(0);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    GetEngineCallbackRegistry().graphicsDeviceEvent.Invoke(1);
    ReleaseSharedBuffers();
    m_Declarations->Clear();
    m_StateCaches.reset();
    delete GetFrameTimingManager();
    SetFrameTimingManager(nullptr);
    if (m_BackBufferColor == &s_BackBufferColor)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == &s_BackBufferDepth)
        m_BackBufferDepth = nullptr;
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
    MetalInterimBuffer* buffer = new MetalInterimBuffer(desc);
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    UpdateBuffer(buffer, data, size);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    MetalInterimBuffer* b = static_cast<MetalInterimBuffer*>(buffer);
    if (b != nullptr && data != nullptr)
        std::memcpy(b->bytes.data(), data, size < b->bytes.size() ? size : b->bytes.size());
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    MetalInterimBuffer* b = static_cast<MetalInterimBuffer*>(buffer);
    if (b == nullptr || offset > b->bytes.size() || size > b->bytes.size() - offset)
        return nullptr;
    return b->bytes.data() + offset;
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    delete static_cast<MetalInterimBuffer*>(buffer);
}

// ---- creation ----

GfxDevice* CreateGfxDeviceMetal()
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    MetalFrameworkBundle* bundle = hooks.frameworkBundle != nullptr ? hooks.frameworkBundle() : nullptr;
    for (size_t i = 0; i < kMetalDescriptorClassCount; ++i)
        g_MetalDescriptorClasses[i] = bundle != nullptr ? bundle->classNamed(kMetalDescriptorClassNames[i]) : nullptr;
    if (hooks.initMainDisplayRendering != nullptr)
        hooks.initMainDisplayRendering();
    MTLDevice* device = hooks.mainMetalDevice != nullptr ? hooks.mainMetalDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    device->retain();
    if (g_MetalMTLDevice != nullptr)
        g_MetalMTLDevice->release();
    g_MetalMTLDevice = device;
    if (hooks.patchClassProperties != nullptr)
        hooks.patchClassProperties();
    InitMetalGraphicsCaps(GetGraphicsCaps(), *device);
    return new GfxDeviceMetal(kMetalDeviceLabel);
}

bool MetalRunsHere(int renderer)
{
    return renderer == kGfxRendererMetal;
}

GfxDevice* CreateGfxDeviceMetalForRenderer(int renderer)
{
    return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : nullptr;
}
