/*
 * Tints render colours by particle speed. ApplyToColors builds the gradient's two optimised
 * tables, points one kernel input at the store's velocity, module velocity, age and seed streams,
 * and hands the whole batch to the kernel chosen for that gradient. ApplyToParticle does the same
 * for one particle in scalar code. Both map speed through RangeToScaleOffset and draw from the
 * same random stream, so a change to either must be carried to the other.
 */
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void ColorBySpeedModule::ApplyToColors(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count) const
{
    if (count == 0)
        return;
    // The kernels read whole groups of four: streams shorter than that
    // (a store without module velocities) leave the colours alone.
    const size_t padded = (count + 3) / 4 * 4;
    for (int k = 0; k < 3; ++k)
        if (ps.velocity[k].capacity() < padded || ps.animatedVelocity[k].capacity() < padded || ps.randomSeed.capacity() < padded)
            return;
    OptimizedGradient tables[2];
    gradient.BuildOptimized(tables);
    ParticleColorInput input{ps.agePercent.data(), ps.randomSeed.data(), count};
    for (int k = 0; k < 3; ++k)
    {
        input.velocity[k] = ps.velocity[k].data();
        input.moduleVelocity[k] = ps.animatedVelocity[k].data();
    }
    const ParticleSpeedScaleOffset map = RangeToScaleOffset(range.x, range.y);
    input.speedScale = map.scale;
    input.speedOffset = map.offset;
    input.randomStream = ParticleStream::kColorBySpeed;
    RunColorUpdateKernel4(GetColorKernelKind(gradient), gradient, tables, input, colors);
}

void ColorBySpeedModule::ApplyToParticle(const Vector3f& velocity, const Vector3f& moduleVelocity, uint32_t randomSeed, ColorRGBA32& color) const
{
    const ParticleSpeedScaleOffset map = RangeToScaleOffset(range.x, range.y);
    const float vx = velocity.x + moduleVelocity.x, vy = velocity.y + moduleVelocity.y, vz = velocity.z + moduleVelocity.z;
    const float speed = std::sqrt((vx * vx + vy * vy) + vz * vz);
    // With this argument order a speed that is not a number ends as t = 0.
    const float t = std::min(1.0f, std::max(0.0f, map.offset + speed * map.scale));
    const float r = ParticleRandom01(randomSeed, ParticleStream::kColorBySpeed);
    const ColorRGBA32 g = EvaluateMinMaxGradientAt(gradient, t, r);
    // The + 1 makes 255 neutral: 200 x 256 >> 8 stays 200, while a gradient value of 127 gives 200
    // x 128 >> 8 = 100.
    color.r = uint8_t((uint32_t(color.r) * (uint32_t(g.r) + 1)) >> 8);
    color.g = uint8_t((uint32_t(color.g) * (uint32_t(g.g) + 1)) >> 8);
    color.b = uint8_t((uint32_t(color.b) * (uint32_t(g.b) + 1)) >> 8);
    color.a = uint8_t((uint32_t(color.a) * (uint32_t(g.a) + 1)) >> 8);
}
