// Every command the default rule covers, generated from the operation list:
// written with distinct argument values and performed by the worker on the
// null device, which must see the same operations with the same arguments
// in the same order.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Objects named by pointers point into zeroed memory, so base bodies that
// look through them find empty counts and null entries.
alignas(64) unsigned char g_Scratch[1 << 16];
// Buffers are objects the base bodies call into: real empty ones.
GfxBuffer g_Buffers[8] = {GfxBuffer(GfxBufferDesc()), GfxBuffer(GfxBufferDesc()), GfxBuffer(GfxBufferDesc()), GfxBuffer(GfxBufferDesc()),
                          GfxBuffer(GfxBufferDesc()), GfxBuffer(GfxBufferDesc()), GfxBuffer(GfxBufferDesc()), GfxBuffer(GfxBufferDesc())};

// Surfaces are client records standing for real ones.
RenderSurfaceBase g_RealSurfaces[4];
ClientRenderSurface g_SurfaceProxies[4];
struct LinkSurfaceProxies
{
    LinkSurfaceProxies()
    {
        for (int i = 0; i < 4; ++i)
            g_SurfaceProxies[i].real = &g_RealSurfaces[i];
    }
} g_LinkSurfaceProxies;

// What the device receives for an argument of a command that resolves
// surface records.
template<uint32_t Command, class T>
const T& Expected(const T& value)
{
    return value;
}
template<uint32_t Command>
RenderSurfaceBase* Expected(RenderSurfaceBase* value)
{
    if (GfxCommandResolvesSurfaces(Command) && value != nullptr)
        return static_cast<ClientRenderSurface*>(value)->real;
    return value;
}

template<class R, class... A>
R NoopFunction(A...)
{
    return R();
}

template<class F>
struct NoopFor;
template<class R, class... A>
struct NoopFor<R (*)(A...)>
{
    static constexpr R (*value)(A...) = &NoopFunction<R, A...>;
};

struct Script
{
    unsigned counter = 0;
    std::vector<GfxCallRecord> expected;
    std::set<uint32_t> covered;
};

template<class T>
T Sample(Script& s)
{
    unsigned n = ++s.counter;
    if constexpr (std::is_same_v<T, bool>)
        return (n & 1) != 0;
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return NoopFor<T>::value;
    else if constexpr (std::is_same_v<T, RenderSurfaceBase*>)
        return &g_SurfaceProxies[n % 4];
    else if constexpr (std::is_same_v<T, GfxBuffer*>)
        return &g_Buffers[n % 8];
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(g_Scratch + (n % 512) * 64);
    else if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) == 8)
        return static_cast<T>(0x100000000ull * (n % 7 + 1) + n % 5);  // both halves matter
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T>(n % 6 + 1);  // small: base bodies loop over counts
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(n) + 0.25f;
    else if constexpr (std::is_same_v<T, TextureID>)
        return TextureID(n);
    else if constexpr (std::is_same_v<T, RectInt>)
        return RectInt{static_cast<int>(n), static_cast<int>(n) + 1, static_cast<int>(n) + 2, static_cast<int>(n) + 3};
    else if constexpr (std::is_same_v<T, GfxColor>)
        return GfxColor{static_cast<float>(n), 0.5f, 0.25f, 1.0f};
    else
        return T{};
}

// The argument as the device receives it: an object passed by mutable
// reference stands at a scratch address.
template<class P>
struct SampleArgument
{
    using D = std::remove_cv_t<std::remove_reference_t<P>>;
    using Held = std::conditional_t<GfxStreamArgument<P>::kIsAddress && std::is_reference_v<P>, P, D>;
    static Held Make(Script& s)
    {
        if constexpr (GfxStreamArgument<P>::kIsAddress && std::is_reference_v<P>)
            return *reinterpret_cast<D*>(g_Scratch + (++s.counter % 512) * 64);
        else
            return Sample<D>(s);
    }
};

template<uint32_t Command, class R, class... P, class Write>
void AddCase(Script& s, GfxCommandWriter& writer, int slot, const char* name, R (GfxDevice::*)(P...), Write write)
{
    if constexpr (GfxCommandUsesDefaultRule(Command))
    {
        std::tuple<typename SampleArgument<P>::Held...> arguments { SampleArgument<P>::Make(s)... };
        std::apply(
            [&](auto&... a) {
                write(writer, a...);
                s.expected.push_back(GfxCallRecord{slot, name, FormatGfxArguments(Expected<Command>(a)...)});
            },
            arguments);
        s.covered.insert(Command);
    }
}

