// Every command the default rule covers, generated from the operation list:
// written with distinct argument values and performed by the worker on the
// null device, which must see the same operations with the same arguments
// in the same order.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// Programs are objects a base body may destroy: each sample is a real one,
// and those no body destroyed are freed after the run.
std::set<GpuProgram*> g_LivePrograms;
// Keeps itself in g_LivePrograms for as long as it exists. A program destroyed while the stream
// runs drops out of the set by itself, so the cleanup at the end of the test frees what is left
// without deleting anything twice.
class SampleProgram : public GpuProgram
{
public:
    SampleProgram() { g_LivePrograms.insert(this); }
    ~SampleProgram() override { g_LivePrograms.erase(this); }
};

// Surfaces are client records standing for real ones.
RenderSurfaceBase g_RealSurfaces[4];
ClientRenderSurface g_SurfaceProxies[4];
// The constructor of the global below runs after the two arrays above it are ready, since globals
// of one source file are initialised in order. The links are therefore in place before a test
// samples a surface.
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
    // The general case: the device gets the value as it was written. The two overloads below are
    // more specialised and are chosen for compute programs and surfaces.
    return value;
}
// Compute programs are the client's holders of real programs.
ComputeProgram* g_ProgramHolders[4] = {reinterpret_cast<ComputeProgram*>(g_Scratch + 8), reinterpret_cast<ComputeProgram*>(g_Scratch + 16),
                                       reinterpret_cast<ComputeProgram*>(g_Scratch + 24), reinterpret_cast<ComputeProgram*>(g_Scratch + 32)};
template<uint32_t Command>
ComputeProgram* Expected(ComputeProgram* value)
{
    // The command carries the address of a slot and the device gets the pointer stored there. For
    // example &g_ProgramHolders[2] becomes g_Scratch + 24. Commands that do not resolve holders
    // pass the address through unchanged.
    if (GfxCommandResolvesHolders(Command) && value != nullptr)
        return *reinterpret_cast<ComputeProgram**>(value);
    return value;
}
template<uint32_t Command>
RenderSurfaceBase* Expected(RenderSurfaceBase* value)
{
    // A client record is replaced by the real surface it links to, so &g_SurfaceProxies[1] is
    // expected as &g_RealSurfaces[1]. Null stays null.
    if (GfxCommandResolvesSurfaces(Command) && value != nullptr)
        return static_cast<ClientRenderSurface*>(value)->real;
    return value;
}

template<class R, class... A>
R NoopFunction(A...)
{
    // Also valid when R is void, so one template serves callbacks of every return type used here.
    return R();
}

// Takes a function pointer type apart into its return and parameter types, so that Sample can
// supply a callable function of exactly that type.
template<class F>
struct NoopFor;
template<class R, class... A>
struct NoopFor<R (*)(A...)>
{
    static constexpr R (*value)(A...) = &NoopFunction<R, A...>;
};

// Gathers the run as it is written: the counter that makes samples differ, the calls the device
// should log in order, and the command ids that were written.
struct Script
{
    unsigned counter = 0;
    std::vector<GfxCallRecord> expected;
    std::set<uint32_t> covered;
};

// The order of the branches matters. bool is also an integral type, and function, surface, program
// and buffer pointers are also pointers, so each must be caught before the general case that would
// accept it too.
template<class T>
T Sample(Script& s)
{
    // Counting starts at 1. The ninth sample as a 64-bit value is 0x300000004, from 9 % 7 + 1 = 3
    // and 9 % 5 = 4; as a 32-bit integer it is 4, and as a plain pointer it is g_Scratch + 576.
    unsigned n = ++s.counter;
    if constexpr (std::is_same_v<T, bool>)
        return (n & 1) != 0;
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return NoopFor<T>::value;
    else if constexpr (std::is_same_v<T, RenderSurfaceBase*>)
        return &g_SurfaceProxies[n % 4];
    else if constexpr (std::is_same_v<T, ComputeProgram*>)
        return reinterpret_cast<ComputeProgram*>(&g_ProgramHolders[n % 4]);
    else if constexpr (std::is_same_v<T, GfxBuffer*>)
        return &g_Buffers[n % 8];
    else if constexpr (std::is_same_v<T, GpuProgram*>)
        return new SampleProgram();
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
        // For a parameter passed by address, Held is the reference type itself, so the tuple in
        // AddCase keeps the scratch address and no object is copied. Other parameters are held by
        // value without const or reference.
        if constexpr (GfxStreamArgument<P>::kIsAddress && std::is_reference_v<P>)
            return *reinterpret_cast<D*>(g_Scratch + (++s.counter % 512) * 64);
        else
            return Sample<D>(s);
    }
};

