// Skinning and matrix-array kernels against plain scalar loops, measured in
// the same run.  Two baselines: "Scalar" keeps the kernels' rounding steps
// (std::fma where they fuse, so the results are identical), "ScalarUnfused"
// is the naive loop with separate multiplies and adds.  The kernels run twice:
// on the path this processor takes, and on the form for processors without
// fused multiply-add (same results, rounded once through doubles).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/VectorMathKernels.h"

namespace
{
// Measures 4-bone skinning of 4096 vertices and a base * a * b product over 256 matrix pairs.
// Kernel benchmarks are templates on the kernel path and scalar ones on whether multiply-adds
// fuse, so each workload gets four variants. All variants of a workload share one static data set
// and write to the same output buffer, while the inputs stay unchanged after construction. Rates
// count vertices or matrices, which makes the variants directly comparable.
constexpr int kBones = 64;
constexpr int kVertices = 4096;
constexpr int kMatrices = 256;

// A vertex takes ten floats: position in 0 to 2, normal in 3 to 5, tangent in 6 to 8 and one extra
// float in 9. There is one influence record per vertex.
struct SkinData
{
    std::vector<Matrix4x4f> bones;
    std::vector<float> src, dst;
    std::vector<BoneInfluence4> influences;

    SkinData() : bones(kBones), src(kVertices * 10), dst(kVertices * 10), influences(kVertices)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (Matrix4x4f& m : bones)
            for (float& f : m.m_Data)
                f = u(rng);
        for (float& f : src)
            f = u(rng);
        std::uniform_real_distribution<float> w(0.0f, 1.0f);
        for (BoneInfluence4& inf : influences)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                inf.weight[k] = w(rng);
                sum += inf.weight[k];
                inf.boneIndex[k] = bone(rng);
            }
            // Dividing by the sum makes the four weights add up to 1: 0.5, 0.25, 0.75 and 0.5 sum
            // to 2 and become 0.25, 0.125, 0.375 and 0.25.
            for (int k = 0; k < 4; ++k)
                inf.weight[k] /= sum;
        }
    }
};

SkinData& Skin()
{
    static SkinData data;
    return data;
}

// The fused form rounds once, after the addition. The choice is made at compile time, so it adds
// no branch to the timed loops.
template<bool Fused>
inline float Madd(float a, float b, float c)
{
    if constexpr (Fused)
        return std::fma(a, b, c);
    else
        return a * b + c;
}

// Blends the four bone matrices into one by weight, then transforms the vertex with that single
// matrix. The end pointer is one past the last source float, and src, dst and inf advance
// together.
template<bool Fused>
void ScalarSkin4PNT(const Matrix4x4f* bones, const float* src, const float* end, const BoneInfluence4* inf, float* dst)
{
    for (; src < end; src += 10, dst += 10, ++inf)
    {
        float m[16];
        for (int e = 0; e < 16; ++e)
        {
            // The first term is a plain product and the others are added in order 1, 2, 3.
            // Changing that order would change the rounding, and with it the match with the
            // kernels.
            float s = inf->weight[0] * bones[inf->boneIndex[0]][e];
            for (int k = 1; k < 4; ++k)
                s = Madd<Fused>(inf->weight[k], bones[inf->boneIndex[k]][e], s);
            m[e] = s;
        }
        for (int r = 0; r < 3; ++r)
        {
            // Matrices are stored by column, so elements 12 to 14 are the translation. Only the
            // position adds it; normal and tangent are directions, and are not normalized again
            // afterwards.
            dst[r] = Madd<Fused>(m[8 + r], src[2], Madd<Fused>(m[4 + r], src[1], m[r] * src[0])) + m[12 + r];
            dst[3 + r] = Madd<Fused>(m[8 + r], src[5], Madd<Fused>(m[4 + r], src[4], m[r] * src[3]));
            dst[6 + r] = Madd<Fused>(m[8 + r], src[8], Madd<Fused>(m[4 + r], src[7], m[r] * src[6]));
        }
        // The tenth float is copied, not transformed.
        dst[9] = src[9];
    }
}

// Computes a * b by column: out[6] is column 1, row 2, or a[2]*b[4] + a[6]*b[5] + a[10]*b[6] +
// a[14]*b[7]. The output must not overlap an input, because inputs are still read after the first
// writes.
template<bool Fused>
void ScalarProduct(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = Madd<Fused>(a[12 + r], b[c * 4 + 3], Madd<Fused>(a[8 + r], b[c * 4 + 2], Madd<Fused>(a[4 + r], b[c * 4 + 1], a[r] * b[c * 4])));
}

