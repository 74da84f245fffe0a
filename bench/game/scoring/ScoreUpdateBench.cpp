// The score system's frame step with all 32 score popups live (each showing
// six digits) and the counter showing eight, against a plain C++ loop that
// makes the same transform and material writes through the engine: per
// popup its holder's rotation, position and scale and each digit's colour,
// and the counter's holder position and scale and each digit's scale,
// position, colour and texture offset.  Both in one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/game/text/FontWorld.h"
#include "game/scoring/ScoreSystem.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace scorebench
{
// Times two ways of driving one HUD, built once by Setup and kept for the whole process. Setup
// starts the font world, initialises a score system, fills its popups and counter, then gathers
// raw pointers to the transforms and materials behind them. One benchmark steps the score system
// itself; the other writes straight through those pointers. Both act on the same objects, so
// whatever one run leaves in them is what the next run starts from.
Object* NewNativeMaterial();
}

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

// Gives the script-side object of an engine material, which is the form the setup fields and
// set_sharedMaterial take.
Z::Material* Wrap(Object* o) { return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o))); }

struct Hud
{
    // Holds the popups and the counter from which the raw pointers below are taken, so it must
    // stay in place as long as they are used.
    Ref<Game::ScoreSystem> score;
    // What the peer writes: one holder per popup with its digits' materials,
    // and the counter's holder with its digits.
    std::vector<Z::Transform*> popupHolders;
    // Flat, popup by popup: digit d of popup i is at i * kDigits + d. With six digits, digit 3 of
    // popup 2 is at 2 * 6 + 3 = 15.
    std::vector<Z::Material*> popupDigits;
    Z::Transform* counterHolder = nullptr;
    std::vector<Z::Transform*> counterDigits;
    std::vector<Z::Material*> counterMaterials;
};

Hud& Setup()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so the world is made in a static initialiser and later calls get the same one. It is
    // never deleted.
    static Hud* hud = [] {
        Z::Font* font = gamebench::StartFontWorld();
        Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
        screen->SetScreenWidth(1920), screen->SetScreenHeight(1080), screen->SetViewWidth(1920), screen->SetViewHeight(1080);
        screen->SetUiScale(1.0f);

        Ref<Game::ScoreHudSetup> setup = rt::New<Game::ScoreHudSetup>();
        setup->m_hFont = font;
        setup->m_hTextMaterial = Wrap(scorebench::NewNativeMaterial());
        setup->m_hDigitPrefab = rt::New<Z::GameObject>(rt::NewString("DigitQuad"));
        setup->m_hDigitPrefab->AddComponent<Z::MeshFilter>();
        setup->m_hDigitPrefab->AddComponent<Z::MeshRenderer>()->set_sharedMaterial(Wrap(scorebench::NewNativeMaterial()));
        for (int32_t i = 0; i < 3; ++i)
            (*setup->m_hSoundSets)[i] = rt::New<Game::SoundSet>();
        Hud* made = new Hud;
        made->score = rt::New<Game::ScoreSystem>();
        made->score->Init(rt::New<Z::GameObject>(rt::NewString("Flow")), nullptr, setup);
        // Popups that never end: every style lasts far longer than the run.
        for (int32_t s = 0; s < Game::ScorePopup::kStyles; ++s)
            Game::ScorePopup::Styles()->get_Item(s)->m_fDuration = 1e30f;
        // Eight digits, so the counter has a full number to show before its digits are gathered
        // below.
        made->score->m_hCounter->SetValue(12345678, true);
        // Spawned only after the styles' durations were raised. The value has six digits, which
        // fills a popup, and the index goes in as a float to tell the calls apart.
        for (int32_t i = 0; i < Game::ScoreSystem::kScorePopups; ++i)
            made->score->SpawnScorePopup(123456, 1, 0, float(i), 0.0f, 0.0f);
        // Popups on the outside and digits on the inside: this order is what makes the flat index
        // into popupDigits right, so both loops must keep it.
        for (int32_t i = 0; i < Game::ScoreSystem::kScorePopups; ++i)
        {
            Ref<Game::ScorePopup> p = made->score->m_hScorePopups->get_Item(i);
            made->popupHolders.push_back(p->m_hHolder->get_transform().Get());
            for (int32_t d = 0; d < Game::ScorePopup::kDigits; ++d)
                made->popupDigits.push_back((*p->m_hDigits)[d]->m_hRenderer->get_sharedMaterial().Get());
        }
        Ref<Game::ScoreCounter> c = made->score->m_hCounter;
        made->counterHolder = c->m_hHolder->get_transform().Get();
        for (int32_t d = 0; d < Game::ScoreCounter::kDigits; ++d)
        {
            made->counterDigits.push_back((*c->m_hDigits)[d]->m_hTransform.Get());
            made->counterMaterials.push_back((*c->m_hDigits)[d]->m_hRenderer->get_sharedMaterial().Get());
        }
        return made;
    }();
    return *hud;
}

