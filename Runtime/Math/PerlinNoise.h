// Two-dimensional improved Perlin noise, and the seeding of the particle
// modules' four parallel random generators.
#pragma once
#include <cstdint>

class PerlinNoise
{
public:
    // Noise of (|x|, |y|): 0 at integer points, about [-0.69, 0.79] between.
    static float Noise(float x, float y);
    // Noise mapped roughly onto [0, 1]: (Noise + 0.69) / 1.483.
    static float NoiseNormalized(float x, float y);
};

// The 256 entries of the reference permutation (a permutation of 0..255).
const uint8_t* GetImprovedNoisePermutation();

// Sixteen words as four vectors: the x of generators 0 to 3, then their y,
// z and w; generator i starts from seed + 367 i.
void SeedRandom4(uint32_t out[16], uint32_t seed);
