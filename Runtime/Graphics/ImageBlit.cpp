// The CPU image blits: copies, conversions, point and bilinear scaling,
// placed copies, fills and row flips over `ImageReference` views.
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RGB9E5.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
bool HasPixels(const ImageReference& image)
{
    return image.GetWidth() > 0 && image.GetHeight() > 0 && image.GetImageData() != nullptr;
}

// ---- Samplers -----------------------------------------------------------------

template<int N>
void PointSampleRow(const RowJob& job)
{
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    uint64_t x = job.x;
    for (uint64_t i = 0, count = job.count, step = job.step; i < count; ++i, d += N, x += step)
        std::memcpy(d, s + (x >> 16) * N, N);
}

// Byte channels with 8-bit weights: 4, 3 and 1 bytes per pixel.
template<int N>
void BilinearSampleBytes(const RowJob& job)
{
    const uint32_t fy = job.weight >> 8;
    uint8_t* d = job.destination;
    uint64_t x = job.x;
    const uint8_t* const upper = job.source;
    const uint8_t* const lower = job.source2;
    for (uint64_t i = 0, count = job.count, step = job.step; i < count; ++i, d += N, x += step)
    {
        const uint32_t fx = uint32_t(x >> 8) & 255;
        const uint64_t c = x >> 16;
        const uint64_t c1 = fx != 0 ? c + 1 : c;
        const uint8_t* a = upper + c * N;
        const uint8_t* b = upper + c1 * N;
        const uint8_t* e = lower + c * N;
        const uint8_t* f = lower + c1 * N;
        for (int k = 0; k < N; ++k)
        {
            const uint32_t top = (a[k] * (256 - fx) + b[k] * fx) / 256;
            const uint32_t bottom = (e[k] * (256 - fx) + f[k] * fx) / 256;
            d[k] = uint8_t((top * (256 - fy) + bottom * fy) / 256);
        }
    }
}

#if defined(__SSE2__)
// Four byte channels in 16-bit vector lanes (no lane exceeds 255 x 256): the upper and lower rows' pixels
// side by side, horizontal lerps at once, then the vertical lerp.
void BilinearSampleBytes4(const RowJob& job)
{
    const __m128i zero = _mm_setzero_si128();
    const uint32_t fy = job.weight >> 8;
    const __m128i wy = _mm_set_epi16(short(fy), short(fy), short(fy), short(fy), short(256 - fy), short(256 - fy), short(256 - fy), short(256 - fy));
    uint8_t* d = job.destination;
    uint64_t x = job.x;
    const uint8_t* const upper = job.source;
    const uint8_t* const lower = job.source2;
    for (uint64_t i = 0, count = job.count, step = job.step; i < count; ++i, d += 4, x += step)
    {
        const uint32_t fx = uint32_t(x >> 8) & 255;
        const uint64_t c = x >> 16;
        const uint64_t c1 = fx != 0 ? c + 1 : c;
        uint32_t a, b, e, f;
        std::memcpy(&a, upper + c * 4, 4);
        std::memcpy(&b, upper + c1 * 4, 4);
        std::memcpy(&e, lower + c * 4, 4);
        std::memcpy(&f, lower + c1 * 4, 4);
        const __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(e))), zero);
        const __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(b)), _mm_cvtsi32_si128(int(f))), zero);
        const __m128i h = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - fx))), _mm_mullo_epi16(right, _mm_set1_epi16(short(fx)))), 8);
        const __m128i v = _mm_mullo_epi16(h, wy);
        const __m128i sum = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), 8);
        const uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
        std::memcpy(d, &out, 4);
    }
}
#endif

inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w, uint32_t scale)
{
    return (a * (scale - w) + b * w) / scale;
}

