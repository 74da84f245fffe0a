// The cube filters of the reflection probes: a blend of two cube maps into a
// cube render texture, and a cube's blurred mip chain built by drawing each
// face and mip as a full-screen quad whose texture coordinates are the
// face's corner directions.
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"

// The material side lives apart: material headers name texture kinds the
// texture headers name too.
enum CubeFilterKind { kCubeFilterBlend = 0, kCubeFilterBlur = 1, kCubeFilterCopy = 2 };
class Material;
Material* GetCubeFilterMaterial(int kind);
bool ApplyCubeFilterMaterial(Material& material);
void SetCubeFilterTexture(Material& material, const char* name, int32_t textureInstanceID);
void SetCubeFilterFloat(Material& material, const char* name, float value);

namespace
{
// Corner directions of each face for the quad corners (0, 0), (1, 0),
// (1, 1), (0, 1): the face's centre direction minus its right and up axes
// at the first corner, following the face view rows.
void CubeFaceCorner(int face, float u, float v, float out[3])
{
    const float(&r)[3][3] = kCubeFaceViewRows[face];
    const float su = u * 2.0f - 1.0f, sv = v * 2.0f - 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = -r[2][i] + su * r[0][i] + sv * r[1][i];
}

int CubeMipCount(const RenderTexture& t)
{
    return std::max(1, t.GetMipmapCount());
}

void DrawCubeFace(GfxDevice& device, Material& material, RenderTexture& target, int mip, int face, float depth)
{
    RenderTexture::SetActive(&target, mip, face);
    if (!ApplyCubeFilterMaterial(material))
        return;
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    device.ImmediateBegin(kImmediateQuads);
    for (const auto& c : kCorners)
    {
        float dir[3];
        CubeFaceCorner(face, c[0], c[1], dir);
        device.ImmediateTexCoordAll(dir[0], dir[1], dir[2]);
        device.ImmediateVertex(c[0], c[1], depth);
    }
    device.ImmediateEnd();
}

struct CubeFilterDeviceScope
{
    GfxDevice& device;
    DeviceMVPMatricesState matrices;
    RenderTexture* savedActive = RenderTexture::GetActive(0);
    explicit CubeFilterDeviceScope(GfxDevice& d) : device(d), matrices(d)
    {
        LoadFullScreenOrthoMatrices(device);
    }
    ~CubeFilterDeviceScope() { RenderTexture::SetActive(savedActive); }
};
} // namespace

bool CubemapBlend(RenderTexture& destination, Texture* a, Texture* b, float factor)
{
    Material* material = GetCubeFilterMaterial(kCubeFilterBlend);
    GfxDevice* device = PeekGfxDevice();
    if (material == nullptr || device == nullptr)
        return false;
    SetCubeFilterTexture(*material, "_TexA", a != nullptr ? a->GetInstanceID() : 0);
    SetCubeFilterTexture(*material, "_TexB", b != nullptr ? b->GetInstanceID() : 0);
    SetCubeFilterFloat(*material, "_value", std::clamp(factor, 0.0f, 1.0f));
    CubeFilterDeviceScope scope(*device);
    const int mips = CubeMipCount(destination);
    for (int mip = 0, size = destination.GetWidth(); mip < mips && size > 0; ++mip, size >>= 1)
        for (int face = 0; face < 6; ++face)
        {
            SetCubeFilterFloat(*material, "_Level", float(mip));
            DrawCubeFace(*device, *material, destination, mip, face, 0.0f);
        }
    RenderTexture::SetBackBufferActive();
    return true;
}

float CubeFilterRemapLevel(int mip, int size)
{
    if ((size >> mip) <= 1)
        return 7.0f;
    const float r = float(mip) / 6.0f;
    const float g = std::pow(r, 1.9f) * float(size) * 2.0f;
    int h = 0;
    while (h < 8 && float(1 << (h + 1)) <= g)
        ++h;
    const float step = float(1 << h);
    return float(h - 1) + (g - step) / step;
}

