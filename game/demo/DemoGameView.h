// The demo level's game view: the game camera's image shown on the screen
// through the session's game-view material, which the game-view effects
// give their keywords, displacements and overlay.  In the game the flow
// controller owns that material; the demo level has none, so this host
// makes it from its shader and hands it to the session.
//
// With a render scale below 1 the camera draws into a target of that
// share of the screen a side (a quarter of the pixels at 0.5), and a
// presenting camera right after it puts the target on the screen through
// the material, before the cameras that draw over the game: the software
// rasteriser's cost follows the pixels drawn.  Gameplay reads the camera
// through viewport points, which a smaller target of the screen's shape
// leaves as they are.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct DemoGameView : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Shader> shader;
    // The camera's target size as a share of the screen's a side; 1 (or
    // anything outside (0, 1)) draws at the screen's own size.
    float renderScale = 1.0f;
    rt::Ref<ZeruzEngine::Material> m_hMaterial;
    rt::Ref<ZeruzEngine::RenderTexture> m_hTarget;
    rt::Ref<ZeruzEngine::GameObject> m_hPresenter;
    void Awake();
    void OnDisable();
    void OnDestroy();
    void LateUpdate();
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination);
    // The target's size for a screen of width x height: each side times the
    // render scale, truncated, at least one pixel; the screen's own size
    // when the scale leaves it whole.
    static void ScaledSize(float scale, int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight);
    ZERUZ_CLASS(DemoGameView, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameView")
    {
        b.Field("shader", &DemoGameView::shader)
            .Field("renderScale", &DemoGameView::renderScale)
            .Field("m_hMaterial", &DemoGameView::m_hMaterial)
            .Field("m_hTarget", &DemoGameView::m_hTarget, rt::kFieldPrivate)
            .Field("m_hPresenter", &DemoGameView::m_hPresenter, rt::kFieldPrivate)
            .Method<&DemoGameView::Awake>("Awake")
            .Method<&DemoGameView::OnDisable>("OnDisable")
            .Method<&DemoGameView::OnDestroy>("OnDestroy")
            .Method<&DemoGameView::LateUpdate>("LateUpdate")
            .Method<&DemoGameView::OnRenderImage>("OnRenderImage");
    }

private:
    void ReleaseTarget();
};

// The presenting camera's part: after its (empty) drawing, the game view's
// target over the whole of what it draws into, through the material.
struct DemoGameViewPresenter : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::RenderTexture> m_hSource;
    rt::Ref<ZeruzEngine::Material> m_hMaterial;
    void OnPostRender();
    ZERUZ_CLASS(DemoGameViewPresenter, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameViewPresenter")
    {
        b.Field("m_hSource", &DemoGameViewPresenter::m_hSource, rt::kFieldPrivate)
            .Field("m_hMaterial", &DemoGameViewPresenter::m_hMaterial, rt::kFieldPrivate)
            .Method<&DemoGameViewPresenter::OnPostRender>("OnPostRender");
    }
};
}  // namespace Game
