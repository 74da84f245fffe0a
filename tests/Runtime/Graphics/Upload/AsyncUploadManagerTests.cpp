// The upload manager with real files in a temporary folder, read by the
// file reader's own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"
#include "tests/support/TempDir.h"

namespace
{
class UploadManagerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        CreateFileSystem();
        CreateJobSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        // Cleanups run first, while the services they may use still exist; then the services go in
        // reverse order of creation, the file system last.
        ExecuteStaticCleanups();
        DestroyAsyncReadManager();
        DestroyJobSystem();
        DestroyFileSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_UploadManagerEnvironment = testing::AddGlobalTestEnvironment(new UploadManagerEnvironment);

// What one request saw: the loaded call (and whether the bytes matched the
// file) and the answers its upload step gives, one per call.
struct UploadProbe
{
    // Must be filled before the request is queued: its length is also the number of bytes asked
    // for.
    std::string expected;
    // -1 until the loaded call has run, then the success value it got: 0 for a failed read, 1 for
    // a good one. Atomic because the reader's thread writes it while the test polls.
    std::atomic<int> loaded { -1 };
    std::atomic<bool> bytesMatch { false };
    std::atomic<int> uploads { 0 };
    std::vector<int> answers;  // consumed in order, then 0
    std::atomic<bool>* gate = nullptr;  // the loaded call waits until set
    std::atomic<bool> inLoaded { false };
};

// Runs on the reader's thread. inLoaded is set before the gate is looked at, so a test can tell
// that the thread is held here. loaded is stored last: once it is no longer -1, bytesMatch is
// final too.
JobWaitHandle ProbeLoaded(int success, const AsyncUploadInfo& info)
{
    UploadProbe* probe = static_cast<UploadProbe*>(info.userData);
    probe->inLoaded.store(true);
    if (probe->gate != nullptr)
        while (!probe->gate->load())
            std::this_thread::yield();
    if (success != 0)
        probe->bytesMatch.store(info.size == probe->expected.size() &&
                                std::string(static_cast<const char*>(info.buffer), size_t(info.size)) == probe->expected);
    probe->loaded.store(success);
    return JobWaitHandle();
}

// The call number picks the answer: with {1, 1, 2}, calls 0 to 2 give 1, 1, 2, and call 3 falls
// past the end and gives 0, which completes the request. The device is ignored, which lets tests
// pass null.
int ProbeUpload(GfxDevice*, const AsyncUploadInfo& info)
{
    UploadProbe* probe = static_cast<UploadProbe*>(info.userData);
    const int call = probe->uploads.fetch_add(1);
    return size_t(call) < probe->answers.size() ? probe->answers[size_t(call)] : 0;
}

// Has no time limit, so the condition must be one that another thread is certain to bring about.
void WaitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        std::this_thread::yield();
}

class UploadManager : public testing::Test
{
protected:
    UploadManager() : m_Manager(new AsyncUploadManager()) {}
    struct Queued
    {
        AsyncUploadRequest* request;
        uint32_t sequence;
    };
    // The request carries the probe's address as its user data, so the probe must stay at that
    // address until the request completes.
    Queued Queue(UploadProbe& probe, const std::string& path, uint64_t extra = 0)
    {
        AsyncUploadRequestCallbacks callbacks;
        callbacks.loadedCallback = &ProbeLoaded;
        callbacks.uploadCallback = &ProbeUpload;
        callbacks.userData = &probe;
        Queued q;
        q.request = m_Manager->QueueUploadRequest(core::string(path.c_str()), 0, probe.expected.size(), extra, callbacks, q.sequence);
        return q;
    }
    std::string WriteFile(const std::string& name, size_t size)
    {
        std::string bytes(size, '\0');
        // 131 is odd, so the pattern takes 256 bytes to repeat; it starts 7, 138, 13. A read from
        // the wrong place shows up unless it is off by a multiple of 256.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + 7) & 0xFF);
        return m_Dir.Write(name, bytes);
    }
    static AsyncUploadSettings Settings(int mb, bool persistent) { return AsyncUploadSettings{mb, persistent}; }

    // Declared before the manager and so destroyed after it: the folder is still there while the
    // manager shuts down.
    zeruz_test::TempDir m_Dir;
    std::unique_ptr<AsyncUploadManager> m_Manager;
};
} // namespace

