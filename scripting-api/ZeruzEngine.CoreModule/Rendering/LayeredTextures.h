// Texture arrays, volume textures, cubemaps and cubemap arrays as scripts
// make them: from a graphics format and creation flags, or from a texture
// format with a mip-chain choice.  Their state is the native texture's.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
// Adds no fields to Texture. The constructors differ in their last parameters, so the type of the
// fifth argument matters: an integer there is read as creation flags beside a graphics format, a
// bool as the mip-chain choice beside a texture format.
struct Texture2DArray : Texture
{
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags);
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain, bool linear);
    // Passes linear = false, so leaving the choice out asks for the sRGB graphics format.
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain) { Ctor(width, height, depth, textureFormat, mipChain, false); }
    // Overrides the Texture query, so a call through a Texture reference still reaches the engine
    // function of this type.
    bool get_isReadable() override;
    // Returns false when the engine reports failure and raises nothing itself; the constructors
    // turn that into an exception.
    static bool Internal_CreateImpl(Texture2DArray* mono, int32_t w, int32_t h, int32_t d, int32_t format, int32_t flags);
    ZERUZ_CLASS(Texture2DArray, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "Texture2DArray")
    {
        // Ctor is overloaded, so each cast picks one signature; a plain &Texture2DArray::Ctor
        // would be ambiguous.
        b.Ctor<static_cast<void (Texture2DArray::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&Texture2DArray::Ctor)>()
            .Ctor<static_cast<void (Texture2DArray::*)(int32_t, int32_t, int32_t, int32_t, bool, bool)>(&Texture2DArray::Ctor)>()
            .Ctor<static_cast<void (Texture2DArray::*)(int32_t, int32_t, int32_t, int32_t, bool)>(&Texture2DArray::Ctor)>()
            .Method<&Texture2DArray::get_isReadable>("get_isReadable");
    }
};

struct Texture3D : Texture
{
    // The format and flags go to the engine unconverted once ValidateFormat accepts the format.
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags);
    // Always the non-sRGB graphics format of the texture format.
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain);
    bool get_isReadable() override;
    static bool Internal_CreateImpl(Texture3D* mono, int32_t w, int32_t h, int32_t d, int32_t format, int32_t flags);
    ZERUZ_CLASS(Texture3D, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "Texture3D")
    {
        b.Ctor<static_cast<void (Texture3D::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&Texture3D::Ctor)>()
            .Ctor<static_cast<void (Texture3D::*)(int32_t, int32_t, int32_t, int32_t, bool)>(&Texture3D::Ctor)>()
            .Method<&Texture3D::get_isReadable>("get_isReadable");
    }
};

// One width serves for every face, so there is no height or depth parameter. As with the arrays,
// an int third argument selects the graphics-format constructor and a bool the texture-format one.
struct Cubemap : Texture
{
    void Ctor(int32_t width, int32_t graphicsFormat, int32_t flags);
    // Non-sRGB graphics format; flags are the mip chain alone.
    void Ctor(int32_t width, int32_t textureFormat, bool mipChain, System::IntPtr nativeTex);
    // Supplies a default IntPtr for callers that bring no native texture.
    void Ctor(int32_t width, int32_t textureFormat, bool mipChain) { Ctor(width, textureFormat, mipChain, System::IntPtr{}); }
    bool get_isReadable() override;
    static bool Internal_CreateImpl(Cubemap* mono, int32_t ext, int32_t format, int32_t flags, System::IntPtr nativeTex);
    ZERUZ_CLASS(Cubemap, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "Cubemap")
    {
        // The constructor taking an IntPtr is not registered; it is reached through the
        // three-argument form.
        b.Ctor<static_cast<void (Cubemap::*)(int32_t, int32_t, int32_t)>(&Cubemap::Ctor)>()
            .Ctor<static_cast<void (Cubemap::*)(int32_t, int32_t, bool)>(&Cubemap::Ctor)>()
            .Method<&Cubemap::get_isReadable>("get_isReadable");
    }
};

// Sized by the edge of a face and the number of whole cubemaps, so 4 cubemaps are passed as 4, not
// as 24 faces.
struct CubemapArray : Texture
{
    void Ctor(int32_t faceSize, int32_t cubemapCount, int32_t graphicsFormat, int32_t flags);
    // Flags are the mip chain alone.
    void Ctor(int32_t faceSize, int32_t cubemapCount, int32_t textureFormat, bool mipChain, bool linear);
    // Passes linear = false and so asks for an sRGB format, whereas the matching Cubemap
    // constructor asks for a non-sRGB one.
    void Ctor(int32_t faceSize, int32_t cubemapCount, int32_t textureFormat, bool mipChain) { Ctor(faceSize, cubemapCount, textureFormat, mipChain, false); }
    bool get_isReadable() override;
    static bool Internal_CreateImpl(CubemapArray* mono, int32_t ext, int32_t count, int32_t format, int32_t flags);
    ZERUZ_CLASS(CubemapArray, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "CubemapArray")
    {
        // Four integers mean graphics format and flags; three integers followed by bools mean
        // texture format and mip chain.
        b.Ctor<static_cast<void (CubemapArray::*)(int32_t, int32_t, int32_t, int32_t)>(&CubemapArray::Ctor)>()
            .Ctor<static_cast<void (CubemapArray::*)(int32_t, int32_t, int32_t, bool, bool)>(&CubemapArray::Ctor)>()
            .Ctor<static_cast<void (CubemapArray::*)(int32_t, int32_t, int32_t, bool)>(&CubemapArray::Ctor)>()
            .Method<&CubemapArray::get_isReadable>("get_isReadable");
    }
};
}  // namespace ZeruzEngine
