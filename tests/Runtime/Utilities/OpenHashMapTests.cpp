/*
 * Tests open_hash_map in three ways: exact bucket counts and insertion budgets for small maps,
 * long random runs compared step by step with a standard container, and string hashes compared
 * with the xxhash library and its command-line tool. The budget is the number of unused buckets
 * that may still be filled before a rebuild; erasing does not raise it, but reusing a deleted
 * bucket does not lower it either. The random runs derive everything from one printed seed, so a
 * failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/open_hash_map.h"
#include "tests/support/TempDir.h"

namespace
{
typedef open_hash_map<int32_t, int32_t> IntMap;

// Supplies the ordering that std::map needs, so that it can act as the reference for string keys.
struct StringLess
{
    bool operator()(const core::string& a, const core::string& b) const { return a.compare(b) < 0; }
};

// Seed from ZERUZ_TEST_SEED when set, else fresh; printed so a failure replays.
uint32_t TestSeed()
{
    const char* env = std::getenv("ZERUZ_TEST_SEED");
    const uint32_t seed = env != nullptr ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u (replay with ZERUZ_TEST_SEED=%u)\n", seed, seed);
    return seed;
}

TEST(OpenHashMap, EmptyMapSharesOneReadOnlyTable)
{
    IntMap a, b;
    EXPECT_TRUE(a.is_shared_empty());
    EXPECT_EQ(a.bucket_count(), 1u);
    EXPECT_EQ(a.find(7), a.end());
    EXPECT_EQ(a.begin(), a.end());
    // Lookup and erase on the shared table must not write to it, since maps of different key and
    // value types all point to it.
    EXPECT_FALSE(a.erase(7));
    open_hash_map<int64_t, void*> c;
    EXPECT_EQ(c.find(-1), c.end());
    EXPECT_TRUE(a.is_shared_empty() && b.is_shared_empty() && c.is_shared_empty());

    a[1] = 10;
    EXPECT_FALSE(a.is_shared_empty());
    // Clearing drops the map's own table and goes back to the shared one, whose budget of 0 makes
    // the next insertion allocate.
    a.clear();
    EXPECT_TRUE(a.is_shared_empty());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.free_budget(), 0u);
    EXPECT_EQ(a.find(1), a.end());
}

TEST(OpenHashMap, GrowthAndFreeBudget)
{
    IntMap m(kMemDefault);
    m[0] = 1;
    EXPECT_EQ(m.bucket_count(), 64u);
    // Two thirds of 64 buckets, rounded down, is 42, and the first insertion has used one of them.
    EXPECT_EQ(m.free_budget(), 41u);
    for (int i = 1; i < 42; ++i)
        m[i] = i + 1;
    EXPECT_EQ(m.bucket_count(), 64u);
    EXPECT_EQ(m.free_budget(), 0u);
    // The 43rd key finds the budget used up with the live keys at the limit, so the table doubles.
    // Two thirds of 128 is 85, of which 43 are taken.
    m[42] = 43;
    EXPECT_EQ(m.bucket_count(), 128u);
    EXPECT_EQ(m.free_budget(), 85u - 43u);
    for (int i = 0; i <= 42; ++i)
    {
        auto it = m.find(i);
        ASSERT_NE(it, m.end());
        EXPECT_EQ(it->value(), i + 1);
        EXPECT_EQ(it->key(), i);
    }
    // Find-or-insert of a present key changes nothing.
    m[5] = 99;
    EXPECT_EQ(m.size(), 43u);
    EXPECT_EQ(m.find(5)->value(), 99);
    // Absent keys get a zero value.
    EXPECT_EQ(m[1000], 0);
}

TEST(OpenHashMap, ChurnRebuildsAtSameSizeAndReusesDeletedBuckets)
{
    IntMap m;
    for (int i = 0; i < 4; ++i)
        m[i] = i;
    const uint32_t budgetBefore = m.free_budget();
    // The bucket is marked as deleted rather than empty, because probe paths of other keys may run
    // through it.
    m.erase(2);
    EXPECT_EQ(m.free_budget(), budgetBefore); // erase gives nothing back
    EXPECT_EQ(m.find(2), m.end());
    m[2] = 20; // its own deleted bucket is first on its probe path
    EXPECT_EQ(m.free_budget(), budgetBefore);
    EXPECT_EQ(m.size(), 4u);

    // Many insertions and erasures with few live keys: the budget runs out and
    // the table is rebuilt at the same bucket count.
    int next = 100;
    for (int round = 0; round < 500; ++round)
    {
        // Four insertions out of 42 leave a budget of 38 for the 500 rounds. At most five keys are
        // live at a time, so a rebuild has no reason to grow the table.
        m[next] = next;
        m.erase(next);
        ++next;
        EXPECT_EQ(m.bucket_count(), 64u);
    }
    EXPECT_EQ(m.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.find(i)->value(), i == 2 ? 20 : i);
}

// Applies the same random operations to the map and to a reference container: out of ten, five
// write, three erase and two look up. The size is compared after each step, so a divergence is
// reported near the step that caused it. The function returns void because the ASSERT macros leave
// it with a plain return.
template<class Map, class Oracle, class MakeKey>
void RunAgainstOracle(uint32_t seed, MakeKey makeKey, int keyRange, int steps)
{
    std::mt19937 rng(seed);
    Map map(kMemDefault);
    Oracle oracle;
    for (int step = 0; step < steps; ++step)
    {
        const auto key = makeKey(static_cast<int>(rng() % static_cast<uint32_t>(keyRange)));
        const uint32_t op = rng() % 10;
        if (op < 5)
        {
            const int value = static_cast<int>(rng());
            map[key] = value;
            oracle[key] = value;
        }
        else if (op < 8)
        {
            auto it = map.find(key);
            // The map is searched before the reference erases, so both answers describe the same
            // state. The erase then goes through the iterator, whereas other tests erase by key.
            const bool present = oracle.erase(key) != 0;
            ASSERT_EQ(it != map.end(), present) << "step " << step;
            if (present)
                map.erase(it);
        }
        else
        {
            auto it = map.find(key);
            auto o = oracle.find(key);
            ASSERT_EQ(it != map.end(), o != oracle.end()) << "step " << step;
            if (o != oracle.end())
            {
                ASSERT_EQ(it->value(), o->second) << "step " << step;
            }
        }
        ASSERT_EQ(map.size(), oracle.size()) << "step " << step;
        // In 20000 steps there are 21 multiples of 997, counting step 0, and about one in eight of
        // them clears both containers. The second random number is drawn only on those steps,
        // which keeps the sequence repeatable for a given seed.
        if (step % 997 == 0 && rng() % 8 == 0)
        {
            map.clear();
            oracle.clear();
        }
    }
    // Iteration visits every element exactly once.
    size_t visited = 0;
    for (auto& bucket : map)
    {
        auto o = oracle.find(bucket.key());
        ASSERT_NE(o, oracle.end());
        EXPECT_EQ(bucket.value(), o->second);
        ++visited;
    }
    EXPECT_EQ(visited, oracle.size());
    // At least a third of the buckets stay empty.
    EXPECT_LE(3 * map.size(), 2 * static_cast<size_t>(map.bucket_count()));
}

TEST(OpenHashMap, RandomisedAgainstStdUnorderedMap)
{
    const uint32_t seed = TestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    struct Range
    {
        int keys;
        int steps;
    };
    // With 50 keys most operations hit a key used before, which stresses erasing and reuse; with
    // 3000 keys the table also has to grow.
    for (Range r : {Range{50, 20000}, Range{3000, 40000}})
    {
        SCOPED_TRACE(testing::Message() << "key range " << r.keys);
        // Multiplying and shifting spreads the keys out and makes the first one negative: 0
        // becomes -1000.
        RunAgainstOracle<open_hash_map<int32_t, int>, std::unordered_map<int32_t, int>>(seed, [](int k) { return static_cast<int32_t>(k * 7919 - 1000); }, r.keys, r.steps);
        // The shift by 33 leaves the low 32 bits zero, so the keys differ only in the upper half
        // and the hash has to take that half into account.
        RunAgainstOracle<open_hash_map<uint64_t, int>, std::unordered_map<uint64_t, int>>(seed + 1, [](int k) { return static_cast<uint64_t>(k) << 33; }, r.keys, r.steps);
        // Every third key gets a long suffix, mixing short and long strings in one table.
        RunAgainstOracle<open_hash_map<core::string, int>, std::map<core::string, int, StringLess>>(
            seed + 2, [](int k) { return core::string(("key/" + std::to_string(k) + (k % 3 == 0 ? "-long-enough-for-the-heap" : "")).c_str()); }, r.keys, r.steps / 4);
    }
}

TEST(OpenHashMap, StringKeysAreCopiedUnderTheMapLabel)
{
    open_hash_map<core::string, int> m(kMemDefault);
    {
        // This key carries another label and dies at the end of the block, so the map must hold
        // its own copy of the text, made under its own label.
        core::string key("a key longer than the inline buffer", kMemString);
        m[key] = 3;
    }
    auto it = m.find(core::string("a key longer than the inline buffer"));
    ASSERT_NE(it, m.end());
    EXPECT_EQ(it->value(), 3);
    EXPECT_EQ(it->key().get_memory_label(), kMemDefault);
    // Same length, with only the last letter in a different case, so the comparison has to reach
    // the final character.
    EXPECT_EQ(m.find(core::string("a key longer than the inline buffeR")), m.end());
    EXPECT_EQ(m.find(core::string("")), m.end());
    m[core::string("")] = 4;
    EXPECT_EQ(m.find(core::string(""))->value(), 4);
}

TEST(OpenHashMap, OwningValuesSurviveRebuildsEraseAndClear)
{
    // Heap-backed values must be moved, not copied bitwise and freed twice.
    open_hash_map<int32_t, core::string> m(kMemDefault);
    auto text = [](int i) { return core::string(("value number " + std::to_string(i) + " on the heap").c_str()); };
    for (int i = 0; i < 300; ++i)
        m[i] = text(i);
    for (int i = 0; i < 300; i += 3)
        m.erase(i);
    for (int i = 300; i < 400; ++i)
        m[i] = text(i);
    // 300 were inserted, the 100 multiples of three erased, and 100 new ones added.
    EXPECT_EQ(m.size(), 300u);
    for (int i = 0; i < 400; ++i)
    {
        auto it = m.find(i);
        if (i < 300 && i % 3 == 0)
        {
            EXPECT_EQ(it, m.end()) << i;
            continue;
        }
        ASSERT_NE(it, m.end()) << i;
        EXPECT_EQ(it->value(), text(i));
    }
    // The cast selects the move constructor, which takes the table and leaves m on the shared
    // empty one.
    open_hash_map<int32_t, core::string> moved(static_cast<open_hash_map<int32_t, core::string>&&>(m));
    EXPECT_TRUE(m.is_shared_empty());
    EXPECT_EQ(moved.size(), 300u);
    moved.clear();
    EXPECT_EQ(moved.begin(), moved.end());
    moved[5] = text(5);
    EXPECT_EQ(moved.find(5)->value(), text(5));
}

TEST(OpenHashMap, StringHashIsSeededXXH32)
{
    zeruz_test::TempDir dir;
    // The last input is built with an explicit length of 10, so the zero byte in its middle and
    // the text after it belong to the key. A hash that stopped at the zero would differ.
    const std::string inputs[] = {"", "a", "abc", "The engine string hash", std::string(1000, 'x') + "tail", std::string("nul\0inside", 10)};
    int index = 0;
    for (const std::string& input : inputs)
    {
        SCOPED_TRACE(testing::Message() << "input " << index);
        // The library against the independent command-line tool (seed 0).
        const std::string path = dir.Write("in" + std::to_string(index++), input);
        const std::string command = "xxhsum -H32 '" + path + "'";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[512] = {};
        ASSERT_NE(fgets(line, sizeof(line), p), nullptr);
        // A non-zero status means that the tool failed, in which case the line read above is no
        // digest.
        ASSERT_EQ(pclose(p), 0);
        // The tool prints the digest in hexadecimal at the start of the line, and strtoul stops at
        // the blank before the file name.
        EXPECT_EQ(std::strtoul(line, nullptr, 16), XXH32(input.data(), input.size(), 0));

        // The map's hash is XXH32 with its fixed seed, over the characters only.
        const uint32_t expected = XXH32(input.data(), input.size(), 0x8F37154Bu);
        // The free function and the map's hash functor must give the same value, so both are
        // compared with the library.
        EXPECT_EQ(ComputeStringHash32(input.data(), input.size()), expected);
        core::string key(input.data(), input.size());
        EXPECT_EQ(open_hash_map_hash<core::string>()(key), expected);
    }
}
}
