// Component rules of the vertex conversion, padding, weight renormalisation
// and the device format fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tests/Runtime/Graphics/Mesh/VertexDataTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// One channel in a one-stream layout of its own.
struct OneChannel
{
    StreamInfo streams[kMaxVertexStreams];
    ChannelInfo channels[kVertexChannelCount];
    // The bytes start as 0xCD, so a component that a test expects to be zero must have been
    // written by the converter. The 16 extra bytes lie past the last vertex.
    std::vector<uint8_t> bytes;

    // Builds a layout with only the given channel, in stream 0 at offset 0. With one channel the
    // stride is just its own size, so the vertices are tightly packed and component c of vertex v
    // is at index v * dimension + c.
    OneChannel(int channel, uint8_t format, uint8_t dimension, uint32_t vertexCount)
    {
        channels[channel] = ChannelInfo{0, 0, format, dimension};
        streams[0].channelMask = 1u << channel;
        // Only the low four bits of the dimension are a component count. The high four can carry a
        // second, widened dimension, so 0x32 would still take two components of space here.
        streams[0].stride = GetVertexFormatSize(format) * (dimension & 15u);
        bytes.assign(size_t(streams[0].stride) * vertexCount + 16, 0xCD);
    }
    // The index counts values of T from the start of the buffer, not vertices, so T must have the
    // size of the channel's format. Copying with memcpy avoids any alignment or aliasing demand on
    // the byte buffer.
    template<class T>
    void Set(size_t index, T v) { std::memcpy(bytes.data() + index * sizeof(T), &v, sizeof(T)); }
    template<class T>
    T Get(size_t index) const
    {
        T v;
        std::memcpy(&v, bytes.data() + index * sizeof(T), sizeof(T));
        return v;
    }
};

// Both sides must have been built for this same channel, because the mask has only its bit, and
// count must not exceed the vertex count either was sized for.
void Convert(int channel, const OneChannel& src, OneChannel& dst, uint32_t count)
{
    ConvertVertexChannels(count, 1u << channel, src.streams, src.channels, src.bytes.data(), dst.streams, dst.channels, dst.bytes.data());
}

