// The deer ride fixture's script: the deer actor over the scene's rider (the
// session's player), the level time starting a few frames before the ride's
// last frame and counting one frame per update.  The rider's root moves
// half a unit to the right every frame; the level's drive value is a
// quarter unit a frame, which moves the deer on by itself once the ride is
// over.
#pragma once
#include <cstdint>

#include "game/actors/DuetDeerRideActors.h"
#include "game/actors/LevelActor.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// The fixture level's settings: a constant drive value.
struct DemoDeerDrive : LevelActor
{
    static constexpr float kDrive = 0.25f;
    float GetDriveValue() override { return kDrive; }
    ZERUZ_CLASS(DemoDeerDrive, LevelActor, "Game.dll", "Game", "DemoDeerDrive") {}
};

struct DemoDeerRide : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kFirstFrame = 3744;

    rt::Ref<DeerRideActor> m_hActor;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Player> m_hPlayer;
    int32_t m_iFrame;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoDeerRide, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoDeerRide")
    {
        b.Field("m_hActor", &DemoDeerRide::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoDeerRide::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPlayer", &DemoDeerRide::m_hPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iFrame", &DemoDeerRide::m_iFrame, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoDeerRide::Start>("Start")
            .Method<&DemoDeerRide::Update>("Update");
    }
};
}  // namespace Game