// The member pointer has no name because its value is not used; it is there so that the compiler
// can deduce the parameter types P from the device method.
template<uint32_t Command, class R, class... P, class Write>
void AddCase(Script& s, GfxCommandWriter& writer, int slot, const char* name, R (GfxDevice::*)(P...), Write write)
{
    // Decided at compile time, so for commands with their own code neither samples nor a writer
    // call are generated.
    if constexpr (GfxCommandUsesDefaultRule(Command))
    {
        // Braces fix the evaluation from left to right, so the samples take their counter values
        // in parameter order.
        std::tuple<typename SampleArgument<P>::Held...> arguments { SampleArgument<P>::Make(s)... };
        std::apply(
            [&](auto&... a) {
                // The same held values go to the writer and into the expected text, the latter
                // after surfaces and holders have been resolved the way the device should see
                // them.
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
    // All commands are written before the first one is read, on this same thread, so the stream
    // has to hold the whole run.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(&device, false);
    // Synchronous commands are answered on the same thread: the worker
    // signals completion after each, and nothing waits for it here.
    Script script;

// Expands once per operation in the list. The lambda is needed because a writer method cannot be
// passed by name alone; it forwards the held arguments to the method of the same name.
#define GFX_ROUND_TRIP_CASE(slot, Name, command, base, Return, Neutral, Parameters, Arguments) \
    AddCase<command>(script, writer, slot, #Name, &GfxDevice::Name, [](GfxCommandWriter& w, auto&... a) { w.Name(a...); });
    GFX_DEVICE_OPERATIONS(GFX_ROUND_TRIP_CASE)
#undef GFX_ROUND_TRIP_CASE
    writer.PopRecordingContext();
    writer.Publish();

    // Every id that is neither unassigned nor handled by its own code.
    for (uint32_t id = kGfxCommandFirst; id <= kGfxCommandLast; ++id)
    {
        // The list and the command ids are maintained apart. An id that follows the default rule
        // but has no entry in the list would otherwise go untested without notice.
        if (GfxCommandUsesDefaultRule(id) && GfxCommandPublishMode(id) != '-')
        {
            EXPECT_EQ(1u, script.covered.count(id)) << id << " has no operation in the list";
        }
    }

    LogCapture log;
    // A second buffer over the bytes written so far, with its own read position. Reading through
    // it leaves the write position of the original in place for the comparison after the run.
    ThreadedStreamBuffer reader(stream.GetReadDataPointer(), stream.GetWritePosition());
    device.EnableCallLog(true);
    worker.RunCommandStream(&reader);
    // If a command read fewer or more bytes than were written for it, the reader would end
    // somewhere else.
    EXPECT_EQ(stream.GetWritePosition(), reader.GetReadPosition());

    // Base bodies may call further operations; the expected ones appear in
    // order at the outermost level.
    const std::vector<GfxCallRecord>& calls = device.GetCallLog();
    size_t at = 0;
    for (const GfxCallRecord& e : script.expected)
    {
        // Skips calls to other slots, which can be nested ones. A call to the expected slot with
        // different arguments stops the test at once, so the message shows both texts instead of a
        // missing call.
        while (at < calls.size() && !(calls[at].slot == e.slot && calls[at].arguments == e.arguments))
        {
            ASSERT_NE(calls[at].slot, e.slot) << e.name << ": got (" << calls[at].arguments << ") expected (" << e.arguments << ")";
            ++at;
        }
        ASSERT_LT(at, calls.size()) << e.name << " was not performed";
        // Steps past the match, so one logged call cannot satisfy two expected ones.
        ++at;
    }
    // The destructor removes the program from the set, which is what makes this loop end. A range
    // loop would lose its iterator at the first delete.
    while (!g_LivePrograms.empty())
        delete *g_LivePrograms.begin();
}

// The commands with payloads of their own: what the device saw, including
// the bytes that travelled inside the stream.
class CapturingDevice : public GfxDeviceNullGenerated
{
public:
    // The base body runs first so that the call gets into the log the test searches. The fixed
    // address returned here is what the test later looks for in both program holders.
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override
    {
        GfxDeviceNullGenerated::CreateComputeProgram(code, codeSize, name);
        codeBytes.assign(code, code + codeSize);
        return reinterpret_cast<ComputeProgram*>(g_Scratch + 4096);
    }
    // Joins the parallel arrays into one record per buffer, in the order handle, offset, size,
    // bind point, so that one comparison covers them all.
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
        // The base result is dropped on purpose: the call is logged and then reported as failed.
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
// Data is read as a terminated string, so a payload copied into the stream must include its final
// zero byte.
void RecordCallback(int eventID, void* data)
{
    g_CallbackLog.push_back(std::to_string(eventID) + ":" + (data != nullptr ? std::string(static_cast<const char*>(data)) : "null"));
}
int g_EndOfFramePhases = 0;
// The weights 1 and 10 tell the callbacks apart in one sum. One call of each with phase 1 gives
// 11, while running the first one twice and the second once would give 12.
void EndOfFrameA(GfxDevice*, int phase) { g_EndOfFramePhases += phase; }
void EndOfFrameB(GfxDevice*, int phase) { g_EndOfFramePhases += 10 * phase; }

// Skips any number of characters up to the next ", " or the end.
bool MatchArguments(const std::string& pattern, const std::string& text)
{
    // p walks the pattern and t the text. For "fn, 41, *" the star takes whatever follows the
    // second comma.
    size_t p = 0, t = 0;
    while (p < pattern.size())
    {
        if (pattern[p] == '*')
        {
            ++p;
            // The star stops at the first ", ", so an argument whose own text contains that
            // sequence is not covered by a single star.
            size_t next = text.find(", ", t);
            t = next == std::string::npos ? text.size() : next;
        }
        else if (t < text.size() && pattern[p] == text[t])
            ++p, ++t;
        else
            return false;
    }
    // Leftover text is a mismatch, so an empty pattern matches nothing but an empty argument list.
    return t == text.size();
}

TEST(GfxCommandRoundTrip, CommandsWithOwnPayloadsReachTheDeviceWithTheirData)
{
    CapturingDevice device;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(&device, false);
    // The log and the sum are globals and would otherwise carry results over from an earlier run
    // of this test in the same process.
    g_CallbackLog.clear();
    g_EndOfFramePhases = 0;

    // Its sizeof is 12, the eleven characters and the final zero, so the copy in the stream is
    // still a proper string.
    static char inlineData[] = "inline text";
    // Passed without a size below, so the command carries its address and the text must still
    // exist when the stream is run.
    static char referenced[] = "by address";
    const uint8_t code[] = {1, 2, 3, 4, 5, 6, 7};
    // One holder starts null and the other does not. Both must end up with the program the device
    // returned, whatever they held before.
    ComputeProgram* namedHolder = nullptr;
    ComputeProgram* unnamedHolder = reinterpret_cast<ComputeProgram*>(g_Scratch);
    // Constant buffers travel as the client's holders of real buffers.
    ComputeConstantBufferHolder bufferHolders[2] = {{0x1122334455667788ull, 16, 0}, {0x99, 4, 0}};
    // Each handle is the address of a holder. The device should see the buffer stored inside it:
    // 0x1122334455667788 for the first and 0x99 for the second.
    const ConstantBufferHandle handles[2] = {reinterpret_cast<uintptr_t>(&bufferHolders[0]), reinterpret_cast<uintptr_t>(&bufferHolders[1])};
    // The two ranges fill the block exactly: 16 bytes from 0 and 4 bytes from 16 make its 20.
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
    // Different values on the two real surfaces, so that a mix-up of colour and depth shows when
    // the descriptions are copied into the client's back-buffer records.
    realColor.width = 640;
    realDepth.height = 480;
    // Storage for records whose real surfaces exist; the client's
    // description travels to the real surface.
    RenderSurfaceBase realTarget, realTargetDepth, resolveTarget;
    // The real surface starts with its own resolve link while the client's record below points to
    // itself. Copying the description must carry the width across but leave this link alone.
    realTarget.resolveSurface = &resolveTarget;
    ClientRenderSurface target, targetDepth;
    target.real = &realTarget;
    target.width = 128;
    target.resolveSurface = &target;
    targetDepth.real = &realTargetDepth;
    targetDepth.height = 64;
    // On the heap because ownership passes to the stream: after DestroyComputeProgram the render
    // thread frees it, and the test must not read through it again.
    auto* holder = static_cast<ComputeProgram**>(ZERUZ_MALLOC(kMemClientProxy, sizeof(ComputeProgram*)));
    *holder = nullptr;
    // The entries stand in the order of the writer calls below, because the search through the log
    // moves forward and does not return. A new command needs its entry in the matching place.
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
    // Noted so that the call with no buffers can be shown to leave the stream untouched.
    size_t before = stream.GetWritePosition();
    writer.UpdateComputeConstantBuffers(0, handles, 5, sizeof(block), block, offsets, sizes, bindPoints);
    EXPECT_EQ(before, stream.GetWritePosition()) << "no buffers, no command";
    writer.ExecuteEndOfFrameCallbacks(callbacks, 2);
    writer.BeginRenderPass(pass);
    // Has to come before the commands that refer to the back buffer, since these take the surfaces
    // the device holds at that point of the stream.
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
    // An empty colour slot stands for the back buffer, and the device is expected to receive its
    // real surface instead of null.
    targets.color[1] = nullptr;
    colorProxy.resolveSurface = &target;
    targets.depth = &targetDepth;
    targets.mipLevel = 3;
    targets.colorLoadAction[1] = 2;
    // Makes a chain of records: the depth resolves into colorProxy, which resolves into target.
    // Each link must be carried over between the real surfaces behind them.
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
        // Passes over nested calls and commands without an entry of their own. Only the slot is
        // searched for; the arguments are compared afterwards, so a wrong argument is reported
        // with its text.
        while (at < calls.size() && calls[at].slot != c.slot)
            ++at;
        ASSERT_LT(at, calls.size()) << c.name << " was not performed";
        EXPECT_TRUE(MatchArguments(c.arguments, calls[at].arguments)) << c.name << ": got (" << calls[at].arguments << ")";
        ++at;
    }
    EXPECT_EQ((std::vector<std::string>{"41:inline text", "42:by address"}), g_CallbackLog);
    EXPECT_EQ(std::vector<uint8_t>(code, code + sizeof(code)), device.codeBytes);
    // The result of a create command comes back through the holder, which is filled when the
    // stream is run and not when the command is written.
    EXPECT_EQ(reinterpret_cast<ComputeProgram*>(g_Scratch + 4096), namedHolder);
    EXPECT_EQ(reinterpret_cast<ComputeProgram*>(g_Scratch + 4096), unnamedHolder);
    // Each row is handle, offset, size and bind point. The handles are the buffers taken out of
    // the holders, no longer the holder addresses that were written.
    EXPECT_EQ((std::vector<std::array<uint64_t, 4>>{{0x1122334455667788ull, 0, 16, 3}, {0x99, 16, 4, 7}}), device.constantBuffers);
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
    // The blue component is the third of four different values, so shifted or swapped components
    // would be noticed.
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
    // These two records got a copy of the description without a link to the real surface, unlike
    // the display and native records checked next.
    EXPECT_EQ(nullptr, clientBackColor.real);
    EXPECT_EQ(device.GetBackBufferColorSurface(), displayColor.real);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), displayDepth.real);
    EXPECT_EQ(device.GetBackBufferColorSurface(), nativeColor.real);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), nativeDepth.real);

    EXPECT_EQ(128, realTarget.width);
    EXPECT_EQ(&resolveTarget, realTarget.resolveSurface) << "the real surface keeps its own resolve link";
    // Storage that was created successfully leaves the mark clear on both the real surface and the
    // client's record.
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
    // Followed through the records: colorProxy resolves into target, and target stands for
    // realTarget.
    EXPECT_EQ(&realTarget, realColor.resolveSurface) << "linked to the real surface of the record's resolve target";
    EXPECT_EQ(&realColor, realTargetDepth.resolveSurface);
}

