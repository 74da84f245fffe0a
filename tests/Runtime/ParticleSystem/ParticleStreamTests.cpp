// The particle renderer's vertex streams: the layout built from a stream
// list, the per-particle records of custom streams, the custom vertex the
// quad writer emits, shadow bias, sprite quads and the sort orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Utilities/open_hash_map.h"
#include "tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

namespace
{
// The log callback is a plain function with no object to write to, so the list it fills is reached
// through this pointer. It is null while no StreamLogLines lives.
std::vector<std::string>* s_StreamLines = nullptr;
bool CaptureStreamLine(const LogEntry& entry)
{
    if (s_StreamLines != nullptr)
        s_StreamLines->push_back(entry.message);
    return false;
}

// The log lines written while it lives.
struct StreamLogLines
{
    std::vector<std::string> lines;
    // Only one instance may live at a time: the destructor resets the callback and the pointer to
    // null and does not bring back an earlier listener.
    StreamLogLines()
    {
        s_StreamLines = &lines;
        SetLogEntryCallback(&CaptureStreamLine);
    }
    ~StreamLogLines()
    {
        SetLogEntryCallback(nullptr);
        s_StreamLines = nullptr;
    }
    // Counts the lines that contain the text, not how often it occurs within a line.
    size_t Count(const std::string& text) const
    {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

// Sets only the list and its flag. The strides, channels and activeStreams are filled by
// BuildParticleVertexLayout, which the tests call before they read those.
ParticleRendererData WithCustomStreams(std::initializer_list<uint8_t> ids)
{
    ParticleRendererData d;
    d.m_UseCustomVertexStreams = 1;
    const std::vector<uint8_t> list(ids);
    d.SetCustomStreams(list.data(), list.size());
    return d;
}

// FillCustomStreamBlock takes the list as a bare pointer, so the end marker is what stops it.
std::vector<uint8_t> StreamList(std::initializer_list<uint8_t> ids)
{
    std::vector<uint8_t> v(ids);
    v.push_back(kParticleStreamListEnd);
    return v;
}

// Copies the bytes out, because a float pointer into a byte vector could be misaligned and would
// break the aliasing rules.
float StreamFloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes.data() + offset, sizeof f);
    return f;
}
}  // namespace

