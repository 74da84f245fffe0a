// The particle system's one random generator (xorshift128 with its own
// seeding rule) and the per-particle random streams drawn from it.
//
// A property's random value for a particle is a pure function of the
// particle's seed and the property's stream constant: a fresh generator
// seeded with seed + constant (wrapping), stepped once per value.  Nothing is
// stored, so a particle keeps its values from update to update, on any
// worker, however its range is split.
#pragma once
#include <cstdint>

#include "Runtime/Math/Simd4.h"

struct XorShiftRandom
{
    uint32_t x = 0, y = 0, z = 0, w = 0;

    static constexpr uint32_t kSeedMultiplier = 1812433253u;  // 0x6c078965
    // The float whose bits are 0x34000001, one step above 2^-23: the low 23
    // bits all set give exactly 1.0.
    static constexpr float kFloatScale = 1.19209304e-07f;

    XorShiftRandom() = default;
    explicit XorShiftRandom(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t s)
    {
        x = s;
        y = kSeedMultiplier * x + 1u;
        z = kSeedMultiplier * y + 1u;
        w = kSeedMultiplier * z + 1u;
    }
    uint32_t NextUInt()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // In [0, 1], both ends included.
    float NextFloat() { return static_cast<float>(NextUInt() & 0x7fffffu) * kFloatScale; }
    // From min towards max, max itself excluded: min when they are equal
    // (without a step).
    int32_t RandomRange(int32_t min, int32_t max)
    {
        if (min == max)
            return min;
        const uint32_t span = min < max ? static_cast<uint32_t>(max) - static_cast<uint32_t>(min) : static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
        const uint32_t step = NextUInt() % span;
        return static_cast<int32_t>(min < max ? static_cast<uint32_t>(min) + step : static_cast<uint32_t>(min) - step);
    }
};

// The names other parts of the particle code know the generator by.
typedef XorShiftRandom Rand;
typedef XorShiftRandom XorshiftRandom;

// The value of one draw of a stream for one particle (draw 0, 1 or 2 of an
// axis group).
float ParticleRandom(uint32_t particleSeed, uint32_t streamConstant, int draw = 0);
// The first draw, as the module code names it.
inline float ParticleRandom01(uint32_t particleSeed, uint32_t offset) { return ParticleRandom(particleSeed, offset, 0); }

// Four (or one) particles' generators stepped side by side from the closed
// forms of the seeding: y = M s + 1, z = M^2 s + M + 1, w = M^3 s + M^2 + M + 1.
template<class L>
struct ParticleRandomLanes
{
    typedef typename L::F F;
    typedef typename L::I I;

    I x, y, z, w;

    // seeds + constant, wrapping.
    ParticleRandomLanes(I seeds, uint32_t streamConstant)
    {
        const I s = seeds + L::SetInt(streamConstant);
        // The three products share one arrangement of s.
        const auto source = PrepareMulLow(s);
        x = s;
        y = MulLow(source, L::SetInt(0x6c078965u)) + L::SetInt(1u);
        z = MulLow(source, L::SetInt(0x054341d9u)) + L::SetInt(0x6c078966u);
        w = MulLow(source, L::SetInt(0x6ab51b9du)) + L::SetInt(0x714acb3fu);
    }
    // One step: the raw words.
    I NextRaw()
    {
        const I t = x ^ ShiftLeft<11>(x);
        x = y;
        y = z;
        z = w;
        w = w ^ ShiftRight<19>(w) ^ t ^ ShiftRight<8>(t);
        return w;
    }
    F Next() { return SignedToFloat(NextRaw() & L::SetInt(0x7fffffu)) * L::Set(XorShiftRandom::kFloatScale); }
};

// The seeds' part of the first draw's w word, the same for every stream:
// w = (seed + c) M^3 + k = seed M^3 + (c M^3 + k), wrapping, so a kernel
// drawing several streams of the same seeds multiplies once.
template<class L>
inline typename L::I ParticleSeedProduct(typename L::I seeds)
{
    return MulLow(seeds, L::SetInt(0x6ab51b9du));
}

// The first draw's 23-bit word (the draw is word x kFloatScale) from the
// seeds and their ParticleSeedProduct.
template<class L>
inline typename L::I ParticleRandomFirstWordFrom(typename L::I seeds, typename L::I product, uint32_t streamConstant)
{
    typedef typename L::I I;
    const I s = seeds + L::SetInt(streamConstant);
    const I w = product + L::SetInt(streamConstant * 0x6ab51b9du + 0x714acb3fu);
    const I t = s ^ ShiftLeft<11>(s);
    const I r = w ^ ShiftRight<19>(w) ^ t ^ ShiftRight<8>(t);
    return r & L::SetInt(0x7fffffu);
}

