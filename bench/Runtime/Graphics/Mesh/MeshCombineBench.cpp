// Combining 200 instances of a 2,000-vertex mesh (position, normal, tangent,
// UV, colour) with their matrices against a plain loop transforming and
// copying the same vertices into one interleaved buffer; the ratio of the
// times is printed at the end.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Builds one source mesh and 200 placed instances of it, then times merging them through the mesh
// combiner and through a hand-written loop. Both benchmarks use the same records, so the matrices
// and vertices match. The hand-written loop first unpacks the source into flat arrays, leaving
// only transform and copy work inside the timing. Times are kept by name in the reporter and
// divided in main.
constexpr uint32_t kCombineBenchVertices = 2000;
constexpr int kCombineBenchInstances = 200;

// Made on the first call and shared by all instances. CombineBenchRecords calls it while filling
// the records, so the mesh exists before either timed loop.
Mesh* CombineBenchSource()
{
    static Mesh* s_Mesh = nullptr;
    if (s_Mesh != nullptr)
        return s_Mesh;
    // This program creates no graphics device, so the vertex format masks are set by hand, and
    // before the mesh receives any channel.
    for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
        mask = 0xF;
    s_Mesh = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> p(kCombineBenchVertices), n(kCombineBenchVertices);
    std::vector<float> t(kCombineBenchVertices * 4), uv(kCombineBenchVertices * 2);
    std::vector<uint8_t> c(kCombineBenchVertices * 4);
    for (uint32_t i = 0; i < kCombineBenchVertices; ++i)
    {
        p[i] = Vector3f(std::sin(float(i)), std::cos(float(i) * 0.5f), float(i % 17) * 0.1f);
        // The x component is 1, so the vector has a length to normalise whatever i is.
        n[i] = Normalize(Vector3f(1.0f, float(i % 5), 0.5f));
        t[i * 4] = 1;
        t[i * 4 + 1] = t[i * 4 + 2] = 0;
        t[i * 4 + 3] = 1;
        uv[i * 2] = float(i) / kCombineBenchVertices;
        uv[i * 2 + 1] = 0.5f;
        // The cast wraps at 256, so vertex 300 gets the value 44 in its four colour bytes.
        c[i * 4] = c[i * 4 + 1] = c[i * 4 + 2] = c[i * 4 + 3] = uint8_t(i);
    }
    s_Mesh->SetVertices(p.data(), p.size());
    s_Mesh->SetNormals(n.data(), n.size());
    s_Mesh->SetTangents(t.data(), kCombineBenchVertices);
    s_Mesh->SetUVs(0, uv.data(), 2, kCombineBenchVertices);
    s_Mesh->SetColors32(c.data(), kCombineBenchVertices);
    std::vector<uint32_t> tris;
    // Stops at the triangle 1995, 1996, 1997, which is 666 triangles. The extra one below brings
    // in vertices 1998 and 1999, for 2,001 indices altogether.
    for (uint32_t i = 0; i + 2 < kCombineBenchVertices; i += 3)
        tris.insert(tris.end(), {i, i + 1, i + 2});
    // The last vertices too, so the submesh spans all of them.
    tris.insert(tris.end(), {kCombineBenchVertices - 2, kCombineBenchVertices - 1, 0});
    s_Mesh->SetIndexFormat(kMeshIndexFormat32);
    s_Mesh->SetIndices(tris.data(), uint32_t(tris.size()), 0, kPrimitiveTriangles, 0);
    return s_Mesh;
}

std::vector<CombineInstance> CombineBenchRecords()
{
    std::vector<CombineInstance> records(kCombineBenchInstances);
    for (int i = 0; i < kCombineBenchInstances; ++i)
    {
        Matrix4x4f& m = records[size_t(i)].transform;
        // Instance i is turned about z by 0.1 * i radians and placed on a grid 20 wide and 10
        // high: i = 45 goes to x = 5, y = 2. The matrices hold only rotation and translation,
        // which the plain loop relies on for its normals.
        const float a = 0.1f * float(i), ca = std::cos(a), sa = std::sin(a);
        m.SetIdentity();
        m.Get(0, 0) = ca;
        m.Get(0, 1) = -sa;
        m.Get(1, 0) = sa;
        m.Get(1, 1) = ca;
        m.Get(0, 3) = float(i % 20);
        m.Get(1, 3) = float(i / 20);
        records[size_t(i)].mesh = CombineBenchSource();
    }
    return records;
}