// Gives the raw bits, so that 0.0f and -0.0f, which compare equal as floats, can be told apart.
uint32_t FloatBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(VertexConversion, FloatToNormalisedBytes)
{
    // 0.5 * 255 is 127.5 and rounds up to 128. The other two lie outside 0..1 and clamp to 0 and
    // 255.
    const float in[3] = {0.5f, -0.2f, 1.7f};
    OneChannel src(kVertexChannelTexCoord0, kVertexFormatFloat, 3, 1);
    for (int i = 0; i < 3; ++i)
        src.Set<float>(size_t(i), in[i]);
    OneChannel unorm(kVertexChannelTexCoord0, kVertexFormatUNorm8, 3, 1);
    Convert(kVertexChannelTexCoord0, src, unorm, 1);
    EXPECT_EQ(unorm.Get<uint8_t>(0), 128);
    EXPECT_EQ(unorm.Get<uint8_t>(1), 0);
    EXPECT_EQ(unorm.Get<uint8_t>(2), 255);

    // -0.5 * 127 is -63.5 and is expected as -63, so a tie goes towards the larger value and not
    // away from zero. -1.0 maps to -127, which keeps the range symmetric about zero.
    const float signedIn[3] = {-0.5f, -1.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        src.Set<float>(size_t(i), signedIn[i]);
    OneChannel snorm(kVertexChannelTexCoord0, kVertexFormatSNorm8, 3, 1);
    Convert(kVertexChannelTexCoord0, src, snorm, 1);
    EXPECT_EQ(snorm.Get<int8_t>(0), -63);
    EXPECT_EQ(snorm.Get<int8_t>(1), -127);
    EXPECT_EQ(snorm.Get<int8_t>(2), 127);
    // Every comparison with NaN is false, so a clamp must choose its result on purpose. NaN takes
    // the lower bound here, and the signed counterpart, checked further down, gives -127.
    EXPECT_EQ(VertexFloatToUNorm8(std::nanf("")), 0);
}

TEST(VertexConversion, NormalisedBytesToFloatAndHalf)
{
    OneChannel src(kVertexChannelTexCoord1, kVertexFormatUNorm8, 2, 1);
    src.Set<uint8_t>(0, 128);
    src.Set<uint8_t>(1, 255);
    OneChannel out(kVertexChannelTexCoord1, kVertexFormatFloat, 2, 1);
    Convert(kVertexChannelTexCoord1, src, out, 1);
    EXPECT_NEAR(out.Get<float>(0), 0.50196f, 1e-5f);
    EXPECT_EQ(out.Get<float>(1), 1.0f);

    // Signed bytes are divided by 127 with no clamp, so -128 becomes -128 / 127 = -1.007874,
    // slightly below -1.
    OneChannel ssrc(kVertexChannelTexCoord1, kVertexFormatSNorm8, 2, 1);
    ssrc.Set<int8_t>(0, -128);
    ssrc.Set<int8_t>(1, -127);
    Convert(kVertexChannelTexCoord1, ssrc, out, 1);
    EXPECT_NEAR(out.Get<float>(0), -1.0078740f, 1e-6f);

    OneChannel half(kVertexChannelTexCoord1, kVertexFormatFloat16, 2, 1);
    Convert(kVertexChannelTexCoord1, ssrc, half, 1);
    // 0xBC08 is -(1 + 8 / 1024) = -1.0078125, the half nearest to -128 / 127, so the value below
    // -1 survives in this format as well.
    EXPECT_EQ(half.Get<uint16_t>(0), 0xBC08);
    EXPECT_EQ(half.Get<uint16_t>(1), 0xBC00);
    Convert(kVertexChannelTexCoord1, src, half, 1);
    EXPECT_EQ(half.Get<uint16_t>(1), 0x3C00);
    // Every byte value through the four-component path.
    OneChannel bytes(kVertexChannelColor, kVertexFormatUNorm8Color, 4, 64);
    // 64 vertices of four components hold exactly the 256 byte values, one each.
    for (int b = 0; b < 256; ++b)
        bytes.Set<uint8_t>(size_t(b), static_cast<uint8_t>(b));
    OneChannel floats(kVertexChannelColor, kVertexFormatFloat, 4, 64);
    Convert(kVertexChannelColor, bytes, floats, 64);
    // The comparison is exact. Multiplying by a rounded 1 / 255 can differ from the division in
    // the last bit for some bytes, and that would fail here.
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(floats.Get<float>(size_t(b)), static_cast<float>(b) / 255.0f) << b;
    EXPECT_EQ(GetUNorm8ToHalfTable()[0], 0x0000);
    EXPECT_EQ(GetUNorm8ToHalfTable()[255], 0x3C00);
}

TEST(VertexConversion, HalfAndFloatEdges)
{
    OneChannel half(kVertexChannelTexCoord0, kVertexFormatFloat16, 2, 1);
    // 0x7E00 has all exponent bits set and a nonzero mantissa, so it is a NaN. It must stay one
    // and not turn into a large number.
    half.Set<uint16_t>(0, 0x7E00);
    half.Set<uint16_t>(1, 0x0001);  // smallest subnormal
    OneChannel f(kVertexChannelTexCoord0, kVertexFormatFloat, 2, 1);
    Convert(kVertexChannelTexCoord0, half, f, 1);
    EXPECT_TRUE(std::isnan(f.Get<float>(0)));
    EXPECT_EQ(f.Get<float>(1), std::ldexp(1.0f, -24));

    // 70000 is beyond the largest finite half, 65504, and becomes infinity. -2^-26 is less than
    // half of the smallest subnormal, 2^-24, so it rounds to zero but keeps its sign as 0x8000.
    f.Set<float>(0, 70000.0f);
    f.Set<float>(1, -std::ldexp(1.0f, -26));
    Convert(kVertexChannelTexCoord0, f, half, 1);
    EXPECT_EQ(half.Get<uint16_t>(0), 0x7C00);
    EXPECT_EQ(half.Get<uint16_t>(1), 0x8000);
}

TEST(VertexConversion, IntegerRules)
{
    struct Case
    {
        uint8_t from;
        uint8_t to;
        uint32_t in;
        uint32_t expected;
    };
    // The source's signedness decides how a value is widened, and narrowing keeps the low bits
    // without clamping. SInt8 0xFF is -1 and fills UInt16 with 0xFFFF, UInt8 255 stays 255 in
    // SInt16, and 70000 in UInt16 leaves 70000 - 65536 = 4464.
    const Case cases[] = {
        {kVertexFormatSInt8, kVertexFormatUInt16, 0xFF, 0xFFFF},
        {kVertexFormatUInt8, kVertexFormatSInt16, 255, 255},
        {kVertexFormatUInt32, kVertexFormatUInt16, 70000, 4464},
        {kVertexFormatSInt16, kVertexFormatUInt32, 0x8000, 0xFFFF8000},
        {kVertexFormatUInt16, kVertexFormatSInt32, 0x8000, 0x8000},
        {kVertexFormatSInt32, kVertexFormatUInt8, 0x12345678, 0x78},
        {kVertexFormatUInt16, kVertexFormatSInt16, 0xFFFE, 0xFFFE},
    };
    for (const Case& c : cases)
    {
        OneChannel src(kVertexChannelBlendIndices, c.from, 1, 1);
        // Copies just the low bytes of the 32-bit value, as many as the source format has, which
        // relies on a little-endian host. The result is read back the same way.
        std::memcpy(src.bytes.data(), &c.in, GetVertexFormatSize(c.from));
        // The destination has two components against the source's one, so the second shows the
        // integer padding.
        OneChannel dst(kVertexChannelBlendIndices, c.to, 2, 1);
        Convert(kVertexChannelBlendIndices, src, dst, 1);
        uint32_t got = 0;
        std::memcpy(&got, dst.bytes.data(), GetVertexFormatSize(c.to));
        EXPECT_EQ(got, c.expected) << int(c.from) << " to " << int(c.to);
        // Starting from all ones, the copy replaces only the low bytes, and the mask then drops
        // the rest. For a two-byte format the mask is (1 << 16) - 1 = 0xFFFF. Four bytes need
        // their own case because shifting a 32-bit value by 32 is undefined.
        uint32_t pad = 0xFFFFFFFF;
        std::memcpy(&pad, dst.bytes.data() + GetVertexFormatSize(c.to), GetVertexFormatSize(c.to));
        EXPECT_EQ(pad & (GetVertexFormatSize(c.to) == 4 ? 0xFFFFFFFFu : (1u << (8 * GetVertexFormatSize(c.to))) - 1), 0u);
    }
}

TEST(VertexConversion, PositionPaddingDependsOnTheFormatPair)
{
    OneChannel src(kVertexChannelPosition, kVertexFormatFloat, 3, 2);
    // The components run 0.5, 1.5 up to 5.5, so each expected value names its source: 2.5 is z of
    // vertex 0 and 3.5 is x of vertex 1.
    for (int i = 0; i < 6; ++i)
        src.Set<float>(size_t(i), float(i) + 0.5f);
    OneChannel f4(kVertexChannelPosition, kVertexFormatFloat, 4, 2);
    Convert(kVertexChannelPosition, src, f4, 2);
    EXPECT_EQ(f4.Get<float>(2), 2.5f);
    // Float to float pads w with +0, compared by bits so that -0 would not pass. The half and
    // signed byte destinations below pad a position's w with one instead: 0x3C00 and 127.
    EXPECT_EQ(FloatBits(f4.Get<float>(3)), 0u);
    EXPECT_EQ(f4.Get<float>(4), 3.5f);
    EXPECT_EQ(FloatBits(f4.Get<float>(7)), 0u);

    OneChannel h4(kVertexChannelPosition, kVertexFormatFloat16, 4, 2);
    Convert(kVertexChannelPosition, src, h4, 2);
    EXPECT_EQ(h4.Get<uint16_t>(0), FloatToHalf(0.5f));
    // Indices 3 and 7 are w of the first and second vertex, so the padding is seen to repeat with
    // each vertex.
    EXPECT_EQ(h4.Get<uint16_t>(3), 0x3C00);
    EXPECT_EQ(h4.Get<uint16_t>(7), 0x3C00);

    OneChannel s4(kVertexChannelPosition, kVertexFormatSNorm8, 4, 1);
    Convert(kVertexChannelPosition, src, s4, 1);
    EXPECT_EQ(s4.Get<int8_t>(3), 127);
    // Any other channel pads its fourth component with zero.
    OneChannel nsrc(kVertexChannelNormal, kVertexFormatFloat, 3, 1);
    OneChannel n4(kVertexChannelNormal, kVertexFormatUNorm8, 4, 1);
    Convert(kVertexChannelNormal, nsrc, n4, 1);
    // The normal's source floats are never set and still hold the 0xCD fill. Only the padded
    // component is compared, so their values do not matter.
    EXPECT_EQ(n4.Get<uint8_t>(3), 0);
    // Fewer destination components drop the rest.
    OneChannel f2(kVertexChannelPosition, kVertexFormatFloat, 2, 2);
    Convert(kVertexChannelPosition, src, f2, 2);
    // Index 2 is x of the second vertex in a two-component layout. Getting 3.5 and not 2.5 shows
    // that z of the first vertex was skipped and the source still advanced by its full stride.
    EXPECT_EQ(f2.Get<float>(2), 3.5f);
}

TEST(VertexConversion, WholeVertexPathsAgreeWithTheComponentRules)
{
    // Many vertices of three or four floats, special values included, to
    // four halves and four normalised bytes; every component against the
    // single-component rules (the half rule is the shared converter's).
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.7f, -1.7f, 65504.0f, 65520.0f, 70000.0f, 6.0e-5f, 3.0e-8f,
        1.0e-30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::nanf(""), 0.003937008f,
        -0.003937008f, 0.5f / 127.0f, 1.5f / 255.0f};
    // 997 is not a multiple of 2, 4, 8 or 16, so a path that takes vertices in groups of such a
    // size also has to finish a remainder.
    const uint32_t count = 997;
    // The fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    // Several specials sit on rounding edges. 65520 is halfway between 65504 and the next step,
    // where halves overflow, 3.0e-8 is just above half the smallest subnormal half, and 0.5 / 127
    // and 1.5 / 255 are ties for the signed and unsigned bytes.
    for (uint8_t srcDim : {uint8_t(3), uint8_t(4)})
    {
        OneChannel src(kVertexChannelPosition, kVertexFormatFloat, srcDim, count);
        std::vector<float> values(size_t(count) * srcDim);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Each special is used three times in a row with the middle one negated, so 1.7 gives
            // 1.7, -1.7, 1.7 at indices 18 to 20. With three components a special fills one whole
            // vertex, and with four it moves across the lanes. Random values from -2 to 2 follow.
            values[i] = i < sizeof(specials) / sizeof(specials[0]) * 3 ? specials[i / 3] * (i % 3 == 1 ? -1.0f : 1.0f) : dist(rng);
            src.Set<float>(i, values[i]);
        }
        OneChannel half(kVertexChannelPosition, kVertexFormatFloat16, 4, count);
        OneChannel unorm(kVertexChannelPosition, kVertexFormatUNorm8, 4, count);
        OneChannel snorm(kVertexChannelPosition, kVertexFormatSNorm8, 4, count);
        Convert(kVertexChannelPosition, src, half, count);
        Convert(kVertexChannelPosition, src, unorm, count);
        Convert(kVertexChannelPosition, src, snorm, count);
        for (uint32_t v = 0; v < count; ++v)
        {
            for (uint32_t c = 0; c < 4; ++c)
            {
                // The destinations have four components whatever srcDim is, so the index here
                // steps by 4 while the source values step by srcDim.
                const size_t at = size_t(v) * 4 + c;
                if (c < srcDim)
                {
                    const float x = values[size_t(v) * srcDim + c];
                    // Raw bits are compared, which also works for NaN and for the sign of zero.
                    ASSERT_EQ(half.Get<uint16_t>(at), FloatToHalf(x)) << x;
                    ASSERT_EQ(unorm.Get<uint8_t>(at), VertexFloatToUNorm8(x)) << x;
                    ASSERT_EQ(snorm.Get<int8_t>(at), VertexFloatToSNorm8(x)) << x;
                }
                else
                {
                    // Reached only for three-component sources, where w of a position must be one
                    // in each format.
                    ASSERT_EQ(half.Get<uint16_t>(at), 0x3C00);
                    ASSERT_EQ(unorm.Get<uint8_t>(at), 255);
                    ASSERT_EQ(snorm.Get<int8_t>(at), 127);
                }
            }
        }
    }
    EXPECT_EQ(VertexFloatToSNorm8(std::nanf("")), -127);
}


