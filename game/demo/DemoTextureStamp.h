// A camera script of the demo: after the camera has drawn, its texture is
// stamped into a square near the top left corner of the screen, and its
// frame texture below it as a nine-slice grid with four-pixel borders.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoTextureStamp : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture> texture;
    rt::Ref<ZeruzEngine::Texture> frame;
    void OnPostRender();
    ZERUZ_CLASS(DemoTextureStamp, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoTextureStamp")
    {
        b.Field("texture", &DemoTextureStamp::texture)
            .Field("frame", &DemoTextureStamp::frame)
            .Method<&DemoTextureStamp::OnPostRender>("OnPostRender");
    }
};
}  // namespace Game
