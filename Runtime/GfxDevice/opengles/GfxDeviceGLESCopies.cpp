// Texture-to-texture copies through glCopyImageSubData.  Elements are cube
// faces or array layers in the copy's z; a volume takes its slice there too.
#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"

namespace
{
bool GlesCopyUsable(GlesFunctionTable& gl, const GlesTextureRecord* a, const GlesTextureRecord* b)
{
    return a != nullptr && b != nullptr && a->name != 0 && b->name != 0 && gl.Caps().copyTextureSupport != 0 && gl.glCopyImageSubData != nullptr;
}

int GlesCopyMipSize(uint32_t size, int mip) { return std::max(int(size) >> mip, 1); }

// The layers one level of a record holds in the copy's z.
int GlesCopyLayers(const GlesTextureRecord& r, int mip)
{
    if (r.target == GL_TEXTURE_3D)
        return GlesCopyMipSize(r.depth, mip);
    if (r.target == GL_TEXTURE_CUBE_MAP)
        return 6;
    if (r.target == GL_TEXTURE_2D_ARRAY || r.target == GL_TEXTURE_CUBE_MAP_ARRAY)
        return int(r.depth);
    return 1;
}

bool GlesCopyHasLayers(const GlesTextureRecord& r) { return GlesCopyLayers(r, 0) > 1 || r.target == GL_TEXTURE_2D_ARRAY || r.target == GL_TEXTURE_3D; }
} // namespace

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    UseDeviceContext();
    const GlesTextureRecord* src = GetResource(source);
    const GlesTextureRecord* dst = GetResource(destination);
    if (!GlesCopyUsable(m_Table, src, dst))
        return;
    const int mips = int(std::min(src->mipCount, dst->mipCount));
    for (int mip = 0; mip < mips; ++mip)
        m_Table.glCopyImageSubData(src->name, src->target, mip, 0, 0, 0, dst->name, dst->target, mip, 0, 0, 0, GlesCopyMipSize(src->width, mip),
                                   GlesCopyMipSize(src->height, mip), std::min(GlesCopyLayers(*src, mip), GlesCopyLayers(*dst, mip)));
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
    m_Table.glCopyImageSubData(src->name, src->target, sourceMip, 0, 0, GlesCopyHasLayers(*src) ? sourceElement : 0, dst->name, dst->target,
                               destinationMip, 0, 0, GlesCopyHasLayers(*dst) ? destinationElement : 0, w, h, depth);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination,
                                      int destinationElement, int destinationMip, int x, int y)
{
    UseDeviceContext();
    const GlesTextureRecord* src = GetResource(source);
    const GlesTextureRecord* dst = GetResource(destination);
    if (!GlesCopyUsable(m_Table, src, dst) || region.width <= 0 || region.height <= 0)
        return;
    m_Table.glCopyImageSubData(src->name, src->target, sourceMip, region.x, region.y, GlesCopyHasLayers(*src) ? sourceElement : 0, dst->name,
                               dst->target, destinationMip, x, y, GlesCopyHasLayers(*dst) ? destinationElement : 0, region.width,
                               region.height, 1);
}
