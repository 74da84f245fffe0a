// Shared helpers of the math tests: seeded random values and bit comparison.
#pragma once
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace math_test
{
// ZERUZ_TEST_SEED replays a failing run; every test prints the seed it used.
inline uint32_t TestSeed()
{
    if (const char* s = std::getenv("ZERUZ_TEST_SEED"))
        return static_cast<uint32_t>(std::strtoul(s, nullptr, 0));
    return 20261216u;
}

inline std::string SeedTrace(uint32_t seed)
{
    return "seed " + std::to_string(seed) + " (set ZERUZ_TEST_SEED to replay)";
}

struct Random
{
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    uint32_t Bits() { return static_cast<uint32_t>(engine()); }
};

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Same bits, or both NaN.
inline bool SameFloat(float a, float b)
{
    return Bits(a) == Bits(b) || (a != a && b != b);
}
}
