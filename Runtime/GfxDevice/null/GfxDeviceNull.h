// The null device: every operation of the list answers neutrally, counts its
// calls and, when the log is on, records its name and arguments (for tests).
// It keeps the little state callers read back (frame bracket, targets,
// viewport, buffers in CPU memory) so that the frame runs as on a real device.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

// Slot numbers run from 0 to 280 and index m_Counts directly. RecordCall does not check them, so
// this must grow with the highest slot in the operation lists.
constexpr int kGfxOperationSlotCount = 281;

// One logged call. name points at the string literal the override macro makes from the operation's
// name, so it needs no freeing; arguments stays empty until the macro fills it right after
// RecordCall. Overrides that call RecordCall themselves leave it empty.
struct GfxCallRecord
{
    int slot;
    const char* name;
    std::string arguments;
};

// A fixed set of wide types: AppendGfxValue casts to one of them, so a narrower argument such as
// int or uint8_t never meets an ambiguous overload.
void AppendGfxArgument(std::string& out, bool v);
void AppendGfxArgument(std::string& out, int64_t v);
void AppendGfxArgument(std::string& out, uint64_t v);
void AppendGfxArgument(std::string& out, double v);
void AppendGfxArgument(std::string& out, const char* v);
void AppendGfxArgument(std::string& out, const void* v);
void AppendGfxArgument(std::string& out, TextureID v);
void AppendGfxArgument(std::string& out, const RectInt& v);
void AppendGfxArgument(std::string& out, const GfxColor& v);
void AppendGfxArgument(std::string& out, const TextureSamplerParams& v);
// Chooses the text form of an argument's type at compile time. The order matters: bool is also
// integral and would print as a number, and char pointers and function pointers must be taken
// before the general pointer branch, since a function pointer has no static_cast to const void*. A
// uint8_t of 65 goes through uint64_t and prints as 65, not as a letter. A type with no branch of
// its own prints as {...}.
template<class T>
void AppendGfxValue(std::string& out, const T& v)
{
    if constexpr (std::is_same_v<T, bool>)
        AppendGfxArgument(out, v);
    else if constexpr (std::is_enum_v<T>)
        AppendGfxArgument(out, static_cast<int64_t>(v));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        AppendGfxArgument(out, static_cast<int64_t>(v));
    else if constexpr (std::is_integral_v<T>)
        AppendGfxArgument(out, static_cast<uint64_t>(v));
    else if constexpr (std::is_floating_point_v<T>)
        AppendGfxArgument(out, static_cast<double>(v));
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
        AppendGfxArgument(out, static_cast<const char*>(v));
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        AppendGfxArgument(out, v != nullptr ? "fn" : "null");
    else if constexpr (std::is_pointer_v<T>)
        AppendGfxArgument(out, static_cast<const void*>(v));
    else if constexpr (std::is_same_v<T, TextureID> || std::is_same_v<T, RectInt> || std::is_same_v<T, GfxColor> ||
                       std::is_same_v<T, TextureSamplerParams>)
        AppendGfxArgument(out, v);
    else
        out += "{...}";
}
// Folds over the arguments from left to right, with a comma before all but the first: 3, true and
// a null pointer give "3, true, null". With no arguments the fold is empty and so is the result,
// which is why first is marked as used.
template<class... T>
std::string FormatGfxArguments(const T&... values)
{
    std::string out;
    bool first = true;
    ((first ? void(first = false) : void(out += ", "), AppendGfxValue(out, values)), ...);
    GfxUnused(first);
    return out;
}

// Arguments arrives with its parentheses, so GfxUnused Arguments expands to a call taking all of
// them. This kind never reaches the base class and returns the neutral value.
#define GFX_NULL_BODY_PURE(Name, Arguments, Neutral) \
    GfxUnused Arguments;                             \
    return Neutral;
