/*
 * Checks the keys, storage and lookups of the particle collision cache. A key comes from a grid
 * cell and a dominant direction, so nearby particles moving alike share one entry. The tests go
 * from key building to stores and lookups, and end with growth to thousands of entries. Lookups go
 * through one helper with a fixed cell size, which must match the size used by the stores or the
 * keys would differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/ParticleSystem/ParticleCollisionCache.h"
#include "Runtime/Utilities/CityHash.h"

namespace
{
const float kCell = 0.5f;

// The indices start at -1 so that a miss which leaves the outputs untouched can be told from a
// stored 0.
struct Result
{
    Vector3f first, second;
    int32_t a = -1, b = -1;
};

bool Find(const ParticleCollisionCache& cache, const Vector3f& p, const Vector3f& d, Result& r)
{
    return cache.Lookup(p, d, r.first, r.second, r.a, r.b, kCell);
}
}

TEST(ParticleCollisionCache, LookupOnAnEmptyCacheAnswersFalseWithoutAllocating)
{
    ParticleCollisionCache cache;
    Result r;
    EXPECT_FALSE(Find(cache, Vector3f(1, 2, 3), Vector3f(0, -1, 0), r));
    // A miss must not cost an allocation: the map still has to be in its shared empty state after
    // the lookup.
    EXPECT_TRUE(cache.GetMap().is_shared_empty());
    EXPECT_EQ(r.a, -1);
}

TEST(ParticleCollisionCache, SameCellAndDominantDirectionShareOneEntryTheSecondStoreWins)
{
    ParticleCollisionCache cache;
    EXPECT_TRUE(cache.Store(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(0, -1, 0.2f), Vector3f(1, 1, 1), Vector3f(2, 2, 2), 7, 8, kCell));
    // Cells are 0.5 wide and 2 tall, so y 0.2 and y 1.9 both fall in cell 0, and -3 outweighs 0.5
    // in the direction. The key equals the first one and the values are replaced.
    EXPECT_TRUE(cache.Store(Vector3f(0.4f, 1.9f, 0.45f), Vector3f(0.5f, -3, 0), Vector3f(3, 3, 3), Vector3f(4, 4, 4), 9, 10, kCell));
    EXPECT_EQ(cache.GetMap().size(), 1u);
    Result r;
    ASSERT_TRUE(Find(cache, Vector3f(0.25f, 1.0f, 0.25f), Vector3f(0, -0.1f, 0), r));
    EXPECT_EQ(r.first, Vector3f(3, 3, 3));
    EXPECT_EQ(r.second, Vector3f(4, 4, 4));
    EXPECT_EQ(r.a, 9);
    EXPECT_EQ(r.b, 10);
}

TEST(ParticleCollisionCache, CellsAreFourTimesTallerThanWide)
{
    const Vector3f down(0, -1, 0);
    struct Case
    {
        Vector3f a, b;
        bool sameKey;
    } cases[] = {
        {{0.1f, 0.1f, 0.1f}, {0.1f, 1.9f, 0.1f}, true},    // y apart by less than 4 s, one tall cell
        {{0.1f, 1.9f, 0.1f}, {0.1f, 2.1f, 0.1f}, false},   // across the cell boundary at y = 2
        {{0.1f, 0.1f, 0.1f}, {0.6f, 0.1f, 0.1f}, false},   // x apart by s
        {{-0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, false},  // floor, not truncation: cell -1 and cell 0
        {{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.6f}, false},   // z apart by s
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleCollisionCache::Key(c.a, down, kCell) == ParticleCollisionCache::Key(c.b, down, kCell), c.sameKey)
            << c.a.x << "," << c.a.y << "," << c.a.z << " vs " << c.b.x << "," << c.b.y << "," << c.b.z;
    // x moved by s, every x in a wide range: never the same key.
    for (int i = -200; i < 200; ++i)
    {
        const Vector3f p(i * 0.173f, 0.3f, -0.7f);
        EXPECT_NE(ParticleCollisionCache::Key(p, down, kCell), ParticleCollisionCache::Key(Vector3f(p.x + kCell, p.y, p.z), down, kCell));
    }
}

TEST(ParticleCollisionCache, KeyIsTheCellHashXorTheDominantDirection)
{
    struct Case
    {
        Vector3f direction;
        int code;
    } cases[] = {
        {{1, 0.5f, -0.5f}, 0}, {{-1, 0.5f, 0.5f}, 1}, {{0.2f, 3, 1}, 2}, {{0.2f, -3, 1}, 3}, {{0, 0.1f, 2}, 4}, {{0, 0.1f, -2}, 5},
        {{0, 0, 0}, 1},  // zero counts as not positive
        {{1, 1, 1}, 0},  // ties go to x, then y
        {{0, 1, 1}, 2},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 3},  // NaN compares false: the y test decides
    };
    const Vector3f p(1.3f, -2.2f, 5.9f);
    // Floored cells of p: 1.3 / 0.5 = 2.6 gives 2, -2.2 / 2 = -1.1 gives -2, 5.9 / 0.5 = 11.8
    // gives 11.
    const int32_t cell[3] = {2, -2, 11};
    const uint64_t cellHash = CityHash64(cell, sizeof cell);
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParticleCollisionCache::DirectionCode(c.direction), c.code);
        EXPECT_EQ(ParticleCollisionCache::Key(p, c.direction, kCell), cellHash ^ static_cast<uint64_t>(c.code));
    }
    // Opposite directions on one axis are different entries.
    ParticleCollisionCache cache;
    cache.Store(p, Vector3f(0, 1, 0), Vector3f(), Vector3f(), 1, 0, kCell);
    cache.Store(p, Vector3f(0, -1, 0), Vector3f(), Vector3f(), 2, 0, kCell);
    Result r;
    ASSERT_TRUE(Find(cache, p, Vector3f(0, 1, 0), r));
    EXPECT_EQ(r.a, 1);
    ASSERT_TRUE(Find(cache, p, Vector3f(0, -1, 0), r));
    EXPECT_EQ(r.a, 2);
}

TEST(ParticleCollisionCache, PositionsNoCellHoldsStillGiveStableKeys)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f d(0, -1, 0);
    // A NaN coordinate lands in cell 0, the cell of x = 0.1. Infinity shares its key with 1e30,
    // and a cell size of 0 gives two distant points the same key.
    EXPECT_EQ(ParticleCollisionCache::Key(Vector3f(nan, 0, 0), d, kCell), ParticleCollisionCache::Key(Vector3f(0.1f, 0, 0), d, kCell));
    EXPECT_EQ(ParticleCollisionCache::Key(Vector3f(inf, 0, 0), d, kCell), ParticleCollisionCache::Key(Vector3f(1e30f, 0, 0), d, kCell));
    EXPECT_EQ(ParticleCollisionCache::Key(Vector3f(1, 2, 3), d, 0.0f), ParticleCollisionCache::Key(Vector3f(5, 6, 7), d, 0.0f));
}

TEST(ParticleCollisionCache, ManyCellsSurviveGrowthAndStayFindable)
{
    ParticleCollisionCache cache;
    // The offset 0.01 keeps x clear of the cell boundary, so rounding cannot move an entry to the
    // neighbour. The lookup offset 0.2 stays in the same cell.
    for (int i = 0; i < 3000; ++i)
        cache.Store(Vector3f(i * kCell + 0.01f, 0, 0), Vector3f(1, 0, 0), Vector3f(float(i), 0, 0), Vector3f(), i, -i, kCell);
    // A size of 3000 also shows that no two of these cells collided on one key.
    EXPECT_EQ(cache.GetMap().size(), 3000u);
    for (int i = 0; i < 3000; ++i)
    {
        Result r;
        ASSERT_TRUE(Find(cache, Vector3f(i * kCell + 0.2f, 0.5f, 0.3f), Vector3f(2, 0, 0), r)) << i;
        EXPECT_EQ(r.a, i);
        EXPECT_EQ(r.b, -i);
    }
}