TEST(ParticleVertexLayout, ChannelsStridesAndCountsFromTheStreamList)
{
    struct Channel
    {
        int channel, offset, format, dimension;
    };
    struct Case
    {
        const char* what;
        ParticleRendererData data;
        ParticleLayoutMesh mesh;
        bool instancing;
        int stride, customStride, texCoords;
        std::vector<Channel> channels;
    };
    ParticleRendererData billboard;
    ParticleRendererData meshMode;
    meshMode.m_RenderMode = kParticleRenderMesh;
    ParticleLayoutMesh twoUVs;
    twoUVs.present = true;
    twoUVs.normals = true;
    twoUVs.texCoords = 2;
    // Stride is the sum of the fixed channels and the custom part. The default list gives 12 + 12
    // + 4 + 8 = 36, of which 8 are custom. In the second case uv, size and centre make 2 + 1 + 3 =
    // 6 floats, 24 bytes, which fill one four-float channel and two floats of the next. Stable
    // random alone uses a texture coordinate channel without counting as a texture coordinate set,
    // and has no position at all. The mesh case puts two floats at 28 and four at 36, ending at
    // 52.
    const Case cases[] = {
        {"the default billboard list", billboard, {}, false, 36, 8, 1,
         {{kVertexChannelPosition, 0, kVertexFormatFloat, 3}, {kVertexChannelNormal, 12, kVertexFormatFloat, 3},
          {kVertexChannelColor, 24, kVertexFormatUNorm8Color, 4}, {kVertexChannelTexCoord0, 28, kVertexFormatFloat, 2}}},
        // p goes 2, 3, 6: TexCoord0 xy, Size1 z, Center x w; Center y z next.
        {"position, colour, uv 0, size 1 and centre",
         WithCustomStreams({kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamSize1, kParticleStreamCenter}), {}, false,
         40, 24, 1,
         {{kVertexChannelPosition, 0, kVertexFormatFloat, 3}, {kVertexChannelColor, 12, kVertexFormatUNorm8Color, 4},
          {kVertexChannelTexCoord0, 16, kVertexFormatFloat, 4}, {kVertexChannelTexCoord1, 32, kVertexFormatFloat, 2}}},
        {"stable random 4 alone", WithCustomStreams({kParticleStreamStableRandom1 + 3}), {}, false, 16, 16, 0,
         {{kVertexChannelTexCoord0, 0, kVertexFormatFloat, 4}}},
        {"mesh mode, a mesh with normals and two uv sets", meshMode, twoUVs, false, 12 + 12 + 4 + 16 + 8, 16, 2,
         {{kVertexChannelPosition, 0, kVertexFormatFloat, 3}, {kVertexChannelNormal, 12, kVertexFormatFloat, 3},
          {kVertexChannelColor, 24, kVertexFormatUNorm8Color, 4}, {kVertexChannelTexCoord0, 28, kVertexFormatFloat, 2},
          {kVertexChannelTexCoord1, 36, kVertexFormatFloat, 4}}},
        // The sheet frame travels in the instance record.
        {"instanced mesh mode, two uv sets", meshMode, twoUVs, true, 16, 0, 2,
         {{kVertexChannelPosition, 0, kVertexFormatFloat, 3}, {kVertexChannelColor, 12, kVertexFormatUNorm8Color, 4}}},
        {"mesh mode without a mesh", meshMode, {}, false, 0, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        // The builder writes its results into the renderer data, so it works on a copy of the
        // constant case.
        ParticleRendererData d = c.data;
        BuildParticleVertexLayout(d, c.mesh, c.instancing);
        EXPECT_EQ(d.vertexStride, c.stride) << c.what;
        EXPECT_EQ(d.customStreamStride, c.customStride) << c.what;
        EXPECT_EQ(d.texCoordCount, c.texCoords) << c.what;
        EXPECT_NE(d.streamListHash, 0u) << c.what;
        // Channels a case does not list stay zeroed here, and the loop compares every channel, so
        // an extra channel in the result fails as surely as a missing one.
        VertexChannelsInfo want{};
        for (const Channel& ch : c.channels)
            want.channels[ch.channel] = ChannelInfo{0, uint8_t(ch.offset), uint8_t(ch.format), uint8_t(ch.dimension)};
        for (int ch = 0; ch < kVertexChannelCount; ++ch)
        {
            const ChannelInfo& got = d.vertexChannels.channels[ch];
            const ChannelInfo& w = want.channels[ch];
            EXPECT_TRUE(got.stream == w.stream && got.offset == w.offset && got.format == w.format && got.dimension == w.dimension)
                << c.what << ": channel " << ch << " at " << int(got.offset) << " format " << int(got.format) << " x " << int(got.dimension);
        }
    }
    // Instanced: Position, Colour, SheetFrame; 48 + 4 + 4 bytes, 4 of them
    // beside the transform and colour.
    ParticleRendererData d = meshMode;
    BuildParticleVertexLayout(d, twoUVs, true);
    // Three streams and the end marker make the four bytes compared.
    EXPECT_EQ(StreamList({kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame}),
              std::vector<uint8_t>(d.activeStreams, d.activeStreams + 4));
    uint32_t customPart = 0;
    EXPECT_EQ(GetParticleInstanceStride(d.activeStreams, &customPart), 56u);
    EXPECT_EQ(customPart, 4u);
}

TEST(ParticleVertexLayout, TheHashFollowsTheListAndNoiseStreamsAreFlagged)
{
    ParticleRendererData a = WithCustomStreams({kParticleStreamPosition, kParticleStreamNoiseSum1 + 1});
    ParticleRendererData b = WithCustomStreams({kParticleStreamPosition, kParticleStreamNoiseSum1 + 1});
    ParticleRendererData c = WithCustomStreams({kParticleStreamPosition, kParticleStreamNoiseImpulse1});
    for (ParticleRendererData* d : {&a, &b, &c})
        BuildParticleVertexLayout(*d, {}, false);
    EXPECT_EQ(a.streamListHash, b.streamListHash);
    EXPECT_NE(a.streamListHash, c.streamListHash);
    // The hash runs over the whole array, including the bytes behind the end marker. Two equal
    // lists therefore hash alike only if those bytes are equal too.
    EXPECT_EQ(a.streamListHash, ComputeStringHash32(a.activeStreams, sizeof(a.activeStreams)));
    EXPECT_TRUE(a.noiseSumStreamUsed && !a.noiseImpulseStreamUsed);
    EXPECT_TRUE(!c.noiseSumStreamUsed && c.noiseImpulseStreamUsed);
}

TEST(ParticleVertexLayout, AnUnknownIdIsLoggedAndTheRestLaidOutAsIfAbsent)
{
    // Id 50 stands in the middle of the list, so the streams after it would show a shift if it
    // took any room.
    ParticleRendererData with = WithCustomStreams({kParticleStreamPosition, 50, kParticleStreamColor, kParticleStreamSize2});
    ParticleRendererData without = WithCustomStreams({kParticleStreamPosition, kParticleStreamColor, kParticleStreamSize2});
    StreamLogLines log;
    BuildParticleVertexLayout(with, {}, false);
    EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (50)"), 1u);
    BuildParticleVertexLayout(without, {}, false);
    // The total is still one, so the list without the unknown id logs nothing.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(with.vertexStride, without.vertexStride);
    EXPECT_EQ(with.customStreamStride, without.customStreamStride);
    EXPECT_TRUE(with.vertexChannels == without.vertexChannels);
    // 48 bytes of transform, 4 of colour and two floats of size. This call walks the list again
    // and logs the unknown id a second time, hence the count of 2 below.
    EXPECT_EQ(GetParticleInstanceStride(with.activeStreams), 48u + 4u + 8u);
    EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (50)"), 2u);
}

TEST(ParticleCustomStreams, RecordsHoldEachStreamInListOrder)
{
    // The particle's seed is 0, so these offsets reach the generator unchanged. With a seed of 77
    // the sum is passed, as the test of the 52-byte vertex does.
    const float kRandomA = ParticleRandom01(1068538453u, 0), kRandomB = ParticleRandom01(1068538454u, 0);
    struct Value
    {
        size_t offset;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> list;
        uint32_t stride;
        std::vector<Value> values;
    };
    // Expected floats come from the single particle set up below: size 2, age 50 percent giving
    // 0.5, inverse lifetime 0.25. The sheet position 0.3 times 16 frames is 4.8, whose fraction is
    // the blend; it is written as 4.8 - 4 to carry the same float rounding. Streams the store does
    // not hold still take their full width in the record, as zeros, so the offsets behind them do
    // not depend on the particle data.
    const Case cases[] = {
        {"size 2 without 3D sizes repeats size x", StreamList({kParticleStreamSize2}), 8, {{0, 2.0f}, {4, 2.0f}}},
        {"rotation 3 without the 3D flag keeps z only", StreamList({kParticleStreamRotation3}), 12, {{0, 0.0f}, {4, 0.0f}, {8, 0.75f}}},
        {"stable random 2 from the seed", StreamList({kParticleStreamStableRandom1 + 1}), 8, {{0, kRandomA}, {4, kRandomB}}},
        {"normalized age and inverse lifetime", StreamList({kParticleStreamNormalizedAge, kParticleStreamInverseStartLifetime}), 8, {{0, 0.5f}, {4, 0.25f}}},
        {"sheet blend and frame of 0.3 x 16", StreamList({kParticleStreamSheetBlend, kParticleStreamSheetFrame}), 8, {{0, 4.8f - 4.0f}, {4, 4.8f}}},
        {"custom data and noise absent give zeros", StreamList({kParticleStreamCustomDataA1 + 1, kParticleStreamNoiseSum1}), 12,
         {{0, 0.0f}, {4, 0.0f}, {8, 0.0f}}},
        {"angular velocity without it is zero", StreamList({kParticleStreamAngularVelocity1}), 4, {{0, 0.0f}}},
        {"an unknown id takes no room", StreamList({kParticleStreamSize1, 50, kParticleStreamNormalizedAge}), 8, {{0, 2.0f}, {4, 0.5f}}},
    };
    TestParticles s(1);
    s.ps.startSize[0][0] = 2.0f;
    s.ps.rotation[0][0] = 0.25f;
    s.ps.rotation[1][0] = 0.5f;
    s.ps.rotation[2][0] = 0.75f;
    s.ps.agePercent[0] = 50.0f;
    s.ps.invStartLifetime[0] = 0.25f;
    s.ps.randomSeed[0] = 0;
    // The x and y angles have values and the store's own flag is on, yet the rotation 3 case
    // expects zeros for both. The store's flag alone does not bring them into the record.
    s.ps.uses3DRotation = true;
    const float sheet[4] = {0.3f, 0, 0, 0};
    for (const Case& c : cases)
    {
        StreamLogLines log;
        // The block has room for a full group of four although one particle is written. The
        // pattern shows whether anything past the first record was touched.
        std::vector<uint8_t> block(c.stride * 4, 0xAB);
        ParticleStreamSlots slots;
        FillCustomStreamBlock(c.list.data(), block.data(), c.stride, 0, 16.0f, sheet, s.ps, 1, slots, false);
        for (const Value& v : c.values)
            EXPECT_FLOAT_EQ(StreamFloatAt(block, v.offset), v.value) << c.what << " at " << v.offset;
        // Records of the padding particles are left as they were.
        EXPECT_EQ(block[c.stride], 0xAB) << c.what;
        // None of these lists holds a stream that the quad writer fills later, so every slot must
        // come back null.
        for (int id = 0; id < kParticleStreamIdCount; ++id)
            EXPECT_EQ(slots.slot[id], nullptr) << c.what << ": stream " << id;
        // Each list has at least one id and the end marker, so element 1 exists. The log is
        // created anew for each case, which is why one line is expected and not a running total.
        EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (50)"), c.list[1] == 50 ? 1u : 0u) << c.what;
    }
    // Custom data and noise the store carries, component by component.
    {
        TestParticles c(1);
        c.ps.usesCustomData[1] = true;
        c.ps.usesNoiseSum = true;
        for (int k = 0; k < 4; ++k)
            c.ps.customData[1][k].resize_initialized(1, 0.5f + float(k));
        for (int k = 0; k < 3; ++k)
            c.ps.noiseSum[k].resize_initialized(1, -1.0f - float(k));
        // The store carries four custom components and three noise components, but the ids ask for
        // three and two. That makes five floats, 20 bytes, and the surplus components must be left
        // out.
        const auto list = StreamList({kParticleStreamCustomDataB1 + 2, kParticleStreamNoiseSum1 + 1});
        // Room for exactly one record: the fill may write only as many records as the particle
        // count says.
        std::vector<uint8_t> block(20);
        ParticleStreamSlots slots;
        FillCustomStreamBlock(list.data(), block.data(), 20, 0, 1.0f, nullptr, c.ps, 1, slots, false);
        const float want[5] = {0.5f, 1.5f, 2.5f, -1.0f, -2.0f};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(StreamFloatAt(block, size_t(k) * 4), want[k]) << "component " << k;
    }
    // The random values stay for the particle's life; the varying ones move
    // with its age.
    std::vector<uint8_t> young(8), old(8);
    ParticleStreamSlots slots;
    const auto list = StreamList({kParticleStreamStableRandom1, kParticleStreamVaryingRandom1});
    FillCustomStreamBlock(list.data(), young.data(), 8, 0, 1.0f, nullptr, s.ps, 1, slots, false);
    // A very small step in age is enough to change the varying value, while the stable one may not
    // depend on age at all.
    s.ps.agePercent[0] = 50.00001f;
    FillCustomStreamBlock(list.data(), old.data(), 8, 0, 1.0f, nullptr, s.ps, 1, slots, false);
    EXPECT_EQ(StreamFloatAt(young, 0), StreamFloatAt(old, 0));
    EXPECT_NE(StreamFloatAt(young, 4), StreamFloatAt(old, 4));
    // The expected values above come from the generator itself, so a change in it would go
    // unnoticed there. These two numbers pin its output.
    EXPECT_NEAR(kRandomA, 0.2517f, 1e-4f);
    EXPECT_NEAR(kRandomB, 0.9361f, 1e-4f);
}

TEST(ParticleCustomStreams, SlotsMarkWhatTheWriterFills)
{
    TestParticles s(2);
    // Offsets within the record follow the list: uv at 0, centre at 8, vertex index at 20, size at
    // 24, velocity at 28 and speed at 40, ending at 44. The stride passed is 48, so the second
    // particle's size is read at 48 + 24.
    const auto list = StreamList({kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter,
                            kParticleStreamVertexIndex, kParticleStreamSize1, kParticleStreamVelocity, kParticleStreamSpeed});
    std::vector<uint8_t> block(48 * 4);
    ParticleStreamSlots slots;
    FillCustomStreamBlock(list.data(), block.data(), 48, 0, 1.0f, nullptr, s.ps, 2, slots, false);
    uint8_t* base = block.data();
    // Position, normal and colour take no room in the record. Their slots hold the block's start
    // only to say that the stream is wanted; being non-null is what counts.
    EXPECT_EQ(slots.slot[kParticleStreamPosition], base);
    EXPECT_EQ(slots.slot[kParticleStreamNormal], base);
    EXPECT_EQ(slots.slot[kParticleStreamColor], base);
    EXPECT_EQ(slots.slot[kParticleStreamTangent], nullptr);
    EXPECT_EQ(slots.slot[kParticleStreamTexCoord0], base + 0);
    EXPECT_EQ(slots.slot[kParticleStreamCenter], base + 8);
    EXPECT_EQ(slots.slot[kParticleStreamVertexIndex], base + 20);
    // The fill has already written the size, so no slot is left for the quad writer. The two reads
    // at the end of this group confirm that the values are there.
    EXPECT_EQ(slots.slot[kParticleStreamSize1], nullptr);
    EXPECT_EQ(slots.slot[kParticleStreamVelocity], base + 28);
    EXPECT_EQ(slots.slot[kParticleStreamSpeed], base + 40);
    EXPECT_FLOAT_EQ(StreamFloatAt(block, 24), 1.0f);
    EXPECT_FLOAT_EQ(StreamFloatAt(block, 48 + 24), 1.0f);

    // The default custom list: an 8-byte record with the uv slot; texture
    // coordinates kept outside it leave it empty.
    const auto defaults = StreamList({kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0});
    ParticleRendererData d = WithCustomStreams({kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0});
    BuildParticleVertexLayout(d, {}, false);
    EXPECT_EQ(d.customStreamStride, 8);
    FillCustomStreamBlock(defaults.data(), block.data(), 8, 0, 1.0f, nullptr, s.ps, 2, slots, false);
    EXPECT_EQ(slots.slot[kParticleStreamTexCoord0], base);
    // With a stride of 0 there is no record to point into, but the uv slot must still be set,
    // since it tells the writer that texture coordinates are wanted.
    FillCustomStreamBlock(defaults.data(), block.data(), 0, 0, 1.0f, nullptr, s.ps, 2, slots, true);
    EXPECT_EQ(slots.slot[kParticleStreamTexCoord0], base);
    // The first call left this slot at base + 8. It is null now, so each call has to reset the
    // slots instead of only adding to them.
    EXPECT_EQ(slots.slot[kParticleStreamCenter], nullptr);
}

TEST(ParticleCustomStreams, TheFiftyTwoByteVertex)
{
    // Position, colour, then the 36-byte record: uv, centre, vertex index,
    // size, random, age.
    ParticleRendererData d =
        WithCustomStreams({kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter, kParticleStreamVertexIndex,
                     kParticleStreamSize1, kParticleStreamStableRandom1, kParticleStreamNormalizedAge});
    BuildParticleVertexLayout(d, {}, false);
    ASSERT_EQ(d.customStreamStride, 36);
    ASSERT_EQ(d.vertexStride, 52);
    ASSERT_EQ(ParticleCustomVertexStride(d.activeStreams, d.customStreamStride), 52u);

    TestParticles s(2);
    // Values go to particle 1, not 0, so that a wrong step between particles or a wrong source
    // index shows up.
    s.ps.position[0][1] = 3.0f;
    s.ps.position[1][1] = -1.0f;
    s.ps.startSize[0][1] = 2.0f;
    s.ps.agePercent[1] = 25.0f;
    s.ps.randomSeed[1] = 77;
    ParticleBillboardParams p = ViewParams();
    p.customStreams = d.activeStreams;
    p.customStreamStride = d.customStreamStride;
    // Room for four quads of four vertices, although only two particles are written: the writer
    // works in groups of four.
    std::vector<uint8_t> out(52 * 16, 0);
    WriteBillboardQuads(out.data(), p, s.ps, s.colors.data(), nullptr, 2);
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Size 2 gives a half size of 1. The corners run clockwise from the top left, and the top edge
    // takes v = 1.
    const float corner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int j = 0; j < 4; ++j)
    {
        // Each particle has four vertices, so the second one starts at vertex 4, byte 208.
        const size_t v = size_t(4 + j) * 52;  // particle 1
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 0), 3.0f + corner[j][0]) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 4), -1.0f + corner[j][1]) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 8), 0.0f) << j;
        EXPECT_EQ(0, std::memcmp(out.data() + v + 12, &s.colors[1], 4)) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 16), uv[j][0]) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 20), uv[j][1]) << j;
        // The centre, size, random value and age are the same at all four vertices; only the
        // position, uv and vertex index differ from corner to corner.
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 24), 3.0f) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 28), -1.0f) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 32), 0.0f) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 36), float(j)) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 40), 2.0f) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 44), ParticleRandom01(77u + 1068538453u, 0)) << j;
        EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 48), 0.25f) << j;
    }
}

