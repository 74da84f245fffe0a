// Instanced mesh particles, the CPU side: the instance buffer's stride and
// element count and when it is replaced, the instances per mesh and the
// draws' first instances, the texture-sheet shift.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/ParticleSystem/ParticleInstancing.h"
#include "Runtime/ParticleSystem/ParticleMeshWriter.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

namespace
{
// The stride function gets a bare pointer, so the list needs its end marker; the helper copies the
// ids and appends it, and callers leave it out.
uint32_t StrideOf(std::initializer_list<uint8_t> ids)
{
    std::vector<uint8_t> list(ids);
    list.push_back(kParticleVertexStreamEnd);
    return GetParticleInstanceStride(list.data());
}

// The wait is passed as a plain function, which can't carry a counter; the count lives here and
// the test sets it to zero before its steps.
int g_Waits = 0;
void CountWait() { ++g_Waits; }
}

TEST(ParticleInstanceBuffer, SizedInStepsOf32AndReplacedOnlyWhenTooSmallOrRestrided)
{
    // Custom streams off: the transform (48), colour (4) and sheet frame (4).
    const uint32_t plain = StrideOf({kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame});
    // Position, colour and the two stable randoms (8 bytes).
    const uint32_t custom = StrideOf({kParticleStreamPosition, kParticleStreamColor, uint8_t(kParticleStreamStableRandom1 + 1)});
    ASSERT_EQ(plain, 48u + 4u + 4u);
    ASSERT_EQ(custom, 48u + 4u + 8u);
    struct Step
    {
        uint32_t particles, stride;
        bool replaced;
        uint32_t elements;
        const char* what;
    };
    // The rows share one buffer and depend on their order: 20 particles keep 64 elements just
    // because 33 grew it before. The stride change sizes the new buffer from the current count, so
    // 64 falls back to 32, and a count of exactly 64 takes no further step.
    const Step steps[] = {
        {10, plain, true, 32, "10 particles: the first buffer, 32 elements"},
        {30, plain, false, 32, "30 still fit"},
        {33, plain, true, 64, "33 outgrow 32: 64 elements"},
        {20, plain, false, 64, "a falling count keeps the buffer"},
        {20, custom, true, 32, "a new stride recreates it"},
        {64, custom, true, 64, "exactly 64"},
        {0, custom, false, 64, "no particles keep it"},
    };
    std::unique_ptr<ComputeBuffer> buffer;
    g_Waits = 0;
    int replacedExisting = 0;
    for (const Step& s : steps)
    {
        // Read before the call, which may fill the pointer; afterwards a first creation and a
        // replacement would look alike.
        const bool existed = buffer != nullptr;
        const bool replaced = EnsureParticleInstanceBuffer(buffer, s.particles, s.stride, false, &CountWait);
        // The first creation has nothing to wait for. The rows with 33, 20 custom and 64 particles
        // replace a live buffer, so three waits are expected.
        replacedExisting += replaced && existed ? 1 : 0;
        EXPECT_EQ(replaced, s.replaced) << s.what;
        ASSERT_NE(buffer, nullptr) << s.what;
        EXPECT_EQ(buffer->GetCount(), s.elements) << s.what;
        EXPECT_EQ(buffer->GetStride(), s.stride) << s.what;
        // The product is taken in 64 bits so that it can't wrap. For 33 plain particles it is 64 x
        // 56 = 3584 bytes against 1848 needed.
        EXPECT_GE(uint64_t(buffer->GetCount()) * buffer->GetStride(), uint64_t(s.particles) * s.stride) << s.what;
        // Without compute support there is no device buffer to bind: the
        // draw sets "zeruz_ParticleInstanceData" to 0.
        EXPECT_EQ(buffer->GetBufferHandle(), 0u) << s.what;
    }
    EXPECT_EQ(g_Waits, replacedExisting) << "the device finishes with a buffer before it is released";
}

