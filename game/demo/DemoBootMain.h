// The boot bundle's main scene: once it runs, it logs the frame it started
// on and asks the loading overlay that survived the boot to finish (in the
// game the front end does that once its session has settled).
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace Game
{
struct DemoBootMain : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kLogPrefix[] = "DemoBootMain: ";

    void Start();
    ZERUZ_CLASS(DemoBootMain, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoBootMain");
};
}  // namespace Game
