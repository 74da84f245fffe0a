/*
 * Takes one or two temporary render textures from the render buffer manager's pool and gives them
 * back, and answers size and format queries. Allocate and Release must alternate; a call out of
 * turn logs an error and changes nothing.
 */
#include "Runtime/Graphics/StereoRenderTexture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Logging/LogAssert.h"

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    m_Allocated = 1;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    m_First = pool.GetTempBuffer(desc);
    // Without a second texture GetEyeTexture returns the first for both eyes.
    m_Second = desc.vrUsage == 1 ? pool.GetTempBuffer(desc) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    pool.ReleaseTempBuffer(m_First);
    if (m_Second != nullptr)
        pool.ReleaseTempBuffer(m_Second);
    // Clearing the pointers and the flag lets the object be allocated again.
    Clear();
}

int GetUncompressedPixelSize(int f)
{
    if (f == 10 || f == 11 || f == 12 || (f >= 24 && f <= 34) || (f >= 41 && f <= 59) || f == 64 || f == 65)
        return 0;
    return GetBytesFromTextureFormat(TextureFormat(f));
}

// The texture base's size-to-mip query is the one implementation.
int GetMipLevelDifference(int a, int b, int c, int d) { return GetMipLevelForSize(a, b, c, d); }

bool IsNPOTSupported(bool full)
{
    const int level = GetGraphicsCaps().npotSupport;
    // Full support needs level 2, while limited support is met by level 1 as well.
    return full ? level == 2 : level > 0;
}
