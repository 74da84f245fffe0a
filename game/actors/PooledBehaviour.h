// Components of objects the level spawns from pools: an optional lifetime
// that releases the object when it runs out, the release back to the level
// runner (or the object's end without one), and the anchoring under the
// level's first anchor.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace Game
{
struct LevelRunner;
struct SceneNode;
struct RunnerPooledObject;

// Told which component released its object.
struct PooledObjectReleased : System::MulticastDelegate
{
    void Invoke(Ref<RunnerPooledObject> source);
    template<auto F>
    static PooledObjectReleased* Bind(Ref<System::Object> target = nullptr);
    ZERUZ_CLASS(PooledObjectReleased, System::MulticastDelegate, "Game.dll", "Game", "PooledObjectReleased") {}
};

struct PooledBehaviour : ZeruzEngine::MonoBehaviour
{
    static constexpr float kNoLifetime = -1.0f;
    // Seconds left; -1 for none.
    float m_fLifetime;
    float m_fInitialLifetime;
    // Begin has fixed the lifetime to restart from.
    bool m_bBegun;

    void Ctor()
    {
        m_fLifetime = kNoLifetime;
        m_fInitialLifetime = kNoLifetime;
    }
    virtual void OnReset() {}
    virtual void OnBegin() {}
    virtual void Release() {}
    void Begin();
    void RestartTimer() { m_fLifetime = m_fInitialLifetime; }
    // Counts the lifetime down by the frame's delta; once it is at or
    // below 0 the object is released, on every update it stays so.
    void Update();
    void Tick(float deltaTime);
    // A reused object starts its lifetime again.
    void OnEnable();
    void OnDisable() { OnReset(); }
    void OnDestroy() { OnReset(); }
    // A spawned effect whose particles have stopped is done.
    void OnParticleSystemStopped() { Release(); }
    ZERUZ_CLASS(PooledBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PooledBehaviour");
};

struct RunnerPooledObject : PooledBehaviour
{
    Ref<LevelRunner> m_hRunner;
    Ref<SceneNode> m_hNode;
    Ref<PooledObjectReleased> m_hOnReleased;

    // The level element's start of a spawned object's pooled life.
    void Attach(Ref<LevelRunner> runner, Ref<SceneNode> node, Ref<PooledObjectReleased> onReleased);
    void Release() override;
    ZERUZ_CLASS(RunnerPooledObject, PooledBehaviour, "Game.dll", "Game", "RunnerPooledObject");
};
// The name the actors' Parts give the same component.
using SpawnedObject = RunnerPooledObject;

struct AnchoredPooledObject : PooledBehaviour
{
    void AttachToAnchor();
    void OnBegin() override { AttachToAnchor(); }
    ZERUZ_CLASS(AnchoredPooledObject, PooledBehaviour, "Game.dll", "Game", "AnchoredPooledObject");
};

template<auto F>
PooledObjectReleased* PooledObjectReleased::Bind(Ref<System::Object> target)
{
    return static_cast<PooledObjectReleased*>(ZeruzEngine::Delegates::Create(
        rt::ClassOf<PooledObjectReleased>(), {rt::TypeOf<Ref<RunnerPooledObject>>()}, target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
}
}  // namespace Game
