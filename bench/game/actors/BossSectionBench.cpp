// One frame of the boss section's actor while everything it keeps is live:
// six wolves and four obstacles under the runner's anchors, the boss's
// three heads and four rider anchors carrying the four opponents, both
// fades, a sound dip and a hit on a target every frame, against a
// plain twin of the same per-target timers and carries on plain structs.
// The actor's counter "budget_%" is its frame's share of the 16.67 ms
// frame; the target is at most 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "bench/game/ScriptWorld.h"
#include "game/actors/CerberusEncounterActor.h"
#include "game/actors/ThrowTargetZone.h"
#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

constexpr double kBossBenchFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kBossBenchWolfTag = kFirstUserTag + 1;
constexpr uint32_t kBossBenchObstacleTag = kFirstUserTag + 2;
// Inside the first carry window, where the opponents ride the boss.
constexpr int32_t kBossBenchFirstFrame = 2800;

double BossBenchShare(std::chrono::steady_clock::time_point start, int64_t iterations)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return iterations > 0 ? seconds / static_cast<double>(iterations) / kBossBenchFrameSeconds * 100.0 : 0.0;
}

Ref<Z::GameObject> BossBenchObject(const char* name, Ref<Z::GameObject> parent)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

Ref<Game::SceneNode> BossBenchNode(const char* name)
{
    Ref<Game::SceneNode> n = rt::New<Game::SceneNode>();
    n->m_hGameObject = BossBenchObject(name, nullptr);
    n->m_hTransform = n->m_hGameObject->get_transform();
    return n;
}

struct BossBenchWorld
{
    Ref<Game::LevelRunner> runner;
    Ref<Game::CerberusEncounterActor> actor;
    std::vector<Ref<Z::Transform>> zones;

    // A tagged target under the anchor, its zone on a child, its look a
    // renderer.
    void Target(const char* name, Ref<Z::GameObject> anchor, uint32_t tag, Z::Vector3 at, int32_t points)
    {
        Ref<Z::GameObject> go = BossBenchObject(name, anchor);
        static_cast<::GameObject*>(go->m_CachedPtr)->SetTag(static_cast<uint16_t>(tag));
        go->get_transform()->set_position(at);
        Ref<Game::ThrowTargetZone> zone = BossBenchObject("Zone", go)->AddComponent<Game::ThrowTargetZone>();
        zone->m_iPoints = points;
        zones.push_back(zone->get_transform());
    }

    BossBenchWorld()
    {
        gamebench::StartScriptWorld();
        TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kTagManager, tags);
        tags->RegisterTag(kBossBenchWolfTag, Game::CerberusEncounterActor::kWolfTag);
        tags->RegisterTag(kBossBenchObstacleTag, Game::CerberusEncounterActor::kObstacleTag);
        Ref<Game::GameFlowController> session = rt::New<Game::GameFlowController>();
        Game::Services::m_hSession = session;
        // A factory without sound voices (the bench has no audio output);
        // the targets are found and wrapped by its scene utility.
        Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
        Game::Services::m_hObjectFactory->SetSceneUtil(rt::New<Game::SceneUtil>());
        runner = BossBenchObject("Runner", nullptr)->AddComponent<Game::LevelRunner>();
        runner->m_hAnchorA = BossBenchObject("AnchorA", nullptr);
        runner->m_hAnchorB = BossBenchObject("AnchorB", nullptr);
        for (int32_t i = 0; i < 6; ++i)
            Target("Wolf", i < 3 ? runner->m_hAnchorA : runner->m_hAnchorB, kBossBenchWolfTag, Z::Vector3(static_cast<float>(i), 0.0f, 20.0f), 1 << 30);
        for (int32_t i = 0; i < 4; ++i)
            Target("Rock", runner->m_hAnchorB, kBossBenchObstacleTag, Z::Vector3(static_cast<float>(i), 0.0f, 30.0f), 1 << 30);

