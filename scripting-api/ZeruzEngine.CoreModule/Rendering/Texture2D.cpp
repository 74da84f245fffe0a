/*
 * Creates 2D textures and moves their pixels between scripts and the engine. The shorter
 * constructors pass defaults down to the longest, which checks the format, turns it into a
 * graphics format and flags, and asks the engine for storage. Many of the pixel calls run
 * CheckReadable first, which raises before the engine is reached. Reading a level as Color32
 * copies raw bytes when format and size allow, and otherwise converts what GetPixels returns.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GraphicsFormatUtility.h"

namespace ZeruzEngine
{
namespace
{
// Booleans cross to the engine and back as int32_t, and Color and Rect go by address, so the
// callers below convert with "? 1 : 0" and "!= 0".
typedef int32_t Texture2DCreateFn(void*, int32_t, int32_t, int32_t, int32_t, void*);
typedef int32_t Texture2DIntFn(void*);
typedef void* Texture2DStaticObjectFn();
typedef void Texture2DApplyFn(void*, int32_t, int32_t);
typedef int32_t Texture2DResizeFn(void*, int32_t, int32_t);
typedef void Texture2DSetPixelFn(void*, int32_t, int32_t, int32_t, Color*);
typedef void Texture2DBilinearFn(void*, int32_t, float, float, Color*);
typedef void Texture2DReadPixelsFn(void*, Rect*, int32_t, int32_t, int32_t);
typedef void Texture2DSetPixelsFn(void*, int32_t, int32_t, int32_t, int32_t, System::Array*, int32_t, int32_t);
typedef void Texture2DSetPixels32Fn(void*, System::Array*, int32_t);
typedef System::Array* Texture2DGetPixelsFn(void*, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef System::Array* Texture2DRawDataFn(void*);

constexpr int32_t kTexture2DFormatRGBA32 = 4;
// Bits that the constructor combines: a crunched format with a mip chain gives 1 | 64 = 65.
constexpr int32_t kCreationFlagMipChain = 1;
constexpr int32_t kCreationFlagCrunch = 64;

// A level's edge: the top edge shifted by the level (shift count modulo
// 32), at least 1.
int32_t Texture2DLevelEdge(int32_t edge, int32_t miplevel)
{
    // An edge of 256 at level 3 gives 32, and an edge of 5 at level 3 gives 0, raised to 1. The
    // mask keeps the shift count within 0 to 31, as C++ leaves larger or negative counts
    // undefined; level 32 therefore gives the full edge again.
    return std::max(1, edge >> (miplevel & 31));
}
}  // namespace

void Texture2D::Ctor(int32_t width, int32_t height)
{
    Ctor(width, height, kTexture2DFormatRGBA32, true, false);
}

void Texture2D::Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain)
{
    Ctor(width, height, textureFormat, mipChain, false);
}

void Texture2D::Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain, bool linear)
{
    // The engine gets a zero native pointer unless the longest overload is called directly.
    Ctor(width, height, textureFormat, mipChain, linear, System::IntPtr{});
}

// There are two ways to fail. A refused format has already been logged and returns quietly,
// leaving the object without a native texture; refused creation parameters raise a ZeruzException.
// A normal return is therefore no proof that the texture exists.
void Texture2D::Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain, bool linear, System::IntPtr nativeTex)
{
    using Experimental::Rendering::GraphicsFormatUtility;
    if (!ValidateFormat(textureFormat))
        return;
    // The helper takes an sRGB flag, the opposite of linear, hence the inversion.
    const int32_t graphicsFormat = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, !linear);
    int32_t flags = mipChain ? kCreationFlagMipChain : 0;
    if (GraphicsFormatUtility::IsCrunchFormat(textureFormat))
        flags |= kCreationFlagCrunch;
    if (!Internal_CreateImpl(this, width, height, graphicsFormat, flags, nativeTex))
        rt::RaiseObject(rt::New<ZeruzException>(Api::Str("Failed to create texture because of invalid parameters.")));
}

bool Texture2D::Internal_CreateImpl(Texture2D* mono, int32_t w, int32_t h, int32_t format, int32_t flags, System::IntPtr nativeTex)
{
    return ZERUZ_INTERNAL_CALL(Texture2DCreateFn,
                               "ZeruzEngine.Texture2D::Internal_CreateImpl(ZeruzEngine.Texture2D,System.Int32,System.Int32,ZeruzEngine.Experimental."
                               "Rendering.GraphicsFormat,ZeruzEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)")(
               mono, w, h, format, flags, nativeTex.m_value) != 0;
}

int32_t Texture2D::get_format()
{
    return ZERUZ_INTERNAL_CALL(Texture2DIntFn, "ZeruzEngine.Texture2D::get_format()")(this);
}

Ref<Texture2D> Texture2D::get_whiteTexture()
{
    void* white = ZERUZ_INTERNAL_CALL(Texture2DStaticObjectFn, "ZeruzEngine.Texture2D::get_whiteTexture()")();
    // The engine's pointer is taken as a managed object and then as a Texture2D without a class
    // check; null stays null.
    return static_cast<Texture2D*>(static_cast<System::Object*>(white));
}

bool Texture2D::get_isReadable()
{
    return ZERUZ_INTERNAL_CALL(Texture2DIntFn, "ZeruzEngine.Texture2D::get_isReadable()")(this) != 0;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Must come before the engine call: it raises for an unreadable texture, so nothing is
    // uploaded.
    CheckReadable();
    ZERUZ_INTERNAL_CALL(Texture2DApplyFn, "ZeruzEngine.Texture2D::ApplyImpl(System.Boolean,System.Boolean)")(this, updateMipmaps ? 1 : 0,
                                                                                                           makeNoLongerReadable ? 1 : 0);
}

bool Texture2D::Resize(int32_t width, int32_t height)
{
    CheckReadable();
    return ZERUZ_INTERNAL_CALL(Texture2DResizeFn, "ZeruzEngine.Texture2D::ResizeImpl(System.Int32,System.Int32)")(this, width, height) != 0;
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    CheckReadable();
    // The first integer is fixed at 0, ahead of x and y. The colour's address is that of the
    // by-value parameter, so it is valid only during the call.
    ZERUZ_INTERNAL_CALL(Texture2DSetPixelFn,
                        "ZeruzEngine.Texture2D::SetPixelImpl_Injected(System.Int32,System.Int32,System.Int32,ZeruzEngine.Color&)")(this, 0, x, y,
                                                                                                                                  &color);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    CheckReadable();
    Color result;
    ZERUZ_INTERNAL_CALL(Texture2DBilinearFn,
                        "ZeruzEngine.Texture2D::GetPixelBilinearImpl_Injected(System.Int32,System.Single,System.Single,ZeruzEngine.Color&)")(
        this, 0, u, v, &result);
    return result;
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    CheckReadable();
    ZERUZ_INTERNAL_CALL(Texture2DReadPixelsFn,
                        "ZeruzEngine.Texture2D::ReadPixelsImpl_Injected(ZeruzEngine.Rect&,System.Int32,System.Int32,System.Boolean)")(
        this, &source, destX, destY, recalculateMipMaps ? 1 : 0);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<rt::Array<Color>> colors, int32_t miplevel)
{
    CheckReadable();
    // The engine function takes one more integer after the level, passed as 0 here.
    ZERUZ_INTERNAL_CALL(Texture2DSetPixelsFn,
                        "ZeruzEngine.Texture2D::SetPixelsImpl(System.Int32,System.Int32,System.Int32,System.Int32,ZeruzEngine.Color[],System.Int32,"
                        "System.Int32)")(this, x, y, blockWidth, blockHeight, reinterpret_cast<System::Array*>(colors.Get()), miplevel, 0);
}

void Texture2D::SetPixels(Ref<rt::Array<Color>> colors)
{
    // Covers the whole top level: the block starts at 0, 0 and spans the full width and height.
    SetPixels(0, 0, get_width(), get_height(), colors, 0);
}

void Texture2D::SetPixels32(Ref<rt::Array<Color32>> colors, int32_t miplevel)
{
    ZERUZ_INTERNAL_CALL(Texture2DSetPixels32Fn, "ZeruzEngine.Texture2D::SetAllPixels32(ZeruzEngine.Color32[],System.Int32)")(
        this, reinterpret_cast<System::Array*>(colors.Get()), miplevel);
}

Ref<rt::Array<Color>> Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    System::Array* pixels = ZERUZ_INTERNAL_CALL(Texture2DGetPixelsFn,
                                                "ZeruzEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)")(
        this, x, y, blockWidth, blockHeight, miplevel);
    return reinterpret_cast<rt::Array<Color>*>(pixels);
}

Ref<rt::Array<Color>> Texture2D::GetPixels(int32_t miplevel)
{
    // The block must match the size of the level asked for: a 256 x 64 texture at level 7 is read
    // as 2 x 1, since 64 >> 7 is 0 and is raised to 1.
    return GetPixels(0, 0, Texture2DLevelEdge(get_width(), miplevel), Texture2DLevelEdge(get_height(), miplevel), miplevel);
}

// Falls back to GetPixels when the format is not RGBA32, the level is outside 0 to 31, or the raw
// bytes end too early. The result is a new array, or null when GetPixels gives null.
Ref<rt::Array<Color32>> Texture2D::GetPixels32(int32_t miplevel)
{
    CheckReadable();
    const int32_t width = get_width();
    const int32_t height = get_height();
    // Widened to 64 bits before multiplying, because byte counts can pass the int32_t range: 32768
    // x 16384 pixels at four bytes are 2^31.
    const int64_t levelPixels = int64_t(Texture2DLevelEdge(width, miplevel)) * Texture2DLevelEdge(height, miplevel);
    // The level range matters because the edge helper wraps. Level -1 would skip the offset loop,
    // get an edge of 1 and copy the first pixel of level 0.
    if (get_format() == kTexture2DFormatRGBA32 && miplevel >= 0 && miplevel < 32)
    {
        // The raw data keeps the levels one after another, four bytes a
        // pixel, and one pixel more; a level past the last goes the checked
        // way below.
        Ref<rt::Array<uint8_t>> raw = GetRawTextureData();
        // Sums the bytes of the larger levels before this one. For a 4 x 4 texture, level 1 starts
        // at 64 and level 2 at 64 + 16 = 80.
        int64_t offset = 0;
        for (int32_t level = 0; level < miplevel; ++level)
            offset += int64_t(Texture2DLevelEdge(width, level)) * Texture2DLevelEdge(height, level) * 4;
        // The 4 taken off is the extra pixel. A 4 x 4 texture with all its levels has 84 + 4 = 88
        // bytes, so level 2 fits (80 + 4 <= 84), while level 3 (84 + 4) does not; without the
        // subtraction the extra pixel would pass for a level.
        if (raw.Get() != nullptr && offset + levelPixels * 4 <= int64_t(raw->get_Length()) - 4)
        {
            Ref<rt::Array<Color32>> pixels = rt::NewArray<Color32>(levelPixels);
            if (levelPixels != 0)
                std::memcpy(pixels->data(), raw->data() + offset, size_t(levelPixels) * 4);
            return pixels;
        }
    }
    Ref<rt::Array<Color>> colors = GetPixels(miplevel);
    if (colors.Get() == nullptr)
        return nullptr;
    // Sized from the array the engine returned, not from levelPixels, so the loop stays within
    // both arrays.
    Ref<rt::Array<Color32>> pixels = rt::NewArray<Color32>(colors->get_Length());
    for (int32_t i = 0; i < colors->get_Length(); ++i)
        pixels->data()[i] = Color32::FromColor(colors->data()[i]);
    return pixels;
}

Ref<rt::Array<uint8_t>> Texture2D::GetRawTextureData()
{
    System::Array* bytes = ZERUZ_INTERNAL_CALL(Texture2DRawDataFn, "ZeruzEngine.Texture2D::GetRawTextureData()")(this);
    return reinterpret_cast<rt::Array<uint8_t>*>(bytes);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Texture2D)
