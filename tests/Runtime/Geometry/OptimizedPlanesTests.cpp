// The four-plane structure-of-arrays form: its padding, and the SSE2 tests
// against their scalar twins and the plain plane loop on seeded random
// boxes, spheres and planes.
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Geometry/BitArray.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/OptimizedPlanes.h"

namespace
{
// Five planes fill block 0 and a single lane of block 1, so the returned count is 8 and lanes 1 to
// 3 of block 1 must be copies of plane 4. Repeating a plane cannot change an answer that depends
// on every plane accepting the shape, whereas a lane left unset could reject it.
TEST(OptimizedPlanes, PaddingRepeatsTheLastPlane)
{
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane{Vector3f(float(i), float(i) + 0.5f, -float(i)), float(10 + i)};
    OptimizedPlaneBlock blocks[2];
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 5, blocks), 8);
    for (int i = 0; i < 8; ++i)
    {
        // Plane i sits in blocks[i / 4] at lane i % 4. For i = 6 that is block 1, lane 2, which is
        // past the input and so is compared with planes[4].
        const Plane& expected = planes[i < 5 ? i : 4];
        EXPECT_EQ(blocks[i / 4].nx[i % 4], expected.normal.x) << i;
        EXPECT_EQ(blocks[i / 4].ny[i % 4], expected.normal.y) << i;
        EXPECT_EQ(blocks[i / 4].nz[i % 4], expected.normal.z) << i;
        EXPECT_EQ(blocks[i / 4].d[i % 4], expected.distance) << i;
    }
    // Multiples of four, zero included, need no padding and come back unchanged.
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 4, blocks), 4);
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 0, blocks), 0);
    // No planes reject nothing.
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(AABB{Vector3f(1e6f, 0, 0), Vector3f(0, 0, 0)}, blocks, 0));
}

TEST(OptimizedPlanes, VectorAndScalarFormsAgreeOnRandomInput)
{
    // The seed differs from run to run, so the trace prints it; using the printed number here
    // replays a failure.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    std::uniform_real_distribution<float> size(0.0f, 3.0f);
    int visible = 0, hidden = 0;
    for (int round = 0; round < 200; ++round)
    {
        // The count cycles through 1 to 10, so every remainder modulo 4 occurs. Ten planes pad to
        // 12, which is what the three blocks below have room for.
        const int planeCount = 1 + round % 10;
        Plane planes[10];
        for (int p = 0; p < planeCount; ++p)
        {
            planes[p] = Plane{Vector3f(coord(rng), coord(rng), coord(rng)), coord(rng)};
            // A sphere's radius can only be compared with a plane distance when the normal has
            // unit length, and the random normals do not.
            planes[p].Normalize();
        }
        OptimizedPlaneBlock blocks[3];
        const int padded = PrepareOptimizedPlanes(planes, planeCount, blocks);
        for (int b = 0; b < 50; ++b)
        {
            const AABB box{Vector3f(coord(rng), coord(rng), coord(rng)), Vector3f(size(rng), size(rng), size(rng))};
            const bool simd = IntersectAABBOptimizedPlanes(box, blocks, padded);
            ASSERT_EQ(simd, IntersectAABBOptimizedPlanesScalar(box, blocks, padded));
            // The plain loop gets planeCount rather than padded, because only that many entries of
            // planes are filled.
            ASSERT_EQ(simd, IntersectAABBPlanes(box, planes, planeCount));
            (simd ? visible : hidden) += 1;
            const float radius = size(rng);
            ASSERT_EQ(IntersectSphereOptimizedPlanes(box.center, radius, blocks, padded),
                      IntersectSphereOptimizedPlanesScalar(box.center, radius, blocks, padded));
        }
    }
    // The input must exercise both answers for the agreement to mean much.
    EXPECT_GT(visible, 100);
    // There are 200 rounds of 50 boxes, 10000 answers in all, so each side needs just over one
    // percent of them.
    EXPECT_GT(hidden, 100);
}

TEST(OptimizedPlanes, BoxExactlyTouchingAPlaneIsInside)
{
    // Inside means z + 2 >= 0. A box centred at z = -3 has distance -1 and reaches 1 towards the
    // plane, giving exactly 0, which still counts as inside. At -3.01 the sum is about -0.01 and
    // the box is out. The spheres of radius 1 repeat the same numbers.
    const Plane planes[1] = {{Vector3f(0, 0, 1), 2.0f}};
    OptimizedPlaneBlock block;
    const int padded = PrepareOptimizedPlanes(planes, 1, &block);
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(AABB{Vector3f(0, 0, -3), Vector3f(1, 1, 1)}, &block, padded));
    EXPECT_FALSE(IntersectAABBOptimizedPlanes(AABB{Vector3f(0, 0, -3.01f), Vector3f(1, 1, 1)}, &block, padded));
    EXPECT_TRUE(IntersectSphereOptimizedPlanes(Vector3f(0, 0, -3), 1.0f, &block, padded));
    EXPECT_FALSE(IntersectSphereOptimizedPlanes(Vector3f(0, 0, -3.01f), 1.0f, &block, padded));
}
TEST(BitArrays, WordsRoundUpAndStartZeroed)
{
    EXPECT_EQ(GetBitArrayWordCount(0), 0u);
    EXPECT_EQ(GetBitArrayWordCount(1), 1u);
    EXPECT_EQ(GetBitArrayWordCount(32), 1u);
    EXPECT_EQ(GetBitArrayWordCount(33), 2u);
    EXPECT_EQ(CreateBitArray(0, kMemCulling), nullptr);
    uint32_t* bits = CreateBitArray(70, kMemCulling);
    ASSERT_NE(bits, nullptr);
    for (uint32_t w = 0; w < 3; ++w)
        EXPECT_EQ(bits[w], 0u);
    // Bit 69 falls in word 69 / 32 = 2 at position 69 % 32 = 5, hence the value expected of
    // bits[2] below.
    SetBit(bits, 69);
    SetBit(bits, 3);
    EXPECT_TRUE(IsBitSet(bits, 69));
    EXPECT_TRUE(IsBitSet(bits, 3));
    EXPECT_FALSE(IsBitSet(bits, 68));
    EXPECT_EQ(bits[2], 1u << 5);
    DestroyBitArray(bits, kMemCulling);
}
} // namespace