TEST_F(UploadManager, RingIsSizedForTheRequestAndKeptOnlyAtTheConfiguredSize)
{
    struct Case
    {
        size_t bytes;
        bool persistent;
        // ringWhileLive is the capacity once the bytes are loaded, ringAfter once the request is
        // done. With 16 configured the ring has 16 << 20 = 16777216 bytes; the 20971520-byte
        // request gets a ring of its own size plus 8 instead.
        uint64_t ringWhileLive, ringAfter;
    } cases[] = {
        {20u << 20, true, (20u << 20) + 8, 0},  // larger than configured: never kept
        {1u << 20, true, 16u << 20, 16u << 20},
        {1u << 20, false, 16u << 20, 0},
    };
    const std::string big = WriteFile("big.bin", 20u << 20);
    const std::string small = WriteFile("small.bin", 1u << 20);
    for (const Case& c : cases)
    {
        m_Manager.reset(new AsyncUploadManager());
        // With nothing queued and a zero slice, this update only passes in the settings, so the
        // read can start as soon as it is queued.
        m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(16, c.persistent));
        UploadProbe probe;
        probe.expected = zeruz_test::ReadFile(c.bytes == (20u << 20) ? big : small);
        const Queued q = Queue(probe, c.bytes == (20u << 20) ? big : small);
        WaitUntil([&] { return probe.loaded.load() != -1; });
        EXPECT_TRUE(probe.bytesMatch.load());
        EXPECT_EQ(c.ringWhileLive, m_Manager->GetRingCapacity());
        // No other thread runs updates here, so this wait performs the upload step itself.
        m_Manager->WaitForRequest(nullptr, q.request, q.sequence, Settings(16, c.persistent));
        EXPECT_TRUE(AsyncUploadManager::IsRequestComplete(q.request, q.sequence));
        EXPECT_EQ(c.ringAfter, m_Manager->GetRingCapacity()) << c.bytes << " " << c.persistent;
    }
}

TEST_F(UploadManager, NothingIsReadBeforeTheFirstUpdateAndAZeroSliceUploadsNothing)
{
    UploadProbe probe;
    const std::string path = WriteFile("a.bin", 4096);
    probe.expected = zeruz_test::ReadFile(path);
    const Queued q = Queue(probe, path, 64);
    // No update has passed in settings yet, so the request sits in the queue with no slot, ring or
    // read.
    EXPECT_EQ(0, m_Manager->GetBusySlotCount());
    EXPECT_EQ(-1, probe.loaded.load());
    EXPECT_EQ(0u, m_Manager->GetRingCapacity());

    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(1, true));
    WaitUntil([&] { return m_Manager->HasReadyUploads(); });
    EXPECT_EQ(1, probe.loaded.load());
    EXPECT_TRUE(probe.bytesMatch.load());
    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(1, true));
    EXPECT_EQ(0, probe.uploads.load());
    EXPECT_FALSE(AsyncUploadManager::IsRequestComplete(q.request, q.sequence));
    m_Manager->TimeSlicedUpdate(nullptr, 1000, Settings(1, true));
    EXPECT_EQ(1, probe.uploads.load());
    EXPECT_TRUE(AsyncUploadManager::IsRequestComplete(q.request, q.sequence));
}

TEST_F(UploadManager, FailedReadReportsZeroAndCompletesWithoutUpload)
{
    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(1, false));
    UploadProbe probe;
    probe.expected = std::string(100, 'x');
    const Queued q = Queue(probe, m_Dir.File("missing.bin"));
    // No update follows the queueing, so the request completes through the failed read alone.
    WaitUntil([&] { return AsyncUploadManager::IsRequestComplete(q.request, q.sequence); });
    EXPECT_EQ(0, probe.loaded.load());
    m_Manager->TimeSlicedUpdate(nullptr, 1000, Settings(1, false));
    EXPECT_EQ(0, probe.uploads.load());
    EXPECT_EQ(0u, m_Manager->GetPendingCount());
    EXPECT_EQ(0u, m_Manager->GetRingCapacity());
}

