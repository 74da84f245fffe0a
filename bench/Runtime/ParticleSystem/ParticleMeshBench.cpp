// Mesh particles: 20,000 particles each drawn as a 24-vertex, 36-index
// mesh (position, normal, colour, one texture set: 36 bytes a vertex),
// written by the mesh writer against a plain loop that copies the same
// vertex bytes and indices per particle.  Prints the compiler and the
// ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/ParticleSystem/ParticleMeshWriter.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include "bench/Runtime/ParticleSystem/ParticleBenchSupport.h"

namespace
{
// Measures how much the mesh writer costs beyond moving the bytes it must produce. One static
// fixture holds a random mesh, the particles and the output buffers that both benchmarks fill in
// turn. The writer assembles its vertices from separate source attributes, while the plain loop
// copies a block already in the written layout and only rebases the indices. Main then compares
// the two particle rates.
constexpr size_t kParticles = 20000;
// A written vertex is position 12, normal 12, colour 4 and uv 8, which makes 36 bytes.
constexpr uint32_t kVertices = 24, kIndices = 36, kStride = 36;

// The source vertex has no colour and takes 32 bytes, so it can't be copied straight to the
// 36-byte output.
struct MeshVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// source points into the two vectors and params points at source, so after construction the
// vectors must not grow and the object must not be copied or moved. Mesh() keeps it in a static
// for that reason.
struct BenchMesh
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // The written layout of the same vertices: what the plain loop copies.
    std::vector<uint8_t> written;
    ParticleMeshSource source;
    ParticleSystemParticles ps{kMemDefault};
    std::vector<ColorRGBA32> colors;
    std::vector<uint8_t> out;
    std::vector<uint16_t> outIndices;
    ParticleMeshParams params;

    BenchMesh() : written(kVertices * kStride), colors(kParticles), out(size_t(kParticles) * kVertices * kStride), outIndices(kParticles * kIndices)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (uint32_t j = 0; j < kVertices; ++j)
            vertices.push_back({{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng)}});
        // The remainder keeps each index below 24; the triangles are random, as only the amount of
        // work matters.
        for (uint32_t k = 0; k < kIndices; ++k)
            indices.push_back(uint16_t(rng() % kVertices));
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        source.vertexCount = kVertices;
        // The attributes are interleaved, so each pointer starts at its field in the first vertex
        // and advances by sizeof(MeshVertex).
        source.position = base + offsetof(MeshVertex, position);
        source.normal = base + offsetof(MeshVertex, normal);
        source.uv[0] = base + offsetof(MeshVertex, uv);
        source.positionStride = source.normalStride = source.uvStride[0] = sizeof(MeshVertex);
        source.indices = indices.data();
        source.indexCount = kIndices;
        for (uint32_t j = 0; j < kVertices; ++j)
        {
            uint8_t* w = written.data() + j * kStride;
            std::memcpy(w, vertices[j].position, 12);
            std::memcpy(w + 12, vertices[j].normal, 12);
            // The mesh has no colour of its own, so four bytes of 255 take its place between the
            // normal and the uv, which starts at 28.
            std::memset(w + 24, 255, 4);
            std::memcpy(w + 28, vertices[j].uv, 8);
        }
        std::uniform_real_distribution<float> spread(-10.0f, 10.0f);
        for (auto* s : {&ps.position[0], &ps.position[1], &ps.position[2], &ps.rotation[0], &ps.rotation[1], &ps.rotation[2], &ps.startSize[0],
                        &ps.startSize[1], &ps.startSize[2], &ps.agePercent})
        {
            s->reserve(kParticles);
            s->resize_initialized(kParticles, 0.0f);
            for (float& v : *s)
                v = spread(rng);
        }
        ps.randomSeed.reserve(kParticles);
        ps.randomSeed.resize_initialized(kParticles, 0u);
        for (size_t i = 0; i < kParticles; ++i)
        {
            ps.startSize[0][i] = 0.5f + 0.05f * std::abs(ps.startSize[0][i]);
            // As the spread is -10 to 10, ages fall between 0 and 50 percent and no particle has
            // reached the end of its life.
            ps.agePercent[i] = 5.0f * std::abs(ps.agePercent[i]);
            ps.randomSeed[i] = uint32_t(rng());
            colors[i] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255);
        }
        params.alignment = 1;
        params.meshes = &source;
        params.meshCount = 1;
        params.normals = true;
        params.colors = true;
        params.texCoordCount = 1;
        params.outputIndices32 = false;
    }
};

BenchMesh& Mesh()
{
    static BenchMesh m;
    return m;
}

void BM_MeshWriter(benchmark::State& state)
{
    BenchMesh& m = Mesh();
    // The output buffer is sized for 36-byte vertices. A different stride would make the
    // comparison uneven, and a larger one would run past the buffer, so the benchmark stops before
    // the first write.
    if (ParticleMeshVertexStride(m.params) != kStride)
    {
        state.SkipWithError("the written vertex is not 36 bytes");
        return;
    }
    for (auto _ : state)
    {
        // Passing the call's result to DoNotOptimize keeps it alive, and ClobberMemory does the
        // same for the vertices and indices written.
        benchmark::DoNotOptimize(WriteMeshParticles(m.params, m.ps, m.colors.data(), nullptr, kParticles, m.out.data(), m.outIndices.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

void BM_PlainCopy(benchmark::State& state)
{
    BenchMesh& m = Mesh();
    for (auto _ : state)
    {
        uint8_t* out = m.out.data();
        uint16_t* indices = m.outIndices.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            // One copy moves a whole particle's mesh, 24 * 36 = 864 bytes, the same for each
            // particle.
            std::memcpy(out, m.written.data(), kVertices * kStride);
            out += kVertices * kStride;
            const uint16_t base = uint16_t(i * kVertices);
            // Adding the base moves the mesh's indices on to this particle's own vertices: for the
            // second particle, index 5 becomes 29.
            for (uint32_t k = 0; k < kIndices; ++k)
                indices[k] = uint16_t(m.indices[k] + base);
            indices += kIndices;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
}

BENCHMARK(BM_MeshWriter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    particlebench::PrintCompiler();
    benchmark::Initialize(&argc, argv);
    particlebench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The quotient below is the copy's rate over the writer's, a ratio of times: 2 M/s against 10
    // M/s prints 5.00x.
    const double writer = reporter.rates["BM_MeshWriter/"], plain = reporter.rates["BM_PlainCopy/"];
    if (writer > 0 && plain > 0)
        std::printf("mesh particles (24 vertices) %8.3f M/s vs plain copy %8.3f M/s: %.2fx the copy's time\n", writer / 1e6,
                    plain / 1e6, plain / writer);
    benchmark::Shutdown();
    return 0;
}
