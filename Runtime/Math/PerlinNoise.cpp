#include "Runtime/Math/PerlinNoise.h"

#include <cmath>

namespace
{
// The reference permutation of improved noise, twice in a row so that no
// index up to 511 needs a wrap.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,  37,  240,
    21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,
    237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111,
    229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,
    209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217,
    226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,
    223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,
    108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241,
    81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
    150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

inline int P(int i)
{
    return kPermutation[i & 255];
}

inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

inline float Grad(int hash, float x, float y)
{
    const int h = hash & 15;
    const float a = (h & 8) == 0 ? x : y;
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}
}  // namespace

const uint8_t* GetImprovedNoisePermutation()
{
    return kPermutation;
}

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    const float ix = std::floor(x);
    const float iy = std::floor(y);
    const float fx = std::fmin(x - ix, 1.0f);
    const float fy = std::fmin(y - iy, 1.0f);
    // fmod keeps huge coordinates (beyond int range) well defined; NaN or
    // infinity take cell 0 (the result is NaN then anyway).
    const float mx = std::fmod(ix, 256.0f);
    const float my = std::fmod(iy, 256.0f);
    const int X = mx >= 0.0f && mx < 256.0f ? static_cast<int>(mx) : 0;
    const int Y = my >= 0.0f && my < 256.0f ? static_cast<int>(my) : 0;
    const float u = Fade(fx);
    const float v = Fade(fy);
    const int A = P(X) + Y;
    const int B = P(X + 1) + Y;
    const int AA = P(A), AB = P(A + 1), BA = P(B), BB = P(B + 1);
    return Lerp(v, Lerp(u, Grad(P(AA), fx, fy), Grad(P(BA), fx - 1.0f, fy)),
                Lerp(u, Grad(P(AB), fx, fy - 1.0f), Grad(P(BB), fx - 1.0f, fy - 1.0f)));
}

float PerlinNoise::NoiseNormalized(float x, float y)
{
    // The offset and scale map most of the noise's range onto 0..1, but its
    // peaks reach a little past 0.79 (about 0.8 at (4.386, 12.609)); callers
    // rely on a 0..1 value, so those few are held at the ends.
    const float n = (Noise(x, y) + 0.69f) / 1.483f;
    return n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
}

void SeedRandom4(uint32_t out[16], uint32_t seed)
{
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint32_t x = seed + 367u * i;
        const uint32_t y = 1812433253u * x + 1u;
        const uint32_t z = 1812433253u * y + 1u;
        const uint32_t w = 1812433253u * z + 1u;
        out[i] = x;
        out[4 + i] = y;
        out[8 + i] = z;
        out[12 + i] = w;
    }
}
