#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/TempDir.h"

namespace
{
struct LogCapture
{
    std::mutex lock;
    std::vector<std::string> messages;
    std::vector<int> modes;
    std::vector<std::string> files;
};

LogCapture& Captured()
{
    static LogCapture capture;
    return capture;
}

bool CaptureLog(const LogEntry& entry)
{
    std::lock_guard<std::mutex> guard(Captured().lock);
    Captured().messages.push_back(entry.message);
    Captured().modes.push_back(entry.mode);
    Captured().files.push_back(entry.file ? entry.file : "");
    return false;
}

core::string C(const std::string& s) { return core::string(s.c_str(), s.size()); }

// Byte i of every test file is a function of the file's seed and i, so a
// wrong offset or a read from the wrong file shows in the data.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 31 + 1) & 0xFF);
    return bytes;
}

enum class Mode { Queued, Now };

class AsyncReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> guard(Captured().lock);
            Captured().messages.clear();
            Captured().modes.clear();
            Captured().files.clear();
        }
        SetLogEntryCallback(CaptureLog);
        CreateFileSystem();
        m_Manager = std::make_unique<AsyncReadManager>();
        m_Manager->StartWorker();
        ASSERT_TRUE(m_Manager->IsRunning());
    }

    void TearDown() override
    {
        // Its caches hold files of the file system.
        m_Manager.reset();
        DestroyFileSystem();
        SetLogEntryCallback(nullptr);
    }

    // Runs a request without callback to its end; answers the final status.
    int32_t Run(AsyncReadRequest& request, Mode mode)
    {
        if (mode == Mode::Now)
        {
            m_Manager->ReadNow(request);
            return request.status.load(std::memory_order_acquire);
        }
        m_Manager->QueueRequest(request);
        return WaitDone(request);
    }

    static int32_t WaitDone(AsyncReadRequest& request)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int32_t status = request.status.load(std::memory_order_acquire);
        while (status == kAsyncReadRequestInProgress && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            status = request.status.load(std::memory_order_acquire);
        }
        return status;
    }

    // A one-byte read of the file's first byte.
    int32_t ReadFirstByte(const std::string& path, Mode mode)
    {
        AsyncReadRequest request;
        request.path = C(path);
        char byte = 0;
        request.buffer = &byte;
        request.size = 1;
        return Run(request, mode);
    }

    static std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> guard(Captured().lock);
        return Captured().messages;
    }

    zeruz_test::TempDir m_Dir;
    std::unique_ptr<AsyncReadManager> m_Manager;
};

const char* ModeName(Mode mode) { return mode == Mode::Queued ? "queued" : "now"; }
}