        Ref<Z::GameObject> boss = BossBenchObject("Boss", nullptr);
        for (const char* name : Game::CerberusEncounterActor::kHeadNames)
            zones.push_back(BossBenchObject(name, boss)->get_transform());
        for (const char* name : Game::CerberusEncounterActor::kRiderAnchorNames)
            BossBenchObject(name, boss);
        Ref<Game::Player> player = rt::New<Game::Player>();
        player->m_iIndex = 0;
        session->SetPlayerRaw(player);
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Game::Character> c = rt::New<Game::Character>();
            c->m_iIndex = Game::CerberusEncounterActor::kFirstOpponent + k;
            c->m_hRootNode = BossBenchNode("Root");
            session->SetExtraCharacter(c->m_iIndex, c);
        }
        // The fades' objects have no renderers here: the bench has no
        // graphics device, and a block's values are set all the same.
        Ref<Z::GameObject> fadeA = BossBenchObject("FadeA", nullptr);
        Ref<Z::GameObject> fadeB = BossBenchObject("FadeB", nullptr);

        actor = BossBenchObject("Actor", nullptr)->AddComponent<Game::CerberusEncounterActor>();
        actor->m_hBoss = boss->get_transform();
        actor->m_hBossParamCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 10000.0f, 1.0f);
        actor->m_hFadeObjectA = fadeA;
        actor->m_hFadeCurveA = Z::AnimationCurve::Linear(0.0f, 0.0f, 10000.0f, 1.0f);
        actor->m_hFadeObjectB = fadeB;
        actor->m_hFadeCurveB = Z::AnimationCurve::Linear(0.0f, 0.0f, 10000.0f, 1.0f);
        actor->m_hSoundDipACurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1000.0f, 0.0f);
        actor->m_hOpponentReleaseFrames = rt::NewArray<int32_t>(4);
        for (int32_t k = 0; k < 4; ++k)
            actor->m_hOpponentReleaseFrames->data()[k] = 1000000;
        actor->m_iHeadHitPoints = 1 << 30;
        actor->Init(runner);
        runner->m_fLevelTime = Game::FrameTime::ToSeconds(kBossBenchFirstFrame);
        actor->OnSeek();
    }
};

BossBenchWorld& BossBench()
{
    static BossBenchWorld* world = new BossBenchWorld();
    return *world;
}

void BM_BossSectionFrame(benchmark::State& state)
{
    BossBenchWorld& w = BossBench();
    const size_t targets = w.zones.size();
    int64_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // The first carry window over and over, one target hit a frame.
        const float t = Game::FrameTime::ToSeconds(kBossBenchFirstFrame + static_cast<int32_t>(i % 1000));
        w.actor->TickEarly(Game::FrameTime::kFrameLength, t);
        w.actor->OnTriggerVolume(w.zones[static_cast<size_t>(i) % targets], 1);
        w.actor->Tick(Game::FrameTime::kFrameLength, t);
        // The runner places the pushed obstacles from its records of them.
        w.runner->PlaceTrackedObjects();
        w.actor->TickAfterPlayers(Game::FrameTime::kFrameLength, t);
        w.actor->TickLast(Game::FrameTime::kFrameLength, t);
        ++i;
    }
    state.counters["budget_%"] = BossBenchShare(start, i);
    state.counters["carried"] = w.actor->m_bOpponentsCarried ? 1.0 : 0.0;
    state.counters["targets"] = static_cast<double>(w.actor->m_hWolves->get_Count() + w.actor->m_hObstacles->get_Count() + w.actor->m_hHeads->get_Count());
}

// The same timers, windows, hit lookups and four carried poses on plain
// structs.
struct BossBenchTwin
{
    struct Target
    {
        const void* key;
        int32_t points;
        float sinceHit;
    };
    std::vector<Target> targets;
    float poses[4][7] = {};
    float fadeA = 0.0f, fadeB = 0.0f, loop = 1.0f;
    [[gnu::noinline]] float Frame(const void* hit, float t, float dt)
    {
        const bool carried = t >= 46.0f && t <= 66.0f;
        fadeB = t >= 46.0f && t < 66.0f ? t / 10000.0f : fadeB;
        fadeA = t >= 122.0f ? t : fadeA;
        loop = t >= 43.0f && t < 1043.0f ? 1.0f - (t - 43.0f) / 1000.0f : loop;
        for (Target& target : targets)
            if (target.key == hit)
                target.points -= 1, target.sinceHit = 0.0f;
        for (Target& target : targets)
            target.sinceHit += dt;
        for (int32_t k = 0; carried && k < 4; ++k)
            for (int32_t j = 0; j < 7; ++j)
                poses[k][j] = t * static_cast<float>(j + k);
        return fadeA + fadeB + loop + poses[3][6] + targets[0].sinceHit;
    }
};

void BM_PlainBossSectionFrame(benchmark::State& state)
{
    BossBenchWorld& w = BossBench();
    BossBenchTwin twin;
    for (const Ref<Z::Transform>& zone : w.zones)
        twin.targets.push_back({zone.Get(), 1 << 30, 0.0f});
    const size_t targets = w.zones.size();
    int64_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        const float t = Game::FrameTime::ToSeconds(kBossBenchFirstFrame + static_cast<int32_t>(i % 1000));
        benchmark::DoNotOptimize(twin.Frame(w.zones[static_cast<size_t>(i) % targets].Get(), t, Game::FrameTime::kFrameLength));
        ++i;
    }
    state.counters["budget_%"] = BossBenchShare(start, i);
}
}  // namespace

BENCHMARK(BM_BossSectionFrame);
BENCHMARK(BM_PlainBossSectionFrame);
BENCHMARK_MAIN();
