// Two field-less scene components: one keeps its object at the camera
// pivot's local position, one exists only while the scene is edited.
#pragma once

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct CameraPivotFollower : ZeruzEngine::MonoBehaviour
{
    // Only the local position: rotation and scale stay the object's own.
    void Follow();
    // After the camera rig moved this frame.
    void LateUpdate() { Follow(); }
    ZERUZ_CLASS(CameraPivotFollower, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CameraPivotFollower")
    {
        b.Method<&CameraPivotFollower::Follow>("Follow").Method<&CameraPivotFollower::LateUpdate>("LateUpdate");
    }
};

struct PlayModeRemover : ZeruzEngine::MonoBehaviour
{
    // Destroys this component, never its object, when the game runs.
    void RemoveInPlayMode();
    void Awake() { RemoveInPlayMode(); }
    ZERUZ_CLASS(PlayModeRemover, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PlayModeRemover")
    {
        b.Method<&PlayModeRemover::RemoveInPlayMode>("RemoveInPlayMode").Method<&PlayModeRemover::Awake>("Awake");
    }
};
}  // namespace Game
