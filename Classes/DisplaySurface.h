// The rendering surface record of one display, shared by the shell and the
// engine, the request it is rebuilt from, and the engine's wrappers of the
// platform's colour and depth buffers.
#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;  // 0 and 1: no multisampling
    int32_t renderWidth = 0;  // 0 or less: the system width
    int32_t renderHeight = 0; // 0 or less: the system height
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t framebufferOnly = 0;
    int32_t memorylessDepth = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useVideoTextureCache = 0;
};

struct ZeruzDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    int32_t sampleCount = 0;
    int32_t useVideoTextureCache = 0;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t allowScreenshot = 0;
    int32_t memorylessDepth = 0;
    int32_t api = 0;
    virtual ~ZeruzDisplaySurfaceBase() = default;
};

// The engine's record of a GL render surface: a colour or depth buffer over
// a GL texture or renderbuffer name, or a depth placeholder without storage.
// The GLES back end's own surface type replaces it; until then the shell
// makes these itself.
struct GLESRenderSurface : RenderSurfaceBase
{
    bool colour = true;
    bool placeholder = false;
    unsigned textureName = 0;       // colour over a texture
    unsigned renderbufferName = 0;  // colour or depth over a renderbuffer
    unsigned format = 0;            // GL format
    int samples = 1;
    uint32_t resourceId = 0;        // its texture's entry in the resource table, 0 for none
};

// RenderSurfaceBase::flags.
constexpr unsigned kSurfaceFlagNoStorage = 0x40;
constexpr unsigned kSurfaceFlagMemoryless = 0x2000;

// A GL texture as the resource table holds it.
struct GLESTextureEntry
{
    unsigned target = 0;
    unsigned name = 0;
};

// Engine surface size record: {width, height, depth slices, samples, mips}.
struct RenderSurfaceSize
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    int32_t samples = 1;
    int32_t mips = 1;
};

// Makes (or refreshes in place, when `reuse` is given) an engine surface over
// a GL texture or renderbuffer name.  A texture gets an entry in the resource
// table: the surface's own id, or a new one.
RenderSurfaceBase* CreateExternalSurfaceGLES(RenderSurfaceBase* reuse, bool colour, unsigned textureName, unsigned renderbufferName,
                                             unsigned format, const RenderSurfaceSize& size);
// A surface without storage (its texture entry, if any, is released).
RenderSurfaceBase* CreateDummySurface(RenderSurfaceBase* reuse, bool colour, const RenderSurfaceSize& size);
// Releases the surface's texture entry and frees it.
void DestroyRenderSurface(RenderSurfaceBase* surface);
