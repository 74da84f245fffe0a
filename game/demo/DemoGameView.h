// The demo level's game view: the game camera's image shown on the screen
// through the session's game-view material, which the game-view effects
// give their keywords, displacements and overlay.  In the game the flow
// controller owns that material; the demo level has none, so this host
// makes it from its shader and hands it to the session.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct DemoGameView : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Shader> shader;
    rt::Ref<ZeruzEngine::Material> m_hMaterial;
    void Awake();
    void OnDestroy();
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination);
    ZERUZ_CLASS(DemoGameView, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameView")
    {
        b.Field("shader", &DemoGameView::shader)
            .Field("m_hMaterial", &DemoGameView::m_hMaterial)
            .Method<&DemoGameView::Awake>("Awake")
            .Method<&DemoGameView::OnDestroy>("OnDestroy")
            .Method<&DemoGameView::OnRenderImage>("OnRenderImage");
    }
};
}  // namespace Game