TEST(VertexConversion, OnlyTheMaskedChannelsAreWritten)
{
    // Stream 0 holds Position and Normal, stream 1 Color; only Position and
    // Color are converted between two equal layouts.
    StreamsLayout layout = DefaultStreamsLayout();
    // The 0x10 part of the entry puts Color in stream 1, so the masked conversion has to write to
    // two streams.
    layout.entries[kVertexChannelColor] = 0x10 | kVertexChannelColor;
    VertexData src, dst;
    const uint32_t all = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor);
    src.Resize(3, all, 0, layout, kDefaultChannelFormats);
    dst.Resize(3, all, 0, layout, kDefaultChannelFormats);
    // The layouts are equal and each buffer has one fill byte, so a destination byte tells whether
    // it was copied (0x11) or left alone (0xEE).
    std::memset(src.GetDataPtr(), 0x11, size_t(src.GetDataSize()));
    std::memset(dst.GetDataPtr(), 0xEE, size_t(dst.GetDataSize()));
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    ConvertVertexData(3, mask, src, src.GetDataPtr(), dst, dst.GetDataPtr());
    for (int v = 0; v < 3; ++v)
    {
        // Stream 0 has 24 bytes per vertex: 12 of Position, which are copied, then 12 of Normal,
        // which is not in the mask and must keep 0xEE.
        const uint8_t* p = dst.GetDataPtr() + v * 24;
        for (int b = 0; b < 24; ++b)
            ASSERT_EQ(p[b], b < 12 ? 0x11 : 0xEE) << v << " " << b;
        const uint8_t* c = dst.GetDataPtr() + dst.GetStream(1).offset + v * 4;
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ(c[b], 0x11);
    }
}

