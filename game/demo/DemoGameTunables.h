// A script of the demo's game-data variant: on start it reaches the game's
// tunables through the locator, so the service loads the tuning prefabs from
// the bundle's resources, and logs the records it found and the values it
// converted.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kGameTunablesLogPrefix[] = "[DemoGameTunables] ";

struct DemoGameTunables : ZeruzEngine::MonoBehaviour
{
    void Start();
    ZERUZ_CLASS(DemoGameTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameTunables")
    {
        b.Method<&DemoGameTunables::Start>("Start");
    }
};
}  // namespace Game
