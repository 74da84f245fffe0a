/*
 * Creates the native textures behind texture arrays, volume textures, cubemaps and cubemap arrays.
 * Each type has one constructor path that takes a graphics format with ready-made flags, and one
 * that takes a texture format, which is first turned into a graphics format and a flag value. Both
 * paths run in the same order: ValidateFormat, then any conversion, then Internal_CreateImpl. A
 * rejected format ends the constructor quietly with no creation call, while a creation call that
 * answers false raises a ZeruzException. The readable queries go straight to the engine, and
 * nothing is cached here.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/LayeredTextures.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GraphicsFormatUtility.h"

namespace ZeruzEngine
{
namespace
{
// Objects cross as void* and yes-or-no answers come back as int32_t, which is why the callers
// below compare with 0.
typedef int32_t LayeredReadableFn(void*);
// Shared by Texture2DArray and Texture3D, whose creation calls take the same arguments: object,
// width, height, depth, format, flags. Only the signature text tells the two apart.
typedef int32_t LayeredCreate3Fn(void*, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef int32_t CubemapCreateFn(void*, int32_t, int32_t, int32_t, void*);
typedef int32_t CubemapArrayCreateFn(void*, int32_t, int32_t, int32_t, int32_t);

using Experimental::Rendering::GraphicsFormatUtility;
// Usage value handed to the two-argument ValidateFormat by the constructors that take a graphics
// format.
constexpr int32_t kLayeredUsageSample = 0;

// Builds the creation flags for the texture-format constructors. With a mip chain the result is 1
// and without one it is 0, since IsCrunchFormat answers false for every format.
int32_t LayeredFlags(int32_t textureFormat, bool mipChain, bool crunchTested)
{
    int32_t flags = mipChain ? 1 : 0;
    // The flag is tested first, so Cubemap and CubemapArray, which pass false, skip the format
    // query altogether.
    if (crunchTested && GraphicsFormatUtility::IsCrunchFormat(textureFormat))
        flags |= 64;
    return flags;
}

// Shared failure exit of the constructors. It does not return, so no code after a call to it runs.
[[noreturn]] void RaiseLayeredCreationFailed()
{
    rt::RaiseObject(rt::New<ZeruzException>(Api::Str("Failed to create texture because of invalid parameters.")));
}
}  // namespace

// ---- Texture2DArray ---------------------------------------------------------

void Texture2DArray::Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
{
    // The two-argument ValidateFormat belongs to graphics formats and the one-argument form to
    // texture formats. Both kinds are int32_t, so the compiler will not notice if they are mixed
    // up.
    if (!ValidateFormat(graphicsFormat, kLayeredUsageSample))
        return;
    if (!Internal_CreateImpl(this, width, height, depth, graphicsFormat, flags))
        RaiseLayeredCreationFailed();
}

void Texture2DArray::Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain, bool linear)
{
    if (!ValidateFormat(textureFormat))
        return;
    // The engine asks whether the format is sRGB while callers say whether it is linear, hence the
    // negation: linear = false requests the sRGB variant.
    const int32_t graphicsFormat = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, !linear);
    // The flags are worked out from the original texture format, not from the converted graphics
    // format.
    if (!Internal_CreateImpl(this, width, height, depth, graphicsFormat, LayeredFlags(textureFormat, mipChain, true)))
        RaiseLayeredCreationFailed();
}

bool Texture2DArray::get_isReadable()
{
    return ZERUZ_INTERNAL_CALL(LayeredReadableFn, "ZeruzEngine.Texture2DArray::get_isReadable()")(this) != 0;
}

// Static, so the object being built is passed explicitly as the first argument; the constructors
// pass this.
bool Texture2DArray::Internal_CreateImpl(Texture2DArray* mono, int32_t w, int32_t h, int32_t d, int32_t format, int32_t flags)
{
    return ZERUZ_INTERNAL_CALL(LayeredCreate3Fn,
                               "ZeruzEngine.Texture2DArray::Internal_CreateImpl(ZeruzEngine.Texture2DArray,System.Int32,System.Int32,System.Int32,"
                               "ZeruzEngine.Experimental.Rendering.GraphicsFormat,ZeruzEngine.Experimental.Rendering.TextureCreationFlags)")(
               mono, w, h, d, format, flags) != 0;
}

// ---- Texture3D --------------------------------------------------------------

void Texture3D::Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kLayeredUsageSample))
        return;
    if (!Internal_CreateImpl(this, width, height, depth, graphicsFormat, flags))
        RaiseLayeredCreationFailed();
}

void Texture3D::Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain)
{
    if (!ValidateFormat(textureFormat))
        return;
    // There is no linear parameter to consult, so false is fixed here.
    const int32_t graphicsFormat = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, false);
    if (!Internal_CreateImpl(this, width, height, depth, graphicsFormat, LayeredFlags(textureFormat, mipChain, true)))
        RaiseLayeredCreationFailed();
}

bool Texture3D::get_isReadable()
{
    return ZERUZ_INTERNAL_CALL(LayeredReadableFn, "ZeruzEngine.Texture3D::get_isReadable()")(this) != 0;
}

bool Texture3D::Internal_CreateImpl(Texture3D* mono, int32_t w, int32_t h, int32_t d, int32_t format, int32_t flags)
{
    return ZERUZ_INTERNAL_CALL(LayeredCreate3Fn,
                               "ZeruzEngine.Texture3D::Internal_CreateImpl(ZeruzEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
                               "ZeruzEngine.Experimental.Rendering.GraphicsFormat,ZeruzEngine.Experimental.Rendering.TextureCreationFlags)")(
               mono, w, h, d, format, flags) != 0;
}

// ---- Cubemap ----------------------------------------------------------------

void Cubemap::Ctor(int32_t width, int32_t graphicsFormat, int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kLayeredUsageSample))
        return;
    // This form has no native texture to offer, so it passes a default IntPtr in the last place.
    if (!Internal_CreateImpl(this, width, graphicsFormat, flags, System::IntPtr{}))
        RaiseLayeredCreationFailed();
}

void Cubemap::Ctor(int32_t width, int32_t textureFormat, bool mipChain, System::IntPtr nativeTex)
{
    if (!ValidateFormat(textureFormat))
        return;
    const int32_t graphicsFormat = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, false);
    // The false leaves the crunch query out, so the flags depend on mipChain alone. nativeTex is
    // passed through without a test.
    if (!Internal_CreateImpl(this, width, graphicsFormat, LayeredFlags(textureFormat, mipChain, false), nativeTex))
        RaiseLayeredCreationFailed();
}

bool Cubemap::get_isReadable()
{
    return ZERUZ_INTERNAL_CALL(LayeredReadableFn, "ZeruzEngine.Cubemap::get_isReadable()")(this) != 0;
}

bool Cubemap::Internal_CreateImpl(Cubemap* mono, int32_t ext, int32_t format, int32_t flags, System::IntPtr nativeTex)
{
    // The pointer is taken out of the IntPtr wrapper because the function type expects a bare
    // void*.
    return ZERUZ_INTERNAL_CALL(CubemapCreateFn,
                               "ZeruzEngine.Cubemap::Internal_CreateImpl(ZeruzEngine.Cubemap,System.Int32,ZeruzEngine.Experimental.Rendering."
                               "GraphicsFormat,ZeruzEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)")(mono, ext, format, flags,
                                                                                                                         nativeTex.m_value) != 0;
}

// ---- CubemapArray -----------------------------------------------------------

void CubemapArray::Ctor(int32_t faceSize, int32_t cubemapCount, int32_t graphicsFormat, int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kLayeredUsageSample))
        return;
    if (!Internal_CreateImpl(this, faceSize, cubemapCount, graphicsFormat, flags))
        RaiseLayeredCreationFailed();
}

void CubemapArray::Ctor(int32_t faceSize, int32_t cubemapCount, int32_t textureFormat, bool mipChain, bool linear)
{
    if (!ValidateFormat(textureFormat))
        return;
    // Unlike Cubemap, the caller chooses here: linear = true gives isSRGB = false, and the other
    // way round.
    const int32_t graphicsFormat = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, !linear);
    if (!Internal_CreateImpl(this, faceSize, cubemapCount, graphicsFormat, LayeredFlags(textureFormat, mipChain, false)))
        RaiseLayeredCreationFailed();
}

bool CubemapArray::get_isReadable()
{
    return ZERUZ_INTERNAL_CALL(LayeredReadableFn, "ZeruzEngine.CubemapArray::get_isReadable()")(this) != 0;
}

bool CubemapArray::Internal_CreateImpl(CubemapArray* mono, int32_t ext, int32_t count, int32_t format, int32_t flags)
{
    // The count follows the face size, and both are int32_t, so swapping them would still compile.
    return ZERUZ_INTERNAL_CALL(CubemapArrayCreateFn,
                               "ZeruzEngine.CubemapArray::Internal_CreateImpl(ZeruzEngine.CubemapArray,System.Int32,System.Int32,ZeruzEngine."
                               "Experimental.Rendering.GraphicsFormat,ZeruzEngine.Experimental.Rendering.TextureCreationFlags)")(mono, ext, count,
                                                                                                                                 format, flags) != 0;
}
}  // namespace ZeruzEngine

// One registration per type; a further texture type here would need its own line.
ZERUZ_REGISTER(ZeruzEngine::Texture2DArray)
ZERUZ_REGISTER(ZeruzEngine::Texture3D)
ZERUZ_REGISTER(ZeruzEngine::Cubemap)
ZERUZ_REGISTER(ZeruzEngine::CubemapArray)
