// Helpers of the particle tests: values through the streamed kinds, a seed
// for randomised kernel comparisons (printed on failure), padded arrays.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace particletest
{
template<class T>
bool StreamRead(T& value, const std::vector<uint8_t>& bytes, size_t* endPosition = nullptr)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    value.Transfer(reader);
    if (endPosition != nullptr)
        *endPosition = reader.GetCachedReader().GetPosition();
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

// The seed of a randomised comparison: ZERUZ_TEST_SEED when set, else fresh.
inline uint32_t KernelTestSeed()
{
    if (const char* s = std::getenv("ZERUZ_TEST_SEED"))
        return static_cast<uint32_t>(std::strtoul(s, nullptr, 0));
    return std::random_device{}();
}

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Lengths and directions pass through the processor's reciprocal square
// root estimate, whose last bits differ between processor makers even after
// the two refinement steps: a result is exact only to that refinement, a few
// units in the last place (at most 1e-6 of the value's scale).
inline void ExpectWithinEstimate(float actual, float expected, float scale = 1.0f)
{
    EXPECT_NEAR(actual, expected, 1e-6f * scale);
}

template <class V>
void ExpectWithinEstimate(const V& actual, const V& expected, float scale = 1.0f)
{
    ExpectWithinEstimate(actual.x, expected.x, scale);
    ExpectWithinEstimate(actual.y, expected.y, scale);
    ExpectWithinEstimate(actual.z, expected.z, scale);
}
}
