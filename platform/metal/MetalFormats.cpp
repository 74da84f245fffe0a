// Pixel-format facts of the stand-in and the pixel arithmetic its clears,
// resolves and mipmaps need.
#include "platform/metal/MetalInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace metal_standin
{
namespace
{
using K = FormatKind;
// format, kind, bytes, block w, block h, channels, bgr, srgb, alpha only, renderable, blendable
const FormatInfo kFormats[] = {
    {MTLPixelFormatA8Unorm, K::kUnorm8, 1, 1, 1, 1, false, false, true, false, false},
    {MTLPixelFormatR8Unorm, K::kUnorm8, 1, 1, 1, 1, false, false, false, true, true},
    {MTLPixelFormatR8Unorm_sRGB, K::kUnorm8, 1, 1, 1, 1, false, true, false, true, true},
    {MTLPixelFormatR16Unorm, K::kUnorm16, 2, 1, 1, 1, false, false, false, true, true},
    {MTLPixelFormatR16Float, K::kFloat16, 2, 1, 1, 1, false, false, false, true, true},
    {MTLPixelFormatRG8Unorm, K::kUnorm8, 2, 1, 1, 2, false, false, false, true, true},
    {MTLPixelFormatRG8Unorm_sRGB, K::kUnorm8, 2, 1, 1, 2, false, true, false, true, true},
    {MTLPixelFormatB5G6R5Unorm, K::kB5G6R5, 2, 1, 1, 3, false, false, false, true, true},
    {MTLPixelFormatA1BGR5Unorm, K::kA1BGR5, 2, 1, 1, 4, false, false, false, true, true},
    {MTLPixelFormatABGR4Unorm, K::kABGR4, 2, 1, 1, 4, false, false, false, true, true},
    {MTLPixelFormatR32Uint, K::kUint32, 4, 1, 1, 1, false, false, false, true, false},
    {MTLPixelFormatR32Float, K::kFloat32, 4, 1, 1, 1, false, false, false, true, true},
    {MTLPixelFormatRG16Unorm, K::kUnorm16, 4, 1, 1, 2, false, false, false, true, true},
    {MTLPixelFormatRG16Float, K::kFloat16, 4, 1, 1, 2, false, false, false, true, true},
    {MTLPixelFormatRGBA8Unorm, K::kUnorm8, 4, 1, 1, 4, false, false, false, true, true},
    {MTLPixelFormatRGBA8Unorm_sRGB, K::kUnorm8, 4, 1, 1, 4, false, true, false, true, true},
    {MTLPixelFormatBGRA8Unorm, K::kUnorm8, 4, 1, 1, 4, true, false, false, true, true},
    {MTLPixelFormatBGRA8Unorm_sRGB, K::kUnorm8, 4, 1, 1, 4, true, true, false, true, true},
    {MTLPixelFormatRGB10A2Unorm, K::kRGB10A2, 4, 1, 1, 4, false, false, false, true, true},
    {MTLPixelFormatRG11B10Float, K::kOpaque, 4, 1, 1, 3, false, false, false, true, true},
    {MTLPixelFormatRGB9E5Float, K::kOpaque, 4, 1, 1, 3, false, false, false, true, true},
    {MTLPixelFormatRG32Uint, K::kUint32, 8, 1, 1, 2, false, false, false, true, false},
    {MTLPixelFormatRG32Float, K::kFloat32, 8, 1, 1, 2, false, false, false, true, true},
    {MTLPixelFormatRGBA16Unorm, K::kUnorm16, 8, 1, 1, 4, false, false, false, true, true},
    {MTLPixelFormatRGBA16Uint, K::kUint16, 8, 1, 1, 4, false, false, false, true, false},
    {MTLPixelFormatRGBA16Float, K::kFloat16, 8, 1, 1, 4, false, false, false, true, true},
    {MTLPixelFormatRGBA32Uint, K::kUint32, 16, 1, 1, 4, false, false, false, true, false},
    {MTLPixelFormatRGBA32Float, K::kFloat32, 16, 1, 1, 4, false, false, false, true, false},
    {MTLPixelFormatPVRTC_RGB_2BPP, K::kCompressed, 8, 8, 4, 3, false, false, false, false, false},
    {MTLPixelFormatPVRTC_RGB_2BPP_sRGB, K::kCompressed, 8, 8, 4, 3, false, true, false, false, false},
    {MTLPixelFormatPVRTC_RGB_4BPP, K::kCompressed, 8, 4, 4, 3, false, false, false, false, false},
    {MTLPixelFormatPVRTC_RGB_4BPP_sRGB, K::kCompressed, 8, 4, 4, 3, false, true, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_2BPP, K::kCompressed, 8, 8, 4, 4, false, false, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_2BPP_sRGB, K::kCompressed, 8, 8, 4, 4, false, true, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_4BPP, K::kCompressed, 8, 4, 4, 4, false, false, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_4BPP_sRGB, K::kCompressed, 8, 4, 4, 4, false, true, false, false, false},
    {MTLPixelFormatEAC_R11Unorm, K::kCompressed, 8, 4, 4, 1, false, false, false, false, false},
    {MTLPixelFormatEAC_R11Snorm, K::kCompressed, 8, 4, 4, 1, false, false, false, false, false},
    {MTLPixelFormatEAC_RG11Unorm, K::kCompressed, 16, 4, 4, 2, false, false, false, false, false},
    {MTLPixelFormatEAC_RG11Snorm, K::kCompressed, 16, 4, 4, 2, false, false, false, false, false},
    {MTLPixelFormatEAC_RGBA8, K::kCompressed, 16, 4, 4, 4, false, false, false, false, false},
    {MTLPixelFormatEAC_RGBA8_sRGB, K::kCompressed, 16, 4, 4, 4, false, true, false, false, false},
    {MTLPixelFormatETC2_RGB8, K::kCompressed, 8, 4, 4, 3, false, false, false, false, false},
    {MTLPixelFormatETC2_RGB8_sRGB, K::kCompressed, 8, 4, 4, 3, false, true, false, false, false},
    {MTLPixelFormatETC2_RGB8A1, K::kCompressed, 8, 4, 4, 4, false, false, false, false, false},
    {MTLPixelFormatETC2_RGB8A1_sRGB, K::kCompressed, 8, 4, 4, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_4x4_sRGB, K::kCompressed, 16, 4, 4, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_5x5_sRGB, K::kCompressed, 16, 5, 5, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_6x6_sRGB, K::kCompressed, 16, 6, 6, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_8x8_sRGB, K::kCompressed, 16, 8, 8, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_10x10_sRGB, K::kCompressed, 16, 10, 10, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_12x12_sRGB, K::kCompressed, 16, 12, 12, 4, false, true, false, false, false},
    {MTLPixelFormatASTC_4x4_LDR, K::kCompressed, 16, 4, 4, 4, false, false, false, false, false},
    {MTLPixelFormatASTC_5x5_LDR, K::kCompressed, 16, 5, 5, 4, false, false, false, false, false},
    {MTLPixelFormatASTC_6x6_LDR, K::kCompressed, 16, 6, 6, 4, false, false, false, false, false},
    {MTLPixelFormatASTC_8x8_LDR, K::kCompressed, 16, 8, 8, 4, false, false, false, false, false},
    {MTLPixelFormatASTC_10x10_LDR, K::kCompressed, 16, 10, 10, 4, false, false, false, false, false},
    {MTLPixelFormatASTC_12x12_LDR, K::kCompressed, 16, 12, 12, 4, false, false, false, false, false},
    {MTLPixelFormatGBGR422, K::kCompressed, 4, 2, 1, 3, false, false, false, false, false},
    {MTLPixelFormatDepth32Float, K::kDepth32, 4, 1, 1, 1, false, false, false, true, false},
    {MTLPixelFormatStencil8, K::kStencil8, 1, 1, 1, 1, false, false, false, true, false},
    {MTLPixelFormatDepth32Float_Stencil8, K::kDepth32Stencil8, 8, 1, 1, 2, false, false, false, true, false},
    {MTLPixelFormatBGRA10_XR, K::kXR10A, 8, 1, 1, 4, true, false, false, true, true},
    {MTLPixelFormatBGRA10_XR_sRGB, K::kXR10A, 8, 1, 1, 4, true, true, false, true, true},
    {MTLPixelFormatBGR10_XR, K::kXR10, 4, 1, 1, 3, true, false, false, true, true},
    {MTLPixelFormatBGR10_XR_sRGB, K::kXR10, 4, 1, 1, 3, true, true, false, true, true},
};

float LinearToSRGB(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

float SRGBToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint32_t Unorm(float v, int bits)
{
    float m = static_cast<float>((1u << bits) - 1);
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * m));
}

float FromUnorm(uint32_t v, int bits)
{
    return static_cast<float>(v) / static_cast<float>((1u << bits) - 1);
}

// Extended-range 10-bit values: 384 is 0.0 and 894 is 1.0.
uint32_t XR(float v)
{
    long q = std::lround(v * 510.0f + 384.0f);
    return static_cast<uint32_t>(std::clamp(q, 0L, 1023L));
}

float FromXR(uint32_t v)
{
    return (static_cast<float>(v) - 384.0f) / 510.0f;
}

template <class T>
void Put(uint8_t* out, T v)
{
    memcpy(out, &v, sizeof(T));
}
template <class T>
T Get(const uint8_t* in)
{
    T v;
    memcpy(&v, in, sizeof(T));
    return v;
}
}

