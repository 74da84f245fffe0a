// Mesh vertex formats against the null device's declaration cache: cache
// slots, aliased texture coordinates, the default stream, second formats and
// the static formats.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tests/Runtime/Graphics/Mesh/VertexDataTestSupport.h"

namespace
{
using namespace vertextest;


// Lays the masked channels out in their default formats within one stream, so in the tests below a
// default stream lands in stream 1.
VertexChannelsInfo PackedChannels(uint32_t mask)
{
    VertexChannelsInfo channels;
    BuildChannelsForMask(channels.channels, kDefaultChannelFormats, mask, 0);
    return channels;
}

// Compares the raw bytes, so stream, offset, format and dimension must all agree. sizeof on a
// reference gives the size of the ChannelInfo itself, not of a pointer.
bool SameChannel(const ChannelInfo& a, const ChannelInfo& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The engine's explicit and by-mask static formats, as drawing units declare them.
const ChannelInfo kExplicitStaticChannels[kVertexChannelCount] = {
    {0, 0, kVertexFormatFloat, 3}, {}, {}, {1, 0, kVertexFormatUNorm8Color, 4}};
// Neither object has a format until ResolveStaticVertexFormats runs; before that GetVertexFormat
// returns null. They live at namespace scope, so they exist before the first test runs, and the
// tests share them.
StaticVertexFormat s_TestPositionColorUV(kPos | kColor | kUV0);
StaticVertexFormat s_TestExplicit(kExplicitStaticChannels);

TEST(MeshVertexFormat, MissingNormalComesFromTheDefaultStreamAndUVsAlias)
{
    GfxDeviceNull device;
    MeshVertexFormat format(PackedChannels(kPos | kUV0));
    // The format has neither the normal nor the second texture coordinate. The normal has no
    // substitute in the mesh, while the second coordinate set can reuse the first.
    const uint32_t requested = kPos | kNormal | kUV1;
    EXPECT_EQ(format.CacheSlotForChannels(requested), 3);
    // A slot stands for a whole group of channels: three are requested here, but the declaration
    // covers the six bits of 0x3F. That is why tangent and colour are checked below without having
    // been requested.
    EXPECT_EQ(format.ChannelsForCacheSlot(3), 0x3Fu);
    EXPECT_TRUE(NeedsDefaultVertexStream(requested, format.GetAvailableChannels()));

    const VertexChannelsInfo out = format.BuildDeclarationChannels(format.ChannelsForCacheSlot(3));
    // The mesh uses stream 0 alone, so the default stream becomes stream 1. Its fields are four
    // bytes each, which puts normal, tangent and colour at offsets 0, 4 and 8.
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelNormal], ChannelInfo{1, 0, kVertexFormatUNorm8Color, 4}));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTangent], ChannelInfo{1, 4, kVertexFormatUNorm8Color, 4}));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelColor], ChannelInfo{1, 8, kVertexFormatUNorm8Color, 4}));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTexCoord1], format.GetChannels().channels[kVertexChannelTexCoord0]));

    VertexDeclaration* decl = format.GetVertexDeclaration(device, requested);
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(decl->UsesStream(1));
    EXPECT_EQ(format.GetCachedDeclaration(3), decl);
    // Another request of the same slot is served by the same declaration.
    EXPECT_EQ(format.GetVertexDeclaration(device, kPos | kColor | kUV1), decl);
    EXPECT_EQ(device.GetCreatedDeclarationCount(), 1u);
    // Asking the device directly with the expected layout returns the same pointer, which shows
    // that the format passed exactly these channels to the device.
    EXPECT_EQ(device.GetVertexDeclaration(out), decl);
}

