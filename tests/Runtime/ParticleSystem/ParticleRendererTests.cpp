// The particle renderer's settings rules and its billboard writer: quad
// corners, texture coordinates, normals and order, computed from the
// particles' positions, sizes and the view's axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

namespace
{
// The writer fills whole groups of four quads, so the buffer is rounded up: five particles need (5
// + 3) / 4 * 16 = 32 vertices. With less room the last group would run past the end. A null order
// means store order; otherwise it holds count particle indexes.
std::vector<ParticleBillboardVertex> Write(const ParticleBillboardParams& p, TestParticles& t, size_t count, const uint32_t* order = nullptr)
{
    std::vector<ParticleBillboardVertex> out((count + 3) / 4 * 16);
    WriteBillboardQuads(out.data(), p, t.ps, t.colors.data(), order, count);
    return out;
}

// The tolerance holds for each component on its own, not for the distance between the points. A
// NaN component fails, because no comparison with it is true.
void ExpectNear(const Vector3f& got, const Vector3f& want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(ParticleFastSinCos, StaysWithinTwoMillionthsOfTheLibraryOverFourTurns)
{
    float worst = 0.0f;
    // Angles run from about -12.56 to 12.58, two turns either way, in steps of 0.00628. Each pass
    // covers four neighbouring angles, one per lane, which is why i advances by 4.
    for (int i = -2000; i <= 2000; i += 4)
    {
        const float a[4] = {i * 0.00628f, (i + 1) * 0.00628f, (i + 2) * 0.00628f, (i + 3) * 0.00628f};
        Float4 s, c;
        FastVectorSinCos(LoadFloat4(a), s, c);
        float ss[4], cc[4];
        Store(ss, s);
        Store(cc, c);
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::max(std::fabs(ss[k] - std::sin(a[k])), std::fabs(cc[k] - std::cos(a[k]))));
    }
    EXPECT_LT(worst, 2e-6f);
}

TEST(ParticleRendererData, DefaultsAndConsistencyRules)
{
    ParticleRendererData d;
    EXPECT_EQ(d.m_MaxParticleSize, 0.5f);
    EXPECT_EQ(d.m_LengthScale, 2.0f);
    EXPECT_EQ(d.m_NormalDirection, 1.0f);
    EXPECT_EQ(d.m_EnableGPUInstancing, 1);
    EXPECT_EQ(d.m_ApplyActiveColorSpace, 1);
    EXPECT_EQ(d.m_AllowRoll, 1);
    ASSERT_EQ(d.CustomStreamCount(), 4);
    const uint8_t defaults[] = {0, 1, 3, 4, kParticleVertexStreamEnd};
    EXPECT_EQ(std::memcmp(d.customStreams, defaults, sizeof(defaults)), 0);

    struct Case
    {
        float minSize, maxSize, normal, flipX;
        float wantMin, wantMax, wantNormal, wantFlipX;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The wanted sizes follow one rule: the minimum ends at 0 or above and the maximum is at least
    // the minimum. In the third row -1 becomes 0 and the NaN maximum lands on that same 0. Normal
    // direction and flip are clamped to the range 0 to 1, so 2 gives 1 and -0.5 gives 0.
    const Case cases[] = {
        {0.8f, 0.5f, 1.0f, 0.0f, 0.8f, 0.8f, 1.0f, 0.0f},   // max below min rises to it
        {nan, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f},    // NaN minimum becomes 0
        {-1.0f, nan, 2.0f, -0.5f, 0.0f, 0.0f, 1.0f, 0.0f},  // negative min, NaN max, clamps
        {0.1f, 0.2f, 0.25f, 1.5f, 0.1f, 0.2f, 0.25f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ParticleRendererData e;
        e.m_MinParticleSize = c.minSize;
        e.m_MaxParticleSize = c.maxSize;
        e.m_NormalDirection = c.normal;
        e.m_Flip.x = c.flipX;
        e.CheckConsistency();
        EXPECT_EQ(e.m_MinParticleSize, c.wantMin) << c.minSize << " " << c.maxSize;
        EXPECT_EQ(e.m_MaxParticleSize, c.wantMax) << c.minSize << " " << c.maxSize;
        EXPECT_EQ(e.m_NormalDirection, c.wantNormal);
        EXPECT_EQ(e.m_Flip.x, c.wantFlipX);
    }
}

TEST(ParticleRendererData, AStreamListLongerThan45KeepsTheFirst45)
{
    ParticleRendererData d;
    // A nonzero hash is planted so that the test can see SetCustomStreams clear it when the list
    // changes.
    d.streamListHash = 7;
    std::vector<uint8_t> ids(50);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = uint8_t(i % 40);
    // False reports that the list was cut. The 45 kept ids fill indexes 0 to 44 and the end marker
    // takes index 45, so the array needs a slot beyond the limit; ids[44] is 44 % 40 = 4. The
    // three-id list afterwards fits, and the count drops to 3 with no old tail left in view.
    EXPECT_FALSE(d.SetCustomStreams(ids.data(), ids.size()));
    EXPECT_EQ(d.CustomStreamCount(), 45);
    EXPECT_EQ(d.customStreams[44], ids[44]);
    EXPECT_EQ(d.customStreams[45], kParticleVertexStreamEnd);
    EXPECT_EQ(d.streamListHash, 0u);
    EXPECT_TRUE(d.SetCustomStreams(ids.data(), 3));
    EXPECT_EQ(d.CustomStreamCount(), 3);
}

TEST(ParticleRendererData, TheOldStreamMaskBecomesAStreamList)
{
    struct Case
    {
        uint32_t mask;
        std::vector<uint8_t> want;
    };
    // 27 is bits 0, 1, 3 and 4, yet it gives five ids, so a bit may stand for more than one
    // stream. Ids are not sorted (14 comes before 12) and repeats are kept: with all 14 bits set,
    // 5 appears twice. That longest result has 23 ids and fits the 32-byte array below.
    const Case cases[] = {
        {27, {0, 1, 3, 4, 5}},
        {1u << 5, {5, 8, 9}},
        {(1u << 7) | (1u << 13), {14, 12, 25, 27}},
        {0, {}},
        {0x3FFFu, {0, 1, 2, 3, 4, 5, 5, 8, 9, 10, 11, 14, 12, 16, 15, 19, 31, 21, 22, 34, 38, 25, 27}},
    };
    for (const Case& c : cases)
    {
        uint8_t ids[32];
        const int n = ConvertParticleStreamMask(c.mask, ids);
        EXPECT_EQ(std::vector<uint8_t>(ids, ids + n), c.want) << "mask " << c.mask;
    }
}

// Direction 0 bends a billboard's normals by the square root of one half and direction 1 not at
// all. The render mode changes the scale: the same 0 gives a full bend of 1 for stretched
// particles. The writer tests below bend by that same 0.7071.
TEST(ParticleRendererData, NormalBendFromTheNormalDirection)
{
    EXPECT_NEAR(ParticleSystemRenderer::NormalBendFor(0.0f, kParticleRenderBillboard), 0.70710677f, 1e-6f);
    EXPECT_NEAR(ParticleSystemRenderer::NormalBendFor(1.0f, kParticleRenderBillboard), 0.0f, 1e-6f);
    EXPECT_NEAR(ParticleSystemRenderer::NormalBendFor(0.0f, kParticleRenderStretched), 1.0f, 1e-6f);
}

TEST(ParticleQuadBuffers, SizesAreComputedIn64Bits)
{
    // Vertex storage is sized for whole groups of four quads, as the billboard writer fills them:
    // 5 particles take 8 quads of 4 vertices, 1152 bytes at 36 bytes each.
    EXPECT_EQ(ParticleQuadVertexBytes(5, 36), 8u * 4u * 36u);
    EXPECT_EQ(ParticleQuadVertexBytes(20000, 36), 80000u * 36u);
    // 2^31 particles: 2^33 vertices of 36 bytes, far past 32 bits.
    EXPECT_EQ(ParticleQuadVertexBytes(uint64_t(1) << 31, 36), (uint64_t(1) << 33) * 36u);
    EXPECT_EQ(ParticleQuadIndexBytes(uint64_t(1) << 31), (uint64_t(1) << 31) * 12u);
    EXPECT_EQ(ParticleQuadIndexBytes(kParticleQuadsPerChunk), 98304u * 2u);
}

TEST(ParticleQuadBuffers, DrawsGoInChunksOf16384Quads)
{
    struct Case
    {
        uint32_t particles;
        std::vector<uint32_t> chunks;
    };
    // A 16-bit index reaches 65536 vertices, which is 16384 quads of four. 40000 particles split
    // into 16384 + 16384 + 7232; exactly 16384 stay in one chunk with no empty one after it, and 0
    // gives no range. Counts here are the real particles, not rounded up to four.
    const Case cases[] = {{40000, {16384, 16384, 7232}}, {5, {5}}, {16384, {16384}}, {0, {}}};
    for (const Case& c : cases)
    {
        std::vector<DrawBuffersRange> ranges;
        BuildParticleQuadRanges(c.particles, ranges);
        ASSERT_EQ(ranges.size(), c.chunks.size()) << c.particles;
        uint32_t base = 0;
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            EXPECT_EQ(ranges[i].topology, 0);
            // Chunks share one index pattern, so each starts at index byte 0 and reaches its own
            // quads through baseVertex, which moves on by 16384 * 4 = 65536.
            EXPECT_EQ(ranges[i].firstIndexByte, 0u);
            EXPECT_EQ(ranges[i].indexCount, 6 * c.chunks[i]);
            EXPECT_EQ(ranges[i].vertexCount, 4 * c.chunks[i]);
            EXPECT_EQ(ranges[i].baseVertex, base) << "chunk " << i;
            base += 65536;
        }
    }
}

TEST(ParticleQuadBuffers, TheIndexPatternJoinsEachQuadIntoTwoTriangles)
{
    std::vector<uint16_t> idx(kParticleQuadsPerChunk * 6);
    WriteQuadIndexPattern(idx.data(), kParticleQuadsPerChunk);
    // Quad q uses vertices 4q to 4q + 3, and its two triangles share the diagonal from the first
    // to the third corner. The last quad of a chunk starts at 16383 * 4 = 65532, so its final
    // index is 65535, the largest a uint16_t holds; one more quad would wrap back to vertex 0.
    const uint16_t first[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(idx.data(), first, sizeof(first)), 0);
    const uint16_t last = uint16_t((kParticleQuadsPerChunk - 1) * 4);
    EXPECT_EQ(idx[idx.size() - 6], last);
    EXPECT_EQ(idx.back(), uint16_t(last + 3));
    EXPECT_EQ(idx.back(), 65535);
}

TEST(ParticleBillboardWriter, SquareViewQuadCornersAndTextureCoordinates)
{
    TestParticles t(1);
    t.Place(0, 2.0f, 3.0f, 4.0f);
    const std::vector<ParticleBillboardVertex> v = Write(ViewParams(), t, 1);
    ASSERT_EQ(v.size(), 16u);
    const Vector3f c(2, 3, 4);
    // A size of 1 puts the edges half a unit from the centre. The order is top left, top right,
    // bottom right, bottom left, with texture v = 1 at the top; the tests after this one rely on
    // that order.
    const Vector3f want[4] = {c + Vector3f(-0.5f, 0.5f, 0), c + Vector3f(0.5f, 0.5f, 0), c + Vector3f(0.5f, -0.5f, 0), c + Vector3f(-0.5f, -0.5f, 0)};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int j = 0; j < 4; ++j)
    {
        ExpectNear(v[j].position, want[j], 1e-6f, "corner");
        EXPECT_EQ(v[j].uv[0], uv[j][0]);
        EXPECT_EQ(v[j].uv[1], uv[j][1]);
        EXPECT_EQ(v[j].color.r, t.colors[0].r);
    }
}

TEST(ParticleBillboardWriter, RotationPivotAgeAndSizeLimits)
{
    struct Case
    {
        const char* what;
        float rotation, age;
        Vector3f pivot;
        float lo, hi;
        Vector3f corner0;  // relative to the centre, in (R, U, F) = world axes
        Vector3f corner2;
    };
    // The limits act on the full size: a maximum of 0.4 leaves the edges 0.2 from the centre, a
    // minimum of 3 puts them at 1.5. A maximum of -1 caps nothing here, as sizes 1 and 3 pass it.
    // The pivot offset does not shrink with age: at age 100 the quad's size is 0, yet both corners
    // sit at 0.5 R instead of on the centre.
    const Case cases[] = {
        {"rotation pi/2 turns the quad clockwise", 1.5707964f, 0, {0, 0, 0}, 0, -1, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}},
        {"pivot (0.5, 0, 0) moves every corner by 0.5 R", 0, 0, {0.5f, 0, 0}, 0, -1, {0, 0.5f, 0}, {1, -0.5f, 0}},
        {"age 100 collapses to the pivot offset", 0, 100, {0.5f, 0, 0}, 0, -1, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"a maximum of 0.4 limits the full size", 0, 0, {0, 0, 0}, 0, 0.4f, {-0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}},
        {"a minimum of 3 raises it", 0, 0, {0, 0, 0}, 3, -1, {-1.5f, 1.5f, 0}, {1.5f, -1.5f, 0}},
        {"a negative minimum collapses the quad", 0, 0, {0, 0, 0}, -1, -1, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TestParticles t(1);
        t.Place(0, 1, 1, 1);
        t.ps.rotation[2][0] = c.rotation;
        t.ps.agePercent[0] = c.age;
        ParticleBillboardParams p = ViewParams();
        p.pivot = c.pivot;
        p.sizeLimitOrthographic[0] = c.lo;
        p.sizeLimitOrthographic[1] = c.hi;
        const std::vector<ParticleBillboardVertex> v = Write(p, t, 1);
        ExpectNear(v[0].position, Vector3f(1, 1, 1) + c.corner0, 2e-6f, c.what);
        ExpectNear(v[2].position, Vector3f(1, 1, 1) + c.corner2, 2e-6f, c.what);
    }
}

TEST(ParticleBillboardWriter, NormalsBendTowardsTheCorners)
{
    // Right (1, 0, 0) and up (0, 1, 0): X and Y of a size-1 quad are
    // (-0.5, 0.5, 0) and (0.5, 0.5, 0), the quad's facing N = X x Y is -z.
    TestParticles t(2);
    t.ps.agePercent[1] = 100.0f;  // collapsed: the fallback vectors
    ParticleBillboardParams p = ViewParams();
    p.normalBend = 0.7071f;
    const std::vector<ParticleBillboardVertex> v = Write(p, t, 2);
    // A bent normal is the unit direction to the corner times the bend, plus the facing times (1 -
    // bend). For corner 0 that is (-0.7071, 0.7071, 0) * 0.7071 = (-0.5, 0.5, 0) plus (0, 0, -1) *
    // 0.2929. The sum is not a unit vector; its length is about 0.77.
    const Vector3f want[4] = {{-0.5f, 0.5f, -0.2929f}, {0.5f, 0.5f, -0.2929f}, {0.5f, -0.5f, -0.2929f}, {-0.5f, -0.5f, -0.2929f}};
    for (int j = 0; j < 4; ++j)
        ExpectNear(v[j].normal, want[j], 1e-4f, "bent normal");
    // Vertex 4 opens the second quad. At size 0 there is no corner direction or facing to derive,
    // and dividing a zero vector by its length would give NaN, so the writer falls back to x for
    // the direction and +z for the facing: 0.7071 x + 0.2929 z.
    ExpectNear(v[4].normal, Vector3f(0.7071f, 0, 0.2929f), 1e-4f, "collapsed quad's first normal");
}

TEST(ParticleBillboardWriter, FiveParticlesWriteEightQuadsInSortOrder)
{
    TestParticles t(5);
    for (size_t i = 0; i < 5; ++i)
        t.Place(i, float(i), 0, 0);
    const uint32_t order[5] = {3, 1, 4, 0, 2};
    const std::vector<ParticleBillboardVertex> v = Write(ViewParams(), t, 5, order);
    ASSERT_EQ(v.size(), 32u);
    // The three quads that fill up the second group repeat the last particle of the order, 2,
    // instead of reading past its five entries. Positions and colours are both looked up through
    // the order; red is 10 * index in the test store, so it tells which particle a quad came from.
    const uint32_t want[8] = {3, 1, 4, 0, 2, 2, 2, 2};
    for (int q = 0; q < 8; ++q)
    {
        const ParticleBillboardVertex& corner = v[size_t(q) * 4];
        EXPECT_NEAR(corner.position.x, float(want[q]) - 0.5f, 1e-6f) << "quad " << q;
        EXPECT_EQ(corner.color.r, t.colors[want[q]].r) << "quad " << q;
    }
}

TEST(ParticleBillboardWriter, ANaNParticleTouchesOnlyItsOwnQuad)
{
    TestParticles t(4);
    for (size_t i = 0; i < 4; ++i)
        t.Place(i, float(i), 0, 0);
    // Both NaN values sit in the middle of one group of four, between particles 0 and 3, so a lane
    // that leaked into its neighbours would show there as a non-finite corner.
    t.ps.position[1][1] = std::numeric_limits<float>::quiet_NaN();
    t.ps.startSize[0][2] = std::numeric_limits<float>::quiet_NaN();
    // A guard vertex after the job's range must stay untouched.
    std::vector<ParticleBillboardVertex> out(17);
    std::memset(static_cast<void*>(out.data()), 0xAB, out.size() * sizeof(ParticleBillboardVertex));
    // Four particles need exactly 16 vertices, with no padding quads, so a write to index 16 is
    // already outside the range. The 0xAB bytes make such a write visible to memcmp.
    const ParticleBillboardVertex guard = out[16];
    WriteBillboardQuads(out.data(), ViewParams(), t.ps, t.colors.data(), nullptr, 4);
    EXPECT_EQ(std::memcmp(&out[16], &guard, sizeof(guard)), 0);
    for (int q : {0, 3})
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(out[size_t(q * 4 + j)].position.y)) << "quad " << q;
    EXPECT_TRUE(std::isnan(out[4].position.y));
}
TEST(ParticleColorOverLifetime, MultipliesTheRenderColoursToTheNearestStep)
{
    struct Case
    {
        const char* what;
        float key;        // the gradient's one colour, all channels
        uint8_t input;    // every channel of the particle colour
        uint8_t want;
    };
    const Case cases[] = {
        {"grey (128) halves 200", 128.0f / 255.0f, 200, 100},
        {"white leaves a colour unchanged", 1.0f, 77, 77},
        {"black clears it", 0.0f, 200, 0},
    };
    for (const Case& c : cases)
    {
        TestParticles t(5);
        t.ps.agePercent[3] = 50.0f;
        ColorModule module(kMemDefault);
        module.enabled = true;
        Gradient& g = module.gradient.EditMaxGradient();
        // Both ends of the gradient get the same colour, so age cannot change the result, not even
        // for particle 3 at half life. Grey gives 200 * 128 / 255 = 100.4, stored as 100.
        for (int k = 0; k < 2; ++k)
            g.m_Keys[k] = ColorRGBAf(c.key, c.key, c.key, c.key);
        std::vector<ColorRGBA32> colors(8, ColorRGBA32(c.input, c.input, c.input, c.input));
        module.Update(t.ps, colors.data(), 5);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(colors[i].r, c.want) << c.what << " particle " << i;
            EXPECT_EQ(colors[i].a, c.want) << c.what << " particle " << i;
        }
    }
}

