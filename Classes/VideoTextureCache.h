// Video texture caches behind one set of operations for both rendering APIs
// (Metal or OpenGL ES, as chosen at launch), and the per-player sampling
// record that turns each decoded frame into a texture, keeping at most one
// frame texture alive.  Main thread.
#pragma once
#include "platform/video/CoreMedia.h"

#include <cstddef>
#include <cstdint>

class MTLTexture;

// A texture handle: a Metal texture pointer with Metal, a GL name otherwise.
typedef uintptr_t VideoTextureHandle;

// The cache, the texture of the last sampled frame and that frame's image
// buffer (retained).  All null when idle.
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvImageBuffer = nullptr;
};

void* CreateVideoTextureCache();
void FlushVideoTextureCache(void* cache);
void* CreateBGRATextureFromCVTextureCache(void* cache, void* image, size_t width, size_t height);
void* CreateHalfFloatTextureFromCVTextureCache(void* cache, void* image, size_t width, size_t height);
unsigned GetGLTextureFromCVTextureCache(void* texture);
MTLTexture* GetMetalTextureFromCVTextureCache(void* texture);
VideoTextureHandle GetTextureFromCVTextureCache(void* texture);
void* CreatePixelBufferBGRA(size_t width, size_t height);
void* CreateTargetTextureFromCVTextureCache(void* cache, size_t width, size_t height, void** pixelBuffer);

void CMVideoSampling_Begin(CMVideoSampling* sampling);
void CMVideoSampling_End(CMVideoSampling* sampling);
VideoTextureHandle CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, void* buffer, size_t* width, size_t* height);
VideoTextureHandle CMVideoSampling_SampleFrame(CMVideoSampling* sampling, void* sampleBuffer, size_t* width, size_t* height);
VideoTextureHandle CMVideoSampling_CurrentTexture(CMVideoSampling* sampling);
