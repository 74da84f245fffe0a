#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
template<class T>
inline T LoadVertexComponent(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template<class T>
inline void StoreVertexComponent(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

struct VertexHalfTables
{
    std::array<uint16_t, 256> unorm8;
    std::array<uint16_t, 256> snorm8;
};

const VertexHalfTables& HalfTablesForVertices()
{
    static const VertexHalfTables tables = [] {
        VertexHalfTables t{};
        for (int b = 0; b < 256; ++b)
        {
            t.unorm8[size_t(b)] = FloatToHalf(static_cast<float>(b / 255.0));
            const int s = static_cast<int8_t>(static_cast<uint8_t>(b));
            t.snorm8[size_t(b)] = FloatToHalf(static_cast<float>(s / 127.0));
        }
        return t;
    }();
    return tables;
}

bool IsIntegerVertexFormat(uint32_t f)
{
    return f >= kVertexFormatUInt8 && f <= kVertexFormatSInt32;
}

bool IsSignedIntegerVertexFormat(uint32_t f)
{
    return f == kVertexFormatSInt8 || f == kVertexFormatSInt16 || f == kVertexFormatSInt32;
}

// One channel's walk: N converted components, then padding up to Dd.
struct ChannelWalk
{
    const uint8_t* src;
    uint8_t* dst;
    uint32_t srcStride;
    uint32_t dstStride;
    uint32_t count;
    uint32_t n;
    uint32_t dd;
};

template<class S, class D, class Op>
void ConvertComponents(const ChannelWalk& w, D pad3, Op op)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    const uint32_t n = w.n;
    const uint32_t dd = w.dd;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        for (uint32_t c = 0; c < n; ++c)
            StoreVertexComponent<D>(dst + c * sizeof(D), op(LoadVertexComponent<S>(src + c * sizeof(S))));
        for (uint32_t c = n; c < dd; ++c)
            StoreVertexComponent<D>(dst + c * sizeof(D), c == 3 ? pad3 : D(0));
        src += w.srcStride;
        dst += w.dstStride;
    }
}

template<uint32_t kBytes>
void CopyFixedVertexBytes(const ChannelWalk& w, uint32_t zeroBytes)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        std::memcpy(dst, src, kBytes);
        if (zeroBytes != 0)
            std::memset(dst + kBytes, 0, zeroBytes);
        src += w.srcStride;
        dst += w.dstStride;
    }
}

void CopySameFormat(const ChannelWalk& w, uint32_t componentSize)
{
    const uint32_t copy = w.n * componentSize;
    const uint32_t zero = (w.dd - w.n) * componentSize;
    switch (copy)
    {
        case 4: CopyFixedVertexBytes<4>(w, zero); return;
        case 8: CopyFixedVertexBytes<8>(w, zero); return;
        case 12: CopyFixedVertexBytes<12>(w, zero); return;
        case 16: CopyFixedVertexBytes<16>(w, zero); return;
        default: break;
    }
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        std::memcpy(dst, src, copy);
        if (zero != 0)
            std::memset(dst + copy, 0, zero);
        src += w.srcStride;
        dst += w.dstStride;
    }
}

// Integer rules: widening extends by the source's signedness, narrowing
// keeps the low bits; padding is zero.
template<class S>
void ConvertIntegerFrom(const ChannelWalk& w, uint32_t dstFormat, bool srcSigned)
{
    auto widen = [srcSigned](S s) -> uint64_t {
        if (srcSigned)
            return static_cast<uint64_t>(static_cast<int64_t>(static_cast<std::make_signed_t<S>>(s)));
        return static_cast<uint64_t>(s);
    };
    switch (GetVertexFormatSize(dstFormat))
    {
        case 1: ConvertComponents<S, uint8_t>(w, 0, [&](S s) { return static_cast<uint8_t>(widen(s)); }); break;
        case 2: ConvertComponents<S, uint16_t>(w, 0, [&](S s) { return static_cast<uint16_t>(widen(s)); }); break;
        default: ConvertComponents<S, uint32_t>(w, 0, [&](S s) { return static_cast<uint32_t>(widen(s)); }); break;
    }
}

void ConvertIntegers(const ChannelWalk& w, uint32_t srcFormat, uint32_t dstFormat)
{
    const bool srcSigned = IsSignedIntegerVertexFormat(srcFormat);
    switch (GetVertexFormatSize(srcFormat))
    {
        case 1: ConvertIntegerFrom<uint8_t>(w, dstFormat, srcSigned); break;
        case 2: ConvertIntegerFrom<uint16_t>(w, dstFormat, srcSigned); break;
        default: ConvertIntegerFrom<uint32_t>(w, dstFormat, srcSigned); break;
    }
}

inline float UNorm8ToFloat(uint8_t b)
{
    return static_cast<float>(b) / 255.0f;
}
inline float SNorm8ToFloat(uint8_t b)
{
    return static_cast<float>(static_cast<int8_t>(b)) * 0.007874016f;
}

