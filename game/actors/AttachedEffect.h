// An effect the level attaches to the run: a scene node that may follow a
// target, tinted by a colour, turned as the camera pivot, stepped by the
// main session's play tick until it reports finished (its time is up, or
// its node or followed target is gone); then it is released and its node
// destroyed.  Strikes attach one at the muzzle and one at the impact.
#pragma once
#include <cfloat>
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Transform;
}

namespace Game
{
struct SceneNode;

struct AttachedEffect : System::Object
{
    static constexpr const char kColourProperty[] = "_Color";

    Ref<SceneNode> m_hNode;
    Ref<ZeruzEngine::Transform> m_hTarget;
    ZeruzEngine::Vector3 m_vOffset;
    bool m_bFollowing;
    bool m_bFinished;
    // Seconds it lives; without one it lasts while its node and target do.
    float m_fDuration;
    float m_fElapsed;
    static constexpr float kNoEnd = FLT_MAX;

    void Ctor();
    void Bind(Ref<SceneNode> node);
    // Follows the target at the offset; a second call while following
    // changes nothing.
    void Follow(Ref<ZeruzEngine::Transform> target, ZeruzEngine::Vector3 offset);
    void Follow(Ref<ZeruzEngine::Transform> target) { Follow(target, ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f)); }
    void SetDuration(float seconds) { m_fDuration = seconds; }
    // The node's own material colour.
    void SetColour(ZeruzEngine::Color colour);
    // Moves the node onto its target and turns it as the camera pivot;
    // finished once its time is up (a 0-length one on its first step) or
    // once the node, or the target it follows, is gone.  Answers the
    // finished flag.
    virtual bool Step(float dt);
    bool Update(float dt) { return Step(dt); }
    bool IsFinished() { return m_bFinished; }
    // Lets go of the target, destroys the node and clears the clock and
    // the duration for the pool's next use (binding a node clears the
    // finished flag).
    virtual void Release();
    ZERUZ_CLASS(AttachedEffect, System::Object, "Game.dll", "Game", "AttachedEffect");
};
}  // namespace Game
