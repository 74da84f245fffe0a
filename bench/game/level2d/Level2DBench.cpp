// The 2D controller's main and camera-follow steps over 500 standard
// elements in their main phase (path curves, phase curves, sprite-sheet
// cells), against a plain C++ loop making the same transform and material
// writes through the engine, in one run.  The controller's figure is
// reported as its share of the 16.67 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/game/text/FontWorld.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/level2d/Level2DController.h"
#include "game/level2d/Level2DStandardElement.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace level2dbench
{
Object* NewSpriteMaterial();
}

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr int32_t kElements = 500;
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kBudgetMs = 1000.0 / 60.0;

Z::Material* Wrap(Object* o)
{
    return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o)));
}

Ref<Z::AnimationCurve> Line(float a, float b)
{
    return Z::AnimationCurve::Linear(0.0f, a, 1.0f, b);
}

Ref<Z::GameObject> Sprite()
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Sprite"));
    go->AddComponent<Z::MeshFilter>();
    go->AddComponent<Z::MeshRenderer>()->set_sharedMaterial(Wrap(level2dbench::NewSpriteMaterial()));
    return go;
}

struct World
{
    Ref<LevelRunner> runner;
    Ref<Level2DController> controller;
    std::vector<Z::Transform*> roots;
    std::vector<Z::Transform*> sprites;
    std::vector<Z::Material*> materials;

    World()
    {
        gamebench::StartFontWorld();
        Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
        screen->SetScreenWidth(1920), screen->SetScreenHeight(1080), screen->SetViewWidth(1920), screen->SetViewHeight(1080);
        screen->SetUiScale(1.0f);
        Ref<GameFlowController> session = rt::New<GameFlowController>();
        Services::m_hSession = session;
        runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        runner->m_iBpm = 120;
        runner->m_fBeatLength = 0.5f;
        session->m_hRunner = runner;
        Ref<GameTunables> tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        tunables->m_hLevel2DConfigs = rt::New<Level2DConfigTable>();
        Services::m_hTunables = tunables;
        GameTunables::s_hPrefabSettings = rt::New<PrefabSettings>();

        // Kind 2: a 4 x 2 sheet, every phase two beats with moving curves.
        Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Kind2"));
        Ref<Level2DElementConfig> config = prefab->AddComponent<Level2DElementConfig>();
        config->m_vInGameSize = Z::Vector2(64.0f, 64.0f);
        config->m_iSheetColumns = 4;
        config->m_iSheetRows = 2;
        for (int32_t i = 0; i < Level2DElementConfig::kPhases; ++i)
        {
            Ref<Level2DPhaseEntry> phase = rt::New<Level2DPhaseEntry>();
            phase->m_fRate = 0.5f;
            phase->m_aFrames = rt::NewArray<int32_t>(8);
            for (int32_t k = 0; k < 8; ++k)
                (*phase->m_aFrames)[k] = k;
            phase->m_hScaleCurve = Line(1.0f, 1.5f);
            phase->m_hRotZCurve = Line(0.0f, 90.0f);
            phase->m_hPosXCurve = Line(-4.0f, 4.0f);
            phase->m_hPosYCurve = Line(4.0f, -4.0f);
            config->m_hPhases->Add(phase);
        }
        Ref<Level2DConfigTable> configs = tunables->GetLevel2DConfigTable();
        Ref<Level2DPrefabTable> table = rt::New<Level2DPrefabTable>();
        table->SetSlot(Level2DKinds::SlotOf(2), prefab);
        configs->FillFrom(table);

        controller = rt::New<Z::GameObject>(rt::NewString("Level2D"))->AddComponent<Level2DController>();
        controller->m_hRunner = runner;
        Ref<SceneNode> root = rt::New<SceneUtil>()->CreateNode(rt::NewString("Root"), nullptr);
        controller->m_hRoot = root;
        for (int32_t i = 0; i < kElements; ++i)
        {
            Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
            r->m_iKind = 2;
            r->m_fHitTime = 1.0f + 0.001f * static_cast<float>(i);
            r->m_iPositionX = -900 + (i % 25) * 72;
            r->m_iPositionY = -450 + (i / 25) * 45;
            r->m_hPathCurveX = Line(-20.0f, 20.0f);
            r->m_hPathCurveY = Line(10.0f, -10.0f);
            r->m_hPrefab = Sprite();
            Ref<Level2DStandardElement> e = rt::New<Level2DStandardElement>();
            e->Setup(r, root, controller);
            controller->m_hAllElements->Add(e);
            controller->m_hHostiles->Add(e);
            roots.push_back(e->m_hRootNode->m_hTransform.Get());
            sprites.push_back(e->m_hSpriteNode->m_hTransform.Get());
            materials.push_back(e->m_hRenderer->get_material().Get());
        }
        configs->Clear();
    }
    static World& Get()
    {
        static World world;
        return world;
    }
};

void BM_ControllerFrame(benchmark::State& state)
{
    World& w = World::Get();
    float t = 2.0f;
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        t += kFrame;
        if (t > 60.0f)
            t = 2.0f;
        w.runner->m_fLevelTime = t;
        const auto start = std::chrono::steady_clock::now();
        w.controller->Tick(kFrame, t);
        w.controller->TickLate(kFrame, t);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    state.counters["budget_pct"] = frames > 0 ? total / static_cast<double>(frames) / kBudgetMs * 100.0 : 0.0;
}

// The engine writes one element's frame makes: the root's position, the
// sprite's position, scale and rotation, and the cell's texture offset.
void BM_PlainWrites(benchmark::State& state)
{
    World& w = World::Get();
    Ref<System::String> property = rt::NewString("_MainTex");
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kFrame;
        for (size_t i = 0; i < w.roots.size(); ++i)
        {
            const float f = static_cast<float>(i) + t;
            w.roots[i]->set_localPosition(Z::Vector3(f, -f, 5.0f));
            w.sprites[i]->set_localPosition(Z::Vector3(0.5f * f, 0.25f * f, 0.0f));
            w.sprites[i]->set_localScale(Z::Vector3(64.0f + t, 64.0f + t, 1.0f));
            w.sprites[i]->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, f));
            w.materials[i]->SetTextureOffset(property, Z::Vector2(0.25f * static_cast<float>(i % 4), 0.5f * static_cast<float>(i % 2)));
        }
        benchmark::DoNotOptimize(w.roots.data());
    }
}
}  // namespace

BENCHMARK(BM_ControllerFrame);
BENCHMARK(BM_PlainWrites);
BENCHMARK_MAIN();
