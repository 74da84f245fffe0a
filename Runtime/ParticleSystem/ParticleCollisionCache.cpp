/*
 * Stores query results in a hash map keyed by grid cell and dominant direction. Store and Lookup
 * build the key the same way, so both need the same cell size to meet on an entry.
 */
#include "Runtime/ParticleSystem/ParticleCollisionCache.h"

#include <cmath>
#include <cstring>

#include "Runtime/Utilities/CityHash.h"

namespace
{
// floor(v) as int32.  Positions far outside the world, NaN and a zero cell
// size give values no int32 holds: they land in the outermost cells (NaN in
// cell 0) instead of reaching an undefined conversion.
int32_t CellIndex(float v)
{
    // Floor, not truncation: -0.5 goes to cell -1, so cell 0 is no wider than the others.
    const float f = std::floor(v);
    if (!(f == f))
        return 0;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}
}

// Ties favour x, then y; a zero vector gives 1.
int ParticleCollisionCache::DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

uint64_t ParticleCollisionCache::Key(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    const int32_t cell[3] = {
        CellIndex(position.x / cellSize),
        CellIndex(position.y / (4.0f * cellSize)),
        CellIndex(position.z / cellSize),
    };
    // The code alters only the low three bits, so a cell's six directions share the map's hash and
    // are told apart by the full key. With cell size 0.5, (1.2, 3, -0.1) falls in cell (2, 1, -1).
    return CityHash64(cell, sizeof cell) ^ static_cast<uint64_t>(DirectionCode(direction));
}

bool ParticleCollisionCache::Store(const Vector3f& position, const Vector3f& direction, const Vector3f& first, const Vector3f& second,
                                   int32_t firstInt, int32_t secondInt, float cellSize)
{
    m_Map[Key(position, direction, cellSize)] = ParticleCollisionCacheValue{first, second, firstInt, secondInt};
    return true;
}

bool ParticleCollisionCache::Lookup(const Vector3f& position, const Vector3f& direction, Vector3f& first, Vector3f& second,
                                    int32_t& firstInt, int32_t& secondInt, float cellSize) const
{
    // On a miss the four outputs keep their old values.
    Map::const_iterator it = m_Map.find(Key(position, direction, cellSize));
    if (it == m_Map.end())
        return false;
    const ParticleCollisionCacheValue& v = it->value();
    first = v.first;
    second = v.second;
    firstInt = v.firstInt;
    secondInt = v.secondInt;
    return true;
}

static_assert(sizeof(ParticleCollisionCache::Map::Bucket) == 48, "buckets are {tag, key, value}: 48 bytes");
