#include "game/actors/DemoDragonRotors.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoDragonRotors::Start()
{
    // No level runs here: only the controller's scene parts are gathered.
    m_hDragon = get_gameObject()->AddComponent<MountControllerDragon>();
    m_hDragon->CollectSceneParts();
}

void DemoDragonRotors::Update()
{
    if (m_hDragon == nullptr)
        return;
    m_hDragon->TurnRotors(Z::Time::get_deltaTime());
    m_hDragon->KeepRotorChildrenUpright();
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoDragonRotors)
