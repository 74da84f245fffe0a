// Script calls of the cube map, volume and array textures: their creation
// from managed constructors and their readability.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// A made texture is linked to its managed wrapper and woken; a failed one
// was already destroyed.
int32_t LinkCreatedTextureToWrapper(Texture* texture, ScriptingObjectPtr self)
{
    if (texture == nullptr)
        return 0;
    if (self != nullptr)
        ConnectScriptingWrapperToObject(texture, self);
    texture->AwakeFromLoad(4);
    return 1;
}
} // namespace

int32_t Cubemap_Internal_CreateImpl(ScriptingObjectPtr self, int32_t size, int32_t graphicsFormat, int32_t creationFlags, void* nativeTexture)
{
    return LinkCreatedTextureToWrapper(CreateCubemapForScripting(size, GraphicsFormat(graphicsFormat), uint32_t(creationFlags), nativeTexture),
                                       self);
}

int32_t Texture3D_Internal_CreateImpl(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                      int32_t mipmap)
{
    return LinkCreatedTextureToWrapper(CreateTexture3DForScripting(width, height, depth, GraphicsFormat(graphicsFormat), uint32_t(mipmap)), self);
}

int32_t Texture2DArray_Internal_CreateImpl(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                           int32_t mipmap)
{
    return LinkCreatedTextureToWrapper(CreateTexture2DArrayForScripting(width, height, depth, GraphicsFormat(graphicsFormat), uint32_t(mipmap)),
                                       self);
}

int32_t CubemapArray_Internal_CreateImpl(ScriptingObjectPtr self, int32_t faceSize, int32_t cubeCount, int32_t graphicsFormat, int32_t mipmap)
{
    return LinkCreatedTextureToWrapper(CreateCubemapArrayForScripting(faceSize, cubeCount, GraphicsFormat(graphicsFormat), uint32_t(mipmap)), self);
}

template<class T>
int32_t LayeredTextureIsReadable(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        T* t = BindingSelf<T>(self, exception);
        return t != nullptr ? BindingBoolResult(t->IsReadable()) : 0;
    });
}

int32_t Cubemap_get_isReadable(ScriptingObjectPtr self) { return LayeredTextureIsReadable<Cubemap>(self); }
int32_t Texture3D_get_isReadable(ScriptingObjectPtr self) { return LayeredTextureIsReadable<Texture3D>(self); }
int32_t Texture2DArray_get_isReadable(ScriptingObjectPtr self) { return LayeredTextureIsReadable<Texture2DArray>(self); }
int32_t CubemapArray_get_isReadable(ScriptingObjectPtr self) { return LayeredTextureIsReadable<CubemapArray>(self); }

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Cubemap::Internal_CreateImpl", Cubemap_Internal_CreateImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Cubemap::get_isReadable", Cubemap_get_isReadable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture3D::Internal_CreateImpl", Texture3D_Internal_CreateImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture3D::get_isReadable", Texture3D_get_isReadable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2DArray::Internal_CreateImpl", Texture2DArray_Internal_CreateImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2DArray::get_isReadable", Texture2DArray_get_isReadable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CubemapArray::Internal_CreateImpl", CubemapArray_Internal_CreateImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CubemapArray::get_isReadable", CubemapArray_get_isReadable)
