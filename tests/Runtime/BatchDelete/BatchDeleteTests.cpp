#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// What the worker saw: destructor calls in order, the thread they ran on and
// each batch's slot count.
struct Record
{
    std::mutex lock;
    std::vector<int> destroyed;      // probe serial numbers
    std::vector<std::string> threads;
    std::vector<int32_t> batches;

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        destroyed.clear();
        threads.clear();
        batches.clear();
    }
};
Record s_Record;

// Holds the worker in the first destructor until released.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;

    void Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return !closed; });
    }
    void Set(bool close)
    {
        std::lock_guard<std::mutex> guard(lock);
        closed = close;
        changed.notify_all();
    }
};
Gate s_Gate;

// Whether another thread can take the registry lock within two seconds,
// i.e. whether the calling thread does not hold it.
bool RegistryLockIsFree()
{
    std::atomic<bool> taken { false };
    std::thread probe([&] {
        LockObjectRegistry();
        taken.store(true);
        UnlockObjectRegistry();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!taken.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool free = taken.load();
    if (free)
        probe.join();
    else
        probe.detach(); // finishes once the caller releases the lock
    return free;
}

class DeletionProbe : public Object
{
    ZERUZ_OBJECT_TYPE(DeletionProbe)
public:
    explicit DeletionProbe(MemLabelId label) : Object(label) {}
    ~DeletionProbe() override
    {
        if (gateOnDestroy)
            s_Gate.Wait();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> guard(s_Record.lock);
        s_Record.destroyed.push_back(serial);
        s_Record.threads.push_back(name);
    }
    void CleanupBeforeDestroy() override
    {
        cleanupOnMainThread = std::this_thread::get_id() == mainThread;
        cleanupLockFree = !probeLock || RegistryLockIsFree();
    }

    int serial = 0;
    bool gateOnDestroy = false;
    bool probeLock = false;
    std::thread::id mainThread;
    bool cleanupOnMainThread = false;
    bool cleanupLockFree = false;
};
RuntimeTypeRecord DeletionProbe::s_TypeRecord;

class ObjectEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        CreateObjectModelStructures();
        RegisterObjectClass(&DeletionProbe::s_TypeRecord, {"DeletionProbe", "", 900500, TypeOf<Object>(), false, false},
            &ProduceObjectOfClass<DeletionProbe>, sizeof(DeletionProbe), "Test");
        GetRuntimeTypeRegistry()->FinishRegistration();
    }
    void TearDown() override { ExecuteStaticCleanups(); }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectEnvironment);

std::atomic<int> s_LogCount { 0 };
bool CountLog(const LogEntry&)
{
    s_LogCount.fetch_add(1);
    return true;
}

void ObserveBatch(int32_t slots)
{
    std::lock_guard<std::mutex> guard(s_Record.lock);
    s_Record.batches.push_back(slots);
}

class BatchDeleteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Record.Clear();
        s_Gate.Set(false);
        s_LogCount.store(0);
        SetLogEntryCallback(&CountLog);
        SetBatchDeleteObserver(&ObserveBatch);
        CreateBatchDeleteThread();
        ASSERT_TRUE(IsBatchDeleteThreadRunning());
    }
    void TearDown() override
    {
        s_Gate.Set(false);
        ShutdownBatchDeleteThread();
        SetBatchDeleteObserver(nullptr);
        SetLogEntryCallback(nullptr);
    }

    DeletionProbe* Make(int serial, bool registered = true)
    {
        DeletionProbe* probe;
        if (registered)
            probe = static_cast<DeletionProbe*>(Object::Produce(nullptr, TypeOf<DeletionProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
        else
            probe = static_cast<DeletionProbe*>(ProduceObjectOfClass<DeletionProbe>(kMemBaseObject, kCreateObjectDefault));
        probe->serial = serial;
        probe->mainThread = std::this_thread::get_id();
        return probe;
    }

    // Stops the worker, so that everything committed has been processed.
    static void Drain()
    {
        ShutdownBatchDeleteThread();
        EXPECT_FALSE(IsBatchDeleteThreadRunning());
    }
};
}

TEST(BatchDeleteStream, SizeFollowsPhysicalMemory)
{
    struct Case { uint64_t megabytes; uint32_t size; };
    const Case cases[] = {{0, 0x40000}, {512, 0x40000}, {2047, 0x40000}, {2048, 0x100000}, {65536, 0x100000}};
    for (const Case& c : cases)
        EXPECT_EQ(c.size, BatchDeleteStreamSizeForMemory(c.megabytes)) << c.megabytes;
}