TEST(GfxCommandRoundTrip, EveryDefaultCommandReachesTheDeviceWithItsArguments)
{
    GfxDeviceNullGenerated device;  // the generated bodies alone: pointers here name no real objects
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(&device, false);
    // Synchronous commands are answered on the same thread: the worker
    // signals completion after each, and nothing waits for it here.
    Script script;

#define GFX_ROUND_TRIP_CASE(slot, Name, command, base, Return, Neutral, Parameters, Arguments) \
    AddCase<command>(script, writer, slot, #Name, &GfxDevice::Name, [](GfxCommandWriter& w, auto&... a) { w.Name(a...); });
    GFX_DEVICE_OPERATIONS(GFX_ROUND_TRIP_CASE)
#undef GFX_ROUND_TRIP_CASE
    writer.PopRecordingContext();
    writer.Publish();

    // Every id that is neither unassigned nor handled by its own code.
    for (uint32_t id = kGfxCommandFirst; id <= kGfxCommandLast; ++id)
    {
        if (GfxCommandUsesDefaultRule(id) && GfxCommandPublishMode(id) != '-')
        {
            EXPECT_EQ(1u, script.covered.count(id)) << id << " has no operation in the list";
        }
    }

    LogCapture log;
    ThreadedStreamBuffer reader(stream.GetReadDataPointer(), stream.GetWritePosition());
    device.EnableCallLog(true);
    worker.RunCommandStream(&reader);
    EXPECT_EQ(stream.GetWritePosition(), reader.GetReadPosition());

    // Base bodies may call further operations; the expected ones appear in
    // order at the outermost level.
    const std::vector<GfxCallRecord>& calls = device.GetCallLog();
    size_t at = 0;
    for (const GfxCallRecord& e : script.expected)
    {
        while (at < calls.size() && !(calls[at].slot == e.slot && calls[at].arguments == e.arguments))
        {
            ASSERT_NE(calls[at].slot, e.slot) << e.name << ": got (" << calls[at].arguments << ") expected (" << e.arguments << ")";
            ++at;
        }
        ASSERT_LT(at, calls.size()) << e.name << " was not performed";
        ++at;
    }
}

// The commands with payloads of their own: what the device saw, including
// the bytes that travelled inside the stream.
class CapturingDevice : public GfxDeviceNullGenerated
{
public:
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override
    {
        GfxDeviceNullGenerated::CreateComputeProgram(code, codeSize, name);
        codeBytes.assign(code, code + codeSize);
        return reinterpret_cast<ComputeProgram*>(g_Scratch + 4096);
    }
    void UpdateComputeConstantBuffers(int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize, const uint8_t* block,
                                      const uint32_t* offsets, const uint32_t* sizes, const uint32_t* bindPoints) override
    {
        GfxDeviceNullGenerated::UpdateComputeConstantBuffers(count, handles, dirtyMask, totalSize, block, offsets, sizes, bindPoints);
        constantBuffers.clear();
        for (int i = 0; i < count; ++i)
            constantBuffers.push_back({handles[i], offsets[i], sizes[i], bindPoints[i]});
        constantBytes.assign(block, block + totalSize);
    }
    void BeginRenderPass(const RenderPassSetup& setup) override
    {
        GfxDeviceNullGenerated::BeginRenderPass(setup);
        renderPass = setup;
    }
    // Depth storage fails, so the failure marks can be seen.
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat) override
    {
        GfxDeviceNullGenerated::CreateDepthSurfaceStorage(surface, depthFormat);
        return false;
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        GfxDeviceNullGenerated::SetRenderTargets(setup);
        renderTargets = setup;
    }
    std::vector<uint8_t> codeBytes;
    RenderPassSetup renderPass;
    RenderTargetSetup renderTargets;
    std::vector<std::array<uint64_t, 4>> constantBuffers;
    std::vector<uint8_t> constantBytes;
};

