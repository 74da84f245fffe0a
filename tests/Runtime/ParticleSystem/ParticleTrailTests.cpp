// Trails: the module's recording and expiry of trail points, and the trail
// geometry (vertex counts, ribbons, texture coordinates, widths, colours)
// on stores the tests fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"
#include "tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

namespace
{
// n particles with trail history, start lifetime 4 s.
struct TrailParticles : TestParticles
{
    explicit TrailParticles(size_t n) : TestParticles(n)
    {
        for (size_t i = 0; i < (n + 3) / 4 * 4; ++i)
        {
            ps.invStartLifetime[i] = 0.25f;
            ps.randomSeed[i] = uint32_t(i * 2654435761u + 7u);
        }
        ps.EnableTrailHistory();
    }
    uint64_t Points(size_t i) const { return ps.trailHistory.count[i]; }
};

TrailModule Trails()
{
    TrailModule m(kMemDefault);
    m.enabled = true;
    m.minVertexDistance = 0.1f;
    return m;
}

// Moves every particle by dx and steps the module by dt.
void Step(TrailModule& m, TrailParticles& t, size_t n, float dx, float dt)
{
    for (size_t i = 0; i < n; ++i)
        t.ps.position[0][i] += dx;
    m.Update(t.ps, 0, n, dt, nullptr);
}
}

TEST(ParticleTrailModule, TheRatioPicksTheSameParticlesEveryTime)
{
    const size_t n = 200;
    struct Case
    {
        float ratio;
        size_t lo, hi;
    };
    const Case cases[] = {{0.0f, 0, 0}, {1.0f, n, n}, {0.5f, n * 4 / 10, n * 6 / 10}};
    for (const Case& c : cases)
    {
        TrailParticles t(n);
        TrailModule m = Trails();
        m.ratio = c.ratio;
        Step(m, t, n, 0.0f, 0.0f);
        size_t with = 0;
        for (size_t i = 0; i < n; ++i)
        {
            with += t.Points(i) > 0;
            EXPECT_EQ(t.Points(i) > 0, m.RecordsTrail(t.ps.randomSeed[i])) << "ratio " << c.ratio;
        }
        EXPECT_GE(with, c.lo) << "ratio " << c.ratio;
        EXPECT_LE(with, c.hi) << "ratio " << c.ratio;
        // A second step records for the same particles only.
        Step(m, t, n, 1.0f, 0.1f);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(t.Points(i), m.RecordsTrail(t.ps.randomSeed[i]) ? 2u : 0u);
    }
}

TEST(ParticleTrailModule, APointIsAddedOnlyPastTheMinimumDistanceAndNeverByTheDead)
{
    struct Case
    {
        const char* what;
        float minDistance;
        float move;
        float age;
        uint64_t points;
    };
    const Case cases[] = {{"moved less than the distance", 0.2f, 0.15f, 10.0f, 1},
                          {"moved exactly the distance", 0.2f, 0.2f, 10.0f, 1},
                          {"moved past the distance", 0.2f, 0.25f, 10.0f, 2},
                          {"distance 0, moved a little", 0.0f, 1e-3f, 10.0f, 2},
                          {"distance 0, not moved", 0.0f, 0.0f, 10.0f, 1},
                          {"dead", 0.0f, 1.0f, 100.0f, 1}};
    for (const Case& c : cases)
    {
        TrailParticles t(1);
        TrailModule m = Trails();
        m.minVertexDistance = c.minDistance;
        Step(m, t, 1, 0.0f, 0.0f);
        t.ps.agePercent[0] = c.age;
        Step(m, t, 1, c.move, 0.01f);
        EXPECT_EQ(t.Points(0), c.points) << c.what;
    }
}