TEST(ParticleColorOverLifetime, ABlendShowsItsMiddleAtHalfLife)
{
    TestParticles t(4);
    const float ages[4] = {0.0f, 50.0f, 100.0f, 25.0f};
    for (size_t i = 0; i < 4; ++i)
        t.ps.agePercent[i] = ages[i];
    ColorModule module(kMemDefault);
    Gradient& g = module.gradient.EditMaxGradient();
    g.m_Keys[0] = ColorRGBAf(1, 0, 0, 1);
    g.m_Keys[1] = ColorRGBAf(0, 0, 1, 1);
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(255, 255, 255, 255));
    module.Update(t.ps, colors.data(), 4);
    // Red falls linearly with age, 255 * (1 - age / 100): age 25 leaves 191.25. Blue takes the
    // rest, and green stays 0 because neither key has any. The tolerance of 1 covers rounding to
    // bytes.
    const float wantRed[4] = {255, 127.5f, 0, 191.25f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(colors[i].r, wantRed[i], 1.0f) << "age " << ages[i];
        EXPECT_NEAR(colors[i].b, 255 - wantRed[i], 1.0f) << "age " << ages[i];
        EXPECT_EQ(colors[i].g, 0) << "age " << ages[i];
    }
}
}  // namespace

namespace
{
TEST(ParticleBillboardWriter, FourLanesGiveTheBitsOfTheScalarTwin)
{
    // Scattered positions, sizes and angles, some dead and one NaN, so every
    // branch of the size limit, the selects and the gather is exercised.
    const size_t n = 23;
    TestParticles t(n);
    t.ps.uses3DSize = true;
    for (size_t i = 0; i < n; ++i)
    {
        const float f = float(i);
        t.Place(i, std::sin(f * 1.7f) * 5.0f, std::cos(f * 0.9f) * 3.0f, f * 0.37f - 2.0f);
        t.ps.startSize[0][i] = 0.05f + 0.31f * float(i % 7);
        t.ps.startSize[1][i] = 0.2f + 0.17f * float(i % 5);
        t.ps.rotation[2][i] = f * 0.83f - 6.0f;
        // Particles 4, 13 and 22 are at the end of their lives and collapse; the others have ages
        // from 0 to 84, so live and dead lanes mix within a group.
        t.ps.agePercent[i] = i % 9 == 4 ? 100.0f : f * 4.0f;
    }
    t.ps.position[0][11] = std::numeric_limits<float>::quiet_NaN();
    t.ps.startSize[1][17] = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        t.ps.velocity[axis].resize_initialized(n, 0.0f);
        t.ps.animatedVelocity[axis].resize_initialized(n, 0.0f);
        for (size_t i = 0; i < n; ++i)
        {
            t.ps.velocity[axis][i] = std::sin(float(i * 3 + size_t(axis)) * 1.3f) * 2.0f;
            t.ps.animatedVelocity[axis][i] = i % 4 == 0 ? 0.5f : 0.0f;
        }
    }
    // One particle standing still: the velocity writer's fallback axes.
    for (int axis = 0; axis < 3; ++axis)
        t.ps.velocity[axis][6] = t.ps.animatedVelocity[axis][6] = 0.0f;
    // Read only by the cases that turn 3D rotation on.
    for (size_t i = 0; i < n; ++i)
    {
        t.ps.rotation[0][i] = float(i) * 0.41f - 3.0f;
        t.ps.rotation[1][i] = float(i) * -0.29f + 1.0f;
    }

