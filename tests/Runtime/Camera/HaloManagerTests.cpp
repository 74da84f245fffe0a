// Halo entries, their per-camera culling into 64-halo job blocks, the fade
// near the camera and the strip each halo writes.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/HaloManager.h"

namespace halotest
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

TEST(HaloManager, IdentifiersFollowTheLastEntryAndUnknownOnesAreIgnored)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(1), 1);
    EXPECT_EQ(halos.AddHalo(1), 2);
    EXPECT_EQ(halos.AddHalo(1), 3);
    halos.RemoveHalo(2);
    ASSERT_EQ(halos.GetEntries().size(), 2u);
    EXPECT_EQ(halos.GetEntries()[1].identifier, 3);
    EXPECT_EQ(halos.AddHalo(1), 4);
    halos.RemoveHalo(77);
    halos.UpdateHalo(77, nullptr, ColorRGBA32(1, 2, 3, 4), 8, 1, 5.0f);
    EXPECT_EQ(halos.GetEntries().size(), 3u);
    for (const HaloEntry& e : halos.GetEntries())
        EXPECT_EQ(e.size, 1.0f);
    halos.UpdateHalo(3, nullptr, ColorRGBA32(1, 2, 3, 4), 8, 1, 5.0f);
    EXPECT_EQ(halos.GetEntries()[1].size, 5.0f);
    EXPECT_EQ(halos.GetEntries()[1].layerMask, 8);
}

TEST(HaloManager, HalosAtLeastTheirSizeInFrontOnASeenLayerFillBlocksOfSixtyFour)
{
    HaloManager halos;
    // 65 visible halos 2 in front (size 2), one too near, one on an unseen
    // layer.
    for (int i = 0; i < 67; ++i)
    {
        const int32_t id = halos.AddHalo(1);
        halos.UpdateHalo(id, nullptr, ColorRGBA32(255, 255, 255, 255), i == 66 ? 4 : 1, 1, 2.0f);
    }
    std::vector<HaloEntry>& entries = const_cast<std::vector<HaloEntry>&>(halos.GetEntries());
    for (int i = 0; i < 67; ++i)
        entries[size_t(i)].worldPosition = Vector3f(float(i), 0, i == 65 ? -1.99f : -2.0f);
    std::vector<HaloJobBlock> blocks;
    const uint32_t vertices = halos.BuildBlocks(Identity(), 1u, Vector3f(0, 0, 0), false, blocks);
    EXPECT_EQ(vertices, 1344u + 21u);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].count, 64u);
    EXPECT_EQ(blocks[1].count, 1u);
    EXPECT_EQ(blocks[1].entries[0].worldPosition.x, 64.0f);
    // The same scene seen by a camera culling layer 2 too takes the last.
    EXPECT_EQ(halos.BuildBlocks(Identity(), 1u | 4u, Vector3f(0, 0, 0), false, blocks), 66u * 21u);
}

TEST(HaloManager, HalosFadeOutNearerThanTwiceTheirSize)
{
    const ColorRGBA32 white(255, 255, 255, 255), mixed(200, 100, 50, 255);
    struct Case
    {
        float z;
        ColorRGBA32 in, out;
    };
    const Case cases[] = {
        {-4.0f, mixed, mixed},                           // twice the size: as is
        {-3.0f, white, ColorRGBA32(128, 128, 128, 128)},  // factor 129/256
        {-2.0f, white, ColorRGBA32(0, 0, 0, 0)},          // exactly the size: 1/256
        {-3.0f, mixed, ColorRGBA32(100, 50, 25, 128)},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 got = HaloFadeColor(c.in, c.z, 2.0f);
        EXPECT_EQ(got, c.out) << "z " << c.z << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
}

TEST(HaloManager, EachHaloIsATwentyOneVertexStripAroundItsCentre)
{
    HaloJobBlock block;
    block.count = 1;
    HaloEntry& e = block.entries[0];
    e.viewPosition = Vector3f(1, 2, -10);
    e.size = 0.5f;
    e.color = ColorRGBA32(10, 20, 30, 40);
    std::vector<HaloVertex> v(kHaloVertexCount);
    WriteHaloBlockVertices(block, v.data());
    const int centres[] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20};
    for (int i : centres)
    {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, 1.0f) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].z, -10.0f + 0.333f * 0.5f) << i;
        EXPECT_EQ(v[size_t(i)].u, 0.5f) << i;
    }
    // R1 (x - a, y), R2 (x - a, y - a), R6 (x + a, y + a), R9 back at R1.
    EXPECT_FLOAT_EQ(v[2].x, 0.5f);
    EXPECT_FLOAT_EQ(v[2].y, 2.0f);
    EXPECT_EQ(v[2].u, 0.0f);
    EXPECT_EQ(v[2].v, 0.5f);
    EXPECT_FLOAT_EQ(v[4].y, 1.5f);
    EXPECT_FLOAT_EQ(v[12].x, 1.5f);
    EXPECT_FLOAT_EQ(v[12].y, 2.5f);
    EXPECT_EQ(v[12].u, 1.0f);
    EXPECT_EQ(v[12].v, 1.0f);
    EXPECT_FLOAT_EQ(v[18].x, v[2].x);
    EXPECT_FLOAT_EQ(v[18].z, -10.0f);
    for (const HaloVertex& x : v)
        EXPECT_EQ(x.color, e.color);
}
}  // namespace halotest
