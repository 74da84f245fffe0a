// Draws (a world matrix and a one-range DrawBuffers) through the recording
// client and the render thread into the null device, end to end.  Peer in
// the same run and the same two-thread shape: type-erased command objects
// in linear blocks handed to a consumer thread that executes them.  Also
// the mirrored getters against the same calls on the null device directly.
// Prints draws per second and the ratios.
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Measures what one recorded draw costs when a second thread executes it, and what a state getter
// costs on the client. The two draw benchmarks submit the same DrawScene data in the same order
// and stop the clock only after the consuming side has caught up, so their rates include execution
// as well as recording. BlockQueue has one producer, which fills and publishes blocks, and one
// consumer thread, which runs them. Results pass through g_Figures to BM_ClientSummary, which is
// registered last so that the earlier benchmarks have filled it in.
constexpr int kDrawsPerRound = 65536;

// Shared input of both draw benchmarks. The 64 matrices differ in one translation element, so
// consecutive draws never set the same matrix twice in a row.
struct DrawScene
{
    Matrix4x4f matrices[64];
    VertexStreamSource stream;
    DrawBuffersRange range;
    DrawScene()
    {
        for (int i = 0; i < 64; ++i)
        {
            matrices[i].SetIdentity();
            matrices[i].m_Data[12] = static_cast<float>(i);
        }
        stream.stride = 32;
        range.indexCount = 36;
    }
};

// A figure stays 0 if its benchmark did not run. The library may call a benchmark several times
// while it looks for an iteration count; each call overwrites the figure, so the last one is kept.
struct Figures
{
    double clientDrawsPerSecond = 0;
    double queueDrawsPerSecond = 0;
    double clientViewportNs = 0, directViewportNs = 0;
    double clientWorldNs = 0, directWorldNs = 0;
};
Figures g_Figures;

void BM_ClientDraws(benchmark::State& state)
{
    GfxDeviceNull* real = new GfxDeviceNull();
    GfxDevice* client = CreateClientGfxDeviceOver(real, kGfxThreadingModeThreaded, false);
    DrawScene scene;
    double seconds = 0;
    int64_t draws = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kDrawsPerRound; ++i)
        {
            // The mask works because 64 is a power of two: draw 64 uses matrix 0 again, and a
            // round goes through the set 1024 times.
            client->SetWorldMatrix(scene.matrices[i & 63]);
            client->DrawBuffers(nullptr, kIndexFormat16, &scene.stream, 1, &scene.range, 1, nullptr);
        }
        client->FinishCommands();  // every draw reached the null device
        auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        draws += kDrawsPerRound;
    }
    g_Figures.clientDrawsPerSecond = static_cast<double>(draws) / seconds;
    state.counters["draws_per_second"] = g_Figures.clientDrawsPerSecond;
    delete client;
}

// The peer: each command an object with its function pointer, in blocks of
// one linear buffer; full blocks go to the consumer thread through a ring
// of block slots.
struct QueuedDrawCommand
{
    void (*execute)(QueuedDrawCommand* self, GfxDevice& device);
    uint32_t size;
};
// base must stay the first member, because Run turns the header pointer back into the whole
// command by a cast. The same holds for DrawCommand.
struct WorldMatrixCommand
{
    QueuedDrawCommand base;
    Matrix4x4f matrix;
    static void Run(QueuedDrawCommand* self, GfxDevice& d) { d.SetWorldMatrix(reinterpret_cast<WorldMatrixCommand*>(self)->matrix); }
};
struct DrawCommand
{
    QueuedDrawCommand base;
    VertexStreamSource stream;
    DrawBuffersRange range;
    static void Run(QueuedDrawCommand* self, GfxDevice& d)
    {
        auto* c = reinterpret_cast<DrawCommand*>(self);
        d.DrawBuffers(nullptr, kIndexFormat16, &c->stream, 1, &c->range, 1, nullptr);
    }
};

