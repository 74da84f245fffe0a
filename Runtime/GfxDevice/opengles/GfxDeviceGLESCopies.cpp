// Texture-to-texture copies through glCopyImageSubData, and reads of the
// bound render target into CPU images.  Elements are cube faces or array
// layers in the copy's z; a volume takes its slice there too.
#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A format at or past kFormatCount gives 0, and its descriptor is never looked up.
uint32_t GlesCopyBlockBytes(uint32_t format)
{
    return format < GlesTranslation::kFormatCount ? GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).blockSize : 0u;
}

// Serves the mismatch message in GlesCopyUsable. The record's own internal format wins; the
// translation table is asked only when that is 0, the table exists and the format is within its
// range.
int GlesCopyInternalFormat(const GlesFunctionTable& gl, const GlesTextureRecord& r)
{
    if (r.internalFormat != 0 || gl.translation == nullptr || r.format >= GlesTranslation::kFormatCount)
        return int(r.internalFormat);
    return int(gl.translation->GetFormat(int(r.format)).internalFormat);
}

// Both textures must exist with GL storage and hold blocks of one size; the
// failures are the caller's errors, a device without image copies skips
// silently.
bool GlesCopyUsable(GlesFunctionTable& gl, const GlesTextureRecord* a, const GlesTextureRecord* b)
{
    if (a == nullptr || a->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (b == nullptr || b->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    // Block size decides, not format equality: two different formats of 4 bytes per texel pass,
    // and so does a compressed format with 8-byte blocks against an uncompressed one with 8-byte
    // texels.
    const uint32_t aBlock = GlesCopyBlockBytes(a->format), bBlock = GlesCopyBlockBytes(b->format);
    if (aBlock != bBlock)
    {
        ErrorStringMsg("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, "
                          "blockSize=%i ; dst=%i, blockSize=%i)",
                          GlesCopyInternalFormat(gl, *a), int(aBlock), GlesCopyInternalFormat(gl, *b), int(bBlock));
        return false;
    }
    // Tested last, so bad textures are reported even on a device without image copies. The callers
    // use the function pointer straight after a true result, so it has to be checked here as well
    // as the capability.
    return gl.Caps().copyTextureSupport != 0 && gl.glCopyImageSubData != nullptr;
}

// The clamp keeps the short side of an oblong texture alive: for 256x4 at mip 3 the width is 32,
// while the height shifts to 0 and becomes 1.
int GlesCopyMipSize(uint32_t size, int mip) { return std::max(int(size) >> mip, 1); }

// The layers one level of a record holds in the copy's z.
int GlesCopyLayers(const GlesTextureRecord& r, int mip)
{
    // Only a volume loses layers with the level; 16 slices become 4 at mip 2. Faces and array
    // layers keep their count at every level.
    if (r.target == GL_TEXTURE_3D)
        return GlesCopyMipSize(r.depth, mip);
    if (r.target == GL_TEXTURE_CUBE_MAP)
        return 6;
    if (r.target == GL_TEXTURE_2D_ARRAY || r.target == GL_TEXTURE_CUBE_MAP_ARRAY)
        return int(r.depth);
    return 1;
}

// Tells whether an element index may be used as z. Arrays and volumes qualify even with a single
// layer, so their index is passed on; for a plain 2D texture the callers put 0 in its place.
bool GlesCopyHasLayers(const GlesTextureRecord& r) { return GlesCopyLayers(r, 0) > 1 || r.target == GL_TEXTURE_2D_ARRAY || r.target == GL_TEXTURE_3D; }
} // namespace

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    UseDeviceContext();
    const GlesTextureRecord* src = GetResource(source);
    const GlesTextureRecord* dst = GetResource(destination);
    if (!GlesCopyUsable(m_Table, src, dst))
        return;
    // Levels the destination lacks are not copied; a volume destination
    // takes one region per level, its depth halving with the level.
    const int mips = int(std::min(src->mipCount, dst->mipCount));
    for (int mip = 0; mip < mips; ++mip)
    {
        const int layers = dst->target == GL_TEXTURE_3D ? GlesCopyMipSize(dst->depth, mip)
                                                        : std::min(GlesCopyLayers(*src, mip), GlesCopyLayers(*dst, mip));
        // The last minimum matters for a volume destination: with 16 slices at mip 1 it would take
        // 8, but a source array of 6 layers limits the copy to 6. Width and height come from the
        // source level, so the destination level must be at least as large.
        m_Table.glCopyImageSubData(src->name, src->target, mip, 0, 0, 0, dst->name, dst->target, mip, 0, 0, 0, GlesCopyMipSize(src->width, mip),
                                   GlesCopyMipSize(src->height, mip), std::min(layers, GlesCopyLayers(*src, mip)));
    }
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                       int destinationMip)
{
    UseDeviceContext();
    const GlesTextureRecord* src = GetResource(source);
    const GlesTextureRecord* dst = GetResource(destination);
    if (!GlesCopyUsable(m_Table, src, dst))
        return;
    const int w = GlesCopyMipSize(src->width, sourceMip), h = GlesCopyMipSize(src->height, sourceMip);
    // A volume's element is all of its slices at that level.
    const int depth = src->target == GL_TEXTURE_3D ? GlesCopyLayers(*src, sourceMip) : 1;
    // For face 4 at mip 2 of a 256-wide cube map this copies a 64x64 box at z 4. A volume source
    // spans its full depth from sourceElement, so only element 0 keeps the box inside the level.
    m_Table.glCopyImageSubData(src->name, src->target, sourceMip, 0, 0, GlesCopyHasLayers(*src) ? sourceElement : 0, dst->name, dst->target,
                               destinationMip, 0, 0, GlesCopyHasLayers(*dst) ? destinationElement : 0, w, h, depth);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination,
                                      int destinationElement, int destinationMip, int x, int y)
{
    UseDeviceContext();
    const GlesTextureRecord* src = GetResource(source);
    const GlesTextureRecord* dst = GetResource(destination);
    // An empty region is dropped only after the textures were checked, so their errors are still
    // reported.
    if (!GlesCopyUsable(m_Table, src, dst) || region.width <= 0 || region.height <= 0)
        return;
    // The depth is 1 for volumes too: here the element picks a single slice, unlike in
    // CopyTextureElement. Offsets and size are in texels of the given mips, not of level 0.
    m_Table.glCopyImageSubData(src->name, src->target, sourceMip, region.x, region.y, GlesCopyHasLayers(*src) ? sourceElement : 0, dst->name,
                               dst->target, destinationMip, x, y, GlesCopyHasLayers(*dst) ? destinationElement : 0, region.width,
                               region.height, 1);
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    return ReadbackRenderTarget(image, left, bottom, width, height, destX, destY);
}

