// One frame of the song carousel in front-end state 1 while pages move: the
// controller's whole frame (`FrontEndController::Update`: the clocks, the
// music stage, the beat and the page visuals, the move's slide, fades,
// camera and divider, the completion and the next move) over the title page
// and 23 song pages of eight menu quads each, against the slide's own
// transform writes made directly, in one run.  The frame is also reported
// as its share of the 16.67 ms budget, and the collector's bytes allocated
// per frame once the moves run.
#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <chrono>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "bench/game/frontend/FrontEndBenchWorld.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSongSettings.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace frontendbench
{
Object* NewWipeMaterial();
}

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr int32_t kPages = 24, kQuadsPerPage = 8;

using frontendbench::Child;
using frontendbench::NodeOf;

struct World
{
    Ref<FrontEndController> fe;
    Ref<Z::GameObject> root;

    World()
    {
        // The save record lives in a folder of its own, never written.
        m_Folder = frontendbench::StartWorld("/tmp/carousel-bench-XXXXXX");
        // Every page open but the last four, so moves cross locked ones too.
        Services::m_hSaveData->SetValue(16, kPages - 5);
        root = rt::New<Z::GameObject>(rt::NewString("FrontEnd"));
        fe = root->AddComponent<FrontEndController>();
        Ref<Z::GameObject> cameraGo = Child(root, "MenuDisplayCamera");
        fe->m_hCameraNode = NodeOf(cameraGo);
        fe->m_hCamera = cameraGo->AddComponent<Z::Camera>();
        fe->m_hCamera->set_orthographic(true);
        fe->m_hCamera->set_orthographicSize(540.0f);
        Ref<Z::GameObject> divider = Child(root, "PageDivider");
        fe->m_hDivider = NodeOf(divider);
        fe->m_hDivider->m_hRenderer = divider->AddComponent<Z::MeshRenderer>();
        fe->m_hDividerMaterial = NewMaterial();
        for (int32_t p = 0; p < kPages; ++p)
        {
            Ref<MenuPage> page = rt::New<MenuPage>();
            Ref<Z::GameObject> go = Child(root, "Page");
            page->m_hNode = NodeOf(go);
            page->m_hQuads = rt::New<List<Ref<MenuQuad>>>();
            page->m_hLabels = rt::New<List<Ref<MenuTextLabel>>>();
            page->m_hMarkerSprites = rt::New<List<Ref<MenuQuad>>>();
            page->m_hButtonTexts = rt::New<List<Ref<MenuTextLabel>>>();
            for (int32_t q = 0; q < kQuadsPerPage; ++q)
            {
                Ref<Z::GameObject> sprite = Child(go, "Sprite");
                Ref<Z::MeshRenderer> renderer = sprite->AddComponent<Z::MeshRenderer>();
                renderer->set_sharedMaterial(NewMaterial());
                Ref<MenuQuad> quad = sprite->AddComponent<MenuQuad>();
                quad->Init();
                page->m_hQuads->Add(quad);
                if (q < 2)
                    page->m_hMarkerSprites->Add(quad);
            }
            if (p > 0)
            {
                page->m_hSettings = go->AddComponent<MenuSongSettings>();
                page->m_hSettings->m_tempo = 120 + 30 * ((p - 1) % 4);
                page->m_hSettings->m_levelNumber = p;
            }
            go->SetActive(p == 1);
            fe->m_hPages->Add(page);
        }
        for (int32_t key : {15, 16})
        {
            Ref<Z::GameObject> overlay = Child(root, "Overlay");
            overlay->SetActive(false);
            fe->m_hScreens->Add(key, overlay);
        }
        fe->m_State = 1;
        fe->m_fMusicDelay = -1.0f;
        fe->m_CurrentPage = fe->m_TargetPage = 1;
    }
    ~World()
    {
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }
    std::string m_Folder;
    static Ref<Z::Material> NewMaterial()
    {
        return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(frontendbench::NewWipeMaterial())));
    }
    // A move to the neighbour, walking the song pages up and back down.
    void NextMove()
    {
        static int32_t step = 1;
        if (fe->m_CurrentPage + step > kPages - 1 || fe->m_CurrentPage + step < 1)
            step = -step;
        fe->m_TargetPage = fe->m_CurrentPage + step;
        fe->BeginPageMove();
    }
    static World& Get()
    {
        static World world;
        return world;
    }
};

void BM_CarouselMoveFrame(benchmark::State& state)
{
    World& w = World::Get();
    double total = 0.0;
    int64_t frames = 0;
    // One move first, so every page the walk reaches has been set up once.
    for (int32_t i = 0; i < 4 * kPages * 30; ++i)
    {
        if (!w.fe->m_IsMoving)
            w.NextMove();
        w.fe->Update(kFrame);
    }
    const size_t bytesBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        if (!w.fe->m_IsMoving)
            w.NextMove();
        const auto start = std::chrono::steady_clock::now();
        w.fe->Update(kFrame);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    const size_t bytes = GC_get_total_bytes() - bytesBefore;
    state.counters["budget_pct"] = frames > 0 ? total / static_cast<double>(frames) / kBudgetMs * 100.0 : 0.0;
    state.counters["gc_bytes_per_frame"] = frames > 0 ? static_cast<double>(bytes) / static_cast<double>(frames) : 0.0;
}

// The slide alone: the two pages' and the divider's positions written
// directly, as a move's frame writes them.
void BM_PlainPageSlides(benchmark::State& state)
{
    World& w = World::Get();
    Ref<Z::Transform> a = w.fe->m_hPages->get_Item(2)->m_hNode->m_hTransform, b = w.fe->m_hPages->get_Item(3)->m_hNode->m_hTransform;
    Ref<Z::Transform> divider = w.fe->m_hDivider->m_hTransform;
    float p = 0.0f;
    for (auto _ : state)
    {
        p += kFrame / 0.4f;
        if (p > 1.0f)
            p = 0.0f;
        a->set_localPosition(Z::Vector3(-3840.0f * p, 0.0f, 900.0f));
        b->set_localPosition(Z::Vector3(3840.0f - 3840.0f * p, 0.0f, 900.0f));
        divider->set_localPosition(Z::Vector3(3840.0f - 3840.0f * p, 0.0f, 800.0f));
        benchmark::DoNotOptimize(p);
    }
}
}  // namespace

BENCHMARK(BM_CarouselMoveFrame);
BENCHMARK(BM_PlainPageSlides);
BENCHMARK_MAIN();
