// The render-texture side of the grab-pass tests, apart from the shader
// headers (their texture kinds clash with the texture classes').
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

#include <string>

namespace grabtest
{
// Reaches render textures and the render buffer manager's texture pool through free functions, so
// a caller needs no more than a RenderTexture pointer. A texture comes by one of two routes, each
// with its own way back: MakeActiveTarget pairs with Destroy, and TakeTemporary pairs with
// GiveBack, which returns the texture to the pool.
int Width(const RenderTexture* t) { return t->GetWidth(); }
int Height(const RenderTexture* t) { return t->GetHeight(); }
std::string Name(const RenderTexture* t) { return t->GetName(); }
int32_t TextureID(const RenderTexture* t) { return static_cast<int32_t>(t->GetTextureID(false)); }
// Free pool textures of the texture's own description.
size_t FreeLikeIt(const RenderTexture* t) { return GetRenderBufferManager().GetTextures().CountFree(t->GetRenderTextureDesc()); }
uint64_t GrabCount() { return GetRenderTextureGrabCount(); }

RenderTexture* MakeActiveTarget(int width, int height)
{
    RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
    t->AwakeFromLoad(4);
    // The size has to be in place before Create, which builds the surface from it.
    t->SetWidth(width);
    t->SetHeight(height);
    t->Create();
    RenderTexture::SetActive(t);
    return t;
}
void Destroy(RenderTexture* t)
{
    // Clears the active texture first, so the destroyed one is not left as the render target.
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(t);
}
RenderTexture* TakeTemporary(int width, int height, bool memoryless)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depthBufferFormat = 0;
    desc.memoryless = memoryless ? 1u : 0u;
    RenderTexture* t = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    // A null from the pool is passed on uncreated; the caller has to check for it.
    if (t != nullptr)
        t->Create();
    return t;
}
void GiveBack(RenderTexture* t) { GetRenderBufferManager().GetTextures().ReleaseTempBuffer(t); }
void MakeActive(RenderTexture* t) { RenderTexture::SetActive(t); }
void GrabPixels(RenderTexture* t, int x, int y, int width, int height) { t->GrabPixels(x, y, width, height); }
} // namespace grabtest