// A failed read retires its request with no upload step, so its retire is
// the only wake-up: every thread waiting for the request (the device's
// thread asked to run it, and a release on the main thread) must get it.
TEST_F(UploadManager, EveryThreadWaitingForAFailedReadWakes)
{
    ClientRigWatchdog watchdog(60);
    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(1, false));
    // Holds the reader's thread inside the loaded call, so the request cannot retire until every
    // waiter is in place.
    std::atomic<bool> gate { false };
    UploadProbe probe;
    probe.expected = std::string(100, 'x');
    probe.gate = &gate;
    const Queued q = Queue(probe, m_Dir.File("missing.bin"));
    WaitUntil([&] { return probe.inLoaded.load(); });
    std::atomic<int> woken { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            m_Manager->WaitForRequest(nullptr, q.request, q.sequence, Settings(1, false));
            woken.fetch_add(1);
        });
    // Opening the gate earlier could let a thread arrive after the retire and return without ever
    // having waited, which would prove nothing about waking.
    WaitUntil([&] { return m_Manager->GetWaiterCount() == 3; });
    gate.store(true);
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(3, woken.load());
    EXPECT_EQ(0, probe.loaded.load());
    EXPECT_EQ(0, probe.uploads.load());
    EXPECT_EQ(0, m_Manager->GetWaiterCount());
}

TEST_F(UploadManager, AnswersOneAndTwoRetryInThisAndTheNextUpdate)
{
    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(1, true));
    UploadProbe probe;
    const std::string path = WriteFile("b.bin", 512);
    probe.expected = zeruz_test::ReadFile(path);
    probe.answers = {1, 1, 2};
    const Queued q = Queue(probe, path);
    WaitUntil([&] { return m_Manager->HasReadyUploads(); });
    m_Manager->TimeSlicedUpdate(nullptr, 1000, Settings(1, true));
    EXPECT_EQ(3, probe.uploads.load());  // 1, 1 again at once, then 2 stops
    EXPECT_FALSE(AsyncUploadManager::IsRequestComplete(q.request, q.sequence));
    // The answer list is used up, so this update's call gets 0 and the request completes.
    m_Manager->TimeSlicedUpdate(nullptr, 1000, Settings(1, true));
    EXPECT_EQ(4, probe.uploads.load());
    EXPECT_TRUE(AsyncUploadManager::IsRequestComplete(q.request, q.sequence));
}

TEST_F(UploadManager, AReadBeyondThirtyTwoWaitsForASlot)
{
    // 34 reads of 256 bytes need 8704 bytes, far below the 4 MB ring, so it is the slots that hold
    // a read back.
    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(4, true));
    const std::string path = WriteFile("c.bin", 256);
    const std::string bytes = zeruz_test::ReadFile(path);
    std::atomic<bool> gate { false };
    std::vector<std::unique_ptr<UploadProbe>> probes;
    std::vector<Queued> queued;
    for (int i = 0; i < 34; ++i)
    {
        probes.emplace_back(new UploadProbe());
        probes.back()->expected = bytes;
    }
    // The reader's thread stays in the first loaded call (its slot already
    // free), so the next 32 requests hold every slot.
    probes[0]->gate = &gate;
    queued.push_back(Queue(*probes[0], path));
    WaitUntil([&] { return probes[0]->inLoaded.load(); });
    for (int i = 1; i < 34; ++i)
        queued.push_back(Queue(*probes[size_t(i)], path));
    // Request 0 has given its slot back, requests 1 to 32 hold the slots and request 33 waits.
    EXPECT_EQ(32, m_Manager->GetBusySlotCount());
    EXPECT_EQ(-1, probes[33]->loaded.load());
    // Must come before the waits: all the other reads depend on the thread held by request 0.
    gate.store(true);
    for (const Queued& q : queued)
        m_Manager->WaitForRequest(nullptr, q.request, q.sequence, Settings(4, true));
    for (const std::unique_ptr<UploadProbe>& p : probes)
    {
        EXPECT_EQ(1, p->loaded.load());
        EXPECT_TRUE(p->bytesMatch.load());
        EXPECT_EQ(1, p->uploads.load());
    }
    EXPECT_EQ(0, m_Manager->GetBusySlotCount());
}