// 16-bit pixels made of fields (shift, width); weights of Scale steps.
template<int Scale, int XShift, int FieldCount>
void BilinearSample16(const RowJob& job, const int (&fields)[FieldCount][2])
{
    const uint32_t fy = job.weight >> XShift;
    uint8_t* d = job.destination;
    uint64_t x = job.x;
    const uint8_t* const upper = job.source;
    const uint8_t* const lower = job.source2;
    for (uint64_t i = 0, count = job.count, step = job.step; i < count; ++i, d += 2, x += step)
    {
        const uint32_t fx = uint32_t(x >> XShift) & (Scale - 1);
        const uint64_t c = x >> 16;
        const uint64_t c1 = fx != 0 ? c + 1 : c;
        uint16_t a, b, e, f;
        std::memcpy(&a, upper + c * 2, 2);
        std::memcpy(&b, upper + c1 * 2, 2);
        std::memcpy(&e, lower + c * 2, 2);
        std::memcpy(&f, lower + c1 * 2, 2);
        uint32_t out = 0;
        for (const auto& field : fields)
        {
            const uint32_t mask = (1u << field[1]) - 1;
            const int sh = field[0];
            const uint32_t top = Lerp((a >> sh) & mask, (b >> sh) & mask, fx, Scale);
            const uint32_t bottom = Lerp((e >> sh) & mask, (f >> sh) & mask, fx, Scale);
            out |= (Lerp(top, bottom, fy, Scale) & mask) << sh;
        }
        const uint16_t v = uint16_t(out);
        std::memcpy(d, &v, 2);
    }
}

const int k565Fields[3][2] = {{0, 5}, {5, 6}, {11, 5}};
const int kNibbleFields[4][2] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
const int kRG16Fields[2][2] = {{0, 8}, {8, 8}};
const int kR16Fields[1][2] = {{0, 16}};

void BilinearSampleRow565(const RowJob& job) { BilinearSample16<32, 11>(job, k565Fields); }
void BilinearSampleRowNibbles(const RowJob& job) { BilinearSample16<16, 12>(job, kNibbleFields); }
void BilinearSampleRowRG16(const RowJob& job) { BilinearSample16<65536, 0>(job, kRG16Fields); }
void BilinearSampleRowR16(const RowJob& job) { BilinearSample16<65536, 0>(job, kR16Fields); }

// Floating-point texels: N components of float, half or the shared-exponent word.
enum FloatStorage { kStoreFloat, kStoreHalf, kStoreE5 };

template<FloatStorage St, int N>
inline void LoadTexel(const uint8_t* p, float out[4])
{
    if constexpr (St == kStoreFloat)
        std::memcpy(out, p, 4 * N);
    else if constexpr (St == kStoreHalf)
    {
        for (int k = 0; k < N; ++k)
        {
            uint16_t h;
            std::memcpy(&h, p + 2 * k, 2);
            out[k] = HalfToFloat(h);
        }
    }
    else
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        const ColorRGBAf c = UnpackRGB9e5(w);
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = 1.0f;
    }
}

template<FloatStorage St, int N>
inline void StoreTexel(uint8_t* p, const float v[4])
{
    if constexpr (St == kStoreFloat)
        std::memcpy(p, v, 4 * N);
    else if constexpr (St == kStoreHalf)
    {
        for (int k = 0; k < N; ++k)
        {
            const uint16_t h = FloatToHalf(v[k]);
            std::memcpy(p + 2 * k, &h, 2);
        }
    }
    else
    {
        const uint32_t w = PackRGB9e5(v[0], v[1], v[2]);
        std::memcpy(p, &w, 4);
    }
}

