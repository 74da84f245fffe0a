// One frame of the front end's return-to-title wipe while it runs: the
// transition step with its mask tick (progress from the record's curve,
// ten mask values and the progress written to the screen quad's material,
// the title music's volume), against the same eleven material writes made
// directly, in one run.  The step's figure is also reported as its share
// of the 16.67 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/game/text/FontWorld.h"
#include "game/frontend/FrontEndController.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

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

struct World
{
    Ref<FrontEndController> fe;
    Ref<Z::Material> plain;
    int32_t ids[11];

    World()
    {
        gamebench::StartFontWorld();
        fe = rt::New<Z::GameObject>(rt::NewString("FrontEnd"))->AddComponent<FrontEndController>();
        fe->m_hTransitionMaterial =
            rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(frontendbench::NewWipeMaterial())));
        plain = rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(frontendbench::NewWipeMaterial())));
        MaskWipeTuning& r = *fe->ReturnToTitleScreen;
        r.Duration = 1.0f;
        r.Transition = Z::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
        r.MaskAPosEnd = Z::Vector2(960.0f, 540.0f);
        r.MaskASizeBegin = Z::Vector2(0.0f, 0.0f);
        r.MaskASizeEnd = Z::Vector2(2.0f, 2.0f);
        r.MaskBAngleEnd = 180.0f;
        fe->RunTransition(2);
        for (int32_t i = 0; i < 10; ++i)
            ids[i] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeProperties[i]));
        ids[10] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeProgress));
    }
    static World& Get()
    {
        static World world;
        return world;
    }
};

void BM_WipeFrame(benchmark::State& state)
{
    World& w = World::Get();
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        // The wipe starts over before it would end.
        w.fe->m_fTransitionTime += kFrame;
        if (w.fe->m_fTransitionTime > 0.9f)
            w.fe->m_fTransitionTime = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        w.fe->StepTransition(kFrame);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    if (w.fe->m_TransitionKind != 2)
        state.SkipWithError("the wipe ended");
    state.counters["budget_pct"] = frames > 0 ? total / static_cast<double>(frames) / kBudgetMs * 100.0 : 0.0;
}

// The material writes a wipe frame makes, with the values computed inline.
void BM_PlainWipeWrites(benchmark::State& state)
{
    World& w = World::Get();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kFrame;
        if (t > 0.9f)
            t = 0.0f;
        for (int32_t i = 0; i < 11; ++i)
            w.plain->SetFloat(w.ids[i], t * static_cast<float>(i + 1));
        benchmark::DoNotOptimize(t);
    }
}
}  // namespace

BENCHMARK(BM_WipeFrame);
BENCHMARK(BM_PlainWipeWrites);
BENCHMARK_MAIN();
