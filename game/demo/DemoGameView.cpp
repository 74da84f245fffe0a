#include "game/demo/DemoGameView.h"

#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoGameView::Awake()
{
    if (Z::Object::op_Equality(shader.Get(), nullptr))
    {
        Z::Debug::LogError(rt::NewString("The game view has no shader: the camera's image goes to the screen as it is"));
        return;
    }
    m_hMaterial = rt::New<Z::Material>(shader);
    Ref<GameSessionState> session = Services::GetSession(false);
    // A session that already shows its game view keeps its own material.
    if (Z::Object::op_Equality(session->m_hGameViewMaterial.Get(), nullptr))
        session->m_hGameViewMaterial = m_hMaterial;
}

void DemoGameView::OnDestroy()
{
    if (!Services::HasSession())
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session->m_hGameViewMaterial.Get() == m_hMaterial.Get())
        session->m_hGameViewMaterial = nullptr;
}

void DemoGameView::OnRenderImage(rt::Ref<Z::RenderTexture> source, rt::Ref<Z::RenderTexture> destination)
{
    if (m_hMaterial.Get() == nullptr)
        Z::Graphics::Blit(source, destination);
    else
        Z::Graphics::Blit(source, destination, m_hMaterial, -1);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGameView)