TEST(ParticleTrailModule, PointsExpireByTheTrailLifetime)
{
    struct Case
    {
        const char* what;
        float lifetime;
        bool sizeAffects;
        float size;
        float expiresAfter;
    };
    // Lifetime 0.5 of a 4 s particle: 2 s; with its size of 2, 4 s.
    const Case cases[] = {{"fraction of the start lifetime", 0.5f, false, 1.0f, 2.0f}, {"scaled by size", 0.5f, true, 2.0f, 4.0f}};
    for (const Case& c : cases)
    {
        TrailParticles t(1);
        t.ps.startSize[0][0] = c.size;
        TrailModule m = Trails();
        m.lifetime.Reset(kMinMaxCurveConstant, c.lifetime);
        m.sizeAffectsLifetime = c.sizeAffects;
        EXPECT_FLOAT_EQ(m.GetTrailLifetime(t.ps, 0), c.expiresAfter) << c.what;
        // Points at clock 0 and 0.5; the oldest stays until the next has
        // expired too.
        Step(m, t, 1, 0.0f, 0.0f);
        Step(m, t, 1, 1.0f, 0.5f);
        t.ps.agePercent[0] = 100.0f;  // no more points
        Step(m, t, 1, 0.0f, c.expiresAfter + 0.25f - 0.5f);
        EXPECT_EQ(t.Points(0), 2u) << c.what << ": the second point has not expired";
        Step(m, t, 1, 0.0f, 0.5f);
        EXPECT_EQ(t.Points(0), 0u) << c.what;
    }
}

TEST(ParticleTrailModule, AFullRingDoublesEveryRingAndKeepsAllPoints)
{
    TrailParticles t(2);
    TrailModule m = Trails();
    const uint64_t ring = t.ps.trailHistory.entriesPerParticle;
    ASSERT_GE(ring, 4u);
    for (uint64_t k = 0; k < ring + 3; ++k)
        Step(m, t, 2, 1.0f, 0.01f);
    EXPECT_EQ(t.ps.trailHistory.entriesPerParticle, ring * 2);
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(t.Points(i), ring + 3);
        // Oldest first from the start: x = 1, 2, 3, ...
        const ParticleTrailHistory& h = t.ps.trailHistory;
        for (uint64_t k = 0; k < h.count[i]; ++k)
            EXPECT_EQ(h.entries[i * h.entriesPerParticle + (h.start[i] + k) % h.entriesPerParticle].x, float(k + 1));
    }
    // A clear request empties every ring at the next update.
    m.clearRequest = true;
    t.ps.agePercent[0] = t.ps.agePercent[1] = 100.0f;
    Step(m, t, 2, 0.0f, 0.0f);
    EXPECT_EQ(t.Points(0), 0u);
    EXPECT_FALSE(m.clearRequest);
}

