// The 2D texture as scripts see it: made from a size and texture format,
// its pixels read and written by block, whole level or single pixel, and
// uploaded with Apply.  Other modules' calls take and return it.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"

namespace ZeruzEngine
{
// Adds no data members to Texture: pixels, size and format stay with the native object, and the
// methods reach it through engine calls. Short overloads fill in defaults and forward to the full
// form, so a change of behaviour belongs in the full form.
struct Texture2D : Texture
{
    // Texture format 4 (RGBA32) with a mip chain, sRGB.
    void Ctor(int32_t width, int32_t height);
    void Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain);
    // With linear false the format is resolved to its sRGB variant.
    void Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain, bool linear);
    // The constructor the others end in. It is not among those bound below, so the binding table
    // offers scripts the three shorter forms.
    void Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain, bool linear, System::IntPtr nativeTex);

    int32_t get_format();
    static Ref<Texture2D> get_whiteTexture();
    // The inherited CheckReadable calls this through the virtual table, so the pixel methods
    // depend on this answer.
    bool get_isReadable() override;

    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Updates the mipmaps and does not ask for the texture to be made unreadable.
    void Apply() { Apply(true, false); }
    bool Resize(int32_t width, int32_t height);
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixelBilinear(float u, float v);
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    // Recalculates the mipmaps unless the caller uses the longer form and passes false.
    void ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<rt::Array<Color>> colors, int32_t miplevel);
    // Writes the top level only; use the block form for another level.
    void SetPixels(Ref<rt::Array<Color>> colors);
    void SetPixels32(Ref<rt::Array<Color32>> colors, int32_t miplevel);
    void SetPixels32(Ref<rt::Array<Color32>> colors) { SetPixels32(colors, 0); }
    // The block is given in pixels of the chosen level, not of the top level.
    Ref<rt::Array<Color>> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel);
    Ref<rt::Array<Color>> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
    {
        return GetPixels(x, y, blockWidth, blockHeight, 0);
    }
    // Works out the level's size itself, so the caller passes only the level number.
    Ref<rt::Array<Color>> GetPixels(int32_t miplevel);
    Ref<rt::Array<Color>> GetPixels() { return GetPixels(0); }
    // The whole level as 32-bit colours: RGBA32 levels straight from the
    // raw data, other formats through the float colours.
    Ref<rt::Array<Color32>> GetPixels32(int32_t miplevel);
    Ref<rt::Array<Color32>> GetPixels32() { return GetPixels32(0); }
    // Returns the bytes of all levels in one array, in the texture's own format; GetPixels32
    // depends on that layout.
    Ref<rt::Array<uint8_t>> GetRawTextureData();

    // Returns false when the engine refuses the parameters; the constructor turns that into an
    // exception.
    static bool Internal_CreateImpl(Texture2D* mono, int32_t w, int32_t h, int32_t format, int32_t flags, System::IntPtr nativeTex);

    ZERUZ_CLASS(Texture2D, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "Texture2D")
    {
        // Ctor is overloaded, so each static_cast picks one signature; a plain member pointer
        // would be ambiguous.
        b.Ctor<static_cast<void (Texture2D::*)(int32_t, int32_t)>(&Texture2D::Ctor)>()
            .Ctor<static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, bool)>(&Texture2D::Ctor)>()
            .Ctor<static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, bool, bool)>(&Texture2D::Ctor)>();
        // Binds only part of the class: the GetPixels, SetPixels and ReadPixels overloads are left
        // out and are reached from C++ alone through this header.
        b.Method<&Texture2D::get_format>("get_format")
            .Method<&Texture2D::get_whiteTexture>("get_whiteTexture")
            .Method<&Texture2D::get_isReadable>("get_isReadable")
            .Method<static_cast<void (Texture2D::*)(bool, bool)>(&Texture2D::Apply)>("Apply")
            .Method<static_cast<void (Texture2D::*)()>(&Texture2D::Apply)>("Apply")
            .Method<&Texture2D::Resize>("Resize")
            .Method<&Texture2D::SetPixel>("SetPixel")
            .Method<&Texture2D::GetPixelBilinear>("GetPixelBilinear")
            .Method<static_cast<void (Texture2D::*)(Ref<rt::Array<Color32>>, int32_t)>(&Texture2D::SetPixels32)>("SetPixels32")
            .Method<static_cast<void (Texture2D::*)(Ref<rt::Array<Color32>>)>(&Texture2D::SetPixels32)>("SetPixels32")
            .Method<static_cast<Ref<rt::Array<Color32>> (Texture2D::*)(int32_t)>(&Texture2D::GetPixels32)>("GetPixels32")
            .Method<static_cast<Ref<rt::Array<Color32>> (Texture2D::*)()>(&Texture2D::GetPixels32)>("GetPixels32")
            .Method<&Texture2D::GetRawTextureData>("GetRawTextureData");
    }
};
}  // namespace ZeruzEngine
