/*
 * Passes size, readability and sampler calls on a texture to the native engine, and decides
 * whether a format may be used before storage is asked for. Each engine call names a native
 * function by its managed signature and passes this object as the first argument. The format
 * checks ask SystemInfo first, then log a message built from the name helpers and report the
 * verdict as a bool. CheckReadable raises instead, so a derived class can call it before it
 * touches pixels.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GraphicsFormatUtility.h"

namespace ZeruzEngine
{
namespace
{
// Booleans come back from the engine as int32_t, which is why get_isReadable compares the result
// with 0.
typedef int32_t TextureIntGetFn(void*);
typedef void TextureIntSetFn(void*, int32_t);
// A struct result is written through the pointer, so the caller passes the address of a local.
typedef void TextureVector2OutFn(void*, Vector2*);

// Indexed by the enumeration value, so an entry's position is its meaning: 4 is RGBA32 and 62 is
// RG16. A nullptr holds the place of a value without a name, such as 0, 35 to 40, 60 and 61;
// removing one would shift the names after it.
const char* const kTextureFormatNames[] = {
    nullptr, "Alpha8", "ARGB4444", "RGB24", "RGBA32", "ARGB32", "ARGBFloat", "RGB565", "BGR24", "R16", "DXT1", "DXT3", "DXT5", "RGBA4444",
    "BGRA32", "RHalf", "RGHalf", "RGBAHalf", "RFloat", "RGFloat", "RGBAFloat", "YUY2", "RGB9e5Float", "RGBFloat", "BC6H", "BC7", "BC4", "BC5",
    "DXT1Crunched", "DXT5Crunched", "PVRTC_RGB2", "PVRTC_RGBA2", "PVRTC_RGB4", "PVRTC_RGBA4", "ETC_RGB4", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "EAC_R", "EAC_R_SIGNED", "EAC_RG", "EAC_RG_SIGNED", "ETC2_RGB", "ETC2_RGBA1", "ETC2_RGBA8", "ASTC_RGB_4x4",
    "ASTC_RGB_5x5", "ASTC_RGB_6x6", "ASTC_RGB_8x8", "ASTC_RGB_10x10", "ASTC_RGB_12x12", "ASTC_RGBA_4x4", "ASTC_RGBA_5x5", "ASTC_RGBA_6x6",
    "ASTC_RGBA_8x8", "ASTC_RGBA_10x10", "ASTC_RGBA_12x12", nullptr, nullptr, "RG16", "R8", "ETC_RGB4Crunched", "ETC2_RGBA8Crunched"};

// Indexed in the same way, but here 0 is a real format, ARGB32, and 21 is the gap.
const char* const kRenderTextureFormatNames[] = {
    "ARGB32", "Depth", "ARGBHalf", "Shadowmap", "RGB565", "ARGB4444", "ARGB1555", "Default", "ARGB2101010", "DefaultHDR", "ARGB64",
    "ARGBFloat", "RGFloat", "RGHalf", "RFloat", "RHalf", "R8", "ARGBInt", "RGInt", "RInt", "BGRA32", nullptr, "RGB111110Float", "RG32",
    "RGBAUShort", "RG16", "BGRA10101010_XR", "BGR101010_XR", "R16"};

template<size_t N>
bool DefinedInTable(const char* const (&table)[N], int32_t value)
{
    // The range tests run before the table is read, so -1 or 66 gives false for texture formats
    // without reading outside the 66 entries.
    return value >= 0 && size_t(value) < N && table[value] != nullptr;
}

template<size_t N>
std::string NameFromTable(const char* const (&table)[N], int32_t value)
{
    if (value >= 0 && size_t(value) < N && table[value] != nullptr)
        return table[value];
    // Gaps and out-of-range values still give printable text: texture format 37 becomes "37" and
    // -1 becomes "-1".
    return std::to_string(value);
}
}  // namespace

std::string TextureFormatName(int32_t textureFormat)
{
    return NameFromTable(kTextureFormatNames, textureFormat);
}

bool IsDefinedTextureFormat(int32_t textureFormat)
{
    return DefinedInTable(kTextureFormatNames, textureFormat);
}

bool IsDefinedRenderTextureFormat(int32_t renderTextureFormat)
{
    return DefinedInTable(kRenderTextureFormatNames, renderTextureFormat);
}

std::string RenderTextureFormatName(int32_t renderTextureFormat)
{
    return NameFromTable(kRenderTextureFormatNames, renderTextureFormat);
}

std::string GraphicsFormatName(int32_t graphicsFormat)
{
    // Graphics formats have no name table here, so messages carry the number alone.
    return std::to_string(graphicsFormat);
}

int32_t Texture::get_width()
{
    return ZERUZ_INTERNAL_CALL(TextureIntGetFn, "ZeruzEngine.Texture::GetDataWidth()")(this);
}

// Raises whatever the value is. The setter is virtual, so a derived class that can change its size
// may override it.
void Texture::set_width(int32_t)
{
    rt::RaiseNamed("System", "NotImplementedException", "The method or operation is not implemented.");
}

int32_t Texture::get_height()
{
    return ZERUZ_INTERNAL_CALL(TextureIntGetFn, "ZeruzEngine.Texture::GetDataHeight()")(this);
}

void Texture::set_height(int32_t)
{
    rt::RaiseNamed("System", "NotImplementedException", "The method or operation is not implemented.");
}

bool Texture::get_isReadable()
{
    return ZERUZ_INTERNAL_CALL(TextureIntGetFn, "ZeruzEngine.Texture::get_isReadable()")(this) != 0;
}

int32_t Texture::get_wrapMode()
{
    return ZERUZ_INTERNAL_CALL(TextureIntGetFn, "ZeruzEngine.Texture::get_wrapMode()")(this);
}

void Texture::set_wrapMode(int32_t value)
{
    ZERUZ_INTERNAL_CALL(TextureIntSetFn, "ZeruzEngine.Texture::set_wrapMode(ZeruzEngine.TextureWrapMode)")(this, value);
}

void Texture::set_filterMode(int32_t value)
{
    ZERUZ_INTERNAL_CALL(TextureIntSetFn, "ZeruzEngine.Texture::set_filterMode(ZeruzEngine.FilterMode)")(this, value);
}

int32_t Texture::get_anisoLevel()
{
    return ZERUZ_INTERNAL_CALL(TextureIntGetFn, "ZeruzEngine.Texture::get_anisoLevel()")(this);
}

void Texture::set_anisoLevel(int32_t value)
{
    ZERUZ_INTERNAL_CALL(TextureIntSetFn, "ZeruzEngine.Texture::set_anisoLevel(System.Int32)")(this, value);
}

Vector2 Texture::get_texelSize()
{
    Vector2 result;
    ZERUZ_INTERNAL_CALL(TextureVector2OutFn, "ZeruzEngine.Texture::get_texelSize_Injected(ZeruzEngine.Vector2&)")(this, &result);
    return result;
}

// True means that creation may go ahead, not that the device supports the format: an unsupported
// compressed format passes too.
bool Texture::ValidateFormat(int32_t textureFormat)
{
    if (SystemInfo::SupportsTextureFormat(textureFormat))
        return true;
    if (Experimental::Rendering::GraphicsFormatUtility::IsCompressedTextureFormat(textureFormat))
    {
        // The texture can still be made by decompressing it, so this case warns and passes, while
        // an unsupported uncompressed format logs an error and fails.
        Debug::LogWarning(Api::Str("'" + TextureFormatName(textureFormat) +
                                   "' is not supported on this platform. Decompressing texture. Use a texture format supported by the device."),
                          this);
        return true;
    }
    Debug::LogError(Api::Str("Texture creation failed. '" + TextureFormatName(textureFormat) + "' is not supported on this platform."), this);
    return false;
}

// Has no exception for compressed formats: unsupported means a logged error and false.
bool Texture::ValidateRenderTextureFormat(int32_t renderTextureFormat)
{
    if (SystemInfo::SupportsRenderTextureFormat(renderTextureFormat))
        return true;
    Debug::LogError(Api::Str("RenderTexture creation failed. '" + RenderTextureFormatName(renderTextureFormat) +
                             "' is not supported on this platform."),
                    this);
    return false;
}

bool Texture::ValidateFormat(int32_t graphicsFormat, int32_t usage)
{
    // The format is tested together with its usage, so both numbers go into the error text.
    if (SystemInfo::IsFormatSupported(graphicsFormat, usage))
        return true;
    Debug::LogError(Api::Str("Texture creation failed. Graphics format " + GraphicsFormatName(graphicsFormat) + " is not supported for usage " +
                             std::to_string(usage) + " on this platform."),
                    this);
    return false;
}

// Only builds the exception; raising it is left to the caller. A null texture is accepted and
// gives an empty name in the message.
Ref<ZeruzException> Texture::CreateNonReadableException(Texture* texture)
{
    const std::string name = texture != nullptr ? Api::Text(texture->get_name().Get()) : std::string();
    return rt::New<ZeruzException>(Api::Str("Texture '" + name +
                                            "' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                                            "readable in the Texture Import Settings."));
}

void Texture::CheckReadable()
{
    // The getter is virtual, so a Texture2D answers through its own override and that override's
    // engine call.
    if (!get_isReadable())
        rt::RaiseObject(CreateNonReadableException(this).Get());
}
}  // namespace ZeruzEngine