template<FloatStorage St, int N>
void BilinearSampleRowFloat(const RowJob& job)
{
    constexpr int kBytes = St == kStoreFloat ? 4 * N : (St == kStoreHalf ? 2 * N : 4);
    constexpr int kComponents = St == kStoreE5 ? 4 : N;
    const float wy = job.floatWeight;
    uint8_t* d = job.destination;
    uint64_t x = job.x;
    const uint8_t* const upper = job.source;
    const uint8_t* const lower = job.source2;
    for (uint64_t i = 0, count = job.count, step = job.step; i < count; ++i, d += kBytes, x += step)
    {
        const float wx = float(uint32_t(x & 0xFFFF)) * (1.0f / 65536.0f);
        const uint64_t c = x >> 16;
        const uint64_t c1 = (x & 0xFFFF) != 0 ? c + 1 : c;
        float a[4], b[4], e[4], f[4], r[4];
        LoadTexel<St, N>(upper + c * kBytes, a);
        LoadTexel<St, N>(upper + c1 * kBytes, b);
        LoadTexel<St, N>(lower + c * kBytes, e);
        LoadTexel<St, N>(lower + c1 * kBytes, f);
        for (int k = 0; k < kComponents; ++k)
        {
            const float top = (1.0f - wx) * a[k] + wx * b[k];
            const float bottom = (1.0f - wx) * e[k] + wx * f[k];
            r[k] = (1.0f - wy) * top + wy * bottom;
        }
        StoreTexel<St, N>(d, r);
    }
}

RowFunction GetFloatSampler(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRFloat: return &BilinearSampleRowFloat<kStoreFloat, 1>;
        case kTexFormatRGFloat: return &BilinearSampleRowFloat<kStoreFloat, 2>;
        case kTexFormatRGBFloat: return &BilinearSampleRowFloat<kStoreFloat, 3>;
        case kTexFormatRGBAFloat:
        case kTexFormatARGBFloat: return &BilinearSampleRowFloat<kStoreFloat, 4>;
        case kTexFormatRHalf: return &BilinearSampleRowFloat<kStoreHalf, 1>;
        case kTexFormatRGHalf: return &BilinearSampleRowFloat<kStoreHalf, 2>;
        case kTexFormatRGBAHalf: return &BilinearSampleRowFloat<kStoreHalf, 4>;
        case kTexFormatRGB9e5Float: return &BilinearSampleRowFloat<kStoreE5, 1>;
        default: return nullptr;
    }
}

RowFunction GetPointSampler(TextureFormat format)
{
    switch (GetPixelFormatInfo(format).bytesPerPixel)
    {
        case 1: return &PointSampleRow<1>;
        case 2: return &PointSampleRow<2>;
        case 3: return &PointSampleRow<3>;
        case 4: return &PointSampleRow<4>;
        default: return nullptr;
    }
}

RowFunction GetBilinearSampler(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatARGB32:
        case kTexFormatRGBA32Native:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32:
#if defined(__SSE2__)
            return &BilinearSampleBytes4;
#else
            return &BilinearSampleBytes<4>;
#endif
        case kTexFormatRGB24:
        case kTexFormatBGR24: return &BilinearSampleBytes<3>;
        case kTexFormatLuminance8:
        case kTexFormatAlpha8:
        case kTexFormatR8: return &BilinearSampleBytes<1>;
        case kTexFormatRGB565: return &BilinearSampleRow565;
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444: return &BilinearSampleRowNibbles;
        case kTexFormatRG16: return &BilinearSampleRowRG16;
        case kTexFormatR16: return &BilinearSampleRowR16;
        default: return nullptr;
    }
}

RowRunner RunnerOf(RowFunction f)
{
    return f != nullptr ? RowRunner{&RunRow, reinterpret_cast<const void*>(f)} : RowRunner{nullptr, nullptr};
}

// 16.16 steps in 64 bits, so sizes of 32768 and more do not overflow.
struct AxisSteps
{
    uint64_t start, step;
};

AxisSteps BilinearSteps(int source, int destination)
{
    const uint64_t s = uint64_t(source) << 16;
    if (destination < source)
    {
        const uint64_t step = s / uint64_t(destination);
        return AxisSteps{step / 2 - 32768, step};
    }
    const uint64_t span = destination > 1 ? uint64_t(destination - 1) : 1;
    return AxisSteps{0, (s - 65536) / span};
}

