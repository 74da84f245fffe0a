// The props' per-frame costs, each against a plain C++ loop making the same
// engine calls in the same run: one frame of 512 idle coins (the shared
// pose's three curve evaluations, then each coin's window tests and three
// transform writes) and the player's zone scan with the ticks of the 64
// zones it finds (one sphere overlap, then one box ray per zone).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "bench/game/ScriptWorld.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/CoinProp.h"
#include "game/levelobjects/LevelProp.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr int32_t kCoins = 512;
constexpr int32_t kZones = 64;
constexpr float kFrame = 1.0f / 60.0f;
// Past every coin's appear entry, inside every window.
constexpr float kLevelTime = 10.0f;

// Only NextFrame moves this clock on. The time manager reads it through BenchNow, so frames pass
// at a fixed pace whatever the machine's speed.
double g_Now = 0.0;
double BenchNow()
{
    return g_Now;
}

Ref<Z::AnimationCurve> Line(float a, float b)
{
    return Z::AnimationCurve::Linear(0.0f, a, 1.0f, b);
}

// The curves run over a normalised 0 to 1 and the duration is kept apart from them, so the caller
// must turn time into that range before evaluating. At 0.5 the lines give a scale of 1.1, a spin
// of 180 and a height of 0.1.
Ref<CoinAnim> Anim(float duration)
{
    Ref<CoinAnim> a = rt::New<CoinAnim>();
    a->m_fDuration = duration;
    a->Scale = Line(1.0f, 1.2f);
    a->Spin = Line(0.0f, 360.0f);
    a->Height = Line(0.0f, 0.2f);
    return a;
}

struct PropWorld
{
    Ref<LevelRunner> runner;
    Ref<CoinTunables> tunables;
    std::vector<Ref<CoinProp>> coins;
    std::vector<Ref<Z::Transform>> looks;
    Ref<Player> player;
    std::vector<Ref<TriggerZone>> zones;

    // The order matters: the script world starts first, the physics, tag and time managers go in
    // next, and only then are objects, components and colliders made on top of them.
    PropWorld()
    {
        gamebench::StartScriptWorld({&RegisterPhysicsClasses}, {"ZeruzEngine.PhysicsModule.dll"});
        Object* physics = Object::Produce(nullptr, TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        physics->Reset();
        physics->AwakeFromLoad(0);
        SetManagerPtrInContext(kPhysicsManager, physics);
        TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kTagManager, tags);
        // The zone scan takes each zone once a frame by the frame count.
        gamebench::InstallTimeManager(&BenchNow);

        // The session has to exist before SetPlayerRaw is called on it further down.
        Services::m_hSession = rt::New<GameFlowController>();
        Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
        runner = runnerObject->AddComponent<LevelRunner>();
        Ref<Z::GameObject> tunablesObject = rt::New<Z::GameObject>(rt::NewString("CoinTunables"));
        tunables = tunablesObject->AddComponent<CoinTunables>();
        tunables->m_fAttractMax = 0.3f;
        tunables->m_vTriggerSize = Z::Vector3(1.5f, 2.5f, 1.5f);
        tunables->anims = rt::New<List<Ref<CoinAnim>>>();
        for (float duration : {0.3f, 0.3f, 0.5f, 0.5f})
            tunables->anims->Add(Anim(duration));
        // Set before any coin is built: neither the CoinProp constructor nor Begin is handed the
        // tunables.
        CoinProp::s_hTunables = tunables;
        for (int32_t i = 0; i < kCoins; ++i)
        {
            Ref<Z::GameObject> placeholder = rt::New<Z::GameObject>(rt::NewString("Coin"));
            // Rows of eight, one unit apart, from z = 100 on: coin 511 stands at x = 7, z = 163,
            // far from the zones around the origin.
            placeholder->get_transform()->set_position(Z::Vector3(static_cast<float>(i % 8), 0.0f, 100.0f + static_cast<float>(i / 8)));
            Ref<CoinConfig> config = placeholder->AddComponent<CoinConfig>();
            config->m_iStartFrame = 0;
            // 216,000 frames, an hour at 60 a second, so the fixed level time of 10 seconds stays
            // well inside the window.
            config->m_iEndFrame = 60 * 3600;
            Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("CoinLook"));
            // With false the look keeps its local pose under the placeholder instead of its world
            // pose.
            look->get_transform()->SetParent(placeholder->get_transform(), false);
            Ref<CoinProp> coin = rt::New<CoinProp>(placeholder, look, Ref<Z::GameObject>(), false, runner);
            coin->Begin();
            // coins and looks grow together, so index i names the same coin in both; the plain
            // loop relies on that.
            coins.push_back(coin);
            looks.push_back(look->get_transform());
        }
        GameSessionState::SetUnscaledDeltaTime(kFrame);

