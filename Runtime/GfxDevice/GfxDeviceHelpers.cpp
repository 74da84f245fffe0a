#include "Runtime/GfxDevice/GfxDeviceHelpers.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
bool All(uint32_t flags, uint32_t bits)
{
    return (flags & bits) == bits;
}

int AtLeast(int index, int minimum)
{
    return index > minimum ? index : minimum;
}

// Integer division where -1 divides by negation (no INT_MIN overflow trap).
int64_t Divide(int64_t n, int64_t d)
{
    if (d == -1)
        return -n;
    return d != 0 ? n / d : 0;
}

int MipSize(int size, int level)
{
    const int s = level < 31 ? size >> level : 0;
    return s > 1 ? s : 1;
}
}

int GetShaderLevelForRequirements(uint32_t r)
{
    static const int kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    int index;
    if (All(r, 0x13DFEB))
        index = 7;
    else if (All(r, 0x1FEB))
        index = 4;
    else if (All(r, 0xFEB))
        index = 3;
    else if (All(r, 0xE3))
        index = 2;
    else if (All(r, 0x21))
        index = 1;
    else if ((r & 1) != 0)
        index = 0;
    else
        index = -1;
    if (index < 4 && All(r, 0x10CFEB))
        index = 5;
    if (index < 6)
    {
        if (All(r, 0x131FEB))
            index = 6;
        if (All(r, 0x24000))
        {
            index = 7;
        }
        else
        {
            if ((r & (1u << 3)) != 0)
                index = AtLeast(index, 2);
            if ((r & ((1u << 10) | (1u << 11))) != 0)
                index = AtLeast(index, 3);
            if ((r & (1u << 12)) != 0)
                index = AtLeast(index, 4);
            if ((r & ((1u << 14) | (1u << 20))) != 0)
                index = AtLeast(index, 5);
            if ((r & (1u << 17)) != 0)
                index = AtLeast(index, 6);
            if ((r & (1u << 18)) != 0)
                index = 7;
        }
    }
    if (index == -1)
        index = 2;
    return kLevels[index];
}

RectInt FitRectKeepingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    RectInt r;
    if (sourceWidth == 0 || sourceHeight == 0)
        return r;
    const int64_t sw = sourceWidth, sh = sourceHeight, tw = targetWidth, th = targetHeight;
    if (sw * th < sh * tw)
    {
        r.height = targetHeight;
        r.width = static_cast<int>(Divide(sw * th, sh));
        r.x = static_cast<int>(Divide(tw - r.width, 2));
        r.y = 0;
    }
    else
    {
        r.width = targetWidth;
        r.height = static_cast<int>(Divide(sh * tw, sw));
        r.x = 0;
        r.y = static_cast<int>(Divide(th - r.height, 2));
    }
    return r;
}

int ComputeMipSkip(int requestedSkip, int mipCount, int width, int height, bool oneLess)
{
    int skip = requestedSkip > 0 ? requestedSkip : 0;
    while (skip > 0 && !(MipSize(width, skip) > 7 && MipSize(height, skip) > 7))
        --skip;
    if (oneLess && skip > 0)
        --skip;
    const int last = mipCount > 1 ? mipCount - 1 : 0;
    skip = skip < last ? skip : last;
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    while (skip < last && (MipSize(width, skip) > maxSize || MipSize(height, skip) > maxSize))
        ++skip;
    return skip;
}

bool SkipMipsForTexture(int requestedSkip, TextureFormat format, int mipCount, int64_t* dataOffset, int* width, int* height, int* skipOut,
                        bool oneLess)
{
    const int skip = ComputeMipSkip(requestedSkip, mipCount, *width, *height, oneLess);
    for (int i = 0; i < skip; ++i)
    {
        *dataOffset += ComputeTextureSize(*width, *height, format);
        *width = *width / 2 > 1 ? *width / 2 : 1;
        *height = *height / 2 > 1 ? *height / 2 : 1;
    }
    if (skipOut != nullptr)
        *skipOut = skip;
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    return *width <= maxSize && *height <= maxSize;
}

TextureFormat GetDecompressionFallbackFormat(TextureFormat format)
{
    if (format == kTexFormatBC6H && GetGraphicsCaps().IsFormatSupported(kFormatR16G16B16A16_SFloat, kUsageSample))
        return kTexFormatRGBAHalf;
    return kTexFormatRGBA32;
}