int CubemapFilterMips(RenderTexture& d, RenderTexture& s, int modeBits, int faceMask, int firstMip, int lastMip, bool finish)
{
    Material* copy = GetCubeFilterMaterial(kCubeFilterCopy);
    Material* blur = GetCubeFilterMaterial(kCubeFilterBlur);
    GfxDevice* device = PeekGfxDevice();
    if (copy == nullptr || blur == nullptr || device == nullptr)
        return -1;
    const int size = d.GetWidth();
    if (size < 2)
        return 0;
    d.SetFilterMode(0);
    s.SetFilterMode(0);
    CubeFilterDeviceScope scope(*device);
    const int mips = std::min(CubeMipCount(d), CubeMipCount(s));
    const int last = lastMip < 0 ? mips - 1 : std::min(lastMip, mips - 1);
    float depth = 0.99998474f;
    int lastDrawnSize = 0;
    bool lastFaceDrawn = false;
    float w = 1.0f / (float(size) / 2.0f);
    // Odd levels are drawn into the scratch cube from the even level above
    // them in the destination, even levels back into the destination.
    for (int i = 1, o = size / 2; i <= last && o > 0; ++i, o /= 2, w *= 2.0f)
    {
        if (i < firstMip)
        {
            if (i == firstMip - 1 && &d != &s && (i & 1) == 1 && (modeBits & 1) == 0)
                for (int face = 0; face < 6; ++face)
                {
                    SetCubeFilterTexture(*copy, "_MainTex", d.GetInstanceID());
                    SetCubeFilterFloat(*copy, "_Level", float(i));
                    DrawCubeFace(*device, *copy, s, i, face, depth);
                    depth -= 1.0f / 65536.0f;
                }
            continue;
        }
        const bool odd = (i & 1) == 1;
        RenderTexture& target = odd ? s : d;
        for (int face = 0; face < 6; ++face)
        {
            if ((faceMask & (1 << face)) == 0)
                continue;
            SetCubeFilterTexture(*blur, "_MainTex", odd ? d.GetInstanceID() : s.GetInstanceID());
            SetCubeFilterFloat(*blur, "_Texel", w);
            SetCubeFilterFloat(*blur, "_Scale", 1.0f);
            SetCubeFilterFloat(*blur, "_Radius", 3.0f);
            SetCubeFilterFloat(*blur, "_Level", float(i - 1));
            DrawCubeFace(*device, *blur, target, i, face, depth);
            depth -= 1.0f / 65536.0f;
            lastFaceDrawn = face == 5;
        }
        lastDrawnSize = o;
    }
    int result = 0;
    const bool refill = lastDrawnSize == 1 && finish && &d != &s;
    // The refill below redraws every level of the destination but the
    // first, so the odd levels are brought back only when it does not run.
    if (&d != &s && !refill)
    {
        // The odd levels come back into the destination: element copies
        // where the shapes match, which cost no draw and no target switch.
        const bool sameShape = d.GetWidth() == s.GetWidth() && d.GetColorFormat() == s.GetColorFormat();
        for (int i = std::max(1, firstMip) | 1, o = size >> i; i <= last && o > 0; i += 2, o >>= 2)
            for (int face = 0; face < 6; ++face)
            {
                if (sameShape)
                {
                    device->CopyTextureElement(TextureID(s.GetTextureID(false)), face, i, TextureID(d.GetTextureID(false)), face, i);
                    continue;
                }
                SetCubeFilterTexture(*copy, "_MainTex", s.GetInstanceID());
                SetCubeFilterFloat(*copy, "_Level", float(i));
                DrawCubeFace(*device, *copy, d, i, face, depth);
                depth -= 1.0f / 65536.0f;
            }
    }
    if (refill)
    {
        // The scratch cube now takes the whole blurred chain (the even
        // levels and the sharp level 0 from the destination), and the
        // destination's mips are refilled from it at the levels that spread
        // the blur over the chain as surfaces get rougher.
        const bool sameShape = d.GetWidth() == s.GetWidth() && d.GetColorFormat() == s.GetColorFormat();
        for (int i = 0; i <= last; i += 2)
            for (int face = 0; face < 6; ++face)
            {
                if (sameShape)
                {
                    device->CopyTextureElement(TextureID(d.GetTextureID(false)), face, i, TextureID(s.GetTextureID(false)), face, i);
                    continue;
                }
                SetCubeFilterTexture(*copy, "_MainTex", d.GetInstanceID());
                SetCubeFilterFloat(*copy, "_Level", float(i));
                DrawCubeFace(*device, *copy, s, i, face, depth);
                depth -= 1.0f / 65536.0f;
            }
        s.SetFilterMode(2);
        for (int k = 1, o = size / 2; k <= last && o > 0; ++k, o /= 2)
            for (int face = 0; face < 6; ++face)
            {
                SetCubeFilterTexture(*copy, "_MainTex", s.GetInstanceID());
                SetCubeFilterFloat(*copy, "_Level", CubeFilterRemapLevel(k, size));
                DrawCubeFace(*device, *copy, d, k, face, depth);
                depth -= 1.0f / 65536.0f;
            }
        result = (faceMask & 32) != 0 ? 1 : 0;
    }
    else if (lastDrawnSize == 1 && (finish || lastFaceDrawn))
        result = (faceMask & 32) != 0 ? 1 : 0;
    RenderTexture::SetBackBufferActive();
    if (result == 1)
        d.SetFilterMode(2);
    return result;
}
