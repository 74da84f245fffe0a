/*
 * Checks value arrays, their masks and their weights by running small hand-worked examples through
 * creation, copying, mixing, blending and differencing. A constant lists typed entries; arrays,
 * masks and weights are created from it, so their per-kind counts agree, and the fixtures below
 * own it and free what was made from it. In a mix, accumulation adds weighted inputs while setting
 * output flags and summing weights, and completion then reads those flags and weights to fill the
 * remainder from defaults. A blend instead starts from the output value if its flag is set and
 * from the base pose if not, so the flags left by one call decide what the next one does. The same
 * rules are then checked for floats alone and for one transform at a time, and the last test
 * requires the whole-array and single-transform routes to agree exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/Animation/kinema/valuearray.h"

namespace
{
using namespace kinema;

// Owns a constant of n values of each kind and the arrays made from it.
struct Fixture
{
    // Arrays made from the constant use this heap too, so a test must destroy them before its
    // Fixture goes out of scope.
    memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    // Call this once per Fixture, because the destructor frees just the constant held at the end.
    // It sets type and ID but not m_Index; tests that copy through a map need MakeIndexed instead.
    ValueArrayConstant* Make(std::initializer_list<uint32_t> types)
    {
        // kLastType is a placeholder, since the loop below overwrites the type of every entry.
        constant = CreateUniformValueArrayConstant(kLastType, static_cast<uint32_t>(types.size()), heap);
        uint32_t i = 0;
        for (uint32_t t : types)
        {
            constant->m_ValueArray[i].m_Type = t;
            // IDs start at 100 so that an ID cannot be mistaken for a position: entry 3 has ID
            // 103.
            constant->m_ValueArray[i].m_ID = 100 + i;
            ++i;
        }
        return constant;
    }
    ~Fixture() { DestroyValueArrayConstant(constant, heap); }
};

// Absolute tolerance per component, with w included even for positions and scales. A NaN makes its
// comparison false, so it counts as not near.
bool Near(const float4& a, const float4& b, float eps = 1e-6f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps && std::fabs(a.w - b.w) < eps;
}

TEST(ValueArray, CreatedInOneBlockWithDefaults)
{
    Fixture f;
    // Ten entries, of which eight are counted below: the trigger is stored with the bools, giving
    // two, and the raw types 2 and 5 add to none of the six counts.
    f.Make({kQuaternionType, kFloatType, kBoolType, kTriggerType, 2, kScaleType, kPositionType, kIntType, 5, kFloatType});
    ValueArray* v = CreateValueArray(f.constant, f.heap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    EXPECT_EQ(v->m_PositionCount, 1u);
    EXPECT_EQ(v->m_QuaternionCount, 1u);
    EXPECT_EQ(v->m_ScaleCount, 1u);
    EXPECT_EQ(v->m_FloatCount, 2u);
    EXPECT_EQ(v->m_IntCount, 1u);
    EXPECT_EQ(v->m_BoolCount, 2u);
    // A new array holds a neutral pose, not plain zeros: the identity rotation has w = 1 and the
    // scale is one in x, y and z.
    EXPECT_TRUE(Near(v->m_QuaternionValues[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Near(v->m_ScaleValues[0], {1, 1, 1, 0}));
    EXPECT_TRUE(Near(v->m_PositionValues[0], {0, 0, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->m_ScaleValues.Get()) % 16, 0u);
    // There are two bools, so adding 2 gives the address just past the last of them.
    const uint8_t* end = reinterpret_cast<const uint8_t*>(v->m_BoolValues.Get()) + 2;
    EXPECT_LE(end - reinterpret_cast<const uint8_t*>(v), 256);  // one block
    // The result is the position in the whole constant, not within a kind: ID 103 is entry 3,
    // although that trigger is the second value among the bools. An unknown ID and a null constant
    // both give -1.
    EXPECT_EQ(FindValueIndex(f.constant, 103), 3);
    EXPECT_EQ(FindValueIndex(f.constant, 7), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 103), -1);
    DestroyValueArray(v, f.heap);
    DestroyValueArray(nullptr, f.heap);

    // A null constant still yields a real array, with zero counts and null value pointers, and it
    // has to be destroyed like any other.
    ValueArray* empty = CreateValueArray(nullptr, f.heap);
    EXPECT_EQ(empty->m_FloatCount, 0u);
    EXPECT_TRUE(empty->m_FloatValues.IsNull());
    DestroyValueArray(empty, f.heap);
}

// Counts are compared kind by kind. With two floats on one side and one on the other a single
// float is copied, whichever side is the larger.
TEST(ValueArray, CopyValuesCopiesTheCommonPrefix)
{
    Fixture small, large;
    small.Make({kFloatType, kBoolType});
    large.Make({kFloatType, kFloatType, kBoolType, kBoolType});
    ValueArray* a = CreateValueArray(large.constant, large.heap);
    ValueArray* b = CreateValueArray(small.constant, small.heap);
    a->m_FloatValues[0] = 1;
    a->m_FloatValues[1] = 2;
    a->m_BoolValues[0] = 1;
    CopyValues(*a, *b);
    EXPECT_EQ(b->m_FloatValues[0], 1.0f);
    EXPECT_EQ(b->m_BoolValues[0], 1);
    b->m_FloatValues[0] = 5;
    // Copying back from the smaller array replaces the first float with 5 and must leave the
    // second at 2, as the source has no value for it.
    CopyValues(*b, *a);
    EXPECT_EQ(a->m_FloatValues[0], 5.0f);
    EXPECT_EQ(a->m_FloatValues[1], 2.0f);
    DestroyValueArray(a, large.heap);
    DestroyValueArray(b, small.heap);
}

// Two inputs, an output and defaults over one constant with a float, a rotation, an int and a
// position, so that index 0 is the sole value of each of these kinds.
struct Mix
{
    // Declared first so that it is destroyed last: the destructor body below still needs its heap,
    // and the constant is freed after the arrays built from it.
    Fixture f;
    ValueArray* in[2];
    ValueArrayMask* inMask;
    ValueArray* out;
    ValueArrayMask* outMask;
    ValueArrayWeight* weights;
    ValueArray* defaults;
    Mix()
    {
        f.Make({kFloatType, kQuaternionType, kIntType, kPositionType});
        for (ValueArray*& v : in)
            v = CreateValueArray(f.constant, f.heap);
        out = CreateValueArray(f.constant, f.heap);
        defaults = CreateValueArray(f.constant, f.heap);
        inMask = CreateValueArrayMask(f.constant, f.heap);
        outMask = CreateValueArrayMask(f.constant, f.heap);
        weights = CreateValueArrayWeight(f.constant, f.heap);
        // Inputs count as fully written and the output as unwritten, so the first accumulate or
        // blend takes the first-write path.
        FillMask(*inMask, 1);
        ClearMask(*outMask);
    }
    ~Mix()
    {
        for (ValueArray* v : {in[0], in[1], out, defaults})
            DestroyValueArray(v, f.heap);
        DestroyValueArrayMask(inMask, f.heap);
        DestroyValueArrayMask(outMask, f.heap);
        DestroyValueArrayWeight(weights, f.heap);
    }
};

// Two inputs at weight 0.3 leave 0.4 of the total weight unused, and completion fills that share
// from the defaults.
TEST(ValueArray, AccumulateAndComplete)
{
    Mix m;
    m.in[0]->m_FloatValues[0] = 10;
    m.in[1]->m_FloatValues[0] = 20;
    const float4 q = NormalizeQuaternion({0.1f, 0.7f, -0.2f, 0.6f});
    m.in[0]->m_QuaternionValues[0] = q;
    // The negated quaternion stands for the same rotation. Summed without a sign check, the two
    // inputs would cancel to zero and leave nothing to normalise.
    m.in[1]->m_QuaternionValues[0] = {-q.x, -q.y, -q.z, -q.w};
    m.in[0]->m_IntValues[0] = 4;
    m.in[1]->m_IntValues[0] = 6;
    m.out->m_FloatValues[0] = 1234;  // stale: reset at the first write
    AccumulateValues(*m.in[0], *m.inMask, *m.out, *m.outMask, *m.weights, 0.3f);
    AccumulateValues(*m.in[1], *m.inMask, *m.out, *m.outMask, *m.weights, 0.3f);
    // 0.3 * 10 + 0.3 * 20 = 9. The stale 1234 must not take part, which shows that a clear output
    // flag makes the first write start from zero.
    EXPECT_FLOAT_EQ(m.out->m_FloatValues[0], 9.0f);
    EXPECT_FLOAT_EQ(m.weights->m_FloatValues[0], 0.6f);
    // q and -q are one orientation: the second is flipped, giving 2wq.
    EXPECT_TRUE(Near(m.out->m_QuaternionValues[0], {0.6f * q.x, 0.6f * q.y, 0.6f * q.z, 0.6f * q.w}));
    EXPECT_EQ(m.out->m_IntValues[0], 4);  // a tie keeps the first
    m.defaults->m_FloatValues[0] = 5;
    CompleteValues(m.defaults, *m.outMask, *m.weights, *m.out);
    // The summed weight is 0.6, so the default of 5 enters with 1 - 0.6 = 0.4 and adds 2, giving
    // 11.
    EXPECT_NEAR(m.out->m_FloatValues[0], 9.0f + 0.4f * 5.0f, 1e-5f);
    const float4 r = m.out->m_QuaternionValues[0];
    // Accumulation leaves rotations as weighted sums of length 0.6 here; completion is the step
    // that brings them back to unit length.
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-6f);

    Mix heavier;
    heavier.in[0]->m_IntValues[0] = 4;
    heavier.in[1]->m_IntValues[0] = 6;
    AccumulateValues(*heavier.in[0], *heavier.inMask, *heavier.out, *heavier.outMask, *heavier.weights, 0.4f);
    AccumulateValues(*heavier.in[1], *heavier.inMask, *heavier.out, *heavier.outMask, *heavier.weights, 0.6f);
    // Ints are chosen, not averaged: the input with weight 0.6 replaces the one with 0.4. In the
    // tie above the later input did not replace the first.
    EXPECT_EQ(heavier.out->m_IntValues[0], 6);
    // Values the input did not write are left alone.
    heavier.inMask->m_FloatValues[0] = 0;
    heavier.out->m_FloatValues[0] = 3;
    AccumulateValues(*heavier.in[0], *heavier.inMask, *heavier.out, *heavier.outMask, *heavier.weights, 1.0f);
    EXPECT_EQ(heavier.out->m_FloatValues[0], 3.0f);
}

// The calls share one output and one output mask, so each step depends on the flags and values
// left by the step before it.
TEST(ValueArray, BlendLayers)
{
    Mix m;
    ValueArray& base = *m.defaults;
    ValueArray& src = *m.in[0];
    base.m_FloatValues[0] = 2;
    src.m_FloatValues[0] = 6;
    // The length of 2 makes a copy distinguishable from a normalising blend, which would return a
    // length of 1.
    src.m_QuaternionValues[0] = {0, 0, 2, 0};  // not unit length
    src.m_IntValues[0] = 9;
    base.m_IntValues[0] = 1;
    // Without a written destination value the base pose is the start.
    BlendValues(base, src, *m.inMask, false, *m.out, *m.outMask, 0.25f);
    // The output flag is clear, so the start is the base value 2, and 2 + 0.25 * (6 - 2) = 3.
    EXPECT_FLOAT_EQ(m.out->m_FloatValues[0], 3.0f);
    EXPECT_EQ(m.outMask->m_FloatValues[0], 1);
    // A weight of 0.25 is too small to switch an int, so the base value 1 is taken over and the
    // flag stays clear, while the float's flag is set.
    EXPECT_EQ(m.out->m_IntValues[0], 1);
    EXPECT_EQ(m.outMask->m_IntValues[0], 0);
    // Weight exactly 1 copies, without normalising.
    BlendValues(base, src, *m.inMask, false, *m.out, *m.outMask, 1.0f);
    EXPECT_TRUE(Near(m.out->m_QuaternionValues[0], {0, 0, 2, 0}));
    EXPECT_EQ(m.out->m_FloatValues[0], 6.0f);
    EXPECT_EQ(m.out->m_IntValues[0], 9);
    // Ints: 0.5 keeps the previous value and clears the flag, 0.51 copies.
    m.out->m_IntValues[0] = 3;
    // With the flag set, the previous value is the 3 in the output and not the 1 in the base, so
    // the result below tells the two sources apart.
    m.outMask->m_IntValues[0] = 1;
    src.m_IntValues[0] = 8;
    BlendValues(base, src, *m.inMask, false, *m.out, *m.outMask, 0.5f);
    EXPECT_EQ(m.out->m_IntValues[0], 3);
    EXPECT_EQ(m.outMask->m_IntValues[0], 0);
    m.outMask->m_IntValues[0] = 1;
    BlendValues(base, src, *m.inMask, false, *m.out, *m.outMask, 0.51f);
    EXPECT_EQ(m.out->m_IntValues[0], 8);
    // Additive: P + w S for values, P * normalize(w xyz, w) for rotations.
    m.out->m_FloatValues[0] = 1;
    BlendValues(base, src, *m.inMask, true, *m.out, *m.outMask, 0.5f);
    // The earlier blends set the float's flag, so P is the 1 stored above, and 1 + 0.5 * 6 = 4.
    // The source is added as a difference, not interpolated towards.
    EXPECT_FLOAT_EQ(m.out->m_FloatValues[0], 4.0f);
    m.out->m_QuaternionValues[0] = {0, 0, 0, 1};
    src.m_QuaternionValues[0] = {0, 0, 0.7071068f, 0.7071068f};
    BlendValues(base, src, *m.inMask, true, *m.out, *m.outMask, 1.0f);
    EXPECT_TRUE(Near(m.out->m_QuaternionValues[0], {0, 0, 0.7071068f, 0.7071068f}, 1e-5f));
}

// Subtracting a reference and adding a difference have to use the same product order for
// rotations; the second half of the test fixes that order.
TEST(ValueArray, DifferencesAgainstAReference)
{
    Mix m;
    ValueArray& pose = *m.out;
    const float4 q = NormalizeQuaternion({0.3f, -0.5f, 0.1f, 0.8f});
    pose.m_QuaternionValues[0] = q;
    pose.m_FloatValues[0] = 7;
    pose.m_PositionValues[0] = {1, 2, 3, 0};
    ValueArray& ref = *m.in[0];
    // The reference becomes an exact copy of the pose, so the difference must be neutral: identity
    // rotation and zeros elsewhere. The reference itself keeps its float of 7 for the second half.
    CopyValues(pose, ref);
    SubtractReference(ref, *m.inMask, pose);
    EXPECT_TRUE(Near(pose.m_QuaternionValues[0], {0, 0, 0, 1}, 1e-6f));
    EXPECT_EQ(pose.m_FloatValues[0], 0.0f);
    EXPECT_TRUE(Near(pose.m_PositionValues[0], {0, 0, 0, 0}));

    // Adding the difference of a turned pose at full weight turns the target.
    ValueArray& a = *m.in[1];
    // Starting from a copy of the reference leaves the rotation and the float, both set below, as
    // the parts that differ.
    CopyValues(ref, a);
    const float4 turn = {0, 0.7071068f, 0, 0.7071068f};
    // This is the product q * turn written out. The expected result is turn itself, which needs
    // the difference to be inverse(reference) * pose; the opposite order would give turn about an
    // axis rotated by q.
    a.m_QuaternionValues[0] = NormalizeQuaternion({q.w * turn.x + q.x * turn.w + q.y * turn.z - q.z * turn.y,
                                                   q.w * turn.y + q.y * turn.w + q.z * turn.x - q.x * turn.z,
                                                   q.w * turn.z + q.z * turn.w + q.x * turn.y - q.y * turn.x,
                                                   q.w * turn.w - q.x * turn.x - q.y * turn.y - q.z * turn.z});
    a.m_FloatValues[0] = 9;
    ValueArray& target = *m.defaults;
    target.m_FloatValues[0] = 1;
    AddDifference(a, ref, *m.inMask, target, 1.0f);
    // The target gains the full difference: 1 + 1.0 * (9 - 7) = 3.
    EXPECT_FLOAT_EQ(target.m_FloatValues[0], 3.0f);
    EXPECT_TRUE(Near(target.m_QuaternionValues[0], turn, 1e-5f));
}

TEST(ValueArray, NormalizeUsesRefinedEstimate)
{
    // The length is 5, so the result is 3/5 and 4/5. The tolerance of 1e-6 is tighter than a raw
    // hardware reciprocal square root estimate usually reaches, so the estimate has to be refined.
    const float4 q = NormalizeQuaternion({3, 0, 4, 0});
    EXPECT_NEAR(q.x, 0.6f, 1e-6f);
    EXPECT_NEAR(q.z, 0.8f, 1e-6f);
}

// A constant whose entries carry their index within their kind, as the
// binding code builds them.
ValueArrayConstant* MakeIndexed(Fixture& f, std::initializer_list<uint32_t> types)
{
    f.Make(types);
    // Indexed by type number, so the types passed in must be below 16.
    uint32_t next[16] = {};
    for (uint32_t i = 0; i < f.constant->m_Count; ++i)
    {
        // Triggers draw from the bools' counter because they share the bools' storage: a bool
        // followed by a trigger gets indices 0 and 1. Just this local copy is changed; the entry
        // keeps its trigger type, which the map copies compare.
        uint32_t type = f.constant->m_ValueArray[i].m_Type;
        if (type == kTriggerType)
            type = kBoolType;
        f.constant->m_ValueArray[i].m_Index = next[type]++;
    }
    return f.constant;
}

// Two transforms, two floats, an int and a bool; several arrays and masks.
struct Pose
{
    // Declared first so that its heap and constant outlive the arrays and masks freed in the
    // destructor body.
    Fixture f;
    ValueArray* a;
    ValueArray* b;
    ValueArray* base;
    ValueArrayMask* ma;
    ValueArrayMask* mb;
    ValueArrayWeight* w;
    Pose()
    {
        MakeIndexed(f, {kPositionType, kQuaternionType, kScaleType, kPositionType, kQuaternionType, kScaleType, kFloatType, kFloatType,
                        kIntType, kBoolType});
        // The masks are left as created here, so a test sets, fills or clears the flags it depends
        // on before using them.
        a = CreateValueArray(f.constant, f.heap);
        b = CreateValueArray(f.constant, f.heap);
        base = CreateValueArray(f.constant, f.heap);
        ma = CreateValueArrayMask(f.constant, f.heap);
        mb = CreateValueArrayMask(f.constant, f.heap);
        w = CreateValueArrayWeight(f.constant, f.heap);
    }
    ~Pose()
    {
        for (ValueArray* v : {a, b, base})
            DestroyValueArray(v, f.heap);
        DestroyValueArrayMask(ma, f.heap);
        DestroyValueArrayMask(mb, f.heap);
        DestroyValueArrayWeight(w, f.heap);
    }
};

// Flattens a mask into one list in the order positions, rotations, scales, floats, ints. SetFlags
// must walk the kinds in this same order, or the expected lists in the tests stop matching. Bools
// are absent because they have no flags.
std::vector<uint8_t> Flags(const ValueArrayMask& m)
{
    std::vector<uint8_t> out;
    // The explicit std::pair in the first element fixes the list's type, and the braced elements
    // after it are converted to that type.
    for (auto [p, n] : {std::pair{m.m_PositionValues.Get(), m.m_PositionCount}, {m.m_QuaternionValues.Get(), m.m_QuaternionCount},
                        {m.m_ScaleValues.Get(), m.m_ScaleCount}, {m.m_FloatValues.Get(), m.m_FloatCount}, {m.m_IntValues.Get(), m.m_IntCount}})
        out.insert(out.end(), p, p + n);
    return out;
}

// The list must hold at least one entry per flag, as it is read without a bounds check. For a Pose
// that is nine: two each of positions, rotations, scales and floats, and one int.
void SetFlags(ValueArrayMask& m, const std::vector<uint8_t>& flags)
{
    size_t k = 0;
    for (auto [p, n] : {std::pair{m.m_PositionValues.Get(), m.m_PositionCount}, {m.m_QuaternionValues.Get(), m.m_QuaternionCount},
                        {m.m_ScaleValues.Get(), m.m_ScaleCount}, {m.m_FloatValues.Get(), m.m_FloatCount}, {m.m_IntValues.Get(), m.m_IntCount}})
        for (uint32_t i = 0; i < n; ++i)
            p[i] = flags[k++];
}

// A float array is made from the same constant as a full one, but entries of other kinds get no
// storage, so their counts are zero and their pointers null.
TEST(ValueArray, FloatOnlyArrayAndConstantClone)
{
    Fixture f;
    f.Make({kPositionType, kFloatType, kQuaternionType, kFloatType, kIntType, kBoolType, kFloatType});
    ValueArray* v = CreateFloatValueArray(f.constant, f.heap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    EXPECT_EQ(v->m_FloatCount, 3u);
    // The counts are unsigned, so for these small values a sum of zero means that each of them is
    // zero.
    EXPECT_EQ(v->m_PositionCount + v->m_QuaternionCount + v->m_ScaleCount + v->m_IntCount + v->m_BoolCount, 0u);
    EXPECT_TRUE(v->m_PositionValues.IsNull());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(v->m_FloatValues[i], 0.0f);
    DestroyValueArray(v, f.heap);

    struct Case
    {
        uint32_t count, expected;
    };
    // The requested count is clamped to the source's seven entries: 2 clones the first two, 100
    // clones all seven, and 0 gives an empty constant.
    for (Case c : {Case{0, 0}, {2, 2}, {7, 7}, {100, 7}})
    {
        ValueArrayConstant* clone = CloneValueArrayConstant(f.constant, c.count, f.heap);
        ASSERT_EQ(clone->m_Count, c.expected) << c.count;
        for (uint32_t i = 0; i < c.expected; ++i)
        {
            EXPECT_EQ(clone->m_ValueArray[i].m_ID, f.constant->m_ValueArray[i].m_ID);
            EXPECT_EQ(clone->m_ValueArray[i].m_Type, f.constant->m_ValueArray[i].m_Type);
        }
        if (c.expected != 0)
        {
            // The clone must have entries of its own, since it is destroyed while the source is
            // still in use by the next case.
            EXPECT_NE(clone->m_ValueArray.Get(), f.constant->m_ValueArray.Get());
        }
        DestroyValueArrayConstant(clone, f.heap);
    }
    // A null source counts as having no entries, so asking for four still gives an empty constant
    // that must be destroyed.
    ValueArrayConstant* none = CloneValueArrayConstant(nullptr, 4, f.heap);
    EXPECT_EQ(none->m_Count, 0u);
    DestroyValueArrayConstant(none, f.heap);
}

TEST(ValueArray, MaskOperationsTable)
{
    // Flag order: p0 p1 q0 q1 s0 s1 f0 f1 i0.
    using V = std::vector<uint8_t>;
    struct Case
    {
        const char* name;
        // Operations that take no source are wrapped in lambdas that ignore it. They capture
        // nothing, so they convert to this plain function pointer.
        void (*op)(const ValueArrayMask&, ValueArrayMask&);
        V source, destination, expected;
    };
    // Clearing cases start from all ones and setting cases from all zeros, so a flag changed by
    // mistake shows up. The indices of a transform are given as position, rotation, scale, so {-1,
    // 0, -1} sets just q0, the third flag. Negative indices, and those at or beyond the count of
    // two, are ignored.
    const Case cases[] = {
        {"copy", CopyMask, {1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"or", OrMask, {1, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 0, 1, 0, 1}},
        {"and", AndMask, {1, 1, 0, 1, 1, 0, 1, 0, 1}, {1, 0, 1, 1, 0, 0, 1, 1, 1}, {1, 0, 0, 1, 0, 0, 1, 0, 1}},
        {"invert", [](const ValueArrayMask&, ValueArrayMask& d) { InvertMask(d); }, V(9, 0), {1, 0, 1, 0, 0, 1, 1, 0, 0},
         {0, 1, 0, 1, 1, 0, 0, 1, 1}},
        // Float variants leave every other kind alone.
        {"copy floats", CopyFloatMask, {1, 1, 1, 1, 1, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"or floats", OrFloatMask, {1, 1, 1, 1, 1, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"fill floats", [](const ValueArrayMask&, ValueArrayMask& d) { FillFloatMask(d, 1); }, V(9, 0), V(9, 0),
         {0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"clear floats", [](const ValueArrayMask&, ValueArrayMask& d) { ClearFloatMask(d); }, V(9, 0), V(9, 1),
         {1, 1, 1, 1, 1, 1, 0, 0, 1}},
        {"set transform 1", [](const ValueArrayMask&, ValueArrayMask& d) { SetTransformMask({1, 1, 1}, d, 1); }, V(9, 0), V(9, 0),
         {0, 1, 0, 1, 0, 1, 0, 0, 0}},
        {"set rotation only", [](const ValueArrayMask&, ValueArrayMask& d) { SetTransformMask({-1, 0, -1}, d, 1); }, V(9, 0), V(9, 0),
         {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"out of range index", [](const ValueArrayMask&, ValueArrayMask& d) { SetTransformMask({2, 5, -7}, d, 1); }, V(9, 0), V(9, 0),
         V(9, 0)},
        {"clear transform 0", [](const ValueArrayMask&, ValueArrayMask& d) { ClearTransformMask({0, 0, 0}, d); }, V(9, 0), V(9, 1),
         {0, 1, 0, 1, 0, 1, 1, 1, 1}},
        {"copy transform 0", [](const ValueArrayMask& s, ValueArrayMask& d) { CopyTransformMask({0, -1, 0}, s, d); }, V(9, 1), V(9, 0),
         {1, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A new Pose for each case keeps flags from carrying over between cases.
        Pose p;
        SetFlags(*p.ma, c.source);
        SetFlags(*p.mb, c.destination);
        c.op(*p.ma, *p.mb);
        EXPECT_EQ(Flags(*p.mb), c.expected) << c.name;
    }
}

TEST(ValueArray, MaskOperationsUseTheCommonPrefix)
{
    Fixture small, large;
    small.Make({kFloatType});
    large.Make({kFloatType, kFloatType, kFloatType});
    ValueArrayMask* s = CreateValueArrayMask(small.constant, small.heap);
    ValueArrayMask* l = CreateValueArrayMask(large.constant, large.heap);
    FillMask(*s, 1);
    OrMask(*s, *l);
    // The larger mask is never cleared in this test, so the two trailing zeros also rely on a new
    // mask starting with its flags at 0.
    EXPECT_EQ(Flags(*l), (std::vector<uint8_t>{1, 0, 0}));
    FillMask(*l, 1);
    // The first flag is made to differ from the others, so the smaller mask must turn from 1 to 0
    // by taking that one and no later flag.
    l->m_FloatValues[0] = 0;
    CopyMask(*l, *s);
    EXPECT_EQ(Flags(*s), (std::vector<uint8_t>{0}));
    DestroyValueArrayMask(s, small.heap);
    DestroyValueArrayMask(l, large.heap);
}

TEST(ValueArray, MaskedAndFloatCopies)
{
    Pose p;
    p.a->m_PositionValues[0] = {1, 2, 3, 0};
    p.a->m_PositionValues[1] = {4, 5, 6, 0};
    p.a->m_QuaternionValues[1] = {0, 1, 0, 0};
    p.a->m_FloatValues[0] = 7;
    p.a->m_FloatValues[1] = 8;
    p.a->m_IntValues[0] = 9;
    p.a->m_BoolValues[0] = 1;
    // Flags p1, q1, f0 and i0. The first position and the second float hold values in the source
    // but are not flagged, so they must stay at their defaults in the destination.
    SetFlags(*p.ma, {0, 1, 0, 1, 0, 0, 1, 0, 1});
    CopyValuesMasked(*p.a, *p.b, *p.ma);
    EXPECT_TRUE(Near(p.b->m_PositionValues[0], {0, 0, 0, 0}));
    EXPECT_TRUE(Near(p.b->m_PositionValues[1], {4, 5, 6, 0}));
    EXPECT_TRUE(Near(p.b->m_QuaternionValues[1], {0, 1, 0, 0}));
    EXPECT_EQ(p.b->m_FloatValues[0], 7.0f);
    EXPECT_EQ(p.b->m_FloatValues[1], 0.0f);
    EXPECT_EQ(p.b->m_IntValues[0], 9);
    EXPECT_EQ(p.b->m_BoolValues[0], 0);  // bools have no flags and are never copied

    ValueArray* c = CreateValueArray(p.f.constant, p.f.heap);
    CopyFloatValuesMasked(*p.a, *c, *p.ma);
    EXPECT_EQ(c->m_FloatValues[0], 7.0f);
    EXPECT_EQ(c->m_FloatValues[1], 0.0f);
    // The int's flag is set in this mask, yet the float variant must pass over it.
    EXPECT_EQ(c->m_IntValues[0], 0);
    CopyFloatValues(*p.a, *c);
    EXPECT_EQ(c->m_FloatValues[1], 8.0f);
    EXPECT_TRUE(Near(c->m_PositionValues[1], {0, 0, 0, 0}));
    DestroyValueArray(c, p.f.heap);

    // Float arrays and full arrays share the float prefix.
    ValueArray* floats = CreateFloatValueArray(p.f.constant, p.f.heap);
    // The float array has zero counts for the other kinds, so the common prefix there is empty and
    // just the floats are copied, without reading its null pointers.
    CopyValues(*p.a, *floats);
    EXPECT_EQ(floats->m_FloatValues[1], 8.0f);
    DestroyValueArray(floats, p.f.heap);
}

TEST(ValueArray, CopyByMap)
{
    // Source: f, p, b, i, q.  Destination: i, t(rigger), f, q, f, s.
    Fixture fs, fd;
    ValueArrayConstant* sc = MakeIndexed(fs, {kFloatType, kPositionType, kBoolType, kIntType, kQuaternionType});
    // Entry numbers in a map refer to the whole constant, while values are stored per kind, so
    // both constants need the per-kind indices that MakeIndexed fills in.
    ValueArrayConstant* dc = MakeIndexed(fd, {kIntType, kTriggerType, kFloatType, kQuaternionType, kFloatType, kScaleType});
    ValueArray* s = CreateValueArray(sc, fs.heap);
    ValueArray* d = CreateValueArray(dc, fd.heap);
    s->m_FloatValues[0] = 1.5f;
    s->m_PositionValues[0] = {1, 2, 3, 4};
    s->m_BoolValues[0] = 1;
    s->m_IntValues[0] = -3;
    s->m_QuaternionValues[0] = {0, 0, 1, 0};

    // Destination entry -> source entry; the trigger maps to the bool (types
    // differ, skipped), the scale to the position (skipped), -1 and an
    // out-of-range entry copy nothing.
    const int32_t forward[] = {3, 2, 0, 4, 9, 1};
    // The map has one element per destination entry, six here. Entry 4 is the destination's second
    // float; its source index 9 is beyond the five source entries, so that float stays 0.
    CopyValuesByMap(*sc, *s, *dc, *d, forward);
    EXPECT_EQ(d->m_IntValues[0], -3);
    EXPECT_EQ(d->m_BoolValues[0], 0);
    EXPECT_EQ(d->m_FloatValues[0], 1.5f);
    EXPECT_EQ(d->m_FloatValues[1], 0.0f);
    EXPECT_TRUE(Near(d->m_QuaternionValues[0], {0, 0, 1, 0}));
    EXPECT_TRUE(Near(d->m_ScaleValues[0], {1, 1, 1, 0}));

    // Reverse: source entry -> destination entry to write.
    ValueArray* r = CreateValueArray(dc, fd.heap);
    // Here the map has one element per source entry, five in this case. Source entry 0 goes to
    // destination entry 4, which is the second float, so 1.5 must land in m_FloatValues[1] and
    // leave the first at 0.
    const int32_t reverse[] = {4, -1, -1, 0, 3};
    CopyValuesByMapReverse(*sc, *s, *dc, *r, reverse);
    EXPECT_EQ(r->m_FloatValues[0], 0.0f);
    EXPECT_EQ(r->m_FloatValues[1], 1.5f);
    EXPECT_EQ(r->m_IntValues[0], -3);
    EXPECT_TRUE(Near(r->m_QuaternionValues[0], {0, 0, 1, 0}));

    // Same types through the byte path: bool to bool.
    Fixture fb;
    ValueArrayConstant* bc = MakeIndexed(fb, {kBoolType, kTriggerType});
    ValueArray* bv = CreateValueArray(bc, fb.heap);
    // Source entry 2 is a bool, as is the first destination entry, so this copy goes ahead where
    // the bool to trigger pair above was skipped.
    const int32_t toBool[] = {2, -1};
    CopyValuesByMap(*sc, *s, *bc, *bv, toBool);
    EXPECT_EQ(bv->m_BoolValues[0], 1);
    EXPECT_EQ(bv->m_BoolValues[1], 0);
    DestroyValueArray(bv, fb.heap);
    DestroyValueArray(r, fd.heap);
    DestroyValueArray(s, fs.heap);
    DestroyValueArray(d, fd.heap);
}

// Every input flag is set, and positions and ints hold non-default values, so a float function
// that touched another kind would change the output. The steps run on one output float, each
// starting from the result before it.
TEST(ValueArray, FloatOnlyMixing)
{
    Pose p;
    ValueArray* in2 = CreateValueArray(p.f.constant, p.f.heap);
    ValueArray* defaults = CreateValueArray(p.f.constant, p.f.heap);
    FillMask(*p.ma, 1);
    ClearMask(*p.mb);
    p.a->m_FloatValues[0] = 10;
    in2->m_FloatValues[0] = 20;
    p.a->m_PositionValues[0] = {5, 5, 5, 0};
    p.a->m_IntValues[0] = 4;
    defaults->m_FloatValues[0] = 5;
    AccumulateFloatValues(*p.a, *p.ma, *p.b, *p.mb, *p.w, 0.3f);
    AccumulateFloatValues(*in2, *p.ma, *p.b, *p.mb, *p.w, 0.3f);
    EXPECT_NEAR(p.b->m_FloatValues[0], 9.0f, 1e-5f);
    EXPECT_NEAR(p.w->m_FloatValues[0], 0.6f, 1e-6f);
    // Only the float flags were set; the transform and the int untouched.
    EXPECT_EQ(Flags(*p.mb), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_TRUE(Near(p.b->m_PositionValues[0], {0, 0, 0, 0}));
    EXPECT_EQ(p.b->m_IntValues[0], 0);
    CompleteFloatValues(defaults, *p.mb, *p.w, *p.b);
    EXPECT_NEAR(p.b->m_FloatValues[0], 11.0f, 1e-5f);
    // Without defaults nothing is added, so the 11 from 9 + 0.4 * 5 must survive a second
    // completion.
    CompleteFloatValues(nullptr, *p.mb, *p.w, *p.b);
    EXPECT_NEAR(p.b->m_FloatValues[0], 11.0f, 1e-5f);

    // Blend: an unwritten float blends against the base, not against zero.
    ClearMask(*p.mb);
    // The flags were just cleared, so the 11 still stored in the output must be ignored and the
    // blend starts from this 2, giving 4.
    p.base->m_FloatValues[0] = 2;
    p.base->m_PositionValues[0] = {9, 9, 9, 0};
    BlendFloatValues(*p.base, *p.a, *p.ma, false, *p.b, *p.mb, 0.25f);
    EXPECT_NEAR(p.b->m_FloatValues[0], 2.0f + 0.25f * (10.0f - 2.0f), 1e-6f);
    EXPECT_TRUE(Near(p.b->m_PositionValues[0], {0, 0, 0, 0}));
    BlendFloatValues(*p.base, *p.a, *p.ma, true, *p.b, *p.mb, 0.5f);
    // The blend above set the flag again, so the additive call starts from 4 and adds 0.5 * 10.
    EXPECT_NEAR(p.b->m_FloatValues[0], 4.0f + 5.0f, 1e-6f);

    // Reference difference and adding it back.
    SubtractFloatReference(*p.a, *p.ma, *p.b);
    // The reference of 10 is taken from the 9 left by the additive blend.
    EXPECT_NEAR(p.b->m_FloatValues[0], -1.0f, 1e-6f);
    AddFloatDifference(*in2, *p.a, *p.ma, *p.b, 0.5f);
    // The difference between the two inputs is 20 - 10, and half of it is added to -1, giving 4.
    EXPECT_NEAR(p.b->m_FloatValues[0], -1.0f + 0.5f * 10.0f, 1e-6f);
    EXPECT_TRUE(Near(p.b->m_PositionValues[0], {0, 0, 0, 0}));
    DestroyValueArray(in2, p.f.heap);
    DestroyValueArray(defaults, p.f.heap);
}

TEST(ValueArray, SingleTransformOperations)
{
    Pose p;
    // With h in both z and w, the quaternion is a unit rotation of 90 degrees about z.
    const float h = std::sqrt(0.5f);
    const TransformIndex second{1, 1, 1};
    // Both transforms get the same values, so an operation that also touched the one not asked for
    // would be visible in the output.
    for (uint32_t i = 0; i < 2; ++i)
    {
        p.a->m_PositionValues[i] = {1, 2, 3, 0};
        p.a->m_QuaternionValues[i] = {0, 0, h, h};
        p.a->m_ScaleValues[i] = {2, 2, 2, 0};
    }
    CopyTransform(second, *p.a, *p.b);
    EXPECT_TRUE(Near(p.b->m_PositionValues[1], {1, 2, 3, 0}));
    EXPECT_TRUE(Near(p.b->m_QuaternionValues[1], {0, 0, h, h}));
    EXPECT_TRUE(Near(p.b->m_PositionValues[0], {0, 0, 0, 0}));
    EXPECT_TRUE(Near(p.b->m_QuaternionValues[0], {0, 0, 0, 1}));

    // Accumulate q and -q at the second transform only: 2wq, not zero.
    ValueArray* neg = CreateValueArray(p.f.constant, p.f.heap);
    ValueArray* out = CreateValueArray(p.f.constant, p.f.heap);
    neg->m_QuaternionValues[1] = {0, 0, -h, -h};
    neg->m_PositionValues[1] = {3, 2, 1, 0};
    neg->m_ScaleValues[1] = {1, 1, 1, 0};
    FillMask(*p.ma, 1);
    ClearMask(*p.mb);
    AccumulateTransform(second, *p.a, *p.ma, *out, *p.mb, *p.w, 0.25f);
    AccumulateTransform(second, *neg, *p.ma, *out, *p.mb, *p.w, 0.25f);
    EXPECT_TRUE(Near(out->m_QuaternionValues[1], {0, 0, 0.5f * h, 0.5f * h}));
    // 0.25 * (1 + 3), 0.25 * (2 + 2) and 0.25 * (3 + 1) all give 1. This is a plain weighted sum,
    // with no division by the summed weight of 0.5.
    EXPECT_TRUE(Near(out->m_PositionValues[1], {1, 1, 1, 0}));
    EXPECT_EQ(Flags(*p.mb), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_NEAR(p.w->m_QuaternionValues[1], 0.5f, 1e-6f);
    // Complete with defaults: half the identity scale added, rotation normalised.
    CompleteTransform(second, p.base, *p.mb, *p.w, *out);
    // The accumulated scale is 0.25 * 2 + 0.25 * 1 = 0.75, and the missing weight of 0.5 brings in
    // half of the default scale 1, giving 1.25.
    EXPECT_TRUE(Near(out->m_ScaleValues[1], {0.75f + 0.5f, 0.75f + 0.5f, 0.75f + 0.5f, 0}, 1e-5f));
    const float4 q = out->m_QuaternionValues[1];
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_TRUE(Near(out->m_PositionValues[0], {0, 0, 0, 0}));

    // Blend: only the rotation index, unwritten, so against the base.
    ClearMask(*p.mb);
    p.base->m_QuaternionValues[0] = {0, 0, 0, 1};
    // An index of -1 leaves that part out, so although the input mask is full, one rotation is
    // written and one output flag set.
    BlendTransform({-1, 0, -1}, *p.base, *p.a, *p.ma, false, *out, *p.mb, 1.0f);
    EXPECT_TRUE(Near(out->m_QuaternionValues[0], {0, 0, h, h}));
    EXPECT_EQ(Flags(*p.mb), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 0, 0}));
    ValueArray* blended = CreateValueArray(p.f.constant, p.f.heap);
    ClearMask(*p.mb);
    p.base->m_PositionValues[0] = {2, 2, 2, 0};
    BlendTransform({0, -1, -1}, *p.base, *p.a, *p.ma, false, *blended, *p.mb, 0.5f);
    // The start is the base position of 2 in x, y and z: 2 + 0.5 * (1 - 2) = 1.5, then 2, then
    // 2.5.
    EXPECT_TRUE(Near(blended->m_PositionValues[0], {1.5f, 2, 2.5f, 0}));

    // A transform minus itself is the identity difference; adding a
    // difference back restores the target.
    xform self;
    // These values equal the second transform of the array, so subtracting them must leave
    // nothing.
    self.t = {1, 2, 3};
    self.q = {0, 0, h, h};
    self.s = {2, 2, 2};
    SubtractTransformReference(second, self, *p.a);
    EXPECT_TRUE(Near(p.a->m_PositionValues[1], {0, 0, 0, 0}));
    EXPECT_TRUE(Near(p.a->m_QuaternionValues[1], {0, 0, 0, 1}));
    // Scale differences are subtracted, not divided, so the neutral scale difference is 0 and not
    // 1.
    EXPECT_TRUE(Near(p.a->m_ScaleValues[1], {0, 0, 0, 0}));
    EXPECT_TRUE(Near(p.a->m_PositionValues[0], {1, 2, 3, 0}));  // other transform untouched

    xform identity;
    ValueArray* d = CreateValueArray(p.f.constant, p.f.heap);
    AddTransformDifference({0, 0, 0}, self, identity, *d, 1.0f);
    EXPECT_TRUE(Near(d->m_PositionValues[0], {1, 2, 3, 0}));
    EXPECT_TRUE(Near(d->m_QuaternionValues[0], {0, 0, h, h}, 1e-5f));
    // The new array's scale of 1 gains 2 - 1, which gives 2; this relies on a default xform having
    // unit scale.
    EXPECT_TRUE(Near(d->m_ScaleValues[0], {2, 2, 2, 0}));
    // With all three indices at -1 the call must change nothing, so the first transform keeps the
    // values just added.
    AddTransformDifference({-1, -1, -1}, self, identity, *d, 1.0f);
    EXPECT_TRUE(Near(d->m_PositionValues[0], {1, 2, 3, 0}));
    for (ValueArray* v : {neg, out, blended, d})
        DestroyValueArray(v, p.f.heap);
}
TEST(ValueArray, WholeArrayMixMatchesOneTransformAtATime)
{
    // Long enough for the runs of sixteen flags and the groups of four
    // rotations; the masks mix full runs, empty runs and scattered flags.
    // The floats have no one-at-a-time form: their rule is written out.
    constexpr int kCount = 45;
    // The count of 45 is two runs of sixteen plus 13, and eleven groups of four plus one, so the
    // leftover handling is exercised as well as the full runs.
    Fixture f;
    std::vector<uint32_t> types;
    for (uint32_t kind : {kPositionType, kQuaternionType, kScaleType, kFloatType})
        for (int i = 0; i < kCount; ++i)
            types.push_back(kind);
    f.constant = CreateUniformValueArrayConstant(kLastType, static_cast<uint32_t>(types.size()), f.heap);
    // Each kind fills 45 consecutive entries, so i % kCount is the index within the kind: entry 50
    // is rotation 5.
    for (size_t i = 0; i < types.size(); ++i)
        f.constant->m_ValueArray[i] = ValueConstant{static_cast<uint32_t>(i), types[i], static_cast<uint32_t>(i % kCount)};
    // The fixed seed gives the same values on each run with a given standard library, so a failure
    // can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    ValueArray* in[3];
    ValueArrayMask* masks[3];
    for (int k = 0; k < 3; ++k)
    {
        in[k] = CreateValueArray(f.constant, f.heap);
        masks[k] = CreateValueArrayMask(f.constant, f.heap);
        for (int i = 0; i < kCount; ++i)
        {
            in[k]->m_PositionValues[i] = {d(rng), d(rng), d(rng), 0};
            // These are neither normalised nor aligned in sign, so the sign flip during
            // accumulation is needed for some elements and not for others.
            in[k]->m_QuaternionValues[i] = {d(rng), d(rng), d(rng), d(rng)};
            in[k]->m_ScaleValues[i] = {d(rng), d(rng), d(rng), 0};
            in[k]->m_FloatValues[i] = d(rng);
            // Input 0 writes everything, input 1 the first 32, input 2 a scatter.
            const uint8_t flag = k == 0 ? 1 : k == 1 ? (i < 32) : (rng() % 3 == 0);
            // One flag is shared by the four kinds, so they meet the same pattern of full, empty
            // and scattered runs.
            masks[k]->m_PositionValues[i] = masks[k]->m_QuaternionValues[i] = masks[k]->m_ScaleValues[i] = masks[k]->m_FloatValues[i] = flag;
        }
    }
    ValueArray* defaults = CreateValueArray(f.constant, f.heap);
    for (int i = 0; i < kCount; ++i)
        defaults->m_QuaternionValues[i] = NormalizeQuaternion({d(rng), d(rng), d(rng), d(rng)});
    // The weights sum to 0.8, so even an element written by all three inputs leaves a share for
    // completion.
    const float weights[3] = {0.25f, 0.35f, 0.2f};
    // Input 1 first so the later full input meets both written and unwritten runs.
    const int order[3] = {1, 0, 2};
    // Run once without defaults and once with them, with new outputs, masks and weights each time
    // so that the passes stay independent.
    for (const ValueArray* def : {static_cast<const ValueArray*>(nullptr), static_cast<const ValueArray*>(defaults)})
    {
        ValueArray* whole = CreateValueArray(f.constant, f.heap);
        ValueArray* single = CreateValueArray(f.constant, f.heap);
        ValueArrayMask* wm = CreateValueArrayMask(f.constant, f.heap);
        ValueArrayMask* sm = CreateValueArrayMask(f.constant, f.heap);
        ValueArrayWeight* ww = CreateValueArrayWeight(f.constant, f.heap);
        ValueArrayWeight* sw = CreateValueArrayWeight(f.constant, f.heap);
        std::vector<float> floats(kCount, 0.0f), floatWeights(kCount, 0.0f);
        for (int k : order)
        {
            // Both routes take the inputs in the same order. Rounding makes a float sum depend on
            // its order, so a different one could break the exact comparison below.
            AccumulateValues(*in[k], *masks[k], *whole, *wm, *ww, weights[k]);
            for (int i = 0; i < kCount; ++i)
            {
                AccumulateTransform({i, i, i}, *in[k], *masks[k], *single, *sm, *sw, weights[k]);
                if (!masks[k]->m_FloatValues[i])
                    continue;
                // AccumulateTransform does not handle floats, so the test keeps their flags
                // itself. The first write resets the sum and the weight, and setting the flag here
                // lets the two masks be compared in full later.
                if (!sm->m_FloatValues[i])
                {
                    floats[size_t(i)] = floatWeights[size_t(i)] = 0.0f;
                    sm->m_FloatValues[i] = 1;
                }
                floatWeights[size_t(i)] += weights[k];
                floats[size_t(i)] += weights[k] * in[k]->m_FloatValues[i];
            }
        }
        // The reference floats get no completion step. That works because the defaults' floats are
        // left at 0, so completion adds nothing to them, and with null defaults there is nothing
        // to add.
        CompleteValues(def, *wm, *ww, *whole);
        for (int i = 0; i < kCount; ++i)
            CompleteTransform({i, i, i}, def, *sm, *sw, *single);
        EXPECT_EQ(Flags(*wm), Flags(*sm));
        for (int i = 0; i < kCount; ++i)
        {
            for (auto [a, b] : {std::pair{whole->m_PositionValues[i], single->m_PositionValues[i]},
                                {whole->m_QuaternionValues[i], single->m_QuaternionValues[i]},
                                {whole->m_ScaleValues[i], single->m_ScaleValues[i]}})
            {
                // Compared exactly, not with Near: the run and group handling must do the same
                // arithmetic as the single-transform form, so a change in rounding or in the order
                // of operations in one of them fails here.
                EXPECT_EQ(a.x, b.x) << i;
                EXPECT_EQ(a.y, b.y) << i;
                EXPECT_EQ(a.z, b.z) << i;
                EXPECT_EQ(a.w, b.w) << i;
            }
            EXPECT_EQ(ww->m_QuaternionValues[i], sw->m_QuaternionValues[i]) << i;
            EXPECT_EQ(ww->m_PositionValues[i], sw->m_PositionValues[i]) << i;
            EXPECT_EQ(whole->m_FloatValues[i], floats[size_t(i)]) << i;
            // The summed weights are read after completion, so completion must leave them
            // unchanged.
            EXPECT_EQ(ww->m_FloatValues[i], floatWeights[size_t(i)]) << i;
        }
        for (ValueArray* v : {whole, single})
            DestroyValueArray(v, f.heap);
        DestroyValueArrayMask(wm, f.heap);
        DestroyValueArrayMask(sm, f.heap);
        DestroyValueArrayWeight(ww, f.heap);
        DestroyValueArrayWeight(sw, f.heap);
    }
    for (int k = 0; k < 3; ++k)
    {
        DestroyValueArray(in[k], f.heap);
        DestroyValueArrayMask(masks[k], f.heap);
    }
    DestroyValueArray(defaults, f.heap);
}
}  // namespace
