#include "Modules/Video/Platform/ReadBufferPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kClassCount = 8;
constexpr uint32_t kSmallest = 131072;
constexpr uint32_t kLargest = 16777216;
constexpr size_t kAlignment = 16;

struct Entry
{
    void* buffer;
    int32_t age;
};

// Held for a few instructions at a time: a spin lock costs less than a
// mutex here.
class SpinLock
{
public:
    void lock()
    {
        while (m_Flag.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { m_Flag.clear(std::memory_order_release); }

private:
    std::atomic_flag m_Flag = ATOMIC_FLAG_INIT;
};

struct SizeClass
{
    SpinLock lock;
    // Oldest first; trims take from the front, reuse from the back.  The
    // pooled count is the sum of the sizes, read under each lock: one shared
    // counter would add two atomic operations to every acquire and release.
    std::vector<Entry> entries;
    // The newest buffer given back, taken and given without the lock (one
    // atomic operation each way: a buffer that goes and comes back, the
    // common case, never touches the list).  It was given back since the
    // last trim, which moves it to the list's back before ageing the list.
    std::atomic<void*> hot{nullptr};
};

// The trim timer's thread state; the thread owns a reference, so a timer
// cancelled from its own handler ends without being joined.
struct Timer
{
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
};

std::atomic<int64_t> g_IntervalMs{1000};
// Trim threads that have not ended yet, cancelled ones included: the pool
// outlives them all.
std::atomic<int32_t> g_LiveTimerThreads{0};

struct Pool
{
    SizeClass classes[kClassCount];
    std::mutex timerLock;
    std::shared_ptr<Timer> timer;
    // Whether a timer runs, read by releases without the timer lock.
    std::atomic<bool> timerRunning{false};

    int32_t Pooled()
    {
        int32_t n = 0;
        for (SizeClass& c : classes)
        {
            std::lock_guard<SpinLock> guard(c.lock);
            n += static_cast<int32_t>(c.entries.size()) + (c.hot.load() != nullptr ? 1 : 0);
        }
        return n;
    }

    ~Pool()
    {
        std::shared_ptr<Timer> t;
        {
            std::lock_guard<std::mutex> guard(timerLock);
            t.swap(timer);
        }
        if (t != nullptr)
        {
            std::lock_guard<std::mutex> guard(t->lock);
            t->stop = true;
            t->wake.notify_all();
        }
        // A trim still running would walk the classes freed below.
        while (g_LiveTimerThreads.load() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (SizeClass& c : classes)
        {
            for (Entry& e : c.entries)
                std::free(e.buffer);
            std::free(c.hot.load());
        }
    }
};

Pool& GetPool()
{
    static Pool pool;
    return pool;
}

int ClassOf(uint32_t size)
{
    if (size <= kSmallest)
        return 0;
    return 32 - __builtin_clz(size - 1) - 17;
}

void UpdateTimer(Pool& pool)
{
    std::lock_guard<std::mutex> guard(pool.timerLock);
    // Cleared before the classes are counted: a release that pools a buffer
    // after its class was counted then sees the flag down and comes here.
    pool.timerRunning.store(false);
    if (pool.Pooled() <= 0)
    {
        if (pool.timer != nullptr)
        {
            std::lock_guard<std::mutex> timerGuard(pool.timer->lock);
            pool.timer->stop = true;
            pool.timer->wake.notify_all();
        }
        pool.timer.reset();
        return;
    }
    pool.timerRunning.store(true);
    if (pool.timer != nullptr)
        return;
    std::shared_ptr<Timer> timer = std::make_shared<Timer>();
    pool.timer = timer;
    g_LiveTimerThreads.fetch_add(1);
    std::thread([timer] {
        std::unique_lock<std::mutex> lock(timer->lock);
        while (!timer->stop)
        {
            if (timer->wake.wait_for(lock, std::chrono::milliseconds(g_IntervalMs.load()), [&] { return timer->stop; }))
                break;
            lock.unlock();
            TrimReadBufferPool();
            lock.lock();
        }
        g_LiveTimerThreads.fetch_sub(1);
    }).detach();
}
}  // namespace

size_t ReadBufferClassSize(uint32_t size) { return size_t(kSmallest) << ClassOf(size); }

void* AcquireReadBuffer(uint32_t size)
{
    // No class holds more than 16 MiB: a larger request gets nothing rather
    // than a buffer too small for it.
    if (size > kLargest)
        return nullptr;
    Pool& pool = GetPool();
    const int k = ClassOf(size);
    {
        SizeClass& c = pool.classes[k];
        if (void* buffer = c.hot.exchange(nullptr))
            return buffer;
        std::lock_guard<SpinLock> guard(c.lock);
        if (!c.entries.empty())
        {
            void* buffer = c.entries.back().buffer;
            c.entries.pop_back();
            return buffer;
        }
    }
    return std::aligned_alloc(kAlignment, size_t(kSmallest) << k);
}

void ReleaseReadBuffer(void* buffer, uint32_t size)
{
    if (buffer == nullptr || size > kLargest)
        return;
    Pool& pool = GetPool();
    const int k = ClassOf(size);
    SizeClass& c = pool.classes[k];
    // The buffer it displaces was also given back since the last trim.
    if (void* older = c.hot.exchange(buffer))
    {
        std::lock_guard<SpinLock> guard(c.lock);
        c.entries.push_back(Entry{older, 0});
    }
    if (!pool.timerRunning.load())
        UpdateTimer(pool);
}

void TrimReadBufferPool()
{
    Pool& pool = GetPool();
    for (SizeClass& c : pool.classes)
    {
        std::vector<void*> freed;
        {
            std::lock_guard<SpinLock> guard(c.lock);
            if (void* hot = c.hot.exchange(nullptr))
                c.entries.push_back(Entry{hot, 0});
            // With many idle buffers the oldest go early; a lone one lasts
            // ten trims.
            int32_t j = 10 - static_cast<int32_t>(c.entries.size());
            size_t walked = 0;
            while (walked < c.entries.size() && c.entries[walked].age > std::max(j, 1))
            {
                freed.push_back(c.entries[walked++].buffer);
                ++j;
            }
            c.entries.erase(c.entries.begin(), c.entries.begin() + static_cast<std::ptrdiff_t>(walked));
            for (Entry& e : c.entries)
                ++e.age;
        }
        for (void* buffer : freed)
            std::free(buffer);
    }
    if (pool.Pooled() == 0)
        UpdateTimer(pool);
}

int32_t GetPooledReadBufferCount() { return GetPool().Pooled(); }

bool IsReadBufferTrimTimerRunning()
{
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> guard(pool.timerLock);
    return pool.timer != nullptr;
}

void SetReadBufferTrimInterval(int64_t milliseconds) { g_IntervalMs.store(milliseconds); }