// Commands whose payloads are lists or uploads: what the device saw, bytes
// included, and the references the render thread drops.
class ListCapturingDevice : public GfxDeviceNullGenerated
{
public:
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        GfxDeviceNullGenerated::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        // Keeps the address along with a copy of the bytes. The bytes show that the content
        // arrived, and the address shows whether it came from the stream or from the caller's own
        // memory.
        uploads.push_back({data, std::vector<uint8_t>(data, data + dataSize)});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        GfxDeviceNullGenerated::UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        uploads.push_back({data, std::vector<uint8_t>(data, data + dataSize)});
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int size, int count, int format, int mipCount,
                                uint32_t uploadFlags) override
    {
        GfxDeviceNullGenerated::UploadTextureCubeArray(texture, data, elementSize, size, count, format, mipCount, uploadFlags);
        // The size passed is that of one element, so the whole upload is that size times the count
        // times six faces: 2 * 2 * 6 = 24 in the test.
        uploads.push_back({data, std::vector<uint8_t>(data, data + elementSize * count * 6)});
    }
    void SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters) override
    {
        GfxDeviceNullGenerated::SetShadersThreadable(programs, parameters);
        shaderPrograms.assign(programs, programs + kGfxShaderStageCount);
        shaderParameters = *parameters;
        // The structure copied above holds pointers to the blocks, not their contents, so the
        // bytes of each stage are copied separately. A size of 0 gives an empty list.
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
            shaderBlocks[stage].assign(parameters->blocks[stage], parameters->blocks[stage] + parameters->sizes[stage]);
    }
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address, uint32_t flags) override
    {
        GfxDeviceNullGenerated::UpdateBufferRanges(buffer, ranges, count, value, address, flags);
        // The list's address is kept so the test can tell the caller's own array from one rebuilt
        // in the stream.
        rangeLists.push_back(ranges);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::to_string(ranges[i].offset) + "+" + std::string(static_cast<const char*>(ranges[i].source), ranges[i].size) + ";";
        rangeTexts.push_back(text);
    }
    void UpdateComputeResources(const GfxComputeResources* r) override
    {
        GfxDeviceNullGenerated::UpdateComputeResources(r);
        // Takes entries from the last array of each group, where an error in the layout of the
        // earlier arrays would show up.
        resources = std::to_string(r->textureCount) + ":" + std::to_string(r->textures[3][1]) + "," + std::to_string(r->samplerCount) + ":" +
                    std::to_string(r->samplers[1][0]) + "," + std::to_string(r->bufferCount) + ":" + std::to_string(r->buffers[1][0]) + "," +
                    std::to_string(r->targetCount) + ":" + std::to_string(r->targets[2][2]) + "/" + std::to_string(r->targetKinds[2]) + "/" +
                    std::to_string(r->targetBufferIds[0]);
        resourceObjects = {r->bufferObjects[0], r->targetBuffers[2]};
    }
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size) override
    {
        GfxDeviceNullGenerated::UpdateConstantBuffer(key, data, size);
        constantUpdates.push_back(std::to_string(key) + ":" + std::string(static_cast<const char*>(data), size));
    }
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override
    {
        GfxDeviceNullGenerated::ReadbackImage(image, left, bottom, width, height, destX, destY);
        // Answers true whatever the base body returned, so that a caller's slot that started out
        // false visibly changes.
        return true;
    }
    bool ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image) override
    {
        GfxDeviceNullGenerated::ReadbackRenderTarget(surface, image);
        return true;
    }
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override
    {
        GfxDeviceNullGenerated::GetComputeBufferData(buffer, destination, size, offset);
        // Fills exactly the requested number of bytes, which the test compares with its own buffer
        // after the run.
        std::memset(destination, 0x5A, size);
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* handlesOut) override
    {
        GfxDeviceNullGenerated::CreateComputeConstantBuffers(count, sizes, handlesOut);
        // The handle is derived from the size, which ties each result to its request: 48 gives
        // 1048 and 16 gives 1016.
        for (int i = 0; i < count; ++i)
            handlesOut[i] = 1000 + sizes[i];
    }
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* handles) override
    {
        GfxDeviceNullGenerated::DestroyComputeConstantBuffers(count, handles);
        destroyedBuffers.assign(handles, handles + count);
    }
    struct Upload
    {
        const uint8_t* address;
        std::vector<uint8_t> bytes;
    };
    std::vector<Upload> uploads;
    std::vector<GpuProgram*> shaderPrograms;
    GfxShaderStageParameters shaderParameters;
    std::vector<uint8_t> shaderBlocks[kGfxShaderStageCount];
    std::vector<const GfxBufferRange*> rangeLists;
    std::vector<std::string> rangeTexts;
    std::string resources;
    std::vector<GfxBuffer*> resourceObjects;
    std::vector<std::string> constantUpdates;
    std::vector<ConstantBufferHandle> destroyedBuffers;
};

