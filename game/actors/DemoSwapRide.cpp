#include "game/actors/DemoSwapRide.h"

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
Ref<Player> DemoSwapRider(const char* root, const char* pivot, const char* body)
{
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(root));
    if (go == nullptr)
        return nullptr;
    Ref<Player> p = rt::New<Player>();
    p->m_hRootNode = util->WrapGameObject(go);
    p->m_hPivotNode = util->WrapByName(rt::NewString(pivot));
    p->m_hBodyNode = util->WrapByName(rt::NewString(body));
    return p;
}
}  // namespace

void DemoSwapRide::Start()
{
    m_iFrame = 0;
    Ref<Player> rider = DemoSwapRider("SwapRider", "SwapRiderPivot", "SwapRiderBody");
    m_hStandIn = DemoSwapRider("SwapStandIn", "SwapStandInPivot", "SwapStandInBody");
    Ref<Z::GameObject> creature = Z::GameObject::Find(rt::NewString("SwapCreature"));
    Ref<Z::GameObject> anchor = Z::GameObject::Find(rt::NewString("SwapAnchor"));
    Ref<Z::GameObject> puppet = Z::GameObject::Find(rt::NewString("SwapPuppet"));
    if (rider == nullptr || m_hStandIn == nullptr || creature == nullptr || anchor == nullptr || puppet == nullptr)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    session->SetPlayerRaw(rider);
    session->m_hDefaultPlayer = m_hStandIn;
    // A runner only for the level time; the script steps the level.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    m_hRunner->m_fLevelTime = FrameTime::ToSeconds(kFirstFrame);
    m_hActor = get_gameObject()->AddComponent<PlayerSwapRideActor>();
    PlayerSwapRideActor* a = m_hActor.Get();
    a->m_hCreature = creature->get_transform();
    a->m_hAnchor = anchor->get_transform();
    a->m_hPuppet = puppet->get_transform();
    a->m_iFadeStart = PlayerSwapRideActor::kShowFrame;
    a->m_iFadeFrames = kRampFrames;
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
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
    ++m_iFrame;
    const float dt = Z::Time::get_deltaTime();
    const float t = FrameTime::ToSeconds(kFirstFrame + m_iFrame);
    m_hRunner->m_fLevelTime = t;
    // In place of the stand-in's own update: it moves along x.
    Ref<Z::Transform> root = m_hStandIn->m_hRootNode->m_hTransform;
    Z::Vector3 p = root->get_position();
    p.x += kStepPerFrame;
    root->set_position(p);
    PlayerSwapRideActor* a = m_hActor.Get();
    a->TickEarly(dt, t);
    a->Tick(dt, t);
    a->TickAfterPlayers(dt, t);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoSwapRide)