TEST(ParticleInstanceDraws, EachMeshDrawsItsOwnRunOfRecords)
{
    struct Case
    {
        int meshes;
        uint32_t counts[4];
        bool drawable[4];
        const char* what;
    };
    const Case cases[] = {
        {1, {10, 0, 0, 0}, {true, true, true, true}, "one mesh, 10 particles"},
        {2, {7, 3, 0, 0}, {true, true, true, true}, "two meshes with 7 and 3"},
        {3, {4, 0, 5, 0}, {true, true, true, true}, "a mesh no particle chose"},
        {3, {4, 2, 5, 0}, {true, false, true, true}, "a mesh without a draw range"},
        {4, {1, 1, 1, 1}, {true, true, true, true}, "four meshes"},
    };
    for (const Case& c : cases)
    {
        ParticleInstanceDraw draws[4];
        const int n = PlanParticleInstanceDraws(c.meshes, c.counts, c.drawable, draws);
        int expected = 0, d = 0;
        uint32_t first = 0;
        for (int k = 0; k < c.meshes; ++k)
        {
            if (c.counts[k] != 0 && c.drawable[k])
            {
                ++expected;
                ASSERT_LT(d, n) << c.what;
                EXPECT_EQ(draws[d].mesh, k) << c.what;
                EXPECT_EQ(draws[d].firstInstance, first) << c.what;
                EXPECT_EQ(draws[d].instanceCount, c.counts[k]) << c.what;
                // The shader floors the base: first + 0.5.
                EXPECT_EQ(draws[d].baseInstanceID, float(first) + 0.5f) << c.what;
                ++d;
            }
            // Advances for skipped meshes too, because their records still take up room in the
            // buffer. With counts 4, 2, 5 and the second mesh not drawable, the third starts at 6,
            // not 4.
            first += c.counts[k];
        }
        EXPECT_EQ(n, expected) << c.what;
    }
    // The two cases spelled out: 0.5 for the first mesh, 7.5 after
    // 7 records of it.
    const uint32_t counts[4] = {7, 3, 0, 0};
    const bool all[4] = {true, true, true, true};
    ParticleInstanceDraw draws[4];
    ASSERT_EQ(PlanParticleInstanceDraws(2, counts, all, draws), 2);
    EXPECT_EQ(draws[0].baseInstanceID, 0.5f);
    EXPECT_EQ(draws[1].baseInstanceID, 7.5f);
}

TEST(ParticleInstanceDraws, ParticlesAreCountedOnTheMeshTheirSeedChooses)
{
    TestParticles t(40);
    // The cast keeps the low 32 bits, and the multiplier is odd, so the 40 indices give 40
    // different seeds: 99 for the first, 2654435860 for the second.
    for (size_t i = 0; i < 40; ++i)
        t.ps.randomSeed[i] = uint32_t(i * 2654435761u + 99u);
    for (int meshes = 1; meshes <= 4; ++meshes)
    {
        // Not initialised here: the counting function has to write all four entries, including
        // zeros for meshes beyond the count, as the check below demands.
        uint32_t counts[4];
        CountParticleInstances(meshes, t.ps, 40, counts);
        uint32_t expected[4] = {0, 0, 0, 0};
        // With one mesh the index is 0 without asking the chooser; otherwise the mesh count and
        // the particle's seed are the only inputs to the choice.
        for (size_t i = 0; i < 40; ++i)
            ++expected[meshes == 1 ? 0 : ChooseParticleMesh(meshes, t.ps.randomSeed[i])];
        uint32_t total = 0;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(counts[k], expected[k]) << meshes << " meshes, mesh " << k;
            EXPECT_TRUE(k < meshes || counts[k] == 0);
            total += counts[k];
        }
        EXPECT_EQ(total, 40u);
    }
}

