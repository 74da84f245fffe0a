/*
 * Steps two mount actors by hand over one moving rider, each with a start frame of its own. Start
 * finds the scene objects, then configures, initialises and seeks both actors; Update moves the
 * rider first and then calls the actors' steps one by one. If a scene object is missing,
 * m_hFadeActor stays null and Update does nothing.
 */
#include "game/actors/DemoMountRide.h"

#include "game/actors/DemoRideFixture.h"
#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoMountRide::Start()
{
    m_iFrame = 0;
    m_hPlayer = DemoRideWrapRider("MountRider", "MountRiderPivot", "MountRiderBody");
    Ref<Z::GameObject> fadeMount = Z::GameObject::Find(rt::NewString("FadeMount"));
    Ref<Z::GameObject> plainMount = Z::GameObject::Find(rt::NewString("PlainMount"));
    if (m_hPlayer == nullptr || fadeMount == nullptr || plainMount == nullptr)
        return;
    Services::GetSession(false)->SetPlayerRaw(m_hPlayer);
    m_hRunner = DemoRideRunner(get_gameObject(), 0);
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
    const float dt = Z::Time::get_deltaTime();
    // The count goes up before use, so the first update is frame 1 and the eighth reaches
    // kFadeStartFrame (8).
    const float t = DemoRideStep(m_hRunner, m_hPlayer, ++m_iFrame);
    PlayerMountFadeActor* fade = m_hFadeActor.Get();
    fade->UpdateMountState(dt, t);
    fade->CopyAnimatorParameters(dt, t);
    fade->FollowBody(dt, t);
    fade->FadeMount(dt);
    // The plain actor gets only these two steps; the script runs no state update or fade for it.
    m_hPlainActor.Get()->CopyAnimatorParameters(dt, t);
    m_hPlainActor.Get()->FollowBody(dt, t);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoMountRide)
