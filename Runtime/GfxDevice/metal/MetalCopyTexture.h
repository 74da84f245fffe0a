// Texture copies on the Metal device: which two textures a copy runs
// between and whether a blit encoder can make it, and the copy itself.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "platform/metal/Metal.h"

class GfxDeviceMetal;

// The two ends of a copy as Metal textures.  The destination is a view of
// the destination in the source's pixel format when the formats differ and
// a blit is to copy them; without a view of the kind, a shader draws it.
struct MetalCopyTexturePair
{
    MTLRef<MTLTexture> source;
    MTLRef<MTLTexture> destination;
    uint32_t sliceCount = 0;
    uint32_t mipCount = 0;
    uint32_t blockWidth = 1;
    bool blitCompatible = false;

    // Looks both ids up (an id past the table logs and counts as missing)
    // and sets the textures when both exist.
    void Resolve(TextureID sourceId, TextureID destinationId, bool forceView);
    void SetTextures(MTLTexture* sourceTexture, MTLTexture* destinationTexture, bool forceView);
};

// Slices a copy can address: the array length of 1D and 2D arrays, six
// faces of a cube, one otherwise.
uint32_t MetalCopySliceCount(const MTLTexture& texture);

// Copies `sliceCount` slices and `mipCount` levels; a blit copies the given
// regions, a drawn copy (no blit) whole levels.
void MetalCopyTextureImpl(GfxDeviceMetal& device, MTLTexture* source, int sourceSlice, int sourceMip, MTLOrigin sourceOrigin,
                          MTLTexture* destination, int destinationSlice, int destinationMip, MTLOrigin destinationOrigin, int sliceCount,
                          int mipCount, MTLSize size, int blockWidth, bool blit);
