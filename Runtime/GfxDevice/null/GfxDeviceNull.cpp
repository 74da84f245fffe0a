/*
 * Draws nothing, yet answers as a device whose state can be read back. The overrides first run
 * their generated counterpart, which counts the call and logs it when asked, and then store or
 * return the small state kept here. Buffers are CPU byte arrays that creation registers and
 * deletion unregisters, while pipeline states and vertex declarations are interned, so equal
 * descriptions share one object that the device frees in its destructor. The test controls set the
 * validity, storage-failure and deferral flags that the matching queries then report.
 */
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// A buffer in CPU memory; the bytes let tests see what the device uploaded.
class NullBuffer : public GfxBuffer
{
public:
    // The vector zero-fills desc.size bytes, so a read before the first upload sees zeros.
    explicit NullBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(static_cast<size_t>(desc.size)) {}
    std::vector<uint8_t> bytes;
};

class NullDeclaration : public VertexDeclaration
{
public:
    explicit NullDeclaration(const VertexChannelsInfo& channels) : VertexDeclaration(channels) {}
};

// Finds a state with the same description or adds one, so equal descriptions share a handle. The
// search is linear and compares raw bytes, padding included. The vector holds pointers, so handles
// stay valid when it grows, and its owner must delete them.
template<class T, class D>
T* Intern(std::vector<T*>& states, const D& description)
{
    for (T* s : states)
    {
        if (std::memcmp(&s->sourceState, &description, sizeof(D)) == 0)
            return s;
    }
    T* s = new T();
    s->sourceState = description;
    states.push_back(s);
    return s;
}
}

