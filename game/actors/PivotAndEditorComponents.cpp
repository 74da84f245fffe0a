#include "game/actors/PivotAndEditorComponents.h"

#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void CameraPivotFollower::Follow()
{
    // Until the level's runner has its camera there is nothing to follow:
    // the object stays where it was.
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Z::Transform> pivot = session != nullptr ? session->GetCameraPivot() : nullptr;
    if (pivot != nullptr)
        get_transform()->set_localPosition(pivot->get_localPosition());
}

void PlayModeRemover::RemoveInPlayMode()
{
    if (Z::Application::get_isPlaying())
        Z::Object::Destroy(this);
}
}  // namespace Game

ZERUZ_REGISTER(Game::CameraPivotFollower)
ZERUZ_REGISTER(Game::PlayModeRemover)
