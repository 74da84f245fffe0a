// The UI package's graphics against their plain peers, measured in the same
// process so the figures are ratios:
// - a rebuild pass over 1,000 dirty quad graphics (populate through the
//   vertex helper, FillMesh, renderer mesh, material and texture), against a
//   loop writing the same quads' meshes, material and texture into the same
//   canvas renderers from prepared lists;
// - GraphicRaycaster::Raycast over the 1,000 graphics of a canvas (a 40 x 25
//   grid of 12 x 10 rectangles, one under the point), against a loop of
//   RectangleContainsScreenPoint over their rectangles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ui/Core/Masking.h"
#include "ui/EventSystem/GraphicRaycaster.h"
#include "bench/ui/UIBenchWorld.h"

namespace
{
using namespace ZeruzUI;
using ::GameObject;
namespace ZE = ZeruzEngine;

// A plain masked graphic that adds no drawing of its own, so the rebuild pass runs the package's
// own code for each quad.
struct BenchQuad : MaskedGraphic
{
    void Ctor()
    {
        // The base constructor runs first, so the flag set after it is the one that stays. Turning
        // the legacy build off sends the quad through the vertex helper, the path this benchmark
        // is meant to time.
        MaskedGraphic::Ctor();
        set_usesLegacyMeshBuild(false);
    }
    ZERUZ_CLASS(BenchQuad, MaskedGraphic, "Game.dll", "UIBench", "BenchQuad") { b.Ctor<&BenchQuad::Ctor>(); }
};

// Also the divisor hidden in the results: one iteration of each benchmark here handles all 1,000
// graphics, so a time of 1 ms means 1 microsecond for each.
constexpr int kGraphics = 1000;

// In static storage, which the collector scans.
Ref<List<Ref<BenchQuad>>> s_Quads;
// s_Quads, s_Renderers and s_Rects run in parallel: entry i of each belongs to the same object.
// The peers count on this to work on the quads the rebuild pass handles.
Ref<List<Ref<ZE::CanvasRenderer>>> s_Renderers;
Ref<List<Ref<ZE::RectTransform>>> s_Rects;
Ref<GraphicRaycaster> s_Raycaster;
Ref<PointerEventInfo> s_Record;
Ref<RaycastResultList> s_Results;

using uibench::AddScript;
using uibench::Managed;
using uibench::Wrap;

struct World
{
    // Builds the scene and runs one full rebuild and canvas update, so the benchmarks start from
    // graphics that have been built once, not from a first build.
    World()
    {
        uibench::StartWorld();
        GameObject* canvas = uibench::MakeCanvas();
        s_Raycaster = Managed<GraphicRaycaster>(AddScript(*canvas, rt::ClassOf<GraphicRaycaster>()));
        s_Quads = rt::New<List<Ref<BenchQuad>>>();
        s_Renderers = rt::New<List<Ref<ZE::CanvasRenderer>>>();
        s_Rects = rt::New<List<Ref<ZE::RectTransform>>>();
        for (int i = 0; i < kGraphics; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("quad", true, 0, {"RectTransform", "CanvasRenderer"});
            go->QueryComponent<::Transform>()->SetParent(canvas->QueryComponent<::Transform>());
            auto* rect = go->QueryComponent<UI::RectTransform>();
            rect->SetSizeDelta(Vector2f(12, 10));
            // Columns come from i % 40 and rows from i / 40, and the steps equal the quad's size,
            // so the quads touch without overlapping and fill 480 by 250 units. Quad 41 is column
            // 1, row 1, at x = -240 + 6 + 12 = -222 and y = -125 + 5 + 10 = -110.
            rect->SetAnchoredPosition(Vector2f(-240 + 6 + 12 * (i % 40), -125 + 5 + 10 * (i / 40)));
            s_Quads->Add(Managed<BenchQuad>(AddScript(*go, rt::ClassOf<BenchQuad>())));
            s_Renderers->Add(Wrap<ZE::CanvasRenderer>(go->QueryComponent<UI::CanvasRenderer>()));
            s_Rects->Add(Wrap<ZE::RectTransform>(rect));
        }
        // One pass builds everything; the depths come from the canvas's batch.
        CanvasRebuildRegistry::Instance()->RunRebuild();
        UI::GetCanvasManager().UpdateCanvases();
        // The raycaster is called directly and not through an event system, so the record is made
        // with none.
        s_Record = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
        // Lies 3 right and 2 up from (240, 125). With that as the grid's centre, the point is in
        // column 20 (x from 0 to 12) and row 12 (y from -5 to 5), which is quad 12 * 40 + 20 =
        // 500. It is off every edge, so only one rectangle holds it.
        s_Record->position = ZE::Vector2(240 + 3, 125 + 2);
        s_Results = rt::New<RaycastResultList>();
    }
};

void BM_RebuildPassOf1000DirtyQuads(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Dirtying is the graphics' own business, outside the pass.
        state.PauseTiming();
        // A rebuild uses up the dirty marks, so every quad is marked again before each timed pass.
        // Both vertices and material are marked, since the peer loop writes both.
        for (int32_t i = 0; i < kGraphics; ++i)
        {
            BenchQuad* q = s_Quads->get_Item(i).Get();
            q->MarkVerticesDirty();
            q->MarkMaterialDirty();
        }
        state.ResumeTiming();
        CanvasRebuildRegistry::Instance()->RunRebuild();
    }
}
BENCHMARK(BM_RebuildPassOf1000DirtyQuads);

