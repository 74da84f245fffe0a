#include "game/actors/DemoMountRide.h"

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

void DemoMountRide::Start()
{
    m_iFrame = 0;
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<Z::GameObject> root = Z::GameObject::Find(rt::NewString("MountRider"));
    Ref<Z::GameObject> fadeMount = Z::GameObject::Find(rt::NewString("FadeMount"));
    Ref<Z::GameObject> plainMount = Z::GameObject::Find(rt::NewString("PlainMount"));
    if (root == nullptr || fadeMount == nullptr || plainMount == nullptr)
        return;
    m_hPlayer = rt::New<Player>();
    m_hPlayer->m_hRootNode = util->WrapGameObject(root);
    m_hPlayer->m_hPivotNode = util->WrapByName(rt::NewString("MountRiderPivot"));
    m_hPlayer->m_hBodyNode = util->WrapByName(rt::NewString("MountRiderBody"));
    Services::GetSession(false)->SetPlayerRaw(m_hPlayer);
    // A runner only for the level time; the script steps the level.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    m_hRunner->m_fLevelTime = 0.0f;
    m_hFadeActor = get_gameObject()->AddComponent<PlayerMountFadeActor>();
    m_hFadeActor.Get()->m_iStartFrame = kFadeStartFrame;
    m_hFadeActor.Get()->m_hMount = fadeMount->get_transform();
    m_hPlainActor = get_gameObject()->AddComponent<PlayerMountActor>();
    m_hPlainActor.Get()->m_iStartFrame = 600;
    m_hPlainActor.Get()->m_vRestPosition = Z::Vector3(-6.0f, -1.5f, 0.0f);
    m_hPlainActor.Get()->m_hMount = plainMount->get_transform();
    m_hFadeActor.Get()->Init(m_hRunner);
    m_hPlainActor.Get()->Init(m_hRunner);
    m_hFadeActor.Get()->OnSeek();
    m_hPlainActor.Get()->OnSeek();
}

void DemoMountRide::Update()
{
    if (m_hFadeActor == nullptr)
        return;
    ++m_iFrame;
    const float dt = Z::Time::get_deltaTime();
    const float t = FrameTime::ToSeconds(m_iFrame);
    m_hRunner->m_fLevelTime = t;
    // In place of the player's own update: the rider moves along x.
    Ref<Z::Transform> root = m_hPlayer->m_hRootNode->m_hTransform;
    Z::Vector3 p = root->get_position();
    p.x += kStepPerFrame;
    root->set_position(p);
    PlayerMountFadeActor* fade = m_hFadeActor.Get();
    fade->UpdateMountState(dt, t);
    fade->CopyAnimatorParameters(dt, t);
    fade->FollowBody(dt, t);
    fade->FadeMount(dt);
    m_hPlainActor.Get()->CopyAnimatorParameters(dt, t);
    m_hPlainActor.Get()->FollowBody(dt, t);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoMountRide)