// A ring of eight 64 KiB blocks for one producer thread. m_Used and m_Produced are plain integers
// because only the producer touches them; the two threads meet through m_Published, m_Consumed and
// m_Stop. The device is held by reference and must outlive the queue.
class BlockQueue
{
public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr int kBlocks = 8;

    explicit BlockQueue(GfxDevice& device) : m_Device(device), m_Storage(kBlockBytes * kBlocks), m_Consumer([this] { Consume(); }) {}
    // Nothing is flushed here, and the consumer may leave as soon as it finds no new block and
    // sees the stop flag. Call Finish first if the pushed commands must run.
    ~BlockQueue()
    {
        m_Stop.store(true, std::memory_order_release);
        m_Consumer.join();
    }

    // Builds a command in the current block and returns it for the caller to fill in. Fill it
    // before the next Push or Flush, since either can hand the block to the consumer. No
    // destructor is run on commands, so T must not own anything, and its rounded size must fit in
    // one block.
    template<class T>
    T* Push()
    {
        // Rounds up to a multiple of 16 so that the next command starts at an aligned offset: 40
        // bytes become 48, and 48 stay 48.
        size_t size = (sizeof(T) + 15) & ~size_t(15);
        if (m_Used + size > kBlockBytes)
            Flush();
        T* command = new (Block(m_Produced) + m_Used) T();
        command->base.execute = &T::Run;
        command->base.size = static_cast<uint32_t>(size);
        m_Used += size;
        return command;
    }
    // Publishes the current block and returns once the next slot can be written. An empty block is
    // not published.
    void Flush()
    {
        if (m_Used == 0)
            return;
        // The size is written before the release store of m_Published, so a consumer that sees the
        // new count also sees the size and the commands.
        m_Sizes[m_Produced % kBlocks] = m_Used;
        ++m_Produced;
        m_Published.store(m_Produced, std::memory_order_release);
        m_Used = 0;
        // The next block must be free.
        while (m_Produced - m_Consumed.load(std::memory_order_acquire) >= kBlocks)
            std::this_thread::yield();
    }
    // The consumer advances m_Consumed after a block has run, so equality means that every
    // published command has executed.
    void Finish()
    {
        Flush();
        while (m_Consumed.load(std::memory_order_acquire) != m_Produced)
            std::this_thread::yield();
    }

private:
    // Block numbers only grow and the slot is the remainder: block 9 lives in slot 1. Flush waits
    // while eight blocks are outstanding, so with 8 produced and 0 consumed, slot 0 is not
    // overwritten until block 0 is done.
    unsigned char* Block(uint64_t index) { return m_Storage.data() + (index % kBlocks) * kBlockBytes; }
    void Consume()
    {
        uint64_t next = 0;
        for (;;)
        {
            uint64_t available = m_Published.load(std::memory_order_acquire);
            if (next == available)
            {
                if (m_Stop.load(std::memory_order_acquire))
                    return;
                std::this_thread::yield();
                continue;
            }
            unsigned char* block = Block(next);
            size_t used = m_Sizes[next % kBlocks];
            for (size_t at = 0; at < used;)
            {
                auto* c = reinterpret_cast<QueuedDrawCommand*>(block + at);
                c->execute(c, m_Device);
                // Commands differ in size, so the header's rounded size leads to the next one. It
                // must equal what Push added to m_Used.
                at += c->size;
            }
            ++next;
            // Stored after the last command has run, because it frees the slot for the producer to
            // overwrite.
            m_Consumed.store(next, std::memory_order_release);
        }
    }

    GfxDevice& m_Device;
    std::vector<unsigned char> m_Storage;
    size_t m_Sizes[kBlocks] = {};
    size_t m_Used = 0;
    uint64_t m_Produced = 0;
    std::atomic<uint64_t> m_Published { 0 };
    std::atomic<uint64_t> m_Consumed { 0 };
    std::atomic<bool> m_Stop { false };
    // Declared last because members are constructed in declaration order: the thread starts in the
    // constructor and uses the members above at once.
    std::thread m_Consumer;
};