TEST(VertexConversion, UnsupportedPairIsReportedAndLeavesTheChannel)
{
    // Two channels: the unsupported one reports, the other still converts.
    StreamInfo srcStreams[kMaxVertexStreams];
    ChannelInfo srcChannels[kVertexChannelCount];
    srcChannels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    srcChannels[kVertexChannelColor] = {0, 12, kVertexFormatUNorm8Color, 4};
    // 0x9 is bits 0 and 3, Position and Color. The source stride is 12 + 4 = 16 bytes, and the
    // destination below has 6 + 4 = 10 because its position is three halves.
    srcStreams[0] = {0x9, 0, 16};
    StreamInfo dstStreams[kMaxVertexStreams];
    ChannelInfo dstChannels[kVertexChannelCount];
    dstChannels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat16, 3};
    dstChannels[kVertexChannelColor] = {0, 6, kVertexFormatUNorm8, 4};
    dstStreams[0] = {0x9, 0, 10};
    // With every source byte 0x40, all the position floats are the same number. That is why the
    // loop below can compare both vertices with the first float of the buffer.
    std::vector<uint8_t> src(32, 0x40), dst(20 + 16, 0xEE);
    LogCapture capture;
    ConvertVertexChannels(2, 0x9, srcStreams, srcChannels, src.data(), dstStreams, dstChannels, dst.data());
    // Two vertices give one message, so the report is made per channel and not per vertex.
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Unsupported conversion of vertex data (format 2 to 3, dimensions 4 to 4)");
    EXPECT_EQ(LogCapture::Entries()[0].mode & 1, 1);
    for (int v = 0; v < 2; ++v)
    {
        for (int b = 6; b < 10; ++b)
            EXPECT_EQ(dst[size_t(v * 10 + b)], 0xEE);
        uint16_t h;
        std::memcpy(&h, dst.data() + v * 10, 2);
        float x;
        std::memcpy(&x, src.data(), 4);
        EXPECT_EQ(h, FloatToHalf(x));
    }
}

