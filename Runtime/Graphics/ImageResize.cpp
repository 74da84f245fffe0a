// High-quality resampling through the stb image resizer, with one kernel of
// our own (the non-negative Mitchell variant for shrinking float images)
// that the resizer's fixed filter table cannot take.
//
// The resizer's implementation is compiled here, file-local, so that its
// scratch memory comes from the "TempAlloc" label; that is why this file
// stays out of the batched build.
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Memory/MemoryMacros.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_MALLOC(size, context) ((void)(context), ZERUZ_MALLOC_ALIGNED(kMemTempAlloc, (size), 16))
#define STBIR_FREE(ptr, context) ((void)(context), ZERUZ_FREE(kMemTempAlloc, (ptr)))
#include <stb/stb_image_resize.h>

namespace
{
struct ResizeLayout
{
    stbir_datatype type;
    int channels;
    int alpha;  // channel index, or -1 for none
};

ResizeLayout ResizeLayoutOfFormat(TextureFormat format)
{
    switch (format)
    {
        // One plain 8-bit channel: with alpha index 1 the resizer would
        // refuse it, and the scaled blits need the resized image.
        case kTexFormatAlpha8: return {STBIR_TYPE_UINT8, 1, -1};
        case kTexFormatRGB24:
        case kTexFormatBGR24: return {STBIR_TYPE_UINT8, 3, -1};
        case kTexFormatRGBA32:
        case kTexFormatBGRA32: return {STBIR_TYPE_UINT8, 4, 3};
        case kTexFormatARGB32: return {STBIR_TYPE_UINT8, 4, 0};
        case kTexFormatARGBFloat: return {STBIR_TYPE_FLOAT, 4, 0};
        case kTexFormatR16: return {STBIR_TYPE_UINT16, 1, -1};
        case kTexFormatRGBAFloat: return {STBIR_TYPE_FLOAT, 4, 3};
        case kTexFormatRGBFloat: return {STBIR_TYPE_FLOAT, 3, -1};
        default: return {STBIR_TYPE_UINT8, -1, -1};
    }
}

bool IsFloatingPointResizeFormat(TextureFormat format)
{
    return format == kTexFormatARGBFloat || (format >= kTexFormatRHalf && format <= kTexFormatRGBAFloat) ||
           (format >= kTexFormatRGB9e5Float && format <= kTexFormatBC6H);
}

// The per-axis choice: the smooth B-spline when the axis grows or keeps its
// size, Mitchell when it shrinks, the non-negative variant for float data.
int ResizeFilterForAxis(int sourceSize, int destinationSize, TextureFormat format)
{
    if (destinationSize >= sourceSize)
        return kResizeFilterCubicBSpline;
    return IsFloatingPointResizeFormat(format) ? kResizeFilterNonNegativeMitchell : kResizeFilterMitchell;
}

double CubicBSplineKernel(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (4.0 + x * x * (3.0 * x - 6.0)) / 6.0;
    if (x < 2.0)
        return (8.0 + x * (-12.0 + x * (6.0 - x))) / 6.0;
    return 0.0;
}

// Scratch of the own resampler, from the temporary label.
class ResizeScratch
{
public:
    explicit ResizeScratch(size_t bytes) : m_Data(bytes != 0 ? ZERUZ_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16) : nullptr) {}
    ~ResizeScratch()
    {
        if (m_Data != nullptr)
            ZERUZ_FREE(kMemTempAlloc, m_Data);
    }
    ResizeScratch(const ResizeScratch&) = delete;
    ResizeScratch& operator=(const ResizeScratch&) = delete;
    template<class T>
    T* As() const { return static_cast<T*>(m_Data); }

private:
    void* m_Data;
};

// The source taps of every output position along one axis: first index and
// a fixed number of weights, normalised to sum 1.  Source positions outside
// the image are clamped to its edge.
struct ResizeTaps
{
    int width = 0;  // taps per output position
    int* first = nullptr;
    float* weights = nullptr;
};

int ResizeTapWidth(int sourceSize, int destinationSize)
{
    const double scale = double(destinationSize) / double(sourceSize);
    const double radius = 2.0 / (scale < 1.0 ? scale : 1.0);
    return int(std::ceil(radius * 2.0)) + 2;
}

void ComputeResizeTaps(int sourceSize, int destinationSize, int filter, ResizeTaps& taps)
{
    const double scale = double(destinationSize) / double(sourceSize);
    const double kernelScale = scale < 1.0 ? scale : 1.0;
    const double radius = 2.0 / kernelScale;
    for (int o = 0; o < destinationSize; ++o)
    {
        const double center = (o + 0.5) / scale;
        const int first = int(std::ceil(center - radius - 0.5));
        taps.first[o] = first;
        float* w = taps.weights + size_t(o) * taps.width;
        double total = 0.0;
        for (int t = 0; t < taps.width; ++t)
        {
            const double x = ((first + t) + 0.5 - center) * kernelScale;
            const double k = filter == kResizeFilterNonNegativeMitchell ? ResizeKernelNonNegativeMitchell(x) : CubicBSplineKernel(x);
            w[t] = float(k);
            total += k;
        }
        const float norm = total > 0.0 ? float(1.0 / total) : 0.0f;
        for (int t = 0; t < taps.width; ++t)
            w[t] *= norm;
    }
}

