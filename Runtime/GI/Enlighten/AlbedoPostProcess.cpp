/*
 * Fills uncovered texels from covered neighbours and halves images with a 2 x 2 average, for byte
 * and half-float texels alike. The templates hold the algorithms; a texel type supplies the
 * conversion to and from float, and the public functions bind the two. DilateAndDownsample works
 * on its own copy of the image, running the dilation passes first, while the chart index map still
 * matches the image size, and the halvings after them.
 */
#include "Runtime/GI/Enlighten/AlbedoPostProcess.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Graphics/HalfFloat.h"

namespace
{
// Reads one texel as floats in the units the weighting uses: bytes as 0..1,
// halves as their values.
struct Rgba8Texel
{
    using Channel = uint8_t;
    static float Read(Channel c) { return float(c) / 255.0f; }
    static Channel Write(float v) { return Channel(v * 255.0f); }  // truncated, as the byte average is
};

struct RgbaHalfTexel
{
    using Channel = uint16_t;
    static float Read(Channel c) { return HalfToFloat(c); }
    static Channel Write(float v) { return FloatToHalf(v); }
};

// Reads only source and writes only destination, so a texel filled in this pass cannot feed its
// neighbours until the next one. Each pass thus grows the covered area by at most one texel, and
// the two buffers must not overlap.
template <class Texel>
void DilatePass(const typename Texel::Channel* source, typename Texel::Channel* destination, int width, int height, const int32_t* chartIndexMap)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t t = size_t(y) * size_t(width) + size_t(x);
            const typename Texel::Channel* texel = source + t * 4;
            if (Texel::Read(texel[3]) != 0.0f)
            {
                // Covered texels are copied bit for bit, without the trip through float and back.
                std::memcpy(destination + t * 4, texel, 4 * sizeof(typename Texel::Channel));
                continue;
            }
            int covered = 0;
            float alphaSum = 0.0f;
            float sums[3] = { 0.0f, 0.0f, 0.0f };
            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const size_t n = size_t(ny) * size_t(width) + size_t(nx);
                    // Texels of another chart may lie next to this one in the image yet belong to
                    // a different surface, so their colour must not bleed in.
                    if (chartIndexMap && chartIndexMap[n] != chartIndexMap[t])
                        continue;
                    const typename Texel::Channel* neighbour = source + n * 4;
                    const float alpha = Texel::Read(neighbour[3]);
                    if (alpha == 0.0f)
                        continue;
                    ++covered;
                    alphaSum += alpha;
                    for (int c = 0; c < 3; ++c)
                        sums[c] += Texel::Read(neighbour[c]) * alpha;
                }
            }
            // Leaving here also keeps the divisions below away from a zero alphaSum and a zero
            // count.
            if (covered == 0)
                continue;
            typename Texel::Channel* out = destination + t * 4;
            // Colour is weighted by alpha, while alpha is the plain mean of the covered
            // neighbours. Red 1 at alpha 1 beside red 0 at alpha 0.2 gives red 1 / 1.2 = 0.83 and
            // alpha 1.2 / 2 = 0.6.
            for (int c = 0; c < 3; ++c)
                out[c] = Texel::Write(sums[c] / alphaSum);
            out[3] = Texel::Write(alphaSum / float(covered));
        }
    }
}

template <class Texel, class Average>
void Downsample(typename Texel::Channel* image, int width, int height, Average average)
{
    // An odd last column or row is dropped: width 5 gives 2 output texels from columns 0 to 3,
    // while the source stride stays 5.
    const int outWidth = width / 2, outHeight = height / 2;
    // Output texel (x, y) only reads rows 2y and 2y + 1, at or after its own
    // packed position, so the pass can run in place front to back.
    for (int y = 0; y < outHeight; ++y)
    {
        for (int x = 0; x < outWidth; ++x)
        {
            const typename Texel::Channel* a = image + (size_t(2 * y) * size_t(width) + size_t(2 * x)) * 4;
            const typename Texel::Channel* b = a + size_t(width) * 4;
            typename Texel::Channel out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = average(a[c], a[4 + c], b[c], b[4 + c]);
            std::memcpy(image + (size_t(y) * size_t(outWidth) + size_t(x)) * 4, out, sizeof(out));
        }
    }
}

template <class Texel, class Average>
void DilateAndDownsample(const typename Texel::Channel* image, int width, int height, int downsampleCount, int dilationPasses,
    typename Texel::Channel* destination, const int32_t* chartIndexMap, Average average)
{
    const size_t channels = size_t(width) * size_t(height) * 4;
    // The input is copied, so the caller's image stays unchanged. After each swap a holds the
    // newest result and b the pass before it.
    std::vector<typename Texel::Channel> a(image, image + channels), b(channels, 0);
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        DilatePass<Texel>(a.data(), b.data(), width, height, chartIndexMap);
        std::swap(a, b);
    }
    for (int i = 0; i < downsampleCount; ++i)
    {
        Downsample<Texel>(a.data(), width, height, average);
        // The halved rows are packed, so the new width is also the stride of the next halving: 8 x
        // 8 with a count of 2 ends as the first 2 x 2 texels of a.
        width /= 2;
        height /= 2;
    }
    std::memcpy(destination, a.data(), size_t(width) * size_t(height) * 4 * sizeof(typename Texel::Channel));
}

// Summed as unsigned so four bytes cannot overflow, then truncated: 255, 255, 255 and 254 give
// 1019 / 4 = 254.
uint8_t AverageBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return uint8_t((unsigned(a) + b + c + d) / 4); }

uint16_t AverageHalves(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return FloatToHalf((HalfToFloat(a) + HalfToFloat(b) + HalfToFloat(c) + HalfToFloat(d)) * 0.25f);
}
}  // namespace

void DilatePassRGBA8(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartIndexMap)
{
    DilatePass<Rgba8Texel>(source, destination, width, height, chartIndexMap);
}

void DilatePassRGBAHalf(const uint16_t* source, uint16_t* destination, int width, int height, const int32_t* chartIndexMap)
{
    DilatePass<RgbaHalfTexel>(source, destination, width, height, chartIndexMap);
}

void DownsampleRGBA8(uint8_t* image, int width, int height) { Downsample<Rgba8Texel>(image, width, height, AverageBytes); }

void DownsampleRGBAHalf(uint16_t* image, int width, int height) { Downsample<RgbaHalfTexel>(image, width, height, AverageHalves); }

void DilateAndDownsampleRGBA8(const uint8_t* image, int width, int height, int downsampleCount, int dilationPasses,
    uint8_t* destination, const int32_t* chartIndexMap)
{
    DilateAndDownsample<Rgba8Texel>(image, width, height, downsampleCount, dilationPasses, destination, chartIndexMap, AverageBytes);
}

void DilateAndDownsampleRGBAHalf(const uint16_t* image, int width, int height, int downsampleCount, int dilationPasses,
    uint16_t* destination, const int32_t* chartIndexMap)
{
    DilateAndDownsample<RgbaHalfTexel>(image, width, height, downsampleCount, dilationPasses, destination, chartIndexMap, AverageHalves);
}