int g_FenceWaits = 0;
void CountFenceWait(const JobFence& fence)
{
    // Adds the id instead of counting calls, so the expected 7 shows that the right fence was
    // waited for, and once.
    g_FenceWaits += static_cast<int>(fence.id);
}

bool g_GeometryDestroyed = false;
// Reports its own destruction through a flag, since the object can no longer be asked once its
// last reference is gone.
class WatchedGeometry : public ThreadSharedGeometry
{
public:
    explicit WatchedGeometry(MemLabelId label) : ThreadSharedGeometry(label) {}
    ~WatchedGeometry() override { g_GeometryDestroyed = true; }
};

// Produces bytes that depend on the seed, the stage and the position. Seed 100 gives 100 to 105
// for the six bytes of stage 0, and stage 4 would start at 164.
void FillStageParameters(int stage, uint8_t* bytes, uint32_t size, void* user)
{
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(*static_cast<int*>(user) + stage * 16 + i);
}

TEST(GfxCommandRoundTrip, ListAndUploadPayloadsReachTheDeviceWithTheirBytes)
{
    ListCapturingDevice device;
    // Nothing reads while the commands are written, because the worker runs later on this same
    // thread. All that is written before the first run must fit into these 65536 bytes, 40000 of
    // which go to the volume.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 65536, kMemThread);
    GfxCommandWriter writer(stream);
    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(&device, false);
    device.EnableCallLog(true);
    g_FenceWaits = 0;
    g_GeometryDestroyed = false;
    // The hook is global. It is removed after the second run and ahead of the first ASSERT, which
    // would leave the test early on failure.
    SetGfxJobFenceWait(&CountFenceWait);

    // Uploads: inline bytes of a length that is not a multiple of 4, and the
    // caller's memory by reference when bit 0 of the upload flags is set.
    const uint8_t pixels[7] = {1, 2, 3, 4, 5, 6, 7};
    writer.UploadTexture2D(TextureID(5), 2, pixels, sizeof(pixels), 4, 2, 9, 1, 0);
    writer.UploadTexture2D(TextureID(6), 2, pixels, sizeof(pixels), 4, 2, 9, 1, 1);
    const uint8_t cubes[24] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6};
    writer.UploadTextureCubeArray(TextureID(7), cubes, 2, 1, 2, 4, 1, 0);
    // Above half the ring the pixels are streamed in chunks.
    std::vector<uint8_t> volume(40000);
    // The product alone repeats every 256 bytes. The added term changes every 512 bytes, so pieces
    // arriving in the wrong order are noticed.
    for (size_t i = 0; i < volume.size(); ++i)
        volume[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    writer.UploadTexture3D(TextureID(8), volume.data(), volume.size(), 10, 20, 200, 4, 1, 0);
    writer.UploadTextureSubData2D(TextureID(9), pixels, 5, 2, 3, 4, 5, 6, 7);
    writer.UploadTextureCube(TextureID(10), cubes, 24, 4, 1, 8, 2, 0);
    // The last argument has bit 0 set, so the table of expected calls below asks for the address
    // of cubes itself.
    writer.UploadTexture2DArray(TextureID(11), cubes, 4, 2, 2, 6, 3, 1, 1);
    writer.UploadSparseTextureTile(TextureID(12), 1, 2, 3, pixels, 7, 9);

    // Shaders of stages 0 and 4; stage 4's parameters are empty.
    GpuProgram* programs[kGfxShaderStageCount] = {};
    programs[0] = reinterpret_cast<GpuProgram*>(g_Scratch + 64);
    programs[4] = reinterpret_cast<GpuProgram*>(g_Scratch + 128);
    const void* owners[kGfxShaderStageCount] = {g_Scratch + 1, g_Scratch + 2, g_Scratch + 3, g_Scratch + 4, g_Scratch + 5, g_Scratch + 6};
    // Stages 1, 2, 3 and 5 have a size but no program and must arrive with a size of 0. Stage 4
    // has a program but no parameters, the opposite case.
    const uint32_t sizes[kGfxShaderStageCount] = {6, 99, 99, 99, 0, 99};
    int seed = 100;
    writer.SetShadersMainThread(programs, owners, sizes, &FillStageParameters, &seed);

    // Buffer ranges gathered into the stream, and passed by reference.
    const GfxBufferRange ranges[2] = {{4, 3, "abc"}, {16, 5, "defgh"}};
    writer.UpdateBufferRanges(&g_Buffers[0], ranges, 2, 77, g_Scratch, 0);
    writer.UpdateBufferRanges(&g_Buffers[1], ranges, 2, 78, nullptr, 1);
    // An empty list still reaches the device as a call with no ranges, unlike constant-buffer
    // updates for compute, where a count of 0 writes no command.
    writer.UpdateBufferRanges(&g_Buffers[2], ranges, 0, 79, nullptr, 0);

    // Compute resources: the groups have 2, 1, 1 and 3 entries.
    const uint32_t t0[2] = {1, 2}, t1[2] = {3, 4}, t2[2] = {5, 6}, t3[2] = {7, 8};
    const uint32_t s0[1] = {11}, s1[1] = {12};
    const uint32_t b0[1] = {21}, b1[1] = {22};
    GfxBuffer* bufferObjects[1] = {&g_Buffers[3]};
    const uint32_t r0[3] = {31, 32, 33}, r1[3] = {34, 35, 36}, r2[3] = {37, 38, 39};
    const uint8_t kinds[3] = {1, 0, 2};
    // The values differ throughout, so any array exchanged for another changes the text the device
    // builds from them.
    const uint32_t targetIds[3] = {41, 42, 43};
    GfxBuffer* targetBuffers[3] = {nullptr, nullptr, &g_Buffers[4]};
    GfxComputeResources resources;
    resources.textureCount = 2;
    resources.textures[0] = t0, resources.textures[1] = t1, resources.textures[2] = t2, resources.textures[3] = t3;
    resources.samplerCount = 1;
    resources.samplers[0] = s0, resources.samplers[1] = s1;
    resources.bufferCount = 1;
    resources.buffers[0] = b0, resources.buffers[1] = b1;
    resources.bufferObjects = bufferObjects;
    resources.targetCount = 3;
    resources.targets[0] = r0, resources.targets[1] = r1, resources.targets[2] = r2;
    resources.targetKinds = kinds;
    resources.targetBufferIds = targetIds;
    resources.targetBuffers = targetBuffers;
    writer.UpdateComputeResources(resources);

    // Constant buffers from staging blocks the render thread frees after
    // the job fence.
    void* staging[2] = {ZERUZ_MALLOC(kMemTempJobAlloc, 4), ZERUZ_MALLOC(kMemTempJobAlloc, 2)};
    // The worker frees both blocks after using them, so the test neither frees them nor looks at
    // them again.
    std::memcpy(staging[0], "wxyz", 4);
    std::memcpy(staging[1], "uv", 2);
    // The first key needs more than 32 bits and would change if it were cut short on its way.
    const ConstantBufferHandle keys[2] = {0x1000000002ull, 3};
    const int constantSizes[2] = {4, 2};
    JobFence fence;
    fence.id = 7;
    writer.UpdateConstantBuffers(fence, staging, keys, constantSizes, 2);
    EXPECT_EQ(0u, fence.id) << "the fence moves into the stream";

    // Shared objects: the render thread drops one reference each.
    SharedMeshData* mesh = ZERUZ_NEW(SharedMeshData, kMemThread, kMemThread);
    // Gives the mesh a second reference. The stream drops one, and the other keeps the object
    // alive so its count can be read after the run.
    mesh->AddRef();
    SharedTextureData* texture = CreateSharedTextureData(kMemThread, 1, 1, kTexFormatRGBA32, 4, 1, 1);
    ThreadSharedGeometry* geometry = ZERUZ_NEW(WatchedGeometry, kMemThread, kMemThread);
    writer.ReleaseSharedMeshData(mesh);
    writer.ReleaseSharedTextureData(texture);  // its last reference
    writer.ReleaseSharedGeometryData(geometry);
    ShaderPropertySheet sheet(kMemThread);
    writer.ApplyShaderPropertiesCopied(&sheet);
    EXPECT_EQ(2, sheet.GetRefCount()) << "the writer's reference";
    GPUFence gpuFence;
    writer.InsertGPUFence(&gpuFence, 2);
    writer.WaitOnGPUFence(&gpuFence, 3);
    // One reference for the object on the stack and one for each of the two commands. The commands
    // give theirs up when they are performed, which brings the count back to 1.
    EXPECT_EQ(3, gpuFence.refCount.load());

    // Read-backs answer through the caller's slots; the program and the
    // constant buffers travel as the client's holders.
    bool imageRead = false, targetRead = false;
    ImageReference& image = *reinterpret_cast<ImageReference*>(g_Scratch + 256);
    writer.ReadbackImage(image, 1, 2, 3, 4, 5, 6, &imageRead);
    writer.ReadbackRenderTarget(&g_SurfaceProxies[1], image, &targetRead);
    uint8_t readBack[6] = {};
    writer.GetComputeBufferData(&g_Buffers[5], readBack, 6, 10);
    // The writer is given the address of this variable, while the device should receive the value
    // in it, g_Scratch + 512.
    ComputeProgram* programHolder = reinterpret_cast<ComputeProgram*>(g_Scratch + 512);
    writer.ResolveComputeProgramResources(&programHolder, 3, g_Scratch + 8, g_Scratch + 16, true);
    // The two holders are separate heap blocks because the destroy command later frees each of
    // them.
    auto* holders = static_cast<ComputeConstantBufferHolder*>(ZERUZ_MALLOC(kMemClientProxy, sizeof(ComputeConstantBufferHolder)));
    auto* second = static_cast<ComputeConstantBufferHolder*>(ZERUZ_MALLOC(kMemClientProxy, sizeof(ComputeConstantBufferHolder)));
    *holders = ComputeConstantBufferHolder{0, 48, 0};
    *second = ComputeConstantBufferHolder{0, 16, 0};
    ComputeConstantBufferHolder* holderList[2] = {holders, second};
    writer.CreateComputeConstantBuffers(2, holderList);
    writer.PopRecordingContext();
    writer.Publish();
    // Runs on the stream itself and not on a second reader, so its read position moves on and the
    // next run begins with the commands written after this one.
    worker.RunCommandStream(&stream);

    EXPECT_EQ(1000u + 48, holders->buffer) << "the created buffers go into the holders";
    EXPECT_EQ(1000u + 16, second->buffer);
    // Kept for a second run because the holders must first be filled and checked; once this
    // command has been performed they no longer exist.
    writer.DestroyComputeConstantBuffers(2, holderList);  // frees the holders
    writer.PopRecordingContext();
    writer.Publish();
    worker.RunCommandStream(&stream);
    SetGfxJobFenceWait(nullptr);

    // Four uploads are recorded although seven were written with whole or partial textures,
    // because the device overrides just the 2D, 3D and cube array methods. The volume came fourth
    // and so has index 3.
    ASSERT_EQ(4u, device.uploads.size());
    EXPECT_TRUE(volume == device.uploads[3].bytes) << "the streamed pixels arrive whole";
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 7), device.uploads[0].bytes);
    EXPECT_NE(pixels, device.uploads[0].address) << "inline bytes are read from the stream";
    EXPECT_EQ(pixels, device.uploads[1].address) << "bit 0 of the upload flags passes the caller's memory";
    EXPECT_EQ(std::vector<uint8_t>(cubes, cubes + 24), device.uploads[2].bytes) << "element size x count x 6 bytes";

    EXPECT_EQ(programs[0], device.shaderPrograms[0]);
    EXPECT_EQ(programs[4], device.shaderPrograms[4]);
    EXPECT_EQ(nullptr, device.shaderPrograms[1]);
    EXPECT_EQ(owners[5], device.shaderParameters.owners[5]);
    EXPECT_EQ((std::vector<uint8_t>{100, 101, 102, 103, 104, 105}), device.shaderBlocks[0]);
    EXPECT_EQ(0u, device.shaderParameters.sizes[1]) << "a stage without a program has no block";
    EXPECT_EQ(0u, device.shaderParameters.sizes[4]);

    ASSERT_EQ(3u, device.rangeTexts.size());
    EXPECT_EQ("4+abc;16+defgh;", device.rangeTexts[0]);
    EXPECT_EQ(ranges, device.rangeLists[1]) << "bit 0 of the flags passes the caller's ranges";
    EXPECT_EQ("", device.rangeTexts[2]);

    // Read group by group: 2 textures with t3[1] = 8, 1 sampler with s1[0] = 12, 1 buffer with
    // b1[0] = 22, and 3 targets with r2[2] = 39, kind 2 and first buffer id 41.
    EXPECT_EQ("2:8,1:12,1:22,3:39/2/41", device.resources);
    EXPECT_EQ((std::vector<GfxBuffer*>{&g_Buffers[3], &g_Buffers[4]}), device.resourceObjects);

    EXPECT_EQ(7, g_FenceWaits) << "the render thread waited for the job fence";
    EXPECT_EQ((std::vector<std::string>{std::to_string(0x1000000002ull) + ":wxyz", "3:uv"}), device.constantUpdates);

    EXPECT_EQ(1, mesh->GetRefCount());
    // Gives back the reference the test kept for itself.
    mesh->Release();
    EXPECT_TRUE(g_GeometryDestroyed) << "the last reference destroys the object";
    EXPECT_EQ(1, sheet.GetRefCount()) << "the render thread dropped the writer's reference";
    EXPECT_EQ(1, gpuFence.refCount.load());

    EXPECT_TRUE(imageRead);
    EXPECT_TRUE(targetRead);
    EXPECT_EQ(std::vector<uint8_t>(6, 0x5A), std::vector<uint8_t>(readBack, readBack + 6));
    EXPECT_EQ((std::vector<ConstantBufferHandle>{1048, 1016}), device.destroyedBuffers);

    // The device's arguments, in order, for the commands whose records carry
    // them.
    const char* any = "*";  // any one argument
    const std::vector<std::pair<int, std::string>> expected = {
        {147, FormatGfxArguments(TextureID(5), 2, any, size_t(7), 4, 2, 9, 1, 0u)},
        {153, FormatGfxArguments(TextureID(7), any, size_t(2), 1, 2, 4, 1, 0u)},
        {150, FormatGfxArguments(TextureID(8), any, size_t(40000), 10, 20, 200, 4, 1, 0u)},
        {148, FormatGfxArguments(TextureID(9), any, size_t(5), 2, 3, 4, 5, 6, 7)},
        {149, FormatGfxArguments(TextureID(10), any, size_t(24), 4, 1, 8, 2, 0u)},
        {152, FormatGfxArguments(TextureID(11), static_cast<const uint8_t*>(cubes), size_t(4), 2, 2, 6, 3, 1, 1u)},
        {159, FormatGfxArguments(TextureID(12), 1, 2, 3, any, 7, 9)},
        {183, FormatGfxArguments(any, 1, 2, 3, 4, 5, 6)},
        {184, FormatGfxArguments(&g_RealSurfaces[1], any)},
        {223, FormatGfxArguments(&g_Buffers[5], static_cast<void*>(readBack), size_t(6), size_t(10))},
        {237, FormatGfxArguments(reinterpret_cast<ComputeProgram*>(g_Scratch + 512), 3, g_Scratch + 8, g_Scratch + 16, true)},
        {270, FormatGfxArguments(&gpuFence, 2)},
        {271, FormatGfxArguments(&gpuFence, 3)},
    };
    const std::vector<GfxCallRecord>& calls = device.GetCallLog();
    for (const auto& e : expected)
    {
        // Each search starts at the beginning of the log and takes the first call to the slot. For
        // slot 147, used twice, that is the upload to texture 5. The order of the commands among
        // themselves is not checked here.
        auto found = std::find_if(calls.begin(), calls.end(), [&](const GfxCallRecord& c) { return c.slot == e.first; });
        ASSERT_NE(calls.end(), found) << e.first << " was not performed";
        const std::string& pattern = e.second;
        EXPECT_TRUE(MatchArguments(pattern, found->arguments)) << e.first << ": got (" << found->arguments << ") expected " << pattern;
    }
}
}
