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
    Ref<Z::Transform> pivot = Services::GetSession(false)->GetCameraPivot();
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
