// Closest-hit raycasts against one 10,000-triangle mesh: through the kit
// stand-in's scene query and through Bullet's own collision world, in one
// run, with the ratio printed at the end.
#include "platform/physicskit/PxPhysicsAPI.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace physicskit;

namespace
{
// A wavy height field and a fixed set of downward rays are generated from constants, so the kit
// and Bullet get identical input. Each benchmark builds its own world around that mesh, then casts
// one ray per iteration, cycling through the set. The kit runs twice, with and without filter
// callbacks, to separate their cost from the query itself. The reporter stores each benchmark's
// rays per second as results arrive, and main divides them at the end.
constexpr int kCols = 50, kRows = 100;  // 50 x 100 quads = 10,000 triangles
// Must be a power of two, because the loops wrap their index with & (kRays - 1).
constexpr int kRays = 4096;

struct Terrain
{
    std::vector<PxVec3> verts;
    std::vector<PxU32> tris;
    Terrain()
    {
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kCols; ++c)
            {
                // Rows are 0.5 apart and columns 1, so the mesh covers 50 by 50 units, with
                // heights within 0.8 of zero. The inclusive loops give 51 x 101 = 5,151 vertices.
                float x = float(c), z = float(r) * 0.5f;
                verts.emplace_back(x, 0.8f * std::sin(0.37f * x) * std::cos(0.53f * z), z);
            }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
            {
                // a and b are neighbours in one row, d and e the two below them in the next. The
                // first quad has a = 0, b = 1, d = 51, e = 52 and gives triangles 0, 51, 1 and 1,
                // 51, 52.
                PxU32 a = PxU32(r * (kCols + 1) + c), b = a + 1, d = a + PxU32(kCols + 1), e = d + 1;
                tris.insert(tris.end(), {a, d, b, b, d, e});  // faces up (+y)
            }
    }
};

struct Ray
{
    PxVec3 origin, dir;
};

std::vector<Ray> MakeRays(unsigned seed)
{
    // A fixed seed gives the same rays on every call, which makes the benchmarks comparable.
    std::mt19937 rng(seed);
    // Origins reach 5 units past the mesh in x and 3 in z, so part of the rays miss and the cost
    // of a miss is measured too.
    std::uniform_real_distribution<float> x(-5.0f, float(kCols) + 5.0f), z(-3.0f, float(kRows) * 0.5f + 3.0f), tilt(-0.4f, 0.4f);
    std::vector<Ray> rays;
    for (int i = 0; i < kRays; ++i)
    {
        PxVec3 d(tilt(rng), -1.0f, tilt(rng));
        // Rays start at height 10, above every vertex. The direction is normalized so that the
        // cast length of 100 means true distance; even the steepest tilt still descends about 87
        // units over it.
        rays.push_back({PxVec3(x(rng), 10.0f, z(rng)), d.getNormalized()});
    }
    return rays;
}

class QuietErrors final : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char* message, const char* file, int line) override
    {
        std::fprintf(stderr, "kit: %s (%s:%d)\n", message, file, line);
    }
};

class HeapAllocator final : public PxAllocatorCallback
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: 20
    // becomes 32, and 32 stays 32. Its memory is given back with free.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

// Runs a task on the thread that submits it, so no worker threads disturb the timing. The release
// comes after run because it reports the task as done.
class InlineDispatcher final : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& t) override
    {
        t.run();
        t.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

PxFilterFlags Shader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& f, const void*, PxU32)
{
    f = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

// The engine's query filter: layer mask before, positive distance after.
struct LayerAndDistanceFilter final : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* s, const PxRigidActor*, PxHitFlags&) override
    {
        // The mask has all bits set, so every layer passes: the test is there for its cost, not to
        // reject anything. The & 31 keeps the shift below 32, so layer word 35 tests bit 3.
        return (0xffffffffu & (1u << (s->getQueryFilterData().word0 & 31))) ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& h) override
    {
        // The distance is a member of PxLocationHit, so the cast holds only for queries that yield
        // such hits, as the raycasts here do. A hit at distance 0 is dropped.
        return static_cast<const PxLocationHit&>(h).distance > 0 ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
};

