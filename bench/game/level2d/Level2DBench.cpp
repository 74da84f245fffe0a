// The 2D controller's main and camera-follow steps over 500 standard
// elements in their main phase (path curves, phase curves, sprite-sheet
// cells), against a plain C++ loop making the same transform and material
// writes through the engine, in one run.  The controller's figure is
// reported as its share of the 16.67 ms frame.  Then its contact passes
// over 400 player shots and 40 hostiles against a plain C++ overlap loop
// over the same boxes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/game/text/FontWorld.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/level2d/Level2DAvatar.h"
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
// Declared by hand because the definition sits in a source file of its own, built against the
// engine's material header. The two signatures have to stay identical, or the link fails.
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

// A straight curve over times 0 to 1. Line(1.0f, 1.5f), for example, gives 1.25 at time 0.5.
Ref<Z::AnimationCurve> Line(float a, float b)
{
    return Z::AnimationCurve::Linear(0.0f, a, 1.0f, b);
}

// Each call makes a new material, so the 500 sprites do not start out sharing one and every
// element has its own texture offset to write.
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
    // These three vectors run in parallel: index i in each belongs to the i-th element spawned.
    // BM_PlainWrites takes its count from roots alone and uses it to index the other two.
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
        // Tempo and beat length are set separately and have to agree: 60 s / 120 beats = 0.5 s a
        // beat.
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
        // Four columns by two rows make eight cells, which the frame lists below number 0 to 7.
        // One cell is 1/4 of the texture wide and 1/2 high, hence the 0.25 and 0.5 steps in
        // BM_PlainWrites.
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
        // Lays the elements out 25 to a row in 20 rows, x from -900 to 828 and y from -450 to 405.
        // Element 27, for example, falls in column 2 of row 1, at (-756, -405).
        for (int32_t i = 0; i < kElements; ++i)
        {
            Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
            r->m_iKind = 2;
            // Hit times run from 1.0 to 1.499 s, so the benchmark's clock, which starts at 2.0, is
            // already past the last of them.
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
            // The transforms and material are fetched once here, after Setup, so that the plain
            // loop times the writes and not the lookups.
            roots.push_back(e->m_hRootNode->m_hTransform.Get());
            sprites.push_back(e->m_hSpriteNode->m_hTransform.Get());
            materials.push_back(e->m_hRenderer->get_material().Get());
        }
        // The table is emptied only once every element has been set up. The elements still hold
        // their config afterwards, and ContactWorld takes it from the first of them.
        configs->Clear();
    }
    static World& Get()
    {
        // Built on the first call, which each benchmark makes before its timed loop, so setup is
        // not measured. The same world then serves every later run, and changes made by one run
        // carry over to the next.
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
        // Going back to 2.0 rather than 0 keeps the clock beyond every hit time, so the elements
        // do not replay their approach.
        if (t > 60.0f)
            t = 2.0f;
        // The runner's clock is set to the same time that is passed to the two ticks, so code
        // reading either one sees the same moment.
        w.runner->m_fLevelTime = t;
        const auto start = std::chrono::steady_clock::now();
        w.controller->Tick(kFrame, t);
        w.controller->TickLate(kFrame, t);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // Mean time of the two ticks alone, as a percentage of the frame: 0.5 ms would read as 3. The
    // benchmark's own time column also includes the clock reads and the bookkeeping around them.
    state.counters["budget_pct"] = frames > 0 ? total / static_cast<double>(frames) / kBudgetMs * 100.0 : 0.0;
}