    // A camera turned about y: right and forward are unit vectors at a right angle. The frame has
    // a different scale on each axis, and pivot, roll, bend and flip chances between 0 and 1 are
    // all on, so one parameter set reaches many paths together. The limited, facing and velocity
    // sets copy it and change a few fields.
    ParticleBillboardParams tilted = ViewParams();
    tilted.particleToWorld.SetTRS(Vector3f(1.5f, -2.0f, 0.5f), Normalize(Quaternionf(0.3f, -0.7f, 1.1f, 0.6f)), Vector3f(1.0f, 2.0f, 0.5f));
    tilted.axisRight = Vector3f(0.8f, 0.0f, -0.6f);
    tilted.axisUp = Vector3f(0.0f, 1.0f, 0.0f);
    tilted.axisForward = Vector3f(0.6f, 0.0f, 0.8f);
    tilted.pivot = Vector3f(0.25f, -0.5f, 0.125f);
    tilted.roll = 0.4f;
    tilted.normalBend = 0.7071f;
    tilted.flip[0] = 0.5f;
    tilted.flip[1] = 0.3f;
    ParticleBillboardParams limited = tilted;
    limited.viewDepthRow = Vector3f(0.0f, 0.0f, 1.0f);
    limited.viewDepthOffset = 4.0f;
    limited.sizeLimitPerspective[0] = 0.05f;
    limited.sizeLimitPerspective[1] = 0.1f;
    limited.sizeLimitOrthographic[0] = 0.0f;
    limited.sizeLimitOrthographic[1] = 0.0f;

