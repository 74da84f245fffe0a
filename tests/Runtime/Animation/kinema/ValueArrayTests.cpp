#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/kinema/valuearray.h"

namespace
{
using namespace kinema;

// Owns a constant of n values of each kind and the arrays made from it.
struct Fixture
{
    memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArrayConstant* Make(std::initializer_list<uint32_t> types)
    {
        constant = CreateUniformValueArrayConstant(kLastType, static_cast<uint32_t>(types.size()), heap);
        uint32_t i = 0;
        for (uint32_t t : types)
        {
            constant->m_ValueArray[i].m_Type = t;
            constant->m_ValueArray[i].m_ID = 100 + i;
            ++i;
        }
        return constant;
    }
    ~Fixture() { DestroyValueArrayConstant(constant, heap); }
};

bool Near(const float4& a, const float4& b, float eps = 1e-6f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps && std::fabs(a.w - b.w) < eps;
}

TEST(ValueArray, CreatedInOneBlockWithDefaults)
{
    Fixture f;
    f.Make({kQuaternionType, kFloatType, kBoolType, kTriggerType, 2, kScaleType, kPositionType, kIntType, 5, kFloatType});
    ValueArray* v = CreateValueArray(f.constant, f.heap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    EXPECT_EQ(v->m_PositionCount, 1u);
    EXPECT_EQ(v->m_QuaternionCount, 1u);
    EXPECT_EQ(v->m_ScaleCount, 1u);
    EXPECT_EQ(v->m_FloatCount, 2u);
    EXPECT_EQ(v->m_IntCount, 1u);
    EXPECT_EQ(v->m_BoolCount, 2u);
    EXPECT_TRUE(Near(v->m_QuaternionValues[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Near(v->m_ScaleValues[0], {1, 1, 1, 0}));
    EXPECT_TRUE(Near(v->m_PositionValues[0], {0, 0, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->m_ScaleValues.Get()) % 16, 0u);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(v->m_BoolValues.Get()) + 2;
    EXPECT_LE(end - reinterpret_cast<const uint8_t*>(v), 256);  // one block
    EXPECT_EQ(FindValueIndex(f.constant, 103), 3);
    EXPECT_EQ(FindValueIndex(f.constant, 7), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 103), -1);
    DestroyValueArray(v, f.heap);
    DestroyValueArray(nullptr, f.heap);

    ValueArray* empty = CreateValueArray(nullptr, f.heap);
    EXPECT_EQ(empty->m_FloatCount, 0u);
    EXPECT_TRUE(empty->m_FloatValues.IsNull());
    DestroyValueArray(empty, f.heap);
}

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
    CopyValues(*b, *a);
    EXPECT_EQ(a->m_FloatValues[0], 5.0f);
    EXPECT_EQ(a->m_FloatValues[1], 2.0f);
    DestroyValueArray(a, large.heap);
    DestroyValueArray(b, small.heap);
}

struct Mix
{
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

TEST(ValueArray, AccumulateAndComplete)
{
    Mix m;
    m.in[0]->m_FloatValues[0] = 10;
    m.in[1]->m_FloatValues[0] = 20;
    const float4 q = NormalizeQuaternion({0.1f, 0.7f, -0.2f, 0.6f});
    m.in[0]->m_QuaternionValues[0] = q;
    m.in[1]->m_QuaternionValues[0] = {-q.x, -q.y, -q.z, -q.w};
    m.in[0]->m_IntValues[0] = 4;
    m.in[1]->m_IntValues[0] = 6;
    m.out->m_FloatValues[0] = 1234;  // stale: reset at the first write
    AccumulateValues(*m.in[0], *m.inMask, *m.out, *m.outMask, *m.weights, 0.3f);
    AccumulateValues(*m.in[1], *m.inMask, *m.out, *m.outMask, *m.weights, 0.3f);
    EXPECT_FLOAT_EQ(m.out->m_FloatValues[0], 9.0f);
    EXPECT_FLOAT_EQ(m.weights->m_FloatValues[0], 0.6f);
    // q and -q are one orientation: the second is flipped, giving 2wq.
    EXPECT_TRUE(Near(m.out->m_QuaternionValues[0], {0.6f * q.x, 0.6f * q.y, 0.6f * q.z, 0.6f * q.w}));
    EXPECT_EQ(m.out->m_IntValues[0], 4);  // a tie keeps the first
    m.defaults->m_FloatValues[0] = 5;
    CompleteValues(m.defaults, *m.outMask, *m.weights, *m.out);
    EXPECT_NEAR(m.out->m_FloatValues[0], 9.0f + 0.4f * 5.0f, 1e-5f);
    const float4 r = m.out->m_QuaternionValues[0];
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-6f);

    Mix heavier;
    heavier.in[0]->m_IntValues[0] = 4;
    heavier.in[1]->m_IntValues[0] = 6;
    AccumulateValues(*heavier.in[0], *heavier.inMask, *heavier.out, *heavier.outMask, *heavier.weights, 0.4f);
    AccumulateValues(*heavier.in[1], *heavier.inMask, *heavier.out, *heavier.outMask, *heavier.weights, 0.6f);
    EXPECT_EQ(heavier.out->m_IntValues[0], 6);
    // Values the input did not write are left alone.
    heavier.inMask->m_FloatValues[0] = 0;
    heavier.out->m_FloatValues[0] = 3;
    AccumulateValues(*heavier.in[0], *heavier.inMask, *heavier.out, *heavier.outMask, *heavier.weights, 1.0f);
    EXPECT_EQ(heavier.out->m_FloatValues[0], 3.0f);
}

TEST(ValueArray, BlendLayers)
{
    Mix m;
    ValueArray& base = *m.defaults;
    ValueArray& src = *m.in[0];
    base.m_FloatValues[0] = 2;
    src.m_FloatValues[0] = 6;
    src.m_QuaternionValues[0] = {0, 0, 2, 0};  // not unit length
    src.m_IntValues[0] = 9;
    base.m_IntValues[0] = 1;
    // Without a written destination value the base pose is the start.
    BlendValues(base, src, *m.inMask, false, *m.out, *m.outMask, 0.25f);
    EXPECT_FLOAT_EQ(m.out->m_FloatValues[0], 3.0f);
    EXPECT_EQ(m.outMask->m_FloatValues[0], 1);
    EXPECT_EQ(m.out->m_IntValues[0], 1);
    EXPECT_EQ(m.outMask->m_IntValues[0], 0);
    // Weight exactly 1 copies, without normalising.
    BlendValues(base, src, *m.inMask, false, *m.out, *m.outMask, 1.0f);
    EXPECT_TRUE(Near(m.out->m_QuaternionValues[0], {0, 0, 2, 0}));
    EXPECT_EQ(m.out->m_FloatValues[0], 6.0f);
    EXPECT_EQ(m.out->m_IntValues[0], 9);
    // Ints: 0.5 keeps the previous value and clears the flag, 0.51 copies.
    m.out->m_IntValues[0] = 3;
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
    EXPECT_FLOAT_EQ(m.out->m_FloatValues[0], 4.0f);
    m.out->m_QuaternionValues[0] = {0, 0, 0, 1};
    src.m_QuaternionValues[0] = {0, 0, 0.7071068f, 0.7071068f};
    BlendValues(base, src, *m.inMask, true, *m.out, *m.outMask, 1.0f);
    EXPECT_TRUE(Near(m.out->m_QuaternionValues[0], {0, 0, 0.7071068f, 0.7071068f}, 1e-5f));
}

TEST(ValueArray, DifferencesAgainstAReference)
{
    Mix m;
    ValueArray& pose = *m.out;
    const float4 q = NormalizeQuaternion({0.3f, -0.5f, 0.1f, 0.8f});
    pose.m_QuaternionValues[0] = q;
    pose.m_FloatValues[0] = 7;
    pose.m_PositionValues[0] = {1, 2, 3, 0};
    ValueArray& ref = *m.in[0];
    CopyValues(pose, ref);
    SubtractReference(ref, *m.inMask, pose);
    EXPECT_TRUE(Near(pose.m_QuaternionValues[0], {0, 0, 0, 1}, 1e-6f));
    EXPECT_EQ(pose.m_FloatValues[0], 0.0f);
    EXPECT_TRUE(Near(pose.m_PositionValues[0], {0, 0, 0, 0}));

    // Adding the difference of a turned pose at full weight turns the target.
    ValueArray& a = *m.in[1];
    CopyValues(ref, a);
    const float4 turn = {0, 0.7071068f, 0, 0.7071068f};
    a.m_QuaternionValues[0] = NormalizeQuaternion({q.w * turn.x + q.x * turn.w + q.y * turn.z - q.z * turn.y,
                                                   q.w * turn.y + q.y * turn.w + q.z * turn.x - q.x * turn.z,
                                                   q.w * turn.z + q.z * turn.w + q.x * turn.y - q.y * turn.x,
                                                   q.w * turn.w - q.x * turn.x - q.y * turn.y - q.z * turn.z});
    a.m_FloatValues[0] = 9;
    ValueArray& target = *m.defaults;
    target.m_FloatValues[0] = 1;
    AddDifference(a, ref, *m.inMask, target, 1.0f);
    EXPECT_FLOAT_EQ(target.m_FloatValues[0], 3.0f);
    EXPECT_TRUE(Near(target.m_QuaternionValues[0], turn, 1e-5f));
}

TEST(ValueArray, NormalizeUsesRefinedEstimate)
{
    const float4 q = NormalizeQuaternion({3, 0, 4, 0});
    EXPECT_NEAR(q.x, 0.6f, 1e-6f);
    EXPECT_NEAR(q.z, 0.8f, 1e-6f);
}
}  // namespace
