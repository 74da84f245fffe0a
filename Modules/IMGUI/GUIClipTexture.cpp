// The clip texture, kept apart from the shader headers (their texture kinds
// clash with the texture classes).
#include "Modules/IMGUI/GUIResources.h"

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

void SetGUIClipTextureGlobal(int32_t textureID);

namespace
{
// Opaque inside, transparent on the outer one-texel border.
void FillGUIClipTexel(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    pixel[0] = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0 : 255;
}
}  // namespace

Object* CreateGUIClipTexture()
{
    Texture2D* t = CreateBuiltinTexture2D("ZeruzGUIClip", 16, 16, kTexFormatAlpha8, &FillGUIClipTexel, 0, false);
    if (t == nullptr)
        return nullptr;
    t->SetFilterMode(0);
    t->SetWrapMode(1);
    t->ApplySettings();
    SetGUIClipTextureGlobal(int32_t(t->GetTextureID(false)));
    return t;
}