TEST_F(AsyncReadTest, SingleAndBlockReadsCompleteOrFailOnShortReads)
{
    const size_t kFileSize = 64;
    const std::string bytes = Pattern(kFileSize, 3);
    const std::string path = m_Dir.Write("data.resS", bytes);

        // What a block's buffer holds afterwards: the file's bytes, nothing, or
    // (a block that came up short) whatever part was read.
    enum Expect { kRead, kUntouched, kPartial };
    struct Block { uint64_t offset; uint64_t size; Expect expect; };
    struct Case
    {
        const char* name;
        std::vector<Block> blocks; // one entry and single = true: the single-block fields
        bool single;
        int32_t expected;
    };
    const Case cases[] = {
        {"whole file", {{0, kFileSize, kRead}}, true, kAsyncReadRequestComplete},
        {"middle range", {{10, 20, kRead}}, true, kAsyncReadRequestComplete},
        {"empty range", {{5, 0, kRead}}, true, kAsyncReadRequestComplete},
        {"range ending past the end", {{60, 8, kPartial}}, true, kAsyncReadRequestFailed},
        {"range starting past the end", {{100, 4, kUntouched}}, true, kAsyncReadRequestFailed},
        {"blocks out of file order", {{40, 8, kRead}, {0, 16, kRead}, {63, 1, kRead}}, false, kAsyncReadRequestComplete},
        {"last block past the end", {{0, 8, kRead}, {20, 4, kRead}, {60, 10, kPartial}}, false, kAsyncReadRequestFailed},
        {"short block stops the rest", {{8, 8, kRead}, {64, 1, kUntouched}, {0, 4, kUntouched}}, false, kAsyncReadRequestFailed},
    };

    for (Mode mode : {Mode::Queued, Mode::Now})
    {
        for (const Case& c : cases)
        {
            if (mode == Mode::Now && !c.single)
                continue; // synchronous reads take the single-block fields only
            SCOPED_TRACE(std::string(ModeName(mode)) + ": " + c.name);
            const char kFill = '\x5A';
            std::vector<std::string> buffers;
            for (const Block& b : c.blocks)
                buffers.emplace_back(b.size + 1, kFill);
            std::vector<AsyncReadBlock> records;
            for (size_t i = 0; i < c.blocks.size(); ++i)
                records.push_back({buffers[i].data(), c.blocks[i].offset, c.blocks[i].size});

            AsyncReadRequest request;
            request.path = C(path);
            if (c.single)
            {
                request.buffer = records[0].buffer;
                request.offset = records[0].offset;
                request.size = records[0].size;
            }
            else
            {
                request.blocks = records.data();
                request.blockCount = static_cast<uint32_t>(records.size());
            }
            EXPECT_EQ(c.expected, Run(request, mode));
            for (size_t i = 0; i < c.blocks.size(); ++i)
            {
                const Block& b = c.blocks[i];
                if (b.expect == kRead)
                {
                    EXPECT_EQ(bytes.substr(b.offset, b.size), buffers[i].substr(0, b.size)) << "block " << i;
                }
                if (b.expect == kUntouched)
                {
                    EXPECT_EQ(std::string(b.size, kFill), buffers[i].substr(0, b.size)) << "block " << i;
                }
                // Nothing is ever written past a block's own size.
                EXPECT_EQ(kFill, buffers[i][b.size]) << "block " << i;
            }
        }
    }
    // Short reads are not open failures.
    for (const std::string& message : Messages())
        EXPECT_EQ(std::string::npos, message.find("Could not open file")) << message;
}

TEST_F(AsyncReadTest, MissingFileFailsWithTheOpenError)
{
    for (Mode mode : {Mode::Queued, Mode::Now})
    {
        SCOPED_TRACE(ModeName(mode));
        {
            std::lock_guard<std::mutex> guard(Captured().lock);
            Captured().messages.clear();
            Captured().modes.clear();
            Captured().files.clear();
        }
        const std::string path = m_Dir.File(std::string("absent-") + ModeName(mode) + ".resS");
        char buffer[4] = {'a', 'b', 'c', 'd'};
        AsyncReadRequest request;
        request.path = C(path);
        request.buffer = buffer;
        request.size = sizeof(buffer);
        EXPECT_EQ(kAsyncReadRequestFailed, Run(request, mode));
        EXPECT_EQ(0, std::memcmp(buffer, "abcd", 4));

        std::lock_guard<std::mutex> guard(Captured().lock);
        const std::string expected = "Could not open file " + path + " for read";
        size_t found = 0;
        for (size_t i = 0; i < Captured().messages.size(); ++i)
        {
            if (Captured().messages[i] != expected)
                continue;
            ++found;
            EXPECT_NE(0, Captured().modes[i] & kError);
            EXPECT_FALSE(Captured().files[i].empty());
        }
        EXPECT_EQ(1u, found);
    }
}

namespace
{
// Holds the worker inside a callback until the test has queued the rest.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    void Enter()
    {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
};

struct Completions
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> order;
    std::vector<int32_t> results;
    std::vector<std::string> threadNames;

    void WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return order.size() >= count; });
    }
};

struct TrackedRequest
{
    AsyncReadRequest request;
    std::string name;
    Completions* completions = nullptr;
    Gate* gate = nullptr;
};

void RecordCompletion(AsyncReadRequest& request, int32_t status)
{
    TrackedRequest& tracked = *static_cast<TrackedRequest*>(request.userData);
    // Once the completion is recorded the test may free the request.
    Gate* gate = tracked.gate;
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    {
        std::lock_guard<std::mutex> guard(tracked.completions->lock);
        tracked.completions->order.push_back(tracked.name);
        tracked.completions->results.push_back(status);
        tracked.completions->threadNames.push_back(name);
        tracked.completions->changed.notify_all();
    }
    if (gate != nullptr)
        gate->Enter();
}
}

