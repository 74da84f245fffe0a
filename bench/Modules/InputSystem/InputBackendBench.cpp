// 64-byte events queued from a worker thread and drained, through the input
// back end's ring, against a plain single-producer ring with the same
// atomics in the same run.  Prints the rate ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Modules/InputSystem/InputSystemBackend.h"

namespace
{
// Pushes a batch of events and drains it again, once through PlainRing and once through
// InputSystemBackend, on the benchmark's own thread. PlainRing shares the back end's ring size and
// record size, so both move the same number of bytes. Each batch is drained completely, so the
// next one starts with an empty ring. main turns the two times into a ratio of rates.
constexpr int kBatch = 64;  // 64 records of 68 bytes fit the 8 KiB ring

// The three counters run freely and are masked only when bytes are touched, so kRingSize must be a
// power of two. Push alone writes reserve and commit, Pop alone writes read; this holds for one
// producer and one consumer.
struct PlainRing
{
    uint8_t bytes[InputSystemBackend::kRingSize];
    std::atomic<uint32_t> read{0}, commit{0}, reserve{0};

    void CopyIn(uint32_t at, const void* data, uint32_t size)
    {
        at &= InputSystemBackend::kRingSize - 1;
        // A record that crosses the end is split: with 8192 bytes, at = 8160 and size 64, 32 bytes
        // go to the end and 32 to the start. Without a crossing the second copy has size 0.
        const uint32_t first = std::min(size, InputSystemBackend::kRingSize - at);
        std::memcpy(bytes + at, data, first);
        std::memcpy(bytes, static_cast<const uint8_t*>(data) + first, size - first);
    }
    void CopyOut(uint32_t at, void* data, uint32_t size) const
    {
        at &= InputSystemBackend::kRingSize - 1;
        const uint32_t first = std::min(size, InputSystemBackend::kRingSize - at);
        std::memcpy(data, bytes + at, first);
        std::memcpy(static_cast<uint8_t*>(data) + first, bytes, size - first);
    }
    bool Push(const void* event, uint32_t size)
    {
        const uint32_t record = InputSystemBackend::RingRecordSize(size);
        const uint32_t at = reserve.load(std::memory_order_relaxed);
        // Unsigned subtraction stays right when the counters wrap: reserve 0x34 less read
        // 0xFFFFFFF0 is 68 bytes in use. The acquire pairs with the release in Pop, so space is
        // reused only after its bytes were copied out. A full ring is left unchanged.
        if (InputSystemBackend::kRingSize - (at - read.load(std::memory_order_acquire)) < record)
            return false;
        reserve.store(at + record, std::memory_order_relaxed);
        const int32_t length = static_cast<int32_t>(size);
        CopyIn(at, &length, 4);
        CopyIn(at + 4, event, size);
        // Published last, with release, so a consumer that sees the new commit also sees the
        // length and the payload.
        commit.store(at + record, std::memory_order_release);
        return true;
    }
    bool Pop(std::vector<uint8_t>& out)
    {
        const uint32_t at = read.load(std::memory_order_relaxed);
        if (at == commit.load(std::memory_order_acquire))
            return false;
        int32_t length;
        CopyOut(at, &length, 4);
        out.resize(static_cast<size_t>(length));
        CopyOut(at + 4, out.data(), static_cast<uint32_t>(length));
        // Frees the record only after the copy; an earlier store would let Push overwrite bytes
        // still being read.
        read.store(at + InputSystemBackend::RingRecordSize(static_cast<uint32_t>(length)), std::memory_order_release);
        return true;
    }
};

// A static 64-byte event: the header at the front, zeros behind it, and sizeInBytes equal to the
// whole buffer.
uint8_t* Event64()
{
    static uint8_t event[64];
    InputEventHeader h{};
    h.type = kInputEventState;
    h.sizeInBytes = 64;
    h.deviceId = 1;
    std::memcpy(event, &h, sizeof(h));
    return event;
}

void BM_PlainRing(benchmark::State& state)
{
    // Static, so the counters go on from batch to batch and records meet the wrap. At 68 bytes
    // each, the second batch starts at 4352 and its 57th record straddles 8192.
    static PlainRing ring;
    const uint8_t* event = Event64();
    std::vector<uint8_t> out(64);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(ring.Push(event, 64));
        while (ring.Pop(out))
            benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_BackendQueueEvent(benchmark::State& state)
{
    const auto* event = reinterpret_cast<const InputEventHeader*>(Event64());
    std::vector<uint8_t> out(64);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(InputSystemBackend::QueueEvent(event));
        while (InputSystemBackend::ConsumeEvent(out))
            benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The benchmark thread is not the engine's main thread, so the back end
// takes its cross-thread ring.
BENCHMARK(BM_PlainRing);
BENCHMARK(BM_BackendQueueEvent);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            perIteration[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto figure = [&](const std::string& name) {
        auto median = reporter.perIteration.find(name + "_median");
        return median != reporter.perIteration.end() ? median->second : reporter.perIteration[name];
    };
    const double peer = figure("BM_PlainRing");
    const double ours = figure("BM_BackendQueueEvent");
    // A rate is the inverse of a time, so the plain ring's time is on top: 500 ns against 1000 ns
    // prints 0.50, half the rate.
    if (peer > 0 && ours > 0)
        std::printf("back end rate / plain ring rate: %.2f\n", peer / ours);
    benchmark::Shutdown();
    return 0;
}
