/*
 * Checks the linked list of static initializer records and the lazily created statics that hang on
 * it. Numbered records write each call into one shared vector, so an expected run is stated as a
 * list of strings, and a guard object empties that vector at the start and unlinks the records at
 * the end. The list belongs to the whole process, so the lazy holders at namespace scope meet the
 * same passes as the numbered records. For that reason the tests that create instances run a
 * clean-up pass first, and constructions are counted from a baseline, not from zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Runtime/Misc/StaticInitializer.h"
#include "tests/support/DeathTest.h"

namespace
{
// Records of these tests; an array, so addresses ascend with the index.
StaticInitializer g_Records[6];
std::vector<std::string> g_Calls;

// Pointer subtraction turns the user data back into an index; this holds only because Register
// passes the address of an element of g_Records.
int IndexOf(void* userData)
{
    return static_cast<int>(static_cast<StaticInitializer*>(userData) - g_Records);
}
void RecordInit(void* userData) { g_Calls.push_back("init" + std::to_string(IndexOf(userData))); }
void RecordCleanup(void* userData) { g_Calls.push_back("cleanup" + std::to_string(IndexOf(userData))); }

// The record is its own user data, which is how a callback knows whose turn it is. A false flag
// registers a null function, so that phase leaves no entry in g_Calls.
void Register(int index, int order, bool withInit = true, bool withCleanup = true)
{
    RegisterStaticInitializer(&g_Records[index], withInit ? &RecordInit : nullptr, withCleanup ? &RecordCleanup : nullptr,
        order, &g_Records[index]);
}

// Unlinks every record of these tests, whatever a failed test left behind.
struct ListGuard
{
    ListGuard() { g_Calls.clear(); }
    ~ListGuard()
    {
        // Also reaches records a test never registered or has unlinked itself, so unregistering
        // has to tolerate a record that is not in the list.
        for (StaticInitializer& r : g_Records)
            UnregisterStaticInitializer(&r);
    }
};

bool InList(const StaticInitializer* record)
{
    for (StaticInitializer* r = GetStaticInitializerListHead(); r != nullptr; r = r->next)
    {
        if (r == record)
            return true;
    }
    return false;
}
}

TEST(StaticInitializer, OrderTiesByAddressAndReverseCleanup)
{
    ListGuard guard;
    // Registered out of order: execution follows the order values, then the
    // addresses, never the registration order.
    Register(3, 0);
    Register(1, 0);
    // The lowest order runs first, but with no init function it logs nothing: inits has five
    // entries for six records, while "cleanup4" still comes last.
    Register(4, -1000000, false, true);
    Register(0, 5);
    Register(2, 0);
    Register(5, -1);
    ExecuteStaticInitializers();
    // Orders sort as -1 (record 5), 0 (records 1, 2 and 3 by ascending address), then 5 (record
    // 0).
    const std::vector<std::string> inits = {"init5", "init1", "init2", "init3", "init0"};
    EXPECT_EQ(inits, g_Calls);
    // A record counts as initialized once the pass has handled it, even with no init function to
    // call.
    EXPECT_TRUE(g_Records[4].initialized);

    g_Calls.clear();
    ExecuteStaticCleanups();
    const std::vector<std::string> cleanups = {"cleanup0", "cleanup3", "cleanup2", "cleanup1", "cleanup5", "cleanup4"};
    EXPECT_EQ(cleanups, g_Calls);
    for (const StaticInitializer& r : g_Records)
        EXPECT_FALSE(r.initialized);
}

TEST(StaticInitializer, RunsOnceAndPicksUpLateRecords)
{
    ListGuard guard;
    Register(0, 0);
    Register(1, 0, true, false);
    ExecuteStaticInitializers();
    // Order -5 sorts before the two records that have already run, yet "init2" is logged last: the
    // second pass runs just the records not yet initialized.
    Register(2, -5);
    ExecuteStaticInitializers();
    EXPECT_EQ((std::vector<std::string>{"init0", "init1", "init2"}), g_Calls);

    // A record with only an init function is not initialized after clean-up
    // and runs again on the next pass.
    ExecuteStaticCleanups();
    EXPECT_FALSE(g_Records[1].initialized);
    g_Calls.clear();
    ExecuteStaticInitializers();
    // After the clean-up all three are due again, so this time the order values decide: -5 first,
    // then the two zeros by address.
    EXPECT_EQ((std::vector<std::string>{"init2", "init0", "init1"}), g_Calls);
    ExecuteStaticCleanups();
}

TEST(StaticInitializer, UnlinkMovesTheHead)
{
    ListGuard guard;
    // The list may already hold records from elsewhere, such as a lazy holder's, so the end state
    // is compared with this head and not with null.
    StaticInitializer* const before = GetStaticInitializerListHead();
    Register(0, 0);
    Register(1, 0);
    Register(2, 0);
    // Registration links at the head: the last one registered comes first, next leads to older
    // records and previous to newer ones.
    EXPECT_EQ(&g_Records[2], GetStaticInitializerListHead());
    EXPECT_EQ(&g_Records[1], g_Records[2].next);
    EXPECT_EQ(&g_Records[2], g_Records[1].previous);

    UnregisterStaticInitializer(&g_Records[1]);  // middle
    EXPECT_EQ(&g_Records[0], g_Records[2].next);
    EXPECT_EQ(&g_Records[2], g_Records[0].previous);
    UnregisterStaticInitializer(&g_Records[1]);  // twice: ignored
    UnregisterStaticInitializer(&g_Records[2]);  // head
    EXPECT_EQ(&g_Records[0], GetStaticInitializerListHead());
    EXPECT_EQ(nullptr, g_Records[0].previous);
    UnregisterStaticInitializer(&g_Records[0]);
    EXPECT_EQ(before, GetStaticInitializerListHead());
    EXPECT_FALSE(InList(&g_Records[0]));

    // An unlinked record does not run.
    ExecuteStaticInitializers();
    EXPECT_TRUE(g_Calls.empty());
}

TEST(StaticInitializer, UnlinkRunsAtExit)
{
    // Static, so that the lambda can name it without a capture; std::atexit takes a plain function
    // pointer, which a capturing lambda does not convert to.
    static StaticInitializer record;
    ZERUZ_EXPECT_EXIT(
        {
            // Handlers run in reverse: the unlink first, then the check.
            std::atexit([] { _exit(InList(&record) ? 3 : 7); });
            RegisterStaticInitializer(&record, nullptr, nullptr, 0, nullptr);
            UnregisterStaticInitializerAtExit(&record);
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

namespace
{
std::atomic<int> g_Constructed{0};
std::atomic<int> g_Destroyed{0};

struct Counted
{
    Counted() : value(42) { g_Constructed.fetch_add(1); }
    ~Counted() { g_Destroyed.fetch_add(1); }
    int value;
};

// The long area name and the null object name are input for the name test further down.
LazyStatic<Counted> s_Counted(kMemDefault, "An area name that is longer than thirty-one", nullptr);
}

TEST(LazyStaticObject, CreatedOnceAcrossThreadsAndDestroyedAtCleanup)
{
    // Another test of this process may have run the holder's record already.
    ExecuteStaticCleanups();
    ASSERT_FALSE(s_Counted.IsCreated());
    const int before = g_Constructed.load();
    constexpr int kThreads = 8;
    // One slot per thread, sized before the threads start, so the writes need no lock.
    std::vector<Counted*> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Threads spin until all have been started, which makes their first Get calls overlap
            // as far as possible.
            while (!go.load())
                std::this_thread::yield();
            seen[i] = s_Counted.Get();
        });
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(before + 1, g_Constructed.load());
    for (Counted* c : seen)
    {
        EXPECT_EQ(seen[0], c);
        EXPECT_EQ(42, c->value);
    }
    // An int member alone would not ask for 16-byte alignment; the holder's allocation provides
    // it.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(seen[0]) % 16);

    // The holder's record destroys the instance; the next use creates it anew.
    LazyStaticObject& holder = s_Counted.GetHolder();
    EXPECT_EQ(0, holder.record.order);
    EXPECT_EQ(&holder, holder.record.userData);
    EXPECT_TRUE(InList(&holder.record));
    // Get has already created the instance, so this pass must not construct a second one.
    ExecuteStaticInitializers();
    EXPECT_EQ(before + 1, g_Constructed.load());
    const int destroyedBefore = g_Destroyed.load();
    ExecuteStaticCleanups();
    EXPECT_EQ(destroyedBefore + 1, g_Destroyed.load());
    EXPECT_FALSE(s_Counted.IsCreated());
    // Here the pass itself creates the instance, with no call to Get: before + 2 is the second
    // construction of this test.
    ExecuteStaticInitializers();
    EXPECT_TRUE(s_Counted.IsCreated());
    EXPECT_EQ(before + 2, g_Constructed.load());
    EXPECT_EQ(0u, holder.lock.load());
}

TEST(LazyStaticObject, NamesAreCutAndNullIsEmpty)
{
    LazyStaticObject& holder = s_Counted.GetHolder();
    EXPECT_EQ(std::string("An area name that is longer th"), std::string(holder.areaName).substr(0, 30));
    // Names hold at most 31 characters.
    EXPECT_EQ(31u, std::string(holder.areaName).size());
    EXPECT_STREQ("", holder.objectName);

    LazyStaticObject other{};
    struct Case { const char* in; std::string out; };
    // The last two inputs have 31 and 32 characters, one on each side of the limit: the first is
    // kept whole, the second loses its final "!".
    const Case cases[] = {
        {nullptr, ""}, {"", ""}, {"short", "short"},
        {"exactly-thirty-one-characters!!", "exactly-thirty-one-characters!!"},
        {"thirty-two-characters-long-name!", "thirty-two-characters-long-name"},
    };
    for (const Case& c : cases)
    {
        LazyStaticObject::SetNames(&other, c.in, c.in);
        EXPECT_EQ(c.out, other.areaName);
        EXPECT_EQ(c.out, other.objectName);
    }
}

namespace
{
bool g_ConstructorThrows = false;

struct SometimesThrows
{
    SometimesThrows()
    {
        if (g_ConstructorThrows)
            throw 1;
    }
    int value = 9;
};

LazyStatic<SometimesThrows> s_SometimesThrows(kMemDefault);
}

TEST(LazyStaticObject, ThrowingConstructorLeavesHolderUsable)
{
    ExecuteStaticCleanups();
    ASSERT_FALSE(s_SometimesThrows.IsCreated());
    g_ConstructorThrows = true;
    // The exception must reach the caller of Get, and the holder must then read as not created
    // with its lock back at 0.
    EXPECT_THROW(s_SometimesThrows.Get(), int);
    g_ConstructorThrows = false;
    EXPECT_FALSE(s_SometimesThrows.IsCreated());
    EXPECT_EQ(0u, s_SometimesThrows.GetHolder().lock.load());
    // With the flag off, access through the arrow creates the object after all; 9 shows that
    // construction ran to its end.
    EXPECT_EQ(9, s_SometimesThrows->value);
    ExecuteStaticCleanups();
}