// A format outliving its device (a device stopped and another made) is
// served by the new device's declaration, never the stopped one's.
TEST(MeshVertexFormat, ALaterDeviceMakesItsOwnDeclarations)
{
    // Declared outside the inner scope so that its cached declaration is still there when the
    // first device is destroyed.
    MeshVertexFormat format(PackedChannels(kPos | kUV0));
    {
        GfxDeviceNull first;
        ASSERT_NE(format.GetVertexDeclaration(first, kPos), nullptr);
        EXPECT_EQ(first.GetCreatedDeclarationCount(), 1u);
    }
    // This device may occupy the stack address the first one had, so an unchanged address is no
    // proof that a cached declaration still belongs to a living device.
    GfxDeviceNull second;
    VertexDeclaration* decl = format.GetVertexDeclaration(second, kPos);
    EXPECT_EQ(second.GetCreatedDeclarationCount(), 1u);
    // Looking the layout up in the second device must lead to the same declaration, so the pointer
    // belongs to that device and is not left over from the first.
    EXPECT_EQ(second.GetVertexDeclaration(format.BuildDeclarationChannels(format.ChannelsForCacheSlot(format.CacheSlotForChannels(kPos)))), decl);
    EXPECT_EQ(format.GetVertexDeclaration(second, kPos), decl);
    // The two further lookups create nothing: the count stays at 1 from the first request on.
    EXPECT_EQ(second.GetCreatedDeclarationCount(), 1u);
}

TEST(MeshVertexFormat, LaterTexCoordAliasesWithoutDefaultStream)
{
    GfxDeviceNull device;
    MeshVertexFormat format(PackedChannels(kPos | kUV0));
    const uint32_t requested = kPos | kUV2;
    // The third coordinate set is absent but can read the first one's data, so the request needs
    // nothing from outside the mesh.
    EXPECT_FALSE(NeedsDefaultVertexStream(requested, format.GetAvailableChannels()));
    const int slot = format.CacheSlotForChannels(requested);
    EXPECT_EQ(slot, 4);
    const VertexChannelsInfo out = format.BuildDeclarationChannels(format.ChannelsForCacheSlot(slot));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTexCoord2], format.GetChannels().channels[kVertexChannelTexCoord0]));
    EXPECT_FALSE(format.GetVertexDeclaration(device, requested)->UsesStream(1));
    // An aliased channel does not count as missing, so the key is 0 even though the format has no
    // such channel of its own.
    EXPECT_EQ(MissingChannelsKey(requested, format.GetAvailableChannels()), 0u);
}

TEST(MeshVertexFormat, FirstTexCoordWithoutEarlierSetReadsTheDefaultStream)
{
    VertexChannelsInfo channels;
    // Only the second coordinate set exists. Aliasing looks towards lower sets, so the first set
    // has nothing to fall back on.
    channels.channels[kVertexChannelTexCoord1] = ChannelInfo{0, 0, kVertexFormatFloat, 2};
    MeshVertexFormat format(channels);
    EXPECT_TRUE(NeedsDefaultVertexStream(kUV0, kUV1));
    EXPECT_EQ(MissingChannelsKey(kUV0, kUV1), 16u);
    const VertexChannelsInfo out = format.BuildDeclarationChannels(format.ChannelsForCacheSlot(format.CacheSlotForChannels(kUV0)));
    // Texture coordinates sit after normal, tangent and colour in the default stream, at offset
    // 12.
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTexCoord0], ChannelInfo{1, 12, kVertexFormatUNorm8Color, 4}));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTexCoord1], channels.channels[kVertexChannelTexCoord1]));
    // A missing set above an available one aliases it instead.
    EXPECT_FALSE(NeedsDefaultVertexStream(kUV2, kUV1));
    // One channel without a substitute is enough: the third set aliases the second, but the first
    // still forces the default stream.
    EXPECT_TRUE(NeedsDefaultVertexStream(kUV0 | kUV2, kUV1));
}

TEST(MeshVertexFormat, SlotsCoverTheirRequests)
{
    // Every request of a slot is a subset of the slot's covered channels.
    const uint32_t available[] = {kPos, kPos | kUV0, kPos | kNormal | kUV1 | 0x1000u, 0x3FFFu};
    // The masks run from position alone to all 14 channels; the third holds one of the two skin
    // bits, so a half-present skin is covered too.
    for (uint32_t a : available)
    {
        // A step of 7 samples 2341 of the 16384 masks. Being odd, it still runs through every
        // pattern of the low bits.
        for (uint32_t requested = 0; requested < (1u << 14); requested += 7)
        {
            const int slot = MeshVertexFormat::CacheSlotForChannels(requested, a);
            // The range is asserted before the slot is passed on, so a bad slot ends the test
            // here.
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, MeshVertexFormat::kCacheSlotCount);
            // With 0x1000 available and 0x2000 absent, the check below excuses only 0x2000: a
            // request for 0x1000 must be covered, as must every channel outside the skin bits.
            const uint32_t covered = MeshVertexFormat::ChannelsForCacheSlot(slot, a);
            // Missing skin channels have no stand-in; everything else is served.
            ASSERT_EQ(requested & ~covered & ~(0x3000u & ~a), 0u) << std::hex << requested << " " << a;
            if ((requested & 0x3000u) == 0)
            {
                // A request without skin channels must not land in a slot that adds them.
                ASSERT_EQ(covered & 0x3000u, 0u);
            }
        }
    }
}