TEST(ParticleCustomStreams, TangentsAndTheSecondSheetFrame)
{
    // Tangent and sign per flip, and the second uv set from the next frame.
    ParticleRendererData d = WithCustomStreams({kParticleStreamPosition, kParticleStreamTangent, kParticleStreamTexCoord0, kParticleStreamTexCoord1});
    BuildParticleVertexLayout(d, {}, false);
    const uint32_t stride = ParticleCustomVertexStride(d.activeStreams, d.customStreamStride);
    // Position takes three floats, the tangent with its sign four, and the two uv sets share the
    // last four.
    ASSERT_EQ(stride, 12u + 16u + 16u);
    struct Case
    {
        const char* what;
        float flipX, flipY;
        float tangentX, sign;
        int corners[4];
    };
    // A horizontal flip turns the tangent round, and each flip changes the sign, so flipping both
    // ways brings the sign back to -1. The corners say which corner of the unflipped frame each
    // vertex shows: left to right swaps 0 with 1 and 2 with 3.
    const Case cases[] = {
        {"no flip", 0, 0, 1, -1, {0, 1, 2, 3}},
        {"left to right", 1, 0, -1, 1, {1, 0, 3, 2}},
        {"top to bottom", 0, 1, 1, 1, {3, 2, 1, 0}},
        {"both", 1, 1, -1, -1, {2, 3, 0, 1}},
    };
    TestParticles s(1);
    // Sheet 4 x 4 at frame 5.5: the second set shows frame 6.
    const float sheet[4] = {5.5f / 16.0f, 0, 0, 0};
    // Frame 5 of a 4 x 4 sheet is column 1, row 1 counted from the top, so u runs from 0.25 to 0.5
    // and v from 0.75 down to 0.5. Frame 6 is one column further right.
    const float frame5[4][2] = {{0.25f, 0.75f}, {0.5f, 0.75f}, {0.5f, 0.5f}, {0.25f, 0.5f}};
    const float frame6[4][2] = {{0.5f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        ParticleBillboardParams p = ViewParams();
        p.customStreams = d.activeStreams;
        p.customStreamStride = d.customStreamStride;
        p.flip[0] = c.flipX;
        p.flip[1] = c.flipY;
        p.sheetPositions = sheet;
        p.sheetTilesX = p.sheetTilesY = 4;
        p.sheetFrameCount = 16;
        p.sheetUVChannelMask = 3;
        std::vector<uint8_t> out(stride * 16);
        WriteBillboardQuads(out.data(), p, s.ps, s.colors.data(), nullptr, 1);
        for (int j = 0; j < 4; ++j)
        {
            const size_t v = size_t(j) * stride;
            // The tangent starts right after the 12 bytes of position: x at 12, y at 16 and the
            // sign at 24. The uv sets follow at 28 and 36.
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 12), c.tangentX) << c.what;
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 16), 0.0f) << c.what;
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 24), c.sign) << c.what;
            const int k = c.corners[j];
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 28), frame5[k][0]) << c.what << " vertex " << j;
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 32), frame5[k][1]) << c.what << " vertex " << j;
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 36), frame6[k][0]) << c.what << " vertex " << j;
            EXPECT_FLOAT_EQ(StreamFloatAt(out, v + 40), frame6[k][1]) << c.what << " vertex " << j;
        }
    }

    // The frame after the grid's last lies just below the sheet; a sprite
    // list wraps to its first.
    ParticleBillboardParams grid = ViewParams();
    grid.sheetTilesX = grid.sheetTilesY = 4;
    grid.sheetFrameCount = 16;
    float next[4][2];
    // Frame 15 is followed by 16, which is column 0 of row 4. Its top edge is at v = 0 and its
    // bottom at -0.25, so the grid does not wrap by itself.
    ComputeNextSheetUVs(grid, 15.2f, next);
    const float below[4][2] = {{0, 0}, {0.25f, 0}, {0.25f, -0.25f}, {0, -0.25f}};
    // Quarters are exact in a float, so plain equality is enough.
    for (int j = 0; j < 4; ++j)
        EXPECT_TRUE(next[j][0] == below[j][0] && next[j][1] == below[j][1]) << "corner " << j;
    const UVModuleSpriteTile sprites[3] = {{{0.0f, 0.0f}, {0.5f, 0.5f}, {0, 0}, {1, 1}},
                                           {{0.5f, 0.0f}, {1.0f, 0.5f}, {0, 0}, {1, 1}},
                                           {{0.0f, 0.5f}, {0.25f, 1.0f}, {0, 0}, {1, 1}}};
    ParticleBillboardParams sprite = ViewParams();
    sprite.sheetSprites = sprites;
    sprite.sheetFrameCount = 3;
    // Frame 2 is followed by 3, which wraps to sprite 0 in a list of three. Its corners lie
    // between (0, 0) and (0.5, 0.5), the top left at (0, 0.5).
    ComputeNextSheetUVs(sprite, 2.2f, next);
    EXPECT_TRUE(next[0][0] == 0.0f && next[0][1] == 0.5f && next[2][0] == 0.5f && next[2][1] == 0.0f);
}

