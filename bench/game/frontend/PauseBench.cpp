// One frame of the pause menu in front-end state 2 (`FrontEndController::
// Update`: the clocks, the pause music's beat, the stick and choice rules,
// the five buttons' colours, growth and bob, the camera's lean and the
// column's follow) against the same widget writes made directly, in one
// run; the frame is also reported as its share of the 16.67 ms budget.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "bench/game/frontend/FrontEndBenchWorld.h"
#include "game/frontend/FrontEndController.h"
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

constexpr float kPauseFrame = 1.0f / 60.0f;

Ref<MenuQuad> PauseQuad(Ref<Z::GameObject> parent)
{
    Ref<Z::GameObject> go = frontendbench::Child(parent, "Sprite");
    go->AddComponent<Z::MeshRenderer>()->set_sharedMaterial(
        rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(frontendbench::NewWipeMaterial()))));
    Ref<MenuQuad> quad = go->AddComponent<MenuQuad>();
    quad->Init();
    return quad;
}

// The pause panel as the scene lays it out: a column of five buttons, each
// in a holder of its own, with four backs.
struct PauseWorld
{
    Ref<FrontEndController> fe;

    PauseWorld()
    {
        m_Folder = frontendbench::StartWorld("/tmp/pause-bench-XXXXXX");
        fe = frontendbench::NewController();
        Ref<Z::GameObject> panelGo = frontendbench::AddPanel(fe, 1, "PausePanel");
        Ref<Z::GameObject> column = frontendbench::Child(panelGo, "Column");
        fe->m_hPauseList = frontendbench::NodeOf(column);
        fe->m_hPauseButtonBacks = rt::New<List<Ref<MenuQuad>>>();
        for (int32_t id = 7; id <= 11; ++id)
        {
            Ref<Z::GameObject> holder = frontendbench::Child(column, "Holder");
            holder->get_transform()->set_localPosition(Z::Vector3(0.0f, (9 - id) * 120.0f, 0.0f));
            Ref<MenuQuad> q = PauseQuad(holder);
            fe->m_hSpriteItems->Add(id, q);
            m_Buttons.push_back(q);
            if (id > 7)
                fe->m_hPauseButtonBacks->Add(PauseQuad(panelGo));
        }
        fe->m_State = 1;
        fe->SetState(2);
    }
    ~PauseWorld()
    {
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }
    std::string m_Folder;
    std::vector<Ref<MenuQuad>> m_Buttons;
    static PauseWorld& Get()
    {
        static PauseWorld world;
        return world;
    }
};

void BM_PauseMenuFrame(benchmark::State& state)
{
    PauseWorld& w = PauseWorld::Get();
    for (int32_t i = 0; i < 120; ++i)
        w.fe->Update(kPauseFrame);
    frontendbench::RunBudgetedFrames(state, [] {}, [&w] { w.fe->Update(kPauseFrame); });
}

// The widget writes alone: each button's colour, scale and offset, each
// back's colour and offset, and the column's position.
void BM_PlainPauseWrites(benchmark::State& state)
{
    PauseWorld& w = PauseWorld::Get();
    Ref<Z::Transform> column = w.fe->m_hPauseList->m_hTransform;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kPauseFrame;
        for (const Ref<MenuQuad>& q : w.m_Buttons)
        {
            q->SetColor(1.0f, 0.85f, 0.2f, 1.0f);
            q->SetScale(1.0f + 0.01f * t);
            q->SetOffset(0.0f, t);
        }
        for (int32_t i = 0; i < w.fe->m_hPauseButtonBacks->get_Count(); ++i)
        {
            MenuQuad* q = w.fe->m_hPauseButtonBacks->get_Item(i).Get();
            q->SetColor(0.55f, 0.55f, 0.6f, 1.0f);
            q->SetOffset(0.0f, t);
        }
        column->set_localPosition(Z::Vector3(0.0f, t, 0.0f));
        benchmark::DoNotOptimize(t);
    }
}
}  // namespace

BENCHMARK(BM_PauseMenuFrame);
BENCHMARK(BM_PlainPauseWrites);
BENCHMARK_MAIN();