TEST(VertexConversion, EightBitWeightsSumTo255)
{
    struct Case
    {
        uint8_t in[4];
        uint8_t out[4];
    };
    // The expected bytes equal each weight times 255 / sum, rounded. For a sum of 253, 100 becomes
    // 100.8 and so 101, and 53 becomes 53.4 and so 53, which adds up to 255. A sum of 258 scales
    // down the same way. An all-zero set stays zero.
    const Case cases[] = {
        {{100, 100, 53, 0}, {101, 101, 53, 0}},
        {{100, 100, 58, 0}, {99, 99, 57, 0}},
        {{255, 0, 0, 0}, {255, 0, 0, 0}},
        {{10, 10, 10, 0}, {10, 10, 10, 0}},  // far off: left alone
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        OneChannel src(kVertexChannelBlendWeight, kVertexFormatUNorm8, 4, 1);
        std::memcpy(src.bytes.data(), c.in, 4);
        // Same-format copy still renormalises.
        OneChannel dst(kVertexChannelBlendWeight, kVertexFormatUNorm8, 4, 1);
        Convert(kVertexChannelBlendWeight, src, dst, 1);
        EXPECT_EQ(std::memcmp(dst.bytes.data(), c.out, 4), 0)
            << int(dst.bytes[0]) << "," << int(dst.bytes[1]) << "," << int(dst.bytes[2]) << "," << int(dst.bytes[3]);
    }
    // Float weights converted to bytes come out exact too.
    OneChannel fw(kVertexChannelBlendWeight, kVertexFormatFloat, 3, 1);
    // Each third becomes 85, and 3 * 85 is already 255.
    fw.Set<float>(0, 1.0f / 3);
    fw.Set<float>(1, 1.0f / 3);
    fw.Set<float>(2, 1.0f / 3);
    OneChannel bw(kVertexChannelBlendWeight, kVertexFormatUNorm8, 3, 1);
    Convert(kVertexChannelBlendWeight, fw, bw, 1);
    EXPECT_EQ(bw.bytes[0] + bw.bytes[1] + bw.bytes[2], 255);
}

