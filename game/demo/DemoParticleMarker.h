// A script of the demo's particle-motion variant: there is no particle
// renderer yet, so a cube stands in for the first particle of a system,
// following it every frame, and the log says where it is twice a second.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
inline constexpr const char kParticleMarkerLogPrefix[] = "[DemoParticleMarker] ";

struct DemoParticleMarker : ZeruzEngine::MonoBehaviour
{
    // The game object of the particle system followed.
    rt::Ref<ZeruzEngine::GameObject> system;
    int32_t frames = 0;
    void Update();
    ZERUZ_CLASS(DemoParticleMarker, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoParticleMarker")
    {
        b.Field("system", &DemoParticleMarker::system).Method<&DemoParticleMarker::Update>("Update");
    }
};
}  // namespace Game
