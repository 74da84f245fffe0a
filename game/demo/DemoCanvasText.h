// The canvas text variant's script: every frame it lays out "Hello" with a
// text generator in the font of the text mesh beside it (which, without a
// mesh renderer, draws nothing itself) and hands the glyph quads, with the
// font's material and texture, to the canvas renderer beside it (again
// each frame, since a rebuilt font texture moves the glyphs).
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
struct DemoCanvasText : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kFontSize = 48;

    void Update();
    ZERUZ_CLASS(DemoCanvasText, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoCanvasText")
    {
        b.Method<&DemoCanvasText::Update>("Update");
    }
};
}  // namespace Game
