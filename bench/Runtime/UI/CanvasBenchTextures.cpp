// Small textures for the canvas bench, kept apart from the shader headers
// (their texture kinds clash with the texture classes).
#include <cstdint>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
void FillCanvasBenchTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    pixel[0] = static_cast<uint8_t>(x * 60);
    pixel[1] = static_cast<uint8_t>(y * 60);
    pixel[2] = 128;
    pixel[3] = 255;
}
}  // namespace

Object* MakeCanvasBenchTexture() { return CreateBuiltinTexture2D(nullptr, 4, 4, kTexFormatRGBA32, &FillCanvasBenchTexel, 0, false); }

void SetCanvasBenchTexture(UI::CanvasRenderer& renderer, Object* texture) { renderer.SetTexture(dynamic_cast<Texture*>(texture)); }
