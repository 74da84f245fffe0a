#include "game/actors/DemoSwapRide.h"

#include "game/actors/DemoRideFixture.h"
#include "game/flow/GameSessionState.h"
#include "game/scene/Curves.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoSwapRide::Start()
{
    m_iFrame = 0;
    Ref<Player> rider = DemoRideWrapRider("SwapRider", "SwapRiderPivot", "SwapRiderBody");
    m_hStandIn = DemoRideWrapRider("SwapStandIn", "SwapStandInPivot", "SwapStandInBody");
    Ref<Z::GameObject> creature = Z::GameObject::Find(rt::NewString("SwapCreature"));
    Ref<Z::GameObject> anchor = Z::GameObject::Find(rt::NewString("SwapAnchor"));
    Ref<Z::GameObject> puppet = Z::GameObject::Find(rt::NewString("SwapPuppet"));
    // If one of the five is absent the actor is never made, and Update does nothing from then on.
    if (rider == nullptr || m_hStandIn == nullptr || creature == nullptr || anchor == nullptr || puppet == nullptr)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    session->SetPlayerRaw(rider);
    session->m_hDefaultPlayer = m_hStandIn;
    // The runner starts at frame 2916; the counter is raised before use, so the first Update runs
    // frame 2917.
    m_hRunner = DemoRideRunner(get_gameObject(), kFirstFrame);
    m_hActor = get_gameObject()->AddComponent<PlayerSwapRideActor>();
    PlayerSwapRideActor* a = m_hActor.Get();
    a->m_hCreature = creature->get_transform();
    a->m_hAnchor = anchor->get_transform();
    a->m_hPuppet = puppet->get_transform();
    a->m_iFadeStart = PlayerSwapRideActor::kShowFrame;
    a->m_iFadeFrames = kRampFrames;
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    // Red falls from 1 to 0 while blue rises from 0 to 1, so halfway along the colour is (0.5, 0,
    // 0.5) at full alpha.
    ramp->m_hR = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    ramp->m_hG = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
    ramp->m_hB = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    ramp->m_hA = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    a->m_hRampColors = ramp;
    a->Init(m_hRunner);
    a->OnSeek();
}

void DemoSwapRide::Update()
{
    if (m_hActor == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    DemoRideTick(m_hActor, dt, DemoRideStep(m_hRunner, m_hStandIn, kFirstFrame + ++m_iFrame));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoSwapRide)