int ClampResizeIndex(int i, int size)
{
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Separable float resampler: rows first into a scratch image, then columns
// into the destination.  Alpha is taken as premultiplied, so every channel
// is filtered alike.
bool ResizeFloatSeparable(ImageReference& dst, const ImageReference& src, int channels, int filterX, int filterY)
{
    const int sw = src.GetWidth(), sh = src.GetHeight(), dw = dst.GetWidth(), dh = dst.GetHeight();
    ResizeTaps tx, ty;
    tx.width = ResizeTapWidth(sw, dw);
    ty.width = ResizeTapWidth(sh, dh);
    const size_t rowFloats = size_t(sw) * channels;
    const size_t midRowFloats = size_t(dw) * channels;
    const size_t bytes = (size_t(dw) + dh) * sizeof(int) + (size_t(dw) * tx.width + size_t(dh) * ty.width) * sizeof(float) +
                         (rowFloats + midRowFloats * (size_t(sh) + 1)) * sizeof(float) + 64;
    ResizeScratch scratch(bytes);
    if (scratch.As<void>() == nullptr)
        return false;
    float* cursor = scratch.As<float>();
    float* row = cursor;
    cursor += rowFloats;
    float* mid = cursor;
    cursor += midRowFloats * sh;
    float* outRow = cursor;
    cursor += midRowFloats;
    tx.weights = cursor;
    cursor += size_t(dw) * tx.width;
    ty.weights = cursor;
    cursor += size_t(dh) * ty.width;
    tx.first = reinterpret_cast<int*>(cursor);
    ty.first = tx.first + dw;
    ComputeResizeTaps(sw, dw, filterX, tx);
    ComputeResizeTaps(sh, dh, filterY, ty);

    for (int y = 0; y < sh; ++y)
    {
        std::memcpy(row, src.GetRowPtr(y), rowFloats * sizeof(float));
        float* out = mid + midRowFloats * y;
        for (int o = 0; o < dw; ++o)
        {
            const float* w = tx.weights + size_t(o) * tx.width;
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int t = 0; t < tx.width; ++t)
            {
                const float* p = row + size_t(ClampResizeIndex(tx.first[o] + t, sw)) * channels;
                for (int c = 0; c < channels; ++c)
                    acc[c] += w[t] * p[c];
            }
            for (int c = 0; c < channels; ++c)
                out[size_t(o) * channels + c] = acc[c];
        }
    }
    for (int o = 0; o < dh; ++o)
    {
        const float* w = ty.weights + size_t(o) * ty.width;
        std::memset(outRow, 0, midRowFloats * sizeof(float));
        for (int t = 0; t < ty.width; ++t)
        {
            const float weight = w[t];
            if (weight == 0.0f)
                continue;
            const float* in = mid + midRowFloats * ClampResizeIndex(ty.first[o] + t, sh);
            for (size_t i = 0; i < midRowFloats; ++i)
                outRow[i] += weight * in[i];
        }
        std::memcpy(dst.GetRowPtr(o), outRow, midRowFloats * sizeof(float));
    }
    return true;
}
} // namespace

double ResizeKernelNonNegativeMitchell(double x)
{
    const double t = std::fabs(x);
    if (t >= 2.0)
        return 0.0;
    const double m = t < 1.0 ? (21.0 * t * t * t - 36.0 * t * t + 16.0) / 18.0 : (-7.0 * t * t * t + 36.0 * t * t - 60.0 * t + 32.0) / 18.0;
    return (m + 2.0 / 27.0) * 27.0 / 35.0;
}

int ResizeImageStbFilter(int sourceSize, int destinationSize, TextureFormat format)
{
    return ResizeFilterForAxis(sourceSize, destinationSize, format);
}

bool ResizeImageStb(ImageReference& dst, const ImageReference& src, bool sRGB)
{
    if (src.GetImageData() == nullptr || dst.GetImageData() == nullptr || src.GetFormat() != dst.GetFormat() || src.GetWidth() <= 0 ||
        src.GetHeight() <= 0 || dst.GetWidth() <= 0 || dst.GetHeight() <= 0)
        return false;
    const TextureFormat format = src.GetFormat();
    const ResizeLayout layout = ResizeLayoutOfFormat(format);
    // The resizer's own refusal of these goes through an assertion and a
    // scratch size computed from the bad count: refuse before calling it.
    if (layout.channels <= 0 || layout.alpha >= layout.channels)
        return false;
    const int filterX = ResizeFilterForAxis(src.GetWidth(), dst.GetWidth(), format);
    const int filterY = ResizeFilterForAxis(src.GetHeight(), dst.GetHeight(), format);
    if (filterX == kResizeFilterNonNegativeMitchell || filterY == kResizeFilterNonNegativeMitchell)
        return ResizeFloatSeparable(dst, src, layout.channels, filterX, filterY);
    return stbir_resize(src.GetImageData(), src.GetWidth(), src.GetHeight(), src.GetRowBytes(), dst.GetImageData(), dst.GetWidth(),
                        dst.GetHeight(), dst.GetRowBytes(), layout.type, layout.channels, layout.alpha, STBIR_FLAG_ALPHA_PREMULTIPLIED,
                        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, stbir_filter(filterX), stbir_filter(filterY),
                        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

// The filter argument of the blits is kept for their callers; the filter
// follows each axis' direction.
bool ResizeImage(const ImageReference& source, ImageReference& destination, int filter)
{
    (void)filter;
    return ResizeImageStb(destination, source, false);
}