const FormatInfo* GetFormatInfo(MTLPixelFormat format)
{
    for (const FormatInfo& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

bool IsDepthFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormatDepth32Float || format == MTLPixelFormatDepth32Float_Stencil8;
}

bool IsStencilFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormatStencil8 || format == MTLPixelFormatDepth32Float_Stencil8;
}

size_t RowBytes(const FormatInfo& info, NSUInteger width)
{
    return static_cast<size_t>((width + info.blockWidth - 1) / info.blockWidth) * info.bytes;
}

size_t BlockRows(const FormatInfo& info, NSUInteger height)
{
    return static_cast<size_t>((height + info.blockHeight - 1) / info.blockHeight);
}

bool CanComputeWith(const FormatInfo& info)
{
    return info.kind != K::kCompressed && info.kind != K::kOpaque;
}

float HalfToFloat(uint16_t h)
{
    uint32_t sign = (h & 0x8000u) << 16;
    uint32_t exp = (h >> 10) & 0x1F;
    uint32_t man = h & 0x3FF;
    uint32_t bits;
    if (exp == 0)
    {
        if (man == 0)
            bits = sign;
        else
        {
            // Subnormal: normalise.
            int e = -1;
            do
            {
                ++e;
                man <<= 1;
            } while ((man & 0x400) == 0);
            bits = sign | static_cast<uint32_t>(127 - 15 - e) << 23 | (man & 0x3FF) << 13;
        }
    }
    else if (exp == 31)
        bits = sign | 0x7F800000u | man << 13;
    else
        bits = sign | (exp + 127 - 15) << 23 | man << 13;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

uint16_t FloatToHalf(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    uint32_t exp = (bits >> 23) & 0xFF;
    uint32_t man = bits & 0x7FFFFF;
    if (exp == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00 | (man != 0 ? 0x200 : 0));
    int e = static_cast<int>(exp) - 127 + 15;
    if (e >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    if (e <= 0)
    {
        if (e < -10)
            return sign;
        man |= 0x800000;
        uint32_t shift = static_cast<uint32_t>(14 - e);
        uint32_t half = man >> shift;
        uint32_t rest = man & ((1u << shift) - 1);
        uint32_t mid = 1u << (shift - 1);
        if (rest > mid || (rest == mid && (half & 1)))
            ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = static_cast<uint32_t>(e) << 10 | man >> 13;
    uint32_t rest = man & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half;
    return static_cast<uint16_t>(sign | half);
}

void EncodePixel(const FormatInfo& info, const float value[4], uint8_t* out)
{
    float v[4] = {value[0], value[1], value[2], value[3]};
    if (info.srgb)
        for (int i = 0; i < 3; ++i)
            v[i] = LinearToSRGB(v[i]);
    float ordered[4] = {v[0], v[1], v[2], v[3]};
    if (info.bgr)
    {
        ordered[0] = v[2];
        ordered[2] = v[0];
    }
    if (info.alphaOnly)
        ordered[0] = v[3];
    switch (info.kind)
    {
        case K::kUnorm8:
            for (int i = 0; i < info.channels; ++i)
                out[i] = static_cast<uint8_t>(Unorm(ordered[i], 8));
            break;
        case K::kUnorm16:
            for (int i = 0; i < info.channels; ++i)
                Put<uint16_t>(out + 2 * i, static_cast<uint16_t>(Unorm(ordered[i], 16)));
            break;
        case K::kFloat16:
            for (int i = 0; i < info.channels; ++i)
                Put<uint16_t>(out + 2 * i, FloatToHalf(ordered[i]));
            break;
        case K::kFloat32:
            for (int i = 0; i < info.channels; ++i)
                Put<float>(out + 4 * i, ordered[i]);
            break;
        case K::kUint16:
            for (int i = 0; i < info.channels; ++i)
                Put<uint16_t>(out + 2 * i, static_cast<uint16_t>(std::clamp(ordered[i], 0.0f, 65535.0f)));
            break;
        case K::kUint32:
            for (int i = 0; i < info.channels; ++i)
                Put<uint32_t>(out + 4 * i, static_cast<uint32_t>(std::clamp(ordered[i], 0.0f, 4294967040.0f)));
            break;
        case K::kB5G6R5:
            Put<uint16_t>(out, static_cast<uint16_t>(Unorm(v[0], 5) << 11 | Unorm(v[1], 6) << 5 | Unorm(v[2], 5)));
            break;
        case K::kABGR4:
            Put<uint16_t>(out, static_cast<uint16_t>(Unorm(v[0], 4) << 12 | Unorm(v[1], 4) << 8 | Unorm(v[2], 4) << 4 |
                                                     Unorm(v[3], 4)));
            break;
        case K::kA1BGR5:
            Put<uint16_t>(out, static_cast<uint16_t>(Unorm(v[0], 5) << 11 | Unorm(v[1], 5) << 6 | Unorm(v[2], 5) << 1 |
                                                     Unorm(v[3], 1)));
            break;
        case K::kRGB10A2:
            Put<uint32_t>(out, Unorm(v[0], 10) | Unorm(v[1], 10) << 10 | Unorm(v[2], 10) << 20 | Unorm(v[3], 2) << 30);
            break;
        case K::kXR10:
            Put<uint32_t>(out, XR(v[2]) | XR(v[1]) << 10 | XR(v[0]) << 20);
            break;
        case K::kXR10A:
            for (int i = 0; i < 4; ++i)
                Put<uint16_t>(out + 2 * i, static_cast<uint16_t>(XR(ordered[i]) << 6));
            break;
        case K::kDepth32:
            Put<float>(out, value[0]);
            break;
        case K::kStencil8:
            out[0] = static_cast<uint8_t>(std::clamp(value[1], 0.0f, 255.0f));
            break;
        case K::kDepth32Stencil8:
            Put<float>(out, value[0]);
            out[4] = static_cast<uint8_t>(std::clamp(value[1], 0.0f, 255.0f));
            out[5] = out[6] = out[7] = 0;
            break;
        case K::kOpaque:
        case K::kCompressed:
            memset(out, 0, info.bytes);
            break;
    }
}

void DecodePixel(const FormatInfo& info, const uint8_t* in, float value[4])
{
    float o[4] = {0, 0, 0, 1};
    switch (info.kind)
    {
        case K::kUnorm8:
            for (int i = 0; i < info.channels; ++i)
                o[i] = FromUnorm(in[i], 8);
            break;
        case K::kUnorm16:
            for (int i = 0; i < info.channels; ++i)
                o[i] = FromUnorm(Get<uint16_t>(in + 2 * i), 16);
            break;
        case K::kFloat16:
            for (int i = 0; i < info.channels; ++i)
                o[i] = HalfToFloat(Get<uint16_t>(in + 2 * i));
            break;
        case K::kFloat32:
            for (int i = 0; i < info.channels; ++i)
                o[i] = Get<float>(in + 4 * i);
            break;
        case K::kUint16:
            for (int i = 0; i < info.channels; ++i)
                o[i] = static_cast<float>(Get<uint16_t>(in + 2 * i));
            break;
        case K::kUint32:
            for (int i = 0; i < info.channels; ++i)
                o[i] = static_cast<float>(Get<uint32_t>(in + 4 * i));
            break;
        case K::kB5G6R5:
        {
            uint16_t p = Get<uint16_t>(in);
            value[0] = FromUnorm(p >> 11, 5);
            value[1] = FromUnorm((p >> 5) & 63, 6);
            value[2] = FromUnorm(p & 31, 5);
            value[3] = 1;
            return;
        }
        case K::kABGR4:
        {
            uint16_t p = Get<uint16_t>(in);
            for (int i = 0; i < 4; ++i)
                value[i] = FromUnorm((p >> (12 - 4 * i)) & 15, 4);
            return;
        }
        case K::kA1BGR5:
        {
            uint16_t p = Get<uint16_t>(in);
            value[0] = FromUnorm(p >> 11, 5);
            value[1] = FromUnorm((p >> 6) & 31, 5);
            value[2] = FromUnorm((p >> 1) & 31, 5);
            value[3] = static_cast<float>(p & 1);
            return;
        }
        case K::kRGB10A2:
        {
            uint32_t p = Get<uint32_t>(in);
            value[0] = FromUnorm(p & 1023, 10);
            value[1] = FromUnorm((p >> 10) & 1023, 10);
            value[2] = FromUnorm((p >> 20) & 1023, 10);
            value[3] = FromUnorm(p >> 30, 2);
            return;
        }
        case K::kXR10:
        {
            uint32_t p = Get<uint32_t>(in);
            o[2] = FromXR(p & 1023);
            o[1] = FromXR((p >> 10) & 1023);
            o[0] = FromXR((p >> 20) & 1023);
            o[3] = 1;
            if (info.srgb)
                for (int i = 0; i < 3; ++i)
                    o[i] = SRGBToLinear(o[i]);
            memcpy(value, o, sizeof(o));
            return;
        }
        case K::kXR10A:
            for (int i = 0; i < 4; ++i)
                o[i] = FromXR(Get<uint16_t>(in + 2 * i) >> 6);
            break;
        case K::kDepth32:
            value[0] = Get<float>(in);
            value[1] = value[2] = 0;
            value[3] = 1;
            return;
        case K::kStencil8:
            value[0] = 0;
            value[1] = in[0];
            value[2] = 0;
            value[3] = 1;
            return;
        case K::kDepth32Stencil8:
            value[0] = Get<float>(in);
            value[1] = in[4];
            value[2] = 0;
            value[3] = 1;
            return;
        case K::kOpaque:
        case K::kCompressed:
            value[0] = value[1] = value[2] = 0;
            value[3] = 1;
            return;
    }
    if (info.alphaOnly)
    {
        o[3] = o[0];
        o[0] = 0;
    }
    if (info.bgr)
        std::swap(o[0], o[2]);
    if (info.srgb)
        for (int i = 0; i < 3; ++i)
            o[i] = SRGBToLinear(o[i]);
    memcpy(value, o, sizeof(o));
}
}
