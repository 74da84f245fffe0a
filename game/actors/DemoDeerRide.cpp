#include "game/actors/DemoDeerRide.h"

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoDeerRide::Start()
{
    m_iFrame = 0;
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<Z::GameObject> root = Z::GameObject::Find(rt::NewString("DeerRider"));
    Ref<Z::GameObject> deer = Z::GameObject::Find(rt::NewString("Deer"));
    if (root == nullptr || deer == nullptr)
        return;
    m_hPlayer = rt::New<Player>();
    m_hPlayer->m_hRootNode = util->WrapGameObject(root);
    m_hPlayer->m_hPivotNode = util->WrapByName(rt::NewString("DeerRiderPivot"));
    m_hPlayer->m_hBodyNode = util->WrapByName(rt::NewString("DeerRiderBody"));
    Services::GetSession(false)->SetPlayerRaw(m_hPlayer);
    // A runner only for the level time and the level's settings; the
    // script steps the level.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    m_hRunner->m_fLevelTime = FrameTime::ToSeconds(kFirstFrame);
    m_hRunner->m_hLevelComponent = get_gameObject()->AddComponent<DemoDeerDrive>();
    m_hActor = get_gameObject()->AddComponent<DeerRideActor>();
    m_hActor.Get()->m_hParent = deer;
    m_hActor.Get()->Init(m_hRunner);
    m_hActor.Get()->Restart();
}

void DemoDeerRide::Update()
{
    if (m_hActor == nullptr)
        return;
    ++m_iFrame;
    const float dt = Z::Time::get_deltaTime();
    const float t = FrameTime::ToSeconds(kFirstFrame + m_iFrame);
    m_hRunner->m_fLevelTime = t;
    // In place of the player's own update: the rider moves along x.
    Ref<Z::Transform> root = m_hPlayer->m_hRootNode->m_hTransform;
    Z::Vector3 p = root->get_position();
    p.x += kStepPerFrame;
    root->set_position(p);
    DeerRideActor* a = m_hActor.Get();
    a->TickEarly(dt, t);
    a->Tick(dt, t);
    a->TickAfterPlayers(dt, t);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoDeerDrive)
ZERUZ_REGISTER(Game::DemoDeerRide)
