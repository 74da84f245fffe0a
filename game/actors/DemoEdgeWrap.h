// The edge wrap fixture's script: the edge wrap actor over the scene's rider
// (the session's player) on a corridor from -4 to 4 that wraps along the
// whole track.  The rider steers half a unit to the right every frame, its
// root standing at its lateral offset; the companion rides on its body
// from the first frame, and a clock marker moves half a unit a frame.
// The game's audio plays the edge sounds at the levels the actor sets, and
// the body shows the level's first colour slot, which the wrap flashes.
#pragma once
#include <cstdint>

#include "game/actors/EdgeWrapActor.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kEdgeWrapLogPrefix[] = "[DemoEdgeWrap] ";

struct DemoEdgeWrap : ZeruzEngine::MonoBehaviour
{
    static constexpr float kLeftLimit = -4.0f, kRightLimit = 4.0f;

    rt::Ref<EdgeWrapActor> m_hActor;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Player> m_hPlayer;
    rt::Ref<ZeruzEngine::Transform> m_hClock;
    rt::Ref<ZeruzEngine::Material> m_hBodyMaterial;
    int32_t m_iFrame;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoEdgeWrap, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoEdgeWrap")
    {
        b.Field("m_hActor", &DemoEdgeWrap::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoEdgeWrap::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPlayer", &DemoEdgeWrap::m_hPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hClock", &DemoEdgeWrap::m_hClock, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hBodyMaterial", &DemoEdgeWrap::m_hBodyMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iFrame", &DemoEdgeWrap::m_iFrame, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoEdgeWrap::Start>("Start")
            .Method<&DemoEdgeWrap::Update>("Update");
    }
};
}  // namespace Game