TEST(ParticleTrailGeometry, RibbonsJoinEveryRibbonCountthParticleOldestFirst)
{
    TrailParticles t(5);
    // Ages 50, 40, 30, 20, 10 percent: store order is oldest first.
    for (size_t i = 0; i < 5; ++i)
    {
        t.ps.agePercent[i] = 50.0f - 10.0f * float(i);
        t.Place(i, float(i), float(i % 2), 0);
    }
    TrailModule m = Trails();
    m.mode = 1;
    m.ribbonCount = 2;
    m.inheritParticleColor = false;
    ASSERT_EQ(CountTrailVertices(m, t.ps, 5), 14u) << "2 x 5 + 2 x 2";
    std::vector<ParticleTrailVertex> out(14);
    ParticleTrailParams p;
    WriteTrailGeometry(m, p, t.ps, t.colors.data(), 5, out.data(), 14);
    // Ribbon 0: particles 0, 2, 4 on y = 0, width 1: vertices at y = +-0.5
    // from x = 0 to 4, the first and last repeated.
    EXPECT_FLOAT_EQ(out[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(out[1].position.y, 0.5f);
    EXPECT_FLOAT_EQ(out[2].position.y, -0.5f);
    EXPECT_FLOAT_EQ(out[5].position.x, 4.0f);
    EXPECT_FLOAT_EQ(out[6].position.x, 4.0f);
    EXPECT_FLOAT_EQ(out[6].position.y, -0.5f);
    EXPECT_EQ(out[7].position.x, out[6].position.x) << "the last vertex repeats";
    // Ribbon 1: particles 1 and 3 on y = 1.
    EXPECT_FLOAT_EQ(out[8].position.x, 1.0f);
    EXPECT_FLOAT_EQ(out[9].position.y, 1.5f);
    EXPECT_FLOAT_EQ(out[12].position.x, 3.0f);
    EXPECT_FLOAT_EQ(out[13].position.y, 0.5f);
    for (const ParticleTrailVertex& v : out)
        EXPECT_EQ(v.color.r, 255);

    // Attached to the transform: each ribbon ends at the emitter, here
    // (6, 0, 0), one more point each: 2 x 5 + 4 x 2 vertices.
    m.attachRibbonsToTransform = true;
    ASSERT_EQ(CountTrailVertices(m, t.ps, 5), 18u);
    std::vector<ParticleTrailVertex> attached(18);
    p.attachPoint = Vector3f(6, 0, 0);
    WriteTrailGeometry(m, p, t.ps, t.colors.data(), 5, attached.data(), 18);
    // Ribbon 0: x = 0, 2, 4, 6 along y = 0 in vertices 0-9.
    EXPECT_FLOAT_EQ(attached[5].position.x, 4.0f);
    EXPECT_FLOAT_EQ(attached[7].position.x, 6.0f);
    EXPECT_FLOAT_EQ(attached[7].position.y, 0.5f);
    EXPECT_FLOAT_EQ(attached[8].position.y, -0.5f);
    EXPECT_EQ(attached[9].position.x, attached[8].position.x);
    // Ribbon 1: particles 1 and 3, then the emitter, centred there.
    EXPECT_FLOAT_EQ(attached[10].position.x, 1.0f);
    EXPECT_NEAR(0.5f * (attached[15].position.x + attached[16].position.x), 6.0f, 1e-5f);
    EXPECT_NEAR(0.5f * (attached[15].position.y + attached[16].position.y), 0.0f, 1e-5f);
    EXPECT_EQ(attached[17].position.x, attached[16].position.x);

    // Lighting data: the same positions, colours and coordinates in 52-byte
    // vertices facing the line space's third axis, the tangent along the
    // width.  A line space turned a quarter about x (y to z): normal
    // (0, -1, 0) in world space, width along y becomes z.
    m.attachRibbonsToTransform = false;
    m.generateLightingData = true;
    ASSERT_EQ(TrailVertexStride(true), 52u);
    std::vector<ParticleTrailLitVertex> lit(14);
    WriteTrailGeometry(m, p, t.ps, t.colors.data(), 5, lit.data(), 14);
    for (size_t k = 0; k < 14; ++k)
    {
        EXPECT_EQ(lit[k].position, out[k].position) << k;
        EXPECT_EQ(lit[k].uv[0], out[k].uv[0]) << k;
        EXPECT_EQ(lit[k].color.r, out[k].color.r) << k;
        EXPECT_EQ(lit[k].normal, Vector3f(0, 0, 1)) << k;
        EXPECT_EQ(lit[k].tangent[3], 1.0f) << k;
    }
    // Ribbon 0 runs along x, its width along y: the tangent turns the width
    // a quarter, to -x.
    EXPECT_FLOAT_EQ(lit[3].tangent[0], -1.0f);
    EXPECT_FLOAT_EQ(lit[3].tangent[1], 0.0f);
    ParticleTrailParams turned;
    turned.lineMatrixInverse.SetTR(Vector3f(0, 0, 0), Quaternionf(0.7071068f, 0.0f, 0.0f, 0.7071068f));
    turned.lineMatrix = turned.lineMatrixInverse;
    Matrix4x4f::Invert3DAffine(turned.lineMatrixInverse, turned.lineMatrix);
    WriteTrailGeometry(m, turned, t.ps, t.colors.data(), 5, lit.data(), 14);
    EXPECT_NEAR(lit[3].normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(lit[3].normal.z, 0.0f, 1e-6f);
}

TEST(ParticleTrailGeometry, TextureModesWidthsAndShadowBias)
{
    // One particle at x = 3 with points at 2, 1 and 0 (newest first): four
    // points along x, lengths 1, 1, 1.
    TrailParticles t(1);
    TrailModule m = Trails();
    m.minVertexDistance = 0.0f;
    m.sizeAffectsWidth = false;
    for (int k = 0; k < 3; ++k)
        Step(m, t, 1, k == 0 ? 0.0f : 1.0f, 0.0f);
    t.Place(0, 3, 0, 0);
    ASSERT_EQ(CountTrailVertices(m, t.ps, 1), 2u * 3u + 4u);
    struct Case
    {
        int textureMode;
        float u[4];
    };
    const Case cases[] = {{0, {0, 1.0f / 3, 2.0f / 3, 1}}, {1, {0, 1, 2, 3}}, {2, {0, 1.0f / 3, 2.0f / 3, 1}}, {3, {0, 1, 2, 3}}};
    for (const Case& c : cases)
    {
        m.textureMode = c.textureMode;
        std::vector<ParticleTrailVertex> out(10);
        WriteTrailGeometry(m, ParticleTrailParams(), t.ps, t.colors.data(), 1, out.data(), 10);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(out[1 + 2 * k].uv[0], c.u[k], 1e-6f) << "mode " << c.textureMode << " point " << k;
            EXPECT_EQ(out[1 + 2 * k].uv[1], 1.0f);
            EXPECT_EQ(out[2 + 2 * k].uv[1], 0.0f);
        }
        EXPECT_FLOAT_EQ(out[1].position.x, 3.0f) << "the particle comes first";
        EXPECT_FLOAT_EQ(out[7].position.x, 0.0f);
    }
    // Width 2 and a shadow bias of 0.5: the points move 1 along depth.  The
    // trail runs towards -x, so its first vertices lie on the -y side.
    m.widthOverTrail.Reset(kMinMaxCurveConstant, 2.0f);
    ParticleTrailParams p;
    p.shadowBias = 0.5f;
    std::vector<ParticleTrailVertex> out(10);
    WriteTrailGeometry(m, p, t.ps, t.colors.data(), 1, out.data(), 10);
    EXPECT_FLOAT_EQ(out[1].position.y, -1.0f);
    EXPECT_FLOAT_EQ(out[2].position.y, 1.0f);
    EXPECT_FLOAT_EQ(out[1].position.z, 1.0f);
}

TEST(ParticleTrailGeometry, ASinglePointTrailHasTwoPointsAndSixVertices)
{
    TrailParticles t(2);
    TrailModule m = Trails();
    Step(m, t, 1, 0.0f, 0.0f);  // particle 0 only
    t.Place(0, 1, 0, 0);
    ASSERT_EQ(CountTrailVertices(m, t.ps, 2), 6u);
    std::vector<ParticleTrailVertex> out(7);
    out[6].position = Vector3f(9, 9, 9);
    WriteTrailGeometry(m, ParticleTrailParams(), t.ps, t.colors.data(), 2, out.data(), 6);
    EXPECT_FLOAT_EQ(out[0].position.x, 1.0f);
    EXPECT_FLOAT_EQ(out[5].position.x, 0.0f);
    EXPECT_EQ(out[6].position.x, 9.0f) << "nothing past the counted vertices";
    // The colour is the particle's times the trail's white gradients.
    EXPECT_EQ(out[0].color.r, t.colors[0].r);
    EXPECT_EQ(out[0].color.g, t.colors[0].g);
}

// Ribbons split by parent: particles 0-2 of one parent along y = 0, 3-4 of
// another along y = 2, ages falling with the index.  Each parent's
// particles come together, oldest first, and a parent change ends a
// ribbon; the count reserves twice the unsplit one and the rest is zeros.
TEST(ParticleTrailGeometry, SplitRibbonsEndAtAParentChange)
{
    TrailParticles t(5);
    t.ps.EnableRibbonGroup();
    const uint32_t groups[5] = {7, 7, 7, 3, 3};
    for (size_t i = 0; i < 5; ++i)
    {
        t.ps.agePercent[i] = 50.0f - 10.0f * float(i);
        t.ps.ribbonGroup[i] = groups[i];
        t.Place(i, float(i), groups[i] == 7 ? 0.0f : 2.0f, 0);
    }
    TrailModule m = Trails();
    m.mode = 1;
    m.inheritParticleColor = false;
    m.splitSubEmitterRibbons = true;
    struct Case
    {
        int ribbonCount;
        // Points of each ribbon written, in order.
        std::vector<size_t> ribbons;
    };
    // One ribbon: {0, 1, 2} then {3, 4}.  Two: ribbon 0 takes sorted
    // entries 0, 2, 4 (parents 7, 7, 3: {0, 2} and {4}), ribbon 1 entries
    // 1, 3 ({1} and {3}).
    const Case cases[] = {{1, {3, 2}}, {2, {2, 1, 1, 1}}};
    for (const Case& c : cases)
    {
        m.ribbonCount = c.ribbonCount;
        const uint64_t reserved = 2 * (2 * 5 + 2 * uint64_t(std::min(5, c.ribbonCount)));
        ASSERT_EQ(CountTrailVertices(m, t.ps, 5), reserved) << c.ribbonCount;
        std::vector<ParticleTrailVertex> out(reserved);
        std::memset(static_cast<void*>(out.data()), 0xcd, out.size() * sizeof(ParticleTrailVertex));
        WriteTrailGeometry(m, ParticleTrailParams(), t.ps, t.colors.data(), 5, out.data(), reserved);
        size_t written = 0;
        for (size_t points : c.ribbons)
            written += 2 * points + 2;
        ASSERT_LE(written, reserved);
        const ParticleTrailVertex zero{};
        for (size_t k = written; k < reserved; ++k)
            EXPECT_EQ(std::memcmp(&out[k], &zero, sizeof(zero)), 0) << "vertex " << k << " of " << c.ribbonCount;
        // A single-point ribbon is all zeros too.
        size_t at = 0;
        for (size_t points : c.ribbons)
        {
            for (size_t k = at; points == 1 && k < at + 4; ++k)
            {
                EXPECT_EQ(std::memcmp(&out[k], &zero, sizeof(zero)), 0) << "vertex " << k << " of " << c.ribbonCount;
            }
            at += 2 * points + 2;
        }
    }
    // One ribbon: the first parent's strip from x = 0 to 2 on y = +-0.5,
    // then the second's from x = 3 to 4 on y = 2 +- 0.5, never joined.
    m.ribbonCount = 1;
    std::vector<ParticleTrailVertex> out(24);
    WriteTrailGeometry(m, ParticleTrailParams(), t.ps, t.colors.data(), 5, out.data(), 24);
    EXPECT_FLOAT_EQ(out[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(out[1].position.y, 0.5f);
    EXPECT_FLOAT_EQ(out[6].position.x, 2.0f);
    EXPECT_FLOAT_EQ(out[7].position.y, -0.5f);
    EXPECT_FLOAT_EQ(out[8].position.x, 3.0f);
    EXPECT_FLOAT_EQ(out[8].position.y, 2.5f);
    EXPECT_FLOAT_EQ(out[13].position.x, 4.0f);
    EXPECT_FLOAT_EQ(out[13].position.y, 1.5f);
    for (size_t k = 0; k < 14; ++k)
        EXPECT_TRUE(out[k].position.y >= 1.5f || out[k].position.y <= 0.5f) << "no vertex between the parents' strips: " << k;
    // Unsplit, the same store is one ribbon of five through both parents.
    m.splitSubEmitterRibbons = false;
    ASSERT_EQ(CountTrailVertices(m, t.ps, 5), 12u);
    std::vector<ParticleTrailVertex> joined(12);
    WriteTrailGeometry(m, ParticleTrailParams(), t.ps, t.colors.data(), 5, joined.data(), 12);
    EXPECT_FLOAT_EQ(0.5f * (joined[5].position.y + joined[6].position.y), 0.0f) << "particle 2";
    EXPECT_FLOAT_EQ(0.5f * (joined[7].position.y + joined[8].position.y), 2.0f) << "particle 3 on the same strip";
}

// Split ribbons attached to the transform take one more point per split
// ribbon than the doubled count reserves for when many parents share a
// ribbon: ten particles of ten parents on one ribbon make ten ribbons of
// two points (6 vertices each, 60 in all) against 2 x (2 x 10 + 4 x 1) =
// 48 reserved.  The ribbons that fit are written, the rest left out, and
// nothing is written past the range.
TEST(ParticleTrailGeometry, SplitAttachedRibbonsStayInsideTheirRange)
{
    TrailParticles t(10);
    t.ps.EnableRibbonGroup();
    for (size_t i = 0; i < 10; ++i)
    {
        t.ps.agePercent[i] = 50.0f - float(i);
        t.ps.ribbonGroup[i] = uint32_t(100 + i);
        t.Place(i, float(i), 0, 0);
    }
    TrailModule m = Trails();
    m.mode = 1;
    m.splitSubEmitterRibbons = true;
    m.attachRibbonsToTransform = true;
    const uint64_t reserved = CountTrailVertices(m, t.ps, 10);
    ASSERT_EQ(reserved, 2u * (2u * 10u + 4u * 1u));
    std::vector<ParticleTrailVertex> out(reserved + 4);
    std::memset(static_cast<void*>(out.data()), 0xcd, out.size() * sizeof(ParticleTrailVertex));
    ParticleTrailParams p;
    p.attachPoint = Vector3f(20, 0, 0);
    WriteTrailGeometry(m, p, t.ps, t.colors.data(), 10, out.data(), reserved);
    const uint8_t* past = reinterpret_cast<const uint8_t*>(out.data() + reserved);
    for (size_t b = 0; b < 4 * sizeof(ParticleTrailVertex); ++b)
        ASSERT_EQ(past[b], 0xcd) << "byte " << b << " past the range";
    // Eight ribbons fit: the last written vertex is the eighth ribbon's
    // end at the attach point.
    EXPECT_NEAR(0.5f * (out[46].position.x + out[45].position.x), 20.0f, 1e-4f);
}
