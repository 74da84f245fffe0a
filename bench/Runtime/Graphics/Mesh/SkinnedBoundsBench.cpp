// The skinning manager's bounds pass over 1,000 prepared, visible skinned
// renderers (100 hierarchies of ten rigs, each bounding by its two bones'
// boxes) at 1 and 4 job workers; the speed-up is printed at the end.
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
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
// Creates a scene of skinned renderers once, then times the renderer update for it under different
// job worker counts. SkinWorld registers the types, installs a null device and builds the
// hierarchies from SkinBenchStrip and SkinBenchNode. The benchmark starts a job queue with the
// requested workers, runs one untimed update, times the rest and shuts the queue down. The
// reporter keeps real times by name, and main divides the one-worker time by the four-worker time.
constexpr int kSkinBenchHierarchies = 100;
constexpr int kSkinBenchRigsPerHierarchy = 10;

struct SkinBenchWorld
{
    std::vector<SkinnedMeshRenderer*> renderers;
    Mesh* mesh = nullptr;
};

// One strip mesh is shared by all renderers: eight vertices in pairs at x = 0 to 3, with y at
// -0.25 and 0.25.
Mesh* SkinBenchStrip()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    std::vector<Vector3f> p;
    std::vector<BoneWeights4> w;
    for (int i = 0; i < 4; ++i)
        for (float y : {-0.25f, 0.25f})
        {
            p.push_back(Vector3f(float(i), y, 0));
            // Each vertex follows a single bone at full weight: the pairs at x = 0 and 1 go to
            // bone 0, those at x = 2 and 3 to bone 1.
            w.push_back(BoneWeights4{{1, 0, 0, 0}, {i < 2 ? 0 : 1, 0, 0, 0}});
        }
    mesh->SetVertices(p.data(), p.size());
    const uint32_t tris[6] = {0, 2, 1, 1, 2, 3};
    mesh->SetIndices(tris, 6, 0, kPrimitiveTriangles, 0);
    mesh->SetBoneWeights(w.data(), w.size());
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    // Matches B1's rest place 1.5 along x in SkinWorld: a vertex at x = 2 becomes 0.5 in that
    // bone's space. Moving one without the other would shift the skinned half of the strip.
    poses[1].SetTranslate(Vector3f(-1.5f, 0, 0));
    mesh->SetBindPoses(poses, 2);
    // Comes last, once vertices, indices, weights and bind poses are in place.
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

GameObject* SkinBenchNode(const char* name, Transform* parent, const Vector3f& p)
{
    GameObject* go = CreateGameObjectWithComponents(name, {"Transform"});
    Transform* t = go->QueryComponent<Transform>();
    if (parent != nullptr)
        t->SetParent(parent, 0);
    // Set after parenting, so p is the position relative to the parent.
    t->SetLocalPosition(p);
    return go;
}

// Built once and kept until the process ends, so both worker counts measure the same scene. Type
// registration comes first because the objects made below need their classes, and the device is
// set before any mesh or renderer exists.
SkinBenchWorld& SkinWorld()
{
    static SkinBenchWorld* s_World = nullptr;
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
    s_World = new SkinBenchWorld();
    s_World->mesh = SkinBenchStrip();
    // Each hierarchy has its top node plus four nodes per rig, 41 transforms; 100 of them give
    // 1,000 renderers.
    for (int h = 0; h < kSkinBenchHierarchies; ++h)
    {
        Transform* top = SkinBenchNode("Top", nullptr, Vector3f(float(h), 0, 0))->QueryComponent<Transform>();
        for (int r = 0; r < kSkinBenchRigsPerHierarchy; ++r)
        {
            Transform* hips = SkinBenchNode("Hips", top, Vector3f(0, float(r), 0))->QueryComponent<Transform>();
            Transform* b0 = SkinBenchNode("B0", hips, Vector3f(0, 0, 0))->QueryComponent<Transform>();
            Transform* b1 = SkinBenchNode("B1", b0, Vector3f(1.5f, 0, 0))->QueryComponent<Transform>();
            // A quaternion holds the sine and cosine of half the angle, so this turns B1 about z
            // by 0.1 * r radians: none for rig 0, 0.9 for rig 9. The rigs in a hierarchy thus have
            // different poses.
            b1->SetLocalRotation(Quaternionf(0, 0, std::sin(0.05f * float(r)), std::cos(0.05f * float(r))));
            GameObject* go = CreateGameObjectWithComponents("Skin", {"Transform", "SkinnedMeshRenderer"});
            go->QueryComponent<Transform>()->SetParent(top, 0);
            SkinnedMeshRenderer* skin = go->QueryComponent<SkinnedMeshRenderer>();
            // The order must agree with the bone indices in the weights and with the bind poses.
            skin->SetBones({b0->GetInstanceID(), b1->GetInstanceID()});
            skin->SetRootBone(hips->GetInstanceID());
            skin->SetMesh(s_World->mesh);
            skin->SetUpdateWhenOffscreen(true);
            skin->SetDirtyAABB(false);
            skin->BecameVisible();
            s_World->renderers.push_back(skin);
        }
    }
    return *s_World;
}

void BM_SkinnedBoundsPass(benchmark::State& state)
{
    SkinBenchWorld& world = SkinWorld();
    // Created per run because the worker count is the benchmark's argument, and destroyed after
    // the loop so the next count starts with its own queue. The world is built before this.
    CreateJobQueue("Job", "Worker", static_cast<int>(state.range(0)));
    // The first pass prepares every renderer.
    GetRendererUpdateManager().UpdateFrame();
    // Nothing is moved between updates, so the timed passes see the same poses.
    for (auto _ : state)
        GetRendererUpdateManager().UpdateFrame();
    DestroyJobQueue();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.renderers.size()));
}

// Work done on job threads is missing from the main thread's CPU time, so wall time is used. This
// also appends /real_time to the benchmark names.
BENCHMARK(BM_SkinnedBoundsPass)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Records adjusted real time per run name and passes the runs on for normal printing.
class SkinnedBoundsReporter : public benchmark::ConsoleReporter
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
    SkinnedBoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The key carries both the argument and the real-time suffix; changing the registration means
    // changing these strings too.
    const double one = reporter.times["BM_SkinnedBoundsPass/1/real_time"];
    const double four = reporter.times["BM_SkinnedBoundsPass/4/real_time"];
    // Both times must be present, otherwise no line is printed. For example, 800 us with one
    // worker and 250 us with four gives 3.200.
    if (one > 0 && four > 0)
        std::printf("bounds pass speed-up 1 -> 4 workers: %.3f\n", one / four);
    return 0;
}
