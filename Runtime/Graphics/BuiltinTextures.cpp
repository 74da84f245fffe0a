// The built-in textures: ordinary 2D textures created in code, hidden and
// never saved, filled pixel by pixel and uploaded at once.
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
bool g_BuiltinTexturesMade = false;
Texture2D* g_BuiltinWhiteTexture = nullptr;
Texture2D* g_BuiltinBlackTexture = nullptr;

// Hidden in the hierarchy and the inspector, never saved or unloaded.
const uint32_t kBuiltinTextureHideFlags = 125;

void FillOpaqueWhite(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
}
void FillTransparentBlack(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
}
} // namespace

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexturePixelFunction fillPixel,
                                  int colorSpace, bool mipmaps)
{
    Texture2D* texture = Texture2D::CreateFromCode(4, kMemBaseObject);
    texture->SetHideFlags(kBuiltinTextureHideFlags);
    if (!texture->InitTexture(width, height, format, mipmaps ? kTexInitMipChain : 0u, 1, -1, nullptr, 2))
        return texture;
    texture->SetStoredColorSpace(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    SharedTextureData* data = texture->GetTextureData();
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    if (data != nullptr && data->GetData() != nullptr && bytesPerPixel > 0)
    {
        uint8_t* pixel = data->GetData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
                fillPixel(texture, pixel, x, y, width, height);
    }
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

void InitializeBuiltinTextures()
{
    if (g_BuiltinTexturesMade)
        return;
    g_BuiltinTexturesMade = true;
    g_BuiltinWhiteTexture = CreateBuiltinTexture2D("ZeruzWhite", 4, 4, kTexFormatRGBA32, &FillOpaqueWhite, 1, false);
    g_BuiltinBlackTexture = CreateBuiltinTexture2D("ZeruzBlack", 4, 4, kTexFormatRGBA32, &FillTransparentBlack, 1, false);
}

void ResetBuiltinTextureGlobals()
{
    g_BuiltinTexturesMade = false;
    g_BuiltinWhiteTexture = nullptr;
    g_BuiltinBlackTexture = nullptr;
}

Texture2D* GetWhiteTexture()
{
    return g_BuiltinWhiteTexture;
}
Texture2D* GetBlackTexture()
{
    return g_BuiltinBlackTexture;
}