TEST(VertexConversion, DeviceFormatsWidenOneStepAtATime)
{
    // Each entry is a mask of accepted component counts, with bit n - 1 standing for n components.
    // 0xA is thus 2 and 4. Formats left at zero are not accepted at all.
    uint32_t accepted[kVertexFormatCount] = {};
    accepted[kVertexFormatFloat] = 0xF;
    accepted[kVertexFormatUNorm8] = 0x8;    // dimension 4 only
    accepted[kVertexFormatFloat16] = 0xA;   // dimensions 2 and 4
    accepted[kVertexFormatSInt16] = 0xA;
    ChannelFormat formats[kVertexChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kVertexChannelNormal] = {kVertexFormatUNorm8, 3};
    formats[kVertexChannelTexCoord0] = {kVertexFormatUNorm8, 2};
    formats[kVertexChannelTexCoord1] = {kVertexFormatSInt8, 3};
    formats[kVertexChannelTexCoord2] = {kVertexFormatUNorm16, 2};
    VertexData vd;
    vd.Resize(1, 0xF3, 0, DefaultStreamsLayout(), formats);
    uint32_t changed = 0;
    ChannelFormat device[kVertexChannelCount];
    // UNorm8 x3 is accepted after growing to 4 components. UNorm8 x2 goes to Float16 x2 although
    // UNorm8 x4 is accepted. SInt8 x3 ends as SInt16 x4, and UNorm16 x2, with no accepted count,
    // ends as Float x2.
    GetDeviceChannelFormats(accepted, 0, vd, device, changed);
    EXPECT_EQ(device[kVertexChannelNormal].format, kVertexFormatUNorm8);
    EXPECT_EQ(device[kVertexChannelNormal].dimension, 4);
    EXPECT_EQ(device[kVertexChannelTexCoord0].format, kVertexFormatFloat16);
    EXPECT_EQ(device[kVertexChannelTexCoord0].dimension, 2);
    EXPECT_EQ(device[kVertexChannelTexCoord1].format, kVertexFormatSInt16);
    EXPECT_EQ(device[kVertexChannelTexCoord1].dimension, 4);
    EXPECT_EQ(device[kVertexChannelTexCoord2].format, kVertexFormatFloat);
    EXPECT_EQ(device[kVertexChannelTexCoord2].dimension, 2);
    // Bit 1 is Normal and 0x70 is the first three texture coordinates. Position was accepted as
    // stored and must not be flagged.
    EXPECT_EQ(changed, (1u << kVertexChannelNormal) | 0x70u);

    // A stored widened dimension (high nibble) is what Float gets.
    std::vector<uint8_t> bytes = serializetest::WriteStruct(vd);
    // The channel records are 4 bytes each after 8 leading bytes, and the dimension is a record's
    // last byte. 0x32 keeps 2 as the stored count and puts 3 in the high four bits, which is the
    // count expected once the format falls back to Float.
    bytes[8 + 4 * kVertexChannelTexCoord2 + 3] = 0x32;
    VertexData widened;
    ASSERT_TRUE(vertextest::StreamedRead(widened, bytes));
    GetDeviceChannelFormats(accepted, 0, widened, device, changed);
    EXPECT_EQ(device[kVertexChannelTexCoord2].format, kVertexFormatFloat);
    EXPECT_EQ(device[kVertexChannelTexCoord2].dimension, 3);

    // Skinned meshes get float positions unless the device skins stored formats.
    formats[kVertexChannelPosition] = {kVertexFormatFloat16, 4};
    VertexData skinned;
    skinned.LayoutChannels(1, 0x3003, 0, DefaultStreamsLayout(), formats);
    accepted[kVertexFormatUInt32] = 0xF;
    // Float16 x4 is in the accepted table, yet the position still becomes Float x3, so with no
    // flag the skinning rule comes before the table. The normal is also flagged as changed and
    // keeps three components.
    GetDeviceChannelFormats(accepted, 0, skinned, device, changed);
    EXPECT_EQ(device[kVertexChannelPosition].format, kVertexFormatFloat);
    EXPECT_EQ(device[kVertexChannelPosition].dimension, 3);
    EXPECT_EQ(device[kVertexChannelNormal].dimension, 3);
    EXPECT_EQ(changed & 3u, 3u);
    // With the flag the ordinary rules apply again: the position stays as stored, and the normal
    // grows from UNorm8 x3 to x4.
    GetDeviceChannelFormats(accepted, kSkinningReadsStoredFormats, skinned, device, changed);
    EXPECT_EQ(device[kVertexChannelPosition].format, kVertexFormatFloat16);
    EXPECT_EQ(device[kVertexChannelNormal].format, kVertexFormatUNorm8);
    EXPECT_EQ(device[kVertexChannelNormal].dimension, 4);

    // The capability record's table is the one read.
    GraphicsCaps caps;
    // The copy takes the size of the local table, so the record's table must have at least
    // kVertexFormatCount entries.
    std::memcpy(caps.vertexFormatComponents, accepted, sizeof(accepted));
    GetDeviceChannelFormats(caps, kSkinningReadsStoredFormats, skinned, device, changed);
    EXPECT_EQ(device[kVertexChannelNormal].dimension, 4);
}
} // namespace
