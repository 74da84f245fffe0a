// The demo level's main actor: it logs each timed action the session
// judged, with its grade, the action and the frame it was judged in, and
// each change of the game flow's state after the level's frame.  A
// fixture played directly may ask for its frame rate (0 keeps the
// player's), and a level may ask for one required timed action at a level
// frame (0 none): left unpressed it fails the player, again each time a
// restart brings the level back before that frame.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct GameFlowController;
struct LevelRunner;
// Every line it logs starts with this.
inline constexpr const char kDemoLevelLogPrefix[] = "[DemoLevel] ";

struct DemoLevelLogger : LevelActor
{
    int32_t m_iTargetFrameRate;
    // The flow state last logged (-1 before the first).
    int32_t m_iLoggedState;
    int32_t m_iRequiredFrame;
    // The required action is open in this run of the level.
    bool m_bRequiredOpen;
    void Ctor() { m_iLoggedState = -1; }
    void Awake();
    void LateUpdate();
    void OpenRequiredAction(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override;
    ZERUZ_CLASS(DemoLevelLogger, LevelActor, "Game.dll", "Game", "DemoLevelLogger")
    {
        b.Ctor<&DemoLevelLogger::Ctor>()
            .Field("m_iTargetFrameRate", &DemoLevelLogger::m_iTargetFrameRate)
            .Field("m_iLoggedState", &DemoLevelLogger::m_iLoggedState, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iRequiredFrame", &DemoLevelLogger::m_iRequiredFrame)
            .Field("m_bRequiredOpen", &DemoLevelLogger::m_bRequiredOpen, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoLevelLogger::Awake>("Awake")
            .Method<&DemoLevelLogger::LateUpdate>("LateUpdate");
    }
};
}  // namespace Game
