#include "game/demo/DemoImageInverter.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
void DemoImageInverter::OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination)
{
    // Without a material the image passes through unchanged.
    if (material.Get() == nullptr)
        ZeruzEngine::Graphics::Blit(source, destination);
    else
        ZeruzEngine::Graphics::Blit(source, destination, material, -1);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoImageInverter)