// Writes the same quads with the four-lane writer and with the scalar one and compares the buffers
// byte for byte. The input mixes ordinary and edge values within a group, so a lane that takes its
// neighbour's branch gives itself away.
TEST(ParticleQuadWriters, EveryFormsFourLanesGiveTheBitsOfItsScalarTwin)
{
    ParticleRendererData d = WithCustomStreams({kParticleStreamPosition, kParticleStreamNormal, kParticleStreamTangent, kParticleStreamColor,
                                          kParticleStreamTexCoord0, kParticleStreamTexCoord1, kParticleStreamCenter, kParticleStreamVelocity,
                                          kParticleStreamSpeed, kParticleStreamVertexIndex, kParticleStreamSize3, kParticleStreamRotation3,
                                          kParticleStreamVaryingRandom1 + 3, kParticleStreamSheetBlend, kParticleStreamTexCoord2});
    BuildParticleVertexLayout(d, {}, false);
    const uint32_t stride = ParticleCustomVertexStride(d.activeStreams, d.customStreamStride);
    // 23 is not a multiple of four, so the last group has only three particles in it.
    const size_t n = 23;
    TestParticles s(n);
    // Rounded up to whole groups of four, so that a load of the last group stays inside the array.
    std::vector<float> sheet(24);
    for (int axis = 0; axis < 3; ++axis)
        s.ps.velocity[axis].resize_initialized(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
    {
        const float f = float(i);
        s.ps.position[0][i] = std::sin(f * 1.3f) * 4.0f;
        s.ps.position[1][i] = std::cos(f * 0.7f) * 2.0f;
        s.ps.position[2][i] = f * 0.2f;
        s.ps.startSize[0][i] = 0.1f + 0.2f * float(i % 5);
        s.ps.rotation[2][i] = f * 0.61f;
        // Particles 3, 10 and 17 are at the very end of their life, among younger ones in the same
        // group.
        s.ps.agePercent[i] = i % 7 == 3 ? 100.0f : f * 3.9f;
        s.ps.randomSeed[i] = uint32_t(i * 2654435761u);
        s.ps.velocity[0][i] = std::sin(f) * 3.0f;
        s.ps.velocity[2][i] = i % 6 == 0 ? 0.0f : 1.5f;
        sheet[i] = f / 23.0f;
    }
    // The y velocity is zero throughout and z is zero for every sixth particle, so particle 0 now
    // has no velocity at all and gives no direction of its own to stretch along.
    s.ps.velocity[0][0] = 0.0f;
    ParticleBillboardParams p = ViewParams();
    p.customStreams = d.activeStreams;
    p.customStreamStride = d.customStreamStride;
    p.normalBend = 0.5f;
    p.flip[0] = 0.5f;
    p.flip[1] = 0.3f;
    p.pivot = Vector3f(0.2f, -0.1f, 0.05f);
    // The w component is the root of 1 - 0.01 - 0.04 - 0.09 = 0.86, which makes this a unit
    // rotation. The scale differs on each axis, so the order of scaling and rotating matters.
    p.particleToWorld.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927362f), Vector3f(1, 2, 0.5f));
    p.sheetPositions = sheet.data();
    p.sheetTilesX = 3;
    p.sheetTilesY = 2;
    p.sheetFrameCount = 6;
    p.sheetUVChannelMask = 3;
    p.shadowPass = true;
    p.shadowBias = 0.3f;
    // Each of the 23 indices appears once and the last is repeated to fill the sixth group, the
    // same padding that SortParticles leaves.
    const uint32_t order[24] = {5, 1, 22, 3, 0, 17, 9, 8, 11, 2, 4, 6, 7, 21, 10, 12, 13, 14, 15, 16, 18, 19, 20, 20};
    // Every form: custom or fixed layout, square or general, plain or
    // flipped and animated texture corners, in each quad mode.
    // A camera at (1, 2, 8) turned about y and x, moving.
    const Quaternionf turn(0.2f, 0.3f, 0.0f, 0.9327379f);
    p.cameraToWorld.SetTRS(Vector3f(1, 2, 8), turn, Vector3f(1, 1, 1));
    p.cameraMatrix.SetTRInverse(Vector3f(1, 2, 8), turn);
    p.cameraVelocity = Vector3f(0.5f, 0, -1);
    p.cameraVelocityScale = 0.7f;
    p.velocityScale = 0.2f;
    p.scale = Vector3f(1, 1.5f, 0.5f);
    // The second pass adds module velocity, a speed modifier and view-depth
    // size limits that bind for the smaller particles.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
        {
            for (int axis = 0; axis < 3; ++axis)
                s.ps.animatedVelocity[axis].resize_initialized(n, 0.0f);
            s.ps.speedModifier.resize_initialized(n, 1.0f);
            s.ps.usesSpeedModifier = true;
            for (size_t i = 0; i < n; ++i)
            {
                // The zeros recur every fourth particle here and every fifth in the speed
                // modifier, so the two fall together for some particles and apart for others.
                s.ps.animatedVelocity[1][i] = i % 4 == 1 ? 0.0f : std::cos(float(i)) * 2.0f;
                s.ps.speedModifier[i] = i % 5 == 2 ? 0.0f : 0.5f + 0.1f * float(i % 3);
            }
            p.viewDepthRow = Vector3f(0, 0, -1);
            p.viewDepthOffset = 8.0f;
            p.sizeLimitPerspective[0] = 0.05f;
            p.sizeLimitPerspective[1] = 0.3f;
        }
        // The form number is a set of bits: bit 0 custom layout, bit 1 general shape, bit 2 plain
        // texture corners, and the bits from 3 up the quad mode. Form 13, for example, is custom,
        // square and plain in the stretched mode. Four modes of eight combinations make 32.
        for (int form = 0; form < 32; ++form)
        {
            ParticleBillboardParams f = p;
            const bool custom = (form & 1) != 0, general = (form & 2) != 0, plain = (form & 4) != 0;
            const int32_t modes[4] = {kParticleQuadAxesFixed, kParticleQuadStretched, kParticleQuadHorizontal, kParticleQuadVertical};
            f.axesMode = modes[form >> 3];
            f.customStreams = custom ? d.activeStreams : nullptr;
            f.pivot = general ? p.pivot : Vector3f(0, 0, 0);
            // The flag lives in the particle store and not in the parameters, so it has to be set
            // again for every form.
            s.ps.uses3DSize = general;
            if (plain)
            {
                f.flip[0] = f.flip[1] = 0.0f;
                f.sheetPositions = nullptr;
            }
            // Room for 24 particles, the 23 rounded up to whole groups, whichever vertex layout is
            // in use.
            const size_t bytes = (custom ? stride : sizeof(ParticleBillboardVertex)) * 4 * 24;
            for (const uint32_t* o : {static_cast<const uint32_t*>(nullptr), order})
                for (size_t count : {size_t(1), size_t(20), n})
                {
                    // The index list covers all 23 particles, so it is used only with the full
                    // count.
                    if (o != nullptr && count != n)
                        continue;
                    std::vector<uint8_t> four(bytes, 0), one(bytes, 0);
                    WriteBillboardQuads(four.data(), f, s.ps, s.colors.data(), o, count);
                    WriteBillboardQuadsScalar(one.data(), f, s.ps, s.colors.data(), o, count);
                    // The whole buffer is compared and not just the quads asked for, so both
                    // writers must also leave the same bytes behind the last particle. Comparing
                    // bytes tells 0 from -0 as well, which a float comparison would not.
                    EXPECT_EQ(0, std::memcmp(four.data(), one.data(), four.size())) << "pass " << pass << ", form " << form << ", " << count << (o ? " sorted" : "");
                }
        }
    }
}

