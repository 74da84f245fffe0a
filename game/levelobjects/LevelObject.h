// The script component base of everything in a level scene the level runner
// drives: it keeps its runner and that runner's session choice, and
// declares the runner's hooks.  Every base body is empty but Init's; an
// override of Init, OnSeekCompleted, OnLevelReset or OnSetup calls the base
// first.  The hooks' order is their slot order in the class's method table.
#pragma once
#include <cstdint>

#include "game/flow/GameSessionState.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct LevelObject : ZeruzEngine::MonoBehaviour
{
    bool m_bAltSession;
    Ref<LevelRunner> m_hRunner;

    // Stores the runner, then copies its session choice (a null runner is
    // stored, then raises the null-reference error).
    virtual void Init(Ref<LevelRunner> runner);
    virtual void OnSeek() {}
    virtual void OnSeekCompleted() {}
    virtual void OnLevelReset(bool /*deactivating*/) {}
    virtual void TickEarly(float /*dt*/, float /*levelTime*/) {}
    virtual void Tick(float /*dt*/, float /*levelTime*/) {}
    virtual void TickAfterPlayers(float /*dt*/, float /*levelTime*/) {}
    virtual void TickLate(float /*dt*/, float /*levelTime*/) {}
    virtual void TickLast(float /*dt*/, float /*levelTime*/) {}
    virtual void OnPlayersReset() {}
    virtual void OnSetup() {}
    // Main actor only: between the runner's animated elements and its own
    // property block when every block is re-applied.
    virtual void OnApplyPropertyBlocks() {}

    Ref<LevelRunner> GetRunner() { return m_hRunner; }
    // The main session until Init by a runner of the alternate scene.
    Ref<GameSessionState> GetSession();

    ZERUZ_CLASS(LevelObject, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelObject")
    {
        constexpr uint32_t v = rt::kMethodPublic | rt::kMethodVirtual;
        b.Field("m_bAltSession", &LevelObject::m_bAltSession, rt::kFieldPrivate)
            .Field("m_hRunner", &LevelObject::m_hRunner, rt::kFieldPrivate)
            .Method<&LevelObject::Init>("Init", v)
            .Method<&LevelObject::OnSeek>("OnSeek", v)
            .Method<&LevelObject::OnSeekCompleted>("OnSeekCompleted", v)
            .Method<&LevelObject::OnLevelReset>("OnLevelReset", v)
            .Method<&LevelObject::TickEarly>("TickEarly", v)
            .Method<&LevelObject::Tick>("Tick", v)
            .Method<&LevelObject::TickAfterPlayers>("TickAfterPlayers", v)
            .Method<&LevelObject::TickLate>("TickLate", v)
            .Method<&LevelObject::TickLast>("TickLast", v)
            .Method<&LevelObject::OnPlayersReset>("OnPlayersReset", v)
            .Method<&LevelObject::OnSetup>("OnSetup", v)
            .Method<&LevelObject::OnApplyPropertyBlocks>("OnApplyPropertyBlocks", v)
            .Method<&LevelObject::GetRunner>("GetRunner")
            .Method<&LevelObject::GetSession>("GetSession");
    }
};
}  // namespace Game
