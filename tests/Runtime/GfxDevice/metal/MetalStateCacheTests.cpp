// The Metal device's state caches over the double cache, the growth of its
// tables, a lock-free lookup racing a growth, the retired table's delayed
// free, and the reader/writer lock's batch admission.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A 24-byte key as the depth-stencil cache uses.
struct MetalCacheTestKey
{
    uint64_t words[3];
};
MetalCacheTestKey MetalCacheTestKeyOf(uint64_t n)
{
    MetalCacheTestKey key;
    // This also zeroes words[1], which nothing below sets. With undefined bytes there, two keys
    // made from the same n could differ for a cache that compares raw memory. For n = 5 the key is
    // {5, 0, 35}.
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.words[0] = n;
    key.words[2] = n * 7;
    return key;
}

// Counts how often a table of the lock-free cache was destroyed: the values
// are counted objects, and a destroyed table destroys its copies.
struct MetalCacheTestValue
{
    // The counter is atomic because the reader thread of the growth test creates and destroys
    // values while the main thread inserts others. As a function-local static it is initialised
    // once, on first use, whichever thread gets there first.
    static std::atomic<int>& Live()
    {
        static std::atomic<int> s_Live{0};
        return s_Live;
    }
    int* value = nullptr;
    MetalCacheTestValue() { ++Live(); }
    explicit MetalCacheTestValue(int* v) : value(v) { ++Live(); }
    MetalCacheTestValue(const MetalCacheTestValue& o) : value(o.value) { ++Live(); }
    // Assignment copies the pointer and leaves the count alone, since no object is born or
    // destroyed by it. Constructors and the destructor are the places that count.
    MetalCacheTestValue& operator=(const MetalCacheTestValue& o) = default;
    ~MetalCacheTestValue() { --Live(); }
    bool operator!=(const MetalCacheTestValue& o) const { return value != o.value; }
};

// Waits (with a generous bound) until the condition holds.
template<class Condition>
bool MetalCacheTestEventually(Condition condition)
{
    // The bound is 20000 sleeps of at least half a millisecond, so at least ten seconds pass
    // before it gives up. A condition that already holds costs no sleep.
    for (int i = 0; i < 20000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    // Asking once more makes the result reflect the state after the last sleep, so a condition
    // that became true during it still counts.
    return condition();
}
}

// Each description is zeroed as raw memory before its fields are set, so padding and reserved
// bytes are equal unless the test changes them. That matters because the test expects a difference
// in a reserved byte alone to produce another state.
TEST(MetalStateCaches, EqualDescriptionsGiveOneStateAndASpareByteAnother)
{
    // The capabilities are global, so they go back to their defaults before the device is built
    // and values left by another test cannot influence it.
    GetGraphicsCaps() = GraphicsCaps();
    GfxDeviceMetal device;
    GfxBlendState a;
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.rt[0].writeMask = 15;
    a.rt[0].srcBlend = 5;
    GfxBlendState b;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.rt[0].writeMask = 15;
    b.rt[0].srcBlend = 5;
    DeviceBlendState* first = device.CreateBlendState(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device.CreateBlendState(b), first);
    EXPECT_EQ(std::memcmp(&first->sourceState, &a, sizeof a), 0) << "the state is a copy of its description";
    // From here b differs from a in one reserved byte of the fourth render target, while every
    // blend setting is still the same.
    b.rt[3].reserved = 1;
    DeviceBlendState* spare = device.CreateBlendState(b);
    EXPECT_NE(spare, first);
    // Now b carries both reserved bytes, so this third description differs from the one behind
    // `spare` by the second byte alone.
    b.reserved[1] = 1;
    EXPECT_NE(device.CreateBlendState(b), spare);

    GfxDepthState d;
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.depthWrite = true;
    d.depthFunc = 2;
    EXPECT_EQ(device.CreateDepthState(d), device.CreateDepthState(d));
    GfxStencilState s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.readMask = 255;
    EXPECT_EQ(device.CreateStencilState(s), device.CreateStencilState(s));
    GfxRasterState r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.cullMode = 2;
    DeviceRasterState* raster = device.CreateRasterState(r);
    // The same local description is changed after its first use. The last check then shows that
    // the first state kept its own copy with a bias of 0 and does not refer to r.
    r.slopeScaledDepthBias = 1.5f;
    EXPECT_NE(device.CreateRasterState(r), raster);
    EXPECT_EQ(raster->sourceState.slopeScaledDepthBias, 0.0f);
}