TEST_F(AsyncReadTest, HighPriorityFirstThenQueueOrderAndSkippedRequestsFail)
{
    struct RequestCase { const char* name; int32_t priority; bool skip; };
    // Queued while the worker is held; served highs first, each kind in order.
    const RequestCase cases[] = {
        {"n1", 0, false}, {"n2", 0, false}, {"h1", 1, false}, {"skipped", 0, true},
        {"n3", 0, false}, {"h2", -3, false}, {"h-skipped", 1, true},
    };
    const std::vector<std::string> expectedOrder = {"gate", "h1", "h2", "h-skipped", "n1", "n2", "skipped", "n3"};

    const size_t kSize = 32;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(m_Dir.Write("f" + std::to_string(i) + ".bin", Pattern(kSize, i)));

    Completions completions;
    Gate gate;
    const size_t total = std::size(cases) + 1;
    std::vector<TrackedRequest> requests(total);
    std::vector<std::string> buffers(total, std::string(kSize, '\0'));
    for (size_t i = 0; i < total; ++i)
    {
        TrackedRequest& t = requests[i];
        t.name = i == 0 ? "gate" : cases[i - 1].name;
        t.completions = &completions;
        t.gate = i == 0 ? &gate : nullptr;
        t.request.path = C(files[i % files.size()]);
        t.request.buffer = buffers[i].data();
        t.request.size = kSize;
        t.request.userData = &t;
        t.request.callback = &RecordCompletion;
        t.request.priority = i == 0 ? 0 : cases[i - 1].priority;
        t.request.skip.store(i != 0 && cases[i - 1].skip ? 1 : 0);
    }

    m_Manager->QueueRequest(requests[0].request);
    gate.WaitEntered();
    for (size_t i = 1; i < total; ++i)
        m_Manager->QueueRequest(requests[i].request);
    gate.Release();
    completions.WaitFor(total);

    std::lock_guard<std::mutex> guard(completions.lock);
    ASSERT_EQ(expectedOrder, completions.order);
    for (size_t i = 0; i < total; ++i)
    {
        const TrackedRequest& t = requests[i];
        SCOPED_TRACE(t.name);
        const bool skipped = i != 0 && cases[i - 1].skip;
        const size_t at = std::find(completions.order.begin(), completions.order.end(), t.name) - completions.order.begin();
        EXPECT_EQ(skipped ? kAsyncReadRequestFailed : kAsyncReadRequestComplete, completions.results[at]);
        EXPECT_EQ(skipped ? std::string(kSize, '\0') : Pattern(kSize, static_cast<int>(i % files.size())), buffers[i]);
        // A request with a callback keeps the status it was queued with.
        EXPECT_EQ(kAsyncReadRequestInProgress, t.request.status.load());
        EXPECT_EQ("AsyncReadManage", completions.threadNames[at]);
    }
}

TEST_F(AsyncReadTest, WorkerCacheKeepsTheTenMostRecentlyUsedFilesOpen)
{
    // A file removed from disk stays readable while a cache slot holds it
    // open, so reads after the removal show which files are still cached.
    std::vector<std::string> paths;
    for (int i = 0; i <= OpenFileCache::kSlotCount; ++i)
        paths.push_back(m_Dir.Write("clip" + std::to_string(i) + ".resS", Pattern(8, i)));
    for (const std::string& path : paths)
        ASSERT_EQ(kAsyncReadRequestComplete, ReadFirstByte(path, Mode::Queued));
    // clip0 was replaced by clip10; clip1 is the least recently used.
    for (size_t i = 1; i < paths.size(); ++i)
        ASSERT_EQ(0, ::unlink(paths[i].c_str()));
    for (size_t i = 1; i < paths.size(); ++i)
        EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(paths[i], Mode::Queued)) << paths[i];

    // Reading the first file again reopens it in clip1's slot.
    EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(paths[0], Mode::Queued));
    for (size_t i = paths.size() - 1; i >= 2; --i)
        EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(paths[i], Mode::Queued)) << paths[i];
    EXPECT_EQ(kAsyncReadRequestFailed, ReadFirstByte(paths[1], Mode::Queued));

    // That failed open took the least recently used slot, clip0's, and left
    // it free: clip0, deleted now, is no longer readable; the rest still are.
    ASSERT_EQ(0, ::unlink(paths[0].c_str()));
    EXPECT_EQ(kAsyncReadRequestFailed, ReadFirstByte(paths[0], Mode::Queued));
    for (size_t i = 2; i < paths.size(); ++i)
        EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(paths[i], Mode::Queued)) << paths[i];

    // The synchronous path has its own cache, where none of them is open.
    EXPECT_EQ(kAsyncReadRequestFailed, ReadFirstByte(paths[2], Mode::Now));
}