bool IsUNorm8Family(uint32_t f)
{
    return f == kVertexFormatUNorm8Color || f == kVertexFormatUNorm8;
}

// The float and normalised pairs; false when the pair is not supported.
bool ConvertNormalised(const ChannelWalk& w, uint32_t sf, uint32_t df, bool isPosition)
{
    const float one = isPosition ? 1.0f : 0.0f;
    const uint16_t halfOne = isPosition ? 0x3C00 : 0;
    const uint8_t unormOne = isPosition ? 255 : 0;
    const uint8_t snormOne = isPosition ? 127 : 0;
    if (sf == kVertexFormatFloat)
    {
        if (df == kVertexFormatFloat16)
            ConvertComponents<float, uint16_t>(w, halfOne, [](float x) { return FloatToHalf(x); });
        else if (IsUNorm8Family(df))
            ConvertComponents<float, uint8_t>(w, unormOne, [](float x) { return VertexFloatToUNorm8(x); });
        else if (df == kVertexFormatSNorm8)
            ConvertComponents<float, uint8_t>(w, snormOne, [](float x) { return static_cast<uint8_t>(VertexFloatToSNorm8(x)); });
        else
            return false;
        return true;
    }
    if (sf == kVertexFormatFloat16)
    {
        if (df == kVertexFormatFloat)
            ConvertComponents<uint16_t, float>(w, one, [](uint16_t h) { return HalfToFloat(h); });
        else if (IsUNorm8Family(df))
            ConvertComponents<uint16_t, uint8_t>(w, unormOne, [](uint16_t h) { return VertexFloatToUNorm8(HalfToFloat(h)); });
        else if (df == kVertexFormatSNorm8)
            ConvertComponents<uint16_t, uint8_t>(w, snormOne, [](uint16_t h) { return static_cast<uint8_t>(VertexFloatToSNorm8(HalfToFloat(h))); });
        else
            return false;
        return true;
    }
    if (IsUNorm8Family(sf))
    {
        if (df == kVertexFormatFloat)
            ConvertComponents<uint8_t, float>(w, one, [](uint8_t b) { return UNorm8ToFloat(b); });
        else if (df == kVertexFormatFloat16)
        {
            const uint16_t* table = HalfTablesForVertices().unorm8.data();
            ConvertComponents<uint8_t, uint16_t>(w, halfOne, [table](uint8_t b) { return table[b]; });
        }
        else
            return false;
        return true;
    }
    if (sf == kVertexFormatSNorm8)
    {
        if (df == kVertexFormatFloat)
            ConvertComponents<uint8_t, float>(w, one, [](uint8_t b) { return SNorm8ToFloat(b); });
        else if (df == kVertexFormatFloat16)
        {
            const uint16_t* table = HalfTablesForVertices().snorm8.data();
            ConvertComponents<uint8_t, uint16_t>(w, halfOne, [table](uint8_t b) { return table[b]; });
        }
        else
            return false;
        return true;
    }
    return false;
}

// 8-bit skin weights must sum to exactly 255.
void RenormaliseWeightBytes(uint8_t* dst, uint32_t stride, uint32_t count, uint32_t n)
{
    if (n == 0)
        return;
    for (uint32_t v = 0; v < count; ++v, dst += stride)
    {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < n; ++c)
            sum += dst[c];
        if (sum + n >= 256 && sum <= 254)
        {
            for (uint32_t c = 0; c < n && sum < 255; ++c)
            {
                if (dst[c] != 0)
                {
                    ++dst[c];
                    ++sum;
                }
            }
        }
        else if (sum >= 256 && sum <= n + 254)
        {
            for (uint32_t c = n; c-- > 0 && sum > 255;)
            {
                if (dst[c] != 0)
                {
                    --dst[c];
                    --sum;
                }
            }
        }
    }
}
} // namespace

