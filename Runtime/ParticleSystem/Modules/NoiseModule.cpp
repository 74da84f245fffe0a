/*
 * Moves particles along the curl of a Perlin noise field sampled at their positions. Update
 * advances the scroll, picks a kernel by quality, octaves and axis mode, and hands it to
 * DispatchNoiseJobs, which splits the range into batches and waits for them. Each batch forms the
 * curl from noise derivatives, scales it by strength, and adds it to the animated velocity and, if
 * asked, to the rotation. It can also keep the result per particle; UpdateSize reads that sample,
 * so it belongs after Update. The numeric code is templated on the lane type, so the one-lane and
 * four-lane forms share their arithmetic.
 */
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

#include <algorithm>
#include <memory>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

NoiseModule::NoiseModule(MemLabelId label)
    : strength(label), strengthY(label), strengthZ(label), scrollSpeed(label), remap(label), remapY(label), remapZ(label), positionAmount(label),
      rotationAmount(label), sizeAmount(label)
{
    NoiseModule::Reset();
}

namespace
{
// The straight line through (0, -1) and (1, 1).
void ResetRemapLine(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    // The line rises by 2 over a length of 1, so both tangents must be 2; other slopes would bend
    // the curve between the keys.
    for (Keyframe& k : keys)
        k.inSlope = k.outSlope = 2.0f;
    AnimationCurve& line = curve.EditMaxCurve();
    line.Assign(keys, 2);
    line.InvalidateCache();
    // The curve's evaluation form is rebuilt after the keys change, and whether that succeeded is
    // recorded with the curve.
    curve.SetOptimized(curve.BuildCurves());
}
}

void NoiseModule::Reset()
{
    enabled = false;
    strength.Reset(kMinMaxCurveConstant, 1.0f);
    strengthY.Reset(kMinMaxCurveConstant, 1.0f);
    strengthZ.Reset(kMinMaxCurveConstant, 1.0f);
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    scrollSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    // The line maps 0..1 to -1..1, which undoes the normalization in NoiseBatch. Switching remap
    // on with this default therefore changes nothing except for values beyond the clamp.
    ResetRemapLine(remap);
    ResetRemapLine(remapY);
    ResetRemapLine(remapZ);
    remapEnabled = false;
    positionAmount.Reset(kMinMaxCurveConstant, 1.0f);
    // With rotation and size amounts of 0, a freshly reset module affects positions only.
    rotationAmount.Reset(kMinMaxCurveConstant, 0.0f);
    sizeAmount.Reset(kMinMaxCurveConstant, 0.0f);
    scrollOffset = 0.0f;
}

