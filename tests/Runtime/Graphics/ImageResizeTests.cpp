// The image resizer: per-format layouts, the per-axis filter, agreement
// with the stb resizer called directly, and the non-negative Mitchell
// kernel of float images checked against its formula.
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>
#include <stb/stb_image_resize.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Drives ResizeImageStb over image views laid on local vectors, and compares the results with
// constant images, direct stb calls and sums worked out here. The views borrow the vectors'
// memory, so each vector must outlive the calls made through its view. The table-driven tests run
// each format over several size pairs, because the filter is picked separately for each axis. The
// float tests rest on a kernel formula written out a second time, which first checks
// ResizeKernelNonNegativeMitchell and then predicts the pixels of a shrunken step.
struct ResizeFormatCase
{
    TextureFormat format;
    int bytesPerPixel;
    // Doubles as the expected return value. When it is false, the destination must also keep its
    // fill bytes.
    bool resized;
};

// Every uncompressed format an image view holds, with whether the resizer
// takes it.
const ResizeFormatCase kResizeFormatCases[] = {
    {kTexFormatAlpha8, 1, true},       {kTexFormatARGB4444, 2, false}, {kTexFormatRGB24, 3, true},       {kTexFormatRGBA32, 4, true},
    {kTexFormatARGB32, 4, true},       {kTexFormatARGBFloat, 16, true}, {kTexFormatRGB565, 2, false},     {kTexFormatBGR24, 3, true},
    {kTexFormatR16, 2, true},          {kTexFormatRGBA4444, 2, false}, {kTexFormatBGRA32, 4, true},      {kTexFormatRHalf, 2, false},
    {kTexFormatRGHalf, 4, false},      {kTexFormatRGBAHalf, 8, false}, {kTexFormatRFloat, 4, false},     {kTexFormatRGFloat, 8, false},
    {kTexFormatRGBAFloat, 16, true},   {kTexFormatYUY2, 2, false},     {kTexFormatRGB9e5Float, 4, false}, {kTexFormatRGBFloat, 12, true},
    {TextureFormat(63), 4, false},
};

// A constant pixel of the format's width: bytes for 8- and 16-bit data,
// 0.375 in every float channel.
std::vector<uint8_t> ResizeConstantPixel(const ResizeFormatCase& c)
{
    // With the same value in each byte, the channels are equal and their order cannot affect the
    // result.
    std::vector<uint8_t> pixel(size_t(c.bytesPerPixel), 0x5A);
    // These are the float formats the table marks as resized. The refused RFloat and RGFloat keep
    // the byte pattern, as their source pixels are not compared with anything.
    if (c.format == kTexFormatARGBFloat || c.format == kTexFormatRGBAFloat || c.format == kTexFormatRGBFloat)
        for (size_t i = 0; i < pixel.size(); i += 4)
        {
            // 3/8 is exact in binary floating point, so any difference found later comes from the
            // resize itself.
            const float v = 0.375f;
            std::memcpy(&pixel[i], &v, 4);
        }
    return pixel;
}

struct ResizeSizes
{
    int sw, sh, dw, dh;
};
// In order: both axes shrink, both grow, x grows while y shrinks, and the size stays the same.
const ResizeSizes kResizeSizes[] = {{16, 12, 5, 7}, {6, 5, 13, 9}, {7, 9, 15, 4}, {9, 4, 9, 4}};

