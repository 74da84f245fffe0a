// The demo scene's puff of sparks: logs when its particle system has played
// out, so a headless run shows the particle update at work.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kSparksLogPrefix[] = "[DemoSparks] ";

struct DemoSparks : ZeruzEngine::MonoBehaviour
{
    void Start();
    void OnParticleSystemStopped();
    ZERUZ_CLASS(DemoSparks, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoSparks")
    {
        b.Method<&DemoSparks::Start>("Start").Method<&DemoSparks::OnParticleSystemStopped>("OnParticleSystemStopped");
    }
};
}  // namespace Game
