// 16,384 mixed commands per flush (world matrices, viewports, state records,
// draws with two ranges) recorded into the 8 MiB ring while the render
// thread replays them to the null device.  Peers in the same run: a queue of
// type-erased command objects in a linear buffer executed through function
// pointers, and memcpy of the same bytes.  Prints ns per command and the
// ratios against both peers.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// RecordFlush issues one fixed command sequence into whichever sink it is given: the writer on the
// threaded ring, the same writer on a growable stream, or a queue of command objects. A memcpy of
// as many bytes as one ring flush took gives the cost of plain copying. Shared owns the ring, its
// writer, the worker thread that replays it and the scene, and it also gathers the figures of each
// benchmark. BM_Summary reads those figures back and prints the ratios.
constexpr int kCommandsPerFlush = 16384;

// The arrays that RecordFlush cycles through have 64, 4 and 2 entries, powers of two, so that a
// bit mask can pick the entry.
struct Scene
{
    Matrix4x4f matrices[64];
    RectInt viewports[4] = {{0, 0, 640, 480}, {0, 0, 320, 240}, {10, 10, 100, 100}, {0, 0, 1, 1}};
    ClientBlendState blend[2];
    VertexStreamSource streams[1];
    DrawBuffersRange ranges[2];
    Scene()
    {
        for (int i = 0; i < 64; ++i)
            matrices[i].m_Data[12] = static_cast<float>(i);
        ranges[0].indexCount = 36;
        ranges[1].indexCount = 12;
        streams[0].stride = 32;
    }
};

// Four commands per step: matrix, viewport, state record, draw.
template<class Sink>
inline void RecordFlush(Sink& sink, const Scene& scene)
{
    // 16,384 / 4 = 4,096 steps. Step 70 takes matrix 6 (70 & 63), viewport 2 (70 & 3) and blend
    // record 0 (70 & 1). A sink has to offer these four methods; the calls are bound at compile
    // time, so the loop adds no dispatch of its own.
    for (int i = 0; i < kCommandsPerFlush / 4; ++i)
    {
        sink.SetWorldMatrix(scene.matrices[i & 63]);
        sink.SetViewport(scene.viewports[i & 3]);
        sink.SetBlendState(&scene.blend[i & 1]);
        sink.DrawBuffers(nullptr, 1, scene.streams, 1, scene.ranges, 2, nullptr);
    }
}

// writer and worker are built on stream and so are declared after it; the device comes first and
// outlives the worker that replays onto it.
struct Shared
{
    GfxDeviceNull device;
    ThreadedStreamBuffer stream { ThreadedStreamBuffer::kModeThreaded, kGfxCommandRingSize, kMemThread };
    GfxCommandWriter writer { stream };
    GfxDeviceWorker worker { &stream };
    Scene scene;
    uint32_t bytesPerFlush = 0;
    // Nanoseconds per command, each written by its own benchmark; a figure stays 0 when that
    // benchmark has not run.
    double streamNs = 0, streamCpuNs = 0, listNs = 0, queueNs = 0, queueRecordNs = 0, memcpyNs = 0;

    Shared()
    {
        // The real device and the completion semaphore are in place before the thread starts, so
        // replay never begins without them.
        worker.SetRealDevice(&device, false);
        writer.SetCompletionSemaphore(worker.GetCompletionSemaphore());
        worker.StartGfxDeviceWorkerThread();
        writer.AcquireThreadOwnership();
        writer.ReleaseThreadOwnership();
        ClientBlendState* records[2] = {&scene.blend[0], &scene.blend[1]};
        // Changed before the records are created, so that the two blend states are made from
        // different descriptors.
        scene.blend[1].descriptor.rt[0].srcBlend = 2;
        for (ClientBlendState* r : records)
            writer.CreateBlendState(r);
        // The queue benchmark reads the real field of these records directly, so their creation
        // has to be replayed before any benchmark starts.
        writer.FinishCommands();
    }
    ~Shared()
    {
        // The stream is ended first and the thread stopped next, while the stream, the writer and
        // the device still exist; members are destroyed only after this body.
        writer.EndOfStream();
        worker.StopThread();
    }
};

