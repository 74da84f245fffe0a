// One face or slice of one mip level copied between two textures of equal
// size, through a pair of framebuffers and a blit.
#include <algorithm>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"

namespace
{
// Cube maps are attached one face at a time. GL numbers the face targets consecutively, so element
// 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, the +Y face. A 2D texture ignores the element.
uint32_t GlesElementTarget(const GlesTextureRecord& t, int element)
{
    return t.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(element) : t.target;
}
} // namespace

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                       int destinationMip)
{
    GlesTextureRecord* s = GetResource(source);
    GlesTextureRecord* d = GetResource(destination);
    // Unknown ids, records without a GL name, negative indices and targets other than 2D or cube
    // end the call silently.
    if (s == nullptr || d == nullptr || s->name == 0 || d->name == 0 || sourceElement < 0 || destinationElement < 0 || sourceMip < 0 ||
        destinationMip < 0 || (s->target != GL_TEXTURE_2D && s->target != GL_TEXTURE_CUBE_MAP) ||
        (d->target != GL_TEXTURE_2D && d->target != GL_TEXTURE_CUBE_MAP))
        return;
    // Sizes halve per mip and stop at 1. The two levels must match: level 1 of a 256x256 texture
    // fits level 0 of a 128x128 one.
    const int width = std::max(1, int(s->width) >> sourceMip), height = std::max(1, int(s->height) >> sourceMip);
    if (width != std::max(1, int(d->width) >> destinationMip) || height != std::max(1, int(d->height) >> destinationMip))
        return;
    // Runs before the bindings are read, so a binding it changes is still the one saved and put
    // back.
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->CommitPending(false);
    GlesFunctionTable& gl = GetFunctionTable();
    // Index 1 is the read binding and 0 the draw binding.
    const GlesNamePair previousRead = GetBoundGlFramebuffer(gl, 1);
    const GlesNamePair previousDraw = GetBoundGlFramebuffer(gl, 0);
    uint32_t framebuffers[2] = {0, 0};
    gl.glGenFramebuffers(2, framebuffers);
    GlesNamePair read, draw;
    read.name = framebuffers[0];
    read.context = previousRead.context;
    draw.name = framebuffers[1];
    draw.context = previousDraw.context;
    BindGlFramebuffer(gl, 1, read);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GlesElementTarget(*s, sourceElement), s->name, sourceMip);
    BindGlFramebuffer(gl, 0, draw);
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GlesElementTarget(*d, destinationElement), d->name, destinationMip);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Restored before the deletion, because deleting a bound framebuffer resets its binding to 0.
    BindGlFramebuffer(gl, 1, previousRead);
    BindGlFramebuffer(gl, 0, previousDraw);
    gl.glDeleteFramebuffers(2, framebuffers);
}
