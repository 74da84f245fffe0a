#include "game/demo/DemoTextureStamp.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
void DemoTextureStamp::OnPostRender()
{
    ZeruzEngine::Graphics::DrawTexture(ZeruzEngine::Rect(16.0f, 16.0f, 96.0f, 96.0f), texture);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoTextureStamp)
