// Per-frame constant-buffer updates on a real ES 3 context of Mesa's
// software rasteriser: 64 buffers of 256 bytes for 1,000 frames through the
// constant-buffer set and the buffer pool, against creating, filling,
// binding and deleting a GL buffer per update on the same context.  Prints
// pool / per-update time as a ratio and the GL calls per update of both.
#include "bench/Runtime/GfxDevice/opengles/GlesBench.h"

#include "Runtime/GfxDevice/opengles/GlesBuffers.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
// One iteration makes 64 x 1,000 = 64,000 updates, the divisor for the calls per update in both
// benches.
constexpr int kBuffers = 64;
constexpr int kBytes = 256;
constexpr int kFrames = 1000;

// The context and table that both benches run on. ok is set last, so it stays false when Start
// fails and the benches skip instead of calling through an unloaded table.
struct Device : glesbench::TableContext
{
    Device()
    {
        if (!Start())
            return;
        ResetGlState(table);
        ok = true;
    }
};

Device& GetDevice()
{
    static Device device;
    return device;
}

std::map<std::string, double> g_CallsPerUpdate;

// Moving to the next frame adds 31 modulo 256, so a buffer's bytes always differ from those of the
// frame before and an upload cannot be dropped as unchanged. Frame 9, buffer 0 gives 279 & 0xFF =
// 23.
void Fill(uint8_t* bytes, int frame, int buffer)
{
    std::memset(bytes, (frame * 31 + buffer) & 0xFF, kBytes);
}

void BM_PooledConstantBuffers(benchmark::State& state)
{
    Device& d = GetDevice();
    if (!d.ok)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    GlesBufferManager& manager = GetGlesBufferManager(d.table);
    uint8_t bytes[kBytes];
    uint64_t calls = 0, updates = 0;
    for (auto _ : state)
    {
        GlesConstantBufferSet set(manager);
        // The 64 buffers share 16 binding points: b = 17 goes to point 1. Write below passes b
        // itself as the index, so it relies on a new set numbering its buffers from 0 in creation
        // order.
        for (int b = 0; b < kBuffers; ++b)
            set.SetBinding(set.FindOrCreate(GlesConstantBufferSet::Key(kBytes, b + 1), nullptr, 0), b % 16);
        // Counting covers the frames alone. Making the set and clearing it fall outside the count,
        // though both are inside the timed iteration.
        StartGLESCallCounting();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int b = 0; b < kBuffers; ++b)
            {
                Fill(bytes, frame, b);
                set.Write(b, 0, bytes, kBytes);
            }
            // The order within a frame matters: the writes come first, then the upload and bind,
            // and the bound buffers are marked as used before EndFrame closes the frame.
            set.UploadAndBind(d.table, 2, false);
            set.MarkBoundUsedByGpu();
            manager.EndFrame();
        }
        calls += StopGLESCallCounting();
        updates += uint64_t(kFrames) * kBuffers;
        set.Clear();
    }
    // Waits for GL work still queued, so that it does not run on into the next benchmark's time.
    d.table.glFinish();
    g_CallsPerUpdate["BM_PooledConstantBuffers"] = updates ? double(calls) / double(updates) : 0;
}

void BM_BufferPerUpdate(benchmark::State& state)
{
    Device& d = GetDevice();
    if (!d.ok)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    GlesFunctionTable& gl = d.table;
    uint8_t bytes[kBytes];
    // Five GL calls make one update, so an iteration issues 320,000 of them.
    const double perUpdate = glesbench::CallsPerUnit(state, uint64_t(kFrames) * kBuffers, [&] {
        for (int frame = 0; frame < kFrames; ++frame)
            for (int b = 0; b < kBuffers; ++b)
            {
                Fill(bytes, frame, b);
                GLuint name = 0;
                gl.glGenBuffers(1, &name);
                gl.glBindBuffer(GL_UNIFORM_BUFFER, name);
                gl.glBufferData(GL_UNIFORM_BUFFER, kBytes, bytes, GL_DYNAMIC_DRAW);
                gl.glBindBufferBase(GL_UNIFORM_BUFFER, b % 16, name);
                // Deleting a bound buffer also resets its bindings in the current context, so the
                // next update starts with a new name and nothing left to unbind.
                gl.glDeleteBuffers(1, &name);
            }
    });
    gl.glFinish();
    ResetGlState(gl);  // the raw calls bypassed the cache
    g_CallsPerUpdate["BM_BufferPerUpdate"] = perUpdate;
}

BENCHMARK(BM_PooledConstantBuffers)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BufferPerUpdate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}

int main(int argc, char** argv)
{
    return glesbench::RunBenchmarks(argc, argv, [](const glesbench::Medians& medians) {
        const double pooled = medians("BM_PooledConstantBuffers");
        const double perUpdate = medians("BM_BufferPerUpdate");
        if (pooled > 0 && perUpdate > 0)
            std::printf("pooled / buffer-per-update time for %d buffers x %d frames: %.3fx; "
                        "GL calls per update %.2f pooled, %.2f per-update buffer\n",
                        kBuffers, kFrames, pooled / perUpdate, g_CallsPerUpdate["BM_PooledConstantBuffers"],
                        g_CallsPerUpdate["BM_BufferPerUpdate"]);
        // Done here because the report runs after the last benchmark and before the static Device,
        // with its context and table, is destroyed at exit. It stands outside the condition so
        // that it also happens when a median is missing.
        DestroyGlesBufferManager();
    });
}
