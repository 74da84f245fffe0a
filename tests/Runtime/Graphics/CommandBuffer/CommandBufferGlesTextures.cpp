/*
 * Hides the render texture class behind free functions, so tests can create, fill, blit, read back
 * and destroy textures from forward declarations alone. The id, format, size and pool-count
 * queries accept a null texture and answer 0 or -1, while the clear, read and blit helpers hand
 * their pointers straight on. A filter run wraps the caller's settings in chain entries that share
 * one static callback. Graphics settings and pooled temporaries outlive a single call, so tests
 * drop them through the helpers at the end.
 */
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferGlesTextures.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

RenderTexture* MakeCommandTestTexture(int width, int height)
{
    // Width and height are set before Create, which needs them to make the surfaces.
    RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
    t->AwakeFromLoad(4);
    t->SetWidth(width);
    t->SetHeight(height);
    t->Create();
    return t;
}

void DestroyCommandTestTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        DestroySingleObject(texture);
}

int32_t CommandTestTextureID(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

uint32_t CommandTestDeviceTextureID(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetTextureID(false) : 0u;
}

void ReadCommandTestPixel(GfxDeviceGLES& device, RenderTexture* texture, int x, int y, uint8_t out[4])
{
    GlesFunctionTable& gl = device.GetFunctionTable();
    // Pending device work is finished first, so the pixel includes the draws issued before this
    // call.
    device.FinishCommands();
    // glReadPixels reads whatever framebuffer is bound, hence the texture's own is bound here, and
    // it stays bound afterwards. GL counts y from the bottom row.
    BindGlFramebuffer(gl, 1, device.GetFramebufferCache()->GetColorFramebuffer(texture->GetColorSurface()));
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

void ClearCommandTestTexture(RenderTexture* texture, float r, float g, float b)
{
    // Clear works on the current target, so the texture is made active first and remains active on
    // return.
    RenderTexture::SetActive(texture);
    GetGfxDevice().Clear(1, GfxColor(r, g, b, 1.0f), 1.0f, 0);
}

void BlitCommandTestTextures(RenderTexture* source, RenderTexture* destination)
{
    BlitForScripting(source, destination);
}

void BlitCommandTestTexturesWith(RenderTexture* source, RenderTexture* destination, Material& material, int pass)
{
    BlitMaterialForScripting(source, destination, material, pass, true);
}

namespace
{
void CommandTestFilterCallback(void* target, RenderTexture* source, RenderTexture* destination)
{
    CommandTestFilter& f = *static_cast<CommandTestFilter*>(target);
    // The format is noted even when there is no material to blit with; a null destination is
    // recorded as -1.
    if (f.seenFormats != nullptr)
        f.seenFormats->push_back(destination != nullptr ? destination->GetColorFormat() : -1);
    if (f.material != nullptr)
        BlitMaterialForScripting(source, destination, *f.material, -1, true);
}
}  // namespace

void RunCommandTestFilters(RenderTexture* source, RenderTexture* destination, std::vector<CommandTestFilter>& filters)
{
    ImageFilters chain;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        ImageFilterEntry e;
        // The entry keeps a pointer into the caller's vector, so the vector must not be resized
        // until DoRender has returned.
        e.target = &filters[i];
        e.callback = &CommandTestFilterCallback;
        e.kind = filters[i].kind;
        e.transformsToLDR = filters[i].transformsToLDR;
        e.componentIndex = static_cast<int32_t>(i);
        chain.AddImageFilter(e);
    }
    ImageFilters::DoRender(source, destination, chain.GetFinalFilters());
}

int CommandTestTextureFormat(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetColorFormat() : -1;
}

int CommandTestTextureDescFormat(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetRenderTextureDesc().colorFormat : -1;
}

int CommandTestTextureWidth(RenderTexture* texture) { return texture != nullptr ? texture->GetWidth() : -1; }

int CommandTestTextureHeight(RenderTexture* texture) { return texture != nullptr ? texture->GetHeight() : -1; }

size_t CountFreeCommandTestTemporaries(RenderTexture* like)
{
    return like != nullptr ? GetRenderBufferManager().GetTextures().CountFree(like->GetRenderTextureDesc()) : 0;
}

void SetCommandTestTierHDR(bool on)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (!on)
    {
        // Switching off twice is harmless, because the second call finds no settings. The manager
        // slot is emptied before the object is destroyed, so the context never holds a dangling
        // pointer.
        if (settings != nullptr)
        {
            SetManagerPtrInContext(kGraphicsSettings, nullptr);
            DestroySingleObject(settings);
        }
        return;
    }
    // Settings that already exist are reused, and only the active tier's switch is changed.
    if (settings == nullptr)
    {
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kGraphicsSettings, settings);
    }
    settings->GetTierSettings(GetCameraActiveTier()).useHDR = true;
}

void ForgetCommandTestBlitMaterials()
{
    ImageFilters::ForgetBlitMaterials();
}

void ForgetCommandTestTemporaries()
{
    GetRenderBufferManager().GetTextures().Cleanup();
}