// A table of 32 buckets takes 16 keys, and the key after that doubles it to 64. Callers hold the
// state pointers across the growth, so the second loop checks that lookups still return the very
// same objects.
TEST(MetalStateCaches, TheSeventeenthKeyGrowsTheTableAndEarlierStatesStay)
{
    GetGraphicsCaps() = GraphicsCaps();
    GfxDeviceMetal device;
    auto& cache = device.GetStateCaches()->raster;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    std::vector<DeviceRasterState*> states;
    for (int i = 0; i < 17; ++i)
    {
        GfxRasterState r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.depthBias = i;
        states.push_back(device.CreateRasterState(r));
        // The index is zero-based: i = 15 adds the sixteenth key and leaves 32 buckets, i = 16
        // adds the seventeenth and must show 64.
        EXPECT_EQ(cache.GetBucketCount(), i < 16 ? 32u : 64u) << "after " << i + 1 << " keys";
    }
    for (int i = 0; i < 17; ++i)
    {
        GfxRasterState r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.depthBias = i;
        EXPECT_EQ(device.CreateRasterState(r), states[i]);
        EXPECT_EQ(states[i]->sourceState.depthBias, i) << "earlier states are still valid";
    }
}

// Null is a valid cached result here. If the cache took a null value for a missing entry, the
// second Get would run the creator again and the call count would reach 2. Both locking policies
// have to agree on this.
TEST(MetalStateCaches, ANullCreationIsStoredAndNotRetried)
{
    for (bool locked : {true, false})
    {
        SCOPED_TRACE(locked ? "LockedGet" : "LocklessGet");
        // Declared inside the loop, so the count starts at zero for each policy.
        int calls = 0;
        auto creator = [&calls](const MetalCacheTestKey&) -> int* {
            ++calls;
            return nullptr;
        };
        const MetalCacheTestKey key = MetalCacheTestKeyOf(5);
        if (locked)
        {
            GfxDoubleCache<MetalCacheTestKey, int*, GfxGenericHash, MemCmpEqualTo, GfxDoubleCacheConcurrencyPolicy::LockedGet> cache;
            EXPECT_EQ(cache.Get(key, creator), nullptr);
            EXPECT_EQ(cache.Get(key, creator), nullptr);
            EXPECT_EQ(cache.GetEntryCount(), 1u);
        }
        else
        {
            GfxDoubleCache<MetalCacheTestKey, int*> cache;
            EXPECT_EQ(cache.Get(key, creator), nullptr);
            EXPECT_EQ(cache.Get(key, creator), nullptr);
            EXPECT_EQ(cache.GetEntryCount(), 1u);
        }
        EXPECT_EQ(calls, 1);
    }
}

