/*
 * Draws at fixed rectangles from OnPostRender, 96 by 96 for the texture and 160 by 64 for the
 * frame, which may be left unset.
 */
#include "game/demo/DemoTextureStamp.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
void DemoTextureStamp::OnPostRender()
{
    ZeruzEngine::Graphics::DrawTexture(ZeruzEngine::Rect(16.0f, 16.0f, 96.0f, 96.0f), texture);
    if (frame)
        ZeruzEngine::Graphics::DrawTexture(ZeruzEngine::Rect(16.0f, 128.0f, 160.0f, 64.0f), frame, 4, 4, 4, 4);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoTextureStamp)