TEST(ParticleInstanceUVShift, TheSheetShiftsTheMeshCoordinatesOnlyWhereItApplies)
{
    // expected holds enabled, tilesX, invTilesX and invTilesY, in that order.
    struct Case
    {
        bool sheetFrames;
        int tilesX, tilesY;
        uint32_t mask;
        int texCoords;
        float expected[4];
        const char* what;
    };
    // A mesh without coordinates, or a sheet on another channel, clears just the flag; the tile
    // numbers stay filled in. Without frames they become 1, so scaling by them changes nothing.
    const Case cases[] = {
        {true, 4, 2, 1, 1, {1.0f, 4.0f, 1.0f / 4.0f, 1.0f / 2.0f}, "4 x 2 tiles on channel 0, one UV channel"},
        {true, 4, 2, 1, 0, {0.0f, 4.0f, 1.0f / 4.0f, 1.0f / 2.0f}, "a mesh without coordinates"},
        {true, 3, 5, 2, 2, {0.0f, 3.0f, 1.0f / 3.0f, 1.0f / 5.0f}, "the sheet on another channel"},
        {false, 4, 2, 1, 1, {0.0f, 1.0f, 1.0f, 1.0f}, "no per-particle frames"},
    };
    for (const Case& c : cases)
    {
        const ParticleUVShift s = ComputeParticleUVShift(c.sheetFrames, c.tilesX, c.tilesY, c.mask, c.texCoords);
        EXPECT_EQ(s.enabled, c.expected[0]) << c.what;
        EXPECT_EQ(s.tilesX, c.expected[1]) << c.what;
        EXPECT_EQ(s.invTilesX, c.expected[2]) << c.what;
        EXPECT_EQ(s.invTilesY, c.expected[3]) << c.what;
    }
}

TEST(ParticleInstanceRecord, TransformColourAndTailInTheirFixedPlaces)
{
    MeshParticleMatrix m{};
    // Each element names its place: 21 is column 2, row 1. The bottom row, 3, 13, 23 and 33, must
    // not appear in the record.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.m[c][r] = float(10 * c + r);
    const ColorRGBA32 colour(1, 2, 3, 4);
    const float frame = 2.5f;
    const float randoms[2] = {0.25f, 0.75f};
    // tail and tailBytes must describe the same fields as the part of streams after the colour,
    // since the writer is given no stream list.
    struct Case
    {
        std::initializer_list<uint8_t> streams;
        bool colour;
        const void* tail;
        uint32_t tailBytes;
        const char* what;
    };
    const Case cases[] = {
        {{kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame}, true, &frame, 4, "custom streams off: 56 bytes"},
        {{kParticleStreamPosition, kParticleStreamColor, uint8_t(kParticleStreamStableRandom1 + 1)}, true, randoms, 8, "Position, Color, StableRandom2: 60"},
        {{kParticleStreamPosition, uint8_t(kParticleStreamStableRandom1 + 1)}, false, randoms, 8, "no Color: 56 without the colour"},
    };
    for (const Case& c : cases)
    {
        const uint32_t stride = StrideOf(c.streams);
        std::vector<uint8_t> record(stride + 8, 0xcd);
        // The writer's byte count and the stride worked out from the streams are two separate
        // results that must agree. A null colour leaves no gap: the tail moves up from byte 52 to
        // 48.
        EXPECT_EQ(WriteParticleInstanceRecord(record.data(), m, c.colour ? &colour : nullptr, c.tail, c.tailBytes), stride) << c.what;
        float columns[12];
        std::memcpy(columns, record.data(), sizeof(columns));
        for (int col = 0; col < 4; ++col)
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(columns[3 * col + r], float(10 * col + r)) << c.what << ": column " << col << " row " << r;
        uint32_t at = 48;
        if (c.colour)
        {
            EXPECT_EQ(std::memcmp(record.data() + at, &colour, 4), 0) << c.what;
            at += 4;
        }
        EXPECT_EQ(std::memcmp(record.data() + at, c.tail, c.tailBytes), 0) << c.what;
        for (size_t b = stride; b < record.size(); ++b)
            EXPECT_EQ(record[b], 0xcd) << c.what << ": byte " << b << " past the record";
    }
}
