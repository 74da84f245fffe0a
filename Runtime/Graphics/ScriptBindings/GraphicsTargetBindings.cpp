// The Graphics calls about the active render target: setting one colour
// buffer with its depth buffer (validated first), the back buffer, and the
// active buffers as scripts see them.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The managed RenderBuffer: the owning texture's instance id and the surface.
struct GraphicsRenderBufferRecord
{
    int32_t renderTextureInstanceID;
    RenderSurfaceBase* buffer;
};

bool GraphicsTargetIsMemoryless(const RenderSurfaceBase* s) { return (s->flags & kSurfaceCreateMemoryless) != 0; }

// The refusal of a colour and depth pair, or null when they can be set.
const char* GraphicsTargetValidate(const GraphicsRenderBufferRecord* colors, int count, const GraphicsRenderBufferRecord* depth)
{
    if (colors == nullptr || count <= 0)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    if (depth == nullptr || depth->buffer == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    for (int i = 0; i < count && i < kMaxColorRenderTargets; ++i)
    {
        const RenderSurfaceBase* c = colors[i].buffer;
        if (c == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        if (colors[0].buffer != nullptr && c->backBuffer != colors[0].buffer->backBuffer)
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen RenderBuffers.";
        if (c->backBuffer != depth->buffer->backBuffer)
            return c->backBuffer != 0 ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"
                                      : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture";
    }
    return nullptr;
}

void GraphicsTargetSet(const GraphicsRenderBufferRecord* colors, int count, const GraphicsRenderBufferRecord* depth, int mip, int face,
                       int depthSlice, ScriptingExceptionPtr* exception)
{
    if (const char* refusal = GraphicsTargetValidate(colors, count, depth))
    {
        *exception = CreateArgumentException("%s", refusal);
        return;
    }
    count = count < 0 ? 0 : count > kMaxColorRenderTargets ? kMaxColorRenderTargets : count;
    // A refusal leaves every buffer's stored actions as they were.
    RenderSurfaceBase* d = depth->buffer;
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* c = colors[i].buffer;
        if (GraphicsTargetIsMemoryless(c) && (c->loadAction == 0 || c->storeAction == 0))
        {
            *exception = CreateArgumentException("Memoryless color RenderBuffer with index %d can't be used with load/store action.", i);
            return;
        }
    }
    if (GraphicsTargetIsMemoryless(d) && (d->loadAction == 0 || d->storeAction == 0))
    {
        *exception = CreateArgumentException("Memoryless depth RenderBuffer can't be used with load/store action.");
        return;
    }
    RenderTargetSetup setup;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* c = colors[i].buffer;
        setup.color[i] = c;
        setup.colorLoadAction[i] = c->loadAction;
        setup.colorStoreAction[i] = c->storeAction;
        c->loadAction = 0;
        c->storeAction = 0;
    }
    setup.depth = d;
    setup.depthLoadAction = d->loadAction;
    setup.depthStoreAction = d->storeAction;
    d->loadAction = 0;
    d->storeAction = 0;
    setup.mipLevel = mip;
    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    RenderTexture* texture = dynamic_cast<RenderTexture*>(Object::IDToPointer(colors[0].renderTextureInstanceID));
    ApplyRenderTargetSetup(setup, texture, 0);
}

int32_t GraphicsTargetActiveID()
{
    RenderTexture* active = RenderTexture::GetActive();
    return active != nullptr ? active->GetInstanceID() : 0;
}
} // namespace

void Graphics_Internal_SetRTSimple_Injected(const GraphicsRenderBufferRecord* color, const GraphicsRenderBufferRecord* depth, int32_t mip,
                                            int32_t face, int32_t depthSlice)
{
    BindingCall([&](ScriptingExceptionPtr* exception) { GraphicsTargetSet(color, color != nullptr ? 1 : 0, depth, mip, face, depthSlice, exception); });
}

void Graphics_Internal_SetNullRT() { RenderTexture::SetActive(nullptr, 0, -1, 0); }

void Graphics_GetActiveColorBuffer_Injected(GraphicsRenderBufferRecord* out)
{
    if (out != nullptr)
        *out = GraphicsRenderBufferRecord{GraphicsTargetActiveID(), GetGfxDevice().GetActiveRenderColorSurface(0)};
}

void Graphics_GetActiveDepthBuffer_Injected(GraphicsRenderBufferRecord* out)
{
    if (out != nullptr)
        *out = GraphicsRenderBufferRecord{GraphicsTargetActiveID(), GetGfxDevice().GetActiveRenderDepthSurface()};
}

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount() { return 1023; }

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Internal_SetRTSimple_Injected", Graphics_Internal_SetRTSimple_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Internal_SetNullRT", Graphics_Internal_SetNullRT)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::GetActiveColorBuffer_Injected", Graphics_GetActiveColorBuffer_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::GetActiveDepthBuffer_Injected", Graphics_GetActiveDepthBuffer_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount", Graphics_Internal_GetMaxDrawMeshInstanceCount)
