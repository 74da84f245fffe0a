// A script of the particle-script picture: at Start it drives the particle
// system on its own game object through the managed particle API, one way
// per mode (0 emits one particle, 1 plays the system, 2 emits one particle
// with given position, size and colour, 3 stops the playing system and
// clears it), and logs what the system holds.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kParticleScriptLogPrefix[] = "[DemoParticleScript] ";

struct DemoParticleScript : ZeruzEngine::MonoBehaviour
{
    int32_t mode = 0;
    void Start();
    ZERUZ_CLASS(DemoParticleScript, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoParticleScript")
    {
        b.Field("mode", &DemoParticleScript::mode).Method<&DemoParticleScript::Start>("Start");
    }
};
}  // namespace Game
