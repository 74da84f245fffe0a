/*
 * Tests small runtime services, several of which keep state for the whole process: the set of
 * messages already logged, the list of block pools, the instance-ID map and its loader. Tests that
 * touch such state set it up first or measure against its current size, since other tests may have
 * run before them. The rest cover buffers, reference counts, allocator labels and UTF-16 text,
 * mainly who owns memory and what survives a copy or a resize.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Utilities/GrowableBuffer.h"
#include "Runtime/Utilities/InstanceIDMap.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/stl_allocator.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
TEST(LogMessageOnce, OncePerMessageModeAndInstance)
{
    ExecuteStaticInitializers();
    ClearLogMessageOnceCache();
    LogCapture log;
    struct Call
    {
        const char* message;
        int mode;
        int instanceID;
        bool logs;
    };
    // Message, mode and instance together form the key, so changing one of them logs again while
    // an exact repeat stays silent. Instance 6 is new in the third row, yet its repeat further
    // down is dropped.
    const Call calls[] = {
        {"missing component", kError, 5, true},
        {"missing component", kError, 5, false},
        {"missing component", kError, 6, true},
        {"missing component", kScriptingWarning, 5, true},
        {"missing componen", kError, 5, true},  // a prefix is a different message
        {"missing components", kError, 5, true},
        {"missing component", kError, 6, false},
        {"", kLog, 0, true},
        {"", kLog, 0, false},
    };
    size_t expected = 0;
    for (const Call& c : calls)
    {
        SCOPED_TRACE(testing::Message() << c.message << "/" << c.mode << "/" << c.instanceID);
        LogMessageOnce(c.message, c.mode, c.instanceID);
        expected += c.logs ? 1 : 0;
        ASSERT_EQ(log.Entries().size(), expected);
        if (c.logs)
        {
            EXPECT_EQ(log.Entries().back().message, c.message);
            EXPECT_EQ(log.Entries().back().mode, c.mode);
            EXPECT_EQ(log.Entries().back().instanceID, c.instanceID);
        }
    }
    ClearLogMessageOnceCache();
    LogMessageOnce("missing component", kError, 5);
    EXPECT_EQ(log.Entries().size(), expected + 1);

    // Without the set (before its initialiser, after clean-up) every call logs.
    ExecuteStaticCleanups();
    // Both calls made without the set log, which brings the total to expected + 3. Once the set is
    // back, the first call logs and the second is dropped, giving expected + 4.
    LogMessageOnce("early", kLog, 1);
    LogMessageOnce("early", kLog, 1);
    EXPECT_EQ(log.Entries().size(), expected + 3);
    ExecuteStaticInitializers();
    LogMessageOnce("early", kLog, 1);
    LogMessageOnce("early", kLog, 1);
    EXPECT_EQ(log.Entries().size(), expected + 4);
}

TEST(GrowableBuffer, GrowthModesAndCopies)
{
    struct Case
    {
        uint64_t capacity, increment;
        int mode;
        uint64_t from, to;
        uint64_t expected;
    };
    // Growth adds the larger of the increment and the span from "from" to "to". A span of 300
    // beats an increment of 16, so 256 + 300 = 556, and mode 1 doubles that sum to 1112. For 400
    // to 100 the unsigned difference would wrap to a huge value, so it has to count as 0, leaving
    // 256 + 16 = 272.
    const Case cases[] = {
        {256, 8192, 0, 0, 10, 8448},
        {256, 8192, 1, 0, 10, 16896},
        {256, 16, 0, 100, 400, 556},
        {256, 16, 1, 100, 400, 1112},
        {256, 16, 0, 400, 100, 272}, // a backwards range asks for nothing
        {0, 64, 0, 0, 0, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << "+" << c.increment << " mode " << c.mode);
        GrowableBuffer b(kMemDefault, c.capacity, c.increment, c.mode);
        EXPECT_EQ(b.GetCapacity(), c.capacity);
        if (c.capacity != 0)
        {
            // A pattern written before Grow shows whether the old bytes reach the new storage;
            // with capacity 0 there is nothing to fill.
            std::memset(b.GetData(), 0x5A, static_cast<size_t>(c.capacity));
            b.SetSize(c.capacity);
        }
        b.Grow(c.from, c.to);
        EXPECT_EQ(b.GetCapacity(), c.expected);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 64, 0u);
        const unsigned char* bytes = static_cast<const unsigned char*>(b.GetData());
        for (uint64_t i = 0; i < c.capacity; ++i)
            ASSERT_EQ(bytes[i], 0x5A) << i;
        std::memset(b.GetData(), 0x11, static_cast<size_t>(c.expected)); // all of it is usable

        GrowableBuffer copy(b);
        EXPECT_EQ(copy.GetCapacity(), b.GetCapacity());
        EXPECT_EQ(copy.GetSize(), b.GetSize());
        EXPECT_NE(copy.GetData(), b.GetData());
        if (b.GetSize() != 0)
        {
            EXPECT_EQ(std::memcmp(copy.GetData(), b.GetData(), static_cast<size_t>(b.GetSize())), 0);
        }
    }
}

int g_Destroyed = 0;
struct CountedBlock : WeakPtrSharedData
{
    explicit CountedBlock(MemLabelId label) : WeakPtrSharedData(label) {}
    ~CountedBlock() override { ++g_Destroyed; }
};

TEST(WeakPtrSharedData, LastReleaseDeletesUnderItsLabel)
{
    g_Destroyed = 0;
    // A new block starts with one reference, held by its creator. The pointer has the base type,
    // so the last Release relies on the virtual destructor to reach CountedBlock.
    WeakPtrSharedData* block = ZERUZ_NEW(CountedBlock, kMemAudio, kMemAudio);
    EXPECT_EQ(block->GetRefCount(), 1);
    EXPECT_EQ(block->GetMemoryLabel(), kMemAudio);
    block->AddRef();
    block->Release();
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(block->GetRefCount(), 1);
    block->Release(); // through the base: the derived destructor runs
    EXPECT_EQ(g_Destroyed, 1);
}

int g_Touches = 0;

// Owners on several threads take and drop references; the block is destroyed
// exactly once, by whichever release is last, after every owner is done.
struct SharedCounter : WeakPtrSharedData
{
    explicit SharedCounter(MemLabelId label) : WeakPtrSharedData(label) {}
    ~SharedCounter() override
    {
        g_Touches = touches;
        ++g_Destroyed;
    }
    int touches = 0; // written by every owner before its release, read by the destructor
};

TEST(WeakPtrSharedData, ReleasesFromSeveralThreads)
{
    g_Destroyed = 0;
    SharedCounter* block = ZERUZ_NEW(SharedCounter, kMemAudio, kMemAudio);
    std::atomic<int> ready{0};
    std::vector<std::thread> owners;
    for (int t = 0; t < 4; ++t)
    {
        // The reference is taken here, before the thread exists. Taken inside the thread, it could
        // come after the creator's release below had already destroyed the block.
        block->AddRef();
        owners.emplace_back([block, &ready, t] {
            ready.fetch_add(1);
            // Waits until all four threads are running, so that their reference changes can
            // overlap instead of one thread finishing before the next begins.
            while (ready.load() < 4)
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i)
            {
                block->AddRef();
                block->Release();
            }
            // A static local is shared by all four threads. The mutex guards the addition only;
            // the destructor reads touches without it, so Release has to make each owner's write
            // visible to the thread that destroys the block.
            static std::mutex m;
            {
                std::lock_guard<std::mutex> lock(m);
                block->touches += t + 1;
            }
            block->Release();
        });
    }
    // This may or may not be the last of the five references to go, so the results are read only
    // after the joins.
    block->Release(); // the creator's reference
    for (std::thread& t : owners)
        t.join();
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(g_Touches, 1 + 2 + 3 + 4);
}

TEST(StlAllocator, CarriesItsLabelAndRefusesHugeCounts)
{
    std::vector<int, stl_allocator<int>> v{stl_allocator<int>(kMemAnimation)};
    for (int i = 0; i < 100; ++i)
        v.push_back(i);
    EXPECT_EQ(v.get_allocator().label(), kMemAnimation);
    EXPECT_EQ(v[99], 99);
    stl_allocator<double> rebound(v.get_allocator());
    EXPECT_EQ(rebound.label(), kMemAnimation);
    // The cast comes before the addition, which would overflow in a 32-bit int. A count of
    // 2147483648 is past the limit and must throw, not return memory.
    EXPECT_THROW(rebound.allocate(static_cast<size_t>(INT32_MAX) + 1), std::length_error);
}

TEST(BlockPool, ProcessWideList)
{
    ExecuteStaticInitializers();
    BlockPool a(kMemPoolAlloc, "a", 16, 4096, 16);
    BlockPool b(kMemPoolAlloc, "b", 32, 4096, 16);
    // The list may already hold pools, so positions are counted from its current size. Pools
    // appear in order of registration, and the index just past the end gives null.
    const size_t before = GetRegisteredBlockPoolCount();
    RegisterBlockPool(&a);
    RegisterBlockPool(&b);
    ASSERT_EQ(GetRegisteredBlockPoolCount(), before + 2);
    EXPECT_EQ(GetRegisteredBlockPool(before), &a);
    EXPECT_EQ(GetRegisteredBlockPool(before + 1), &b);
    EXPECT_EQ(GetRegisteredBlockPool(before + 2), nullptr);
}

// A made-up address that the tests only compare and do not read through; the same goes for a in
// the test below.
Object* g_Loaded = reinterpret_cast<Object*>(uintptr_t{0x5000});
std::vector<int32_t> g_LoadRequests;
Object* FakeLoad(int32_t id)
{
    g_LoadRequests.push_back(id);
    return g_Loaded;
}

TEST(InstanceIDMap, Dereference)
{
    Object* const a = reinterpret_cast<Object*>(uintptr_t{0x1000});
    g_LoadRequests.clear();
    SetLoadObjectForInstanceIDFunction(&FakeLoad);

    // Before the object system made the map, positive ids go to the loader.
    SetInstanceIDToObjectMap(nullptr);
    EXPECT_EQ(DereferenceInstanceID(7), g_Loaded);
    EXPECT_EQ(DereferenceInstanceID(0), nullptr);

    InstanceIDToObjectMap map(kMemBaseObject);
    map[7] = a;
    map[8] = nullptr;
    SetInstanceIDToObjectMap(&map);
    struct Case
    {
        int32_t id;
        Object* expected;
        bool loads;
    };
    const Case cases[] = {
        {0, nullptr, false},
        {7, a, false},
        {8, g_Loaded, true},   // present but null: loaded
        {9, g_Loaded, true},   // absent: loaded
        {-3, nullptr, false},  // non-positive ids are never loaded
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        g_LoadRequests.clear();
        EXPECT_EQ(DereferenceInstanceID(c.id), c.expected);
        EXPECT_EQ(g_LoadRequests.size(), c.loads ? 1u : 0u);
    }
    EXPECT_EQ(HashMapIntPtrFind(map, 7)->value(), a);
    EXPECT_EQ(HashMapIntPtrFind(map, 70), map.end());
    // The map is a local, so the global pointer to it has to be dropped before the test returns;
    // the loader is reset as well.
    SetInstanceIDToObjectMap(nullptr);
    SetLoadObjectForInstanceIDFunction(nullptr);
}
}

#include "Runtime/Utilities/Utf16Text.h"

namespace
{
std::vector<uint16_t> Units(const Utf16Text& t)
{
    // A text without units can have a null pointer, so null is turned into an empty vector and
    // both compare alike.
    return t.GetText() == nullptr ? std::vector<uint16_t>{} : std::vector<uint16_t>(t.GetText(), t.GetText() + t.GetLength());
}

TEST(Utf16Text, ConversionCopyAndBorrow)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::vector<uint16_t> units;
        bool owns;
    };
    // E2 82 AC decodes to 0x2000 + 0x80 + 0x2C = 0x20AC. A character above U+FFFF becomes a single
    // FFFD, not a surrogate pair, and decoding goes on after it. A cut-off sequence ends the text
    // but keeps the units before it, while an overlong form empties the whole result, including
    // the valid letter in front. Text that decodes to nothing still owns its buffer; only empty
    // input owns none.
    const Case cases[] = {
        {"empty", "", {}, false},
        {"ascii", "Ab", {0x41, 0x62}, true},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0x00E9, 0x20AC}, true},
        {"above U+FFFF", "\xF0\x9F\x98\x80!", {0xFFFD, 0x21}, true},
        {"truncated sequence", "a\xE2\x82", {0x61}, true},
        {"overlong", "a\xC0\x80", {}, true},
        {"stray continuation", "\x80", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Utf16Text t(kMemString);
        t.Assign(c.utf8.data(), c.utf8.size());
        EXPECT_EQ(Units(t), c.units);
        EXPECT_EQ(t.OwnsText(), c.owns);
        if (c.utf8.empty())
        {
            EXPECT_EQ(t.GetText(), nullptr);
        }

        Utf16Text copy(t, kMemDefault);
        EXPECT_EQ(Units(copy), c.units);
        // Ownership follows the units, not the source: a text that owns a buffer of zero units
        // gives a copy that owns nothing.
        EXPECT_EQ(copy.OwnsText(), !c.units.empty());
        if (!c.units.empty())
        {
            EXPECT_NE(copy.GetText(), t.GetText());
        }
        Utf16Text assigned("replaced", kMemString);
        assigned = t;
        EXPECT_EQ(Units(assigned), c.units);
        // Self-assignment through an alias must keep the units; freeing the old text before
        // copying would lose them.
        Utf16Text& same = assigned;
        assigned = same;
        EXPECT_EQ(Units(assigned), c.units);
    }

    Utf16Text fromCString("xyz", kMemString);
    EXPECT_EQ(Units(fromCString), (std::vector<uint16_t>{'x', 'y', 'z'}));

    // A managed string: length at byte 16, characters from byte 20.
    alignas(8) unsigned char managed[32] = {};
    const int32_t length = 3;
    const uint16_t chars[3] = {'h', 0x00E9, 'y'};
    std::memcpy(managed + kManagedStringLengthOffset, &length, sizeof(length));
    std::memcpy(managed + kManagedStringCharsOffset, chars, sizeof(chars));
    fromCString.BorrowManagedString(managed); // frees the owned text first
    EXPECT_FALSE(fromCString.OwnsText());
    // Borrowing points into the managed object without copying, so the text is usable only while
    // that memory lives. The copy made below owns its units and does not depend on it.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(fromCString.GetText()), managed + kManagedStringCharsOffset);
    EXPECT_EQ(Units(fromCString), (std::vector<uint16_t>{'h', 0x00E9, 'y'}));
    Utf16Text ownedCopy(fromCString);
    EXPECT_TRUE(ownedCopy.OwnsText());
    EXPECT_EQ(Units(ownedCopy), Units(fromCString));

    // A negative length counts as no text, the same as a null string, and nothing from the earlier
    // borrow may remain.
    const int32_t negative = -5;
    std::memcpy(managed + kManagedStringLengthOffset, &negative, sizeof(negative));
    for (const void* m : {static_cast<const void*>(nullptr), static_cast<const void*>(managed)})
    {
        fromCString.BorrowManagedString(m);
        EXPECT_EQ(fromCString.GetText(), nullptr);
        EXPECT_EQ(fromCString.GetLength(), 0);
        EXPECT_FALSE(fromCString.OwnsText());
    }
    // The borrowed characters are never freed (they are on the stack here).
}
}
