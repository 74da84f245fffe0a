/*
 * Start hands a wrapped rider to the session and builds a runner and a deer ride actor, which
 * Update plays one numbered frame per call through the shared ride helpers.
 */
#include "game/actors/DemoDeerRide.h"

#include "game/actors/DemoRideFixture.h"
#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoDeerRide::Start()
{
    m_iFrame = 0;
    m_hPlayer = DemoRideWrapRider("DeerRider", "DeerRiderPivot", "DeerRiderBody");
    Ref<Z::GameObject> deer = Z::GameObject::Find(rt::NewString("Deer"));
    // Without rider or deer no actor is made, and Update does nothing.
    if (m_hPlayer == nullptr || deer == nullptr)
        return;
    Services::GetSession(false)->SetPlayerRaw(m_hPlayer);
    m_hRunner = DemoRideRunner(get_gameObject(), kFirstFrame);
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
    const float dt = Z::Time::get_deltaTime();
    // The increment comes first, so the first frame played is kFirstFrame + 1.
    DemoRideTick(m_hActor, dt, DemoRideStep(m_hRunner, m_hPlayer, kFirstFrame + ++m_iFrame));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoDeerDrive)
ZERUZ_REGISTER(Game::DemoDeerRide)