TEST(MetalStateCaches, TheDepthStencilKeysMarkersCoverItsFieldsAndLeaveThePadding)
{
    using Key = GfxDeviceMetalBase::DepthStencilKey;
    // The two markers differ in their first 19 bytes only. The bytes behind those are 0xFE in
    // both, so the loops below check every byte of the key, padding included.
    const Key deleted = GfxDeviceMetalBase::DepthStencilKeyGenerator::Deleted();
    const Key empty = GfxDeviceMetalBase::DepthStencilKeyGenerator::Empty();
    uint8_t bytes[sizeof(Key)];
    std::memcpy(bytes, &deleted, sizeof bytes);
    for (size_t i = 0; i < sizeof bytes; ++i)
    {
        EXPECT_EQ(bytes[i], i < 19 ? 0xFF : 0xFE) << "byte " << i;
    }
    std::memcpy(bytes, &empty, sizeof bytes);
    for (size_t i = 0; i < sizeof bytes; ++i)
    {
        EXPECT_EQ(bytes[i], 0xFE) << "byte " << i;
    }
    // A zero-filled real key is neither marker and is cached like any other.
    GfxDoubleCache<Key, int*, GfxGenericHash, MemCmpEqualTo, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                   GfxDeviceMetalBase::DepthStencilKeyGenerator> cache;
    Key key;
    // The padding is zeroed along with the fields, which keeps it away from the 0xFE that both
    // markers hold there.
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.hasDepth = 1;
    int target = 0;
    EXPECT_EQ(cache.Get(key, [&target](const Key&) { return &target; }), &target);
    // This creator would give null, so getting &target back proves that the entry was found and
    // the creator's result was not used.
    EXPECT_EQ(cache.Get(key, [](const Key&) { return static_cast<int*>(nullptr); }), &target);
}

TEST(MetalStateCaches, ALocklessLookupRacingAGrowthFindsItsEntryAndTheOldTableLivesAFrame)
{
    // Two frame ends release tables that earlier tests retired, so they cannot change the live
    // count while this test measures it.
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
    // Each key n maps to the address of targets[n], which gives every entry a distinct, checkable
    // identity. The array is declared outside the cache's scope and outlives it.
    int targets[64] = {};
    {
        GfxDoubleCache<MetalCacheTestKey, MetalCacheTestValue> cache;
        for (int i = 0; i < 16; ++i)
            cache.Get(MetalCacheTestKeyOf(i), [&targets, i](const MetalCacheTestKey&) { return MetalCacheTestValue(&targets[i]); });
        ASSERT_EQ(cache.GetBucketCount(), 32u);
        // The tables the filling replaced are gone after two frame ends.
        RunEndOfFrameCallbacks();
        RunEndOfFrameCallbacks();

        // A reader keeps looking the first 16 keys up while the 17th key
        // makes the table grow and seven more follow; it must find each
        // entry every time, in whichever table it loaded.
        std::atomic<bool> stop{false};
        std::atomic<int> misses{0}, lookups{0};
        std::thread reader([&] {
            for (int n = 0; !stop.load(); n = (n + 1) % 16)
            {
                // The creator returns a null value, so a lookup that misses its entry shows up as
                // a pointer other than &targets[n]. The reference points into cache memory, which
                // is why no frame end may run while this thread is active.
                MetalCacheTestValue& v = cache.Get(MetalCacheTestKeyOf(n), [](const MetalCacheTestKey&) { return MetalCacheTestValue(); });
                if (v.value != &targets[n])
                    ++misses;
                ++lookups;
            }
        });
        // Waiting for more than 100 lookups makes sure the reader is already in full swing when
        // the next insertion replaces the table.
        ASSERT_TRUE(MetalCacheTestEventually([&] { return lookups.load() > 100; }));
        const void* oldTable = cache.PeekTable();
        cache.Get(MetalCacheTestKeyOf(16), [&targets](const MetalCacheTestKey&) { return MetalCacheTestValue(&targets[16]); });
        EXPECT_NE(cache.PeekTable(), oldTable);
        EXPECT_EQ(cache.GetBucketCount(), 64u);
        // Tables, as their buckets, are graphics-device memory.
        if (!GetMemoryManager().IsMallocOnly())
        {
            EXPECT_EQ(GetMemoryManager().FindOwner(cache.PeekTable()), GetMemoryManager().GetAllocator(kMemGfxDevice));
        }
        for (int i = 17; i < 24; ++i)
            cache.Get(MetalCacheTestKeyOf(i), [&targets, i](const MetalCacheTestKey&) { return MetalCacheTestValue(&targets[i]); });
        EXPECT_EQ(cache.GetBucketCount(), 64u);
        // Another 100 lookups from this point on show that the reader also works with the larger
        // table before it is stopped.
        const int lookupsAtGrowth = lookups.load();
        ASSERT_TRUE(MetalCacheTestEventually([&] { return lookups.load() > lookupsAtGrowth + 100; }));
        stop.store(true);
        // The reader is joined before the frame ends below, because those free the retired table
        // it may still be reading.
        reader.join();
        EXPECT_EQ(misses.load(), 0);

        // The retired tables (the one before the growth holds at least the
        // 16 entries) are kept through this frame's end and freed at the
        // end of the next.
        const int afterGrowth = MetalCacheTestValue::Live().load();
        RunEndOfFrameCallbacks();
        EXPECT_EQ(MetalCacheTestValue::Live().load(), afterGrowth) << "freed too early";
        RunEndOfFrameCallbacks();
        EXPECT_GE(afterGrowth - MetalCacheTestValue::Live().load(), 16) << "the old table is gone";
        EXPECT_EQ(cache.Get(MetalCacheTestKeyOf(16), [](const MetalCacheTestKey&) { return MetalCacheTestValue(); }).value,
                  &targets[16]);
    }
    // The cache is gone by now; two more frame ends clear what it left waiting, so the next test
    // starts without it.
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
}