class GfxDeviceNull::DeclarationCache : public VertexDeclarationCache
{
public:
    size_t created = 0;
    // Clear must run here: once the base destructor runs, virtual calls no longer reach this
    // class's DestroyVertexDeclaration.
    ~DeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override
    {
        // Counts declarations made, not requests: a layout the cache already holds does not come
        // through here.
        ++created;
        return new NullDeclaration(key);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

void AppendGfxArgument(std::string& out, bool v)
{
    out += v ? "true" : "false";
}
void AppendGfxArgument(std::string& out, int64_t v)
{
    out += std::to_string(v);
}
void AppendGfxArgument(std::string& out, uint64_t v)
{
    out += std::to_string(v);
}
void AppendGfxArgument(std::string& out, double v)
{
    char text[32];
    // %g keeps six significant digits, so 0.1 prints as 0.1 and 1234567 as 1.23457e+06; 32
    // characters hold the longest result.
    std::snprintf(text, sizeof(text), "%g", v);
    out += text;
}
void AppendGfxArgument(std::string& out, const char* v)
{
    // Appending a null char pointer to a std::string is undefined, so it is written out as a word.
    out += v != nullptr ? v : "null";
}
void AppendGfxArgument(std::string& out, const void* v)
{
    if (v == nullptr)
    {
        out += "null";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%p", v);
    out += text;
}
void AppendGfxArgument(std::string& out, TextureID v)
{
    out += "tex:" + std::to_string(v.m_ID);
}
void AppendGfxArgument(std::string& out, const RectInt& v)
{
    out += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.width) + "," + std::to_string(v.height) + ")";
}
void AppendGfxArgument(std::string& out, const GfxColor& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g,%g,%g,%g)", v.r, v.g, v.b, v.a);
    out += text;
}

void AppendGfxArgument(std::string& out, const TextureSamplerParams& v)
{
    char text[160];
    std::snprintf(text, sizeof(text), "{dim=%d filter=%d wrap=%d,%d,%d aniso=%d bias=%g mips=%d srgb=%d shadow=%d}", v.dimension, v.filter,
                  v.wrapU, v.wrapV, v.wrapW, v.anisotropy, static_cast<double>(v.mipBias), v.hasMipMap, v.colorSpace, v.shadowSamplingMode);
    out += text;
}

GfxDeviceNull::GfxDeviceNull() : m_Declarations(new DeclarationCache())
{
    // Inside this constructor virtual calls stop at this class, so the default streams are
    // NullBuffers even while a derived device is being built; such a device has to replace them
    // itself.
    SetRendererKind(kGfxRendererNull, 1, 2);
    CreateDefaultVertexBuffers();
}

GfxDeviceNull::~GfxDeviceNull()
{
    // Shared buffers go first, while the buffer bookkeeping of this object is still alive. The
    // interned states belong to this device, so handles given out end with it.
    ReleaseSharedBuffers();
    delete m_Declarations;
    for (auto* s : m_BlendStates)
        delete s;
    for (auto* s : m_DepthStates)
        delete s;
    for (auto* s : m_StencilStates)
        delete s;
    for (auto* s : m_RasterStates)
        delete s;
}

void GfxDeviceNull::SetSRGBWrite(bool enable)
{
    GfxDeviceNullGenerated::SetSRGBWrite(enable);
    m_SRGBWrite = enable;
}
bool GfxDeviceNull::GetSRGBWrite()
{
    GfxDeviceNullGenerated::GetSRGBWrite();
    return m_SRGBWrite;
}
void GfxDeviceNull::SetWireframe(bool wire)
{
    GfxDeviceNullGenerated::SetWireframe(wire);
    m_Wireframe = wire;
}
bool GfxDeviceNull::GetWireframe()
{
    GfxDeviceNullGenerated::GetWireframe();
    return m_Wireframe;
}
void GfxDeviceNull::SetViewport(const RectInt& rect)
{
    GfxDeviceNullGenerated::SetViewport(rect);
    m_Viewport = rect;
}
RectInt GfxDeviceNull::GetViewport()
{
    GfxDeviceNullGenerated::GetViewport();
    return m_Viewport;
}
// Setting a rectangle also turns the test on; DisableScissor turns it off but keeps the rectangle
// for GetScissorRect.
void GfxDeviceNull::SetScissorRect(const RectInt& rect)
{
    GfxDeviceNullGenerated::SetScissorRect(rect);
    m_Scissor = rect;
    m_ScissorEnabled = true;
}
void GfxDeviceNull::DisableScissor()
{
    GfxDeviceNullGenerated::DisableScissor();
    m_ScissorEnabled = false;
}
bool GfxDeviceNull::IsScissorEnabled()
{
    GfxDeviceNullGenerated::IsScissorEnabled();
    return m_ScissorEnabled;
}
RectInt GfxDeviceNull::GetScissorRect()
{
    GfxDeviceNullGenerated::GetScissorRect();
    return m_Scissor;
}
void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    GfxDeviceNullGenerated::SetRenderTargets(setup);
    m_Targets = setup;
}
RenderSurfaceBase* GfxDeviceNull::GetActiveRenderColorSurface(int index)
{
    GfxDeviceNullGenerated::GetActiveRenderColorSurface(index);
    // An index outside the current colour count answers null, so a negative or stale index never
    // reads the array.
    return index >= 0 && index < m_Targets.colorCount ? m_Targets.color[index] : nullptr;
}
RenderSurfaceBase* GfxDeviceNull::GetActiveRenderDepthSurface()
{
    GfxDeviceNullGenerated::GetActiveRenderDepthSurface();
    return m_Targets.depth;
}
int GfxDeviceNull::GetActiveRenderTargetCount()
{
    GfxDeviceNullGenerated::GetActiveRenderTargetCount();
    return m_Targets.colorCount;
}
bool GfxDeviceNull::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format)
{
    GfxDeviceNullGenerated::CreateColorSurfaceStorage(surface, format);
    return !m_StorageFails;
}
bool GfxDeviceNull::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat)
{
    GfxDeviceNullGenerated::CreateDepthSurfaceStorage(surface, depthFormat);
    return !m_StorageFails;
}
GfxBuffer* GfxDeviceNull::CreateBuffer(const GfxBufferDesc& desc)
{
    GfxDeviceNullGenerated::CreateBuffer(desc);
    auto* buffer = new NullBuffer(desc);
    RegisterBuffer(buffer);
    ++m_LiveBuffers;
    return buffer;
}
void GfxDeviceNull::InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    GfxDeviceNullGenerated::InitializeBuffer(buffer, data, size);
    auto* b = static_cast<NullBuffer*>(buffer);
    // Copies at most the buffer's own size: 300 bytes into a 256-byte buffer write 256, and 100
    // bytes leave the other 156 as they were. Null data changes nothing.
    if (b != nullptr && data != nullptr)
        std::memcpy(b->bytes.data(), data, size < b->bytes.size() ? size : b->bytes.size());
}
void GfxDeviceNull::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    GfxDeviceNullGenerated::UpdateBuffer(buffer, data, size);
    auto* b = static_cast<NullBuffer*>(buffer);
    if (b != nullptr && data != nullptr)
        std::memcpy(b->bytes.data(), data, size < b->bytes.size() ? size : b->bytes.size());
}
void* GfxDeviceNull::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    GfxDeviceNullGenerated::BeginBufferWrite(buffer, offset, size);
    auto* b = static_cast<NullBuffer*>(buffer);
    // Subtracting offset, once it is known to fit, avoids the overflow that offset + size could
    // have. In a 256-byte buffer, offset 200 with size 100 fails because 100 exceeds the 56 bytes
    // left.
    if (b == nullptr || offset > b->bytes.size() || size > b->bytes.size() - offset)
        return nullptr;
    return b->bytes.data() + offset;
}
void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    GfxDeviceNullGenerated::DeleteBuffer(buffer);
    if (buffer == nullptr)
        return;
    // Leaves the register before the memory goes, so no registered pointer outlives its buffer. A
    // null buffer is counted as a call but changes no total.
    UnregisterBuffer(buffer);
    --m_LiveBuffers;
    delete buffer;
}
const std::vector<uint8_t>* GfxDeviceNull::GetBufferData(const GfxBuffer* buffer)
{
    return buffer != nullptr ? &static_cast<const NullBuffer*>(buffer)->bytes : nullptr;
}
VertexDeclaration* GfxDeviceNull::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    GfxDeviceNullGenerated::GetVertexDeclaration(channels);
    return m_Declarations->GetVertexDeclaration(channels);
}
size_t GfxDeviceNull::GetCreatedDeclarationCount() const
{
    return m_Declarations->created;
}
DeviceBlendState* GfxDeviceNull::CreateBlendState(const GfxBlendState& state)
{
    GfxDeviceNullGenerated::CreateBlendState(state);
    return Intern(m_BlendStates, state);
}
DeviceDepthState* GfxDeviceNull::CreateDepthState(const GfxDepthState& state)
{
    GfxDeviceNullGenerated::CreateDepthState(state);
    return Intern(m_DepthStates, state);
}
DeviceStencilState* GfxDeviceNull::CreateStencilState(const GfxStencilState& state)
{
    GfxDeviceNullGenerated::CreateStencilState(state);
    return Intern(m_StencilStates, state);
}
DeviceRasterState* GfxDeviceNull::CreateRasterState(const GfxRasterState& state)
{
    GfxDeviceNullGenerated::CreateRasterState(state);
    return Intern(m_RasterStates, state);
}
bool GfxDeviceNull::IsPresentDeferred()
{
    GfxDeviceNullGenerated::IsPresentDeferred();
    return m_PresentDeferred;
}
void GfxDeviceNull::BeginFrame()
{
    GfxDeviceNullGenerated::BeginFrame();
    m_InsideFrame = true;
}
void GfxDeviceNull::EndFrame()
{
    GfxDeviceNullGenerated::EndFrame();
    m_InsideFrame = false;
}
void GfxDeviceNull::PresentFrame()
{
    GfxDeviceNullGenerated::PresentFrame();
    NoteGfxDevicePresent();
    if (GetGfxDeviceShellHooks().notifyPresent != nullptr)
    {
        const ZeruzFrameStats stats = MakeZeruzFrameStats(GetFrameStats());
        // The stats live on this stack frame, so the hook may use the pointer only during the
        // call.
        GetGfxDeviceShellHooks().notifyPresent(&stats);
    }
}
bool GfxDeviceNull::IsValidState()
{
    GfxDeviceNullGenerated::IsValidState();
    return m_Valid;
}
bool GfxDeviceNull::HandleInvalidState()
{
    GfxDeviceNullGenerated::HandleInvalidState();
    // After SetDeviceLost(true, true) the first call restores validity and answers true; after
    // SetDeviceLost(true, false) each call answers false until the control is set again.
    if (m_Valid)
        return true;
    if (!m_Recoverable)
        return false;
    m_Valid = true;
    return true;
}
int GfxDeviceNull::SetActiveDisplay(int display)
{
    GfxDeviceNullGenerated::SetActiveDisplay(display);
    m_ActiveDisplay = display;
    return 0;
}
void GfxDeviceNull::SetDeviceLost(bool lost, bool recoverable)
{
    m_Valid = !lost;
    m_Recoverable = recoverable;
}

GfxDevice* CreateNullGfxDevice()
{
    return new GfxDeviceNull();
}

// dynamic_cast answers null both without a device and for another kind; a device class derived
// from the null device passes too.
GfxDeviceNull* PeekNullGfxDevice()
{
    return dynamic_cast<GfxDeviceNull*>(PeekGfxDevice());
}

// Precondition: PeekNullGfxDevice is not null, since its result is dereferenced directly.
GfxDeviceNull& GetNullGfxDevice()
{
    return *PeekNullGfxDevice();
}
