// The base of the short-lived effect components the session spawns from
// its prefab pools and steps every frame: the finished flag the session
// reads, and the spawned scene node that goes when the effect is released.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct Transform;
}

namespace Game
{
struct SceneNode;

struct SpawnedEffectBehaviour : ZeruzEngine::MonoBehaviour
{
    bool m_bFinished;
    Ref<SceneNode> m_hNode;

    // One step of session time; the session releases the effect once it
    // reports finished.
    virtual void Update(float /*dt*/) {}
    // Back to the pooled prefab's state before the node goes.
    virtual void OnRelease() {}

    void SetNode(Ref<SceneNode> node) { m_hNode = node; }
    bool IsFinished() { return m_bFinished; }
    void Finish() { m_bFinished = true; }
    void ClearFinished() { m_bFinished = false; }
    // OnRelease, then the node is destroyed (or handed back to its pool)
    // and forgotten; a second release finds no node.
    void Release();
    ZERUZ_CLASS(SpawnedEffectBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SpawnedEffectBehaviour");
};

// A spawned effect that sits on a Transform for the time its prefab gives
// (the strike's muzzle on the player's model, its impact on the target),
// turned as the camera pivot.
struct AttachedEffectBehaviour : SpawnedEffectBehaviour
{
    float m_fDuration;
    float m_fElapsed;
    bool m_bFollow;
    Ref<ZeruzEngine::Transform> m_hFollowed;

    void Follow(Ref<ZeruzEngine::Transform> followed)
    {
        m_bFollow = true;
        m_hFollowed = followed;
    }
    // Finished once its time is up: a 0-length one on its first step.
    void Update(float dt) override;
    void OnRelease() override;
    ZERUZ_CLASS(AttachedEffectBehaviour, SpawnedEffectBehaviour, "Game.dll", "Game", "AttachedEffectBehaviour");
};
}  // namespace Game