// The recording thread's own processor time: on a shared machine the wall
// clock also counts the time the thread was not running.
double ThreadCpuNs()
{
    // This clock counts the calling thread alone, so both readings of an interval must come from
    // the same thread.
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

Shared& GetShared()
{
    static Shared shared;
    return shared;
}

void BM_CommandStream(benchmark::State& state)
{
    Shared& s = GetShared();
    double total = 0, cpu = 0;
    int64_t flushes = 0;
    for (auto _ : state)
    {
        uint32_t before = s.stream.GetWritePosition();
        // The processor clock is read outside the pair of wall-clock readings, so its own cost
        // stays out of the wall time.
        double cpuStart = ThreadCpuNs();
        auto start = std::chrono::steady_clock::now();
        RecordFlush(s.writer, s.scene);
        auto end = std::chrono::steady_clock::now();
        cpu += ThreadCpuNs() - cpuStart;
        uint32_t after = s.stream.GetWritePosition();
        // The ring's write position wraps. Going from 1,000,000 to 3,000,000 gives 2,000,000
        // bytes, but a flush that ends below its start gives no usable difference, and the last
        // good size is kept.
        if (after > before)
            s.bytesPerFlush = after - before;
        total += std::chrono::duration<double, std::nano>(end - start).count();
        ++flushes;
        state.PauseTiming();
        // Waiting here lets the next flush start without a backlog. The pause keeps the wait out
        // of the library's time, and the sums above have already been taken.
        s.writer.FinishCommands();  // the render thread has replayed the flush
        state.ResumeTiming();
    }
    // A flush of 327,680 ns, for example, comes to 327,680 / 16,384 = 20 ns per command.
    s.streamNs = total / (static_cast<double>(flushes) * kCommandsPerFlush);
    s.streamCpuNs = cpu / (static_cast<double>(flushes) * kCommandsPerFlush);
    state.counters["ns_per_command"] = s.streamNs;
    state.counters["cpu_ns_per_command"] = s.streamCpuNs;
    state.SetItemsProcessed(flushes * kCommandsPerFlush);
}

// The same flush recorded into a growing display-list stream that nobody
// reads at the same time: the writer's own cost without the render thread.
void BM_RecordIntoDisplayList(benchmark::State& state)
{
    Shared& s = GetShared();
    ThreadedStreamBuffer list(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(list);
    double total = 0;
    int64_t flushes = 0;
    for (auto _ : state)
    {
        // Rewound before each flush and outside the timed span, so the stream holds one flush at a
        // time instead of growing with the number of iterations.
        list.ResetWriteData();
        auto start = std::chrono::steady_clock::now();
        RecordFlush(writer, s.scene);
        auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::nano>(end - start).count();
        ++flushes;
    }
    s.listNs = total / (static_cast<double>(flushes) * kCommandsPerFlush);
    state.counters["ns_per_command"] = s.listNs;
}

// The peer: each command an object with its function pointer, placed one
// after another in a linear buffer, then executed in order.
struct QueuedCommand
{
    void (*execute)(QueuedCommand* self, GfxDevice& device);
    // The rounded size, padding included: the distance from this command to the next one.
    uint32_t size;
};

class CommandQueue
{
public:
    // The full 8 MiB is allocated and zero-filled here, so recording does no allocation.
    CommandQueue() : m_Buffer(8u << 20) {}
    template<class T, class... A>
    void Push(A&&... arguments)
    {
        static_assert(alignof(T) <= 16, "linear buffer is 16-aligned");
        // Rounds up to a multiple of 16, so the next command starts aligned: 40 bytes become 48,
        // and 48 stay 48.
        size_t size = (sizeof(T) + 15) & ~size_t(15);
        // The inner braces fill the base header and the arguments fill the remaining members in
        // order, so a command's fields must be declared in the order Push receives them.
        T* command = new (m_Buffer.data() + m_Used) T{{&Execute<T>, static_cast<uint32_t>(size)}, std::forward<A>(arguments)...};
        benchmark::DoNotOptimize(command);
        m_Used += size;
    }
    void ExecuteAll(GfxDevice& device)
    {
        size_t at = 0;
        while (at < m_Used)
        {
            QueuedCommand* c = reinterpret_cast<QueuedCommand*>(m_Buffer.data() + at);
            c->execute(c, device);
            at += c->size;
        }
        // Rewinding runs no destructors, so a command type must not own anything that needs
        // releasing.
        m_Used = 0;
    }

    void SetWorldMatrix(const Matrix4x4f& m) { Push<WorldMatrix>(m); }
    void SetViewport(const RectInt& r) { Push<Viewport>(r); }
    void SetBlendState(const ClientBlendState* record) { Push<BlendState>(record); }
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws,
                     int drawCount, VertexDeclaration* decl)
    {
        benchmark::DoNotOptimize(streamCount + drawCount);
        // Stores one stream and two ranges whatever the counts say, which is the shape RecordFlush
        // issues; a caller has to pass at least that many.
        Push<Draw>(indexBuffer, indexFormat, streams[0], draws[0], draws[1], decl);
    }

private:
    struct WorldMatrix
    {
        QueuedCommand base;
        Matrix4x4f matrix;
        void Run(GfxDevice& d) { d.SetWorldMatrix(matrix); }
    };
    struct Viewport
    {
        QueuedCommand base;
        RectInt rect;
        void Run(GfxDevice& d) { d.SetViewport(rect); }
    };
    struct BlendState
    {
        QueuedCommand base;
        // Only the pointer is queued. The real state is read at execution, so the record must live
        // until then.
        const ClientBlendState* record;
        void Run(GfxDevice& d) { d.SetBlendState(record->real); }
    };
    struct Draw
    {
        QueuedCommand base;
        GfxBuffer* indexBuffer;
        int indexFormat;
        VertexStreamSource stream;
        DrawBuffersRange first, second;
        VertexDeclaration* decl;
        void Run(GfxDevice& d)
        {
            // The device takes the ranges as one array, so the two stored members are gathered
            // again.
            DrawBuffersRange ranges[2] = {first, second};
            d.DrawBuffers(indexBuffer, indexFormat, &stream, 1, ranges, 2, decl);
        }
    };
    template<class T>
    static void Execute(QueuedCommand* self, GfxDevice& device)
    {
        // The cast holds because base is the first member of each command struct, which puts
        // header and command at the same address.
        reinterpret_cast<T*>(self)->Run(device);
    }

    std::vector<unsigned char> m_Buffer;
    size_t m_Used = 0;
};

void BM_TypeErasedQueue(benchmark::State& state)
{
    Shared& s = GetShared();
    GfxDeviceNull device;
    CommandQueue queue;
    double total = 0, recordOnly = 0;
    int64_t flushes = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        RecordFlush(queue, s.scene);
        // Splits the time: up to here only recording, up to end recording plus execution on this
        // same thread.
        auto recorded = std::chrono::steady_clock::now();
        queue.ExecuteAll(device);
        auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::nano>(end - start).count();
        recordOnly += std::chrono::duration<double, std::nano>(recorded - start).count();
        ++flushes;
    }
    double n = static_cast<double>(flushes) * kCommandsPerFlush;
    s.queueNs = total / n;
    s.queueRecordNs = recordOnly / n;
    state.counters["ns_per_command"] = s.queueNs;
    state.counters["record_ns_per_command"] = s.queueRecordNs;
    state.SetItemsProcessed(flushes * kCommandsPerFlush);
}

