#include "Runtime/Graphics/StereoRenderTexture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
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
    Clear();
}

int GetUncompressedPixelSize(int f)
{
    if (f == 10 || f == 11 || f == 12 || (f >= 24 && f <= 34) || (f >= 41 && f <= 59) || f == 64 || f == 65)
        return 0;
    return GetBytesFromTextureFormat(TextureFormat(f));
}

namespace
{
// log2 of the value raised to a power of two; -1 for 0 and above 2^31.
int StereoCeilLog2(int64_t v)
{
    if (v <= 0 || v > (int64_t(1) << 31))
        return -1;
    int log = 0;
    while ((int64_t(1) << log) < v)
        ++log;
    return log;
}
} // namespace

int GetMipLevelDifference(int a, int b, int c, int d)
{
    const int dw = StereoCeilLog2(uint32_t(a)) - StereoCeilLog2(uint32_t(c));
    const int dh = StereoCeilLog2(uint32_t(b)) - StereoCeilLog2(uint32_t(d));
    const int diff = dw > dh ? dw : dh;
    return diff > 0 ? diff : 0;
}

bool IsNPOTSupported(bool full)
{
    const int level = GetGraphicsCaps().npotSupport;
    return full ? level == 2 : level > 0;
}