// The same quads, their lists prepared once, written straight into a mesh
// and handed with the material and texture to the same renderers.
void BM_PlainMeshWritesIntoTheSameRenderers(benchmark::State& state)
{
    // A single mesh is refilled for each quad in turn, so the loop measures writes and not mesh
    // creation.
    Ref<ZE::Mesh> mesh = rt::New<ZE::Mesh>();
    Ref<ZE::Material> material = Graphic::get_sharedDefaultMaterial();
    // Quad 0's texture stands for all, as the quads are all set up alike.
    Ref<ZE::Texture> texture = s_Quads->get_Item(0)->get_mainTexture();
    std::vector<Ref<List<Vector3>>> positions;
    Ref<List<Color32>> colors = rt::New<List<Color32>>();
    Ref<List<Vector2>> uvs = rt::New<List<Vector2>>();
    Ref<List<Vector3>> normals = rt::New<List<Vector3>>();
    Ref<List<Vector4>> tangents = rt::New<List<Vector4>>();
    Ref<List<int32_t>> indices = rt::New<List<int32_t>>();
    // The vector keeps its elements on the heap, not in the static storage the collector scans.
    // This static list holds the same position lists, so they stay reachable while the loop runs.
    static Ref<List<Ref<List<Vector3>>>> keep = rt::New<List<Ref<List<Vector3>>>>();
    for (int32_t i = 0; i < kGraphics; ++i)
    {
        const Rect r = s_Rects->get_Item(i)->get_rect();
        Ref<List<Vector3>> p = rt::New<List<Vector3>>();
        // Corners go round the rectangle from the lower left: up, right, then down. quadUvs lists
        // its corners in the same order, and the indices below rely on it.
        p->Add(Vector3(r.get_xMin(), r.get_yMin(), 0));
        p->Add(Vector3(r.get_xMin(), r.get_yMax(), 0));
        p->Add(Vector3(r.get_xMax(), r.get_yMax(), 0));
        p->Add(Vector3(r.get_xMax(), r.get_yMin(), 0));
        positions.push_back(p);
        keep->Add(p);
    }
    const Vector2 quadUvs[] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
    for (int k = 0; k < 4; ++k)
    {
        colors->Add(Color32(255, 255, 255, 255));
        uvs->Add(quadUvs[k]);
        normals->Add(VertexHelper::s_DefaultNormal);
        tangents->Add(VertexHelper::s_DefaultTangent);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2; both turn the same way, so
    // they face the same side.
    for (int32_t i : {0, 1, 2, 2, 3, 0})
        indices->Add(i);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kGraphics; ++i)
        {
            // Empties the mesh of the previous quad before the new lists go in.
            mesh->Clear();
            mesh->SetVertices(positions[static_cast<size_t>(i)]);
            mesh->SetColors(colors);
            for (int32_t ch = 0; ch < 4; ++ch)
                mesh->SetUVs(ch, uvs);
            mesh->SetNormals(normals);
            mesh->SetTangents(tangents);
            mesh->SetTriangles(indices, 0);
            mesh->RecalculateBounds();
            ZE::CanvasRenderer* renderer = s_Renderers->get_Item(i).Get();
            renderer->SetMesh(mesh);
            // The renderer needs a material slot before slot 0 can be filled on the next line.
            renderer->set_materialCount(1);
            renderer->SetMaterial(material, 0);
            renderer->SetTexture(texture);
        }
    }
}
BENCHMARK(BM_PlainMeshWritesIntoTheSameRenderers);

void BM_GraphicRaycastOver1000Graphics(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Cleared on each pass, so the count checked after the loop is that of the last pass alone
        // and not a running total.
        s_Results->Clear();
        s_Raycaster->Raycast(s_Record, s_Results);
        benchmark::DoNotOptimize(s_Results->get_Count());
    }
    // Fails the benchmark if the point misses the grid or meets more than one graphic, since its
    // time would then stand for different work from what the ratio assumes.
    if (s_Results->get_Count() != 1)
        state.SkipWithError("the point should hit one graphic");
}
BENCHMARK(BM_GraphicRaycastOver1000Graphics);

// Tests the same point against every rectangle without stopping at a hit. Summing the hits gives
// the calls a result that is used, so they can't be optimized away.
void BM_PlainRectangleContainsLoop(benchmark::State& state)
{
    const ZE::Vector2 p = s_Record->position;
    for (auto _ : state)
    {
        int32_t hits = 0;
        for (int32_t i = 0; i < kGraphics; ++i)
            hits += ZE::RectTransformUtility::RectangleContainsScreenPoint(s_Rects->get_Item(i), p) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainRectangleContainsLoop);
}  // namespace

ZERUZ_REGISTER(BenchQuad)

int main(int argc, char** argv)
{
    // Takes the library's own flags out of argc and argv before anything else runs.
    benchmark::Initialize(&argc, argv);
    try
    {
        static World* world = new World();
        (void)world;
        // Runs the benchmarks picked on the command line, or all of them, inside the try, so a
        // managed exception from a benchmark is printed too and gives exit code 1.
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
