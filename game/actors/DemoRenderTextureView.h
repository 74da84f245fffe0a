// The render-texture view's host in the player's fixture scene: on start it
// makes a view with its own settings, sets it up on the display object and
// the source camera and switches it on; every frame it lets the view update.
#pragma once
#include <cstdint>

#include "game/actors/RenderTextureView.h"

namespace Game
{
struct DemoRenderTextureView : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::GameObject> m_hDisplay;
    rt::Ref<ZeruzEngine::Camera> m_hSource;
    int32_t m_iWidth;
    int32_t m_iHeight;
    bool m_bScaleWithScreen;
    rt::Ref<RenderTextureView> m_hView;

    void Start();
    void Update();
    void OnDestroy();
    ZERUZ_CLASS(DemoRenderTextureView, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoRenderTextureView");
};
}  // namespace Game