void BM_TypeErasedQueueDraws(benchmark::State& state)
{
    GfxDeviceNull device;
    DrawScene scene;
    double seconds = 0;
    int64_t draws = 0;
    {
        // The inner scope joins the consumer thread before the figures are computed and before the
        // device goes away.
        BlockQueue queue(device);
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kDrawsPerRound; ++i)
            {
                queue.Push<WorldMatrixCommand>()->matrix = scene.matrices[i & 63];
                DrawCommand* draw = queue.Push<DrawCommand>();
                draw->stream = scene.stream;
                draw->range = scene.range;
            }
            queue.Finish();
            auto end = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(end - start).count();
            draws += kDrawsPerRound;
        }
    }
    g_Figures.queueDrawsPerSecond = static_cast<double>(draws) / seconds;
    state.counters["draws_per_second"] = g_Figures.queueDrawsPerSecond;
}

// Getters: ns per call through the client's mirror and on the null device.
template<class Call>
double NsPerCall(benchmark::State& state, Call&& call)
{
    // A single getter is too short to time, so each pair of clock reads covers 4096 calls. If they
    // take 8.192 microseconds, the result is 2 ns per call.
    constexpr int kCalls = 4096;
    double seconds = 0;
    int64_t calls = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            call();
        auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        calls += kCalls;
    }
    return seconds * 1e9 / static_cast<double>(calls);
}

// The argument picks the getter and the device: 0 and 1 are the viewport on client and null
// device, 2 and 3 the world matrix. The client exists in all four cases, so the direct runs have
// it alive too.
void BM_Getters(benchmark::State& state)
{
    GfxDeviceNull* real = new GfxDeviceNull();
    GfxDevice* client = CreateClientGfxDeviceOver(real, kGfxThreadingModeThreaded, false);
    GfxDeviceNull direct;
    GfxDevice* d = &direct;
    int which = static_cast<int>(state.range(0));
    double ns = 0;
    switch (which)
    {
        case 0: ns = NsPerCall(state, [&] { benchmark::DoNotOptimize(client->GetViewport()); }); g_Figures.clientViewportNs = ns; break;
        case 1: ns = NsPerCall(state, [&] { benchmark::DoNotOptimize(d->GetViewport()); }); g_Figures.directViewportNs = ns; break;
        // The address is taken because the getter returns a reference; this keeps the call without
        // copying a matrix into the measurement.
        case 2: ns = NsPerCall(state, [&] { benchmark::DoNotOptimize(&client->GetWorldMatrix()); }); g_Figures.clientWorldNs = ns; break;
        default: ns = NsPerCall(state, [&] { benchmark::DoNotOptimize(&d->GetWorldMatrix()); }); g_Figures.directWorldNs = ns; break;
    }
    state.counters["ns_per_call"] = ns;
    delete client;
}

void BM_ClientSummary(benchmark::State& state)
{
    // The empty loop runs the iteration the library expects; the work is the printing after it.
    for (auto _ : state)
    {
    }
    const Figures& f = g_Figures;
    std::printf("\nclient draws end to end: %.0f draws/s\n", f.clientDrawsPerSecond);
    std::printf("type-erased queue with a consumer thread: %.0f draws/s\n", f.queueDrawsPerSecond);
    std::printf("client / queue throughput = %.2fx\n", f.clientDrawsPerSecond / f.queueDrawsPerSecond);
    std::printf("GetViewport: client %.2f ns, direct %.2f ns, ratio %.2fx\n", f.clientViewportNs, f.directViewportNs,
                f.clientViewportNs / f.directViewportNs);
    std::printf("GetWorldMatrix: client %.2f ns, direct %.2f ns, ratio %.2fx\n", f.clientWorldNs, f.directWorldNs,
                f.clientWorldNs / f.directWorldNs);
}
}

// Wall time is used because part of the work happens on another thread, which the calling thread's
// CPU time would leave out.
BENCHMARK(BM_ClientDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeErasedQueueDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Getters)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_ClientSummary)->Iterations(1);

BENCHMARK_MAIN();