TEST_F(AsyncReadTest, CloseCachedFileClosesThePathInBothCachesOnly)
{
    const std::string kept = m_Dir.Write("kept.resS", Pattern(8, 1));
    const std::string closed = m_Dir.Write("closed.resS", Pattern(8, 2));
    for (Mode mode : {Mode::Queued, Mode::Now})
    {
        ASSERT_EQ(kAsyncReadRequestComplete, ReadFirstByte(kept, mode));
        ASSERT_EQ(kAsyncReadRequestComplete, ReadFirstByte(closed, mode));
    }
    ASSERT_EQ(0, ::unlink(kept.c_str()));
    ASSERT_EQ(0, ::unlink(closed.c_str()));

    // Paths open in neither cache change nothing.
    m_Manager->CloseCachedFile(C(m_Dir.File("never-opened.resS")));
    m_Manager->CloseCachedFile(C(kept + "/"));
    for (Mode mode : {Mode::Queued, Mode::Now})
    {
        SCOPED_TRACE(ModeName(mode));
        EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(kept, mode));
        EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(closed, mode));
    }

    m_Manager->CloseCachedFile(C(closed));
    for (Mode mode : {Mode::Queued, Mode::Now})
    {
        SCOPED_TRACE(ModeName(mode));
        EXPECT_EQ(kAsyncReadRequestFailed, ReadFirstByte(closed, mode));
        EXPECT_EQ(kAsyncReadRequestComplete, ReadFirstByte(kept, mode));
    }
}

TEST_F(AsyncReadTest, ReadsFromManyClientThreadsAllComplete)
{
    const size_t kFiles = 14; // more than a cache holds, so slots are replaced
    const size_t kSize = 256;
    std::vector<std::string> paths;
    for (size_t i = 0; i < kFiles; ++i)
        paths.push_back(m_Dir.Write("t" + std::to_string(i) + ".bin", Pattern(kSize, static_cast<int>(i))));

    const int kThreads = 4;
    const int kReadsPerThread = 40;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t)
    {
        clients.emplace_back([&, t] {
            for (int r = 0; r < kReadsPerThread; ++r)
            {
                const size_t file = static_cast<size_t>(t * 5 + r) % kFiles;
                const uint64_t offset = static_cast<uint64_t>(r * 3) % (kSize / 2);
                std::string buffer(kSize / 2, '\0');
                AsyncReadRequest request;
                request.path = C(paths[file]);
                request.buffer = buffer.data();
                request.offset = offset;
                request.size = buffer.size();
                request.priority = r % 3 == 0;
                const int32_t status = Run(request, (r + t) % 2 ? Mode::Now : Mode::Queued);
                if (status != kAsyncReadRequestComplete || buffer != Pattern(kSize, static_cast<int>(file)).substr(offset, buffer.size()))
                    ++failures[t];
                if (r % 7 == 0)
                    m_Manager->CloseCachedFile(request.path);
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, failures[t]) << "client " << t;
}

TEST(AsyncReadManagerLifetime, ProcessWideManagerServesUntilDestroyed)
{
    CreateFileSystem();
    zeruz_test::TempDir dir;
    const std::string path = dir.Write("a.bin", "xyz");
    EXPECT_EQ(nullptr, GetAsyncReadManager());
    CreateAsyncReadManager();
    AsyncReadManager* manager = GetAsyncReadManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IsRunning());

    char buffer[3] = {};
    AsyncReadRequest request;
    request.path = C(path);
    request.buffer = buffer;
    request.size = 3;
    manager->QueueRequest(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (request.status.load(std::memory_order_acquire) == kAsyncReadRequestInProgress && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(kAsyncReadRequestComplete, request.status.load(std::memory_order_acquire));
    EXPECT_EQ(0, std::memcmp(buffer, "xyz", 3));

    DestroyAsyncReadManager();
    EXPECT_EQ(nullptr, GetAsyncReadManager());
    DestroyFileSystem();
}