void BM_ScoreSystemUpdateAllPopupsLive(benchmark::State& state)
{
    Hud& h = Setup();
    int32_t live = 0;
    // Counts the live popups before timing starts. Were even one of them idle, the step would do
    // less work than the plain loop, so the run is marked as an error and the timed loop makes no
    // iterations.
    for (int32_t i = 0; i < Game::ScoreSystem::kScorePopups; ++i)
        live += h.score->m_hScorePopups->get_Item(i)->IsActive() ? 1 : 0;
    if (live != Game::ScoreSystem::kScorePopups)
        state.SkipWithError("not every popup is live");
    for (auto _ : state)
        h.score->Update(false, 1.0f / 60.0f);
}

void BM_PlainHudWrites(benchmark::State& state)
{
    Hud& h = Setup();
    // Looked up once, outside the timed loop, so that only the writes themselves are measured.
    const int32_t colour = Game::ShaderPropertyIds::Get(16), mainTex = Game::ShaderPropertyIds::Get(3);
    const Z::Color c(0.5f, 0.5f, 0.5f, 0.5f);
    float t = 0.0f;
    for (auto _ : state)
    {
        // Moves on by one 60 Hz frame, so each pass writes a new height to the popup holders;
        // their rotation and scale are written with the same values every time.
        t += 1.0f / 60.0f;
        // With 32 popups of six digits this makes 96 transform writes and 192 colour writes a
        // frame.
        for (size_t i = 0; i < h.popupHolders.size(); ++i)
        {
            Z::Transform* holder = h.popupHolders[i];
            holder->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, 0.0f));
            holder->set_localPosition(Z::Vector3(0.0f, t, 0.0f));
            holder->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
            for (int32_t d = 0; d < Game::ScorePopup::kDigits; ++d)
                h.popupDigits[i * Game::ScorePopup::kDigits + size_t(d)]->SetColor(colour, c);
        }
        h.counterHolder->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
        h.counterHolder->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
        // Digits stand 40 units apart from x = 0, so the fourth one (d = 3) is placed at x = 120.
        for (size_t d = 0; d < h.counterDigits.size(); ++d)
        {
            h.counterDigits[d]->set_localScale(Z::Vector3(64.0f, 96.0f, 1.0f));
            h.counterDigits[d]->set_localPosition(Z::Vector3(float(d) * 40.0f, 0.0f, 0.0f));
            h.counterMaterials[d]->SetColor(colour, c);
            // The setter takes both components together, so x is read back first and only y is
            // replaced. This read is part of the timed work.
            const Z::Vector2 offset = h.counterMaterials[d]->GetTextureOffset(mainTex);
            h.counterMaterials[d]->SetTextureOffsetImpl(mainTex, Z::Vector2(offset.x, 0.75f));
        }
    }
}
}  // namespace

BENCHMARK(BM_ScoreSystemUpdateAllPopupsLive);
BENCHMARK(BM_PlainHudWrites);
BENCHMARK_MAIN();