TEST(ResizeImageStb, ConstantImagesStayConstantAndRefusedFormatsLeaveTheDestination)
{
    for (const ResizeFormatCase& c : kResizeFormatCases)
        for (const ResizeSizes& s : kResizeSizes)
        {
            const std::vector<uint8_t> pixel = ResizeConstantPixel(c);
            std::vector<uint8_t> source(size_t(s.sw) * s.sh * c.bytesPerPixel);
            for (size_t i = 0; i < source.size(); i += pixel.size())
                std::memcpy(&source[i], pixel.data(), pixel.size());
            // The fill differs from the 0x5A source bytes, so a written byte can be told from an
            // untouched one.
            std::vector<uint8_t> destination(size_t(s.dw) * s.dh * c.bytesPerPixel, 0xC3);
            const ImageReference src(s.sw, s.sh, s.sw * c.bytesPerPixel, c.format, source.data());
            ImageReference dst(s.dw, s.dh, s.dw * c.bytesPerPixel, c.format, destination.data());
            // A view that rejected its format would hold no pixels, and the refusal below would
            // then say nothing about the resizer's own format check.
            ASSERT_NE(dst.GetImageData(), nullptr) << c.format;

            const bool ok = ResizeImageStb(dst, src, false);
            EXPECT_EQ(ok, c.resized) << "format " << c.format;
            for (size_t i = 0; i < destination.size(); ++i)
            {
                // Rows are tightly packed, so the index modulo the pixel size finds the matching
                // byte of the constant pixel.
                const uint8_t expected = c.resized ? pixel[i % pixel.size()] : 0xC3;
                // Resized pixels of 12 or 16 bytes are floats, whose low bits may change through
                // rounding. They skip the exact comparison and get a tolerance below.
                if (destination[i] != expected && !(c.resized && pixel.size() >= 12))
                {
                    ADD_FAILURE() << "format " << c.format << " byte " << i << " " << s.sw << "x" << s.sh << "->" << s.dw << "x" << s.dh;
                    // One report per image is enough; the loops then go on to the next size.
                    break;
                }
            }
            if (c.resized && pixel.size() >= 12)
                for (size_t i = 0; i < destination.size(); i += 4)
                {
                    float v;
                    std::memcpy(&v, &destination[i], 4);
                    ASSERT_NEAR(v, 0.375f, 1e-6f) << "format " << c.format << " float " << i / 4;
                }
        }
}

TEST(ResizeImageStb, MismatchedFormatsAndMissingPixelsAreRefused)
{
    std::vector<uint8_t> source(8 * 8 * 4, 1), destination(4 * 4 * 4, 0xC3);
    const ImageReference src(8, 8, 32, kTexFormatRGBA32, source.data());
    // Both formats have four one-byte channels and differ just in channel order, so comparing
    // pixel sizes would not be enough to refuse this pair.
    ImageReference dst(4, 4, 16, kTexFormatARGB32, destination.data());
    EXPECT_FALSE(ResizeImageStb(dst, src, false));
    ImageReference none;
    EXPECT_FALSE(ResizeImageStb(none, src, false));
    EXPECT_EQ(destination, std::vector<uint8_t>(4 * 4 * 4, 0xC3));
}

