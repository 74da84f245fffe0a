// An effect the level attaches to the run: a scene node that may follow a
// target, tinted by a colour, stepped by the main session's play tick until
// it reports finished; then it is released and its node destroyed.
#pragma once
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

    void Ctor();
    void Bind(Ref<SceneNode> node);
    // Follows the target at the offset; a second call while following
    // changes nothing.
    void Follow(Ref<ZeruzEngine::Transform> target, ZeruzEngine::Vector3 offset);
    // The node's own material colour.
    void SetColour(ZeruzEngine::Color colour);
    // Moves the node onto its target; finished once the node, or the target
    // it follows, is gone.  Answers the finished flag.
    virtual bool Step(float dt);
    bool IsFinished() { return m_bFinished; }
    // Lets go of the target and destroys the node.
    virtual void Release();
    ZERUZ_CLASS(AttachedEffect, System::Object, "Game.dll", "Game", "AttachedEffect");
};
}  // namespace Game
