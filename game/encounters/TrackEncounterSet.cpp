/*
 * Keeps a level's track encounters together and passes the calls for frame, seek and property
 * blocks to each of them in list order. Add must come first: it stores the runner, makes the
 * shared root and fills the list, and while the list is empty UpdateFromRunner and Preload return
 * at once. All encounters share one effects object, which Preload fills with instances under the
 * root. SnapFrameToBeat stands apart and touches no member.
 */
#include "game/encounters/TrackEncounterSet.h"

#include <cmath>
#include <cstdlib>

#include "game/flow/FrameTime.h"
#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TrackEncounterSet::Ctor()
{
    encounters = rt::New<List<Ref<TrackEncounter>>>();
    preloadedNames = rt::New<List<Ref<System::String>>>();
    effects = rt::New<TrackEncounterEffects>();
}

// The first call creates the root under rootParent; later calls reuse it and ignore their
// rootParent. The runner is replaced on each call, so UpdateFromRunner reads the last one given.
void TrackEncounterSet::Add(Ref<LevelRunner> levelRunner, Ref<TrackEncounterEntry> entry, Ref<Z::GameObject> rootParent)
{
    runner = levelRunner;
    if (root == nullptr)
        root = Services::GetObjectFactory()->GetSceneUtil()->CreateNode(Z::Api::Str(kRootName), rootParent);
    Ref<TrackEncounter> e = rt::New<TrackEncounter>();
    // Set before Setup, so the encounter already holds the shared effects when it is configured.
    e->effects = effects;
    e->Setup(TrackEncounterConfig::FromEntry(entry), root, runner);
    encounters->Add(e);
}

void TrackEncounterSet::Update(float dt, float unscaled, float t, float pulse, bool hold)
{
    for (int32_t i = 0; i < encounters->get_Count(); ++i)
        encounters->get_Item(i)->Update(dt, unscaled, t, pulse, hold);
}

// Gives every encounter the player's place on the track before stepping any of them, so the step
// works with this frame's position. Without a player both distance and lateral offset are 0.
void TrackEncounterSet::UpdateFromRunner(float dt, float t)
{
    if (encounters->get_Count() == 0 || runner == nullptr)
        return;
    Ref<LevelTrack> track = runner->GetMainTrack();
    Ref<GameSessionState> session = runner->GetSession();
    Ref<Character> player = session != nullptr ? session->GetPlayer() : nullptr;
    // The character keeps no track-frame offset or rotation of its own:
    // the frame is the track's, untouched.
    const float distance = player != nullptr ? player->GetTrackDistance() : 0.0f;
    const float lateral = player != nullptr ? player->GetLateralOffset(false) : 0.0f;
    for (int32_t i = 0; i < encounters->get_Count(); ++i)
        encounters->get_Item(i)->SetTrackFrame(track, distance, lateral, Z::Vector3(0, 0, 0), Z::Quaternion::get_identity());
    Ref<GameInput> input = Services::GetInput();
    // No input service counts as not holding.
    const bool hold = input != nullptr && input->IsHoldPromptActive(true);
    Update(dt, GameSessionState::GetUnscaledDeltaTime(), t, runner->GetBeatPulse(1.0f), hold);
}

void TrackEncounterSet::Seek(float t)
{
    for (int32_t i = 0; i < encounters->get_Count(); ++i)
        encounters->get_Item(i)->Seek(t);
}

void TrackEncounterSet::ApplyPropertyBlocks()
{
    for (int32_t i = 0; i < encounters->get_Count(); ++i)
        encounters->get_Item(i)->ApplyPropertyBlock();
}

void TrackEncounterSet::Preload()
{
    if (encounters->get_Count() == 0)
        return;
    // The kind is both the index into kEffectNames and the slot passed to effects, so the order of
    // the names matters.
    for (int32_t kind = 0; kind < TrackEncounterEffects::kKinds; ++kind)
    {
        const char* name = kEffectNames[kind];
        bool known = false;
        for (int32_t i = 0; i < preloadedNames->get_Count() && !known; ++i)
            known = rt::ToUtf8(preloadedNames->get_Item(i).Get()) == name;
        if (known)
            continue;
        // The name is recorded even when the load finds nothing, so a missing prefab is tried once
        // and not on every Preload.
        Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(Z::Api::Str(std::string(kPrefabFolder) + name));
        preloadedNames->Add(Z::Api::Str(name));
        if (prefab == nullptr)
            continue;
        for (int32_t k = 0; k < kPoolSize; ++k)
        {
            // Each kind gets kPoolSize (16) instances. They keep their local transform when they
            // are put under the root.
            Ref<Z::GameObject> copy = rt::Cast<Z::GameObject>(Z::Object::Instantiate(prefab.Get()));
            if (root != nullptr)
                copy->get_transform()->SetParent(root->m_hTransform, false);
            effects->Add(kind, copy);
        }
    }
}

void TrackEncounterSet::DestroyRoot()
{
    if (root != nullptr)
        root->Destroy();
    // With the reference cleared, a second call does nothing and a later Add makes a new root.
    root = nullptr;
}

int32_t TrackEncounterSet::SnapFrameToBeat(int32_t bpm, int32_t offsetFrames, int32_t frame, float cyclesPerBeat)
{
    if (bpm == -1)
        return frame;
    // Seconds between two boundaries: 120 bpm with cyclesPerBeat 2 gives 0.5 * 2 = 1 second.
    const float period = 60.0f / float(bpm) * cyclesPerBeat;
    const float s = FrameTime::ToSeconds(offsetFrames + frame);
    // Time since the last boundary. trunc rounds toward zero, so a time before the start gives a
    // negative phase, and then the boundary at k = -1 can be the nearest.
    const float phase = s - period * std::trunc(s / period);
    int32_t best = 0;
    for (int k = -1; k <= 2; ++k)
    {
        // Signed distance to boundary k. With a period of 0.5 s and s = 1.3 s the phase is 0.3 s,
        // so k = 0 lies 0.3 s back and k = 1 lies 0.2 s ahead; k = 1 wins and the frame moves to
        // 1.5 s. The strict comparison leaves a tie with the earlier boundary.
        const int32_t d = FrameTime::ToFrames(period * float(k) - phase);
        if (k == -1 || std::abs(d) < std::abs(best))
            best = d;
    }
    return frame + best;
}
}  // namespace Game

void Game::TrackEncounterSet::rt_Describe(rt::ClassBuilder<TrackEncounterSet>& b)
{
    using S = TrackEncounterSet;
    b.Ctor<&S::Ctor>()
        .Field("runner", &S::runner)
        .Field("root", &S::root)
        .Field("encounters", &S::encounters)
        .Field("preloadedNames", &S::preloadedNames)
        .Field("effects", &S::effects)
        .Method<&S::Seek>("Seek")
        .Method<&S::Preload>("Preload")
        .Method<&S::DestroyRoot>("DestroyRoot")
        .Method<&S::SnapFrameToBeat>("SnapFrameToBeat");
}

ZERUZ_REGISTER(Game::TrackEncounterSet)