// These two kinds expand alike: both hand the call on to GfxThreadableDevice, so base behaviour
// still happens after the recording.
#define GFX_NULL_BODY_NOOP(Name, Arguments, Neutral) return GfxThreadableDevice::Name Arguments;
#define GFX_NULL_BODY_BODY(Name, Arguments, Neutral) return GfxThreadableDevice::Name Arguments;
// Builds one override per list entry. RecordCall pushes the log record under the same m_LogEnabled
// test, so back() is that record; the base token is pasted into a name that selects one of the
// three bodies above.
#define GFX_NULL_OVERRIDE(slot, Name, command, base, Return, Neutral, Parameters, Arguments) \
    Return Name Parameters override                                                           \
    {                                                                                         \
        RecordCall(slot, #Name);                                                              \
        if (m_LogEnabled)                                                                     \
            m_Log.back().arguments = FormatGfxArguments Arguments;                            \
        GFX_NULL_BODY_##base(Name, Arguments, Neutral)                                        \
    }

// Generated from the operation list: log, then the neutral answer or the
// base behaviour.
class GfxDeviceNullGenerated : public GfxThreadableDevice
{
public:
    GFX_DEVICE_OPERATIONS(GFX_NULL_OVERRIDE)
    GFX_THREADABLE_DEVICE_OPERATIONS(GFX_NULL_OVERRIDE)

    void EnableCallLog(bool enable) { m_LogEnabled = enable; }
    // A reference to the live log: further calls append to it and may move its records, so copy
    // what must outlast the next device call.
    const std::vector<GfxCallRecord>& GetCallLog() const { return m_Log; }
    void ClearCallLog() { m_Log.clear(); }
    unsigned long long GetCallCount(int slot) const { return slot >= 0 && slot < kGfxOperationSlotCount ? m_Counts[slot] : 0; }

protected:
    // Counts whether or not the log is on. Hand-written overrides that bypass the generated ones
    // call this with the operation's slot, so the counters stay right.
    void RecordCall(int slot, const char* name)
    {
        ++m_Counts[slot];
        if (m_LogEnabled)
            m_Log.push_back(GfxCallRecord{slot, name, std::string()});
    }

    bool m_LogEnabled = false;
    std::vector<GfxCallRecord> m_Log;
    unsigned long long m_Counts[kGfxOperationSlotCount] = {};
};

// Adds readable state on top of the generated recording. An override here should call its
// GfxDeviceNullGenerated version first, because that is where the call is counted and logged.
class GfxDeviceNull : public GfxDeviceNullGenerated
{
public:
    GfxDeviceNull();
    ~GfxDeviceNull() override;

    // A threadable device refuses main-thread shader binds.
    void SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps) override
    {
        GfxDeviceNullGenerated::SetShadersMainThread(programs, localProps, globalProps);
        GfxThreadableDevice::SetShadersMainThread(programs, localProps, globalProps);
    }

    // State the frame and the tests read back.
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    bool IsPresentDeferred() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    int SetActiveDisplay(int display) override;

    // Test controls.
    void SetPresentDeferred(bool deferred) { m_PresentDeferred = deferred; }
    void SetDeviceLost(bool lost, bool recoverable);
    void SetSurfaceStorageFails(bool fails) { m_StorageFails = fails; }
    // The bytes of a buffer this device made.
    static const std::vector<uint8_t>* GetBufferData(const GfxBuffer* buffer);
    size_t GetLiveBufferCount() const { return m_LiveBuffers; }
    size_t GetCreatedDeclarationCount() const;

    int GetActiveDisplay() const { return m_ActiveDisplay; }
    // The numbers are slots of the operation list and must follow it if it is renumbered; 165,
    // 162, 163, 2, 3 and 4 are also the slots GfxDeviceGLES passes to RecordCall for the same
    // operations.
    unsigned long long GetPresentCount() const { return GetCallCount(165); }
    unsigned long long GetBeginFrameCount() const { return GetCallCount(162); }
    unsigned long long GetEndFrameCount() const { return GetCallCount(163); }
    unsigned long long GetFrameStatsResetCount() const { return GetCallCount(189); }
    unsigned long long GetStateInvalidationCount() const { return GetCallCount(2); }
    unsigned long long GetNativePluginEventCount() const { return GetCallCount(3); }
    unsigned long long GetNativePluginEventEndCount() const { return GetCallCount(4); }

private:
    class DeclarationCache;

    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    RenderTargetSetup m_Targets;
    bool m_PresentDeferred = false;
    // m_Valid falls through SetDeviceLost and rises again in HandleInvalidState, if m_Recoverable
    // allows it.
    bool m_Valid = true;
    bool m_Recoverable = true;
    bool m_StorageFails = false;
    int m_ActiveDisplay = 0;
    size_t m_LiveBuffers = 0;
    DeclarationCache* m_Declarations;
    // Owned interned states, searched in order by description and freed with the device.
    std::vector<DeviceBlendState*> m_BlendStates;
    std::vector<DeviceDepthState*> m_DepthStates;
    std::vector<DeviceStencilState*> m_StencilStates;
    std::vector<DeviceRasterState*> m_RasterStates;
};

// The caller owns the new device.
GfxDevice* CreateNullGfxDevice();
// The main-thread device as the null device (tests); null otherwise.
GfxDeviceNull* PeekNullGfxDevice();
GfxDeviceNull& GetNullGfxDevice();
