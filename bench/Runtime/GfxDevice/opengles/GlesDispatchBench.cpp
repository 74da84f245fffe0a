// A chain of 1,000 dependent dispatches on the GLES device at level 3 on a
// real ES 3.1 context of Mesa's software rasteriser: each pair a producer
// writing a buffer and a consumer reading it into an accumulation buffer.
// The device's barrier bookkeeping against glMemoryBarrier of all bits
// before every dispatch, issued over raw GL on the same context with the
// same programs and buffers.  Prints the barrier calls and the times.
#include "bench/Runtime/GfxDevice/opengles/GlesBench.h"

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// Must be even: DeviceChain runs kChain / 2 pairs, and an odd value would make it one dispatch
// shorter than RawChain.
constexpr int kChain = 1000;
// Must be a multiple of the shaders' local size of 64, since the group count is kElements / 64;
// 256 elements give 4 groups.
constexpr int kElements = 256;

uint64_t g_BarrierCalls = 0;
void (GL_APIENTRY* g_RealMemoryBarrier)(GLbitfield) = nullptr;
// Stands in for the table's glMemoryBarrier and passes each call on, so barriers keep their effect
// while being counted. It needs g_RealMemoryBarrier to be set before it is installed.
void GL_APIENTRY CountingMemoryBarrier(GLbitfield bits)
{
    ++g_BarrierCalls;
    g_RealMemoryBarrier(bits);
}

// Writes the same values each time, for example p[10] = 31, so the sum depends only on how many
// consumers have run.
const char* const kProducer = "#version 310 es\nlayout(local_size_x = 64) in;\n"
                              "layout(std430, binding = 0) buffer Produced { uint p[]; };\n"
                              "void main() { uint i = gl_GlobalInvocationID.x; p[i] = i * 3u + 1u; }\n";
// The += reads what the previous consumer wrote, so a consumer depends on that dispatch as well as
// on the producer just before it. After two pairs s[10] is 62.
const char* const kConsumer = "#version 310 es\nlayout(local_size_x = 64) in;\n"
                              "layout(std430, binding = 0) readonly buffer Produced { uint p[]; };\n"
                              "layout(std430, binding = 1) buffer Sum { uint s[]; };\n"
                              "void main() { uint i = gl_GlobalInvocationID.x; s[i] += p[i]; }\n";

struct DispatchBench
{
    GfxDeviceGLES* device = nullptr;
    ComputeProgram* producer = nullptr;
    ComputeProgram* consumer = nullptr;
    BufferGLES* produced = nullptr;
    BufferGLES* sum = nullptr;

    // If no device can be made, the pointers all stay null, Ready answers false and the destructor
    // has no objects to delete.
    DispatchBench()
    {
        // Rendering API 4: level 3, ES 3.1 with compute.
        device = glesbench::StartDevice(4, false);
        if (device == nullptr)
            return;
        producer = Program(kProducer);
        consumer = Program(kConsumer);
        produced = Buffer();
        sum = Buffer();
        GlesFunctionTable& gl = device->GetFunctionTable();
        // The real entry is saved before it is replaced; the other way round, the counting
        // function would call itself. Both chains go through this table, so their barriers are
        // counted alike.
        g_RealMemoryBarrier = gl.glMemoryBarrier;
        gl.glMemoryBarrier = &CountingMemoryBarrier;
    }
    ~DispatchBench()
    {
        if (device != nullptr)
        {
            // Teardown runs in reverse: the real entry goes back first, then the programs and
            // buffers are deleted while the device exists, and StopDevice deletes the device last.
            // With a null device StopDevice still clears the hooks and the context.
            device->GetFunctionTable().glMemoryBarrier = g_RealMemoryBarrier;
            device->DestroyComputeProgram(&producer);
            device->DestroyComputeProgram(&consumer);
            device->DeleteBuffer(produced);
            device->DeleteBuffer(sum);
        }
        glesbench::StopDevice(device);
    }
    ComputeProgram* Program(const char* source)
    {
        const std::string text(source);
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "Bench");
    }
    // Makes a buffer of 256 x 4 = 1,024 bytes and fills it with zeros, so that the consumer's
    // accumulation starts from a known value. The id matters because Bind names buffers by id as
    // well as by pointer.
    BufferGLES* Buffer()
    {
        GfxBufferDesc desc;
        desc.size = kElements * 4;
        desc.stride = 4;
        desc.target = 0x10;
        desc.id = device->CreateComputeBufferID();
        GfxBuffer* b = device->CreateBuffer(desc);
        device->InitializeBuffer(b, nullptr, 0);
        const std::vector<uint32_t> zero(kElements, 0);
        device->SetComputeBufferData(b, zero.data(), zero.size() * 4, 0);
        return static_cast<BufferGLES*>(b);
    }
    // A program that could not be created leaves a null pointer, which makes RunChains skip the
    // benchmark rather than dispatch it.
    bool Ready() const { return device != nullptr && producer != nullptr && consumer != nullptr; }

    // The producer writes its buffer; the consumer reads it and writes the
    // sum, bound as the device binds a kernel's storage blocks.
    void Bind(ComputeProgram* program, bool consumer)
    {
        device->SetComputeProgramCommandBuffer(program, nullptr);
        const uint32_t readPoints[1] = {0};
        const uint32_t readIds[1] = {produced->GetDesc().id};
        GfxBuffer* const readObjects[1] = {produced};
        // The points match the shaders' bindings. The producer has no read buffers and writes
        // produced at point 0; the consumer reads produced at point 0 and writes sum at point 1.
        const uint32_t writePoints[1] = {consumer ? 1u : 0u};
        const uint32_t zero[1] = {0};
        const uint8_t kinds[1] = {0};
        const uint32_t writeIds[1] = {consumer ? sum->GetDesc().id : produced->GetDesc().id};
        GfxBuffer* const writeObjects[1] = {consumer ? sum : produced};
        // The structure merely points at the local arrays above, so it is valid for this one call
        // and must not outlive Bind.
        GfxComputeResources r;
        r.bufferCount = consumer ? 1u : 0u;
        r.buffers[0] = readPoints;
        r.buffers[1] = readIds;
        r.bufferObjects = readObjects;
        r.targetCount = 1;
        r.targets[0] = writePoints;
        r.targets[1] = zero;
        r.targets[2] = zero;
        r.targetKinds = kinds;
        r.targetBufferIds = writeIds;
        r.targetBuffers = writeObjects;
        device->UpdateComputeResources(&r);
    }
    // Issues no barrier itself. Each Bind tells the device what the next dispatch reads and
    // writes, so it has to come before that dispatch for the device to work out the barriers.
    void DeviceChain()
    {
        for (int i = 0; i < kChain / 2; ++i)
        {
            Bind(producer, false);
            device->DispatchComputeProgram(producer, kElements / 64, 1, 1);
            Bind(consumer, true);
            device->DispatchComputeProgram(consumer, kElements / 64, 1, 1);
        }
    }
    void RawChain()
    {
        GlesFunctionTable& gl = device->GetFunctionTable();
        // The order gives i & 1 its meaning: even steps run the producer, odd steps the consumer.
        const uint32_t programs[2] = {GfxDeviceGLES::GetComputeProgramName(producer), GfxDeviceGLES::GetComputeProgramName(consumer)};
        for (int i = 0; i < kChain; ++i)
        {
            gl.glUseProgram(programs[i & 1]);
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, produced->data->name);
            if ((i & 1) != 0)
                gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, sum->data->name);
            // Sets all barrier bits. It stands before the dispatch because it makes the writes of
            // earlier dispatches visible to the one that follows. One call per step gives 1,000
            // per chain.
            gl.glMemoryBarrier(0xFFFFFFFFu);
            gl.glDispatchCompute(kElements / 64, 1, 1);
        }
        // The device's binding record no longer holds.
        device->InvalidateState();
    }
};