        // A rider with one probe at its root, moving along z at 12 m/s; the
        // zones stand beside its way, inside the scan's sphere, so every
        // one is collected and swept each frame and none fires.
        player = rt::New<Player>();
        player->m_iIndex = 0;
        Ref<Z::GameObject> root = rt::New<Z::GameObject>(rt::NewString("Root"));
        player->m_hRootNode = rt::New<SceneNode>();
        player->m_hRootNode->m_hGameObject = root;
        player->m_hRootNode->m_hTransform = root->get_transform();
        player->m_bTrackingActive = true;
        player->AddProbePoint(player->m_hRootNode->m_hTransform, 0.0f, 0.0f, 0.0f);
        Services::m_hSession->SetPlayerRaw(player);
        // 12 / 60 = 0.2 units a frame. It must not be zero, as the bare query benchmark divides by
        // its length.
        player->m_vFrameMove = Z::Vector3(0.0f, 0.0f, 12.0f * kFrame);
        // Fills in the probe's world point, which the bare query benchmark reads as its ray
        // origin.
        player->m_hProbePoints->get_Item(0)->ComputeWorldPoint();
        for (int32_t i = 0; i < kZones; ++i)
        {
            Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Zone"));
            const float side = i % 2 == 0 ? 1.0f : -1.0f;
            // Centres lie 2.00 to 2.14 to either side, 0 to 0.4 up and from z = -2 to 1.875. The
            // farthest is under 3 units from the root, within the scan radius of 4.2. The boxes
            // reach 0.25 from their centres, so their nearest faces are at 1.75 and a ray along z
            // at x = 0 passes between them.
            go->get_transform()->set_position(Z::Vector3(side * (2.0f + 0.02f * static_cast<float>(i % 8)), 0.1f * static_cast<float>(i % 5),
                                                         -2.0f + 0.125f * static_cast<float>(i / 2)));
            Ref<Z::BoxCollider> box = go->AddComponent<Z::BoxCollider>();
            box->set_size(Z::Vector3(0.5f, 0.5f, 0.5f));
            Ref<TriggerZone> zone = go->AddComponent<TriggerZone>();
            zone->Arm();
            zones.push_back(zone);
        }
        // Brings the physics scene up to date with the positions set above, so that the first
        // overlap finds the zones where they now stand.
        Z::Physics::SyncTransforms();
    }

    // Built on the first call and then shared by the benchmarks here, so the engine and its
    // managers are started once and the setup stays out of the timed loops.
    static PropWorld& Get()
    {
        static PropWorld world;
        return world;
    }

    // The clock must move before Update reads it. Without a new frame, the scan would treat the
    // zones as already taken and the next iteration would find none.
    static void NextFrame()
    {
        g_Now += kFrame;
        GetTimeManager().Update();
    }
};

// The shared state is updated before the coins because they draw their pose from it. The level
// time never changes, so each iteration takes the same path through the window tests.
void BM_IdleCoinsFrame(benchmark::State& state)
{
    PropWorld& w = PropWorld::Get();
    for (auto _ : state)
    {
        CoinSharedState::Update(w.runner);
        for (int32_t i = 0; i < kCoins; ++i)
            w.coins[i]->Update(kFrame, kLevelTime);
    }
    state.SetItemsProcessed(state.iterations() * kCoins);
}