    ParticleBillboardParams facing = tilted;
    facing.axesMode = kParticleQuadAxesFacing;
    facing.cameraPosition = Vector3f(0.5f, 1.0f, -9.0f);
    facing.cameraUp = Vector3f(0.0f, 0.96f, 0.28f);
    facing.axisScale = Vector3f(1.0f, 1.5f, 0.5f);
    ParticleBillboardParams velocity = tilted;
    velocity.axesMode = kParticleQuadAxesVelocity;

    uint32_t reversed[n];
    // Steps of 7 modulo 23 visit each particle once, because the two numbers share no factor: 0,
    // 7, 14, 21, 5 and so on. Neighbouring lanes then read from scattered places in the store.
    for (size_t i = 0; i < n; ++i)
        reversed[i] = uint32_t((i * 7) % n);
    // Square quads on fixed axes (one size, no pivot, flips or sheet): a
    // frame, roll and bend; axes of unequal length; a shadow caster's bias;
    // limits by depth.
    ParticleBillboardParams square = ViewParams();
    square.particleToWorld = tilted.particleToWorld;
    square.axisRight = tilted.axisRight;
    square.roll = 0.4f;
    square.normalBend = 0.7071f;
    ParticleBillboardParams unequal = square;
    // This axis is 1.5 long and the up axis below about 0.81, so a quad of one size still comes
    // out with unequal sides.
    unequal.axisRight = Vector3f(1.2f, 0.0f, -0.9f);
    unequal.axisUp = Vector3f(0.1f, 0.8f, 0.0f);
    ParticleBillboardParams shadow = square;
    shadow.shadowPass = true;
    shadow.shadowBias = 0.3f;
    shadow.cameraForward = Vector3f(0.0f, -0.6f, 0.8f);
    ParticleBillboardParams squareLimited = square;
    squareLimited.viewDepthRow = limited.viewDepthRow;
    squareLimited.viewDepthOffset = limited.viewDepthOffset;
    for (int k = 0; k < 2; ++k)
    {
        squareLimited.sizeLimitPerspective[k] = limited.sizeLimitPerspective[k];
        squareLimited.sizeLimitOrthographic[k] = limited.sizeLimitOrthographic[k];
    }

