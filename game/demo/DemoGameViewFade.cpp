#include "game/demo/DemoGameViewFade.h"

#include "game/flow/GameSessionState.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoGameViewFade::Start()
{
    // The game view's host makes the material on its awake, before any start.
    Ref<Z::Material> view = Services::GetSession(false)->GetGameViewMaterial();
    if (Z::Object::op_Equality(view.Get(), nullptr))
    {
        Z::Debug::LogError(rt::NewString("The game view has no material to fade"));
        return;
    }
    // Entry 1 of the shared table is the game view's fade amount.
    view->SetFloat(ShaderPropertyIds::Get(1), m_fFade);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGameViewFade)