bool GfxDeviceGLES::ReadbackImage(int left, int bottom, int right, int top, uint8_t* pixels)
{
    // Right and top are exclusive. Left 10, right 74, bottom 0 and top 32 give 64x32 pixels, for
    // which the caller's buffer must hold 64 * 32 * 4 = 8192 bytes.
    const int width = right - left, height = top - bottom;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels);
    return ReadbackRenderTarget(image, left, bottom, width, height, 0, 0);
}

// GL reads the bottom row first, as textures store their rows: the rectangle
// lands unturned.
bool GfxDeviceGLES::ReadbackRenderTarget(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    if (cache == nullptr || width <= 0 || height <= 0 || destX < 0 || destY < 0)
        return false;
    // With negative offsets refused above, clipping can only trim the far edges, so x and y stay
    // valid as the read origin. An image 100 wide with destX 90 and width 20 leaves 10 columns to
    // read.
    ImageReference destination = image.ClipImage(destX, destY, width, height);
    if (destination.GetWidth() <= 0 || destination.GetHeight() <= 0)
        return false;
    width = destination.GetWidth();
    height = destination.GetHeight();
    // Pending clears land before the read; the active target is then bound.
    cache->CommitPending(false);
    GlesFunctionTable& gl = GetFunctionTable();
    const GraphicsCaps& caps = gl.Caps();
    const GlesNamePair previousRead = GetBoundGlFramebuffer(gl, 1);
    const GlesNamePair previousDraw = GetBoundGlFramebuffer(gl, 0);
    // glReadPixels takes its data from the read binding, so that is pointed at the draw
    // framebuffer. The old read binding returns at the end; an early return added below this line
    // would have to restore it too.
    BindGlFramebuffer(gl, 1, previousDraw);

    const RenderTargetSetup& bound = cache->GetBoundSetup();
    RenderSurfaceGLES* surface = bound.colorCount > 0 && bound.color[0] != nullptr ? AsGles(bound.color[0]) : nullptr;
    int surfaceFormat = surface != nullptr ? GlesSurfaceFormat(caps, surface) : 0;
    if (surfaceFormat <= 0 || surfaceFormat >= GlesTranslation::kFormatCount)
    {
        surfaceFormat = kFormatR8G8B8A8_UNorm;
        // The fallback format is also stored in the surface, so a readback can change the record
        // that later code sees. Back buffers are left alone.
        if (surface != nullptr && !surface->backBuffer)
            surface->format = surfaceFormat;
    }
    // A multisampled surface is read from a resolved copy.
    RenderSurfaceGLES* resolved = surface != nullptr ? MakeResolvedCopy(*cache, surface, nullptr) : nullptr;

    // GL ES reads any normalised surface as 8-bit RGBA and any floating-point
    // one as 32-bit float RGBA; anything else is converted from those.
    const GraphicsFormat surfaceGraphics = static_cast<GraphicsFormat>(surfaceFormat);
    const bool wide = IsFloatFormat(surfaceGraphics) || IsHalfFormat(surfaceGraphics);
    const int readFormat = wide ? kFormatR32G32B32A32_SFloat : kFormatR8G8B8A8_UNorm;
    // The linear variant is requested because it is compared with readFormat, which is linear; an
    // sRGB variant would not match it.
    const int imageFormat = GetGraphicsFormatForColorSpace(destination.GetFormat(), kTexColorSpaceLinear, 1);
    const bool desktop = caps.gles.level >= 5;
    const GlesFormatEntry* own = gl.translation != nullptr ? &gl.translation->GetFormat(surfaceFormat) : nullptr;
    // Reading in the surface's own format needs identical image and surface formats and a table
    // entry with both a pixel format and a type.
    const bool ownRead = desktop && imageFormat == surfaceFormat && own != nullptr && own->format != 0 && own->type != 0;
    const bool direct = imageFormat == readFormat || ownRead;

    // With an alignment of 4, rows of 5 three-byte pixels would be padded from 15 to 16 bytes and
    // no longer match the image's stride.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (direct)
    {
        uint32_t glFormat = GL_RGBA, glType = wide ? GL_FLOAT : GL_UNSIGNED_BYTE;
        if (imageFormat != readFormat)
        {
            // own cannot be null here: a direct read whose format differs from readFormat is only
            // possible through ownRead.
            glFormat = own->format;
            glType = wide && IsFloatFormat(static_cast<GraphicsFormat>(imageFormat)) ? GL_FLOAT : own->type;
        }
        const int pixelBytes = GetBytesFromTextureFormat(destination.GetFormat());
        const int rowBytes = destination.GetRowBytes();
        if (rowBytes == width * pixelBytes)
            gl.glReadPixels(x, y, width, height, glFormat, glType, destination.GetImageData());
        else if (caps.gles.level >= 2 && pixelBytes > 0 && rowBytes % pixelBytes == 0)
        {
            // The row length counts pixels, not bytes: a 10-column clip of a 100-pixel RGBA32
            // image has 400-byte rows, giving 400 / 4 = 100. It goes back to 0 so that later reads
            // do not inherit the stride.
            gl.glPixelStorei(GL_PACK_ROW_LENGTH, rowBytes / pixelBytes);
            gl.glReadPixels(x, y, width, height, glFormat, glType, destination.GetImageData());
            gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        }
        else
        {
            // Reading row by row works with any stride, at the price of one GL call per row.
            for (int row = 0; row < height; ++row)
                gl.glReadPixels(x, y + row, width, 1, glFormat, glType, destination.GetRowPtr(row));
        }
    }
    else
    {
        const int readBytes = wide ? 16 : 4;
        // The factors are widened before multiplying, since a large float target, such as
        // 16384x16384 at 16 bytes, exceeds the range of int.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(readBytes));
        gl.glReadPixels(x, y, width, height, GL_RGBA, wide ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels.data());
        const ImageReference read(width, height, width * readBytes, wide ? kTexFormatRGBAFloat : kTexFormatRGBA32, pixels.data());
        // The blit converts to the image's format; it must run while pixels is alive, because read
        // only refers to that memory.
        destination.BlitImage(read);
    }
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (resolved != nullptr)
        ReleaseResolvedCopy(*cache, resolved, previousDraw);
    // The read binding is restored last, after the resolved copy has been released.
    BindGlFramebuffer(gl, 1, previousRead);
    return true;
}
