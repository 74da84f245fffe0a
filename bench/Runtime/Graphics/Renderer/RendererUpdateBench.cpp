// The renderer update pass over 10,000 moved mesh renderers (100
// hierarchies of a root and 99 children) at 1 and 4 job workers, against a
// plain loop computing the same world matrices and bounds from the same
// local poses.  Ratios printed at the end.
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// Together with the next constant this gives 100 * (1 + 99) = 10,000 objects.
constexpr int kUpdateBenchRoots = 100;
constexpr int kUpdateBenchChildren = 99;

// Transforms are stored one hierarchy after another, root first, so the root of entry i is at i -
// i % 100. The plain loop rebuilds its parent indices from this order.
struct UpdateBenchWorld
{
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    Mesh* mesh = nullptr;
};

// Creates the engine state and scene once and hands out the same world afterwards, so the runs
// with different worker counts and the plain loop share the same objects. The first call is
// expensive and belongs before a timing loop.
UpdateBenchWorld& BenchWorld()
{
    static UpdateBenchWorld* s_World = nullptr;
    if (s_World != nullptr)
        return *s_World;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterPhysicsClasses();
    RegisterShaderRuntime();
    RegisterRendererClasses();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
        mask = 0xF;
    SetGfxDevice(new GfxDeviceNull());
    Renderer::CreateIdentityTransform();
    s_World = new UpdateBenchWorld();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    // One triangle shared by all renderers. It spans -1..1 in x and 0..1 in y and z, so its box
    // has centre (0, 0.5, 0.5) and extent (1, 0.5, 0.5).
    const Vector3f p[3] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    mesh->SetVertices(p, 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles, 0);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    s_World->mesh = mesh;
    for (int r = 0; r < kUpdateBenchRoots; ++r)
    {
        Transform* root = nullptr;
        // The bound is inclusive: c = 0 makes the root and 1 to 99 its children.
        for (int c = 0; c <= kUpdateBenchChildren; ++c)
        {
            GameObject* go = CreateGameObjectWithComponents("Item", {"Transform", "MeshFilter", "MeshRenderer"});
            Transform* t = go->QueryComponent<Transform>();
            if (root != nullptr)
                t->SetParent(root, 0);
            else
                root = t;
            // The local pose is written after parenting, so the final local values are these
            // whatever SetParent did to them.
            t->SetLocalPosition(Vector3f(float(r), float(c) * 0.1f, 1));
            // A unit quaternion about y with half-angle 0.01 * c, so the last child is turned by
            // 1.98 radians.
            t->SetLocalRotation(Quaternionf(0, std::sin(0.01f * float(c)), 0, std::cos(0.01f * float(c))));
            t->SetLocalScale(Vector3f(1, 1 + 0.01f * float(c), 1));
            go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
            s_World->objects.push_back(go);
            s_World->transforms.push_back(t);
        }
    }
    return *s_World;
}

// Gives roots and children the same new local z. Callers pass a growing step, so consecutive
// iterations write different positions.
void MoveAll(UpdateBenchWorld& world, float step)
{
    for (Transform* t : world.transforms)
    {
        Vector3f p = t->GetLocalPosition();
        p.z = step;
        t->SetLocalPosition(p);
    }
}

void BM_RendererUpdateAll(benchmark::State& state)
{
    UpdateBenchWorld& world = BenchWorld();
    // Each run makes its own queue with the requested number of workers and destroys it after the
    // loop, so the next run can choose another count.
    CreateJobQueue("Job", "Worker", static_cast<int>(state.range(0)));
    float step = 0;
    for (auto _ : state)
    {
        // Moving the transforms is setup and is kept off the clock; only UpdateFrame is timed.
        state.PauseTiming();
        MoveAll(world, step += 1);
        state.ResumeTiming();
        GetRendererUpdateManager().UpdateFrame();
    }
    DestroyJobQueue();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.objects.size()));
}

// The same data without the engine: local poses in arrays, parents first.
struct PlainPose
{
    float t[3], q[4], s[3];
    // Index of the root in the same array, or -1 for a root. It is always lower than the pose's
    // own index.
    int parent;
};

// Writes a column-major 4x4 from translation, rotation and scale; the quaternion must have unit
// length. Each group of three in r is a rotated axis, multiplied by that axis's scale. A quarter
// turn about y (y = w = 0.7071) with x scale 2 makes the first column (0, 0, -2).
void PlainMatrix(const PlainPose& p, float* m)
{
    const float x = p.q[0], y = p.q[1], z = p.q[2], w = p.q[3];
    const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 2 * (x * y - w * z), 1 - 2 * (x * x + z * z),
        2 * (y * z + w * x), 2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            m[c * 4 + row] = r[c * 3 + row] * p.s[c];
        m[c * 4 + 3] = 0;
    }
    m[12] = p.t[0], m[13] = p.t[1], m[14] = p.t[2], m[15] = 1;
}

