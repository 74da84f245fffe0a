// The 2D texture's creation from its managed constructor.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

int32_t Texture2D_Internal_CreateImpl(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t graphicsFormat, int32_t creationFlags,
                                      void* nativeTexture)
{
    // A failed texture was already destroyed and is never linked.
    Texture2D* texture = CreateTexture2DForScripting(width, height, GraphicsFormat(graphicsFormat), uint32_t(creationFlags), nativeTexture);
    if (texture == nullptr)
        return 0;
    if (self != nullptr)
        ConnectScriptingWrapperToObject(texture, self);
    texture->AwakeFromLoad(4);
    return 1;
}

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::Internal_CreateImpl", Texture2D_Internal_CreateImpl)
