// A script of the demo's particle-motion variant: a cube marks the first
// particle of a system, following it every frame, so that a picture finds it,
// and the log says where it is twice a second.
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