void BM_Kit(benchmark::State& state, bool filtered)
{
    Terrain terrain;
    const std::vector<Ray> rays = MakeRays(1234);
    HeapAllocator alloc;
    QuietErrors errors;
    PxFoundation* f = PxCreateFoundation(PX_FOUNDATION_VERSION, alloc, errors);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *f, PxTolerancesScale());
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *f, PxCookingParams(physics->getTolerancesScale()));
    PxTriangleMeshDesc desc;
    desc.points = {terrain.verts.data(), sizeof(PxVec3), PxU32(terrain.verts.size())};
    // 12 bytes is the stride of one triangle, three 32-bit indices.
    desc.triangles = {terrain.tris.data(), 12, PxU32(terrain.tris.size() / 3)};
    PxTriangleMesh* mesh = cooking->createTriangleMesh(desc, physics->getPhysicsInsertionCallback());
    InlineDispatcher dispatcher;
    PxSceneDesc sd(physics->getTolerancesScale());
    sd.filterShader = Shader;
    // The scene keeps this pointer, so the dispatcher is a local of the whole function and not of
    // a smaller block.
    sd.cpuDispatcher = &dispatcher;
    PxScene* scene = physics->createScene(sd);
    PxMaterial* m = physics->createMaterial(0.5f, 0.5f, 0);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
    ground->createShape(PxTriangleMeshGeometry(mesh), &m, 1);
    scene->addActor(*ground);
    LayerAndDistanceFilter filter;
    const PxQueryFilterData plain(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC);
    // The two extra flags turn the callbacks on; the plain variant sets neither and passes no
    // filter object.
    const PxQueryFilterData withFilter(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const Ray& r = rays[i++ & (kRays - 1)];
        PxRaycastBuffer buf;
        bool hit = filtered ? scene->raycast(r.origin, r.dir, 100.0f, buf, PxHitFlag::eDEFAULT | PxHitFlag::eUV, withFilter, &filter)
                            : scene->raycast(r.origin, r.dir, 100.0f, buf, PxHitFlag::eDEFAULT | PxHitFlag::eUV, plain);
        hits += hit;
        benchmark::DoNotOptimize(buf.block.distance);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Both benchmarks publish this fraction, so a difference between them shows that they do not
    // find the same hits. The max avoids 0 / 0 when no ray was cast.
    state.counters["hit_fraction"] = double(hits) / double(std::max<size_t>(1, i));
    physics->release();
    cooking->release();
    mesh->release();
    f->release();
}

void BM_BulletDirect(benchmark::State& state)
{
    Terrain terrain;
    const std::vector<Ray> rays = MakeRays(1234);
    // Bullet reads the vertices and indices in place through these pointers and strides, so
    // terrain has to outlive the shape.
    btTriangleIndexVertexArray array(int(terrain.tris.size() / 3), reinterpret_cast<int*>(terrain.tris.data()), 12,
                                     int(terrain.verts.size()), &terrain.verts[0].x, sizeof(PxVec3));
    btBvhTriangleMeshShape shape(&array, true);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    world.addCollisionObject(&object);
    world.updateAabbs();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const Ray& r = rays[i++ & (kRays - 1)];
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        // Bullet takes two end points instead of a direction and a length. The factor 100 equals
        // the kit's maximum distance, so a closest-hit fraction of 0.12 corresponds to a distance
        // of 12.
        btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * 100.0f;
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hit_fraction"] = double(hits) / double(std::max<size_t>(1, i));
    // The object is declared after the world and so is destroyed before it; taking it out first
    // keeps the world's destructor from touching a dead object.
    world.removeCollisionObject(&object);
}

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            // Stored by name, so a later run with the same name replaces the earlier value. The
            // runs still go on to the console output.
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

BENCHMARK_CAPTURE(BM_Kit, plain, false);
BENCHMARK_CAPTURE(BM_Kit, engine_filter, true);
BENCHMARK(BM_BulletDirect);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bullet = reporter.rates["BM_BulletDirect"];
    for (const char* name : {"BM_Kit/plain", "BM_Kit/engine_filter"})
        if (bullet > 0 && reporter.rates[name] > 0)
            std::printf("%s: %.0f rays/s, Bullet direct %.0f rays/s, cost ratio %.3f\n", name, reporter.rates[name], bullet,
                        bullet / reporter.rates[name]);
    benchmark::Shutdown();
    return 0;
}
