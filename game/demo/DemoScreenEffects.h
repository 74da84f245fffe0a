// The 2D screen effects of a level played without the flow (the
// screen-and-HUD bundle): the flow sets its effect system up only with the
// front end, so this host makes the main session's one at its start, under
// the scene's HUD camera, steps it after the level each frame and logs the
// effects that play.  Once the flow has its own, the host only logs.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kScreenEffectsLogPrefix[] = "[DemoScreenEffects] ";

struct DemoScreenEffects : ZeruzEngine::MonoBehaviour
{
    // The session's effect system is this host's own.
    bool m_bOwnsEffects;

    void Start();
    void LateUpdate();
    void OnDestroy();
    ZERUZ_CLASS(DemoScreenEffects, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoScreenEffects");
};
}  // namespace Game