AxisSteps PointSteps(int source, int destination)
{
    const uint64_t step = (uint64_t(source) << 16) / uint64_t(destination);
    return AxisSteps{step / 2, step};
}

ImageReference FlippedView(const ImageReference& image)
{
    return ImageReference(image.GetWidth(), image.GetHeight(), -image.GetRowBytes(), image.GetFormat(),
                          image.GetImageData() != nullptr ? image.GetRowPtr(image.GetHeight() - 1) : nullptr);
}

const TextureFormat kWorkingFormats[] = {kTexFormatARGB32, kTexFormatRGBA32Native, kTexFormatBGRA32, kTexFormatRGBA32,
                                         kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGB565, kTexFormatARGB4444,
                                         kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatRG16, kTexFormatLuminance8};
} // namespace

// ---- Public operations -------------------------------------------------------------

RowRunner GetRowSampler(TextureFormat source, TextureFormat destination, int scaling)
{
    switch (scaling)
    {
        case kImageScalingNone: return GetRowConverter(source, destination);
        case kImageScalingPoint: return RunnerOf(GetPointSampler(source));
        case kImageScalingBilinear: return RunnerOf(GetBilinearSampler(source));
        default: return RowRunner{nullptr, nullptr};
    }
}

void IntersectRects(IntRect& r, const IntRect& o)
{
    const int x = r.x > o.x ? r.x : o.x;
    const int y = r.y > o.y ? r.y : o.y;
    const int64_t right = std::min(int64_t(r.x) + r.width, int64_t(o.x) + o.width);
    const int64_t bottom = std::min(int64_t(r.y) + r.height, int64_t(o.y) + o.height);
    r.width = right - x > 0 ? int(right - x) : 0;
    r.height = bottom - y > 0 ? int(bottom - y) : 0;
    r.x = x;
    r.y = y;
}

