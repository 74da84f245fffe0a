// Vertex data layouts, resizing, default values, byte swapping and the
// serialized form through the real transfer kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "tests/Runtime/Graphics/Mesh/VertexDataTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
using namespace vertextest;


// A layout entry holds the stream in its high four bits and the channel in its low four. Ten
// positions of 12 bytes end at 120, which rounds up to 128 for the next stream. The last stream
// gets no padding, so the total is 128 + 120 = 248.
TEST(VertexDataLayout, SecondStreamStartsOnSixteenBytes)
{
    VertexData vd;
    StreamsLayout layout = DefaultStreamsLayout();
    layout.entries[1] = 0x11;  // Normal into stream 1
    vd.LayoutChannels(10, kPos | kNormal, 0, layout, kDefaultChannelFormats);
    EXPECT_EQ(vd.GetStream(0).stride, 12u);
    EXPECT_EQ(vd.GetStream(0).offset, 0u);
    EXPECT_EQ(vd.GetStream(1).offset, 128u);
    EXPECT_EQ(vd.GetStream(1).stride, 12u);
    EXPECT_EQ(vd.GetDataSize(), 128u + 10u * 12u);
    EXPECT_EQ(vd.GetChannel(kVertexChannelNormal).stream, 1);
    EXPECT_EQ(vd.GetChannel(kVertexChannelNormal).offset, 0);
    EXPECT_EQ(vd.GetVertexSize(), 24u);
    EXPECT_EQ(vd.GetStream(1).channelMask, kNormal);
}

