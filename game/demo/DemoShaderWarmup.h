// A script of the demo's shader warm-up variant: on start it warms every
// loaded shader's variants, which prints the warm-up summary to the log.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoShaderWarmup : ZeruzEngine::MonoBehaviour
{
    void Start();
    ZERUZ_CLASS(DemoShaderWarmup, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoShaderWarmup")
    {
        b.Method<&DemoShaderWarmup::Start>("Start");
    }
};
}  // namespace Game
