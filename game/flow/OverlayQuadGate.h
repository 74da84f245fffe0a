// The overlay camera's part that keeps the flow's full-view quad out of
// the frames in which it would show nothing.
#pragma once

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
// The overlay camera's part: the full-view quad blends its colour over the
// whole screen by its fade amount and its colour's alpha; with both at 0 it
// leaves every pixel as it was, so it is left out of that camera's frame
// (a full-screen pass of the software rasteriser for nothing) and its
// renderer's own state, which the flow's states set, is put back after it.
struct OverlayQuadGate : ZeruzEngine::MonoBehaviour
{
    Ref<ZeruzEngine::Renderer> m_hQuad;
    Ref<ZeruzEngine::Material> m_hMaterial;
    // The quad is switched off for the camera's frame now.
    bool m_bHeld = false;
    void OnPreCull();
    void OnPostRender();
    // Whether the material as it stands leaves the screen unchanged.
    static bool ShowsNothing(Ref<ZeruzEngine::Material> material);
    ZERUZ_CLASS(OverlayQuadGate, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "OverlayQuadGate")
    {
        b.Field("m_hQuad", &OverlayQuadGate::m_hQuad, rt::kFieldPrivate)
            .Field("m_hMaterial", &OverlayQuadGate::m_hMaterial, rt::kFieldPrivate)
            .Method<&OverlayQuadGate::OnPreCull>("OnPreCull")
            .Method<&OverlayQuadGate::OnPostRender>("OnPostRender");
    }

private:
    void Release();
};
}  // namespace Game
