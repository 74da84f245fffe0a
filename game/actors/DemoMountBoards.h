// The mount boards fixture's script: a pair mount controller whose two
// boards ride player 0's body and the partner's, while the script walks the
// two riders across the screen in the level's place.
#pragma once
#include "game/actors/MountControllers.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct Player;
struct DemoMountBoards : ZeruzEngine::MonoBehaviour
{
    // The riders' roots walk 2 units a second towards each other from
    // x = -4 and x = 4.
    static constexpr float kStartX = 4.0f;
    static constexpr float kSpeed = 2.0f;

    rt::Ref<MountControllerPair> m_hMount;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Character> m_hRider;
    rt::Ref<Character> m_hPartner;
    float m_fTime;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoMountBoards, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMountBoards")
    {
        b.Field("m_hMount", &DemoMountBoards::m_hMount, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoMountBoards::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRider", &DemoMountBoards::m_hRider, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPartner", &DemoMountBoards::m_hPartner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_fTime", &DemoMountBoards::m_fTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoMountBoards::Start>("Start")
            .Method<&DemoMountBoards::Update>("Update");
    }
};
}  // namespace Game