TEST(ParticleBillboardWriter, ShadowBiasAndSpriteQuads)
{
    TestParticles s(1);
    s.ps.startSize[0][0] = s.ps.startSize[1][0] = 2.0f;
    ParticleBillboardParams p = ViewParams();
    p.cameraForward = Vector3f(0, 0, 1);
    p.shadowBias = 0.5f;
    std::vector<ParticleBillboardVertex> out(16);
    // The bias is set in both rounds and may act only in the shadow pass: 0.5 times size 2 moves
    // the quad by 1 along the camera's forward axis, and x stays where it was.
    for (bool shadowPass : {false, true})
    {
        p.shadowPass = shadowPass;
        WriteBillboardQuads(out.data(), p, s.ps, s.colors.data(), nullptr, 1);
        // A caster moves by bias x size along the camera's z axis.
        EXPECT_FLOAT_EQ(out[0].position.z, shadowPass ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(out[0].position.x, -1.0f);
    }

    // A sprite with a texture rectangle, pivot offset (0.5, 0.25) and size
    // scale (2, 3): half sizes 1 and 1.5, offsets 1 and 0.75.
    const UVModuleSpriteTile sprite = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.25f}, {2.0f, 3.0f}};
    s.ps.startSize[0][0] = s.ps.startSize[1][0] = 1.0f;
    const float sheet[4] = {0, 0, 0, 0};
    ParticleBillboardParams q = ViewParams();
    q.sheetPositions = sheet;
    q.sheetSprites = &sprite;
    q.sheetFrameCount = 1;
    WriteBillboardQuads(out.data(), q, s.ps, s.colors.data(), nullptr, 1);
    // In x the centre is 0.5 x 2 = 1 and the half size 1, giving 0 and 2. In y it is 0.25 x 3 =
    // 0.75 with half size 1.5, giving 2.25 and -0.75.
    const float corner[4][2] = {{0, 2.25f}, {2, 2.25f}, {2, -0.75f}, {0, -0.75f}};
    // The first two pairs of the sprite are the lowest and highest texture coordinates; the top
    // corners take the high v, 0.4.
    const float uv[4][2] = {{0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.2f}, {0.1f, 0.2f}};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_NEAR(out[size_t(j)].position.x, corner[j][0], 1e-6f) << j;
        EXPECT_NEAR(out[size_t(j)].position.y, corner[j][1], 1e-6f) << j;
        EXPECT_FLOAT_EQ(out[size_t(j)].uv[0], uv[j][0]) << j;
        EXPECT_FLOAT_EQ(out[size_t(j)].uv[1], uv[j][1]) << j;
    }
}