// The main thread holds the write lock while two readers and then a second writer queue up. On
// release the expected order is both readers together, then the writer. Each stage waits on the
// lock's state word, so the queue order does not depend on thread start times.
TEST(ReadWriteLock, ReadersArrivingDuringAWriteAreReleasedTogetherAheadOfTheNextWriter)
{
    ReadWriteLock lock;
    std::mutex orderMutex;
    std::vector<char> order;
    auto note = [&](char c) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(c);
    };
    std::atomic<int> readersInside{0}, maxTogether{0}, arrived{0};

    lock.WriteLock();
    auto reader = [&] {
        ReadWriteLock::AutoReadLock read(lock);
        const int inside = ++readersInside;
        int seen = maxTogether.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`, and the loop ends
        // once this thread's count is stored or another thread has stored one at least as large.
        while (inside > seen && !maxTogether.compare_exchange_weak(seen, inside))
        {
        }
        ++arrived;
        note('r');
        // Both readers hold the lock at once before either leaves.
        MetalCacheTestEventually([&] { return arrived.load() == 2; });
        --readersInside;
    };
    std::thread r1(reader), r2(reader);
    // The second writer may start only once both readers are registered as waiting; otherwise it
    // could queue first and the test would say nothing about who goes ahead.
    ASSERT_TRUE(MetalCacheTestEventually([&] { return ReadWriteLock::WaitingReaders(lock.GetState()) == 2; }));
    std::thread w2([&] {
        ReadWriteLock::AutoWriteLock write(lock);
        note('w');
    });
    // The count of 2 is the main thread, which holds the lock, plus w2, which is waiting for it.
    ASSERT_TRUE(MetalCacheTestEventually([&] { return ReadWriteLock::Writers(lock.GetState()) == 2; }));
    EXPECT_EQ(ReadWriteLock::ActiveReaders(lock.GetState()), 0u);
    {
        std::lock_guard<std::mutex> guard(orderMutex);
        EXPECT_TRUE(order.empty()) << "nobody ran while the first writer held the lock";
    }
    lock.WriteUnlock();
    r1.join();
    r2.join();
    w2.join();
    EXPECT_EQ(maxTogether.load(), 2) << "the two readers were admitted in one batch";
    EXPECT_EQ(order, (std::vector<char>{'r', 'r', 'w'}));
    // A state word of zero means that no reader, waiter or writer is left counted after all
    // threads have gone.
    EXPECT_EQ(lock.GetState(), 0u);
}