    struct Case
    {
        const char* what;
        const ParticleBillboardParams* params;
        const uint32_t* order;
        size_t count;
        bool rotate3D;
        // Rows that stop after rotate3D keep per-axis sizes. Those with a sixth value of false run
        // on one size per particle, the condition for the square quads.
        bool sizes3D = true;
    };
    const ParticleBillboardParams view = ViewParams();
    const Case cases[] = {
        {"square view, store order", &view, nullptr, n, false},
        {"tilted frame, pivot, roll, bend", &tilted, nullptr, n, false},
        {"size limits by depth", &limited, nullptr, n, false},
        {"sorted order", &tilted, reversed, n, false},
        {"a count of one", &tilted, nullptr, 1, false},
        {"whole groups only", &limited, nullptr, 20, false},
        {"facing the camera", &facing, nullptr, n, false},
        {"along the velocity, sorted", &velocity, reversed, n, false},
        {"3D rotation", &tilted, nullptr, n, true},
        {"3D rotation facing the camera", &facing, reversed, n, true},
        {"3D rotation along the velocity", &velocity, nullptr, n, true},
        {"square view, store order", &view, nullptr, n, false, false},
        {"square, a frame, roll and bend", &square, nullptr, n, false, false},
        {"square, unequal axes, sorted", &unequal, reversed, n, false, false},
        {"square shadow caster, whole groups", &shadow, nullptr, 20, false, false},
        {"square, limits by depth, a count of five", &squareLimited, nullptr, 5, false, false},
        {"square with 3D rotation", &square, reversed, n, true, false},
    };
    for (const Case& c : cases)
    {
        const size_t vertices = (c.count + 3) / 4 * 16;
        std::vector<ParticleBillboardVertex> four(vertices), one(vertices);
        // The buffers start with different bytes, 0x5A and 0xA5, so a byte that one writer or both
        // leave unwritten shows up as a difference instead of matching by chance.
        std::memset(static_cast<void*>(four.data()), 0x5A, vertices * sizeof(ParticleBillboardVertex));
        std::memset(static_cast<void*>(one.data()), 0xA5, vertices * sizeof(ParticleBillboardVertex));
        // The store is shared by the cases, so both flags are set anew for each one; otherwise a
        // case would inherit the rotation or sizes of the one before it.
        t.ps.uses3DRotation = c.rotate3D;
        t.ps.uses3DSize = c.sizes3D;
        WriteBillboardQuads(four.data(), *c.params, t.ps, t.colors.data(), c.order, c.count);
        WriteBillboardQuadsScalar(one.data(), *c.params, t.ps, t.colors.data(), c.order, c.count);
        // Bytes are compared, not floats: particle 11 gives NaN, which is unequal even to itself,
        // while 0 and -0 would pass as equal. Padding quads are included, so a count of one still
        // compares 16 vertices.
        for (size_t v = 0; v < vertices; ++v)
            EXPECT_EQ(std::memcmp(&four[v], &one[v], sizeof(ParticleBillboardVertex)), 0) << c.what << ", vertex " << v;
    }
}
}  // namespace