void BM_PlainWorldMatrixLoop(benchmark::State& state)
{
    UpdateBenchWorld& world = BenchWorld();
    std::vector<PlainPose> poses;
    for (size_t i = 0; i < world.transforms.size(); ++i)
    {
        Transform* t = world.transforms[i];
        const Vector3f p = t->GetLocalPosition(), s = t->GetLocalScale();
        const Quaternionf q = t->GetLocalRotation();
        // With 100 entries per hierarchy, pose 250 gets parent 200, while pose 200 has remainder 0
        // and gets -1.
        poses.push_back(PlainPose{{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z}, i % (kUpdateBenchChildren + 1) == 0 ? -1 : int(i - i % (kUpdateBenchChildren + 1))});
    }
    const AABB local = world.mesh->GetBounds();
    std::vector<float> worldM(poses.size() * 16);
    std::vector<AABB> bounds(poses.size());
    float step = 0;
    for (auto _ : state)
    {
        step += 1;
        for (size_t i = 0; i < poses.size(); ++i)
        {
            poses[i].t[2] = step;
            float own[16];
            PlainMatrix(poses[i], own);
            float* out = &worldM[i * 16];
            // A root's local matrix is already its world matrix. A child multiplies the parent's
            // by its own, and the parent's was finished earlier in this same pass because roots
            // come first.
            if (poses[i].parent < 0)
                std::copy(own, own + 16, out);
            else
            {
                const float* a = &worldM[size_t(poses[i].parent) * 16];
                for (int c = 0; c < 4; ++c)
                    for (int row = 0; row < 4; ++row)
                        out[c * 4 + row] = a[row] * own[c * 4] + a[4 + row] * own[c * 4 + 1] + a[8 + row] * own[c * 4 + 2] + a[12 + row] * own[c * 4 + 3];
            }
            const float ce[3] = {local.center.x, local.center.y, local.center.z};
            const float ex[3] = {local.extent.x, local.extent.y, local.extent.z};
            float bc[3], be[3];
            for (int row = 0; row < 3; ++row)
            {
                // The centre moves as a point, translation included.
                bc[row] = out[row] * ce[0] + out[4 + row] * ce[1] + out[8 + row] * ce[2] + out[12 + row];
                // The extent uses absolute matrix entries, which gives the box enclosing the
                // rotated one. After a quarter turn about y at unit scale, extent (1, 0.5, 0.5)
                // becomes (0.5, 0.5, 1).
                be[row] = std::fabs(out[row]) * ex[0] + std::fabs(out[4 + row]) * ex[1] + std::fabs(out[8 + row]) * ex[2];
            }
            bounds[i] = AABB{Vector3f(bc[0], bc[1], bc[2]), Vector3f(be[0], be[1], be[2])};
        }
        benchmark::DoNotOptimize(bounds.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(poses.size()));
}

// Wall time is used because the update's jobs run on worker threads, whose work the main thread's
// CPU time would miss. UseRealTime also appends "/real_time" to the names that main looks up.
BENCHMARK(BM_RendererUpdateAll)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainWorldMatrixLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps the wall time per iteration by name; all runs here use microseconds, so main can divide
// them directly.
class RendererUpdateRatioReporter : public benchmark::ConsoleReporter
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
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RendererUpdateRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The number in the name is the worker count given through Arg.
    const double one = reporter.times["BM_RendererUpdateAll/1/real_time"];
    const double four = reporter.times["BM_RendererUpdateAll/4/real_time"];
    const double plain = reporter.times["BM_PlainWorldMatrixLoop/real_time"];
    if (one > 0 && plain > 0)
        std::printf("UpdateAll at 1 worker / plain loop: %.3f\n", one / plain);
    // Time at one worker over time at four: 800 against 250 microseconds would print 3.200, and 4
    // would be perfect scaling.
    if (one > 0 && four > 0)
        std::printf("speed-up 1 -> 4 workers: %.3f\n", one / four);
    // The plain loop is on top here, unlike the one-worker line, so above 1 means the engine pass
    // with four workers is the faster one.
    if (four > 0 && plain > 0)
        std::printf("plain loop / UpdateAll at 4 workers: %.3f\n", plain / four);
    return 0;
}
