// The script side of command buffers, camera events, blits and the render
// context's cameras.  A managed command buffer (and a render context)
// keeps its native record in its first field.
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// Script calls on command buffers, cameras, blits and the render context land here, where managed
// arguments are turned into native pointers and passed on to engine code. Most functions do this
// inside BindingCall, whose lambda receives an exception slot for the lookups, and they forward
// the call only if the objects they need came back non-null. Buffer creation and the two context
// queries need no such slot and run directly. A buffer's life starts in InitBuffer with one
// reference, which ReleaseBuffer gives up. The registrations at the end bind each function to its
// script method name.
struct ManagedColor
{
    float r, g, b, a;
};
// The render context as scripts hold it: a struct around the native pointer.
struct ManagedRenderContext
{
    // Untyped, and cast back without a check, so it must hold exactly a ScriptableRenderContext
    // pointer or null. In the render manager's frame that context is a local of
    // RenderFrameThroughPipeline, so this pointer must not be used once the loop call has
    // returned.
    void* m_Ptr;
};

void* CommandBuffer_InitBuffer(ScriptingObjectPtr)
{
    // The new pointer is returned to the script caller rather than stored in the object here. It
    // carries the count of 1 that Create sets, so one ReleaseBuffer call balances it.
    return RenderingCommandBuffer::Create();
}

void CommandBuffer_ReleaseBuffer(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // This gives up one reference and does not always destroy the buffer. If a render context
        // has retained it, the count goes from 2 to 1 here and reaches 0 in the context's
        // destructor.
        if (RenderingCommandBuffer* buffer = BindingSelfRecord<RenderingCommandBuffer>(self, exception))
            buffer->Release();
    });
}

void CommandBuffer_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        ScriptingStringArgument text(name);
        if (RenderingCommandBuffer* buffer = BindingSelfRecord<RenderingCommandBuffer>(self, exception))
            buffer->SetName(text.ToCoreString().c_str());
    });
}

void CommandBuffer_ClearRenderTarget_Injected(ScriptingObjectPtr self, int32_t clearDepth, int32_t clearColor, const ManagedColor* color,
                                              float depth)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (RenderingCommandBuffer* buffer = BindingSelfRecord<RenderingCommandBuffer>(self, exception))
        {
            // The script struct is unpacked in r, g, b, a order because recording takes a plain
            // array of four floats.
            const float rgba[4] = {color->r, color->g, color->b, color->a};
            // Flags arrive as integers, and any non-zero value counts as true. Clearing both depth
            // and colour records 6 | 1 = 7, while depth alone records 6, which includes the
            // stencil.
            buffer->AddClearRenderTarget(clearDepth != 0, clearColor != 0, rgba, depth);
        }
    });
}

void Camera_AddCommandBufferImpl(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        RenderingCommandBuffer* native = BindingRequiredRecord<RenderingCommandBuffer>(buffer, "buffer", exception);
        // Both lookups have already run by now, so either may have failed; neither pointer is used
        // until both are known to be non-null. The camera is passed on by instance ID, not by
        // pointer.
        if (camera != nullptr && native != nullptr)
            AddCameraCommandBuffer(camera->GetInstanceID(), event, native);
    });
}

void Camera_RemoveCommandBufferImpl(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        RenderingCommandBuffer* native = BindingRequiredRecord<RenderingCommandBuffer>(buffer, "buffer", exception);
        // Removal names its target by the same three values as adding: camera ID, event and native
        // buffer pointer.
        if (camera != nullptr && native != nullptr)
            RemoveCameraCommandBuffer(camera->GetInstanceID(), event, native);
    });
}

void Graphics_Blit2(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    // The exception slot is left unnamed because both textures are optional, so a missing one is
    // not reported as an error here.
    BindingCall([&](ScriptingExceptionPtr*) {
        BlitForScripting(BindingOptionalObject<Texture>(source), BindingOptionalObject<RenderTexture>(destination));
    });
}

void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination, ScriptingObjectPtr material, int32_t pass,
                                    int32_t setRenderTarget)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Material* native = BindingRequiredObject<Material>(material, "mat", exception);
        // The material is passed by reference, so it has to be non-null before it is dereferenced.
        // Source and destination stay optional and are looked up only after this test.
        if (native != nullptr)
            BlitMaterialForScripting(BindingOptionalObject<Texture>(source), BindingOptionalObject<RenderTexture>(destination), *native, pass,
                                     setRenderTarget != 0);
    });
}

int32_t ScriptableRenderContext_GetNumberOfCameras_Internal_Injected(const ManagedRenderContext* self)
{
    const ScriptableRenderContext* context = static_cast<const ScriptableRenderContext*>(self->m_Ptr);
    // Zero can mean a null context, a context outside its RenderCameras call, or an empty camera
    // list.
    return context != nullptr ? context->GetNumberOfCameras() : 0;
}

ScriptingObjectPtr ScriptableRenderContext_GetCamera_Internal_Injected(const ManagedRenderContext* self, int32_t index)
{
    const ScriptableRenderContext* context = static_cast<const ScriptableRenderContext*>(self->m_Ptr);
    // Null also comes back for an index out of range or for a camera destroyed during the loop, so
    // scripts must expect it even for indices below the reported count.
    Camera* camera = context != nullptr ? context->GetCamera(index) : nullptr;
    return BindingObjectResult(camera);
}
}  // namespace

// The string is what ties a function to its script method, so it must change together with the
// script declaration. Signatures must agree too: booleans travel as int32_t, and the _Injected
// functions take their structs by pointer.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rendering.CommandBuffer::InitBuffer", CommandBuffer_InitBuffer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rendering.CommandBuffer::ReleaseBuffer", CommandBuffer_ReleaseBuffer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rendering.CommandBuffer::set_name", CommandBuffer_set_name)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Rendering.CommandBuffer::ClearRenderTarget_Injected", CommandBuffer_ClearRenderTarget_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::AddCommandBufferImpl", Camera_AddCommandBufferImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::RemoveCommandBufferImpl", Camera_RemoveCommandBufferImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Blit2", Graphics_Blit2)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Internal_BlitMaterial", Graphics_Internal_BlitMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.ScriptableRenderContext::GetNumberOfCameras_Internal_Injected",
                             ScriptableRenderContext_GetNumberOfCameras_Internal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.ScriptableRenderContext::GetCamera_Internal_Injected",
                             ScriptableRenderContext_GetCamera_Internal_Injected)
