/*
 * Switches on the camera's extra textures once in Awake, then sends each finished image on to its
 * destination through the material.
 */
#include "game/demo/DemoMotionView.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
void DemoMotionView::Awake()
{
    // Depth (bit 0) and motion vectors (bit 2).
    if (rt::Ref<ZeruzEngine::Camera> camera = GetComponent<ZeruzEngine::Camera>())
        camera->set_depthTextureMode(5);
}

void DemoMotionView::OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination)
{
    // Both branches write the destination, so without a material the picture passes through
    // unchanged.
    if (material.Get() == nullptr)
        ZeruzEngine::Graphics::Blit(source, destination);
    else
        ZeruzEngine::Graphics::Blit(source, destination, material, -1);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoMotionView)
