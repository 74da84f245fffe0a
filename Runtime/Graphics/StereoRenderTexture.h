// A pair of pooled temporary render textures, one per eye or one for both,
// and the texture size and format queries of the texture classes.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"

class StereoRenderTexture
{
public:
    // The descriptor's VR usage 1 asks for one texture per eye.
    void Allocate(const RenderTextureDesc& desc);
    void Release();
    void ReleaseIfAllocated()
    {
        if (m_Allocated)
            Release();
    }
    bool IsEmpty() const { return m_First == nullptr; }
    bool IsAllocated() const { return m_Allocated != 0; }
    RenderTexture* GetEyeTexture(int eye) const { return m_Second != nullptr && eye == 1 ? m_Second : m_First; }
    void Clear()
    {
        m_Allocated = 0;
        m_First = m_Second = nullptr;
    }

private:
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    uint8_t m_Allocated = 0;
};

// Bytes per pixel; 0 for block-compressed formats.
int GetUncompressedPixelSize(int textureFormat);
// Mip levels between (a, b) and the smaller (c, d), sides rounded up to
// powers of two.
int GetMipLevelDifference(int a, int b, int c, int d);
bool IsNPOTSupported(bool full);