TEST(MeshVertexFormat, SecondFormatStreamsShiftAndOverflowIsDropped)
{
    GfxDeviceNull device;
    VertexChannelsInfo first = PackedChannels(kPos);
    // Position in stream 0 and normal in stream 1 make two streams, so the second format's stream
    // numbers are raised by 2.
    first.channels[kVertexChannelNormal] = ChannelInfo{1, 0, kVertexFormatFloat, 3};
    MeshVertexFormat a(first);
    EXPECT_EQ(a.GetStreamCount(), 2);
    VertexChannelsInfo extra;
    extra.channels[kVertexChannelColor] = ChannelInfo{0, 0, kVertexFormatUNorm8Color, 4};
    // Stream 1 is left empty on purpose of the count: the highest stream used is 3, so the format
    // counts as four streams even with a gap.
    extra.channels[kVertexChannelTexCoord0] = ChannelInfo{2, 0, kVertexFormatFloat, 2};
    extra.channels[kVertexChannelTexCoord1] = ChannelInfo{3, 0, kVertexFormatFloat, 2};
    MeshVertexFormat b(extra);
    const uint32_t requested = kPos | kNormal | kColor | kUV0 | kUV1;
    const VertexChannelsInfo out = a.BuildDeclarationChannels(requested, &b);
    // Colour moves from stream 0 to 0 + 2 = 2 and keeps its offset and format.
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelColor], ChannelInfo{2, 0, kVertexFormatUNorm8Color, 4}));
    // TexCoord0 and 1 would land in streams 4 and 5: dropped, so they fall to
    // the default stream after the second format's four streams.
    const ChannelInfo fromDefault{2 + 4, kDefaultStreamOtherOffset, kVertexFormatUNorm8Color, 4};
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTexCoord0], fromDefault));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelTexCoord1], fromDefault));
    EXPECT_TRUE(SameChannel(out.channels[kVertexChannelNormal], first.channels[kVertexChannelNormal]));
    // With a second format nothing is cached.
    a.GetVertexDeclaration(device, requested, &b);
    // A slot is chosen from channels alone and says nothing about a second format, so a stored
    // declaration would be handed to later requests made without one.
    for (int slot = 0; slot < MeshVertexFormat::kCacheSlotCount; ++slot)
        EXPECT_EQ(a.GetCachedDeclaration(slot), nullptr);
}

