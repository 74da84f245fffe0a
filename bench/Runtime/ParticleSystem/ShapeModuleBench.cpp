// The shape module placing 100,000 new particles per shape (and on the
// triangles of a 10,000-triangle mesh), four at a time against its one-lane
// twin over the same store in one run.  Prints the
// compiler and, per shape, the particles-per-second ratio with its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include "bench/Runtime/ParticleSystem/ParticleBenchSupport.h"
namespace
{
constexpr size_t kParticles = 100000;

struct BenchShape
{
    const char* name;
    int32_t type;
};
// The position in this table is the benchmark argument and also the number in the result key that
// main looks up. ApplyShapes and main take their bounds from its size, so a new shape needs just a
// new entry.
const BenchShape kShapes[] = {
    {"sphere", kShapeSphere}, {"hemisphere", kShapeHemisphere}, {"cone", kShapeCone}, {"box shell", kShapeBoxShell},
    {"circle", kShapeCircle}, {"edge", kShapeEdge},
};

// Declared ahead of its definition because PlaceRepeatedly calls it.
ParticleSystemParticles& Store();

// The timed loop: the whole store placed each pass.
template<bool FourLanes>
void PlaceRepeatedly(benchmark::State& state, ShapeModule& shape)
{
    ParticleSystemPlayback playback;
    Matrix4x4f emitter;
    emitter.SetIdentity();
    ParticleSystemParticles& ps = Store();
    for (auto _ : state)
    {
        if (FourLanes)
            shape.PlaceNewParticles(playback, ps, 0.0f, 0.0f, emitter, 0, true, kParticles);
        else
            shape.PlaceNewParticles1(playback, ps, 0.0f, 0.0f, emitter, 0, true, kParticles);
        // Letting the pointer escape makes the compiler assume the positions can be seen
        // elsewhere; together with ClobberMemory this keeps the stores from being removed.
        benchmark::DoNotOptimize(ps.position[0].data());
        benchmark::ClobberMemory();
    }
}

// A grid of 10,000 triangles (5,000 quads of two) with normals, in the
// shared form the shape reads.
SharedMeshData& GridMesh()
{
    // The lambda runs on the first call, and the mesh then stays in place for later repetitions
    // and for both variants.
    static SharedMeshData* data = [] {
        SharedMeshData* d = new SharedMeshData(kMemDefault);
        // 100 cells across need 101 vertices, and 50 cells up need 51 rows: 101 * 51 = 5,151
        // vertices, and 100 * 50 quads of two triangles make 10,000.
        const uint32_t side = 101, cellsX = 100, cellsY = 50;
        d->vertexData.Resize(side * (cellsY + 1), (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal), 0, DefaultStreamsLayout(),
                             kDefaultChannelFormats);
        const VertexData::StrideIterator p = d->vertexData.MakeStrideIterator(d->vertexData.GetDataPtr(), kVertexChannelPosition, 0);
        const VertexData::StrideIterator n = d->vertexData.MakeStrideIterator(d->vertexData.GetDataPtr(), kVertexChannelNormal, 0);
        for (uint32_t y = 0; y <= cellsY; ++y)
            for (uint32_t x = 0; x < side; ++x)
            {
                const uint32_t v = y * side + x;
                // The height takes one of five levels from 0 to 0.4, which keeps the grid from
                // being flat: x = 1, y = 0 gives 7 % 5 = 2, so 0.2. The normals all point along z
                // regardless of the slope.
                const float position[3] = {float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f}, normal[3] = {0.0f, 0.0f, 1.0f};
                // Each channel is stepped by its own stride, since the stream layout decides how
                // far apart a channel's values lie. The iterator exposes const data, hence the
                // cast for writing.
                std::memcpy(const_cast<uint8_t*>(p.data) + size_t(v) * p.stride, position, sizeof(position));
                std::memcpy(const_cast<uint8_t*>(n.data) + size_t(v) * n.stride, normal, sizeof(normal));
            }
        std::vector<uint32_t> indices;
        for (uint32_t y = 0; y < cellsY; ++y)
            for (uint32_t x = 0; x < cellsX; ++x)
            {
                const uint32_t v = y * side + x;
                // Two triangles share the diagonal from v + 1 to v + side. For the first cell v is
                // 0, giving 0, 1, 101 and 1, 102, 101.
                indices.insert(indices.end(), {v, v + 1, v + side, v + 1, v + side + 1, v + side});
            }
        d->indexFormat = kMeshIndexFormat32;
        // The buffer is sized in bytes: 30,000 indices of 4 bytes are 120,000, which must agree
        // with the 32-bit index format.
        d->indexBuffer.resize_uninitialized(indices.size() * 4);
        std::memcpy(d->indexBuffer.data(), indices.data(), indices.size() * 4);
        SubMesh sm;
        // One submesh covers the entire index list; its other fields keep their defaults.
        sm.indexCount = static_cast<uint32_t>(indices.size());
        d->subMeshes.push_back(sm);
        return d;
    }();
    return *data;
}

template<bool FourLanes>
void BM_MeshTriangles(benchmark::State& state)
{
    ShapeModule shape(kMemDefault);
    shape.type = kShapeMesh;
    shape.placementMode = kMeshTriangle;
    // The sampling tables are built from the same mesh that meshData is then pointed at, and both
    // are ready before timing begins.
    shape.BuildMeshSamplingTables(&GridMesh());
    shape.meshData = &GridMesh();
    shape.random.Seed(42u);
    PlaceRepeatedly<FourLanes>(state, shape);
    // The shared data is the bench's own: no reference was taken.
    shape.meshData = nullptr;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// One store serves all shapes and both variants. It is filled once with white particles of age 0
// at the origin, and PlaceRepeatedly does not restore it between passes.
ParticleSystemParticles& Store()
{
    static ParticleSystemParticles* ps = [] {
        ParticleSystemParticles* p = new ParticleSystemParticles(kMemDefault);
        p->Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p->position[a][i] = p->velocity[a][i] = 0.0f;
            p->color[i] = ColorRGBA32(255, 255, 255, 255);
            p->agePercent[i] = 0.0f;
        }
        return p;
    }();
    return *ps;
}

template<bool FourLanes>
void BM_ShapePlace(benchmark::State& state)
{
    ShapeModule shape(kMemDefault);
    shape.type = kShapes[state.range(0)].type;
    shape.radiusThickness = 0.5f;
    shape.boxThickness = Vector3f(0.25f, 0.25f, 0.25f);
    // A turn about all three axes keeps the shape's rotation from being the identity.
    shape.m_Rotation = Vector3f(10.0f, 20.0f, 30.0f);
    // The same seed in both variants starts their random sequences from the same state.
    shape.random.Seed(42u);
    PlaceRepeatedly<FourLanes>(state, shape);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

void ApplyShapes(benchmark::internal::Benchmark* b)
{
    // DenseRange includes its upper end, so six shapes need 0 to 5, hence the -1.
    b->DenseRange(0, int(sizeof(kShapes) / sizeof(kShapes[0])) - 1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
}  // namespace

BENCHMARK(BM_ShapePlace<true>)->Apply(ApplyShapes);
BENCHMARK(BM_ShapePlace<false>)->Apply(ApplyShapes);
BENCHMARK(BM_MeshTriangles<true>)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MeshTriangles<false>)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    std::printf("compiler: %s %s\n",
#if defined(__clang__)
                "clang",
#else
                "g++",
#endif
                __VERSION__);
    benchmark::Initialize(&argc, argv);
    particlebench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (size_t i = 0; i < sizeof(kShapes) / sizeof(kShapes[0]); ++i)
    {
        // Looking up a missing key in the map inserts a zero, so a shape left out by a filter
        // fails the test below and prints nothing.
        const double four = reporter.rates["BM_ShapePlace<true>/" + std::to_string(i)];
        const double one = reporter.rates["BM_ShapePlace<false>/" + std::to_string(i)];
        if (four > 0 && one > 0)
            std::printf("%-12s %8.1f M/s vs twin %8.1f M/s: %.2fx\n", kShapes[i].name, four / 1e6, one / 1e6, four / one);
    }
    // These benchmarks take no argument, so their keys end with the bare slash.
    const double four = reporter.rates["BM_MeshTriangles<true>/"], one = reporter.rates["BM_MeshTriangles<false>/"];
    if (four > 0 && one > 0)
        std::printf("%-12s %8.1f M/s vs twin %8.1f M/s: %.2fx\n", "mesh", four / 1e6, one / 1e6, four / one);
    benchmark::Shutdown();
    return 0;
}