uint8_t VertexFloatToUNorm8(float x)
{
    // NaN fails both comparisons and lands on 0.
    float c = x > 0.0f ? x : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

int8_t VertexFloatToSNorm8(float x)
{
    float c = x > -1.0f ? x : -1.0f;
    c = c < 1.0f ? c : 1.0f;
    // floor(127 x + 0.5); adding just under -1 before truncating rounds
    // away in single precision (-63 would become -64), so floor directly.
    const float y = c * 127.0f + 0.5f;
    return static_cast<int8_t>(static_cast<int>(std::floor(y)));
}

const uint16_t* GetUNorm8ToHalfTable()
{
    return HalfTablesForVertices().unorm8.data();
}

const uint16_t* GetSNorm8ToHalfTable()
{
    return HalfTablesForVertices().snorm8.data();
}

void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams, const ChannelInfo* srcChannels,
    const uint8_t* srcBuffer, const StreamInfo* dstStreams, const ChannelInfo* dstChannels, uint8_t* dstBuffer)
{
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (((channelMask >> i) & 1u) == 0)
            continue;
        const ChannelInfo& sc = srcChannels[i];
        const ChannelInfo& dc = dstChannels[i];
        const StreamInfo& ss = srcStreams[sc.stream & 3];
        const StreamInfo& ds = dstStreams[dc.stream & 3];
        ChannelWalk w;
        w.src = srcBuffer + ss.offset + sc.offset;
        w.dst = dstBuffer + ds.offset + dc.offset;
        w.srcStride = ss.stride & 0xFF;
        w.dstStride = ds.stride & 0xFF;
        w.count = vertexCount;
        const uint32_t srcDim = sc.dimension & 15u;
        const uint32_t dstDim = dc.dimension & 15u;
        w.n = std::min(srcDim, dstDim);
        w.dd = dstDim;
        const uint32_t sf = sc.format;
        const uint32_t df = dc.format;
        if (sf == df)
            CopySameFormat(w, GetVertexFormatSize(sf));
        else if (IsIntegerVertexFormat(sf) && IsIntegerVertexFormat(df))
            ConvertIntegers(w, sf, df);
        else if (!ConvertNormalised(w, sf, df, i == kVertexChannelPosition))
        {
            ErrorStringMsg("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", int(sf), int(df), int(srcDim),
                int(dstDim));
            continue;
        }
        if (i == kVertexChannelBlendWeight && df == kVertexFormatUNorm8 && vertexCount != 0)
            RenormaliseWeightBytes(w.dst, w.dstStride, vertexCount, dstDim);
    }
}

void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const uint8_t* srcBuffer,
    const VertexData& destination, uint8_t* dstBuffer)
{
    ConvertVertexChannels(vertexCount, channelMask, source.GetStreams(), source.GetChannels(), srcBuffer, destination.GetStreams(),
        destination.GetChannels(), dstBuffer);
}

namespace
{
bool DimensionAccepted(const uint32_t* accepted, uint32_t format, uint32_t dimension)
{
    return format < kVertexFormatCount && dimension >= 1 && dimension <= 32 && ((accepted[format] >> (dimension - 1)) & 1u) != 0;
}
} // namespace

void GetDeviceChannelFormats(const GraphicsCaps& caps, uint32_t skinningFlags, const VertexData& data,
    ChannelFormat formats[kVertexChannelCount], uint32_t& changedMask)
{
    GetDeviceChannelFormats(caps.vertexFormatComponents, skinningFlags, data, formats, changedMask);
}

void GetDeviceChannelFormats(const uint32_t acceptedDimensions[kVertexFormatCount], uint32_t skinningFlags, const VertexData& data,
    ChannelFormat formats[kVertexChannelCount], uint32_t& changedMask)
{
    data.GetChannelFormats(formats);
    changedMask = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelFormat start = formats[i];
        if (start.dimension == 0 || start.format == kVertexFormatFloat)
            continue;
        uint32_t format = start.format;
        uint32_t dim = start.dimension;
        while (!DimensionAccepted(acceptedDimensions, format, dim))
        {
            if (dim <= 3 && DimensionAccepted(acceptedDimensions, format, dim + 1))
            {
                ++dim;
                continue;
            }
            if (format == kVertexFormatUInt32 || format == kVertexFormatSInt32 || format == kVertexFormatFloat)
                break;
            switch (format)
            {
                case kVertexFormatUInt8: format = kVertexFormatUInt16; break;
                case kVertexFormatSInt8: format = kVertexFormatSInt16; break;
                case kVertexFormatUInt16: format = kVertexFormatUInt32; break;
                case kVertexFormatSInt16: format = kVertexFormatSInt32; break;
                case kVertexFormatUNorm8:
                case kVertexFormatSNorm8: format = kVertexFormatFloat16; break;
                default:
                {
                    format = kVertexFormatFloat;
                    const uint32_t wide = data.GetChannel(i).dimension >> 4;
                    if (wide != 0)
                        dim = wide;
                    break;
                }
            }
        }
        if (format != start.format || dim != start.dimension)
        {
            formats[i].format = static_cast<uint8_t>(format);
            formats[i].dimension = static_cast<uint8_t>(dim);
            changedMask |= 1u << i;
        }
    }
    if ((data.GetChannel(kVertexChannelBlendIndices).dimension & 15u) != 0 && (skinningFlags & kSkinningReadsStoredFormats) == 0)
    {
        static const uint8_t kSkinDims[3] = {3, 3, 4};
        for (int i = 0; i < 3; ++i)
        {
            if (formats[i].dimension == 0)
                continue;
            if (formats[i].format != kVertexFormatFloat || formats[i].dimension != kSkinDims[i])
            {
                formats[i].format = kVertexFormatFloat;
                formats[i].dimension = kSkinDims[i];
                changedMask |= 1u << i;
            }
        }
    }
}