// The same frame as plain C++: the shared curves once, then per coin the
// active and window tests and the instance's three transform writes.
void BM_PlainIdleCoinLoop(benchmark::State& state)
{
    PropWorld& w = PropWorld::Get();
    // The coins' data is copied into flat arrays before timing, so the loop below reads no
    // CoinProp at all.
    std::vector<Ref<Z::GameObject>> placeholders;
    std::vector<float> starts, ends;
    std::vector<Z::Vector3> positions, scales;
    for (int32_t i = 0; i < kCoins; ++i)
    {
        placeholders.push_back(w.coins[i]->m_hPlaceholder->m_hGameObject);
        starts.push_back(w.coins[i]->m_fStartTime);
        ends.push_back(w.coins[i]->m_fEndTime);
        positions.push_back(w.looks[i]->get_localPosition());
        scales.push_back(w.looks[i]->get_localScale());
    }
    CoinAnim* idle = w.tunables->Anim(CoinTunables::kIdle);
    for (auto _ : state)
    {
        // The pulse is the position on the 0 to 1 curves; its argument is the inverse of the
        // duration, 2 for a duration of 0.5.
        const float u = w.runner->GetBeatPulse(1.0f / idle->m_fDuration);
        const float height = idle->Height->Evaluate(u);
        const float scale = idle->Scale->Evaluate(u);
        const Z::Quaternion spin = Z::Quaternion::Euler(0.0f, idle->Spin->Evaluate(u), 0.0f);
        for (int32_t i = 0; i < kCoins; ++i)
        {
            // The window is half open: a coin is still shown at its start time and no longer at
            // its end time.
            if (!placeholders[i]->get_activeInHierarchy() || kLevelTime < starts[i] || kLevelTime >= ends[i])
                continue;
            Z::Transform* t = w.looks[i].Get();
            positions[i].y = height;
            t->set_localPosition(positions[i]);
            // Scales the size captured before the loop, not the transform's current one; otherwise
            // the factor would compound from frame to frame.
            t->set_localScale(scales[i] * scale);
            t->set_localRotation(spin);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCoins);
}

// One frame in its required order: a new frame count, the scan that fills the zone list, the
// ticks, the firing of pending zones, then the clearing of the list for the next scan.
void BM_ProximityAnd64ZoneTicks(benchmark::State& state)
{
    PropWorld& w = PropWorld::Get();
    int32_t seen = 0;
    for (const Ref<TriggerZone>& z : w.zones)
        if (!z->m_bInitialised)
            state.SkipWithError("a zone was not initialised: its tick would do nothing");
    for (auto _ : state)
    {
        PropWorld::NextFrame();
        PlayerProximity::Update(kLevelTime);
        seen = PlayerProximity::s_iTriggerCount;
        // The scan's count bounds the walk, not the length of the list.
        for (int32_t i = 0; i < seen; ++i)
            (*PlayerProximity::TriggerZones())[i]->Tick(kFrame, kLevelTime);
        TriggerZone::FirePending(PlayerProximity::TriggerZones(), seen);
        PlayerProximity::Clear();
    }
    state.counters["zones"] = static_cast<double>(seen);
    if (seen != kZones)
        state.SkipWithError("the scan did not collect every zone");
    // Checked after the loop, since a zone that fired in any iteration would have changed the work
    // of those after it.
    for (const Ref<TriggerZone>& z : w.zones)
        if (z->m_bFired)
            state.SkipWithError("a zone fired: the frame would not repeat");
}

// The physics queries the scan and the ticks issue, bare: one sphere overlap
// of the same radius and mask, then one ray of the same reach per zone.
void BM_BarePhysicsQueries(benchmark::State& state)
{
    PropWorld& w = PropWorld::Get();
    // The overlap writes no more colliders than this array holds, so found cannot exceed kZones.
    Ref<rt::Array<Ref<Z::Collider>>> results = rt::NewArray<Ref<Z::Collider>>(kZones);
    const Z::Vector3 move = w.player->m_vFrameMove;
    const float step = move.get_magnitude();
    const Z::Vector3 direction = move / step;
    const Z::Vector3 origin = w.player->m_hProbePoints->get_Item(0)->m_vWorldPoint;
    const int32_t mask = PlayerProximity::GetZoneLayerMask();
    int32_t found = 0;
    for (auto _ : state)
    {
        PropWorld::NextFrame();
        found = Z::Physics::OverlapSphereNonAlloc(w.player->m_hRootNode->m_hTransform->get_position(), step + 4.0f, results, mask,
                                                  Z::QueryTriggerInteraction::Ignore);
        Z::Ray ray;
        ray.set_origin(origin);
        ray.set_direction(direction);
        // The reach is 0.2 + 1.25 = 1.45, as direction has unit length.
        const float length = (direction * (step + 1.25f)).get_magnitude();
        int32_t hits = 0;
        for (int32_t i = 0; i < found; ++i)
        {
            Z::RaycastHit hit;
            // The rays miss by the zones' placing, so hits stays 0; handing it to DoNotOptimize
            // keeps the casts from being dropped.
            hits += (*results)[i]->Raycast(ray, &hit, length) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["zones"] = static_cast<double>(found);
    if (found != kZones)
        state.SkipWithError("the overlap did not find every zone");
}

BENCHMARK(BM_IdleCoinsFrame);
BENCHMARK(BM_PlainIdleCoinLoop);
BENCHMARK(BM_ProximityAnd64ZoneTicks);
BENCHMARK(BM_BarePhysicsQueries);
}  // namespace
BENCHMARK_MAIN();