namespace
{
TEST(ParticleBillboardWriter, RandomFlipMirrorsTheTextureCorners)
{
    // The particles' draws against the chances: for seeds 0, 1, 2 and 12345
    // the X draws are about 0.4467, 0.9090, 0.5271, 0.2918 and the Y draws
    // about 0.0166, 0.6182, 0.4451, 0.0221.
    const uint32_t seeds[4] = {0, 1, 2, 12345};
    const float drawX[4] = {0.4467f, 0.9090f, 0.5271f, 0.2918f};
    const float drawY[4] = {0.0166f, 0.6182f, 0.4451f, 0.0221f};
    for (int i = 0; i < 4; ++i)
    {
        // These checks tie the half-chance row below to the generator. If a stream constant or the
        // draw formula changed, they would name the draw that moved, not just a wrong texture
        // corner.
        EXPECT_NEAR(ParticleRandom01(seeds[i], 693089735u), drawX[i], 1e-4f) << "seed " << seeds[i];
        EXPECT_NEAR(ParticleRandom01(seeds[i], 13945730u), drawY[i], 1e-4f) << "seed " << seeds[i];
    }

    const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    struct Case
    {
        const char* what;
        float flipX, flipY;
        uint8_t corners[4][4];  // per quad (seed), the texture corner of each vertex
    };
    // A quad is mirrored on an axis when its draw is below the chance. At 0.5, seed 2 draws 0.5271
    // for X and 0.4451 for Y, so only top and bottom swap: {3, 2, 1, 0}. Both mirrors together act
    // one after the other: vertex 0 goes to corner 1, then to 2.
    const Case cases[] = {
        {"none", 0.0f, 0.0f, {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}},
        {"left to right", 1.0f, 0.0f, {{1, 0, 3, 2}, {1, 0, 3, 2}, {1, 0, 3, 2}, {1, 0, 3, 2}}},
        {"top to bottom", 0.0f, 1.0f, {{3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}}},
        {"both", 1.0f, 1.0f, {{2, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 1}}},
        // both ways, not at all, top to bottom only, both ways
        {"half chances", 0.5f, 0.5f, {{2, 3, 0, 1}, {0, 1, 2, 3}, {3, 2, 1, 0}, {2, 3, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        TestParticles t(4);
        for (size_t i = 0; i < 4; ++i)
        {
            t.Place(i, float(i) * 3.0f, 0, 0);
            t.ps.randomSeed[i] = seeds[i];
        }
        ParticleBillboardParams p = ViewParams();
        p.flip[0] = c.flipX;
        p.flip[1] = c.flipY;
        const std::vector<ParticleBillboardVertex> v = Write(p, t, 4);
        ParticleBillboardParams plain = ViewParams();
        const std::vector<ParticleBillboardVertex> unflipped = Write(plain, t, 4);
        for (int q = 0; q < 4; ++q)
            for (int j = 0; j < 4; ++j)
            {
                const ParticleBillboardVertex& got = v[size_t(q * 4 + j)];
                const int corner = c.corners[q][j];
                EXPECT_EQ(got.uv[0], kCornerUV[corner][0]) << c.what << " quad " << q << " vertex " << j;
                EXPECT_EQ(got.uv[1], kCornerUV[corner][1]) << c.what << " quad " << q << " vertex " << j;
                // Mirroring moves only the texture, never the corners.
                EXPECT_EQ(std::memcmp(&got.position, &unflipped[size_t(q * 4 + j)].position, sizeof(Vector3f)), 0) << c.what;
            }
    }
}
}  // namespace

namespace
{
TEST(ParticleBillboardWriter, SheetFramesPickTheirTileOrSprite)
{
    // Corners 0 to 3: top left, top right, bottom right, bottom left.
    struct Case
    {
        const char* what;
        int tiles;       // a square grid; 0 for the three sprites below
        float frame;     // sheet position x frame count
        float want[4][2];
    };
    const UVModuleSpriteTile sprites[3] = {
        {{0.0f, 0.0f}, {0.5f, 0.5f}, {0, 0}, {1, 1}},
        {{0.5f, 0.0f}, {1.0f, 0.5f}, {0, 0}, {1, 1}},
        {{0.0f, 0.5f}, {0.25f, 1.0f}, {0, 0}, {1, 1}},
    };
    // The frame is cut to a whole number and counted from the top left, row by row. Frame 5.5 is
    // tile 5: row 1, column 1, so u runs from 0.25 to 0.5 and v from 1 - 1/4 = 0.75 down to 0.5.
    // Cutting, not rounding, is why 1.9 still shows sprite 1.
    const Case cases[] = {
        {"grid 4 x 4, frame 5.5", 4, 5.5f, {{0.25f, 0.75f}, {0.5f, 0.75f}, {0.5f, 0.5f}, {0.25f, 0.5f}}},
        {"grid 4 x 4, frame 15.2 (last tile)", 4, 15.2f, {{0.75f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.0f}, {0.75f, 0.0f}}},
        {"grid 4 x 4, frame 16 (a position of 1) stays on the last tile", 4, 16.0f, {{0.75f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.0f}, {0.75f, 0.0f}}},
        {"grid 4 x 4, frame 0 is the top left tile", 4, 0.0f, {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.75f}, {0.0f, 0.75f}}},
        {"grid 4 x 4, a NaN frame takes the first tile", 4, std::numeric_limits<float>::quiet_NaN(),
         {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.75f}, {0.0f, 0.75f}}},
        {"sprites, frame 2.2", 0, 2.2f, {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.5f}, {0.0f, 0.5f}}},
        {"sprites, frame 3 is clamped to the last sprite", 0, 3.0f, {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.5f}, {0.0f, 0.5f}}},
        {"sprites, frame 1.9", 0, 1.9f, {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.0f}, {0.5f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        ParticleBillboardParams p = ViewParams();
        // Zero tiles go with the sprite list: the frame count is then the number of sprites, 3,
        // and sheetSprites points at them. For a grid of 4 the count is 16 and the pointer is
        // null.
        p.sheetTilesX = p.sheetTilesY = c.tiles;
        p.sheetFrameCount = c.tiles == 0 ? 3 : c.tiles * c.tiles;
        p.sheetSprites = c.tiles == 0 ? sprites : nullptr;
        float got[4][2];
        ComputeSheetUVs(p, c.frame, got);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_FLOAT_EQ(got[j][0], c.want[j][0]) << c.what << " corner " << j;
            EXPECT_FLOAT_EQ(got[j][1], c.want[j][1]) << c.what << " corner " << j;
        }

        // Through the writer, with the quad mirrored left to right: vertex 0
        // takes corner 1 and so on; positions of 1 read the last frame.
        TestParticles t(2);
        // The writer takes positions from 0 to 1 and scales them by the frame count: frame 5.5 of
        // 16 is 0.34375. Two particles get four entries, one full group, like the padding of the
        // test store's other streams.
        const float positions[4] = {c.frame / float(p.sheetFrameCount), 1.0f, 0.0f, 0.0f};
        p.sheetPositions = positions;
        p.flip[0] = 1.0f;
        const std::vector<ParticleBillboardVertex> v = Write(p, t, 2);
        const int mirrored[4] = {1, 0, 3, 2};
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_FLOAT_EQ(v[size_t(j)].uv[0], got[mirrored[j]][0]) << c.what << " vertex " << j;
            EXPECT_FLOAT_EQ(v[size_t(j)].uv[1], got[mirrored[j]][1]) << c.what << " vertex " << j;
        }
        float last[4][2];
        ComputeSheetUVs(p, float(p.sheetFrameCount - 1), last);
        // Vertex 4 opens the second quad, whose position is 1. The mirror makes it show corner 1
        // of the last frame.
        EXPECT_FLOAT_EQ(v[4].uv[0], last[1][0]) << c.what;
        EXPECT_FLOAT_EQ(v[4].uv[1], last[1][1]) << c.what;
    }
}
}  // namespace