void ImageBlit(const ImageReference& source, const ImageReference& destination, int scaling)
{
    EnsureRowConverterTables();
    if (!HasPixels(source) || !HasPixels(destination))
        return;
    const bool scale = (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
                       (scaling == kImageScalingPoint || scaling == kImageScalingBilinear);
    const bool same = source.GetFormat() == destination.GetFormat();
    if (!scale && same)
    {
        const int height = std::min(source.GetHeight(), destination.GetHeight());
        const size_t bytes = size_t(std::min(source.GetWidth(), destination.GetWidth())) * GetPixelFormatInfo(source.GetFormat()).bytesPerPixel;
        for (int y = 0; y < height; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsFloatingPointFormat(source.GetFormat()) || IsFloatingPointFormat(destination.GetFormat()))
        ImageBlitWithFloat(source, destination, scaling);
    else if (scale)
        ImageBlitScaled(source, destination, scaling);
    else
        ImageConvertFormat(source, destination);
}

void ImageBlitFlipped(const ImageReference& source, const ImageReference& destination, int scaling)
{
    ImageBlit(FlippedView(source), destination, scaling);
}

void ImageBlitAt(const ImageReference& source, const ImageReference& destination, int x, int y)
{
    if (!HasPixels(source) || !HasPixels(destination))
        return;
    IntRect r{0, 0, destination.GetWidth(), destination.GetHeight()};
    IntersectRects(r, IntRect{x, y, source.GetWidth(), source.GetHeight()});
    if (r.width == 0 || r.height == 0)
        return;
    const int64_t db = GetPixelFormatInfo(destination.GetFormat()).bytesPerPixel;
    const int64_t sb = GetPixelFormatInfo(source.GetFormat()).bytesPerPixel;
    const ImageReference dst(r.width, r.height, destination.GetRowBytes(), destination.GetFormat(), destination.GetRowPtr(r.y) + r.x * db);
    const ImageReference src(r.width, r.height, source.GetRowBytes(), source.GetFormat(), source.GetRowPtr(r.y - y) + (r.x - x) * sb);
    ImageBlit(src, dst, kImageScalingNone);
}

void ImageBlitAtFlipped(const ImageReference& source, const ImageReference& destination, int x, int y)
{
    ImageBlitAt(FlippedView(source), destination, x, y);
}

void ImageBlitScaled(const ImageReference& source, const ImageReference& destination, int scaling)
{
    if (!HasPixels(source) || !HasPixels(destination))
        return;
    const TextureFormat sf = source.GetFormat(), df = destination.GetFormat();
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    const bool bilinear = scaling == kImageScalingBilinear;
    TextureFormat working = kTexFormatNone;
    if (sf == df)
        working = sf;
    else if (!bilinear)
        working = sw > dw ? sf : df;
    else
    {
        for (TextureFormat f : kWorkingFormats)
            if (f == sf || f == df)
            {
                working = f;
                break;
            }
    }
    RowRunner sampler = working != kTexFormatNone ? GetRowSampler(working, working, scaling) : RowRunner{nullptr, nullptr};
    if (!sampler)
    {
        working = kTexFormatARGB32;
        sampler = GetRowSampler(working, working, scaling);
    }
    const bool convertSource = working != sf, convertDestination = working != df;
    FormatConversion toWorking, fromWorking;
    if (convertSource)
    {
        toWorking = PrepareFormatConversion(sf, working);
        if (!toWorking.IsConvertible())
            return;
    }
    if (convertDestination)
    {
        fromWorking = PrepareFormatConversion(working, df);
        if (!fromWorking.IsConvertible())
            return;
    }
    const AxisSteps xs = bilinear ? BilinearSteps(sw, dw) : PointSteps(sw, dw);
    const AxisSteps ys = bilinear ? BilinearSteps(sh, dh) : PointSteps(sh, dh);
    const size_t wb = GetPixelFormatInfo(working).bytesPerPixel;
    const int widest = std::max(convertSource ? sw : 0, convertDestination ? dw : 0);
    const size_t bufferBytes = wb * (size_t(widest) + 1);
    const int bufferCount = (convertSource ? (bilinear ? 2 : 1) : 0) + (convertDestination ? 1 : 0);
    uint8_t* block = bufferCount > 0 ? static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, bufferBytes * size_t(bufferCount))) : nullptr;
    uint8_t* bufferA = nullptr;
    uint8_t* bufferB = nullptr;
    uint8_t* rowOut = nullptr;
    {
        uint8_t* next = block;
        if (convertSource)
        {
            bufferA = next;
            next += bufferBytes;
            if (bilinear)
            {
                bufferB = next;
                next += bufferBytes;
            }
        }
        if (convertDestination)
            rowOut = next;
    }
    int64_t rowA = -1, rowB = -1;
    RowJob convertJob{};
    convertJob.count = uint64_t(sw);
    convertJob.sourceBytesPerPixel = uint8_t(GetPixelFormatInfo(sf).bytesPerPixel);
    convertJob.destinationBytesPerPixel = uint8_t(wb);
    auto convertInto = [&](uint8_t* buffer, int64_t row) {
        convertJob.source = source.GetRowPtr(int(row));
        convertJob.destination = buffer;
        ConvertRow(toWorking, convertJob);
    };
    RowJob outJob{};
    outJob.count = uint64_t(dw);
    outJob.sourceBytesPerPixel = uint8_t(wb);
    outJob.destinationBytesPerPixel = uint8_t(GetPixelFormatInfo(df).bytesPerPixel);
    outJob.source = rowOut;
    for (int j = 0; j < dh; ++j)
    {
        const uint64_t y = ys.start + uint64_t(j) * ys.step;
        const int64_t r0 = int64_t(y >> 16);
        const int64_t r1 = r0 + 1 < sh ? r0 + 1 : r0;
        const uint8_t* upper;
        const uint8_t* lower;
        if (convertSource)
        {
            if (rowA != r0)
            {
                if (bilinear && rowB == r0)
                {
                    std::swap(bufferA, bufferB);
                    std::swap(rowA, rowB);
                }
                else
                {
                    convertInto(bufferA, r0);
                    rowA = r0;
                }
            }
            if (bilinear && rowB != r1)
            {
                convertInto(bufferB, r1);
                rowB = r1;
            }
            upper = bufferA;
            lower = bilinear ? bufferB : bufferA;
        }
        else
        {
            upper = source.GetRowPtr(int(r0));
            lower = source.GetRowPtr(int(r1));
        }
        RowJob job{};
        job.destination = convertDestination ? rowOut : destination.GetRowPtr(j);
        job.source = upper;
        job.source2 = lower;
        job.destinationBytesPerPixel = uint8_t(wb);
        job.sourceBytesPerPixel = uint8_t(wb);
        job.count = uint64_t(dw);
        job.x = xs.start;
        job.step = xs.step;
        job.weight = uint32_t(y & 0xFFFF);
        sampler.Run(job);
        if (convertDestination)
        {
            outJob.destination = destination.GetRowPtr(j);
            ConvertRow(fromWorking, outJob);
        }
    }
    if (block != nullptr)
        ZERUZ_FREE(kMemTempAlloc, block);
}

