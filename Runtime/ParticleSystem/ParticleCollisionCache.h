// Cache of world-collision query results for the particle collision module:
// particles that fall into the same grid cell and move the same general way
// reuse one earlier query instead of casting against the physics scene.
// The grid is the module's voxel size s (passed with every call); cells are
// s wide and deep and 4 s tall.
//
// One instance per collision module; used from that module's update only.
#pragma once
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/open_hash_map.h"

struct ParticleCollisionCacheValue
{
    Vector3f first;
    Vector3f second;
    int32_t firstInt;
    int32_t secondInt;
};
static_assert(sizeof(ParticleCollisionCacheValue) == 32, "32-byte values");

// The bucket index and the stored tag come from the key's high 32 bits.
struct ParticleCollisionKeyHash
{
    uint32_t operator()(uint64_t key) const { return static_cast<uint32_t>(key >> 32); }
};

class ParticleCollisionCache
{
public:
    typedef open_hash_map<uint64_t, ParticleCollisionCacheValue, ParticleCollisionKeyHash> Map;

    ParticleCollisionCache() : m_Map(kMemHashMap) {}

    // Inserts the value, overwriting the value already stored for the same
    // cell and direction; answers true.
    bool Store(const Vector3f& position, const Vector3f& direction, const Vector3f& first, const Vector3f& second,
               int32_t firstInt, int32_t secondInt, float cellSize);
    // False when nothing is stored for the cell and direction.
    bool Lookup(const Vector3f& position, const Vector3f& direction, Vector3f& first, Vector3f& second, int32_t& firstInt,
                int32_t& secondInt, float cellSize) const;

    // The key of a position and direction: the hash of the cell, XOR the
    // dominant direction code (0/1 +x/-x, 2/3 +y/-y, 4/5 +z/-z).
    static uint64_t Key(const Vector3f& position, const Vector3f& direction, float cellSize);
    static int DirectionCode(const Vector3f& direction);

    const Map& GetMap() const { return m_Map; }

private:
    Map m_Map;
};