namespace
{
TEST(ParticleBillboardWriter, FacingVelocityAnd3DRotationCorners)
{
    // Size 2 (half size 1) particles; corners 0 and 1 (left top, right top)
    // from the axes each writer builds.
    struct Case
    {
        const char* what;
        int32_t axes;
        Vector3f position, velocity, rotation, cameraPosition;
        Vector3f want0, want1;
    };
    // With half size 1, corner 0 is position - right + up and corner 1 is position + right + up.
    // For the side view that is (10, 0, 0) - (0, 0, -1) + (0, 1, 0) = (10, 1, 1).
    const Case cases[] = {
        // Straight ahead of the camera: the view's own axes.
        {"facing, ahead", kParticleQuadAxesFacing, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {-1, 1, 0}, {1, 1, 0}},
        // To the camera's right: forward (1, 0, 0), right up x forward = (0, 0, -1).
        {"facing, to the side", kParticleQuadAxesFacing, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 1, 1}, {10, 1, -1}},
        // Moving along x: right (0, 1, 0), forward (1, 0, 0), up forward x right = (0, 0, 1).
        {"velocity along x", kParticleQuadAxesVelocity, {0, 0, 0}, {3, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, -1, 1}, {0, 1, 1}},
        // Moving along z: the across axis vanishes and falls back to x.
        {"velocity along z", kParticleQuadAxesVelocity, {0, 0, 0}, {0, 0, 5}, {0, 0, 0}, {0, 0, -10}, {-1, 1, 0}, {1, 1, 0}},
        // Standing still: forward falls back to z, across to x.
        {"velocity zero", kParticleQuadAxesVelocity, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {-1, 1, 0}, {1, 1, 0}},
        // Rotation pi/2 about x: right stays x, up becomes -z.
        {"3D rotation about x", kParticleQuadAxesFixed, {0, 0, 0}, {0, 0, 0}, {1.5707964f, 0, 0}, {0, 0, -10}, {-1, 0, -1}, {1, 0, -1}},
        // Rotation pi/2 about y: right becomes z... (Ry(-pi/2) x = (0, 0, 1)).
        {"3D rotation about y", kParticleQuadAxesFixed, {0, 0, 0}, {0, 0, 0}, {0, 1.5707964f, 0}, {0, 0, -10}, {0, 1, -1}, {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        TestParticles t(1);
        t.Place(0, c.position.x, c.position.y, c.position.z);
        t.ps.startSize[0][0] = t.ps.startSize[1][0] = 2.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Four entries make one group for the single particle. The module velocity stays 0
            // here, so the axes follow velocity alone.
            t.ps.velocity[axis].resize_initialized(4, 0.0f);
            t.ps.animatedVelocity[axis].resize_initialized(4, 0.0f);
        }
        t.ps.velocity[0][0] = c.velocity.x;
        t.ps.velocity[1][0] = c.velocity.y;
        t.ps.velocity[2][0] = c.velocity.z;
        t.ps.uses3DRotation = c.rotation.x != 0 || c.rotation.y != 0;
        t.ps.rotation[0][0] = c.rotation.x;
        t.ps.rotation[1][0] = c.rotation.y;
        t.ps.rotation[2][0] = c.rotation.z;
        ParticleBillboardParams p = ViewParams();
        p.axesMode = c.axes;
        p.cameraPosition = c.cameraPosition;
        const std::vector<ParticleBillboardVertex> v = Write(p, t, 1);
        ExpectNear(v[0].position, c.want0, 1e-5f, c.what);
        ExpectNear(v[1].position, c.want1, 1e-5f, c.what);
        // Corners 2 and 3 mirror 1 and 0 through the centre.
        ExpectNear(v[2].position, c.position * 2.0f - c.want0, 1e-5f, c.what);
        ExpectNear(v[3].position, c.position * 2.0f - c.want1, 1e-5f, c.what);
    }
}
}  // namespace

