// Dilation and downsampling of the meta passes' read-back images, on small
// hand-made images whose expected texels follow from the weighted means.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Runtime/GI/Enlighten/AlbedoPostProcess.h"
#include "Runtime/Graphics/HalfFloat.h"

namespace
{
using Rgba = std::array<uint8_t, 4>;

Rgba At(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return { image[i], image[i + 1], image[i + 2], image[i + 3] };
}

void Put(std::vector<uint8_t>& image, int width, int x, int y, Rgba v)
{
    for (int c = 0; c < 4; ++c)
        image[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] = v[size_t(c)];
}
}  // namespace

TEST(GIAlbedoPostProcess, DilationFillsUncoveredTexelsWithTheAlphaWeightedMeanOfTheirCoveredNeighbours)
{
    // 3 x 3: the centre is uncovered, its left and right neighbours covered.
    std::vector<uint8_t> source(3 * 3 * 4, 0), out(3 * 3 * 4, 0);
    Put(source, 3, 0, 1, { 200, 0, 0, 255 });
    Put(source, 3, 2, 1, { 100, 0, 0, 255 });
    DilatePassRGBA8(source.data(), out.data(), 3, 3, nullptr);
    EXPECT_EQ(At(out, 3, 1, 1), (Rgba{ 150, 0, 0, 255 }));
    EXPECT_EQ(At(out, 3, 0, 1), (Rgba{ 200, 0, 0, 255 }));  // covered: copied
    EXPECT_EQ(At(out, 3, 0, 0), (Rgba{ 200, 0, 0, 255 }));  // corner sees only the left one
    EXPECT_EQ(At(out, 3, 1, 0), (Rgba{ 150, 0, 0, 255 }));  // edge sees both

    // Half-covered neighbours weigh by their alpha: (0.8·1 + 0.2·0.5)/1.5 = 0.6,
    // and the alpha is the mean over the covered ones.
    std::vector<uint8_t> weighted(3 * 1 * 4, 0), outWeighted(3 * 4, 0);
    Put(weighted, 3, 0, 0, { 204, 0, 0, 255 });
    Put(weighted, 3, 2, 0, { 51, 0, 0, 127 });
    DilatePassRGBA8(weighted.data(), outWeighted.data(), 3, 1, nullptr);
    const Rgba mid = At(outWeighted, 3, 1, 0);
    const double a0 = 1.0, a1 = 127.0 / 255.0;
    EXPECT_EQ(mid[0], uint8_t((0.8 * a0 + 0.2 * a1) / (a0 + a1) * 255.0));
    EXPECT_EQ(mid[3], uint8_t((a0 + a1) / 2 * 255.0));

    // A chart map keeps only neighbours of the texel's own chart; a texel
    // with none keeps what the destination held.
    const int32_t charts[9] = { 0, 0, 0, 0, 0, 1, 2, 2, 2 };
    std::vector<uint8_t> chartOut(3 * 3 * 4, 7);
    DilatePassRGBA8(source.data(), chartOut.data(), 3, 3, charts);
    EXPECT_EQ(At(chartOut, 3, 1, 1), (Rgba{ 200, 0, 0, 255 }));
    EXPECT_EQ(At(chartOut, 3, 1, 2), (Rgba{ 7, 7, 7, 7 }));
}

TEST(GIAlbedoPostProcess, HalfDilationKeepsFractionsAndRoundsToTheNearestHalf)
{
    // Emission 0.6 and 0.8 beside an uncovered texel: the mean 0.7 becomes
    // the nearest half float, 0x399A (1.4 · 2^-1 with mantissa 410/1024).
    std::vector<uint16_t> source(3 * 4, 0), out(3 * 4, 0);
    const uint16_t one = FloatToHalf(1.0f);
    source[0] = FloatToHalf(0.6f), source[3] = one;
    source[8] = FloatToHalf(0.8f), source[11] = one;
    DilatePassRGBAHalf(source.data(), out.data(), 3, 1, nullptr);
    EXPECT_EQ(out[4], 0x399A);
    EXPECT_EQ(out[7], one);
    EXPECT_EQ(out[0], source[0]);
}

TEST(GIAlbedoPostProcess, DownsamplingPacksTruncatedTwoByTwoMeans)
{
    // 4 x 2 → 2 x 1; per byte the sum of the four texels over 4, truncated.
    std::vector<uint8_t> image(4 * 2 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 % 251);
    const std::vector<uint8_t> original = image;
    DownsampleRGBA8(image.data(), 4, 2);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 4; ++c)
        {
            auto v = [&](int sx, int sy) { return unsigned(original[(size_t(sy) * 4 + size_t(sx)) * 4 + size_t(c)]); };
            const unsigned sum = v(2 * x, 0) + v(2 * x + 1, 0) + v(2 * x, 1) + v(2 * x + 1, 1);
            EXPECT_EQ(image[size_t(x) * 4 + size_t(c)], sum / 4) << x << " " << c;
        }

    std::vector<uint16_t> halves(4 * 2 * 4, FloatToHalf(0.25f));
    halves[0] = FloatToHalf(1.0f);  // red of the first block: (1 + 3 · 0.25) / 4
    DownsampleRGBAHalf(halves.data(), 4, 2);
    EXPECT_EQ(halves[0], FloatToHalf(0.4375f));
    EXPECT_EQ(halves[4], FloatToHalf(0.25f));
}

TEST(GIAlbedoPostProcess, DilateThenDownsampleGivesTheSystemSizedImage)
{
    // 4 x 4 with one covered texel at (1, 1): one pass covers its 3 x 3
    // block, then the 2 x 2 means: the top-left block is all covered, the
    // others hold one covered texel (the bottom-right three blocks' nearest).
    std::vector<uint8_t> image(4 * 4 * 4, 0);
    Put(image, 4, 1, 1, { 100, 40, 20, 255 });
    std::vector<uint8_t> out(2 * 2 * 4, 9);
    DilateAndDownsampleRGBA8(image.data(), 4, 4, 1, 1, out.data(), nullptr);
    EXPECT_EQ(At(out, 2, 0, 0), (Rgba{ 100, 40, 20, 255 }));
    EXPECT_EQ(At(out, 2, 1, 0), (Rgba{ 50, 20, 10, 127 }));  // (2,0) and (2,1) covered of four
    EXPECT_EQ(At(out, 2, 0, 1), (Rgba{ 50, 20, 10, 127 }));
    EXPECT_EQ(At(out, 2, 1, 1), (Rgba{ 25, 10, 5, 63 }));

    // Without passes and downsampling the image is copied as it is.
    std::vector<uint8_t> same(4 * 4 * 4, 0);
    DilateAndDownsampleRGBA8(image.data(), 4, 4, 0, 0, same.data(), nullptr);
    EXPECT_EQ(same, image);

    std::vector<uint16_t> halfImage(2 * 2 * 4, 0), halfOut(4, 0);
    halfImage[0] = FloatToHalf(2.0f), halfImage[3] = FloatToHalf(1.0f);
    DilateAndDownsampleRGBAHalf(halfImage.data(), 2, 2, 1, 1, halfOut.data(), nullptr);
    EXPECT_EQ(halfOut[0], FloatToHalf(2.0f));  // every texel filled with the one covered value
    EXPECT_EQ(halfOut[3], FloatToHalf(1.0f));
}
