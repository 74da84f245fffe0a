/*
 * Helpers that let a ride script drive one actor by frame number. The wrap and runner helpers are
 * for setup; after that, the step helper returns the time that the tick helper takes.
 */
#include "game/actors/DemoRideFixture.h"

#include "game/flow/FrameTime.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"

namespace Game
{
namespace Z = ZeruzEngine;

Ref<Player> DemoRideWrapRider(const char* root, const char* pivot, const char* body)
{
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(root));
    if (go == nullptr)
        return nullptr;
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<Player> p = rt::New<Player>();
    // The root comes from the object already found, while the pivot and body are looked up by name
    // without a check here.
    p->m_hRootNode = util->WrapGameObject(go);
    p->m_hPivotNode = util->WrapByName(rt::NewString(pivot));
    p->m_hBodyNode = util->WrapByName(rt::NewString(body));
    return p;
}

Ref<LevelRunner> DemoRideRunner(Ref<Z::GameObject> host, int32_t frame)
{
    Ref<LevelRunner> runner = host->AddComponent<LevelRunner>();
    runner->set_enabled(false);
    runner->m_fLevelTime = FrameTime::ToSeconds(frame);
    return runner;
}

float DemoRideStep(Ref<LevelRunner> runner, Ref<Character> rider, int32_t frame)
{
    // Worked out from the frame number and not summed from deltas, so the level time cannot drift.
    const float t = FrameTime::ToSeconds(frame);
    runner->m_fLevelTime = t;
    Ref<Z::Transform> root = rider->m_hRootNode->m_hTransform;
    Z::Vector3 p = root->get_position();
    p.x += kDemoRideStep;
    root->set_position(p);
    return t;
}

void DemoRideTick(Ref<LevelObject> actor, float dt, float t)
{
    actor->TickEarly(dt, t);
    actor->Tick(dt, t);
    actor->TickAfterPlayers(dt, t);
}
}  // namespace Game