// The engine writes one element's frame makes: the root's position, the
// sprite's position, scale and rotation, and the cell's texture offset.
void BM_PlainWrites(benchmark::State& state)
{
    World& w = World::Get();
    // Made once outside the loop, so that creating the string is not part of the timing.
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
// 40 hostiles of two boxes each in a row across the top, 400 shots of one
// box each spread below them, and the figure at the bottom: no shot meets
// a hostile, so every shot is tested against every hostile, the most the
// passes can do without ending early.
constexpr int32_t kHostiles = 40;
constexpr int32_t kShots = 400;

// The boxes lie at z 5 with no depth; the test covers z too, as the
// controller's does.
struct Box
{
    float minX, minY, minZ, maxX, maxY, maxZ;
    bool Overlaps(const Box& o) const
    {
        // The comparisons include equality, so boxes that share an edge overlap. The z test
        // depends on this: every box has minZ = maxZ = 5, and a strict comparison would let no
        // pair meet.
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY && minZ <= o.maxZ && o.minZ <= maxZ;
    }
};

// The bounds must enclose every box in the list, since the overlap test skips the boxes when the
// bounds miss. AddPlainBox keeps the two in step.
struct PlainElement
{
    Box bounds;
    std::vector<Box> boxes;
};

// The 40 hostiles' and 400 shots' boxes: centre and half-size in pixels.
void ForEachBox(void (*hostile)(int32_t, float, float, float, float, void*), void (*shot)(int32_t, float, float, float, float, void*), void* user)
{
    // Both the scripted and the plain elements are built from this one layout, so they cannot
    // drift apart. The callback runs twice for each hostile index and once for each shot.
    for (int32_t i = 0; i < kHostiles; ++i)
    {
        // Hostile 0 covers x -950 to -922 and hostile 39 ends at 950, all between y 388 and 412.
        // The shots' top edge is at -76, which is what keeps the two groups apart.
        const float x = -936.0f + static_cast<float>(i) * 48.0f;
        hostile(i, x - 8.0f, 400.0f, 6.0f, 12.0f, user);
        hostile(i, x + 8.0f, 400.0f, 6.0f, 12.0f, user);
    }
    for (int32_t i = 0; i < kShots; ++i)
        shot(i, -950.0f + static_cast<float>(i % 100) * 19.0f, -200.0f + static_cast<float>(i / 100) * 40.0f, 4.0f, 4.0f, user);
}

struct ContactWorld
{
    Ref<Level2DController> controller;
    std::vector<Ref<Level2DStandardElement>> hostiles, shots;
    std::vector<PlainElement> plainHostiles, plainShots;
    PlainElement plainFigure;

    static void AddBox(Ref<Level2DElement> e, float x, float y, float hx, float hy)
    {
        // Bounds takes a centre and a full size, so the half-sizes are doubled.
        const Z::Bounds b(Z::Vector3(x, y, 5.0f), Z::Vector3(2.0f * hx, 2.0f * hy, 0.0f));
        // The first box replaces the old bounds instead of growing them, which would keep whatever
        // area they covered before. The count therefore has to be read before the box is added.
        if (e->m_hHitBounds->get_Count() == 0)
            e->m_Bounds = b;
        else
            e->m_Bounds.Encapsulate(b);
        e->m_hHitBounds->Add(b);
    }
    static void AddPlainBox(PlainElement& e, float x, float y, float hx, float hy)
    {
        const Box b{x - hx, y - hy, 5.0f, x + hx, y + hy, 5.0f};
        if (e.boxes.empty())
            e.bounds = b;
        else
            e.bounds = Box{std::min(e.bounds.minX, b.minX), std::min(e.bounds.minY, b.minY), 5.0f, std::max(e.bounds.maxX, b.maxX),
                           std::max(e.bounds.maxY, b.maxY), 5.0f};
        e.boxes.push_back(b);
    }

    ContactWorld()
    {
        // Has to come first: it starts the script world and supplies the runner and the config
        // used below, even when only the contact benchmarks are selected.
        World& w = World::Get();
        controller = rt::New<Z::GameObject>(rt::NewString("Contacts"))->AddComponent<Level2DController>();
        controller->m_hRunner = w.runner;
        controller->m_fFade = 1.0f;
        Ref<Level2DElementConfig> config = rt::Cast<Level2DStandardElement>(w.controller->m_hAllElements->get_Item(0))->m_hConfig;
        // These elements skip Setup and get only a kind, a config and an empty hit list. The list
        // must exist before AddBox asks for its count.
        auto element = [&](int32_t kind) {
            Ref<Level2DStandardElement> e = rt::New<Level2DStandardElement>();
            e->m_iKind = kind;
            e->m_hConfig = config;
            e->m_hHitBounds = rt::New<List<Z::Bounds>>();
            return e;
        };
        // Sized before ForEachBox runs, because its callbacks write by index and do not append.
        hostiles.resize(kHostiles);
        plainHostiles.resize(kHostiles);
        for (auto& h : hostiles)
            h = element(2);
        shots.resize(kShots);
        plainShots.resize(kShots);
        for (auto& s : shots)
            s = element(14);
        // The callbacks are plain function pointers, so the lambdas cannot capture, and this
        // object reaches them through the user pointer.
        ForEachBox([](int32_t i, float x, float y, float hx, float hy, void* u) {
            auto* c = static_cast<ContactWorld*>(u);
            AddBox(c->hostiles[i], x, y, hx, hy);
            AddPlainBox(c->plainHostiles[i], x, y, hx, hy);
        }, [](int32_t i, float x, float y, float hx, float hy, void* u) {
            auto* c = static_cast<ContactWorld*>(u);
            AddBox(c->shots[i], x, y, hx, hy);
            AddPlainBox(c->plainShots[i], x, y, hx, hy);
        }, this);
        for (auto& h : hostiles)
            controller->m_hTouchableHostiles->Add(h);
        for (auto& s : shots)
            controller->m_hTouchablePlayerShots->Add(s);

        Ref<Level2DAvatar> figure = rt::New<Level2DAvatar>();
        figure->m_iKind = 0;
        figure->m_hConfig = config;
        figure->m_hHitBounds = rt::New<List<Z::Bounds>>();
        AddBox(figure, 0.0f, -500.0f, 20.0f, 20.0f);
        AddPlainBox(plainFigure, 0.0f, -500.0f, 20.0f, 20.0f);
        controller->m_hPlayer = figure;
    }
    static ContactWorld& Get()
    {
        static ContactWorld world;
        return world;
    }
};

void BM_ContactPasses(benchmark::State& state)
{
    ContactWorld& c = ContactWorld::Get();
    // This runner is the one World uses. BM_ControllerFrame sets the time again on every frame, so
    // the value left here does not affect it.
    c.controller->m_hRunner->m_fLevelTime = 10.0f;
    for (auto _ : state)
        c.controller->RunContactPasses();
}

// The same tests over plain boxes: the figure against each hostile, then
// each shot against each hostile, overall bounds first, then the boxes.
void BM_PlainOverlaps(benchmark::State& state)
{
    ContactWorld& c = ContactWorld::Get();
    // In this layout every pair already fails on the overall bounds: 40 tests for the figure and
    // 400 x 40 = 16,000 for the shots. The box loops are reached only if the layout changes.
    auto touches = [](const PlainElement& a, const PlainElement& b) {
        if (!a.bounds.Overlaps(b.bounds))
            return false;
        for (const Box& x : a.boxes)
            for (const Box& y : b.boxes)
                if (x.Overlaps(y))
                    return true;
        return false;
    };
    int32_t found = 0;
    for (auto _ : state)
    {
        for (const PlainElement& h : c.plainHostiles)
            found += touches(h, c.plainFigure) ? 1 : 0;
        for (const PlainElement& s : c.plainShots)
            for (const PlainElement& h : c.plainHostiles)
                if (touches(s, h))
                {
                    ++found;
                    // A shot stops at the first hostile it meets, so it counts at most once.
                    break;
                }
        // Nothing else reads the count, so without this the compiler could drop the loops being
        // timed.
        benchmark::DoNotOptimize(found);
    }
}
}  // namespace

BENCHMARK(BM_ControllerFrame);
BENCHMARK(BM_PlainWrites);
BENCHMARK(BM_ContactPasses);
BENCHMARK(BM_PlainOverlaps);
// Defines main, so this file has to be built as a program of its own.
BENCHMARK_MAIN();
