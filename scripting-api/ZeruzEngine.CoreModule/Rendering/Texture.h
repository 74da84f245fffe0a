// The texture base as scripts see it: sizes, readability and sampler state
// of the native texture, and the format checks the texture constructors run
// before they ask the engine for storage.  Texture objects hold no state of
// their own; a texture whose format check failed has no native object.
#pragma once
#include <string>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
#ifndef ZERUZ_CORE_MODULE
#define ZERUZ_CORE_MODULE "ZeruzEngine.CoreModule.dll"
#endif

struct ZeruzException;

// Texture formats by their enumeration names ("RGBA32"); a value outside
// the enumeration gives its number.
std::string TextureFormatName(int32_t textureFormat);
std::string RenderTextureFormatName(int32_t renderTextureFormat);
std::string GraphicsFormatName(int32_t graphicsFormat);
// Whether the managed enumerations define the value.
bool IsDefinedTextureFormat(int32_t textureFormat);
bool IsDefinedRenderTextureFormat(int32_t renderTextureFormat);

struct Texture : Object
{
    virtual int32_t get_width();
    virtual void set_width(int32_t value);
    virtual int32_t get_height();
    virtual void set_height(int32_t value);
    virtual bool get_isReadable();
    int32_t get_wrapMode();
    void set_wrapMode(int32_t value);
    void set_filterMode(int32_t value);
    int32_t get_anisoLevel();
    void set_anisoLevel(int32_t value);
    Vector2 get_texelSize();

    // Creation-time checks, logged with this texture as context.
    bool ValidateFormat(int32_t textureFormat);
    bool ValidateRenderTextureFormat(int32_t renderTextureFormat);
    bool ValidateFormat(int32_t graphicsFormat, int32_t usage);
    static rt::Ref<ZeruzException> CreateNonReadableException(Texture* texture);

protected:
    // Raises the not-readable exception unless the texture is readable.
    void CheckReadable();

public:
    ZERUZ_CLASS(Texture, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Texture")
    {
        b.Method<&Texture::get_width>("get_width")
            .Method<&Texture::set_width>("set_width")
            .Method<&Texture::get_height>("get_height")
            .Method<&Texture::set_height>("set_height")
            .Method<&Texture::get_isReadable>("get_isReadable")
            .Method<&Texture::get_wrapMode>("get_wrapMode")
            .Method<&Texture::set_wrapMode>("set_wrapMode")
            .Method<&Texture::set_filterMode>("set_filterMode")
            .Method<&Texture::get_anisoLevel>("get_anisoLevel")
            .Method<&Texture::set_anisoLevel>("set_anisoLevel")
            .Method<&Texture::get_texelSize>("get_texelSize");
    }
};
}  // namespace ZeruzEngine