namespace
{
// Particles moving at the given speeds along x (half of it as module
// velocity), every colour channel starting at the given byte.
struct SpeedParticles : TestParticles
{
    // The base class lays out the other streams first; the velocity streams are added here with
    // the same padding, and entries beyond the given speeds stay at rest. Half of each speed goes
    // to velocity and half to animatedVelocity, so code that read only one of them would see half
    // the speed.
    explicit SpeedParticles(const std::vector<float>& speeds) : TestParticles(speeds.size())
    {
        const size_t padded = (speeds.size() + 3) / 4 * 4;
        for (int axis = 0; axis < 3; ++axis)
        {
            ps.velocity[axis].reserve(32);
            ps.animatedVelocity[axis].reserve(32);
            ps.velocity[axis].resize_initialized(padded, 0.0f);
            ps.animatedVelocity[axis].resize_initialized(padded, 0.0f);
        }
        for (size_t i = 0; i < speeds.size(); ++i)
        {
            ps.velocity[0][i] = speeds[i] * 0.5f;
            ps.animatedVelocity[0][i] = speeds[i] * 0.5f;
        }
    }
};

TEST(ParticleColorBySpeed, DefaultsAndTheRangeClamp)
{
    ColorBySpeedModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.gradient.GetState(), kMinMaxGradientGradient);
    EXPECT_EQ(module.range.x, 0.0f);
    EXPECT_EQ(module.range.y, 1.0f);
    module.range.x = -2.0f;
    module.range.y = -0.5f;
    module.range.Clamp();
    EXPECT_EQ(module.range.x, 0.0f);
    EXPECT_EQ(module.range.y, 0.0f);
}

TEST(ParticleColorBySpeed, MultipliesByTheGradientAtTheMappedSpeed)
{
    // A red-to-blue blend over speeds 2 to 6: speed 4 is the middle, speeds
    // at or below 2 red, at or above 6 blue.
    struct Case
    {
        const char* what;
        float rangeX, rangeY;
        float speed;
        float wantRed;  // of 255; blue is 255 - red
    };
    // A speed maps to (speed - x) / (y - x), clamped to 0 to 1: 3 in the range 2 to 6 gives 0.25,
    // leaving red at 0.75 * 255 = 191.25. Equal ends would divide by zero, so they use scale 2 and
    // offset -4 instead: speed 2.25 gives 0.5, and speed 2 gives 0.
    const Case cases[] = {
        {"below the range", 2.0f, 6.0f, 1.0f, 255.0f},
        {"the middle", 2.0f, 6.0f, 4.0f, 127.5f},
        {"a quarter", 2.0f, 6.0f, 3.0f, 191.25f},
        {"above the range", 2.0f, 6.0f, 9.0f, 0.0f},
        // range (c, c): scale c, offset -c^2, so speed c + 1/c reaches 1
        {"range (2, 2) at speed 2.25", 2.0f, 2.0f, 2.25f, 127.5f},
        {"range (2, 2) at speed 2", 2.0f, 2.0f, 2.0f, 255.0f},
        {"at rest", 0.0f, 1.0f, 0.0f, 255.0f},
    };
    for (const Case& c : cases)
    {
        SpeedParticles t({c.speed, c.speed, c.speed, c.speed, c.speed});
        ColorBySpeedModule module(kMemDefault);
        module.enabled = true;
        module.range.x = c.rangeX;
        module.range.y = c.rangeY;
        Gradient& g = module.gradient.EditMaxGradient();
        g.m_Keys[0] = ColorRGBAf(1, 0, 0, 1);
        g.m_Keys[1] = ColorRGBAf(0, 0, 1, 1);
        std::vector<ColorRGBA32> colors(8, ColorRGBA32(255, 255, 255, 255));
        module.ApplyToColors(t.ps, colors.data(), 5);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(colors[i].r, c.wantRed, 1.0f) << c.what << " particle " << i;
            EXPECT_NEAR(colors[i].b, 255.0f - c.wantRed, 1.0f) << c.what << " particle " << i;
            EXPECT_EQ(colors[i].g, 0) << c.what;
            EXPECT_EQ(colors[i].a, 255) << c.what;
        }
        // The one-particle form: the same colour within one step.
        ColorRGBA32 one(255, 255, 255, 255);
        // The speed is split between the two vectors as in SpeedParticles, and the seed is the one
        // the test store gives its particles. One step of difference is allowed, since the two
        // forms may round differently.
        module.ApplyToParticle(Vector3f(c.speed * 0.5f, 0, 0), Vector3f(c.speed * 0.5f, 0, 0), 12345u, one);
        EXPECT_NEAR(one.r, colors[0].r, 1.0f) << c.what;
        EXPECT_NEAR(one.b, colors[0].b, 1.0f) << c.what;
    }
}

TEST(ParticleColorBySpeed, TheOneParticleMultiply)
{
    // c' = c (g + 1) >> 8: grey 128 takes 200 to 100, white keeps a colour,
    // black clears it.
    struct Case
    {
        float key;
        uint8_t input, want;
    };
    // The + 1 makes white neutral: 77 * 256 >> 8 is 77, while 77 * 255 >> 8 would be 76. For grey,
    // 200 * 129 = 25800, and >> 8 gives 100.
    const Case cases[] = {{128.0f / 255.0f, 200, 100}, {1.0f, 77, 77}, {0.0f, 200, 0}};
    for (const Case& c : cases)
    {
        ColorBySpeedModule module(kMemDefault);
        module.enabled = true;
        Gradient& g = module.gradient.EditMaxGradient();
        // With the same colour at both keys the speed does not matter, so only the multiply is
        // tested.
        for (int k = 0; k < 2; ++k)
            g.m_Keys[k] = ColorRGBAf(c.key, c.key, c.key, c.key);
        ColorRGBA32 color(c.input, c.input, c.input, c.input);
        module.ApplyToParticle(Vector3f(0.3f, 0, 0), Vector3f(0, 0.1f, 0), 7u, color);
        EXPECT_EQ(color.r, c.want) << "input " << int(c.input);
        EXPECT_EQ(color.a, c.want) << "input " << int(c.input);
        std::vector<ColorRGBA32> block(4, ColorRGBA32(c.input, c.input, c.input, c.input));
        SpeedParticles t({0.3f, 0.3f, 0.3f, 0.3f});
        module.ApplyToColors(t.ps, block.data(), 4);
        EXPECT_EQ(block[3].r, c.want) << "input " << int(c.input);
    }
}
}  // namespace