TEST(ResizeImageStb, FilterFollowsTheDirectionAndTheDataType)
{
    struct FilterCase
    {
        int from, to;
        TextureFormat format;
        // Expected filter number. 3 and 5 are stb's cubic B-spline and Mitchell values; 6 lies
        // beyond stb's own list and is expected for the shrunken float formats.
        int filter;
    };
    // Equal sizes count as not shrinking, so 5->5 and 10->10 give 3 even for floats. RGBAHalf and
    // RGB9e5Float give 6 although the resizer refuses them: the filter choice does not depend on
    // whether a format is supported.
    const FilterCase cases[] = {
        {10, 5, kTexFormatRGBA32, 5},    {5, 10, kTexFormatRGBA32, 3},    {5, 5, kTexFormatRGBA32, 3},     {10, 5, kTexFormatR16, 5},
        {10, 5, kTexFormatRGBAFloat, 6}, {10, 5, kTexFormatARGBFloat, 6}, {10, 5, kTexFormatRGBFloat, 6},   {10, 5, kTexFormatRGBAHalf, 6},
        {10, 5, kTexFormatRGB9e5Float, 6}, {10, 5, kTexFormatBC6H, 6},    {10, 10, kTexFormatRGBAFloat, 3}, {4, 9, kTexFormatRFloat, 3},
        {10, 5, kTexFormatYUY2, 5},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(ResizeImageStbFilter(c.from, c.to, c.format), c.filter) << c.from << "->" << c.to << " format " << c.format;
}

// The stb resizer called directly with the settings the layout table gives.
struct DirectResizeCase
{
    TextureFormat format;
    stbir_datatype type;
    // The alpha value is a channel index, 3 for RGBA32 and 0 for ARGB32, with -1 for formats
    // without alpha.
    int channels, alpha, bytesPerPixel;
};

TEST(ResizeImageStb, BicubicAndMitchellMatchTheResizerCalledDirectly)
{
    const DirectResizeCase formats[] = {
        {kTexFormatRGBA32, STBIR_TYPE_UINT8, 4, 3, 4},
        {kTexFormatARGB32, STBIR_TYPE_UINT8, 4, 0, 4},
        {kTexFormatRGB24, STBIR_TYPE_UINT8, 3, -1, 3},
        {kTexFormatR16, STBIR_TYPE_UINT16, 1, -1, 2},
        {kTexFormatAlpha8, STBIR_TYPE_UINT8, 1, -1, 1},
    };
    // The last pair shrinks x from 40 to 19 and grows y from 9 to 21, so the two axes need
    // different filters in one call.
    const ResizeSizes sizes[] = {{37, 29, 17, 13}, {11, 7, 30, 22}, {40, 9, 19, 21}};
    // A fixed seed gives the same bytes in each run, which keeps a failure repeatable.
    std::mt19937 random(67);
    for (const DirectResizeCase& f : formats)
        for (const ResizeSizes& s : sizes)
            for (bool srgb : {false, true})
            {
                std::vector<uint8_t> source(size_t(s.sw) * s.sh * f.bytesPerPixel);
                for (uint8_t& b : source)
                    b = uint8_t(random());
                std::vector<uint8_t> ours(size_t(s.dw) * s.dh * f.bytesPerPixel), theirs(ours.size());
                const ImageReference src(s.sw, s.sh, s.sw * f.bytesPerPixel, f.format, source.data());
                ImageReference dst(s.dw, s.dh, s.dw * f.bytesPerPixel, f.format, ours.data());
                ASSERT_TRUE(ResizeImageStb(dst, src, srgb));
                const stbir_filter fx = s.dw < s.sw ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
                const stbir_filter fy = s.dh < s.sh ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
                // A return of 1 is stb's success. The premultiplied flag stops stb from weighting
                // colours by alpha, yet the alpha index still matters in the sRGB run, where stb
                // keeps that channel linear.
                ASSERT_EQ(stbir_resize(source.data(), s.sw, s.sh, s.sw * f.bytesPerPixel, theirs.data(), s.dw, s.dh, s.dw * f.bytesPerPixel,
                                       f.type, f.channels, f.alpha, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fx,
                                       fy, srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr),
                          1);
                EXPECT_EQ(ours, theirs) << "format " << f.format << " " << s.sw << "x" << s.sh << "->" << s.dw << "x" << s.dh << " srgb " << srgb;
            }
}

// The kernel as written: Mitchell with B = C = 1/3, raised by 2/27 and
// scaled by 27/35, zero from 2 on.
double ReferenceNonNegativeMitchell(double x)
{
    const double t = std::fabs(x);
    double m;
    // The two cubic pieces meet at t = 1, where both give 1/18.
    if (t < 1.0)
        m = (21.0 * t * t * t - 36.0 * t * t + 16.0) / 18.0;
    else if (t < 2.0)
        m = (-7.0 * t * t * t + 36.0 * t * t - 60.0 * t + 32.0) / 18.0;
    else
        return 0.0;
    // The outer piece dips to about -0.036, so adding 2/27 (about 0.074) keeps the kernel
    // positive. Over the support of width 4 this adds 8/27 to an area of 1, and 27/35 scales the
    // resulting 35/27 back to 1.
    return (m + 2.0 / 27.0) * 27.0 / 35.0;
}

TEST(ResizeImageStb, NonNegativeMitchellKernelFollowsItsFormula)
{
    // At 0 the cubic gives 16/18; adding 2/27 makes 26/27, and scaling gives 26/35.
    EXPECT_NEAR(ResizeKernelNonNegativeMitchell(0.0), 26.0 / 35.0, 1e-12);
    EXPECT_NEAR(ResizeKernelNonNegativeMitchell(1.0), 0.1, 1e-12);
    EXPECT_NEAR(ResizeKernelNonNegativeMitchell(-1.5), 17.0 / 560.0, 1e-12);
    // Just inside 2 the kernel is still near 2/35, so it jumps to zero here instead of fading out,
    // and the end point belongs to the zero side.
    EXPECT_EQ(ResizeKernelNonNegativeMitchell(2.0), 0.0);
    EXPECT_EQ(ResizeKernelNonNegativeMitchell(-2.5), 0.0);
    for (double x = -1.99; x < 2.0; x += 0.01)
    {
        EXPECT_NEAR(ResizeKernelNonNegativeMitchell(x), ReferenceNonNegativeMitchell(x), 1e-12) << x;
        EXPECT_GT(ResizeKernelNonNegativeMitchell(x), 0.0) << x;
    }
}

// A step of 0 then 1 along one axis, shrunk from n to m: each output is the
// normalised sum of the kernel over the source pixels within its support,
// the edges clamped.
std::vector<double> ExpectedShrunkStep(int n, int m, int stepAt)
{
    const double scale = double(m) / n;
    std::vector<double> out(size_t(m), 0.0);
    for (int j = 0; j < m; ++j)
    {
        // Maps the centre of an output pixel into source coordinates: for 8->4, pixel 1 has its
        // centre at 1.5 / 0.5 = 3.
        const double center = (j + 0.5) / scale;
        double sum = 0.0, total = 0.0;
        // The support reaches 2n/m source pixels from the centre, at most 2n, so this range covers
        // it for any m from 1 up.
        for (int i = -4 * n; i < 5 * n; ++i)
        {
            // Multiplying the offset by the scale widens the kernel by n/m when shrinking.
            const double k = ReferenceNonNegativeMitchell(((i + 0.5) - center) * scale);
            const int clamped = i < 0 ? 0 : (i >= n ? n - 1 : i);
            sum += k * (clamped >= stepAt ? 1.0 : 0.0);
            total += k;
        }
        // Dividing by the total is needed because the sampled weights do not add up to 1. For 8->4
        // with the step at 4, pixel 1 has a total of 2 and about 0.34 on the ones, giving about
        // 0.17.
        out[size_t(j)] = sum / total;
    }
    return out;
}

TEST(ResizeImageStb, ShrunkFloatStepFollowsTheNonNegativeMitchellSums)
{
    struct StepCase
    {
        int n, m, stepAt;
    };
    // 8->4 puts the step in the middle at a whole ratio; the other two use fractional ratios and
    // an off-centre step.
    const StepCase cases[] = {{8, 4, 4}, {12, 5, 7}, {9, 2, 3}};
    for (const StepCase& c : cases)
    {
        const std::vector<double> expected = ExpectedShrunkStep(c.n, c.m, c.stepAt);
        // Along x with four channels, along y with three.
        std::vector<float> row(size_t(c.n) * 4), rowOut(size_t(c.m) * 4, -7.0f);
        for (int i = 0; i < c.n; ++i)
            for (int ch = 0; ch < 4; ++ch)
                row[size_t(i) * 4 + ch] = i >= c.stepAt ? 1.0f : 0.0f;
        // The height stays at 1, so with clamped edges the y pass sees one repeated row and leaves
        // the values alone.
        const ImageReference srcX(c.n, 1, c.n * 16, kTexFormatRGBAFloat, row.data());
        ImageReference dstX(c.m, 1, c.m * 16, kTexFormatRGBAFloat, rowOut.data());
        ASSERT_TRUE(ResizeImageStb(dstX, srcX, false));

        // The -7 fill lies outside the 0 to 1 range of the results, so a channel left unwritten
        // fails the comparison.
        std::vector<float> column(size_t(c.n) * 3), columnOut(size_t(c.m) * 3, -7.0f);
        for (int i = 0; i < c.n; ++i)
            for (int ch = 0; ch < 3; ++ch)
                column[size_t(i) * 3 + ch] = i >= c.stepAt ? 1.0f : 0.0f;
        const ImageReference srcY(1, c.n, 12, kTexFormatRGBFloat, column.data());
        ImageReference dstY(1, c.m, 12, kTexFormatRGBFloat, columnOut.data());
        // The sRGB argument is true here but the expected sums are the same linear ones, so the
        // flag must not bend float data.
        ASSERT_TRUE(ResizeImageStb(dstY, srcY, true));

        for (int j = 0; j < c.m; ++j)
        {
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(rowOut[size_t(j) * 4 + ch], expected[size_t(j)], 1e-5) << c.n << "->" << c.m << " x " << j;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(columnOut[size_t(j) * 3 + ch], expected[size_t(j)], 1e-5) << c.n << "->" << c.m << " y " << j;
        }
    }
}
} // namespace