void ImageBlitBilinearFloat(const ImageReference& source, const ImageReference& destination)
{
    if (source.GetFormat() != destination.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    if (!HasPixels(source) || !HasPixels(destination))
        return;
    const RowFunction sampler = GetFloatSampler(source.GetFormat());
    if (sampler == nullptr)
        return;
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    const AxisSteps xs = BilinearSteps(sw, dw), ys = BilinearSteps(sh, dh);
    const uint8_t bpp = uint8_t(GetBytesFromTextureFormat(source.GetFormat()));
    uint64_t y = ys.start;
    for (int j = 0; j < dh; ++j, y += ys.step)
    {
        const int r0 = int(y >> 16);
        const int r1 = r0 + 1 < sh ? r0 + 1 : r0;
        RowJob job{};
        job.destination = destination.GetRowPtr(j);
        job.source = source.GetRowPtr(r0);
        job.source2 = source.GetRowPtr(r1);
        job.destinationBytesPerPixel = bpp;
        job.sourceBytesPerPixel = bpp;
        job.count = uint64_t(dw);
        job.x = xs.start;
        job.step = xs.step;
        job.floatWeight = float(uint32_t(y & 0xFFFF)) * (1.0f / 65536.0f);
        sampler(job);
    }
}

void ImageBlitWithFloat(const ImageReference& source, const ImageReference& destination, int scaling)
{
    const bool scale = (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
                       (scaling == kImageScalingPoint || scaling == kImageScalingBilinear);
    const bool sourceFloat = IsFloatingPointFormat(source.GetFormat());
    const bool destinationFloat = IsFloatingPointFormat(destination.GetFormat());
    if (!scale)
    {
        ImageConvertFormat(source, destination);
        return;
    }
    if (sourceFloat && destinationFloat)
        ImageBlitBilinearFloat(source, destination);
    else if (sourceFloat)
    {
        Image temporary(destination.GetWidth(), destination.GetHeight(), source.GetFormat(), kMemTempAlloc);
        ImageBlitBilinearFloat(source, temporary);
        ImageConvertFormat(temporary, destination);
    }
    else
    {
        Image temporary(source.GetWidth(), source.GetHeight(), destination.GetFormat(), kMemTempAlloc);
        ImageConvertFormat(source, temporary);
        ImageBlitBilinearFloat(temporary, destination);
    }
}

namespace
{
int HighestBit(uint32_t v)
{
    int bit = -1;
    while (v != 0)
    {
        v >>= 1;
        ++bit;
    }
    return bit;
}

uint32_t FillChannel(uint32_t color, uint32_t channelMask, int colorTop)
{
    if (channelMask == 0)
        return 0;
    const int t = HighestBit(channelMask);
    const uint32_t byteMask = 0xFFu << (colorTop - 7);
    const uint32_t moved = color & byteMask;
    const uint32_t shifted = t >= colorTop ? moved << (t - colorTop) : moved >> (colorTop - t);
    return shifted & channelMask;
}

template<int N>
void FillRow(uint8_t* row, int width, uint32_t value, uint32_t mask)
{
    for (int x = 0; x < width; ++x, row += N)
    {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row, N);
        pixel = (value & mask) | (pixel & ~mask);
        std::memcpy(row, &pixel, N);
    }
}

template<int N>
void SwapRowUnits(uint8_t* a, uint8_t* b, int64_t units)
{
    uint8_t t[N];
    for (int64_t i = 0; i < units; ++i, a += N, b += N)
    {
        std::memcpy(t, a, N);
        std::memcpy(a, b, N);
        std::memcpy(b, t, N);
    }
}
} // namespace

void ImageFill(const ImageReference& image, const ColorRGBA32& color, uint32_t fillMask)
{
    if (IsFloatingPointFormat(image.GetFormat()))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (!HasPixels(image))
        return;
    const PixelFormatInfo& info = GetPixelFormatInfo(image.GetFormat());
    const uint32_t writeMask = ((fillMask & 1) ? (info.redMask | info.greenMask | info.blueMask) : 0u) | ((fillMask & 2) ? info.alphaMask : 0u);
    const uint32_t c = uint32_t(color.r) | (uint32_t(color.g) << 8) | (uint32_t(color.b) << 16) | (uint32_t(color.a) << 24);
    const uint32_t value = FillChannel(c, info.redMask, 7) | FillChannel(c, info.greenMask, 15) | FillChannel(c, info.blueMask, 23) |
                           FillChannel(c, info.alphaMask, 31);
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        switch (info.bytesPerPixel)
        {
            case 1: FillRow<1>(row, image.GetWidth(), value, writeMask); break;
            case 2: FillRow<2>(row, image.GetWidth(), value, writeMask); break;
            case 3: FillRow<3>(row, image.GetWidth(), value, writeMask); break;
            case 4: FillRow<4>(row, image.GetWidth(), value, writeMask); break;
            default: return;
        }
    }
}