void BM_CombineMeshes(benchmark::State& state)
{
    const std::vector<CombineInstance> records = CombineBenchRecords();
    // One target serves all iterations, so repeated combining into an existing mesh is what gets
    // measured.
    Mesh* target = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        CombineMeshes(records.data(), records.size(), *target, true, true);
        benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
    }
    // Checked once after the loop: 2,000 x 200 makes 400,000 vertices. A combine that dropped
    // instances or piled up results from earlier iterations would show here as an error.
    if (target->GetVertexCount() != kCombineBenchVertices * kCombineBenchInstances)
        state.SkipWithError("wrong vertex count");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCombineBenchVertices * kCombineBenchInstances);
}

// Position, normal, tangent, UV and colour of one vertex, as the mesh packs
// them.
struct CombineBenchVertex
{
    // Twelve floats and four bytes make 52 bytes with no padding.
    float p[3], n[3], t[4], uv[2];
    uint8_t c[4];
};

void BM_PlainTransformCopy(benchmark::State& state)
{
    const std::vector<CombineInstance> records = CombineBenchRecords();
    Mesh* source = CombineBenchSource();
    std::vector<Vector3f> p(kCombineBenchVertices), n(kCombineBenchVertices);
    std::vector<float> t(kCombineBenchVertices * 4), uv(kCombineBenchVertices * 2);
    std::vector<uint8_t> c(kCombineBenchVertices * 4);
    source->GetVertices(p.data());
    source->GetUVs(0, 2, uv.data());
    source->GetColors32(c.data());
    StrideIterator<Vector3f> ni = source->GetChannelBegin<Vector3f>(kVertexChannelNormal, kVertexFormatFloat, 3);
    // The iterator advances by whole vertices, so ti[i] is the first of the four tangent floats of
    // vertex i; the 16-byte copy takes the other three from behind it.
    StrideIterator<float> ti = source->GetChannelBegin<float>(kVertexChannelTangent, kVertexFormatFloat, 4);
    for (uint32_t i = 0; i < kCombineBenchVertices; ++i)
    {
        n[i] = ni[i];
        std::memcpy(&t[i * 4], &ti[i], 16);
    }
    // Sized up front for 400,000 vertices, about 20.8 MB, so no allocation falls inside the
    // timing.
    std::vector<CombineBenchVertex> out(size_t(kCombineBenchVertices) * kCombineBenchInstances);
    for (auto _ : state)
    {
        // Moves on without being reset between instances, so their vertices land one block after
        // another.
        CombineBenchVertex* o = out.data();
        for (const CombineInstance& r : records)
        {
            const Matrix4x4f& m = r.transform;
            for (uint32_t i = 0; i < kCombineBenchVertices; ++i, ++o)
            {
                const Vector3f q = m.MultiplyPoint3(p[i]);
                // Directions take the rotation but not the translation. Using the same matrix for
                // normals, with no renormalising, holds because the matrices have no scale.
                const Vector3f d = m.MultiplyVector3(n[i]);
                const Vector3f e = m.MultiplyVector3(Vector3f(t[i * 4], t[i * 4 + 1], t[i * 4 + 2]));
                std::memcpy(o->p, &q.x, 12);
                std::memcpy(o->n, &d.x, 12);
                std::memcpy(o->t, &e.x, 12);
                // The fourth tangent component is a sign, not a direction, so it is copied
                // untransformed.
                o->t[3] = t[i * 4 + 3];
                std::memcpy(o->uv, &uv[i * 2], 8);
                std::memcpy(o->c, &c[i * 4], 4);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCombineBenchVertices * kCombineBenchInstances);
}

BENCHMARK(BM_CombineMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTransformCopy)->Unit(benchmark::kMillisecond);

// Stores time per iteration by name. The two benchmarks share the millisecond unit, so their
// quotient has none.
class CombineRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CombineRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Here time is compared, not rate: 2.0 would mean combining takes twice as long as the plain
    // loop. A benchmark that did not run reads as 0 and no line is printed.
    const double ours = reporter.times["BM_CombineMeshes"], peer = reporter.times["BM_PlainTransformCopy"];
    if (ours > 0 && peer > 0)
        std::printf("BM_CombineMeshes / BM_PlainTransformCopy time: %.3f\n", ours / peer);
    return 0;
}
