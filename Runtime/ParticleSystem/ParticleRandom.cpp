/*
 * Turns a particle's seed and a stream constant into repeatable values in [0, 1], one at a time or
 * over ranges of a seed array. The range fills share two templates, instantiated for four lanes
 * and for one, and keep no state, so a range may be split between calls at group boundaries.
 */
#include "Runtime/ParticleSystem/ParticleRandom.h"

float ParticleRandom(uint32_t particleSeed, uint32_t streamConstant, int draw)
{
    XorShiftRandom r(particleSeed + streamConstant);
    float value = r.NextFloat();
    // The first value is already drawn, so draw n takes n + 1 steps: draw 2 is the third.
    for (int i = 0; i < draw; ++i)
        value = r.NextFloat();
    return value;
}

uint32_t ParticleRandomWordsAtOrBelow(float threshold)
{
    // Binary search over the 23-bit words; hi starts one past the largest, the answer when no draw
    // exceeds the threshold. A threshold of 0.5 gives 4194304, and 0 gives 1.
    uint32_t lo = 0, hi = 0x800000u;
    while (lo < hi)
    {
        const uint32_t mid = lo + (hi - lo) / 2;
        float draw;
        Store(&draw, SignedToFloat(Int1{mid}) * Lanes1::Set(XorShiftRandom::kFloatScale));
        if (draw > threshold)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

namespace
{
template<class L>
inline void FillFirstDraws(const uint32_t* seeds, uint32_t streamConstant, float* out, size_t first, size_t end)
{
    size_t i = first;
    // Two groups per step give the four-lane loop independent work.
    for (; L::kCount > 1 && i + 2 * L::kCount <= end; i += 2 * L::kCount)
    {
        const typename L::F a = ParticleRandomFirst<L>(L::Load(seeds + i), streamConstant);
        const typename L::F b = ParticleRandomFirst<L>(L::Load(seeds + i + L::kCount), streamConstant);
        Store(out + i, a);
        Store(out + i + L::kCount, b);
    }
    // The last group runs whole: four lanes over [0, 6) also read and write entries 6 and 7, so
    // both arrays need that padding.
    for (; i < end; i += L::kCount)
        Store(out + i, ParticleRandomFirst<L>(L::Load(seeds + i), streamConstant));
}

template<class L>
inline void FillAxisDraws(const uint32_t* seeds, uint32_t streamConstant, float* outX, float* outY, float* outZ, size_t first, size_t end)
{
    for (size_t i = first; i < end; i += L::kCount)
    {
        // One generator serves all three axes, so the order of the steps makes x, y and z equal
        // ParticleRandom's draws 0, 1 and 2.
        ParticleRandomLanes<L> r(L::Load(seeds + i), streamConstant);
        Store(outX + i, r.Next());
        Store(outY + i, r.Next());
        Store(outZ + i, r.Next());
    }
}
}

void ParticleRandomFill4(const uint32_t* seeds, uint32_t streamConstant, float* out, size_t first, size_t end)
{
    FillFirstDraws<Lanes4>(seeds, streamConstant, out, first, end);
}
void ParticleRandomFill1(const uint32_t* seeds, uint32_t streamConstant, float* out, size_t first, size_t end)
{
    FillFirstDraws<Lanes1>(seeds, streamConstant, out, first, end);
}
void ParticleRandomFill3Axes4(const uint32_t* seeds, uint32_t streamConstant, float* outX, float* outY, float* outZ, size_t first, size_t end)
{
    FillAxisDraws<Lanes4>(seeds, streamConstant, outX, outY, outZ, first, end);
}
void ParticleRandomFill3Axes1(const uint32_t* seeds, uint32_t streamConstant, float* outX, float* outY, float* outZ, size_t first, size_t end)
{
    FillAxisDraws<Lanes1>(seeds, streamConstant, outX, outY, outZ, first, end);
}