// Ten vertices without channels take no bytes, so no buffer exists and the data pointer is null.
// An object that was never laid out already counts as batchable.
TEST(VertexDataLayout, EmptyMaskHasNoBuffer)
{
    VertexData vd;
    EXPECT_TRUE(vd.HasBatchingLayout());
    vd.Resize(10, 0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    EXPECT_EQ(vd.GetVertexSize(), 0u);
    EXPECT_EQ(vd.GetDataSize(), 0u);
    EXPECT_EQ(vd.GetDataPtr(), nullptr);
}

// The channel mask passed to Resize adds to the channels already present, so a mask of 0 keeps the
// layout and changes only the vertex count. The steps below build on one another: grow, insert a
// channel, then shrink to nothing.
TEST(VertexDataLayout, ResizeKeepsOrConvertsOldBytes)
{
    VertexData vd;
    vd.Resize(3, kPos | kColor, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    ASSERT_NE(vd.GetDataPtr(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vd.GetDataPtr()) % 32, 0u);
    // Fills the 48 bytes with 1 to 48. None of them is zero, so a lost byte cannot pass for a
    // zero-filled one.
    for (uint32_t i = 0; i < vd.GetDataSize(); ++i)
        vd.GetDataPtr()[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> before(vd.GetDataPtr(), vd.GetDataPtr() + vd.GetDataSize());

    // Same channels: the bytes stay and the new vertices are zero.
    vd.Resize(5, 0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    ASSERT_EQ(vd.GetDataSize(), 5u * 16u);
    // Growing may move the buffer, so the 32-byte alignment has to be checked again.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vd.GetDataPtr()) % 32, 0u);
    EXPECT_EQ(std::vector<uint8_t>(vd.GetDataPtr(), vd.GetDataPtr() + before.size()), before);
    for (uint64_t i = before.size(); i < vd.GetDataSize(); ++i)
        ASSERT_EQ(vd.GetDataPtr()[i], 0) << i;

    // A new channel between the old ones moves them; their values follow.
    vd.Resize(5, kNormal, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    ASSERT_EQ(vd.GetStream(0).stride, 28u);
    EXPECT_EQ(vd.GetChannel(kVertexChannelColor).offset, 24);
    // Only the first three vertices carry old values. In each, the position stays at 0, the colour
    // moves from 12 to 24, and the normal in bytes 12 to 23 must be zero.
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ(std::memcmp(vd.GetDataPtr() + v * 28, before.data() + v * 16, 12), 0) << v;
        EXPECT_EQ(std::memcmp(vd.GetDataPtr() + v * 28 + 24, before.data() + v * 16 + 12, 4), 0) << v;
        for (int b = 12; b < 24; ++b)
            ASSERT_EQ(vd.GetDataPtr()[v * 28 + b], 0);
    }

    // Zero vertices release the buffer even though no call here removed the channels.
    vd.Resize(0, 0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    EXPECT_EQ(vd.GetDataPtr(), nullptr);
    EXPECT_EQ(vd.GetDataSize(), 0u);
}

// The first two vertices hold 0x11 and lie outside the filled range, so they show that the fill
// starts at vertex 2. In the 24-byte vertex the colour takes bytes 12 to 15 and becomes 0xFF;
// position and texture coordinate become zero.
TEST(VertexDataLayout, FillDefaultValuesMakesOpaqueWhite)
{
    VertexData vd;
    vd.Resize(2, kPos | kColor | kUV0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    std::memset(vd.GetDataPtr(), 0x11, static_cast<size_t>(vd.GetDataSize()));
    vd.Resize(4, 0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    vd.FillDefaultValues(2, 2, vd.GetChannelMask());
    const uint32_t stride = vd.GetStream(0).stride;
    for (uint32_t v = 0; v < 4; ++v)
    {
        const uint8_t* p = vd.GetDataPtr() + v * stride;
        for (uint32_t b = 0; b < stride; ++b)
        {
            const bool color = b >= 12 && b < 16;
            const uint8_t expected = v < 2 ? 0x11 : color ? 0xFF : 0x00;
            ASSERT_EQ(p[b], expected) << "vertex " << v << " byte " << b;
        }
    }
}

// The order of the entries decides where a channel is placed, not the channel number: the normal
// comes first at offset 0 and the position follows at 12.
TEST(VertexDataLayout, StreamsLayoutFollowsOffsetsWhenUnordered)
{
    VertexData vd;
    StreamsLayout layout = DefaultStreamsLayout();
    layout.entries[0] = kVertexChannelNormal;
    layout.entries[1] = kVertexChannelPosition;
    layout.entries[4] = 0x10 | kVertexChannelTexCoord0;
    vd.LayoutChannels(1, kPos | kNormal | kUV0, 0, layout, kDefaultChannelFormats);
    EXPECT_EQ(vd.GetChannel(kVertexChannelPosition).offset, 12);
    EXPECT_FALSE(vd.AreChannelOffsetsOrdered());
    const StreamsLayout got = vd.GetStreamsLayout();
    // Present channels come first, by stream and then by offset: normal, position, then 0x14 for
    // channel 4 in stream 1. The absent channels follow in ascending order with stream 0.
    const uint8_t expected[14] = {1, 0, 0x14, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(std::memcmp(got.entries, expected, 14), 0);

    VertexData ordered;
    ordered.LayoutChannels(1, kPos | kNormal | kUV0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    EXPECT_TRUE(ordered.AreChannelOffsetsOrdered());
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(ordered.GetStreamsLayout().entries[i], i);
}

// The return value is the packed vertex size: 12 + 4 + 8 = 24 for position, colour and texture
// coordinate.
TEST(VertexDataLayout, PackedLayoutsForMasks)
{
    ChannelInfo out[kVertexChannelCount] = {};
    EXPECT_EQ(BuildChannelsForMask(out, kDefaultChannelFormats, 0, 0), 0u);
    EXPECT_EQ(BuildChannelsForMask(out, kDefaultChannelFormats, kPos | kColor | kUV0, 0), 24u);
    EXPECT_EQ(out[kVertexChannelColor].offset, 12);
    EXPECT_EQ(out[kVertexChannelTexCoord0].offset, 16);
    EXPECT_EQ(out[kVertexChannelTexCoord0].dimension, 2);

    // A channel only in the second mask reads the previous channel's data.
    ChannelInfo alias[kVertexChannelCount] = {};
    // The alias adds no bytes, so the size stays 12 + 8 = 20. The comparison below covers the
    // whole four-byte channel record: stream, offset, format and dimension.
    EXPECT_EQ(BuildChannelsForMask(alias, kDefaultChannelFormats, kPos | kUV0, kUV1), 20u);
    EXPECT_EQ(std::memcmp(&alias[kVertexChannelTexCoord1], &alias[kVertexChannelTexCoord0], 4), 0);

    // Second mask of three: its channels take the default formats.
    ChannelFormat halfPositions[kVertexChannelCount];
    std::memcpy(halfPositions, kDefaultChannelFormats, sizeof(halfPositions));
    halfPositions[0] = {kVertexFormatFloat16, 4};
    halfPositions[1] = {kVertexFormatSNorm8, 4};
    ChannelInfo three[kVertexChannelCount] = {};
    // The position takes 8 bytes as four halves. The normal ignores its SNorm8 entry and takes 12
    // bytes as default floats, so the size is 20. The texture coordinate, in the third mask,
    // repeats the normal's record.
    EXPECT_EQ(BuildChannelsForMasks(three, halfPositions, kPos, kNormal, kUV0), 20u);
    EXPECT_EQ(three[kVertexChannelNormal].format, kVertexFormatFloat);
    EXPECT_EQ(three[kVertexChannelNormal].offset, 8);
    EXPECT_EQ(std::memcmp(&three[kVertexChannelTexCoord0], &three[kVertexChannelNormal], 4), 0);
}

TEST(VertexDataLayout, BatchableLayouts)
{
    // Each row changes at most one channel's format and the normal's stream. A channel of -1
    // leaves all formats at their defaults.
    struct Case
    {
        uint32_t mask;
        int channel;
        ChannelFormat format;
        uint8_t streamOfNormal;
        bool batchable;
    };
    // The two half-float rows differ only in size: one half takes 2 bytes and is refused, two
    // halves fill a 4-byte word and pass. The colour-only row shows that a position is not
    // required.
    const Case cases[] = {
        {kPos | kNormal | kTangent | kColor | kUV0, -1, {}, 0, true},
        {kPos | kNormal, kVertexChannelPosition, {kVertexFormatFloat16, 4}, 0, false},
        {kPos | kNormal, -1, {}, 1, false},
        {kColor, -1, {}, 0, true},
        {kPos | kUV0, kVertexChannelTexCoord0, {kVertexFormatFloat16, 1}, 0, false},
        {kPos | kUV0, kVertexChannelTexCoord0, {kVertexFormatFloat16, 2}, 0, true},
    };
    for (const Case& c : cases)
    {
        ChannelFormat formats[kVertexChannelCount];
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        if (c.channel >= 0)
            formats[c.channel] = c.format;
        StreamsLayout layout = DefaultStreamsLayout();
        layout.entries[1] = static_cast<uint8_t>((c.streamOfNormal << 4) | 1);
        VertexData vd;
        vd.LayoutChannels(4, c.mask, 0, layout, formats);
        EXPECT_EQ(vd.HasBatchingLayout(), c.batchable) << "mask " << c.mask << " channel " << c.channel;
    }
}

// The 36-byte vertex mixes component sizes: float positions at 0, byte colours at 12, half texture
// coordinates at 16 and 4-byte indices at 20. The 72 bytes are numbered in order, so each value is
// unique and shows where it came from.
TEST(VertexDataLayout, ByteSwapTouchesOnlyFloatComponents)
{
    ChannelFormat formats[kVertexChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kVertexChannelTexCoord0] = {kVertexFormatFloat16, 2};
    VertexData vd;
    vd.Resize(2, kPos | kColor | kUV0 | kIndices, 0, DefaultStreamsLayout(), formats);
    ASSERT_EQ(vd.GetStream(0).stride, 12u + 4u + 4u + 16u);
    for (uint32_t i = 0; i < vd.GetDataSize(); ++i)
        vd.GetDataPtr()[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> before(vd.GetDataPtr(), vd.GetDataPtr() + vd.GetDataSize());
    vd.ByteSwapFloatChannels();
    const uint8_t* p = vd.GetDataPtr();
    for (int v = 0; v < 2; ++v)
    {
        const int base = v * 36;
        // Each float is reversed on its own: bytes 0 1 2 3 become 3 2 1 0, and the three
        // components keep their order.
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(p[base + k * 4 + b], before[size_t(base + k * 4 + 3 - b)]);
        for (int b = 12; b < 16; ++b)
            EXPECT_EQ(p[base + b], before[size_t(base + b)]);
        // Halves swap in pairs, so bytes 16 and 17 change places and never mix with 18 and 19.
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(p[base + 16 + k * 2], before[size_t(base + 17 + k * 2)]);
            EXPECT_EQ(p[base + 17 + k * 2], before[size_t(base + 16 + k * 2)]);
        }
        // The indices are four bytes wide like the floats but are integers, so the swap must
        // choose by format and not by size.
        for (int b = 20; b < 36; ++b)
            EXPECT_EQ(p[base + b], before[size_t(base + b)]);
    }
}

TEST(VertexDataLayout, CopiesIntoNewLayouts)
{
    VertexData source;
    source.Resize(3, kPos | kNormal | kColor, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    FillPattern(source);
    VertexData same(kMemVertexData, source, source.GetChannelMask());
    ASSERT_TRUE(same.SameLayout(source));
    EXPECT_EQ(std::memcmp(same.GetDataPtr(), source.GetDataPtr(), static_cast<size_t>(source.GetDataSize())), 0);

    // Dropping the normals re-packs the rest.
    VertexData fewer(kMemVertexData, source, kPos | kColor);
    // The vertex shrinks from 28 to 16 bytes, and the colour moves from offset 24 to 12 to close
    // the gap.
    ASSERT_EQ(fewer.GetStream(0).stride, 16u);
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ(std::memcmp(fewer.GetDataPtr() + v * 16, source.GetDataPtr() + v * 28, 12), 0);
        EXPECT_EQ(std::memcmp(fewer.GetDataPtr() + v * 16 + 12, source.GetDataPtr() + v * 28 + 24, 4), 0);
    }

    // Swap hands the buffer over: the empty object's null pointer ends up in fewer. CopyLayout
    // takes the description alone, so SameLayout holds although the copy has no buffer.
    VertexData moved;
    moved.Swap(fewer);
    EXPECT_EQ(fewer.GetDataPtr(), nullptr);
    EXPECT_EQ(moved.GetChannelMask(), kPos | kColor);
    VertexData layoutOnly;
    layoutOnly.CopyLayout(moved);
    EXPECT_TRUE(layoutOnly.SameLayout(moved));
    EXPECT_EQ(layoutOnly.GetDataPtr(), nullptr);
}

// ---------------------------------------------------------------------------
// Serialized form

TEST(VertexDataTransfer, StreamedRoundTripIsByteIdenticalAndKeepsWideDimension)
{
    VertexData source;
    source.Resize(3, kPos | kNormal | kUV0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    FillPattern(source);
    std::vector<uint8_t> bytes = serializetest::WriteStruct(source);
    // Vertex count, channel count 14, 14 channel records, data size, data.
    ASSERT_EQ(bytes.size(), 4u + 4u + 56u + 4u + source.GetDataSize());
    // The channel records start at byte 8, behind the two counts, and the dimension is the fourth
    // byte of a record. The low four bits still say 3 components.
    bytes[8 + 3] = 0x23;  // Position's dimension byte: widen to 2 at upload

    VertexData read;
    ASSERT_TRUE(StreamedRead(read, bytes));
    // The raw channel keeps 0x23, while GetChannelFormats below returns only the low four bits, 3.
    // The stride also counts three components, 12 + 12 + 8 = 32, and writing the data again must
    // give back the 0x23.
    EXPECT_EQ(read.GetChannel(kVertexChannelPosition).dimension, 0x23);
    ChannelFormat formats[kVertexChannelCount];
    read.GetChannelFormats(formats);
    EXPECT_EQ(formats[kVertexChannelPosition].dimension, 3);
    EXPECT_EQ(read.GetStream(0).stride, 32u);
    EXPECT_EQ(serializetest::WriteStruct(read), bytes);
}

TEST(VertexDataTransfer, TypeTreeReadMatchesTheWrittenData)
{
    VertexData source;
    StreamsLayout layout = DefaultStreamsLayout();
    // A second stream puts padding in the data: five positions end at 60, so the colours start at
    // 64 and the total is 84 bytes.
    layout.entries[kVertexChannelColor] = 0x10 | kVertexChannelColor;
    source.Resize(5, kPos | kColor, 0, layout, kDefaultChannelFormats);
    FillPattern(source);
    TypeTree tree;
    serializetest::GenerateStructTree(source, tree, "VertexData");
    const std::vector<std::string> dump = serializetest::DumpTree(tree);
    ASSERT_GE(dump.size(), 10u);
    // A dump line gives depth, name and type, byte size, flags and version; a size of -1 marks a
    // node of variable length. The root's version 2 sets this form apart from LegacyVertexData,
    // which declares version 1.
    EXPECT_EQ(dump[0], "0 Base:VertexData -1 0x8000 v2");
    EXPECT_EQ(dump[1], "1 m_VertexCount:unsigned int 4 0x0 v1");
    EXPECT_EQ(dump[2], "1 m_Channels:vector -1 0x0 v1");
    EXPECT_EQ(dump[5], "3 data:ChannelInfo 4 0x0 v1");
    EXPECT_EQ(dump[9], "4 dimension:UInt8 1 0x0 v1");
    EXPECT_EQ(dump[10], "1 m_DataSize:TypelessData -1 0x4000 array v1");

    const std::vector<uint8_t> bytes = serializetest::WriteStruct(source);
    VertexData read;
    ASSERT_TRUE(serializetest::SafeReadStruct(read, tree, bytes, "VertexData"));
    ASSERT_TRUE(read.SameLayout(source));
    ASSERT_EQ(read.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(std::memcmp(read.GetDataPtr(), source.GetDataPtr(), static_cast<size_t>(source.GetDataSize())), 0);
}

// Bit 5 of the old mask means tangent, which is channel 2 in the current numbering, so the mask
// must be translated and not copied. A vertex takes 12 + 12 + 16 = 40 bytes with the tangent last
// in both forms, so the 80 data bytes stay as they are.
TEST(VertexDataTransfer, LegacyChannelMaskBecomesTheCurrentLayout)
{
    LegacyVertexData legacy;
    legacy.currentChannels = 0b100011;  // position, normal, tangent
    legacy.vertexCount = 2;
    for (int i = 0; i < 2 * 40; ++i)
        legacy.data.push_back(static_cast<uint8_t>(i));
    TypeTree tree;
    serializetest::GenerateStructTree(legacy, tree, "VertexData");
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(legacy);

    VertexData read;
    ASSERT_TRUE(serializetest::SafeReadStruct(read, tree, bytes, "VertexData"));
    ASSERT_EQ(read.GetChannelMask(), kPos | kNormal | kTangent);
    const int offsets[3] = {0, 12, 24};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(read.GetChannel(i).offset, offsets[i]);
        EXPECT_EQ(read.GetChannel(i).stream, 0);
        EXPECT_EQ(read.GetChannel(i).format, kVertexFormatFloat);
    }
    ASSERT_EQ(read.GetDataSize(), 80u);
    EXPECT_EQ(std::memcmp(read.GetDataPtr(), legacy.data.data(), 80), 0);
}

TEST(VertexDataTransfer, LegacyChannelListPutsTheLastEntryInTangents)
{
    // Slots follow the old order: 2 is colour, 3 the first texture coordinate, 6 the tangent. The
    // fields of an entry are stream, offset, format and dimension.
    ChannelInfo entries[7] = {};
    entries[0] = {0, 0, kVertexFormatFloat, 3};
    entries[2] = {0, 12, kVertexFormatUNorm8Color, 0x21};
    entries[3] = {0, 16, kVertexFormatFloat, 2};
    entries[6] = {0, 24, kVertexFormatFloat, 4};
    ChannelInfo out[kVertexChannelCount];
    ReorderLegacyChannels(entries, 7, out);
    EXPECT_EQ(out[kVertexChannelTangent].offset, 24);
    // The low four bits change from 1 to 4 for the packed colour, and the high four bits keep
    // their 2.
    EXPECT_EQ(out[kVertexChannelColor].dimension, 0x24);
    EXPECT_EQ(out[kVertexChannelTexCoord0].offset, 16);
    EXPECT_FALSE(out[kVertexChannelTexCoord3].IsValid());
}

// Damage to a streamed record: which byte, what value.
struct StoredDamage
{
    const char* what;
    // Counted from the start of the record: 8 bytes of counts, then 4 bytes for each of the
    // fourteen channels, then the data size.
    size_t at;
    uint8_t value;
};

// Each case damages one field of a good record, so a refusal can only come from that field. A
// refused record must leave the object empty, with no channels, vertices or buffer, and log
// exactly one entry.
TEST(VertexDataTransfer, UnsoundStoredLayoutsAreRefused)
{
    VertexData source;
    source.Resize(4, kPos | kNormal | kColor, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    FillPattern(source);
    const std::vector<uint8_t> good = serializetest::WriteStruct(source);
    const size_t normal = 8 + 4 * kVertexChannelNormal;
    const size_t sizeField = 8 + 56;
    // The source vertex is 28 bytes, so a 12-byte normal at offset 20 would end at 32. In the
    // dimension byte both halves are checked: 0x30 has no components, 0x53 widens to 5. The size
    // row lowers 4 * 28 = 112 to 108.
    const StoredDamage damages[] = {
        {"stream above 3", normal + 0, 4},
        {"format above 12", normal + 2, 13},
        {"dimension above 4", normal + 3, 5},
        {"no components in a present channel", normal + 3, 0x30},
        {"widened dimension above 4", normal + 3, 0x53},
        {"channel past its stride", normal + 1, 20},
        {"data size below the layout", sizeField, static_cast<uint8_t>(good[sizeField] - 4)},
    };
    for (const StoredDamage& d : damages)
    {
        std::vector<uint8_t> bytes = good;
        bytes[d.at] = d.value;
        if (d.at == sizeField)
            bytes.resize(bytes.size() - 4);  // the stored bytes agree with the smaller size
        // Made anew for each case, so the count of one entry below covers this record alone.
        LogCapture capture;
        VertexData read;
        // Gives the object a layout and a buffer first, so the zeros checked below show that a
        // refusal clears old contents.
        read.Resize(2, kPos, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
        // The result is not looked at, since it only tells whether the bytes ran out; the state of
        // the object shows the refusal.
        StreamedRead(read, bytes);
        EXPECT_EQ(read.GetChannelMask(), 0u) << d.what;
        EXPECT_EQ(read.GetVertexCount(), 0u) << d.what;
        EXPECT_EQ(read.GetDataSize(), 0u) << d.what;
        EXPECT_EQ(read.GetDataPtr(), nullptr) << d.what;
        EXPECT_EQ(LogCapture::Entries().size(), 1u) << d.what;

    }

    // The same refusal through the type-tree reader.
    TypeTree tree;
    serializetest::GenerateStructTree(source, tree, "VertexData");
    std::vector<uint8_t> bytes = good;
    bytes[normal + 0] = 7;
    LogCapture capture;
    VertexData read;
    serializetest::SafeReadStruct(read, tree, bytes, "VertexData");
    EXPECT_EQ(read.GetChannelMask(), 0u);
    EXPECT_EQ(read.GetDataPtr(), nullptr);
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
}

// The extra channel records must be consumed, or the data size would be read from the wrong place,
// but they add no channel. The stored size of 32 wins over the 24 bytes that two positions need.
TEST(VertexDataTransfer, StreamedReaderKeepsFourteenChannelsAndTheStoredSize)
{
    VertexData source;
    source.Resize(2, kPos, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    FillPattern(source);
    std::vector<uint8_t> bytes = serializetest::WriteStruct(source);
    // Two extra channel records and eight extra data bytes.
    std::vector<uint8_t> longer(bytes.begin(), bytes.begin() + 64);
    // The low byte of the channel count, now 14 + 2. The eight zero bytes added next are the two
    // extra records.
    longer[4] = 16;
    longer.insert(longer.end(), 8, 0);
    const uint32_t size = 24 + 8;
    longer.insert(longer.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    // Byte 68 is where the original data starts; the old size field at 64 is left out because the
    // new one has just been written.
    longer.insert(longer.end(), bytes.begin() + 68, bytes.end());
    longer.insert(longer.end(), 8, 0xAB);
    VertexData read;
    ASSERT_TRUE(StreamedRead(read, longer));
    EXPECT_EQ(read.GetChannelMask(), kPos);
    EXPECT_EQ(read.GetDataSize(), 32u);
    // The last of the eight added bytes, so the surplus was read into the buffer and not just
    // counted.
    EXPECT_EQ(read.GetDataPtr()[31], 0xAB);
}
} // namespace
