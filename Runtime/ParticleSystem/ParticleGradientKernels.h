// Colours of particles from MinMaxGradients, four particles per step, and
// the one-particle twins of every kernel (same steps, same bits).
//
// Packed colours are ColorRGBA32 words (red in the low byte).  Byte colours
// are blended with a weight w in 0..255 as
//   a + floor(((b - a) * w + 128) / 256)
// on 16-bit integers, and multiplied as x = c * m + 128, (x + (x >> 8)) >> 8.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Gradient.h"

class MinMaxGradient;

// Which instance a caller uses: the max gradient counts as fixed only in
// modes 1, 3 and 4 (and above) with a max gradient whose mode is not blend;
// the min gradient only in mode 3 with a non-blend min gradient.
struct MinMaxGradientInstance
{
    bool maxFixed;
    bool minFixed;
};
MinMaxGradientInstance GetMinMaxGradientInstance(const MinMaxGradient& gradient);

// Four (time, random) pairs straight from the gradients' keys.  The template
// arguments are the modes in which the max and the min gradient are sampled;
// mode 4 (random colour) tests the max gradient's own mode.
template<bool MaxFixed, bool MinFixed>
void EvaluateMinMaxGradient4(const MinMaxGradient& gradient, const float times[4], const float randoms[4], ColorRGBA32 out[4]);
template<bool MaxFixed, bool MinFixed>
ColorRGBA32 EvaluateMinMaxGradient1(const MinMaxGradient& gradient, float time, float random);
// One (time, random) pair in the instance the gradient's modes pick.
inline ColorRGBA32 EvaluateMinMaxGradientAt(const MinMaxGradient& gradient, float time, float random)
{
    const MinMaxGradientInstance instance = GetMinMaxGradientInstance(gradient);
    if (instance.maxFixed && instance.minFixed)
        return EvaluateMinMaxGradient1<true, true>(gradient, time, random);
    if (instance.maxFixed)
        return EvaluateMinMaxGradient1<true, false>(gradient, time, random);
    if (instance.minFixed)
        return EvaluateMinMaxGradient1<false, true>(gradient, time, random);
    return EvaluateMinMaxGradient1<false, false>(gradient, time, random);
}

// Sampling of one optimised table at four times (or one).
void SampleOptimizedGradientBlend4(const OptimizedGradient& table, const float times[4], ColorRGBA32 out[4]);
void SampleOptimizedGradientFixed4(const OptimizedGradient& table, const float times[4], ColorRGBA32 out[4]);
ColorRGBA32 SampleOptimizedGradientBlend1(const OptimizedGradient& table, float time);
ColorRGBA32 SampleOptimizedGradientFixed1(const OptimizedGradient& table, float time);

// Two tables (pair[0] max, pair[1] min), each sampled in its mode, blended by
// w = trunc(r * 255).
template<bool MinFixed, bool MaxFixed>
void SampleOptimizedGradientPair4(const OptimizedGradient pair[2], const float times[4], const float randoms[4], ColorRGBA32 out[4]);
template<bool MinFixed, bool MaxFixed>
ColorRGBA32 SampleOptimizedGradientPair1(const OptimizedGradient pair[2], float time, float random);

// The colour multiply of the colour kernels: c * m / 255 rounded, halves up.
ColorRGBA32 MultiplyColors(ColorRGBA32 c, ColorRGBA32 m);

// Particle data the colour kernels read, and the colour buffer they change:
// padded to a multiple of four.
struct ParticleColorInput
{
    const float* agePercent;
    const uint32_t* randomSeed;
    size_t count;
    // Colour by speed: with velocity set, t = clamp01(speedOffset + speed x
    // speedScale) of the speed of velocity + moduleVelocity replaces the age.
    const float* velocity[3] = {nullptr, nullptr, nullptr};
    const float* moduleVelocity[3] = {nullptr, nullptr, nullptr};
    float speedScale = 0.0f;
    float speedOffset = 0.0f;
    uint32_t randomStream = 1494990940u;  // the colour-over-lifetime stream
};

// The colour-over-lifetime kernels: each particle's buffer colour is
// multiplied by the module colour at t = agePercent * 0.01 with
// r = ParticleRandom01(seed, colour-over-lifetime offset).
enum ColorKernelKind
{
    kColorKernelMaxBlend,           // mode 1, blend table
    kColorKernelMaxFixed,           // mode 1, fixed table
    kColorKernelPairBlendBlend,     // mode 3: min blend, max blend
    kColorKernelPairBlendFixed,     // mode 3: min blend, max fixed
    kColorKernelPairFixedBlend,     // mode 3: min fixed, max blend
    kColorKernelPairFixedFixed,     // mode 3: both fixed
    kColorKernelGeneric,            // modes 0, 2, 4 and above
};
ColorKernelKind GetColorKernelKind(const MinMaxGradient& gradient);

// The colour kernels behind ColorModule::UpdateKernel (four at a time) and
// its one-particle twin.
void RunColorUpdateKernel4(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                           ColorRGBA32* colors);
void RunColorUpdateKernel1(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                           ColorRGBA32* colors);