void BM_MemcpySameBytes(benchmark::State& state)
{
    Shared& s = GetShared();
    // If the command stream benchmark has not run, 64 bytes per command are assumed: 16,384 x 64 =
    // 1,048,576.
    uint32_t bytes = s.bytesPerFlush != 0 ? s.bytesPerFlush : kCommandsPerFlush * 64u;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    double total = 0;
    int64_t flushes = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::nano>(end - start).count();
        ++flushes;
    }
    // Divided by commands and not by bytes, to compare directly with the other figures.
    s.memcpyNs = total / (static_cast<double>(flushes) * kCommandsPerFlush);
    state.counters["ns_per_command"] = s.memcpyNs;
    state.counters["bytes_per_flush"] = bytes;
}

void BM_Summary(benchmark::State& state)
{
    // The library expects a benchmark to run through its state loop, so an empty one stands here;
    // the registration limits it to one iteration.
    for (auto _ : state)
    {
    }
    Shared& s = GetShared();
    std::printf("\ncommand stream: %.2f ns/command, %.2f ns of the recording thread's processor time\n", s.streamNs,
                s.streamCpuNs);
    std::printf("the same into a display-list stream, no reader: %.2f ns/command\n", s.listNs);
    std::printf("type-erased queue: %.2f ns/command recorded and executed, %.2f recorded only\n", s.queueNs, s.queueRecordNs);
    std::printf("memcpy of the same %u bytes: %.2f ns/command\n", s.bytesPerFlush, s.memcpyNs);
    // The stream's time covers recording only, since replay happens on the worker thread. The
    // first ratio sets it against a queue that also executes, the second against recording alone.
    std::printf("stream / queue (record+execute) = %.2fx; stream / queue (record only) = %.2fx\n", s.streamNs / s.queueNs,
                s.streamNs / s.queueRecordNs);
    std::printf("stream / memcpy = %.2fx\n", s.streamNs / s.memcpyNs);
}
}

// Benchmarks run in the order of registration. The memcpy needs the byte count of the command
// stream, and the summary needs the figures of all the others, so it comes last.
BENCHMARK(BM_CommandStream)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordIntoDisplayList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeErasedQueue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Summary)->Iterations(1);

BENCHMARK_MAIN();