TEST_F(BatchDeleteTest, DeletingByIDSplitsIntoBatchesOf256AndUnregistersAtOnce)
{
    struct Case { int count; std::vector<int32_t> batches; };
    const Case cases[] = {
        {1000, {256, 256, 256, 232}},
        {256, {256}},
        {257, {256, 1}},
        {1, {1}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        if (!IsBatchDeleteThreadRunning())
            CreateBatchDeleteThread();
        s_Record.Clear();
        std::vector<int32_t> ids;
        for (int i = 0; i < c.count; ++i)
            ids.push_back(Make(i)->GetInstanceID());

        DeleteObjectsByInstanceID(ids.data(), ids.size());
        // Gone from the registry before the worker deletes anything.
        for (int32_t id : ids)
            ASSERT_EQ(nullptr, InstanceIDToObject(id)) << id;

        Drain();
        std::lock_guard<std::mutex> guard(s_Record.lock);
        EXPECT_EQ(c.batches, s_Record.batches);
        std::vector<int> expected(c.count);
        for (int i = 0; i < c.count; ++i)
            expected[i] = i;
        EXPECT_EQ(expected, s_Record.destroyed); // commit order, slot order
        for (const std::string& name : s_Record.threads)
            ASSERT_EQ("BatchDeleteObje", name);
    }
    EXPECT_EQ(0, s_LogCount.load());
}

TEST_F(BatchDeleteTest, CommitClearsTheSlotsBeyondTheCount)
{
    // Reserved for 10, committed with 7: the last three slots are cleared by
    // the commit whatever they held.
    BatchDelete batch;
    CreateBatchDelete(batch, 10);
    ASSERT_EQ(10u, batch.reservedObjectCount);
    ASSERT_NE(nullptr, batch.objects);
    for (int i = 0; i < 10; ++i)
        batch.objects[i] = reinterpret_cast<Object*>(uintptr_t(0xDEAD0000));
    for (int i = 0; i < 7; ++i)
        batch.objects[batch.objectCount++] = Make(i);
    CommitBatchDelete(batch);

    // More than a batch holds is cut to 256.
    CreateBatchDelete(batch, 100000);
    EXPECT_EQ(256u, batch.reservedObjectCount);
    CommitBatchDelete(batch);

    Drain();
    std::lock_guard<std::mutex> guard(s_Record.lock);
    EXPECT_EQ((std::vector<int32_t> {10, 256}), s_Record.batches);
    EXPECT_EQ((std::vector<int> {0, 1, 2, 3, 4, 5, 6}), s_Record.destroyed);
}

TEST_F(BatchDeleteTest, UnknownAndRepeatedIDsAreSkippedSilently)
{
    // Ids of an object already gone, never used, 0 and negative, and ids
    // listed twice: each live object is deleted once and nothing is logged.
    DeletionProbe* gone = Make(-1);
    const int32_t goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    s_Record.Clear();
    DeletionProbe* a = Make(100);
    DeletionProbe* b = Make(101);
    const int32_t ids[] = {a->GetInstanceID(), goneID, 0, -4, 0x3FFFFFF0, b->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()};
    DeleteObjectsByInstanceID(ids, std::size(ids));

    Drain();
    std::lock_guard<std::mutex> guard(s_Record.lock);
    EXPECT_EQ((std::vector<int32_t> {static_cast<int32_t>(std::size(ids))}), s_Record.batches);
    EXPECT_EQ((std::vector<int> {100, 101}), s_Record.destroyed);
    EXPECT_EQ(0, s_LogCount.load());
}

namespace
{
struct CallbackProbe
{
    std::thread::id thread;
    bool lockFree = false;
    int calls = 0;
};
void OnDestroyEvent(void* userData, Object*, int kind)
{
    CallbackProbe& probe = *static_cast<CallbackProbe*>(userData);
    if (kind != kDidDestroyObjectEvent)
        return;
    probe.thread = std::this_thread::get_id();
    probe.lockFree = RegistryLockIsFree();
    ++probe.calls;
}
}

TEST_F(BatchDeleteTest, CallbacksAndCleanUpRunOnTheCommittingThreadOutsideTheRegistryLock)
{
    DeletionProbe* probe = Make(7);
    probe->probeLock = true;
    CallbackProbe callback;
    Object::AddEventCallback(probe, &OnDestroyEvent, &callback);
    // Held in its destructor, so the checks below read a live object.
    probe->gateOnDestroy = true;
    s_Gate.Set(true);

    BatchDelete batch;
    CreateBatchDelete(batch, 1);
    batch.objects[batch.objectCount++] = probe;
    CommitBatchDelete(batch);

    EXPECT_EQ(1, callback.calls);
    EXPECT_EQ(std::this_thread::get_id(), callback.thread);
    EXPECT_TRUE(callback.lockFree);
    EXPECT_TRUE(probe->cleanupOnMainThread);
    EXPECT_TRUE(probe->cleanupLockFree);
    EXPECT_EQ(0, probe->GetInstanceID());
    s_Gate.Set(false);
    Drain();
    std::lock_guard<std::mutex> guard(s_Record.lock);
    EXPECT_EQ(std::vector<int> {7}, s_Record.destroyed);
}

TEST_F(BatchDeleteTest, ShutdownProcessesEveryQueuedBatchEvenWhenTheStreamWrapped)
{
    // One-object batches take 16 bytes of stream each; with the worker held,
    // more of them than the ring holds make the producer wait for space and
    // the positions wrap.
    const uint32_t streamSize = BatchDeleteStreamSizeForMemory(GetPhysicalMemoryMBForMemoryManager());
    const int kBatches = static_cast<int>(streamSize / 16) + 600;
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s_Gate.Set(false);
    });
    s_Gate.Set(true);
    for (int i = 0; i < kBatches; ++i)
    {
        DeletionProbe* probe = Make(i, false);
        probe->gateOnDestroy = i == 0;
        BatchDelete batch;
        CreateBatchDelete(batch, i % 5 == 0 ? 3 : 1);
        batch.objects[batch.objectCount++] = probe;
        CommitBatchDelete(batch);
    }
    Drain();
    opener.join();

    std::lock_guard<std::mutex> guard(s_Record.lock);
    ASSERT_EQ(static_cast<size_t>(kBatches), s_Record.destroyed.size());
    for (int i = 0; i < kBatches; ++i)
        ASSERT_EQ(i, s_Record.destroyed[i]) << "batches are consumed in commit order";
}
