/*
 * Walks two riders towards each other while a pair mount controller keeps a board with each. Start
 * wraps the scene's riders, enters them in the session and only then sets up the controller;
 * Update writes both root positions from the summed time and then steps the controller. A missing
 * rider leaves m_hMount null, which makes Update return at once.
 */
#include "game/actors/DemoMountBoards.h"

#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A rider over the scene's objects "<name>", "<name>Pivot", "<name>Body".
template <typename T>
Ref<T> DemoMountBoardsRider(const char* name)
{
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<Z::GameObject> root = Z::GameObject::Find(rt::NewString(name));
    // Only a missing root gives a null rider, which Start checks before it touches the session.
    if (root == nullptr)
        return nullptr;
    Ref<T> c = rt::New<T>();
    const std::string base(name);
    c->m_hRootNode = util->WrapGameObject(root);
    c->m_hPivotNode = util->WrapByName(rt::NewString((base + "Pivot").c_str()));
    c->m_hBodyNode = util->WrapByName(rt::NewString((base + "Body").c_str()));
    return c;
}

Ref<Z::Transform> DemoMountBoardsFind(const char* name)
{
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(name));
    return go != nullptr ? go->get_transform() : nullptr;
}
}  // namespace

void DemoMountBoards::Start()
{
    // A runner that never runs: the script steps the controller in its
    // place, after moving the riders as the players' own update would.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    Ref<Player> rider = DemoMountBoardsRider<Player>("Rider");
    m_hPartner = DemoMountBoardsRider<Character>("PartnerRider");
    if (rider == nullptr || m_hPartner == nullptr)
        return;
    m_hRider = Ref<Character>(rider);
    // The default player already rides as player 0, as after the swap.
    Ref<GameSessionState> session = Services::GetSession(false);
    session->m_hDefaultPlayer = rider;
    session->SetPlayerRaw(m_hRider);
    session->SetExtraCharacter(MountControllerPair::kPartner, m_hPartner);
    m_hMount = get_gameObject()->AddComponent<MountControllerPair>();
    m_hMount->m_hMount = DemoMountBoardsFind("Board");
    m_hMount->m_hPartnerMount = DemoMountBoardsFind("PartnerBoard");
    m_hMount->Init(m_hRunner);
}

void DemoMountBoards::Update()
{
    if (m_hMount == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    m_fTime += dt;
    // The step comes from the whole elapsed time, not from the last position: at 1 second it is 2,
    // so the roots stand at x = -2 and 2; at 2 seconds they meet at 0 and then walk on past each
    // other.
    const float step = kSpeed * m_fTime;
    Ref<Z::Transform> a = m_hRider->m_hRootNode->m_hTransform, b = m_hPartner->m_hRootNode->m_hTransform;
    a->set_position(Z::Vector3(-kStartX + step, a->get_position().y, a->get_position().z));
    b->set_position(Z::Vector3(kStartX - step, b->get_position().y, b->get_position().z));
    // This runs after both roots have moved, so the controller works from this frame's positions.
    m_hMount->TickAfterPlayers(dt, m_fTime);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoMountBoards)