TEST(MeshVertexFormat, ManagerSharesEqualLayouts)
{
    MeshVertexFormatManager manager;
    VertexData one;
    one.LayoutChannels(4, kPos | kUV0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    VertexData two;
    // Channel descriptions hold offsets within a vertex, so 4 and 900 vertices produce equal
    // layouts and must share one format.
    two.LayoutChannels(900, kPos | kUV0, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    MeshVertexFormat* f1 = manager.GetVertexFormat(one.GetChannels());
    EXPECT_EQ(manager.GetVertexFormat(two.GetChannels()), f1);
    VertexData other;
    // The same kind of data under another coordinate set is a different layout, so the comparison
    // has to respect which channel an entry describes.
    other.LayoutChannels(4, kPos | kUV1, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    EXPECT_NE(manager.GetVertexFormat(other.GetChannels()), f1);
    EXPECT_EQ(manager.GetFormatCount(), 2u);
    EXPECT_EQ(f1->StreamCountForChannels(kUV0), 1);
    // A channel the format lacks contributes no stream, so the count can be 0.
    EXPECT_EQ(f1->StreamCountForChannels(kNormal), 0);
}

TEST(MeshVertexFormat, DefaultStreamBufferFromTheDevice)
{
    GfxDeviceNull device;
    const bool zeroStride = GetGraphicsCaps().hasZeroStrideVertexStreams;
    // With zero-stride streams turned off, the buffer must hold a full record per vertex, which
    // the size check below relies on. The old setting is kept for the last line to put back.
    GetGraphicsCaps().hasZeroStrideVertexStreams = false;
    // One element more than the stream limit leaves room for a default stream after a full set of
    // mesh streams.
    VertexStreamSource streams[kMaxVertexStreams + 1] = {};
    int count = 1;
    // The third coordinate set aliases the first, so nothing is appended and count stays at 1.
    AddDefaultVertexStream(device, streams, count, 5, kPos | kUV2, kPos | kUV0);
    EXPECT_EQ(count, 1);
    // Colour has no substitute, so the stream is written at index 1, the old count, and count
    // rises to 2.
    AddDefaultVertexStream(device, streams, count, 5, kPos | kColor, kPos | kUV0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(streams[1].stride, 16u);
    const std::vector<uint8_t>* bytes = GfxDeviceNull::GetBufferData(streams[1].buffer);
    ASSERT_NE(bytes, nullptr);
    // Five vertices were asked for and the buffer holds eight records. The loop below reads bytes
    // 88 to 91, in record 5, one past those asked for, so the surplus records are filled as well.
    ASSERT_EQ(bytes->size(), 8u * 16u);
    // Colour at offset 8 reads opaque white.
    for (int b = 8; b < 12; ++b)
        EXPECT_EQ((*bytes)[size_t(5 * 16 + b)], 0xFF);
    GetGraphicsCaps().hasZeroStrideVertexStreams = zeroStride;
}

TEST(MeshVertexFormat, StaticFormatsResolveWithTheDevice)
{
    // The static formats are shared by the whole process and may already be resolved, so the test
    // first brings them to a known empty state.
    ClearStaticVertexFormats();
    EXPECT_EQ(s_TestPositionColorUV.GetVertexFormat(), nullptr);
    ResolveStaticVertexFormats();
    ASSERT_NE(s_TestPositionColorUV.GetVertexFormat(), nullptr);
    EXPECT_EQ(s_TestPositionColorUV.GetVertexFormat()->GetChannels(), PackedChannels(kPos | kColor | kUV0));
    ASSERT_NE(s_TestExplicit.GetVertexFormat(), nullptr);
    EXPECT_EQ(s_TestExplicit.GetVertexFormat()->GetStreamCount(), 2);
    // The mask is derived from the entries that hold a channel: positions 0 and 3 of the table
    // give position and colour.
    EXPECT_EQ(s_TestExplicit.GetChannelMask(), kPos | kColor);
    // Resolving goes through the shared manager, so a lookup of an equal layout returns the very
    // same object.
    EXPECT_EQ(GetMeshVertexFormatManager().GetVertexFormat(PackedChannels(kPos | kColor | kUV0)), s_TestPositionColorUV.GetVertexFormat());
    bool listed = false;
    // The whole list is searched, because other static formats may be on it and the order is not
    // assumed.
    for (StaticVertexFormat* f = GetFirstStaticVertexFormat(); f != nullptr; f = f->GetNext())
        listed = listed || f == &s_TestExplicit;
    EXPECT_TRUE(listed);
    // Taken before clearing, which resets the pointer held by the static object. The format itself
    // stays usable and is read again after the device is gone.
    MeshVertexFormat* shared = s_TestPositionColorUV.GetVertexFormat();
    {
        GfxDeviceNull device;
        EXPECT_NE(shared->GetVertexDeclaration(device, kPos | kColor | kUV0), nullptr);
        // Cleared while the device still exists, and the device is destroyed right after at the
        // end of the scope.
        ClearStaticVertexFormats();
    }
    EXPECT_EQ(s_TestPositionColorUV.GetVertexFormat(), nullptr);
    EXPECT_EQ(s_TestExplicit.GetVertexFormat(), nullptr);
    // The stopped device's declarations are forgotten with it.
    for (int slot = 0; slot < MeshVertexFormat::kCacheSlotCount; ++slot)
        EXPECT_EQ(shared->GetCachedDeclaration(slot), nullptr);
}
} // namespace
