/*
 * Merges duplicate vertices in one pass, using a hash table whose chains link the vertices kept so
 * far. Inputs are checked before anything is written; then each vertex either maps to a kept match
 * or moves down to the next free slot. The remap built on the way finally rewrites the indices.
 */
#include "Runtime/Utilities/VertexWelding/VertexWelding.h"

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Integer arithmetic over the bit patterns; the sign bits of the three
// coordinates only reach bit 31, which is cleared, so 0.0 and -0.0 share a
// chain (they also compare equal as floats).
uint32_t PositionHash(const Vector3f& p, uint32_t mask)
{
    uint32_t h = FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z);
    h &= 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}

bool AttributesMatch(const WeldAttributes& a, const WeldAttributes& b)
{
    for (int k = 0; k < 4; ++k)
    {
        // Written as a negated <= so that a NaN difference counts as a mismatch; a plain > would
        // let it through.
        if (!(std::fabs(a.values[k] - b.values[k]) <= kWeldAttributeTolerance))
            return false;
    }
    return std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

// Smallest power of two not below n, so that size - 1 works as a bit mask: 5 gives 8, and 0 gives
// 1.
uint32_t TableSize(uint32_t n)
{
    uint32_t t = 1;
    while (t < n)
        t <<= 1;
    return t;
}
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldAttributes>& attributes,
                  dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap)
{
    const size_t count = positions.size();
    const bool withAttributes = !attributes.empty();
    // Slots are stored as int32, with -1 as the end of a chain.
    if (count > static_cast<size_t>(INT32_MAX))
    {
        ErrorString("WeldVertices: too many vertices");
        return false;
    }
    if (withAttributes && attributes.size() != count)
    {
        ErrorString("WeldVertices: the attribute count differs from the vertex count");
        return false;
    }
    for (uint32_t index : indices)
    {
        if (index >= count)
        {
            ErrorString("WeldVertices: an index names no vertex");
            return false;
        }
    }

    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t tableSize = TableSize(n);
    const uint32_t mask = tableSize - 1;
    remap.resize_uninitialized(n);

    // Head table and chain table in one block.
    int32_t* work = new int32_t[static_cast<size_t>(tableSize) + n];
    int32_t* head = work;
    int32_t* chain = work + tableSize;
    for (uint32_t i = 0; i < tableSize; ++i)
        head[i] = -1;

    Vector3f* p = positions.data();
    WeldAttributes* a = attributes.data();
    uint32_t unique = 0;
    // Positions A, B, A, C give remap 0, 1, 0, 2 and unique 3. Since unique never exceeds i, the
    // writes below cannot overwrite a vertex that is still to be read.
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector3f v = p[i];
        const uint32_t h = PositionHash(v, mask);
        int32_t match = -1;
        // Only kept vertices are in the chains, so tolerance does not accumulate: with attribute
        // values 0, 0.8e-6 and 1.6e-6 at one position, the second joins the first but the third is
        // kept.
        for (int32_t j = head[h]; j != -1; j = chain[j])
        {
            // Equal as floats: a NaN coordinate never matches.
            if (p[j].x == v.x && p[j].y == v.y && p[j].z == v.z && (!withAttributes || AttributesMatch(a[i], a[j])))
            {
                match = j;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = match;
            continue;
        }
        remap[i] = static_cast<int32_t>(unique);
        p[unique] = v;
        if (withAttributes)
            a[unique] = a[i];
        chain[unique] = head[h];
        head[h] = static_cast<int32_t>(unique);
        ++unique;
    }
    delete[] work;

    // Each vertex was written back to its own slot, so the indices are still right.
    if (unique == n)
        return false;
    positions.resize_uninitialized(unique);
    if (withAttributes)
        attributes.resize_uninitialized(unique);
    for (uint32_t& index : indices)
        index = static_cast<uint32_t>(remap[index]);
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap)
{
    dynamic_array<WeldAttributes> none(kMemDynamicArray);
    // The empty attribute array switches the attribute comparison off.
    return WeldVertices(positions, none, indices, remap);
}