TEST_F(UploadManager, RequestsQueuedFromSeveralThreadsAllComplete)
{
    m_Manager->TimeSlicedUpdate(nullptr, 0, Settings(1, true));
    const std::string path = WriteFile("d.bin", 300000);  // four fit in the ring at once
    const std::string bytes = zeruz_test::ReadFile(path);
    // The 24 requests read 7200000 bytes through a ring of 1048576, so later reads depend on space
    // given back by earlier ones.
    constexpr int kThreads = 4, kEach = 6;
    std::vector<std::unique_ptr<UploadProbe>> probes;
    for (int i = 0; i < kThreads * kEach; ++i)
    {
        probes.emplace_back(new UploadProbe());
        probes.back()->expected = bytes;
    }
    // Sized up front so each thread writes only its own elements and nothing reallocates: thread 2
    // with i = 3 uses index 2 * 6 + 3 = 15.
    std::vector<Queued> queued(probes.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                queued[size_t(t * kEach + i)] = Queue(*probes[size_t(t * kEach + i)], path);
        });
    for (std::thread& t : threads)
        t.join();
    for (const Queued& q : queued)
        m_Manager->WaitForRequest(nullptr, q.request, q.sequence, Settings(1, true));
    for (const std::unique_ptr<UploadProbe>& p : probes)
    {
        EXPECT_TRUE(p->bytesMatch.load());
        EXPECT_EQ(1, p->uploads.load());
    }
    EXPECT_EQ(0u, m_Manager->GetPendingCount());
}

namespace
{
// Where an upload step ran: its device and whether on the test's thread.
struct StepSite
{
    // Taken at construction, so the object must be created on the test's thread.
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<GfxDevice*> device { nullptr };
    std::atomic<int> calls { 0 };
    std::atomic<bool> onMainThread { false };
    // The count is raised last, so whoever sees it changed also sees the device and thread of that
    // step. onMainThread starts out false, so its value means something only with a count above 0.
    void Note(GfxDevice* d)
    {
        device.store(d);
        onMainThread.store(std::this_thread::get_id() == mainThread);
        calls.fetch_add(1);
    }
};

int NoteUploadSite(GfxDevice* device, const AsyncUploadInfo& info)
{
    static_cast<StepSite*>(info.userData)->Note(device);
    return 0;
}

void NoteStepSite(GfxDevice* device, void* userData)
{
    static_cast<StepSite*>(userData)->Note(device);
}
} // namespace

// With rendering threaded, the device's upload slice and its wait for one
// request run the owners' upload steps on the render thread, with the real
// device; the recording client only writes the commands.
TEST(DeviceUploadOperations, SliceAndWaitRunTheUploadStepsOnTheRenderThreadWithTheRealDevice)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    // The client's calls name no manager, so the requests go into the shared one.
    AsyncUploadManager& manager = GetAsyncUploadManager();
    const AsyncUploadSettings settings{1, false};

    // Nothing to read: the first slice sets the ring size and makes the
    // request ready, the second uploads it.
    StepSite sliced;
    AsyncUploadRequestCallbacks callbacks;
    callbacks.uploadCallback = &NoteUploadSite;
    callbacks.userData = &sliced;
    uint32_t sequence = 0;
    AsyncUploadRequest* request = manager.QueueUploadRequest(core::string(""), 0, 0, 0, callbacks, sequence);
    rig.client->AsyncResourceUpload(1000, settings);
    rig.client->AsyncResourceUpload(1000, settings);
    // The client only records the two slices; the results can be checked once this returns, when
    // the render thread has run them.
    rig.client->FinishCommands();
    EXPECT_TRUE(AsyncUploadManager::IsRequestComplete(request, sequence));
    EXPECT_EQ(1, sliced.calls.load());
    EXPECT_EQ(static_cast<GfxDevice*>(rig.device), sliced.device.load());
    EXPECT_FALSE(sliced.onMainThread.load());
    EXPECT_EQ(2u, rig.device->CountCalls("AsyncResourceUpload"));

    // The owners' simpler form gets the device too.
    StepSite waited;
    AsyncUploadCallbacks simple;
    // This step returns nothing, so it cannot ask to be called again; one run completes the
    // request.
    simple.deviceStep = &NoteStepSite;
    simple.userData = &waited;
    const AsyncUploadHandle handle = manager.Queue(core::string(""), 0, 0, 0, simple);
    // The earlier slices have already finished and no further one was recorded, so the request is
    // still open.
    ASSERT_FALSE(manager.IsRequestComplete(handle));
    rig.client->AsyncResourceUploadWithCallback(handle, settings);
    rig.client->FinishCommands();
    EXPECT_TRUE(manager.IsRequestComplete(handle));
    EXPECT_EQ(1, waited.calls.load());
    EXPECT_EQ(static_cast<GfxDevice*>(rig.device), waited.device.load());
    EXPECT_FALSE(waited.onMainThread.load());
    // Both sites are locals whose addresses the shared manager was given, so no request may
    // outlive the test.
    EXPECT_EQ(0u, manager.GetPendingCount());
}