// ---- the cores -------------------------------------------------------------
namespace
{
// The reference permutation of 0..255, twice, so that index + 1 up to 511
// needs no wrap.
struct NoisePermutation
{
    int p[512];
    NoisePermutation()
    {
        const uint8_t* reference = GetImprovedNoisePermutation();
        for (int i = 0; i < 512; ++i)
            p[i] = reference[i & 255];
    }
};
// Filled by a constructor during static initialization, so the noise functions must not be called
// from another file's static initializers.
const NoisePermutation kPermutation;

const float kGradient1[2] = {1.0f, -1.0f};
// One over the square root of two, which gives the diagonal gradients the same unit length as the
// axis ones.
constexpr float kS = 0.70710677f;
// Padded to four floats so that one load fetches a whole gradient.
alignas(16) const float kGradient2[8][4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {kS, kS}, {-kS, kS}, {kS, -kS}, {-kS, -kS}};
// Twelve edge directions, then four of them repeated to fill 16 entries, so that a hash can be
// masked with 15 instead of reduced modulo 12.
alignas(16) const float kGradient3[16][4] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                             {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

// The gradients of the lanes' corners as component vectors: each lane's
// gradient is one load, four of them transposed into x, y and z lanes.
template<class L>
void GatherGradients(const float (*table)[4], const int* h, typename L::F& x, typename L::F& y, typename L::F& z)
{
    if constexpr (L::kCount == 4)
    {
        // The aligned load relies on the tables' alignas(16) and on each row being 16 bytes long.
        // After the transpose r3 holds only the padding column and is dropped.
        __m128 r0 = _mm_load_ps(table[h[0]]), r1 = _mm_load_ps(table[h[1]]), r2 = _mm_load_ps(table[h[2]]), r3 = _mm_load_ps(table[h[3]]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        x = {r0};
        y = {r1};
        z = {r2};
    }
    else
    {
        x = L::Load(&table[h[0]][0]);
        y = L::Load(&table[h[0]][1]);
        z = L::Load(&table[h[0]][2]);
    }
}

// One coordinate on the lattice: the fraction, its complement, the fade and
// its slope, and the masked lattice index of each lane.  A non-finite or huge
// coordinate converts to the integer indefinite, whose low byte is 0, so the
// index stays inside the tables.
template<class L>
struct LatticeAxis
{
    typedef typename L::F F;
    F t, t1, w, dw;
    uint32_t index[L::kCount];

    LatticeAxis(F coordinate, F f)
    {
        const F one = L::Set(1.0f);
        const F p = f * coordinate;
        F fl = SignedToFloat(TruncateToInt(p));
        // Truncation rounds towards zero, so negative values need one step down to become a floor.
        // For p = -0.3 it gives 0, which is greater than p, so fl becomes -1 and t is 0.7.
        fl = Select(CmpGt(fl, p), fl - one, fl);
        t = p - fl;
        // The signed offset from the upper lattice point: for t = 0.7 it is -0.3, ready to be
        // multiplied by that corner's gradient.
        t1 = t - one;
        // The quintic fade goes from 0 to 1 with a flat slope at both ends, which keeps the
        // derivatives continuous across cells. At t = 0.5, w is 0.5 and dw is 1.875.
        w = (t * (t * t)) * (t * (t * L::Set(6.0f) - L::Set(15.0f)) + L::Set(10.0f));
        dw = (t * (t * L::Set(30.0f))) * (t * (t - L::Set(2.0f)) + one);
        // The mask also wraps negative cells: -1 becomes 255, so the lattice repeats every 256
        // cells in both directions.
        Store(index, TruncateToInt(fl) & L::SetInt(255u));
    }
};

template<class L>
inline typename L::F Lerp(typename L::F a, typename L::F b, typename L::F w)
{
    return a + w * (b - a);
}

// Partial derivatives by the first and second coordinate. The curl needs no third one, so the 3D
// noise does not compute it.
template<class L>
struct Derivatives
{
    typename L::F g0, g1;
};

template<class L>
Derivatives<L> Perlin1D(const typename L::F p[3], typename L::F f)
{
    typedef typename L::F F;
    const LatticeAxis<L> x(p[0], f);
    float ga[L::kCount], gb[L::kCount];
    for (int k = 0; k < L::kCount; ++k)
    {
        const uint32_t X = x.index[k];
        ga[k] = kGradient1[kPermutation.p[X] & 1];
        gb[k] = kGradient1[kPermutation.p[X + 1] & 1];
    }
    const F a = L::Load(ga), b = L::Load(gb);
    // Derivative of the blend (1 - w) * a * t + w * b * t1 by the product rule: the gradients
    // interpolated by w, plus the fade's slope times the difference of the two corner values.
    const F d = x.w * (b - a) + (a + x.dw * (b * x.t1 - a * x.t));
    // One factor f comes from the chain rule, since the lattice runs on f times the coordinate;
    // the other factor of 2 scales the noise. There is no second coordinate, so its derivative is
    // 0.
    return {(f + f) * d, L::Set(0.0f)};
}

template<class L>
Derivatives<L> Perlin2D(const typename L::F p[3], typename L::F f)
{
    typedef typename L::F F;
    const LatticeAxis<L> x(p[0], f), y(p[1], f);
    // Corners 00, 10, 01, 11.
    int h[4][L::kCount];
    for (int k = 0; k < L::kCount; ++k)
    {
        const int* P = kPermutation.p;
        const uint32_t X = x.index[k], Y = y.index[k];
        const int A = P[X], B = P[X + 1];
        h[0][k] = P[A + Y] & 7, h[1][k] = P[B + Y] & 7, h[2][k] = P[A + Y + 1] & 7, h[3][k] = P[B + Y + 1] & 7;
    }
    F Gx[4], Gy[4], V[4];
    for (int c = 0; c < 4; ++c)
    {
        F unused;
        GatherGradients<L>(kGradient2, h[c], Gx[c], Gy[c], unused);
        // Corner value: the gradient dotted with the offset from that corner. Bit 0 of c selects
        // the far side in x and bit 1 the far side in y, matching the order in h.
        V[c] = Gx[c] * ((c & 1) ? x.t1 : x.t) + Gy[c] * ((c & 2) ? y.t1 : y.t);
    }
    const F u = x.w, v = y.w;
    // The bilinear blend rewritten as V0 + u * k1 + v * k2 + u * v * k4, so that its derivative by
    // u is k1 + v * k4 and by v is k2 + u * k4.
    const F k1 = V[1] - V[0], k2 = V[2] - V[0], k4 = V[0] + ((V[3] - V[2]) - V[1]);
    // The corner values themselves change with position at the rate of their gradients, so each
    // derivative starts from the gradient component blended over the four corners.
    const F ix = (Gx[0] + v * ((Gx[2] - Gx[0]) + u * (Gx[0] + ((Gx[3] - Gx[2]) - Gx[1])))) + u * (Gx[1] - Gx[0]);
    const F iy = (Gy[0] + v * ((Gy[2] - Gy[0]) + u * (Gy[0] + ((Gy[3] - Gy[2]) - Gy[1])))) + u * (Gy[1] - Gy[0]);
    const F dx = ix + x.dw * (k1 + v * k4);
    const F dy = iy + y.dw * (k2 + u * k4);
    const F scale = f * L::Set(1.4142135f);
    return {dx * scale, scale * dy};
}

template<class L>
Derivatives<L> Perlin3D(const typename L::F p[3], typename L::F f)
{
    typedef typename L::F F;
    const LatticeAxis<L> x(p[0], f), y(p[1], f), z(p[2], f);
    // Corner c = i + 2 j + 4 k.
    int h[8][L::kCount];
    for (int k = 0; k < L::kCount; ++k)
    {
        const int* P = kPermutation.p;
        const uint32_t X = x.index[k], Y = y.index[k], Z = z.index[k];
        // A table value and a lattice index are each at most 255, so every sum plus 1 is at most
        // 511 and stays inside the doubled table.
        const int A = P[X] + static_cast<int>(Y), B = P[X + 1] + static_cast<int>(Y);
        const int AA = P[A] + static_cast<int>(Z), AB = P[A + 1] + static_cast<int>(Z);
        const int BA = P[B] + static_cast<int>(Z), BB = P[B + 1] + static_cast<int>(Z);
        h[0][k] = P[AA] & 15, h[1][k] = P[BA] & 15, h[2][k] = P[AB] & 15, h[3][k] = P[BB] & 15;
        h[4][k] = P[AA + 1] & 15, h[5][k] = P[BA + 1] & 15, h[6][k] = P[AB + 1] & 15, h[7][k] = P[BB + 1] & 15;
    }
    F Gx[8], Gy[8], V[8];
    for (int c = 0; c < 8; ++c)
    {
        F Gz;
        GatherGradients<L>(kGradient3, h[c], Gx[c], Gy[c], Gz);
        V[c] = (Gx[c] * ((c & 1) ? x.t1 : x.t) + Gy[c] * ((c & 2) ? y.t1 : y.t)) + Gz * ((c & 4) ? z.t1 : z.t);
    }
    const F u = x.w, v = y.w, s = z.w;
    // Coefficients of the trilinear blend: k4 goes with u * v, k5 with u * s, k6 with v * s and k7
    // with u * v * s. The one for s alone is left out because nothing here differentiates by z.
    const F k1 = V[1] - V[0], k2 = V[2] - V[0];
    const F k4 = ((V[0] - V[1]) - V[2]) + V[3];
    const F k5 = ((V[0] - V[1]) - V[4]) + V[5];
    const F k6 = ((V[0] - V[2]) - V[4]) + V[6];
    const F k7 = ((((((V[1] + V[2]) + V[4]) + V[7]) - V[0]) - V[3]) - V[5]) - V[6];
    auto trilinear = [&](const F* g) {
        const F a = Lerp<L>(Lerp<L>(g[0], g[1], u), Lerp<L>(g[2], g[3], u), v);
        const F b = Lerp<L>(Lerp<L>(g[4], g[5], u), Lerp<L>(g[6], g[7], u), v);
        return Lerp<L>(a, b, s);
    };
    // As in 2D: the blended gradient component plus the fade's slope times the blend's derivative
    // by u. The factor f follows in the return.
    const F dx = trilinear(Gx) + x.dw * (((k1 + k4 * v) + k5 * s) + (k7 * v) * s);
    const F dy = trilinear(Gy) + y.dw * (((k2 + k4 * u) + k6 * s) + (k7 * u) * s);
    return {f * dx, f * dy};
}

template<class L, int D>
inline Derivatives<L> PerlinCore(const typename L::F p[3], typename L::F f)
{
    if constexpr (D == 1)
        return Perlin1D<L>(p, f);
    else if constexpr (D == 2)
        return Perlin2D<L>(p, f);
    else
        return Perlin3D<L>(p, f);
}

template<class L, int D>
Derivatives<L> OctavePerlin(const typename L::F p[3], typename L::F f, int octaves, typename L::F scale, typename L::F multiplier)
{
    typedef typename L::F F;
    Derivatives<L> g = PerlinCore<L, D>(p, f);
    F a = L::Set(1.0f), total = L::Set(1.0f), fk = f;
    for (int o = 1; o < octaves; ++o)
    {
        fk = scale * fk;
        a = a * multiplier;
        total = total + a;
        // The core multiplies by the frequency it is given, so each octave's derivative already
        // carries its own fk.
        const Derivatives<L> h = PerlinCore<L, D>(p, fk);
        g.g0 = g.g0 + a * h.g0;
        g.g1 = g.g1 + a * h.g1;
    }
    return {g.g0 / total, g.g1 / total};
}

template<class L, int D>
void CoreOnArrays(const float* p0, const float* p1, const float* p2, float f, bool octaveSum, int octaves, float scale, float multiplier,
                  NoiseDerivatives4& out)
{
    // Four results are produced in either form, in one step or in four, so each input array must
    // hold four floats.
    for (int k = 0; k < 4; k += L::kCount)
    {
        const typename L::F p[3] = {L::Load(p0 + k), L::Load(p1 + k), L::Load(p2 + k)};
        const Derivatives<L> g = octaveSum ? OctavePerlin<L, D>(p, L::Set(f), octaves, L::Set(scale), L::Set(multiplier))
                                           : PerlinCore<L, D>(p, L::Set(f));
        Store(out.g0 + k, g.g0);
        Store(out.g1 + k, g.g1);
    }
}
}

const int* GetNoisePermutation()
{
    return kPermutation.p;
}

// Runs the noise core on plain arrays, outside the particle kernel. Any lanes value other than 4
// selects the one-lane form, and f is used as given, without the kernel's lower limit.
template<int D>
void PerlinDerivatives(const float* p0, const float* p1, const float* p2, float f, NoiseDerivatives4& out, int lanes)
{
    if (lanes == 4)
        CoreOnArrays<Lanes4, D>(p0, p1, p2, f, false, 1, 1.0f, 0.0f, out);
    else
        CoreOnArrays<Lanes1, D>(p0, p1, p2, f, false, 1, 1.0f, 0.0f, out);
}

template<int D>
void OctavePerlinDerivatives(const float* p0, const float* p1, const float* p2, float f, int octaves, float scale, float multiplier,
                             NoiseDerivatives4& out, int lanes)
{
    if (lanes == 4)
        CoreOnArrays<Lanes4, D>(p0, p1, p2, f, true, octaves, scale, multiplier, out);
    else
        CoreOnArrays<Lanes1, D>(p0, p1, p2, f, true, octaves, scale, multiplier, out);
}

template void PerlinDerivatives<1>(const float*, const float*, const float*, float, NoiseDerivatives4&, int);
template void PerlinDerivatives<2>(const float*, const float*, const float*, float, NoiseDerivatives4&, int);
template void PerlinDerivatives<3>(const float*, const float*, const float*, float, NoiseDerivatives4&, int);
template void OctavePerlinDerivatives<1>(const float*, const float*, const float*, float, int, float, float, NoiseDerivatives4&, int);
template void OctavePerlinDerivatives<2>(const float*, const float*, const float*, float, int, float, float, NoiseDerivatives4&, int);
template void OctavePerlinDerivatives<3>(const float*, const float*, const float*, float, int, float, float, NoiseDerivatives4&, int);

// ---- the sampling kernel -----------------------------------------------------
namespace
{
// Handles one batch. Octave summing, dimension and axis mode are template parameters so that they
// are settled before the loop; settings that stay run-time values are read once above it.
template<class L, int D, bool OctaveSum, bool Separate>
void NoiseBatch(void* data)
{
    typedef typename L::F F;
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(data);
    const NoiseModule& m = *job.module;
    ParticleSystemParticles& ps = *job.particles;

    // The lower limit keeps the reciprocal finite when the frequency is 0.
    const F f = L::Set(std::max(m.frequency, 1e-6f));
    const F inv = Reciprocal(f);
    // The derivatives grow in proportion to the frequency. Damping multiplies by its inverse, so
    // that changing the frequency alters the size of the swirls but not the speed they give.
    const F dampSel = m.damping ? inv : L::Set(1.0f);
    // Moves the whole field by an amount fixed by the system's seed, so systems with different
    // seeds sample different places.
    const F R[3] = {L::Set(100.0f * job.offsets[0]), L::Set(100.0f * job.offsets[1]), L::Set(100.0f * job.offsets[2])};
    const F scroll = L::Set(m.scrollOffset);
    const F octaveScale = L::Set(m.octaveScale), octaveMultiplier = L::Set(m.octaveMultiplier);
    const RuntimeCurveLanes<L> strength[3] = {RuntimeCurveLanes<L>(m.strength), RuntimeCurveLanes<L>(Separate ? m.strengthY : m.strength),
                                            RuntimeCurveLanes<L>(Separate ? m.strengthZ : m.strength)};
    const RuntimeCurveLanes<L> remap[3] = {RuntimeCurveLanes<L>(m.remap), RuntimeCurveLanes<L>(Separate ? m.remapY : m.remap),
                                         RuntimeCurveLanes<L>(Separate ? m.remapZ : m.remap)};
    const RuntimeCurveLanes<L> position(m.positionAmount), rotation(m.rotationAmount);
    const bool strengthRandom = strength[0].NeedsRandom() || strength[1].NeedsRandom() || strength[2].NeedsRandom();
    const bool rotate = m.rotationAmount.GetScalar() != 0.0f;
    const bool remapOn = m.remapEnabled;
    const bool rotation3D = ps.uses3DRotation, sum = ps.usesNoiseSum, sample = ps.usesNoiseSample;
    const F zero = L::Set(0.0f), one = L::Set(1.0f), half = L::Set(0.5f), twoF = f + f, halfInv = half * inv;

    const float* pos[3] = {ps.position[0].data(), ps.position[1].data(), ps.position[2].data()};
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    const size_t first = job.first, end = job.end;
    // A batch's step is a multiple of four, so only the last batch can touch entries beyond its
    // end, and no two batches write to the same group.
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F t = L::Load(ages + i) * L::Set(0.01f);
        const typename L::I seed = L::Load(seeds + i);
        F k[3];
        if constexpr (Separate)
        {
            F u[3] = {zero, zero, zero};
            // Separate axes take three successive draws from one stream; otherwise a single draw
            // serves all three axes.
            if (strengthRandom)
            {
                ParticleRandomLanes<L> random(seed, ParticleStream::kNoiseStrength);
                for (F& v : u)
                    v = random.Next();
            }
            for (int a = 0; a < 3; ++a)
                k[a] = strength[a].Evaluate(t, u[a]);
        }
        else
        {
            const F u = strengthRandom ? ParticleRandomFirst<L>(seed, ParticleStream::kNoiseStrength) : zero;
            k[0] = k[1] = k[2] = strength[0].Evaluate(t, u);
        }

        const F PX = L::Load(pos[0] + i) + R[0], PY = L::Load(pos[1] + i) + R[1], PZ = L::Load(pos[2] + i) + R[2];
        // The constant shift along x makes B and C read another stretch of the lattice than A. It
        // does not affect derivatives.
        const F PX100 = PX + L::Set(100.0f);
        // The scroll goes on the last coordinate the noise reads.
        F A[3], B[3], C[3];
        if constexpr (D == 1)
        {
            A[0] = scroll + PZ, A[1] = PY, A[2] = PX;
            B[0] = scroll + PX100, B[1] = PZ, B[2] = PY;
            C[0] = scroll + PY, C[1] = PX100, C[2] = PZ;
        }
        else if constexpr (D == 2)
        {
            A[0] = PZ, A[1] = scroll + PY, A[2] = PX;
            B[0] = PX100, B[1] = scroll + PZ, B[2] = PY;
            C[0] = PY, C[1] = scroll + PX100, C[2] = PZ;
        }
        else
        {
            A[0] = PZ, A[1] = PY, A[2] = scroll + PX;
            B[0] = PX100, B[1] = PZ, B[2] = scroll + PY;
            C[0] = PY, C[1] = PX100, C[2] = scroll + PZ;
        }
        Derivatives<L> gA, gB, gC;
        if constexpr (OctaveSum)
        {
            gA = OctavePerlin<L, D>(A, f, m.octaves, octaveScale, octaveMultiplier);
            gB = OctavePerlin<L, D>(B, f, m.octaves, octaveScale, octaveMultiplier);
            gC = OctavePerlin<L, D>(C, f, m.octaves, octaveScale, octaveMultiplier);
        }
        else
        {
            gA = PerlinCore<L, D>(A, f);
            gB = PerlinCore<L, D>(B, f);
            gC = PerlinCore<L, D>(C, f);
        }
        // The curl of the potential (A, B, C). The coordinates were ordered for this: gC.g0 is C's
        // derivative by y and gB.g1 is B's by z, so the first component is dC/dy - dB/dz. In 1D
        // the g1 terms are 0, and each component varies along a single other axis.
        F c[3] = {gC.g0 - gB.g1, gA.g0 - gC.g1, gB.g0 - gA.g1};
        if (remapOn)
            for (int a = 0; a < 3; ++a)
            {
                // Brings the curl to 0..1 for the curve, and twoF scales the result back. With f =
                // 0.5 and c = 0.4, w is 0.7; the default line returns 0.4, and times 1 that is 0.4
                // again. A c of 3 is clamped to w = 1 and comes out as 1.
                const F w = Min(Max((halfInv * c[a]) * half + half, zero), one);
                c[a] = remap[a].Evaluate(w, one) * twoF;
            }
        F n[3];
        for (int a = 0; a < 3; ++a)
            n[a] = (dampSel * k[a]) * c[a];

        const F p = position.Evaluate(t, position.NeedsRandom() ? ParticleRandomFirst<L>(seed, ParticleStream::kNoisePositionAmount) : zero);
        for (int a = 0; a < 3; ++a)
        {
            float* v = ps.animatedVelocity[a].data() + i;
            // Added rather than assigned, so what is already in the animated velocity is kept.
            Store(v, L::Load(v) + p * n[a]);
        }
        const F dt = ParticleDeltaLanes<L>(job.deltaTime, i, first);
        if (rotate)
        {
            const F q = rotation.Evaluate(t, rotation.NeedsRandom() ? ParticleRandomFirst<L>(seed, ParticleStream::kNoiseRotationAmount) : zero);
            const F kr = (dt * L::Set(0.008726646f)) * q;
            // Without 3D rotation only the z angle, index 2, is turned.
            for (int a = rotation3D ? 0 : 2; a < 3; ++a)
            {
                float* r = ps.rotation[a].data() + i;
                Store(r, L::Load(r) + kr * n[a]);
            }
        }
        for (int a = 0; a < 3; ++a)
        {
            // The sum accumulates n over time while the sample is overwritten by each pass. Both
            // hold n before the position amount is applied.
            if (sum)
            {
                float* s = ps.noiseSum[a].data() + i;
                Store(s, L::Load(s) + dt * n[a]);
            }
            if (sample)
                Store(ps.noiseSample[a].data() + i, n[a]);
        }
    }
}

template<class L, int D>
NoiseBatchFunc SelectNoiseAxesVariant(bool octaveSum, bool separateAxes)
{
    if (octaveSum)
        return separateAxes ? &NoiseBatch<L, D, true, true> : &NoiseBatch<L, D, true, false>;
    return separateAxes ? &NoiseBatch<L, D, false, true> : &NoiseBatch<L, D, false, false>;
}

template<class L>
NoiseBatchFunc SelectNoiseKernel(int quality, bool octaveSum, bool separateAxes)
{
    // Quality 0, 1 and 2 stand for 1D, 2D and 3D noise. Any other value yields null, which Update
    // reports and DispatchNoiseJobs ignores.
    switch (quality)
    {
    case 0:
        return SelectNoiseAxesVariant<L, 1>(octaveSum, separateAxes);
    case 1:
        return SelectNoiseAxesVariant<L, 2>(octaveSum, separateAxes);
    case 2:
        return SelectNoiseAxesVariant<L, 3>(octaveSum, separateAxes);
    default:
        return nullptr;
    }
}
}

NoiseBatchFunc GetNoiseBatchKernel(int quality, bool octaveSum, bool separateAxes, bool oneLane)
{
    return oneLane ? SelectNoiseKernel<Lanes1>(quality, octaveSum, separateAxes) : SelectNoiseKernel<Lanes4>(quality, octaveSum, separateAxes);
}

// ---- the dispatch ----------------------------------------------------------
NoiseBatchPlan PlanNoiseBatches(size_t first, size_t end)
{
    NoiseBatchPlan plan;
    if (end <= first)
        return plan;
    const int n = static_cast<int>(end - first);
    // Rounded up, so a remainder gets a batch of its own.
    plan.count = (n + kNoiseBatchSize - 1) / kNoiseBatchSize;
    const int per = (n + plan.count - 1) / plan.count;
    // Rounding the step up to a multiple of four keeps lane groups from straddling two batches.
    // For 1000 particles in 3 batches, per is 334 and step 336, giving 336, 336 and 328.
    plan.step = ((per + 3) / 4) * 4;
    plan.recordsOnHeap = plan.count > kNoiseStackBatches;
    return plan;
}

// The same seed gives the same three offsets on each call, so the field stays in place from one
// update to the next.
void NoiseSeedOffsets(uint32_t randomSeed, float out[3])
{
    XorShiftRandom random(randomSeed);
    for (int i = 0; i < 3; ++i)
        out[i] = random.NextFloat();
}

namespace
{
struct NoiseJobList
{
    NoiseBatchFunc kernel;
    NoiseJobData* records;
};
void RunNoiseJob(void* data, unsigned index)
{
    const NoiseJobList& list = *static_cast<const NoiseJobList*>(data);
    // Job index i runs batch i + 1: batch 0 runs on the calling thread.
    list.kernel(&list.records[index + 1]);
}
}

// Splits the range into batches, runs them and returns once all are done. The jobs read the module
// and write the particle arrays through plain pointers, so neither may be changed elsewhere during
// the call.
NoiseBatchPlan DispatchNoiseJobs(NoiseBatchFunc kernel, const NoiseModule& module, ParticleSystemParticles& ps, uint32_t randomSeed, size_t first,
                                 size_t end, const float dt[4])
{
    const NoiseBatchPlan plan = PlanNoiseBatches(first, end);
    if (plan.count == 0 || kernel == nullptr)
        return plan;
    float offsets[3];
    NoiseSeedOffsets(randomSeed, offsets);
    // Up to 31 records on the stack; more from the heap, freed on every way
    // out.
    NoiseJobData stackRecords[kNoiseStackBatches];
    std::unique_ptr<NoiseJobData[]> heapRecords;
    NoiseJobData* records = stackRecords;
    if (plan.recordsOnHeap)
    {
        heapRecords.reset(new NoiseJobData[plan.count]);
        records = heapRecords.get();
    }
    for (int i = 0; i < plan.count; ++i)
    {
        NoiseJobData& r = records[i];
        r.module = &module;
        r.particles = &ps;
        r.first = first + static_cast<uint64_t>(i) * static_cast<uint64_t>(plan.step);
        // The last batch is cut at end, because the rounded step can reach past it.
        r.end = std::min<uint64_t>(r.first + static_cast<uint64_t>(plan.step), end);
        for (int k = 0; k < 3; ++k)
            r.offsets[k] = offsets[k];
        r.offsets[3] = 0.0f;
        for (int k = 0; k < 4; ++k)
            r.deltaTime[k] = dt[k];
    }
    if (plan.count == 1 || !JobQueueExists())
    {
        // Without a job queue the batches run here one after the other.
        for (int i = 0; i < plan.count; ++i)
            kernel(&records[i]);
        return plan;
    }
    // The list and the records belong to this call, and the jobs hold pointers to them, so the
    // wait below must come before any return.
    NoiseJobList list{kernel, records};
    JobWaitHandle handle;
    ScheduleJobForEach(handle, &RunNoiseJob, &list, static_cast<unsigned>(plan.count - 1), nullptr);
    // The calling thread does its own share before it waits, which is why only count - 1 jobs were
    // scheduled.
    kernel(&records[0]);
    WaitForJobAndClear(handle);
    return plan;
}

// ---- the module's passes -------------------------------------------------------
namespace
{
// The scroll speed's upper value at u: the random factor fixed at 1.
float EvaluateScrollSpeed(const MinMaxCurve& curve, float u)
{
    const RuntimeCurveLanes<Lanes1> lanes(curve);
    float out;
    Store(&out, lanes.Evaluate(Lanes1::Set(u), Lanes1::Set(1.0f)));
    return out;
}
}

void NoiseModule::Update(ParticleSystemParticles& ps, uint32_t randomSeed, float lengthInSec, size_t first, size_t end, const float dt[4],
                         bool firstPass, float timeInCycle, bool oneLane)
{
    // Advanced on the first pass only, or an update split into several passes would scroll too
    // far. It must precede the dispatch because the batches read scrollOffset. A speed of 3 and a
    // step of 0.02 add 0.06.
    if (firstPass)
        scrollOffset += dt[0] * EvaluateScrollSpeed(scrollSpeed, timeInCycle / lengthInSec);
    // A single octave equals the plain noise, so the summing kernel is used only from two upwards.
    const NoiseBatchFunc kernel = GetNoiseBatchKernel(quality, octaves >= 2, separateAxes, oneLane);
    if (kernel == nullptr)
    {
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    DispatchNoiseJobs(kernel, *this, ps, randomSeed, first, end, dt);
}

namespace
{
constexpr uint32_t kNoiseSizeAmountStream = 946354863u;

template<class L>
void NoiseSizeLoop(const NoiseModule& m, ParticleSystemParticles& ps, bool sizesWritten, size_t first, size_t end)
{
    typedef typename L::F F;
    const RuntimeCurveLanes<L> amount(m.sizeAmount);
    const bool random = amount.NeedsRandom();
    // With uniform sizes only the first axis is written, driven by the x component of the noise
    // sample.
    const int axes = ps.uses3DSize ? 3 : 1;
    const F zero = L::Set(0.0f), one = L::Set(1.0f), half = L::Set(0.5f);
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F t = L::Load(ps.agePercent.data() + i) * L::Set(0.01f);
        const F r = random ? ParticleRandomFirst<L>(L::Load(ps.randomSeed.data() + i), kNoiseSizeAmountStream) : zero;
        const F a = amount.Evaluate(t, r);
        for (int axis = 0; axis < axes; ++axis)
        {
            // If no earlier step has written sizes in this update, the start size is the base;
            // scaling the old size instead would compound the factor from update to update.
            const float* base = (sizesWritten ? ps.size[axis] : ps.startSize[axis]).data() + i;
            const F n = L::Load(ps.noiseSample[axis].data() + i);
            // The factor is 1 plus half of amount times noise. An amount of 1 and a sample of -0.5
            // give 0.75; an amount of 2 and a sample of -3 would give -2 and are held at 0, so the
            // factor never turns a size negative.
            Store(ps.size[axis].data() + i, L::Load(base) * Max(one + (half * a) * n, zero));
        }
    }
}
}

void NoiseModule::UpdateSize(ParticleSystemParticles& ps, bool sizesWritten, size_t first, size_t end, bool oneLane) const
{
    // Skipped when the amount is zero or when the store lacks the noise samples it reads or the
    // sizes it writes.
    if (sizeAmount.GetScalar() == 0.0f || !ps.usesNoiseSample || !ps.usesSize)
        return;
    if (oneLane)
        NoiseSizeLoop<Lanes1>(*this, ps, sizesWritten, first, end);
    else
        NoiseSizeLoop<Lanes4>(*this, ps, sizesWritten, first, end);
}