// The first draw from the seeds and their ParticleSeedProduct.
template<class L>
inline typename L::F ParticleRandomFirstFrom(typename L::I seeds, typename L::I product, uint32_t streamConstant)
{
    return SignedToFloat(ParticleRandomFirstWordFrom<L>(seeds, product, streamConstant)) * L::Set(XorShiftRandom::kFloatScale);
}

// The fewest words n whose draw n x kFloatScale is above the threshold (a
// draw only grows with its word): "draw > threshold" is "word >= n" for
// every word, and 2^23 (no word) for a NaN threshold or one of 1 and above.
uint32_t ParticleRandomWordsAtOrBelow(float threshold);

// Only the first draw: needs x and w alone.
template<class L>
inline typename L::F ParticleRandomFirst(typename L::I seeds, uint32_t streamConstant)
{
    typedef typename L::I I;
    const I s = seeds + L::SetInt(streamConstant);
    const I w = MulLow(s, L::SetInt(0x6ab51b9du)) + L::SetInt(0x714acb3fu);
    const I t = s ^ ShiftLeft<11>(s);
    const I r = w ^ ShiftRight<19>(w) ^ t ^ ShiftRight<8>(t);
    return SignedToFloat(r & L::SetInt(0x7fffffu)) * L::Set(XorShiftRandom::kFloatScale);
}

// Four independent generators stepped together, generator k serving
// particle k of a group of four; Seed(s) seeds generator k with s + 367 k.
struct XorShiftRandom4
{
    ParticleRandomLanes<Lanes4> lanes;

    XorShiftRandom4() : lanes(Int4{_mm_setzero_si128()}, 0u) {}
    void Seed(uint32_t s) { lanes = ParticleRandomLanes<Lanes4>(Int4{_mm_setr_epi32(0, 367, 734, 1101)}, s); }
    // One step of all four; four values in [0, 1].
    Float4 NextFloat() { return lanes.Next(); }
    // One step of all four; the four raw words.
    Int4 NextUInt() { return lanes.NextRaw(); }
};

// Fills out[first, end) with the first draw of the stream for each seed, in
// groups of four (the four-lane kernel touches up to three entries past end)
// or one at a time (its twin).
void ParticleRandomFill4(const uint32_t* seeds, uint32_t streamConstant, float* out, size_t first, size_t end);
void ParticleRandomFill1(const uint32_t* seeds, uint32_t streamConstant, float* out, size_t first, size_t end);
// Three draws of an axis group into outX, outY, outZ.
void ParticleRandomFill3Axes4(const uint32_t* seeds, uint32_t streamConstant, float* outX, float* outY, float* outZ, size_t first, size_t end);
void ParticleRandomFill3Axes1(const uint32_t* seeds, uint32_t streamConstant, float* outX, float* outY, float* outZ, size_t first, size_t end);

// Stream constants of the per-particle properties.
namespace ParticleStream
{
// Update kernels.
constexpr uint32_t kVelocityLinear = 0xe0fbd834u;
constexpr uint32_t kVelocityOrbital = 0xd1293bacu;
constexpr uint32_t kVelocityOrbitalOffset = 0x348bbbc3u;
constexpr uint32_t kVelocityRadial = 0xcab3921du;
constexpr uint32_t kVelocitySpeedModifier = 0xba821f34u;
constexpr uint32_t kNoiseStrength = 0x3edcba94u;
constexpr uint32_t kNoisePositionAmount = 0xb77ce39au;
constexpr uint32_t kNoiseRotationAmount = 0xa92bedcbu;
constexpr uint32_t kForceFieldDirection = 0x49ca3fc1u;
constexpr uint32_t kForceFieldGravity = 0xf04dbbabu;
constexpr uint32_t kForceFieldRotationSpeed = 0xbfb09356u;
constexpr uint32_t kForceFieldRotationAttraction = 0xa12a3abau;
constexpr uint32_t kForceFieldDrag = 0x653aecf2u;
constexpr uint32_t kForceFieldVectorFieldSpeed = 0x06539bffu;
constexpr uint32_t kForceFieldVectorFieldAttraction = 0x011bbaf4u;
constexpr uint32_t kForceFieldRotationRandomnessX = 0xeef627abu;
constexpr uint32_t kForceFieldRotationRandomnessY = 0x89375938u;
constexpr uint32_t kLightsRange = 0xaaa0982au;
constexpr uint32_t kLightsIntensity = 0x5b5b290au;
constexpr uint32_t kColorBySpeed = 0x40eb95e4u;
// Module data.
constexpr uint32_t kColorOverLifetime = 1494990940u;
constexpr uint32_t kStartSpeed = 0x96aa4de3u;
constexpr uint32_t kInheritVelocity = 3401255u;
}
