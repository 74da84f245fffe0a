// The render-texture calls about targets: creation from a managed
// constructor, activation and the colour and depth buffers.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// The managed RenderBuffer: the owning texture's instance id and the surface.
struct ScriptingRenderBufferRecord
{
    int32_t renderTextureInstanceID;
    RenderSurfaceBase* buffer;
};

// Common body of the two buffer getters; surface picks colour or depth. The record is cleared
// before the texture is tested, so an unresolved self leaves id 0 and a null buffer instead of old
// contents.
template<class Surface>
void RenderTextureBufferOf(ScriptingObjectPtr self, ScriptingRenderBufferRecord* out, Surface surface)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        RenderTexture* t = BindingSelf<RenderTexture>(self, exception);
        if (out == nullptr)
            return;
        *out = ScriptingRenderBufferRecord{0, nullptr};
        if (t == nullptr)
            return;
        // Asking for a buffer can thus create the surfaces. This has to come before surface(*t),
        // which reads them from the texture.
        if (!t->IsCreated())
            t->Create();
        *out = ScriptingRenderBufferRecord{t->GetInstanceID(), surface(*t)};
    });
}
} // namespace

// Builds the native texture for a managed object under construction. The order matters: the
// instance ID is assigned first, the script flag is added to the descriptor's existing flags, and
// the wrapper is linked before AwakeFromLoad, so the object is already connected when it wakes.
void RenderTexture_Internal_Create(ScriptingObjectPtr self)
{
    RenderTexture* t = static_cast<RenderTexture*>(ProduceObjectOfClass<RenderTexture>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(t);
    t->SetFlags(t->GetRenderTextureDesc().flags | kRTFlagCreatedFromScript);
    t->Reset();
    // A null self skips the link, yet the texture is still woken.
    if (self != nullptr)
        ConnectScriptingWrapperToObject(t, self);
    t->AwakeFromLoad(4);
}

void RenderTexture_SetActive(ScriptingObjectPtr rt)
{
    RenderTexture::SetActive(BindingOptionalObject<RenderTexture>(rt), 0, -1, 0);
}

void RenderTexture_GetColorBuffer_Injected(ScriptingObjectPtr self, ScriptingRenderBufferRecord* out)
{
    RenderTextureBufferOf(self, out, [](RenderTexture& t) { return t.GetColorSurface(); });
}

void RenderTexture_GetDepthBuffer_Injected(ScriptingObjectPtr self, ScriptingRenderBufferRecord* out)
{
    RenderTextureBufferOf(self, out, [](RenderTexture& t) { return t.GetDepthSurface(); });
}

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::Internal_Create", RenderTexture_Internal_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::SetActive", RenderTexture_SetActive)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::GetColorBuffer_Injected", RenderTexture_GetColorBuffer_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::GetDepthBuffer_Injected", RenderTexture_GetDepthBuffer_Injected)
