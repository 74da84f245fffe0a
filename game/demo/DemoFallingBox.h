// The demo scene's falling box: reports through the log where it lands and
// on what, so a headless run shows the physics world at work.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kFallingBoxLogPrefix[] = "[DemoFallingBox] ";

struct DemoFallingBox : ZeruzEngine::MonoBehaviour
{
    void Start();
    void OnCollisionEnter(rt::Ref<ZeruzEngine::Collision> collision);
    ZERUZ_CLASS(DemoFallingBox, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoFallingBox")
    {
        b.Method<&DemoFallingBox::Start>("Start").Method<&DemoFallingBox::OnCollisionEnter>("OnCollisionEnter");
    }
};
}  // namespace Game
