// Building the render-node queue for 10,000 visible mesh renderers at 1 and
// 4 workers, beside a plain loop that copies the same fields into a flat
// array on one thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kNodeBenchRenderers = 10000;

// The constructor's steps build on each other: types and object model first, then the device, the
// shared mesh, the renderers, and last the scene handles that form the input.
struct NodeBenchScene
{
    NodeBenchScene()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        SetGfxDevice(new GfxDeviceNull());
        Renderer::CreateIdentityTransform();
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        // One triangle, shared by all renderers, keeps mesh setup small.
        const Vector3f p[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(p, 3);
        mesh->SetSubMeshCount(1);
        const uint32_t tri[3] = {0, 1, 2};
        mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles, 0);
        mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        for (int i = 0; i < kNodeBenchRenderers; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("Bench Renderer", {"Transform", "MeshFilter", "MeshRenderer"});
            // Lays the renderers out on a grid 100 wide: i = 1234 lands at (34, 12, 0).
            go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 100), float(i / 100), 0));
            go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
            renderers.push_back(go->QueryComponent<MeshRenderer>());
        }
        mesh->UploadMeshData(false);
        // No materials: the bench measures the node machinery, not material
        // builds (a renderer whose materials are not built goes to the main
        // thread).
        for (MeshRenderer* r : renderers)
            r->SetMaterialCount(0);
        GetRendererUpdateManager().UpdateFrame();
        RendererScene& scene = GetRendererScene();
        // Turns a scene handle into an index within the dynamic list by taking off the static
        // nodes counted before it: with 5 static nodes, handle 7 becomes 2.
        for (MeshRenderer* r : renderers)
            visible.push_back(r->GetSceneHandle() - scene.GetStaticNodeCount());
        SceneNodeSource sources[3];
        scene.GetNodeSources(sources);
        // The list points into the visible vector rather than holding its own indices, so that
        // vector must not grow or go away while the input is in use. Only the dynamic list and its
        // source are filled in.
        input.lists[kSceneListDynamic] = VisibleNodeList{visible.data(), static_cast<int32_t>(visible.size()), 0};
        input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
    }
    Mesh* mesh = nullptr;
    std::vector<MeshRenderer*> renderers;
    std::vector<int32_t> visible;
    RenderNodePrepareInput input;
};

// Built on the first call and then shared by both benchmarks, so the engine setup runs once per
// process and stays outside the timed loops.
NodeBenchScene& NodeScene()
{
    static NodeBenchScene s_Scene;
    return s_Scene;
}

void BM_RenderNodeQueue10000MeshRenderers(benchmark::State& state)
{
    // Fetched before any job queue is created below, so a first call builds the scene without this
    // run's workers.
    NodeBenchScene& scene = NodeScene();
    // 0: no job queue, the preparation runs on this thread alone.
    if (state.range(0) > 0)
        CreateJobQueue("Nodes", "Worker", static_cast<int>(state.range(0)));
    {
        // The enclosing block destroys the queue before DestroyJobQueue runs.
        RenderNodeQueue queue;
        for (auto _ : state)
        {
            // Prepare and finish run back to back, so the measured time covers the whole build and
            // not just its start.
            FinishPrepareRenderNodes(PrepareRenderNodes(queue, scene.input, 0, kPrepareForCamera));
            benchmark::DoNotOptimize(queue.nodes.data());
            // Each visible renderer has to yield one node; a lower count would make the timing
            // look better than the work done.
            if (queue.nodes.size() != scene.renderers.size())
                state.SkipWithError("not every renderer became a node");
            // Empties the queue for the next iteration; this cost is part of the measured time.
            queue.Cleanup(true);
        }
    }
    if (state.range(0) > 0)
        DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kNodeBenchRenderers);
}
// The argument is the worker count. Real time is used because CPU time of the calling thread would
// leave out what the workers do.
BENCHMARK(BM_RenderNodeQueue10000MeshRenderers)->Arg(0)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer: the same fields copied renderer by renderer into a flat array.
void BM_CopyLoop10000MeshRenderers(benchmark::State& state)
{
    NodeBenchScene& scene = NodeScene();
    // Declared outside the loop, so constructing the array is not timed.
    dynamic_array<RenderNode> nodes(kMemTempJobAlloc);
    for (auto _ : state)
    {
        // Skips initialising the elements, as the loop below fills in each node itself.
        nodes.resize_uninitialized(scene.renderers.size());
        for (size_t i = 0; i < scene.renderers.size(); ++i)
        {
            const MeshRenderer& r = *scene.renderers[i];
            RenderNode& node = nodes[i];
            r.FillRenderNode(node, 0.0f);
            node.instanceID = r.GetInstanceID();
            // The two mesh fields take different ids: geometryKey gets the mesh's own id, meshID
            // its object instance id. All renderers share one mesh, so both are the same in every
            // node.
            node.geometryKey = r.GetCachedMesh()->GetMeshID();
            node.meshID = r.GetCachedMesh()->GetInstanceID();
        }
        benchmark::DoNotOptimize(nodes.data());
        // Back to zero elements, so each iteration sizes the array again as part of the timing.
        nodes.clear();
    }
    state.SetItemsProcessed(state.iterations() * kNodeBenchRenderers);
}
// Uses real time as well, so its figures can be set beside those of the queue.
BENCHMARK(BM_CopyLoop10000MeshRenderers)->UseRealTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK_MAIN();
