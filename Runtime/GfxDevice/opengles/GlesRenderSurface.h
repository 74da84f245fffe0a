// The GLES records behind texture ids and render surfaces, and what the
// framebuffer layer, the surface storage and the blit need of the GLES
// device.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"

#include <atomic>
#include <cstdint>
#include <vector>

class GfxDevice;

// One per texture id, kept in the engine's resource-id table.
struct GlesTextureRecord
{
    uint32_t name = 0;
    uint32_t reserved = 0;
    uint64_t lastGpuWrite = 0;
    uint32_t target = GL_TEXTURE_2D;
    uint32_t format = 8;
    uint32_t width = 1, height = 1, depth = 1, mipCount = 1;
    uint32_t internalFormat = 0;
    uint32_t viewName = 0;
    // The sampler state last asked for, put on again whenever the GL storage
    // is made anew (new storage starts point-filtered).
    bool hasSampler = false;
    bool samplerWantsMipmaps = false;
    GlesSamplerDesc sampler;
    int samplerDecode = -1;
};

// Applies the record's sampler state to its GL texture, mipmapped filtering
// only where the storage has more than one level.
void ApplyGlesRecordSampler(GlesFunctionTable& gl, GlesTextureRecord& record);

// Surface flags this layer reads beyond the shared ones.
enum GlesSurfaceFlags : uint32_t
{
    kGlesSurfaceDepthCompare = 0x8,
    kGlesSurfaceDummy = 0x40,
    kGlesSurfaceAutoMipmaps = 0x80,
    kGlesSurfaceMultiview = 0x200,
    kGlesSurfaceExternalStorage = 0x400,
    kGlesSurfaceMultisampleTexture = 0x4000,
};

// The 64-byte GLES render surface: the shared record, then the storage.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    // Shared by the surfaces that alias one storage.
    std::atomic<int32_t>* sharedCount = nullptr;
    uint32_t colorBuffer = 0;  // renderbuffer (multisampled or renderbuffer-only storage)
    int32_t format = 0;        // graphics format
    uint32_t secondBuffer = 0; // stencil or resolve renderbuffer
};
static_assert(sizeof(RenderSurfaceGLES) == 64, "a GLES render surface is 64 bytes");

inline RenderSurfaceGLES* AsGles(RenderSurfaceBase* s)
{
    return static_cast<RenderSurfaceGLES*>(s);
}
inline bool IsDummySurface(const RenderSurfaceBase* s)
{
    return s != nullptr && (s->flags & kGlesSurfaceDummy) != 0;
}

// What the GLES device hands its framebuffer layer: the device interface
// (states, viewport, scissor, surface records), its function table, its
// texture units and flags, and the surfaces whose mip chains are rebuilt at
// the next binding.  The device derives from it to clear and delete
// textures its own way.
class GlesDeviceLink
{
public:
    GlesDeviceLink(GfxDevice& d, GlesFunctionTable& table) : device(&d), gl(&table) {}
    virtual ~GlesDeviceLink() = default;
    GlesDeviceLink(const GlesDeviceLink&) = delete;
    GlesDeviceLink& operator=(const GlesDeviceLink&) = delete;

    // Clears the bound framebuffer (GL buffer bits) with writes to every
    // channel, depth and stencil bit allowed.
    virtual void ClearTarget(uint32_t glMask, const GfxColor& color, float depth, int stencil);
    // Forgets the id's texture in every unit, removes its record and
    // deletes the GL texture.
    virtual void DeleteTexture(TextureID id);

    void GeneratePendingMipmaps();
    void QueueMipmaps(RenderSurfaceGLES* surface);
    void ForgetPendingMipmaps(const RenderSurfaceGLES* surface);

    GfxDevice* device;
    GlesFunctionTable* gl;
    GlesDeviceTextureState textures;
    GlesDeviceFlags flags;
    std::vector<RenderSurfaceGLES*> pendingMipmaps;
};
