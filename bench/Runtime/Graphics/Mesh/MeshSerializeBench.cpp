// Reading a 200,000-vertex uncompressed mesh with the streamed reader from
// memory, and decompressing the same mesh compressed at level 1, each
// against memcpy of the uncompressed record's bytes; ratios printed at the
// end as our byte rate over memcpy's.
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Builds a grid mesh, serialises it once into a byte vector, and measures reading it back and
// decompressing a packed copy of it. The mesh and its bytes are cached in statics that the
// benchmarks share. All three benchmarks report the size of that byte vector as their work, which
// puts their rates on one scale. The reporter saves bytes per second by name, and main divides the
// two mesh rates by the memcpy rate.
constexpr uint32_t kSerializeBenchSide = 400;
// 400 columns by 500 rows, 200,000 vertices.
constexpr uint32_t kSerializeBenchVertices = kSerializeBenchSide * 500;

// Also brings up the type system, which has to happen before the first CreateMesh. The benchmarks
// therefore fetch SerializeBenchBytes, which leads here, before creating their own target mesh;
// swapping those steps would create a mesh of an unregistered type.
Mesh* SerializeBenchMesh()
{
    static Mesh* s_Mesh = nullptr;
    if (s_Mesh != nullptr)
        return s_Mesh;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterMeshClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    s_Mesh = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> p(kSerializeBenchVertices), n(kSerializeBenchVertices);
    std::vector<float> uv(size_t(kSerializeBenchVertices) * 2);
    for (uint32_t i = 0; i < kSerializeBenchVertices; ++i)
    {
        // Vertex 850 is column 50 of row 2. Heights follow a smooth wave instead of noise.
        const float x = float(i % kSerializeBenchSide), z = float(i / kSerializeBenchSide);
        p[i] = Vector3f(x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z);
        n[i] = Vector3f(0.0f, 1.0f, 0.0f);
        uv[i * 2] = x / kSerializeBenchSide;
        uv[i * 2 + 1] = z / 500.0f;
    }
    s_Mesh->SetVertices(p.data(), p.size());
    s_Mesh->SetNormals(n.data(), n.size());
    s_Mesh->SetUVs(0, uv.data(), 2, kSerializeBenchVertices);
    std::vector<uint32_t> idx;
    // Stops one short in both directions because each cell also uses the next row and column. That
    // gives 499 x 399 cells of two triangles, or 1,194,606 indices.
    for (uint32_t z = 0; z + 1 < 500; ++z)
        for (uint32_t x = 0; x + 1 < kSerializeBenchSide; ++x)
        {
            // a is a corner of the cell and b the vertex one row further on; the two triangles
            // share the edge from b to a + 1.
            const uint32_t a = z * kSerializeBenchSide + x, b = a + kSerializeBenchSide;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    // Indices reach 199,999, too large for 16 bits.
    s_Mesh->SetIndexFormat(kMeshIndexFormat32);
    s_Mesh->SetIndices(idx.data(), static_cast<uint32_t>(idx.size()), 0, kPrimitiveTriangles, 0);
    return s_Mesh;
}

const std::vector<uint8_t>& SerializeBenchBytes()
{
    static std::vector<uint8_t> s_Bytes;
    // The first caller does the writing, and later callers get the same vector by reference.
    if (s_Bytes.empty())
    {
        MemoryCacheWriter cache(s_Bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        SerializeBenchMesh()->VirtualRedirectTransfer(writer);
        // Finishes the write before the vector is returned, since the callers rely on both its
        // contents and its size.
        writer.GetCachedWriter().CompleteWriting();
    }
    return s_Bytes;
}

void BM_StreamedMeshRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SerializeBenchBytes();
    Mesh* target = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        // The cache and reader are rebuilt each time so that reading starts at byte 0 again; their
        // construction is part of the measured time. The target mesh is reused.
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        target->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
    }
    // Tested after timing, so a read that yields a wrong mesh turns into an error instead of a
    // good-looking rate.
    if (target->GetVertexCount() != kSerializeBenchVertices)
        state.SkipWithError("read back the wrong vertex count");
    DestroySingleObject(target);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_DecompressLevel1(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SerializeBenchBytes();
    CompressedMesh packed;
    // Packing happens once, before the loop, so only decompression is timed.
    packed.Compress(*SerializeBenchMesh(), GetMeshCompressionBits(1));
    Mesh* target = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
    // Set before the first Decompress because the grid's indices need 32 bits.
    target->SetIndexFormat(kMeshIndexFormat32);
    for (auto _ : state)
    {
        packed.Decompress(*target);
        benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
    }
    if (target->GetVertexCount() != kSerializeBenchVertices)
        state.SkipWithError("decompressed the wrong vertex count");
    DestroySingleObject(target);
    // Counts the uncompressed record, not the packed size, so the rate says how fast usable mesh
    // data is produced and can be set against memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_MemcpyMeshBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SerializeBenchBytes();
    std::vector<uint8_t> destination(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(BM_StreamedMeshRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressLevel1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyMeshBytes)->Unit(benchmark::kMillisecond);

// Same pass-through scheme as a plain console reporter, with the byte rate saved first. A run
// without that counter adds nothing to the map.
class MeshSerializeRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MeshSerializeRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair
    {
        const char* ours;
        const char* peer;
    };
    // Both pairs share one peer, so filtering out the memcpy benchmark removes both ratio lines.
    const Pair pairs[] = {{"BM_StreamedMeshRead", "BM_MemcpyMeshBytes"}, {"BM_DecompressLevel1", "BM_MemcpyMeshBytes"}};
    for (const Pair& p : pairs)
    {
        // Absent names come back as 0 and fail the test below. A value of 0.25 would mean a
        // quarter of memcpy's byte rate.
        const double ours = reporter.rates[p.ours];
        const double peer = reporter.rates[p.peer];
        if (ours > 0 && peer > 0)
            std::printf("%s / %s: %.3f\n", p.ours, p.peer, ours / peer);
    }
    return 0;
}