TEST(ParticleSorting, OrdersByModeAndPadsWithTheLastEntry)
{
    struct Case
    {
        const char* what;
        int mode;
        std::vector<float> remaining;  // seconds, lifetime 10
        std::vector<float> distance;   // along -z from a camera at the origin
        bool orthographic;
        std::vector<uint32_t> want;
    };
    // The wanted indices include the padding. Three particles give four entries with the last
    // repeated once, and five give eight with it repeated three times, so writers that take four
    // at a time always find a valid index.
    const Case cases[] = {
        {"youngest in front: least remaining first", kParticleSortYoungestInFront, {1, 3, 2}, {}, false, {0, 2, 1, 1}},
        {"oldest in front: most remaining first", kParticleSortOldestInFront, {1, 3, 2}, {}, false, {1, 2, 0, 0}},
        {"by distance: farthest first", kParticleSortByDistance, {}, {1, 5, 3}, false, {1, 2, 0, 0}},
        {"by distance in an orthographic view", kParticleSortByDistance, {}, {1, 5, 3}, true, {1, 2, 0, 0}},
        {"a particle at the view is last", kParticleSortByDistance, {}, {0, 2, 4, 1, 3}, false, {2, 4, 1, 3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A case fills either the remaining times or the distances, and the longer list gives the
        // particle count.
        const size_t n = std::max(c.remaining.size(), c.distance.size());
        TestParticles s(n);
        for (size_t i = 0; i < n; ++i)
        {
            if (!c.remaining.empty())
            {
                s.ps.invStartLifetime[i] = 0.1f;
                // With a lifetime of 10 seconds each second is 10 percent of age, so 3 seconds
                // remaining is an age of 70.
                s.ps.agePercent[i] = 100.0f - c.remaining[i] * 10.0f;
            }
            if (!c.distance.empty())
                s.ps.position[2][i] = -c.distance[i];
        }
        ParticleSortView view;
        view.cameraMatrix.SetIdentity();
        view.particleToWorld.SetIdentity();
        view.nearClip = 0.3f;
        view.orthographic = c.orthographic;
        // The sort writes its padding into this array, so it must be rounded up to a multiple of
        // four, not sized to the particle count.
        std::vector<ParticleSortEntry> entries((n + 3) / 4 * 4);
        const size_t padded = SortParticles(view, s.ps, n, c.mode, entries.data());
        ASSERT_EQ(padded, c.want.size()) << c.what;
        for (size_t i = 0; i < padded; ++i)
            EXPECT_EQ(entries[i].index, c.want[i]) << c.what << " entry " << i;
    }
    // The view is found through the particles' frame: a camera at z = 10
    // looking down -z over particles moved by +20 in x.
    TestParticles s(3);
    for (size_t i = 0; i < 3; ++i)
        s.ps.position[2][i] = 10.0f - float(i * 2 + 1);
    ParticleSortView view;
    // The two x shifts cancel, and the z shift of -10 puts the particles at -1, -3 and -5 in front
    // of the camera. If the particles' own frame were left out, an offset of 20 would remain in x
    // and the key below would be different.
    view.cameraMatrix.SetTranslate(Vector3f(20, 0, -10));
    view.particleToWorld.SetTranslate(Vector3f(-20, 0, 0));
    ParticleSortEntry entries[4];
    SortParticles(view, s.ps, 3, kParticleSortByDistance, entries);
    EXPECT_EQ(entries[0].index, 2u);
    // The key is the negated square of the distance, 5 x 5 = 25. The farthest particle has the
    // lowest key and so comes first.
    EXPECT_FLOAT_EQ(entries[0].key, -25.0f);
    EXPECT_EQ(entries[2].index, 0u);
}

TEST(ParticleSorting, TheIntroSortMatchesAStableReferenceOrder)
{
    // Random keys with repeats in both directions, over the insertion,
    // median-of-three and median-of-nine paths.
    std::mt19937 rng(5);
    for (size_t n : {size_t(7), size_t(31), size_t(33), size_t(64), size_t(65), size_t(1000), size_t(10000)})
        for (bool descending : {true, false})
        {
            std::vector<ParticleSortEntry> entries(n);
            for (size_t i = 0; i < n; ++i)
                entries[i] = {uint32_t(i), -float(rng() % (n / 2 + 1))};
            std::vector<float> want(n);
            std::transform(entries.begin(), entries.end(), want.begin(), [](const ParticleSortEntry& e) { return e.key; });
            // Negative keys: descending bits is ascending value.
            if (descending)
                std::sort(want.begin(), want.end());
            else
                std::sort(want.begin(), want.end(), std::greater<float>());
            if (descending)
                SortParticleEntriesDescending(entries.data(), n);
            else
                SortParticleEntriesAscending(entries.data(), n);
            std::vector<bool> seen(n, false);
            for (size_t i = 0; i < n; ++i)
            {
                EXPECT_EQ(entries[i].key, want[i]) << n << " entry " << i;
                seen[entries[i].index] = true;
            }
            // Equal keys may come out in any order among themselves, so indices are not compared
            // one by one. With n entries and n different indices seen, none was lost or doubled.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), true), ptrdiff_t(n)) << "every entry once";
        }
}

TEST(ParticleSorting, RibbonEntriesSortByTheWholeSixtyFourBitKey)
{
    // Parent ids above the age bits: keys that differ only in the high word
    // or only in the low word, with repeats, over every path of the sort.
    std::mt19937 rng(11);
    for (size_t n : {size_t(5), size_t(31), size_t(32), size_t(65), size_t(4000)})
    {
        std::vector<ParticleRibbonSortEntry> entries(n);
        for (size_t i = 0; i < n; ++i)
            entries[i] = {uint32_t(i), (uint64_t(rng() % 4) << 32) | uint64_t(rng() % (n / 3 + 1))};
        std::vector<uint64_t> want(n);
        std::transform(entries.begin(), entries.end(), want.begin(), [](const ParticleRibbonSortEntry& e) { return e.key; });
        std::sort(want.begin(), want.end(), std::greater<uint64_t>());
        // Kept from before the sort, where the position equals the index, so that each sorted
        // entry's key can be looked up again by its index.
        const std::vector<ParticleRibbonSortEntry> before = entries;
        SortRibbonEntriesDescending(entries.data(), n);
        std::vector<bool> seen(n, false);
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(entries[i].key, want[i]) << n << " entry " << i;
            EXPECT_EQ(entries[i].key, before[entries[i].index].key) << "an entry keeps its index";
            seen[entries[i].index] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), ptrdiff_t(n)) << "every entry once";
    }
}
