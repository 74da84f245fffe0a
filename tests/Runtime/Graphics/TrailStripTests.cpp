/*
 * Checks PrepareTrailStrip and the two trail vertex writers against geometry simple enough to work
 * out by hand. The strip tests allocate the output arrays, run the preparation over a few points
 * and compare results such as the total length, the sideways directions and the join offsets.
 * Offsets start as a marker value, so an entry still holding it was not written. The writer test
 * needs no strip: it appends two records to one byte buffer and reads them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/TrailStrip.h"

namespace
{
// Arrays of exactly count entries (AddressSanitizer sees any overrun), join
// offsets filled with a marker.
struct StripArrays
{
    // The strip holds raw pointers into this object's own vectors, so a copy's strip would still
    // refer to the original. For a closed loop, count must already include the three extra
    // entries.
    explicit StripArrays(size_t count, bool closed = false, int viewAligned = 1)
        : positions(count), lengths(count), ratios(count), directions(count), offsets(count, TrailFloat2{99.0f, 99.0f})
    {
        strip = TrailStrip{positions.data(), lengths.data(), ratios.data(), directions.data(), offsets.data(), count, viewAligned, closed};
    }
    std::vector<TrailFloat4> positions;
    std::vector<float> lengths, ratios;
    std::vector<TrailFloat2> directions, offsets;
    TrailStrip strip;
};

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

void ExpectNear(TrailFloat2 a, float x, float y, const char* what)
{
    EXPECT_NEAR(a.x, x, 1e-4f) << what;
    EXPECT_NEAR(a.y, y, 1e-4f) << what;
}
}

TEST(TrailStrip, TwoPointsGiveDirectionsOnly)
{
    const Vector3f line[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    StripArrays s(2);
    float total = -1.0f;
    PrepareTrailStrip(s.strip, total, Identity(), line, 0.25f);
    EXPECT_FLOAT_EQ(total, 1.0f);
    EXPECT_EQ(s.lengths[0], 0.0f);
    EXPECT_FLOAT_EQ(s.lengths[1], 1.0f);
    EXPECT_FLOAT_EQ(s.ratios[1], 2.0f);
    ExpectNear(s.directions[0], 0, 1, "first");
    ExpectNear(s.directions[1], 0, 1, "second");
    EXPECT_EQ(s.offsets[0].x, 99.0f) << "no join offsets for two points";

    const Vector3f same[2] = {Vector3f(2, 2, 2), Vector3f(2, 2, 2)};
    StripArrays c(2);
    PrepareTrailStrip(c.strip, total, Identity(), same, 0.25f);
    // Coincident points have length 0, but the total keeps a small positive floor, so dividing by
    // it stays finite.
    EXPECT_GE(total, 1e-6f);
    EXPECT_EQ(c.offsets[0].x, 99.0f);
}

TEST(TrailStrip, CoincidentPointsFallBackToTheXAxis)
{
    // Every segment is degenerate: the segment direction falls back to
    // (1, 0, 0), so the sideways direction is its perpendicular.
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    for (int viewAligned : {1, 0})
    {
        StripArrays s(3, false, viewAligned);
        float total = 0.0f;
        PrepareTrailStrip(s.strip, total, Identity(), points, 0.5f);
        EXPECT_FLOAT_EQ(total, 1e-6f);
        // View aligned: (J.y, -J.x); else the cross product with the point
        // pushed off the origin, (P.y J.z - P.z J.y, P.z J.x - P.x J.z).
        const float expectedY = viewAligned ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i)
            ExpectNear(s.directions[i], 0, expectedY, viewAligned ? "view aligned" : "camera facing");
        ExpectNear(s.offsets[0], 0, -expectedY, "parallel neighbours keep the plain offset");
    }
}

TEST(TrailStrip, ClosedLoopUsesThreeExtraEntriesAndCountsEachSideOnce)
{
    // A unit square, moved by the matrix.
    const Vector3f square[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    Matrix4x4f m = Identity();
    // Elements are stored column by column, so index 12 is the x translation.
    m[12] = 10.0f;
    StripArrays s(4 + 3, true);
    float total = 0.0f;
    PrepareTrailStrip(s.strip, total, m, square, 0.1f);
    EXPECT_FLOAT_EQ(total, 4.0f);
    // Points start at entry 1. Entry 0 repeats the last point (entry 4), and entries 5 and 6
    // repeat the first two, so each corner has both neighbours at hand.
    EXPECT_FLOAT_EQ(s.positions[1].x, 10.0f);
    EXPECT_FLOAT_EQ(s.positions[1].w, 1.0f);
    EXPECT_FLOAT_EQ(s.positions[0].y, s.positions[4].y);
    EXPECT_FLOAT_EQ(s.positions[5].x, s.positions[1].x);
    EXPECT_FLOAT_EQ(s.positions[6].y, s.positions[2].y);
    // Entries 2 to 5 each hold the side that ends there; entry 5 closes the loop from (0, 1) to
    // (0, 0). The repeated entries 0 and 6 stay 0, so the sum is 4.
    const float lengths[7] = {0, 0, 1, 1, 1, 1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(s.lengths[i], lengths[i]) << i;
}

TEST(TrailStrip, JoinOffsetsBlendTowardsTheCornerAndAreLimited)
{
    struct Case
    {
        const char* name;
        Vector3f points[3];
        float width;
        float x, y;         // expected offset at the inner point (NaN: only the limit)
        float maxLength;
    };
    const float any = std::nanf("");
    // Offsets are not scaled by the width: at width 0.1 the nearly straight line still gives (0,
    // -1). The right angle gives (1, -1), about 1.41 long and well under its limit of 3.
    const Case cases[] = {
        // Edges y = -1 and x = 1 meet at the corner.
        {"right angle", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)}, 0.1f, 1.0f, -1.0f, 3.0f},
        {"nearly straight", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0.001f, 0)}, 0.1f, 0.0f, -1.0f, 3.0f},
        // A sharp turn with a wide ribbon: the corner is far away, the offset
        // no longer than 1.
        {"sharp turn", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0.05f, 0)}, 10.0f, any, any, 1.0f},
    };
    for (const Case& c : cases)
    {
        StripArrays s(3);
        float total = 0.0f;
        PrepareTrailStrip(s.strip, total, Identity(), c.points, c.width);
        const TrailFloat2 o = s.offsets[0];
        if (!std::isnan(c.x))
            ExpectNear(o, c.x, c.y, c.name);
        EXPECT_LE(std::sqrt(o.x * o.x + o.y * o.y), c.maxLength + 1e-5f) << c.name;
        EXPECT_EQ(s.offsets[1].x, 99.0f) << c.name << ": one offset per inner point";
    }
}

TEST(TrailStrip, VertexWritersLayOutTheirRecords)
{
    Matrix4x4f m = Identity();
    m[0] = 2.0f;   // x scaled
    m[13] = 5.0f;  // y moved
    m[8] = 0.5f;   // third column (0.5, 0, 1)
    const ColorRGBA32 colour(1, 2, 3, 4);
    // 24 bytes for the plain record, 52 for the one with normal and tangent, then 4 guard bytes
    // whose fill shows a write past the end.
    uint8_t buffer[24 + 52 + 4];
    std::memset(buffer, 0xCD, sizeof(buffer));
    uint8_t* write = buffer;
    WriteTrailVertex(write, m, Vector3f(1, 1, 2), colour, 0.25f, 0.75f);
    EXPECT_EQ(write, buffer + 24);
    WriteTrailVertexWithTangent(write, m, Vector3f(0, 0, 0), colour, 0.5f, TrailFloat2{0.6f, 0.8f}, 1.0f);
    EXPECT_EQ(write, buffer + 76);
    EXPECT_EQ(buffer[76], 0xCD);

    // Bytes 12 to 15 hold the colour, so plain[3] is left unset and never read.
    float plain[6];
    std::memcpy(plain, buffer, 12);
    std::memcpy(plain + 4, buffer + 16, 8);
    EXPECT_FLOAT_EQ(plain[0], 2.0f + 1.0f);  // 2 * 1 + 0.5 * 2
    EXPECT_FLOAT_EQ(plain[1], 6.0f);
    EXPECT_FLOAT_EQ(plain[2], 2.0f);
    EXPECT_EQ(std::memcmp(buffer + 12, &colour, 4), 0);
    EXPECT_FLOAT_EQ(plain[4], 0.25f);
    EXPECT_FLOAT_EQ(plain[5], 0.75f);

    float t[10];
    std::memcpy(t, buffer + 24, 40);
    // The origin moves to the translation (0, 5, 0), and the matrix's third column follows. The
    // direction (0.6, 0.8) is turned to (0.8, -0.6) and goes through the matrix, which doubles x
    // to 1.6.
    const float expected[10] = {0, 5, 0, 0.5f, 0, 1, 2.0f * 0.8f, -0.6f, 0, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(t[i], expected[i]) << i;
    EXPECT_EQ(std::memcmp(buffer + 64, &colour, 4), 0);
    float uv[2];
    std::memcpy(uv, buffer + 68, 8);
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 1.0f);
}
