// One frame of the settings page in front-end state 7 (`FrontEndController::
// Update`: the clocks, the settings music's beat, the stick and choice
// rules, every row's colour and scale and the choice carousels) while the
// rumble entry's carousel moves, against the same widget writes made
// directly, in one run; the frame is also reported as its share of the
// 16.67 ms budget.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "bench/game/frontend/FrontEndBenchWorld.h"
#include "game/frontend/FrontEndController.h"
#include "game/menu/MenuQuad.h"
#include "game/menu/MenuTextLabel.h"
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

constexpr float kSettingsFrame = 1.0f / 60.0f;

// A quad with its text, as the scene gives every entry and choice.
Ref<MenuQuad> SettingsQuad(Ref<Z::GameObject> parent, const char* name, bool entry)
{
    Ref<Z::GameObject> go = frontendbench::Child(parent, name);
    go->AddComponent<Z::MeshRenderer>()->set_sharedMaterial(
        rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(frontendbench::NewWipeMaterial()))));
    if (entry)
        go->AddComponent<OptionSelector>();
    go->AddComponent<MenuTextLabel>();
    Ref<MenuQuad> quad = go->AddComponent<MenuQuad>();
    quad->Init();
    return quad;
}

// The settings list as the scene lays it out: entries 12 to 19 in rows of
// the column, each choice in a holder of its own within its entry's row;
// the skip entry (16) is dropped when the page opens, as on a fresh save.
struct SettingsWorld
{
    Ref<FrontEndController> fe;
    Ref<OptionSelector> rumble;
    std::vector<Ref<MenuQuad>> m_Quads;
    std::vector<Ref<MenuTextLabel>> m_Texts;
    std::vector<Ref<Z::Transform>> m_Holders;

    SettingsWorld()
    {
        m_Folder = frontendbench::StartWorld("/tmp/settings-bench-XXXXXX");
        fe = frontendbench::NewController();
        Ref<Z::GameObject> panelGo = frontendbench::AddPanel(fe, 5, "SettingsPanel");
        Ref<Z::GameObject> column = frontendbench::Child(panelGo, "Frame");
        fe->m_hSettingsFrame = frontendbench::NodeOf(column);
        // Each entry's choices in display order.
        const std::vector<std::vector<int32_t>> choices = {{2, 1, 0, 5, 4, 3}, {6, 7},   {8},
                                                           {9},                {11, 10}, {13, 12},
                                                           {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
                                                           {32}};
        for (int32_t key = 12; key <= 19; ++key)
        {
            Ref<Z::GameObject> row = frontendbench::Child(column, "Row");
            Ref<MenuQuad> entry = SettingsQuad(row, "Entry", true);
            fe->RegisterSettingsEntry(key, entry);
            fe->m_hTextItems->Add(key, entry->get_gameObject()->GetComponent<MenuTextLabel>());
            for (int32_t c : choices[size_t(key - 12)])
            {
                entry->GetEntry()->AddValue(c);
                Ref<Z::GameObject> holder = frontendbench::Child(row, "Slot");
                Ref<MenuQuad> q = SettingsQuad(holder, "Choice", false);
                fe->m_hChoiceSprites->Add(c, q);
                Ref<MenuTextLabel> text = q->get_gameObject()->GetComponent<MenuTextLabel>();
                fe->m_hChoiceTexts->Add(c, text);
                m_Quads.push_back(q);
                m_Texts.push_back(text);
                m_Holders.push_back(holder->get_transform());
            }
            m_Quads.push_back(entry);
            m_Texts.push_back(entry->get_gameObject()->GetComponent<MenuTextLabel>());
        }
        rumble = fe->m_hSpriteItems->get_Item(12)->GetEntry();
        fe->m_Submenu = 5;
        fe->OpenSettingsPage(5);
        fe->m_State = 1;
        fe->SetState(7);
    }
    ~SettingsWorld()
    {
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }
    std::string m_Folder;
    static SettingsWorld& Get()
    {
        static SettingsWorld world;
        return world;
    }
    // The rumble entry steps on whenever its carousel has settled, so every
    // timed frame moves its six choices.
    void KeepMoving()
    {
        if (!rumble->IsBrowsing())
        {
            rumble->StepForward(false);
            fe->LayoutChoiceSlots(12, false);
        }
    }
};

void BM_SettingsFrame(benchmark::State& state)
{
    SettingsWorld& w = SettingsWorld::Get();
    for (int32_t i = 0; i < 120; ++i)
    {
        w.KeepMoving();
        w.fe->Update(kSettingsFrame);
    }
    int64_t frames = 0, moving = 0;
    frontendbench::RunBudgetedFrames(
        state, [&w] { w.KeepMoving(); },
        [&] {
            w.fe->Update(kSettingsFrame);
            ++frames;
            moving += w.rumble->IsBrowsing() ? 1 : 0;
        });
    // Only the frame that ends a change finds its carousel at rest.
    if (frames >= 60 && moving == 0)
        state.SkipWithError("the rumble carousel never moved");
}

// The widget writes alone: each quad's colour, scale and position, each
// text's colour and alpha, each choice holder's scale and the column's
// position.
void BM_PlainSettingsWrites(benchmark::State& state)
{
    SettingsWorld& w = SettingsWorld::Get();
    Ref<Z::Transform> column = w.fe->m_hSettingsFrame->m_hTransform;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kSettingsFrame;
        for (const Ref<MenuQuad>& q : w.m_Quads)
        {
            q->SetColor(1.0f, 0.85f, 0.2f, 1.0f);
            q->SetScale(1.0f + 0.01f * t);
            q->SetBasePosition(t, 0.0f);
        }
        for (const Ref<MenuTextLabel>& text : w.m_Texts)
        {
            text->SetColor(0.55f, 0.55f, 0.6f, 1.0f);
            text->SetAlpha(0.5f);
        }
        for (const Ref<Z::Transform>& holder : w.m_Holders)
            holder->set_localScale(Z::Vector3(0.6f, 0.6f, 1.0f));
        column->set_localPosition(Z::Vector3(0.0f, t, 0.0f));
        benchmark::DoNotOptimize(t);
    }
}
}  // namespace

BENCHMARK(BM_SettingsFrame);
BENCHMARK(BM_PlainSettingsWrites);
BENCHMARK_MAIN();