// Built on first use, inside a benchmark, and shared by both, so they run with the same programs,
// buffers and context.
DispatchBench& Bench()
{
    static DispatchBench bench;
    return bench;
}

std::map<std::string, double> g_CallsPerChain;

// The barrier calls per chain, 0 when the bench cannot run.
double RunChains(benchmark::State& state, void (DispatchBench::*chain)(), const char* key)
{
    DispatchBench& b = Bench();
    if (!b.Ready())
    {
        state.SkipWithError("no EGL or no compute");
        return 0.0;
    }
    uint64_t chains = 0;
    // The counter runs on across benchmarks and repetitions, so a run's own share is the
    // difference from this starting value.
    const uint64_t before = g_BarrierCalls;
    for (auto _ : state)
    {
        (b.*chain)();
        // Inside the timed loop on purpose: the time then covers executing the dispatches, not
        // just queuing them.
        b.device->GetFunctionTable().glFinish();
        ++chains;
    }
    const double calls = chains != 0 ? double(g_BarrierCalls - before) / double(chains) : 0.0;
    g_CallsPerChain[key] = calls;
    state.counters["barrier_calls"] = calls;
    return calls;
}

void BM_DependentDispatchChainWithBookkeeping(benchmark::State& state)
{
    // The counter is added after the run and left out when the run was skipped. With 1,000
    // dispatches, 500 barrier calls would give a saving of 2.
    const double calls = RunChains(state, &DispatchBench::DeviceChain, "device");
    // glMemoryBarrier before every dispatch would make one call each.
    if (!state.error_occurred())
        state.counters["barrier_call_saving"] = calls > 0 ? double(kChain) / calls : 0.0;
}
BENCHMARK(BM_DependentDispatchChainWithBookkeeping)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DependentDispatchChainBarrierBeforeEach(benchmark::State& state)
{
    RunChains(state, &DispatchBench::RawChain, "raw");
}
BENCHMARK(BM_DependentDispatchChainBarrierBeforeEach)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    return glesbench::RunBenchmarks(argc, argv, [](const glesbench::Medians& medians) {
        const double device = medians("BM_DependentDispatchChainWithBookkeeping");
        const double raw = medians("BM_DependentDispatchChainBarrierBeforeEach");
        // A key that was never written reads as 0 here, so the check on rawCalls also keeps the
        // ratio from dividing by zero.
        const double deviceCalls = g_CallsPerChain["device"], rawCalls = g_CallsPerChain["raw"];
        if (rawCalls > 0)
            std::printf("barrier calls per chain of %d dispatches: device %.0f, barrier before each %.0f: %.3fx\n",
                        kChain, deviceCalls, rawCalls, deviceCalls / rawCalls);
        // The medians are in milliseconds because both benchmarks are registered with that unit;
        // changing it there would make this text wrong.
        if (device > 0 && raw > 0)
            std::printf("time per chain: device %.3f ms, barrier before each %.3f ms: %.3fx\n", device, raw, device / raw);
    });
}