// Multiplies as (m * a) * b; the grouping affects rounding. The result goes through a local array,
// so out may be the same array as a or b. The copy of 64 bytes is 16 floats.
template<bool Fused>
void ScalarArrayWithBase(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float t[16], r[16];
        ScalarProduct<Fused>(m->m_Data, a[i].m_Data, t);
        ScalarProduct<Fused>(t, b[i].m_Data, r);
        std::memcpy(out[i].m_Data, r, 64);
    }
}

struct MatrixData
{
    Matrix4x4f base;
    std::vector<Matrix4x4f> a, b, out;
    MatrixData() : a(kMatrices), b(kMatrices), out(kMatrices)
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& f : base.m_Data)
            f = u(rng);
        for (int i = 0; i < kMatrices; ++i)
            for (int e = 0; e < 16; ++e)
            {
                a[i][e] = u(rng);
                b[i][e] = u(rng);
            }
    }
};

MatrixData& Matrices()
{
    static MatrixData data;
    return data;
}

// Runs the kernels on one path for the benchmark's length: the processor's
// own choice, or the form for processors without fused multiply-add.
struct KernelPathScope
{
    KernelPathScope(benchmark::State& state, VectorKernelPath path)
    {
        // If the path is refused, the error makes the benchmark loop end without running an
        // iteration.
        if (!SetVectorKernelPath(path))
            state.SkipWithError("this processor cannot take the path");
    }
    // Goes back to the automatic choice, not to the path set before, so that the next benchmark
    // does not inherit this one.
    ~KernelPathScope() { SetVectorKernelPath(kVectorKernelPathAuto); }
};

template<VectorKernelPath Path>
void BM_Skin4BonesPNT_Kernel(benchmark::State& state)
{
    SkinData& d = Skin();
    // Has to be a named local declared before the loop: the path stays selected only while this
    // object lives.
    KernelPathScope path(state, Path);
    for (auto _ : state)
    {
        SkinPositionNormalTangent4Bones(d.bones.data(), d.src.data(), d.src.data() + d.src.size(), d.influences.data(), d.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

template<bool Fused>
void BM_Skin4BonesPNT_ScalarLoop(benchmark::State& state)
{
    SkinData& d = Skin();
    for (auto _ : state)
    {
        ScalarSkin4PNT<Fused>(d.bones.data(), d.src.data(), d.src.data() + d.src.size(), d.influences.data(), d.dst.data());
        // Makes the compiler treat the output as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

template<VectorKernelPath Path>
void BM_MatrixArrayWithBase_Kernel(benchmark::State& state)
{
    MatrixData& d = Matrices();
    KernelPathScope path(state, Path);
    for (auto _ : state)
    {
        // Both the kernel and the scalar loop take the base matrix by pointer and one count for
        // all three arrays.
        MultiplyMatrixArrayWithBase4x4(&d.base, d.a.data(), d.b.data(), d.out.data(), kMatrices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

template<bool Fused>
void BM_MatrixArrayWithBase_ScalarLoop(benchmark::State& state)
{
    MatrixData& d = Matrices();
    for (auto _ : state)
    {
        ScalarArrayWithBase<Fused>(&d.base, d.a.data(), d.b.data(), d.out.data(), kMatrices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
}

// Name replaces the template spelling in the results.
BENCHMARK(BM_Skin4BonesPNT_Kernel<kVectorKernelPathAuto>)->Name("BM_Skin4BonesPNT_Kernel");
BENCHMARK(BM_Skin4BonesPNT_Kernel<kVectorKernelPathEmulatedFma>)->Name("BM_Skin4BonesPNT_KernelWithoutFma");
BENCHMARK(BM_Skin4BonesPNT_ScalarLoop<true>)->Name("BM_Skin4BonesPNT_Scalar");
BENCHMARK(BM_Skin4BonesPNT_ScalarLoop<false>)->Name("BM_Skin4BonesPNT_ScalarUnfused");
BENCHMARK(BM_MatrixArrayWithBase_Kernel<kVectorKernelPathAuto>)->Name("BM_MatrixArrayWithBase_Kernel");
BENCHMARK(BM_MatrixArrayWithBase_Kernel<kVectorKernelPathEmulatedFma>)->Name("BM_MatrixArrayWithBase_KernelWithoutFma");
BENCHMARK(BM_MatrixArrayWithBase_ScalarLoop<true>)->Name("BM_MatrixArrayWithBase_Scalar");
BENCHMARK(BM_MatrixArrayWithBase_ScalarLoop<false>)->Name("BM_MatrixArrayWithBase_ScalarUnfused");

BENCHMARK_MAIN();
