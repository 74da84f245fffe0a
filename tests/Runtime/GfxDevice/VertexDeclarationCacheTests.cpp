// The declaration cache's two lookup paths, its growth rule, the delayed
// freeing of replaced tables, and lock-free lookups from job threads while
// the device thread inserts.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Misc/PlayerFrameSteps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
class CountingCache : public VertexDeclarationCache
{
public:
    explicit CountingCache(bool lockFree) : VertexDeclarationCache(lockFree) {}
    // Clear has to run here and not be left to the base destructor: by then the override of
    // DestroyVertexDeclaration below is no longer reached by virtual calls.
    ~CountingCache() override { Clear(); }
    // Atomic because lookups, and with them any creation, can come from several threads at once.
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override
    {
        ++created;
        return new VertexDeclaration(key);
    }
    void DestroyVertexDeclaration(VertexDeclaration* d) override
    {
        ++destroyed;
        delete d;
    }
};

// The three low bytes of n go into channel 3, so keys differ for each n below 2^24. For n = 300
// the bytes are 44, 1 and 0, and channel 13 uses stream 300 & 3 = 0.
VertexChannelsInfo Key(uint32_t n)
{
    VertexChannelsInfo k;
    k.channels[0] = ChannelInfo{0, 0, 1, 3};
    k.channels[3] = ChannelInfo{1, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16)};
    k.channels[13] = ChannelInfo{static_cast<uint8_t>(n & 3), 4, 2, 1};
    return k;
}

// Callbacks wait here until a test runs them, which lets the test decide when the frame ends.
std::vector<EndOfFrameCallback*> g_Scheduled;
bool Schedule(EndOfFrameCallback* cb)
{
    g_Scheduled.push_back(cb);
    return true;
}
}

TEST(VertexDeclarationCache, BothPathsCreateOncePerLayout)
{
    for (bool lockFree : {false, true})
    {
        SCOPED_TRACE(lockFree ? "lock-free" : "ordered map");
        CountingCache cache(lockFree);
        VertexDeclaration* a = cache.GetVertexDeclaration(Key(1));
        VertexDeclaration* b = cache.GetVertexDeclaration(Key(2));
        EXPECT_NE(a, b);
        EXPECT_EQ(cache.GetVertexDeclaration(Key(1)), a);
        EXPECT_EQ(cache.created.load(), 2);
        // Key(1) uses stream 0 in channel 0 and stream 1 in channels 3 and 13, so stream 2 stays
        // unused.
        EXPECT_TRUE(a->UsesStream(0));
        EXPECT_TRUE(a->UsesStream(1));
        EXPECT_FALSE(a->UsesStream(2));
        cache.Clear();
        EXPECT_EQ(cache.destroyed.load(), 2);
        EXPECT_EQ(cache.GetEntryCount(), 0u);
    }
    // The order of the map: seven words compared from the last.
    VertexChannelsInfo lowLast = Key(0), highLast = Key(0);
    // Channel 0 lies in the first word and channel 13 in the last. The last word decides, so the 9
    // up front does not outweigh the 1 at the end.
    lowLast.channels[0].stream = 9;
    highLast.channels[13].stream = 1;
    EXPECT_TRUE(VertexChannelsInfoLess()(lowLast, highLast));
}

TEST(VertexDeclarationCache, GrowsAtTheSeventeenthAndFreesReplacedTablesAfterTheNextFrame)
{
    SetGfxEndOfFrameScheduler(&Schedule);
    g_Scheduled.clear();
    {
        CountingCache cache(true);
        EXPECT_EQ(cache.GetBucketCount(), 32u);
        // Sixteen entries fill half of the 32 buckets, which is still allowed; the next one
        // doubles the table.
        for (uint32_t i = 0; i < 16; ++i)
            cache.GetVertexDeclaration(Key(i));
        EXPECT_EQ(cache.GetBucketCount(), 32u);
        cache.GetVertexDeclaration(Key(16));
        EXPECT_EQ(cache.GetBucketCount(), 64u);
        EXPECT_EQ(cache.GetEntryCount(), 17u);
        // There are as many callbacks as inserts, so every insert replaces the table, not just the
        // one that grows it.
        EXPECT_EQ(g_Scheduled.size(), 17u) << "each replaced table goes to the end-of-frame list";
        EXPECT_EQ(cache.GetRetainedTableCount(), 0u);
        for (EndOfFrameCallback* cb : g_Scheduled)
            cb->OnEndOfFrame();
        g_Scheduled.clear();
        // These are hits in the current table after the old ones were dealt with: the creation
        // count stays at 17.
        for (uint32_t i = 0; i < 17; ++i)
            EXPECT_NE(cache.GetVertexDeclaration(Key(i)), nullptr);
        EXPECT_EQ(cache.created.load(), 17);
    }
    // The cache is already destroyed here, so whatever it scheduled on the way out has to run
    // without it.
    for (EndOfFrameCallback* cb : g_Scheduled)
        cb->OnEndOfFrame();
    g_Scheduled.clear();
    SetGfxEndOfFrameScheduler(nullptr);
}

TEST(VertexDeclarationCacheThreaded, LockFreeLookupsWhileTheDeviceThreadInserts)
{
    CountingCache cache(true);
    constexpr uint32_t kKeys = 400;
    std::vector<VertexDeclaration*> expected(kKeys, nullptr);
    // These eight are stored before any job starts, so the jobs can read them without a lock.
    // Later elements of `expected` are written while the jobs run, which is why those keys are
    // only checked for null.
    for (uint32_t i = 0; i < 8; ++i)
        expected[i] = cache.GetVertexDeclaration(Key(i));
    std::atomic<bool> stop{false};
    // Starting at 8 also keeps the modulo below from dividing by zero.
    std::atomic<uint32_t> inserted{8};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
    {
        jobs.emplace_back([&, t] {
            uint32_t n = static_cast<uint32_t>(t);
            while (!stop.load())
            {
                // Only keys already inserted have a known answer; others may
                // race with the device thread and still must come back equal.
                const uint32_t limit = inserted.load();
                // The product wraps modulo 2^32, which is well defined for unsigned values. While
                // the limit is 8 this steps through 1, 2, 3 and so on, since the factor leaves 1
                // when divided by 8.
                n = (n * 2654435761u + 1) % limit;
                VertexDeclaration* d = cache.GetVertexDeclaration(Key(n));
                if (n < 8 && d != expected[n])
                    ++mismatches;
                if (d == nullptr)
                    ++mismatches;
            }
        });
    }
    for (uint32_t i = 8; i < kKeys; ++i)
    {
        expected[i] = cache.GetVertexDeclaration(Key(i));
        // Published only after the insert has returned, so that a job never picks a key the table
        // does not hold yet.
        inserted.store(i + 1);
    }
    stop.store(true);
    for (std::thread& j : jobs)
        j.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(cache.created.load(), static_cast<int>(kKeys)) << "one declaration per layout, whoever asked first";
    for (uint32_t i = 0; i < kKeys; ++i)
        EXPECT_EQ(cache.GetVertexDeclaration(Key(i)), expected[i]);
    // 400 entries are more than half of 512, so the table must have doubled at least to 1024.
    EXPECT_GE(cache.GetBucketCount(), 1024u);
}