void ImageFlipRows(const ImageReference& image)
{
    if (image.GetWidth() == 0 || image.GetHeight() < 2 || image.GetImageData() == nullptr ||
        int64_t(image.GetRowBytes()) * (image.GetHeight() - 1) == 0)
        return;
    const PixelFormatInfo& info = GetPixelFormatInfo(image.GetFormat());
    const int64_t rowPixelBytes = int64_t(image.GetWidth()) * info.bytesPerPixel;
    int unit = 0;
    int64_t units = 0;
    if (info.flags & kPixelKindHalf)
    {
        unit = 2;
        units = rowPixelBytes / 2;
    }
    else if (info.flags & kPixelKindFloat)
    {
        unit = 4;
        units = rowPixelBytes / 4;
    }
    else if (info.bytesPerPixel >= 1 && info.bytesPerPixel <= 4)
    {
        unit = int(info.bytesPerPixel);
        units = image.GetWidth();
    }
    else
        return;
    uint8_t* upper = image.GetRowPtr(0);
    uint8_t* lower = image.GetRowPtr(image.GetHeight() - 1);
    while (upper < lower)
    {
        switch (unit)
        {
            case 1: SwapRowUnits<1>(upper, lower, units); break;
            case 2: SwapRowUnits<2>(upper, lower, units); break;
            case 3: SwapRowUnits<3>(upper, lower, units); break;
            default: SwapRowUnits<4>(upper, lower, units); break;
        }
        upper += image.GetRowBytes();
        lower -= image.GetRowBytes();
    }
}
