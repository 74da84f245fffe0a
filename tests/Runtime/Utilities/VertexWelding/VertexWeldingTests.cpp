/*
 * Exercises WeldVertices, which merges vertices with equal positions, and matching attributes
 * where given, in place. The tests read several results together: the shortened arrays, the
 * rewritten indices, the remap from old to new vertex numbers, and the return value, which tells
 * whether anything was merged. Kept vertices stay in order of first appearance, so the expected
 * numbers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Utilities/VertexWelding/VertexWelding.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> p)
{
    return dynamic_array<Vector3f>(p, kMemDynamicArray);
}

dynamic_array<uint32_t> Indices(std::initializer_list<uint32_t> i)
{
    return dynamic_array<uint32_t>(i, kMemDynamicArray);
}

template<class T>
std::vector<T> ToVector(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

// Only the first value and the first word can vary; the rest are fixed, so a failed merge comes
// down to one of those two.
WeldAttributes Attr(float v0, uint32_t w0 = 0)
{
    return WeldAttributes{{v0, 1.0f, 2.0f, 3.0f}, {w0, 7, 8, 9}};
}
}

TEST(VertexWelding, MergesEqualPositionsCompactsAndRewritesIndices)
{
    auto p = Positions({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    auto idx = Indices({0, 1, 2, 2, 3, 4});
    dynamic_array<int32_t> remap(kMemDynamicArray);
    EXPECT_TRUE(WeldVertices(p, idx, remap));
    // Vertices 2 and 4 repeat 0 and 1, so vertex 3 is the third one kept and becomes 2. Indices 0
    // 1 2 2 3 4 run through this remap give 0 1 0 0 2 1.
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 0, 2, 1}));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], Vector3f(0, 0, 0));
    EXPECT_EQ(p[1], Vector3f(1, 0, 0));
    EXPECT_EQ(p[2], Vector3f(0, 1, 0));
    EXPECT_EQ(ToVector(idx), (std::vector<uint32_t>{0, 1, 0, 0, 2, 1}));
}

TEST(VertexWelding, SignedZerosMergeAndNaNsNeverDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Equality is by value, not by bits: 0.0 and -0.0 differ in the sign bit yet compare equal,
    // while NaN differs even from itself, so both NaN vertices are kept.
    auto p = Positions({{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {nan, 0, 0}, {nan, 0, 0}});
    auto idx = Indices({0, 1, 2, 3});
    dynamic_array<int32_t> remap(kMemDynamicArray);
    EXPECT_TRUE(WeldVertices(p, idx, remap));
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(p.size(), 3u);
    EXPECT_TRUE(std::isnan(p[1].x) && std::isnan(p[2].x));
}

TEST(VertexWelding, AttributesMergeWithinToleranceAndWordsMustMatchExactly)
{
    struct Case
    {
        // Compared with a first vertex of value 0.5 and word 0. A value may be off by 5e-7 but not
        // by 2e-6, while words get no tolerance.
        WeldAttributes second;
        bool merged;
    } cases[] = {
        {Attr(0.5f + 5e-7f), true},
        {Attr(0.5f + 2e-6f), false},
        {Attr(0.5f, 1), false},  // one bit of a word differs
        {Attr(0.5f), true},
    };
    for (const Case& c : cases)
    {
        auto p = Positions({{3, 4, 5}, {3, 4, 5}});
        dynamic_array<WeldAttributes> a({Attr(0.5f), c.second}, kMemDynamicArray);
        auto idx = Indices({1, 0});
        dynamic_array<int32_t> remap(kMemDynamicArray);
        EXPECT_EQ(WeldVertices(p, a, idx, remap), c.merged);
        EXPECT_EQ(p.size(), c.merged ? 1u : 2u);
        EXPECT_EQ(a.size(), p.size());
        EXPECT_EQ(ToVector(idx), c.merged ? (std::vector<uint32_t>{0, 0}) : (std::vector<uint32_t>{1, 0}));
    }
}

TEST(VertexWelding, KeptAttributesFollowTheirPositions)
{
    auto p = Positions({{1, 1, 1}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}});
    dynamic_array<WeldAttributes> a({Attr(10), Attr(20), Attr(10), Attr(30)}, kMemDynamicArray);
    auto idx = Indices({3, 2, 1, 0});
    dynamic_array<int32_t> remap(kMemDynamicArray);
    EXPECT_TRUE(WeldVertices(p, a, idx, remap));
    ASSERT_EQ(a.size(), 3u);
    // Vertex 2 is dropped, so vertex 3 moves down to place 2. Its attributes must move with it, or
    // they would describe another position.
    EXPECT_EQ(a[1].values[0], 20.0f);
    EXPECT_EQ(a[2].values[0], 30.0f);
    EXPECT_EQ(p[2], Vector3f(3, 3, 3));
    EXPECT_EQ(ToVector(idx), (std::vector<uint32_t>{2, 0, 1, 0}));
}

TEST(VertexWelding, NoDuplicatesLeavesEverythingAndAnswersFalse)
{
    auto p = Positions({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    dynamic_array<WeldAttributes> a({Attr(1), Attr(2), Attr(3)}, kMemDynamicArray);
    auto idx = Indices({2, 1, 0});
    dynamic_array<int32_t> remap(kMemDynamicArray);
    EXPECT_FALSE(WeldVertices(p, a, idx, remap));
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(ToVector(idx), (std::vector<uint32_t>{2, 1, 0}));
    // The remap is filled in even when nothing merges, as the identity. The empty input below must
    // clear these three entries again.
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 2}));

    dynamic_array<Vector3f> empty(kMemDynamicArray);
    dynamic_array<uint32_t> noIndices(kMemDynamicArray);
    EXPECT_FALSE(WeldVertices(empty, noIndices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(VertexWelding, ManyVerticesSharingFewPositionsAgreeWithABruteForceWeld)
{
    // Positions on a small grid so that most chains hold several entries.
    dynamic_array<Vector3f> p(kMemDynamicArray);
    dynamic_array<uint32_t> idx(kMemDynamicArray);
    uint32_t state = 12345;
    for (int i = 0; i < 2000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // The coordinates take at most 7, 5 and 3 values, so 2000 vertices share no more than 105
        // positions, about 19 or more to each on average.
        p.push_back(Vector3f(float((state >> 8) % 7), float((state >> 12) % 5) * 0.5f, -float((state >> 20) % 3)));
        idx.push_back(static_cast<uint32_t>(i));
    }
    std::vector<Vector3f> original(p.begin(), p.end());
    dynamic_array<int32_t> remap(kMemDynamicArray);
    EXPECT_TRUE(WeldVertices(p, idx, remap));
    EXPECT_LE(p.size(), 7u * 5u * 3u);
    std::vector<Vector3f> expectedKept;
    for (size_t i = 0; i < original.size(); ++i)
    {
        // A linear scan numbers positions by first appearance, as the weld does. The indices
        // started as 0, 1, 2 and so on, so entry i must end up equal to remap[i].
        size_t k = 0;
        while (k < expectedKept.size() && !(expectedKept[k] == original[i]))
            ++k;
        if (k == expectedKept.size())
            expectedKept.push_back(original[i]);
        EXPECT_EQ(remap[i], static_cast<int32_t>(k));
        EXPECT_EQ(idx[i], k);
    }
    EXPECT_EQ(ToVector(p), expectedKept);
}

TEST(VertexWelding, MismatchedInputsAreRefusedUntouched)
{
    LogCapture capture;
    auto p = Positions({{0, 0, 0}, {0, 0, 0}});
    // Index 2 is out of range for two vertices. The two positions are equal and would otherwise
    // merge, so an unchanged p shows that the refusal left it alone.
    auto badIndex = Indices({0, 2});
    dynamic_array<int32_t> remap(kMemDynamicArray);
    EXPECT_FALSE(WeldVertices(p, badIndex, remap));
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(ToVector(badIndex), (std::vector<uint32_t>{0, 2}));

    dynamic_array<WeldAttributes> shortAttributes({Attr(1)}, kMemDynamicArray);
    auto idx = Indices({0, 1});
    EXPECT_FALSE(WeldVertices(p, shortAttributes, idx, remap));
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(LogCapture::Entries().size(), 2u);
}
