// Render-surface storage on GLES: texture records by id, the GL texture or
// renderbuffers of a surface, storage shared between aliasing surfaces, the
// display's own GL objects wrapped as surfaces, and copies of the current
// framebuffer into a texture.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"

#include <cstdint>

class GlesFramebufferCache;

// Null for an unknown id; ids past the table log the range error.
GlesTextureRecord* GetResource(TextureID id);
GlesTextureRecord* GetOrCreateSurfaceTexture(GlesFunctionTable& gl, RenderSurfaceGLES* surface);
// Registers under the surface's id a copy of the existing id's record.
void AliasSurfaceTexture(TextureID existing, TextureID surfaceId);
uint32_t GlesSurfaceTextureTarget(const GlesFunctionTable& gl, const RenderSurfaceBase* surface);

void CreateSurfaceColorStorage(GlesDeviceLink& link, RenderSurfaceGLES* surface, int format);
void CreateSurfaceDepthStorage(GlesDeviceLink& link, RenderSurfaceGLES* surface, int format);
// One more surface shares the storage; a non-zero id is the texture it
// aliases.
void RetainSurfaceStorage(RenderSurfaceGLES* surface, TextureID aliased);
void ReleaseSurfaceStorage(GlesFramebufferCache& cache, RenderSurfaceGLES* surface);
// The body of the device's texture deletion.
void DeleteGlesTexture(GlesFunctionTable& gl, GlesDeviceTextureState& textures, TextureID id);

struct GlesDisplaySurfaceDesc
{
    int width = 0, height = 0;
    int scaledWidth = 0, scaledHeight = 0;
    int slices = 1;
    int samples = 1;
    bool backBuffer = true;
};
TextureID WrapDisplayTexture(RenderSurfaceGLES* surface, uint32_t glName);
RenderSurfaceGLES* WrapDisplaySurface(GlesDeviceLink& link, RenderSurfaceGLES* surface, bool color, int dimension,
                                      TextureID texture, uint32_t colorRenderbuffer, uint32_t glInternalFormat,
                                      uint32_t flags, const GlesDisplaySurfaceDesc& size);

// The graphics format a surface's pixels have (the back buffer's comes from
// the capabilities by its sRGB flag).
int GlesSurfaceFormat(const GraphicsCaps& caps, const RenderSurfaceGLES* surface);
bool NeedsResolve(GlesFramebufferCache& cache, const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination);
// A single-sampled copy of the source resolved from the current read
// framebuffer and bound for reading; null when no resolve is needed.
RenderSurfaceGLES* MakeResolvedCopy(GlesFramebufferCache& cache, const RenderSurfaceGLES* source,
                                    const RenderSurfaceGLES* destination);
void ReleaseResolvedCopy(GlesFramebufferCache& cache, RenderSurfaceGLES* copy, const GlesNamePair& previousDraw);
void ResolveDepthBlit(GlesFramebufferCache& cache, RenderSurfaceGLES* depthTexture);
// Copies a rectangle of the current draw framebuffer into the destination's
// texture.
void GrabFramebuffer(GlesFramebufferCache& cache, RenderSurfaceGLES* destination, int x, int y, int width,
                     int height);