std::vector<std::string> g_CallbackLog;
void RecordCallback(int eventID, void* data)
{
    g_CallbackLog.push_back(std::to_string(eventID) + ":" + (data != nullptr ? std::string(static_cast<const char*>(data)) : "null"));
}
int g_EndOfFramePhases = 0;
void EndOfFrameA(GfxDevice*, int phase) { g_EndOfFramePhases += phase; }
void EndOfFrameB(GfxDevice*, int phase) { g_EndOfFramePhases += 10 * phase; }

// Skips any number of characters up to the next ", " or the end.
bool MatchArguments(const std::string& pattern, const std::string& text)
{
    size_t p = 0, t = 0;
    while (p < pattern.size())
    {
        if (pattern[p] == '*')
        {
            ++p;
            size_t next = text.find(", ", t);
            t = next == std::string::npos ? text.size() : next;
        }
        else if (t < text.size() && pattern[p] == text[t])
            ++p, ++t;
        else
            return false;
    }
    return t == text.size();
}

TEST(GfxCommandRoundTrip, CommandsWithOwnPayloadsReachTheDeviceWithTheirData)
{
    CapturingDevice device;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(&device, false);
    g_CallbackLog.clear();
    g_EndOfFramePhases = 0;

    static char inlineData[] = "inline text";
    static char referenced[] = "by address";
    const uint8_t code[] = {1, 2, 3, 4, 5, 6, 7};
    ComputeProgram* namedHolder = nullptr;
    ComputeProgram* unnamedHolder = reinterpret_cast<ComputeProgram*>(g_Scratch);
    const ConstantBufferHandle handles[2] = {0x1122334455667788ull, 0x99};
    const uint32_t offsets[2] = {0, 16}, sizes[2] = {16, 4}, bindPoints[2] = {3, 7};
    uint8_t block[20];
    for (int i = 0; i < 20; ++i)
        block[i] = static_cast<uint8_t>(0xA0 + i);
    const GfxDeviceFunction callbacks[2] = {&EndOfFrameA, &EndOfFrameB};
    // Two sub-passes (one without inputs), two attachments named by client
    // records and one without a surface.
    RenderSurfaceBase realColor, realDepth;
    ClientRenderSurface colorProxy, depthProxy;
    colorProxy.real = &realColor;
    depthProxy.real = &realDepth;
    RenderPassSetup pass;
    pass.subPassCount = 2;
    pass.subPasses[0].colorCount = 1;
    pass.subPasses[0].colors[0] = 0;
    pass.subPasses[1].inputCount = 2;
    pass.subPasses[1].inputs[0] = 0;
    pass.subPasses[1].inputs[1] = 1;
    pass.subPasses[1].colorCount = 2;
    pass.subPasses[1].colors[0] = 2;
    pass.subPasses[1].colors[1] = 0;
    pass.subPasses[1].readOnlyDepth = true;
    pass.attachmentCount = 3;
    pass.attachments[0].surface = &colorProxy;
    pass.attachments[0].clearColor = GfxColor(0.5f, 0.25f, 0.125f, 1.0f);
    pass.attachments[0].location = 0x12300045u;
    pass.attachments[1].surface = &depthProxy;
    pass.attachments[1].clearDepth = 0.75f;
    pass.attachments[1].clearStencil = 9;
    pass.attachments[2].loadAction = 2;
    pass.depthAttachment = 1;

    struct Case
    {
        const char* name;
        int slot;  // -1: no device call expected
        std::string arguments;
    };
    // Back-buffer records of the client, filled by the render thread.
    ClientRenderSurface clientBackColor, clientBackDepth;
    realColor.width = 640;
    realDepth.height = 480;
    // Storage for records whose real surfaces exist; the client's
    // description travels to the real surface.
    RenderSurfaceBase realTarget, realTargetDepth, resolveTarget;
    realTarget.resolveSurface = &resolveTarget;
    ClientRenderSurface target, targetDepth;
    target.real = &realTarget;
    target.width = 128;
    target.resolveSurface = &target;
    targetDepth.real = &realTargetDepth;
    targetDepth.height = 64;
    auto* holder = static_cast<ComputeProgram**>(ZERUZ_MALLOC(kMemClientProxy, sizeof(ComputeProgram*)));
    *holder = nullptr;
    const Case cases[] = {
        {"RunRenderThreadCallback inline", 215, "fn, 41, *"},
        {"RunRenderThreadCallback by address", 215, "fn, 42, *"},
        {"CreateComputeProgram named", 235, "*, 7, kernel"},
        {"CreateComputeProgram unnamed", 235, "*, 7, null"},
        {"UpdateComputeConstantBuffers", 241, "2, *, 5, 20, *, *, *, *"},
        {"UpdateComputeConstantBuffers empty", -1, ""},
        {"ExecuteEndOfFrameCallbacks", -1, ""},
        {"BeginRenderPass", 276, "{...}"},
        {"SetBackBufferColorDepthSurface", 125, FormatGfxArguments(&realColor, &realDepth)},
        {"SetActiveDisplay", 258, "3"},
        {"SetBackBufferSurfacesFromNative", 188, ""},
        {"CreateColorSurfaceStorage", 130, FormatGfxArguments(&realTarget, 5)},
        {"CreateDepthSurfaceStorage", 131, FormatGfxArguments(&realTargetDepth, 6)},
        {"DestroyComputeProgram", 236, FormatGfxArguments(holder)},
        {"SetRenderTargets", 273, "{...}"},
    };
    writer.RunRenderThreadCallback(&RecordCallback, 41, inlineData, sizeof(inlineData));
    writer.RunRenderThreadCallback(&RecordCallback, 42, referenced);
    writer.CreateComputeProgram(&namedHolder, code, sizeof(code), "kernel");
    writer.CreateComputeProgram(&unnamedHolder, code, sizeof(code), nullptr);
    writer.UpdateComputeConstantBuffers(2, handles, 5, sizeof(block), block, offsets, sizes, bindPoints);
    size_t before = stream.GetWritePosition();
    writer.UpdateComputeConstantBuffers(0, handles, 5, sizeof(block), block, offsets, sizes, bindPoints);
    EXPECT_EQ(before, stream.GetWritePosition()) << "no buffers, no command";
    writer.ExecuteEndOfFrameCallbacks(callbacks, 2);
    writer.BeginRenderPass(pass);
    writer.SetBackBufferColorDepthSurface(&colorProxy, &depthProxy, &clientBackColor, &clientBackDepth);
    ClientRenderSurface displayColor, displayDepth, nativeColor, nativeDepth;
    writer.SetActiveDisplay(3, &displayColor, &displayDepth);
    writer.SetBackBufferSurfacesFromNative(g_Scratch, &nativeColor, &nativeDepth);
    writer.CreateColorSurfaceStorage(&target, 5);
    writer.CreateDepthSurfaceStorage(&targetDepth, 6);
    writer.DestroyComputeProgram(holder);  // freed by the render thread
    // Two colour targets, one the back buffer; the first resolves into the
    // colour record; the depth is a record.
    RenderTargetSetup targets;
    targets.colorCount = 2;
    targets.color[0] = &colorProxy;
    targets.color[1] = nullptr;
    colorProxy.resolveSurface = &target;
    targets.depth = &targetDepth;
    targets.mipLevel = 3;
    targets.colorLoadAction[1] = 2;
    targetDepth.resolveSurface = &colorProxy;
    writer.SetRenderTargets(targets);
    writer.PopRecordingContext();
    writer.Publish();

    ThreadedStreamBuffer reader(stream.GetReadDataPointer(), stream.GetWritePosition());
    device.EnableCallLog(true);
    worker.RunCommandStream(&reader);
    EXPECT_EQ(stream.GetWritePosition(), reader.GetReadPosition());

    const std::vector<GfxCallRecord>& calls = device.GetCallLog();
    size_t at = 0;
    for (const Case& c : cases)
    {
        if (c.slot < 0)
            continue;
        while (at < calls.size() && calls[at].slot != c.slot)
            ++at;
        ASSERT_LT(at, calls.size()) << c.name << " was not performed";
        EXPECT_TRUE(MatchArguments(c.arguments, calls[at].arguments)) << c.name << ": got (" << calls[at].arguments << ")";
        ++at;
    }
    EXPECT_EQ((std::vector<std::string>{"41:inline text", "42:by address"}), g_CallbackLog);
    EXPECT_EQ(std::vector<uint8_t>(code, code + sizeof(code)), device.codeBytes);
    EXPECT_EQ(reinterpret_cast<ComputeProgram*>(g_Scratch + 4096), namedHolder);
    EXPECT_EQ(reinterpret_cast<ComputeProgram*>(g_Scratch + 4096), unnamedHolder);
    EXPECT_EQ((std::vector<std::array<uint64_t, 4>>{{handles[0], 0, 16, 3}, {handles[1], 16, 4, 7}}), device.constantBuffers);
    EXPECT_EQ(std::vector<uint8_t>(block, block + sizeof(block)), device.constantBytes);
    EXPECT_EQ(11, g_EndOfFramePhases) << "each end-of-frame callback once, with 1";

    const RenderPassSetup& got = device.renderPass;
    ASSERT_EQ(2, got.subPassCount);
    EXPECT_EQ(0, got.subPasses[0].inputCount);
    EXPECT_EQ(1, got.subPasses[0].colorCount);
    EXPECT_FALSE(got.subPasses[0].readOnlyDepth);
    EXPECT_EQ(2, got.subPasses[1].inputCount);
    EXPECT_EQ(1, got.subPasses[1].inputs[1]);
    EXPECT_EQ(2, got.subPasses[1].colorCount);
    EXPECT_EQ(2, got.subPasses[1].colors[0]);
    EXPECT_TRUE(got.subPasses[1].readOnlyDepth);
    ASSERT_EQ(3, got.attachmentCount);
    EXPECT_EQ(&realColor, got.attachments[0].surface) << "proxies resolve to their real surfaces";
    EXPECT_EQ(&realDepth, got.attachments[1].surface);
    EXPECT_EQ(nullptr, got.attachments[2].surface);
    EXPECT_EQ(0.125f, got.attachments[0].clearColor.b);
    EXPECT_EQ(0x12300045u, got.attachments[0].location);
    EXPECT_EQ(0.75f, got.attachments[1].clearDepth);
    EXPECT_EQ(9, got.attachments[1].clearStencil);
    EXPECT_EQ(2, got.attachments[2].loadAction);
    EXPECT_EQ(1, got.depthAttachment);

    // The client's back-buffer records take the real back buffer's
    // description; the display's and the native ones link to it.
    ASSERT_NE(nullptr, device.GetBackBufferColorSurface());
    ASSERT_NE(nullptr, device.GetBackBufferDepthSurface());
    EXPECT_EQ(640, clientBackColor.width);
    EXPECT_EQ(480, clientBackDepth.height);
    EXPECT_EQ(1, clientBackColor.backBuffer);
    EXPECT_EQ(1, clientBackDepth.backBuffer);
    EXPECT_EQ(nullptr, clientBackColor.real);
    EXPECT_EQ(device.GetBackBufferColorSurface(), displayColor.real);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), displayDepth.real);
    EXPECT_EQ(device.GetBackBufferColorSurface(), nativeColor.real);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), nativeDepth.real);

    EXPECT_EQ(128, realTarget.width);
    EXPECT_EQ(&resolveTarget, realTarget.resolveSurface) << "the real surface keeps its own resolve link";
    EXPECT_EQ(0u, realTarget.flags & kSurfaceCreateNeverUsed);
    EXPECT_EQ(0u, target.flags & kSurfaceCreateNeverUsed);
    EXPECT_EQ(64, realTargetDepth.height);
    EXPECT_NE(0u, realTargetDepth.flags & kSurfaceCreateNeverUsed) << "a failed storage marks the real surface";
    EXPECT_NE(0u, targetDepth.flags & kSurfaceCreateNeverUsed) << "and the client's record";

    const RenderTargetSetup& rt = device.renderTargets;
    EXPECT_EQ(2, rt.colorCount);
    EXPECT_EQ(&realColor, rt.color[0]);
    EXPECT_EQ(device.GetBackBufferColorSurface(), rt.color[1]) << "no record is the back buffer";
    EXPECT_EQ(&realTargetDepth, rt.depth);
    EXPECT_EQ(3, rt.mipLevel);
    EXPECT_EQ(2, rt.colorLoadAction[1]);
    EXPECT_EQ(&realTarget, realColor.resolveSurface) << "linked to the real surface of the record's resolve target";
    EXPECT_EQ(&realColor, realTargetDepth.resolveSurface);
}
}
