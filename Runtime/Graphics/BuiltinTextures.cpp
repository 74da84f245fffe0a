// The built-in textures: ordinary textures created in code, hidden and
// never saved, filled pixel by pixel and uploaded at once.
#include "Runtime/Graphics/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The property lookups' default bindings (their header brings the property
// sheet's own dimension numbering, which clashes with the texture one).
void SetDefaultTextureBinding(int dimension, const TextureValue& binding);
// Declared by hand for the same reason as the line above; both signatures must match their
// definitions, since no header checks them here.
void SetAlternativeDefaultTextureBinding(const TextureValue& binding);

namespace
{
// Set at the start of initialisation and cleared only by the reset, so a second start-up call
// without a reset changes nothing.
bool g_BuiltinTexturesMade = false;
Texture2D* g_BuiltinWhiteTexture = nullptr;
Texture2D* g_BuiltinBlackTexture = nullptr;
Texture2D* g_BuiltinNormalTexture = nullptr;
Texture2D* g_BuiltinRandomRotationTexture = nullptr;
Texture2D* g_BuiltinRedTexture = nullptr;
Texture2D* g_BuiltinGreyTexture = nullptr;
Texture2D* g_BuiltinLinearGreyTexture = nullptr;
Texture2D* g_BuiltinGrayscaleRampTexture = nullptr;
Texture2D* g_BuiltinHaloTexture = nullptr;
Texture2D* g_BuiltinAttenuationTexture = nullptr;
Texture2D* g_BuiltinDefault2DTexture = nullptr;
Texture2D* g_BuiltinDitherMask2DTexture = nullptr;
Texture2D* g_BuiltinNHxRoughnessTexture = nullptr;
Cubemap* g_BuiltinBlackCubeTexture = nullptr;
Cubemap* g_BuiltinDefaultCubeTexture = nullptr;
Texture3D* g_BuiltinDefault3DTexture = nullptr;
Texture2DArray* g_BuiltinDefault2DArrayTexture = nullptr;
CubemapArray* g_BuiltinDefaultCubeArrayTexture = nullptr;
Texture3D* g_BuiltinDitherMask3DTexture = nullptr;
// Indexed by texture dimension, 0 to 6. Entry 1 ends up sharing the 2D texture's ID, unlike entry
// 1 of the binding table further down.
TextureID g_BuiltinDefaultTextures[7];

// Hidden in the hierarchy and the inspector, never saved or unloaded.
const uint32_t kBuiltinTextureHideFlags = 125;
// The same for the textures not made by the 2D helper.
const uint32_t kBuiltinOtherTextureHideFlags = 61;

// The generator of the random rotations: the same pattern in every run, and
// in every start-up of one run (the reset re-seeds it).
const uint32_t kBuiltinRandomSeed[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
// Four words of generator state, advanced by each random pixel. They must never all be zero,
// because the shifts and xors would then yield zero for ever.
uint32_t g_BuiltinRandomState[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
// A xorshift step: the oldest word is mixed into t, the other three move down one place, and the
// new last word is both stored and returned. The result therefore depends on how many calls came
// before, which makes the order of pixel filling part of the pattern.
uint32_t NextBuiltinRandom()
{
    uint32_t* s = g_BuiltinRandomState;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

// Clamps to 0..1, then rounds to nearest by adding a half before the cast truncates: 0.5 gives
// 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255. Without the clamp an out-of-range value
// would not fit the byte.
uint8_t BuiltinUnitToByte(float v)
{
    return uint8_t(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
}

// Writes four bytes in R, G, B, A order, so the fillers built on it suit only a format of four
// bytes per pixel such as RGBA32.
void FillRGBA(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

void FillOpaqueWhite(Texture2D*, uint8_t* pixel, int, int, int, int) { FillRGBA(pixel, 255, 255, 255, 255); }
void FillTransparentBlack(Texture2D*, uint8_t* pixel, int, int, int, int) { FillRGBA(pixel, 0, 0, 0, 0); }
// Read back as 2v - 1, the bytes 127, 127, 255 give about (-0.004, -0.004, 1): the nearest a byte
// gets to a normal pointing straight out, as zero has no exact code.
void FillFlatNormal(Texture2D*, uint8_t* pixel, int, int, int, int) { FillRGBA(pixel, 127, 127, 255, 255); }
// Alpha is 0 here, not 255, so the red is not opaque.
void FillRed(Texture2D*, uint8_t* pixel, int, int, int, int) { FillRGBA(pixel, 255, 0, 0, 0); }
// 127 in all channels, alpha included; the per-dimension defaults use 128 through the next filler.
void FillGrey(Texture2D*, uint8_t* pixel, int, int, int, int) { FillRGBA(pixel, 127, 127, 127, 127); }
void FillMidGrey(Texture2D*, uint8_t* pixel, int, int, int, int) { FillRGBA(pixel, 128, 128, 128, 128); }
// The column number is the grey level, so the texture must be 256 wide to run once from 0 to 255;
// a wider one would wrap round in the cast.
void FillRamp(Texture2D*, uint8_t* pixel, int x, int, int, int)
{
    FillRGBA(pixel, uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(x));
}

// Stores a random 2D rotation matrix (cos, -sin, sin, cos), with each term moved from -1..1 to
// 0..1. An angle of 0 gives the bytes 255, 128, 128, 255; a reader undoes it with 2v - 1.
void FillRandomRotation(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    // The low 23 bits times 2^-23 give a fraction from 0 up to but not including 1, which 2 pi
    // turns into an angle below a full turn.
    const float angle = float(NextBuiltinRandom() & 0x7FFFFFu) * 1.1920929e-7f * 6.2831855f;
    const float s = std::sin(angle), c = std::cos(angle);
    FillRGBA(pixel, BuiltinUnitToByte(c * 0.5f + 0.5f), BuiltinUnitToByte(0.5f - s * 0.5f), BuiltinUnitToByte(s * 0.5f + 0.5f),
             BuiltinUnitToByte(c * 0.5f + 0.5f));
}

// A radial falloff of 1 - d^2, where d is the distance from the centre in half-widths. Writes a
// single byte, so it needs a one-byte format, and both sizes must be at least 2 or the halves
// become zero divisors.
void FillHalo(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    const int hx = width / 2, hy = height / 2;
    // The half-texel shift samples texel centres and keeps the halo symmetric: at width 64,
    // columns 31 and 32 give -0.0156 and +0.0156, and column 0 gives -0.984.
    const float u = (float(x - hx) + 0.5f) / float(hx);
    const float v = (float(y - hy) + 0.5f) / float(hy);
    // The squared distance is capped at 1, so the corners, where it reaches about 1.94, become 0
    // instead of going negative.
    pixel[0] = uint8_t(int((1.0f - std::min(u * u + v * v, 1.0f)) * 255.0f + 0.5f));
}

// Tabulates the falloff with t = x / width and writes it in the texture's own format. The cases
// must cover each format that AttenuationTextureFormat can return.
void FillAttenuation(Texture2D* texture, uint8_t* pixel, int x, int, int width, int)
{
    // The last texel is forced to 0 so that clamped look-ups past the range get no light. At width
    // 1024 the formula alone would leave about 0.0001 there, which is 7 in a 16-bit texel.
    const float a = x == width - 1 ? 0.0f : LightAttenuation(float(x) / float(width));
    switch (texture->GetTextureFormat())
    {
        case kTexFormatR16:
        {
            const uint16_t v = uint16_t(a * 65535.0f + 0.5f);
            std::memcpy(pixel, &v, 2);
            break;
        }
        case kTexFormatRHalf:
        {
            const uint16_t h = FloatToHalf(a);
            std::memcpy(pixel, &h, 2);
            break;
        }
        case kTexFormatRGBAHalf:
        {
            const uint16_t h = FloatToHalf(a);
            // The same value goes into all four channels, so it does not matter which one a shader
            // reads.
            for (int i = 0; i < 4; ++i)
                std::memcpy(pixel + 2 * i, &h, 2);
            break;
        }
        // Reached for the one-byte formats, Alpha8 and R8.
        default:
            pixel[0] = uint8_t(a * 255.0f + 0.5f);
            break;
    }
}

// One texel of a specular table: x covers the cosine of the half-vector angle, y the roughness.
// The result is a normalised Blinn-Phong lobe, cos^n * (n + 2) / 2 pi, scaled down, clamped to
// 0..1 and then put through the sRGB encoding curve.
float NHxRoughnessValue(int x, int y, int w, int h)
{
    // The column holds the cosine to the fourth power, so the root recovers the cosine. This
    // spends more columns near 1, where a sharp lobe changes fastest.
    const float base = std::pow(float(x) / float(w - 1), 0.25f);
    // Dividing by h - 0.5 keeps the roughness below 1: with 64 rows the last one is 63 / 63.5 =
    // 0.992.
    const float r = float(y) / (float(h) - 0.5f);
    // The scale and offset hold the logarithm's argument between 0.03 and 0.998. It never reaches
    // 1, where the logarithm would be 0 and the division would fail.
    const float l = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    // Squaring drops the negative sign of l. The exponent n runs from about 3 million in row 0
    // down to about 1.1 in row 63.
    const float n = l * l * 0.25f;
    float value = std::pow(base, n) * ((n + 2.0f) / 6.2831855f) / 445.72195f;
    value = std::min(std::max(value, 0.0f), 1.0f);
    // The sRGB curve gives small values more of the stored steps. A value of exactly 1 takes
    // neither branch and stays 1.
    if (value <= 0.0031308f)
        value *= 12.92f;
    else if (value < 1.0f)
        value = 1.055f * std::pow(value, 0.41666667f) - 0.055f;
    // For very smooth surfaces the lobe at the last column is clamped to full brightness, so it is
    // faded out there: with 64 rows, row 0 becomes 0, row 3 keeps 94 percent and row 4 onwards is
    // untouched.
    if (x >= w - 1 && r <= 0.05f)
        value *= r / 0.05f;
    return value;
}

// Handles just the two formats the start-up code picks for this table, R16 or one byte per pixel.
void FillNHxRoughness(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height)
{
    const float value = NHxRoughnessValue(x, y, width, height);
    if (texture->GetTextureFormat() == kTexFormatR16)
    {
        const uint16_t v = uint16_t(value * 65535.0f + 0.5f);
        std::memcpy(pixel, &v, 2);
    }
    else
        pixel[0] = uint8_t(value * 255.0f + 0.5f);
}

// Tile i of the 16 dither tiles, pixel j.
uint8_t DitherMaskByte(int tile, int j)
{
    // One threshold per pixel of a 4 x 4 tile; a higher tile number sets more pixels to 255.
    static const uint8_t kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    if (tile < 8)
        return kPattern[j] < tile ? 255 : 0;
    // The upper half compares from the other end. Tile 0 above sets nothing, as no entry is below
    // 0, while tile 15 sets everything, as each entry is at least 0.
    return kPattern[j] >= 15 - tile ? 255 : 0;
}

// The 16 tiles are stacked vertically, so the texture must be 4 wide and 64 high. Pixel x = 2, y =
// 9 is tile 2, entry 6.
void FillDitherMask(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    pixel[0] = DitherMaskByte(y / 4, (y % 4) * 4 + x);
}

// Asks about the linear variant of the format, which suits the data tables stored with colour
// space 0.
bool DeviceSamples(TextureFormat format)
{
    return GetGraphicsCaps().IsFormatSupported(int(GetGraphicsFormat(format, kTexColorSpaceLinear)), kUsageSample);
}

// The capability record's choice wins if FillAttenuation can write it; with none named, R16 is
// preferred for its finer steps and R8 is the fallback.
TextureFormat AttenuationTextureFormat()
{
    const int named = GetGraphicsCaps().attenuationTextureFormat;
    // 0 is the capability record's "not named" as much as -1.
    if (named <= 0)
        return DeviceSamples(kTexFormatR16) ? kTexFormatR16 : kTexFormatR8;
    switch (named)
    {
        case kTexFormatAlpha8:
        case kTexFormatR8:
        case kTexFormatR16:
        case kTexFormatRHalf:
        case kTexFormatRGBAHalf:
            return TextureFormat(named);
        default:
            ErrorStringMsg("TextureFormat %d is not supported as attenuation texture, falling back to Alpha8", named);
            return kTexFormatAlpha8;
    }
}

// What GetDefaultTexEnv hands out by reference: initialisation and reset rewrite these entries in
// place, so a held reference sees the change.
TextureValue g_BuiltinDefaultTexEnvs[7];
TextureValue g_BuiltinDefaultTexEnvExtra;

// Gives an empty ID for a null texture, so a texture that was not made can still be passed to the
// tables and bindings.
TextureID BuiltinIDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureIDValue() : TextureID();
}

// Creates and names the object but gives it no pixel storage. The caller must still call
// InitTexture, fill the pixels and upload them.
template<class T>
T* MakeBuiltinObject(const char* name)
{
    T* texture = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(4);
    texture->SetHideFlags(kBuiltinOtherTextureHideFlags);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    return texture;
}

// A volume (or one-slice array) whose every byte is `fill`, uploaded.
template<class T>
T* CreateBuiltinLayered(const char* name, int width, int height, int depth, TextureFormat format, uint8_t fill, int colorSpace)
{
    T* texture = MakeBuiltinObject<T>(name);
    // On failure the caller gets the object without pixels rather than null, so a non-null result
    // does not prove that the texture was filled.
    if (!texture->InitTexture(width, height, depth, format, false))
        return texture;
    if (colorSpace >= 0)
        texture->SetStoredColorSpace(colorSpace);
    // Covers the whole data size, so every slice or face is filled. A single byte value suits
    // RGBA32 here because all four channels are equal.
    std::memset(texture->GetPixelData(), fill, size_t(texture->GetDataSize()));
    texture->UpdateImageData(false);
    return texture;
}

TextureID BuiltinIDOfAny(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureIDValue() : TextureID();
}

// Marks the store as changed and writes the ID with its dimension. An empty ID gets dimension 0,
// so a missing texture never claims to be a cube or a volume.
void BindBuiltinTexture(BuiltinValueStore& store, int index, TextureID id, int dimension)
{
    store.changed = 1;
    store.GetTexture(index).textureId = int32_t(id.m_ID);
    store.GetTexture(index).textureDimension = id.m_ID != 0 ? dimension : 0;
}
} // namespace

float LightAttenuation(float t)
{
    const float kFade = 0.64000005f;
    const float a = 1.0f / (1.0f + 25.0f * t);
    if (t < kFade)
        return a;
    if (t > 1.0f)
        return 0.0f;
    // The divisor is 1 - kFade, so the factor reaches 0 exactly at the end of the range; change
    // the two constants together.
    return a * (1.0f - (t - kFade) / 0.35999995f);
}

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexturePixelFunction fillPixel,
                                  int colorSpace, bool mipmaps)
{
    Texture2D* texture = Texture2D::CreateFromCode(4, kMemBaseObject);
    texture->SetHideFlags(kBuiltinTextureHideFlags);
    // A failed allocation returns the hidden texture before it is named or filled, so a look-up by
    // its intended name will not find it.
    if (!texture->InitTexture(width, height, format, mipmaps ? kTexInitMipChain : 0u, 1, -1, nullptr, 2))
        return texture;
    if (colorSpace >= 0)
        texture->SetStoredColorSpace(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    SharedTextureData* data = texture->GetTextureData();
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    // Skips the fill when there is no memory to write to or the format has no positive byte size
    // per pixel. The upload below still runs.
    if (data != nullptr && data->GetData() != nullptr && bytesPerPixel > 0)
    {
        uint8_t* pixel = data->GetData();
        // Rows are visited in order and taken as tightly packed. The random rotation filler relies
        // on this fixed order for a repeatable pattern.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
                fillPixel(texture, pixel, x, y, width, height);
    }
    // The filler writes level 0 alone, so a mip chain has to be rebuilt from it; without one the
    // call that leaves the mips alone is enough.
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

Cubemap* CreateBuiltinCubemap(const char* name, const ColorRGBA32& color)
{
    Cubemap* cube = MakeBuiltinObject<Cubemap>(name);
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6))
        return cube;
    cube->SetStoredColorSpace(1);
    for (int face = 0; face < 6; ++face)
    {
        ImageReference image;
        if (cube->GetWritableImageReference(image, face, 0))
            image.ClearImage(color);
    }
    cube->GetSettings().m_WrapU = cube->GetSettings().m_WrapV = cube->GetSettings().m_WrapW = 1;
    cube->UpdateImageData();
    return cube;
}

// Needs the graphics capabilities to be filled in first, since they decide the formats and which
// kinds exist. The textures are made before the default tables and the store bindings, which copy
// their IDs and would otherwise record empty ones.
void InitializeBuiltinTextures()
{
    if (g_BuiltinTexturesMade)
        return;
    g_BuiltinTexturesMade = true;
    g_BuiltinNormalTexture = CreateBuiltinTexture2D("ZeruzNormalMap", 4, 4, kTexFormatRGBA32, &FillFlatNormal, 0, false);
    g_BuiltinWhiteTexture = CreateBuiltinTexture2D("ZeruzWhite", 4, 4, kTexFormatRGBA32, &FillOpaqueWhite, 1, false);
    g_BuiltinBlackTexture = CreateBuiltinTexture2D("ZeruzBlack", 4, 4, kTexFormatRGBA32, &FillTransparentBlack, 1, false);
    g_BuiltinRandomRotationTexture = CreateBuiltinTexture2D("ZeruzRandomRotation", 16, 16, kTexFormatRGBA32, &FillRandomRotation, 0, false);
    g_BuiltinRedTexture = CreateBuiltinTexture2D("ZeruzRed", 4, 4, kTexFormatRGBA32, &FillRed, 1, true);
    g_BuiltinGreyTexture = CreateBuiltinTexture2D("ZeruzGrey", 4, 4, kTexFormatRGBA32, &FillGrey, 1, false);
    g_BuiltinLinearGreyTexture = CreateBuiltinTexture2D("ZeruzLinearGrey", 4, 4, kTexFormatRGBA32, &FillGrey, 0, false);
    g_BuiltinGrayscaleRampTexture = CreateBuiltinTexture2D("ZeruzGrayscaleRamp", 256, 2, kTexFormatRGBA32, &FillRamp, 0, false);
    // Clamping keeps filtering at the bright end from blending with the dark start of the ramp.
    g_BuiltinGrayscaleRampTexture->SetWrapMode(1);
    g_BuiltinHaloTexture = CreateBuiltinTexture2D("ZeruzHalo", 64, 64, kTexFormatAlpha8, &FillHalo, 0, false);
    g_BuiltinHaloTexture->SetWrapMode(1);
    g_BuiltinAttenuationTexture = CreateBuiltinTexture2D("ZeruzAttenuation", 1024, 1, AttenuationTextureFormat(), &FillAttenuation, 0, false);
    g_BuiltinAttenuationTexture->SetWrapMode(1);
    g_BuiltinBlackCubeTexture = CreateBuiltinCubemap("ZeruzBlackCube", ColorRGBA32(0, 0, 0, 0));
    g_BuiltinDefault2DTexture = CreateBuiltinTexture2D("ZeruzDefault2D", 16, 16, kTexFormatRGBA32, &FillMidGrey, 1, false);
    // Kinds the device cannot sample have no default.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.has3DTextures)
        g_BuiltinDefault3DTexture = CreateBuiltinLayered<Texture3D>("ZeruzDefault3D", 1, 1, 1, kTexFormatRGBA32, 128, 1);
    if (caps.has3DAndArrayTextures)
        g_BuiltinDefault2DArrayTexture = CreateBuiltinLayered<Texture2DArray>("ZeruzDefault2DArray", 1, 1, 1, kTexFormatRGBA32, 128, 1);
    if (caps.hasCubeArrayTextures)
        g_BuiltinDefaultCubeArrayTexture = CreateBuiltinLayered<CubemapArray>("ZeruzDefaultCubeArray", 1, 1, 1, kTexFormatRGBA32, 128, 1);
    g_BuiltinDefaultCubeTexture = CreateBuiltinCubemap("ZeruzDefaultCube", ColorRGBA32(128, 128, 128, 128));

    // The entry of dimension 1 holds no texture.
    const TextureID defaults[7] = {TextureID(),
                                   TextureID(),
                                   BuiltinIDOf(g_BuiltinDefault2DTexture),
                                   BuiltinIDOfAny(g_BuiltinDefault3DTexture),
                                   BuiltinIDOfAny(g_BuiltinDefaultCubeTexture),
                                   BuiltinIDOfAny(g_BuiltinDefault2DArrayTexture),
                                   BuiltinIDOfAny(g_BuiltinDefaultCubeArrayTexture)};
    // Entry d is recorded and registered with the property lookups even when its texture is
    // missing; it then carries an empty ID with its dimension.
    for (int d = 0; d < 7; ++d)
    {
        g_BuiltinDefaultTextures[d] = defaults[d];
        TextureValue entry;
        entry.textureId = int32_t(g_BuiltinDefaultTextures[d].m_ID);
        entry.textureDimension = d;
        g_BuiltinDefaultTexEnvs[d] = entry;
        SetDefaultTextureBinding(d, entry);
    }
    // Done after the loop on purpose: GetDefaultTextureID(1) now answers the 2D default, while the
    // registered binding and GetDefaultTexEnv for dimension 1 still hold no texture.
    g_BuiltinDefaultTextures[1] = g_BuiltinDefaultTextures[2];
    g_BuiltinDefaultTexEnvExtra = TextureValue();
    g_BuiltinDefaultTexEnvExtra.textureId = int32_t(g_BuiltinDefaultTextures[2].m_ID);
    g_BuiltinDefaultTexEnvExtra.textureDimension = 2;
    SetAlternativeDefaultTextureBinding(g_BuiltinDefaultTexEnvExtra);

    g_BuiltinDitherMask2DTexture = CreateBuiltinTexture2D("ZeruzDitherMask2D", 4, 64, kTexFormatAlpha8, &FillDitherMask, -1, false);
    g_BuiltinDitherMask2DTexture->SetFilterMode(0);
    if (caps.has3DTextures)
    {
        g_BuiltinDitherMask3DTexture = MakeBuiltinObject<Texture3D>("ZeruzDitherMask3D");
        if (g_BuiltinDitherMask3DTexture->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            uint8_t* p = g_BuiltinDitherMask3DTexture->GetPixelData();
            // 4 x 4 x 16 one-byte pixels make 256 bytes. Each slice is one tile, so byte 38 is
            // tile 2, entry 6, the same value as in the 2D stack.
            for (int i = 0; i < 256; ++i)
                p[i] = DitherMaskByte(i / 16, i % 16);
            g_BuiltinDitherMask3DTexture->GetSettings().m_FilterMode = 0;
            g_BuiltinDitherMask3DTexture->UpdateImageData(false);
        }
    }
    const TextureFormat lutFormat = DeviceSamples(kTexFormatR16) ? kTexFormatR16 : kTexFormatR8;
    g_BuiltinNHxRoughnessTexture = CreateBuiltinTexture2D("ZeruzNHxRoughness", 256, 64, lutFormat, &FillNHxRoughness, 0, false);
    g_BuiltinNHxRoughnessTexture->SetWrapMode(1);

    BuiltinValueStore& store = GetBuiltinValueStore();
    // Store indices for the flat textures; several indices share one texture. 10, 18 and 22 are
    // left out because they need a cube or volume dimension and are bound after the loop.
    const struct
    {
        int index;
        Texture2D* texture;
    } bindings[] = {
        {0, g_BuiltinWhiteTexture},          {1, g_BuiltinBlackTexture},          {2, g_BuiltinRedTexture},
        {3, g_BuiltinGreyTexture},           {4, g_BuiltinGreyTexture},           {5, g_BuiltinLinearGreyTexture},
        {6, g_BuiltinLinearGreyTexture},     {7, g_BuiltinGrayscaleRampTexture},  {8, g_BuiltinGrayscaleRampTexture},
        {9, g_BuiltinNormalTexture},         {11, g_BuiltinBlackTexture},         {12, g_BuiltinBlackTexture},
        {13, g_BuiltinBlackTexture},         {14, g_BuiltinWhiteTexture},         {15, g_BuiltinBlackTexture},
        {16, g_BuiltinBlackTexture},         {17, g_BuiltinBlackTexture},         {19, g_BuiltinDitherMask2DTexture},
        {20, g_BuiltinRandomRotationTexture}, {21, g_BuiltinNHxRoughnessTexture},
    };
    for (const auto& b : bindings)
        BindBuiltinTexture(store, b.index, BuiltinIDOf(b.texture), kTexDim2D);
    BindBuiltinTexture(store, 10, BuiltinIDOfAny(g_BuiltinBlackCubeTexture), kTexDimCUBE);
    // Without 3D texture support this pointer is null, and the slot is written as ID 0 with
    // dimension 0.
    BindBuiltinTexture(store, 18, BuiltinIDOfAny(g_BuiltinDitherMask3DTexture), kTexDim3D);
    BindBuiltinTexture(store, 22, BuiltinIDOfAny(g_BuiltinBlackCubeTexture), kTexDimCUBE);
}

// Only drops the pointers and table entries; no texture is destroyed here. Clearing the flag lets
// the next initialisation make a new set, which overwrites the same store slots.
void ResetBuiltinTextureGlobals()
{
    g_BuiltinTexturesMade = false;
    g_BuiltinWhiteTexture = g_BuiltinBlackTexture = g_BuiltinNormalTexture = g_BuiltinRandomRotationTexture = nullptr;
    g_BuiltinRedTexture = g_BuiltinGreyTexture = g_BuiltinLinearGreyTexture = g_BuiltinGrayscaleRampTexture = nullptr;
    g_BuiltinHaloTexture = g_BuiltinAttenuationTexture = g_BuiltinDefault2DTexture = nullptr;
    g_BuiltinDitherMask2DTexture = g_BuiltinNHxRoughnessTexture = nullptr;
    g_BuiltinBlackCubeTexture = g_BuiltinDefaultCubeTexture = nullptr;
    g_BuiltinDefault3DTexture = g_BuiltinDitherMask3DTexture = nullptr;
    g_BuiltinDefault2DArrayTexture = nullptr;
    g_BuiltinDefaultCubeArrayTexture = nullptr;
    for (int d = 0; d < 7; ++d)
    {
        g_BuiltinDefaultTextures[d] = TextureID();
        g_BuiltinDefaultTexEnvs[d] = TextureValue();
        g_BuiltinDefaultTexEnvs[d].textureDimension = 1;
    }
    g_BuiltinDefaultTexEnvExtra = TextureValue();
    g_BuiltinDefaultTexEnvExtra.textureDimension = 1;
    // Restarts the random sequence, so the rotation texture of the next start-up has the same
    // pixels as the first.
    std::memcpy(g_BuiltinRandomState, kBuiltinRandomSeed, sizeof(g_BuiltinRandomState));
}

Texture2D* GetWhiteTexture() { return g_BuiltinWhiteTexture; }
Texture2D* GetBlackTexture() { return g_BuiltinBlackTexture; }
Texture2D* GetAttenuationTexture() { return g_BuiltinAttenuationTexture; }
Texture2D* GetHaloTexture() { return g_BuiltinHaloTexture; }
Texture* GetBlackCubeTexture() { return g_BuiltinBlackCubeTexture; }
TextureID GetBlackTextureID() { return BuiltinIDOf(g_BuiltinBlackTexture); }
TextureID GetBlackCubeTextureID() { return BuiltinIDOfAny(g_BuiltinBlackCubeTexture); }

// Searches the 2D textures first, then the cube, volume and array ones. The name must not be null,
// as it goes straight to strcmp.
Texture* FindBuiltinTexture(const char* name)
{
    if (Texture2D* flat = FindBuiltinTexture2D(name))
        return flat;
    Texture* const all[] = {g_BuiltinBlackCubeTexture, g_BuiltinDefaultCubeTexture, g_BuiltinDefault3DTexture, g_BuiltinDefault2DArrayTexture,
                            g_BuiltinDefaultCubeArrayTexture, g_BuiltinDitherMask3DTexture};
    for (Texture* t : all)
        if (t != nullptr && std::strcmp(t->GetName(), name) == 0)
            return t;
    return nullptr;
}

TextureID GetDefaultTextureID(int dimension)
{
    return dimension >= 0 && dimension < 7 ? g_BuiltinDefaultTextures[dimension] : TextureID();
}

// The flag takes precedence and the dimension is then ignored. An out-of-range dimension falls
// back to entry 0, so the reference is always valid.
const TextureValue& GetDefaultTexEnv(int dimension, bool alternative)
{
    if (alternative)
        return g_BuiltinDefaultTexEnvExtra;
    return g_BuiltinDefaultTexEnvs[dimension >= 0 && dimension < 7 ? dimension : 0];
}

// Compares against each texture's current name, skipping those not made; the match is exact and
// case-sensitive.
Texture2D* FindBuiltinTexture2D(const char* name)
{
    Texture2D* const all[] = {g_BuiltinNormalTexture, g_BuiltinWhiteTexture, g_BuiltinBlackTexture, g_BuiltinRandomRotationTexture,
                              g_BuiltinRedTexture, g_BuiltinGreyTexture, g_BuiltinLinearGreyTexture, g_BuiltinGrayscaleRampTexture,
                              g_BuiltinHaloTexture, g_BuiltinAttenuationTexture, g_BuiltinDefault2DTexture, g_BuiltinDitherMask2DTexture,
                              g_BuiltinNHxRoughnessTexture};
    for (Texture2D* t : all)
        if (t != nullptr && std::strcmp(t->GetName(), name) == 0)
            return t;
    return nullptr;
}
