// The render thread running for real: start-up and end of stream, a writer
// waiting for ring space, and synchronous commands.  Each test runs under a
// watchdog that ends the process when it hangs.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
class Watchdog
{
public:
    explicit Watchdog(int seconds)
        : m_Thread([this, seconds] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Finished; }))
              {
                  std::fprintf(stderr, "test did not finish within %d seconds\n", seconds);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_one();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Thread;
};

// Holds the render thread inside SetWireframe until the gate opens.
class GatedDevice : public GfxDeviceNull
{
public:
    Semaphore gate;
    void SetWireframe(bool wire) override
    {
        GfxDeviceNull::SetWireframe(wire);
        gate.WaitForSignal();
    }
};

struct RenderThread
{
    explicit RenderThread(uint32_t ringSize)
        : stream(ThreadedStreamBuffer::kModeThreaded, ringSize, kMemThread), writer(stream), worker(&stream)
    {
        worker.SetRealDevice(&device, false);
        writer.SetCompletionSemaphore(worker.GetCompletionSemaphore());
    }
    void Start()
    {
        worker.StartGfxDeviceWorkerThread();
        writer.AcquireThreadOwnership();
        writer.ReleaseThreadOwnership();
    }
    void Stop()
    {
        writer.EndOfStream();
        worker.StopThread();
    }

    GatedDevice device;
    ThreadedStreamBuffer stream;
    GfxCommandWriter writer;
    GfxDeviceWorker worker;
};

TEST(GfxDeviceThreaded, EndOfStreamAfterTheStartUpPairEndsTheThreadWithoutFurtherCalls)
{
    Watchdog watchdog(30);
    RenderThread rt(kGfxCommandRingSize);
    rt.device.EnableCallLog(true);
    rt.Start();

    char name[32] = {};
    pthread_getname_np(rt.worker.GetThread()->GetPlatformThread().handle.load(), name, sizeof(name));
    EXPECT_STREQ("ZeruzGfxDeviceW", name);
    EXPECT_STREQ("ZeruzGfxDeviceWorker", rt.worker.GetThread()->GetName());
    EXPECT_EQ(5, rt.worker.GetThread()->GetPriority());
    EXPECT_EQ(0x40000u, rt.worker.GetThread()->GetTempAllocatorSize());

    // The main thread gave the device up, the render thread took it, and
    // the pair handed it over and back.
    std::vector<std::string> names;
    for (const GfxCallRecord& r : rt.device.GetCallLog())
        names.push_back(r.name);
    EXPECT_EQ((std::vector<std::string>{"ReleaseThreadOwnership", "AcquireThreadOwnership", "ThreadableDeviceHook",
                                        "ReleaseThreadOwnership", "AcquireThreadOwnership"}),
              names);
    EXPECT_TRUE(IsRealGfxDeviceThread() == false);

    rt.Stop();  // returns once completion was signalled and the thread joined
    EXPECT_EQ(names.size(), rt.device.GetCallLog().size());
    EXPECT_EQ(10123, rt.worker.GetLastCommand());
    EXPECT_TRUE(IsRealGfxDeviceThread());
}

std::atomic<int> g_WriterSleeps { 0 };
void NoteWriterWait(bool waiting)
{
    if (waiting)
        g_WriterSleeps.fetch_add(1);
}

TEST(GfxDeviceThreaded, WriterBlockedForRingSpaceResumesWhenTheWorkerPublishes)
{
    Watchdog watchdog(60);
    RenderThread rt(65536);
    rt.Start();
    g_WriterSleeps = 0;
    rt.stream.SetWriterWaitNotification(&NoteWriterWait);

    // The render thread stops inside SetWireframe; 2,000 matrices (136,000
    // bytes) cannot fit a 64 KiB ring behind it.
    const int kMatrices = 2000;
    rt.writer.SetWireframe(true);
    rt.writer.Publish();
    std::atomic<bool> written { false };
    std::thread writer([&] {
        Matrix4x4f m;
        for (int i = 0; i < kMatrices; ++i)
        {
            m.m_Data[0] = static_cast<float>(i);
            rt.writer.SetWorldMatrix(m);
        }
        rt.writer.Publish();
        written = true;
    });
    while (g_WriterSleeps.load() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(written.load());  // asleep for space, not finished
    rt.device.gate.Signal();
    writer.join();
    EXPECT_TRUE(written.load());

    rt.writer.FinishCommands();
    EXPECT_EQ(static_cast<unsigned long long>(kMatrices), rt.device.GetCallCount(29));
    EXPECT_FLOAT_EQ(kMatrices - 1, rt.device.GetWorldMatrix().m_Data[0]);
    rt.stream.SetWriterWaitNotification(nullptr);
    rt.Stop();
}

TEST(GfxDeviceThreaded, SynchronousCommandsReturnAfterEverythingBeforeThem)
{
    Watchdog watchdog(60);
    RenderThread rt(65536);
    rt.Start();
    rt.device.gate.Signal();  // SetWireframe below never holds the thread
    unsigned long long written = 0;
    for (int round = 0; round < 50; ++round)
    {
        // Unpublished state commands, then one that waits.
        for (int i = 0; i < 300; ++i)
            rt.writer.InvalidateState();
        written += 300;
        if (round % 2 == 1)
        {
            // A publishing command in between changes nothing.
            rt.device.gate.Signal();
            rt.writer.SetWireframe(false);
        }
        rt.writer.FinishCommands();
        ASSERT_EQ(written, rt.device.GetCallCount(2)) << round;
    }
    rt.Stop();
}

TEST(GfxDeviceThreaded, GpuProgramRequestsAreServedOnTheRenderThread)
{
    Watchdog watchdog(30);
    RenderThread rt(65536);
    rt.device.EnableCallLog(true);
    rt.Start();
    GpuProgram* result = reinterpret_cast<GpuProgram*>(&rt);
    GpuProgramRequest request;
    request.programType = 3;
    request.source = {1, 2, 3};
    request.result = &result;
    rt.worker.QueueGpuProgramRequest(&request);
    rt.writer.CreateGpuProgram();
    request.done.WaitForSignal();
    EXPECT_EQ(nullptr, result);  // the null device's answer
    EXPECT_STREQ("CreateGpuProgram", rt.device.GetCallLog().back().name);
    rt.Stop();
}
}
