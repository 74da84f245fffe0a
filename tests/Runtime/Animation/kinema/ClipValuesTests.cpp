/*
 * Checks how sampled clip curves become typed values, transforms, root-motion frames and skeleton
 * poses, and how poses go back into values. A fixture lays out eleven values, some bound to curves
 * and some not, and gives curves, defaults, old values and masks distinct fill numbers, so each
 * expectation shows where a result came from. The tests call the readers on that shared state and
 * compare either exactly or within a small tolerance. A second setup builds a small avatar with
 * its own allocator and checks that moving the root leaves the animated bone where it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/clipvalues.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace
{
using namespace kinema;

// Compares component by component, so q and -q count as different although they turn alike. The
// tests also use it for positions and scales held in a float4. An eps of 0 demands exact equality.
void ExpectNearQClipValues(const float4& a, const float4& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

// Builds the unit quaternion for a turn about one axis (0 = x, 1 = y, otherwise z). The expected
// rotations are composed from these single turns, so they do not depend on the Euler code under
// test.
float4 AxisTurnClipValues(int axis, float degrees)
{
    // Half the angle in radians, since a quaternion stores the sine and cosine of the half angle:
    // 90 degrees gives h = 0.785 and, about x, (0.707, 0, 0, 0.707).
    const float h = degrees * 3.14159265358979f / 360.0f;
    float4 q(0, 0, 0, std::cos(h));
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
    return q;
}

// The axes turned first, second and last by each rotation order.
constexpr int kOrderAxesClipValues[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

TEST(ClipValues, EulerAnglesComposeInEveryOrder)
{
    const float h = 0.70710678f;
    for (int order = 0; order < 6; ++order)
        ExpectNearQClipValues(QuaternionFromEulerDegrees(0, 0, 0, order), float4(0, 0, 0, 1), 1e-6f);
    ExpectNearQClipValues(QuaternionFromEulerDegrees(90, 0, 0, 0), float4(h, 0, 0, h), 1e-5f);

    // The angles run past a full turn on purpose. Wrapping -400 to -40 would change the half angle
    // from -200 to -20 degrees and flip the quaternion's sign, which the component-wise check
    // would report; 725 is two full turns plus 5, so there the sign stays.
    const float angles[][3] = {{30, -45, 60}, {170, 80, -120}, {-400, 15, 725}, {0, 90, 0}};
    for (const auto& a : angles)
        for (int order = 0; order < 6; ++order)
        {
            SCOPED_TRACE(::testing::Message() << "order " << order << " angles " << a[0] << " " << a[1] << " " << a[2]);
            const int* axes = kOrderAxesClipValues[order];
            // Angles are looked up by axis, not by turn position. Order 2 has the axes {1, 2, 0},
            // so for {30, -45, 60} it turns -45 about y, then 60 about z, then 30 about x.
            const float4 first = AxisTurnClipValues(axes[0], a[axes[0]]);
            const float4 middle = AxisTurnClipValues(axes[1], a[axes[1]]);
            const float4 last = AxisTurnClipValues(axes[2], a[axes[2]]);
            // The right-hand factor of a product acts first, so the first turn stands innermost.
            const float4 expected = math::quatMul(last, math::quatMul(middle, first));
            ExpectNearQClipValues(QuaternionFromEulerDegrees(a[0], a[1], a[2], order), expected, 2e-5f);
        }
}

TEST(ClipValues, QuaternionCurvesNormaliseOrGiveIdentity)
{
    const float zero[4] = {0, 0, 0, 0};
    // The squared length, 1e-32, is still above zero in a float. A check for exactly zero length
    // would therefore let this input through and scale it up to (1, 0, 0, 0) instead of giving the
    // identity.
    const float tiny[4] = {1e-16f, 0, 0, 0};
    // Length 5, so normalising gives 3/5 = 0.6 and 4/5 = 0.8.
    const float long_[4] = {0, 3, 0, 4};
    ExpectNearQClipValues(QuaternionFromCurves(zero), float4(0, 0, 0, 1), 0.0f);
    ExpectNearQClipValues(QuaternionFromCurves(tiny), float4(0, 0, 0, 1), 0.0f);
    ExpectNearQClipValues(QuaternionFromCurves(long_), float4(0, 0.6f, 0, 0.8f), 1e-6f);
}

// Values: positions p0 (bound) p1 (unbound); rotations r0 (quaternion
// curves), r1 (Euler curves, order 0), r2 (unbound); scale s0 (bound);
// floats f0 (bound) f1 (unbound); ints i0 (plain), i1 (object reference),
// i2 (unbound).
class ClipValuesTest : public ::testing::Test
{
protected:
    // Must stay above the highest curve the bindings use, which is 15.
    static constexpr uint32_t kCurves = 20;
    memory::ChainedAllocator alloc{1 << 15, kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    ClipOutput* output = nullptr;
    // Each binding array has one entry per value of its type: the first curve of that value, or -1
    // when no curve drives it. Position 0 takes curves 0 to 2.
    const int16_t position[2] = {0, -1};
    const int16_t rotation[3] = {3, -1, -1};
    // Parallel to the quaternion bindings above. Rotation 1 has -1 there and 7 here, so it reads
    // angles from curves 7 to 9; rotation 2 has -1 in both and is unbound.
    const int16_t euler[3] = {-1, 7, -1};
    const int16_t order[3] = {0, 0, 0};
    const int16_t scale[1] = {10};
    const int16_t floats[2] = {13, -1};
    const int16_t ints[3] = {14, 15, -1};
    // Marks i1, whose curve holds an entry number for the object table rather than the integer
    // itself.
    const int16_t objectRef[3] = {0, 1, 0};
    // Entries of 8 bytes: an id, then 4 bytes the reader must skip.
    int32_t objectTable[8] = {100, -1, 200, -1, 300, -1, 400, -1};
    // Assigned from the index arrays above, which are members too and so live as long as the
    // bindings do.
    ClipValueBindings bindings;

    void SetUp() override
    {
        const uint32_t types[] = {kPositionType, kPositionType, kQuaternionType, kQuaternionType, kQuaternionType, kScaleType,
                                  kFloatType, kFloatType, kIntType, kIntType, kIntType};
        // The layout starts with one type for all eleven entries, and the loop then sets the real
        // types. This has to be finished before the value arrays and the mask are created, as they
        // are built from the layout.
        constant = CreateUniformValueArrayConstant(kFloatType, 11, alloc);
        for (uint32_t i = 0; i < 11; ++i)
            constant->m_ValueArray[i].m_Type = types[i];
        // Three fills tell the sources apart: 50 is a default, -7 a value that was not written,
        // and 9 a mask entry that was not written, as the readers write 0 or 1 there.
        defaults = MakeValues(50);
        values = MakeValues(-7);
        mask = CreateValueArrayMask(constant, alloc);
        FillMask(*mask, 9);
        output = CreateClipOutput(kCurves, alloc);
        // Each curve holds its own number, so a value read back names its curve; the lines below
        // replace curves 3 to 9 and 15.
        for (uint32_t i = 0; i < kCurves; ++i)
            output->m_Values[i] = float(i);
        // Rotation curves 3..6 hold a quaternion of length 2, Euler curves
        // 7..9 the angles (90, 0, 0).
        const float q[4] = {0, 0, 1.2f, 1.6f};
        std::memcpy(output->m_Values + 3, q, sizeof(q));
        output->m_Values[7] = 90;
        output->m_Values[8] = 0;
        output->m_Values[9] = 0;
        // An entry number of 2 with a stride of 8 bytes means byte 16, which is objectTable[4], or
        // 300.
        output->m_Values[15] = 2.0f;  // the third object-table entry
        bindings.m_PositionIndex = position;
        bindings.m_RotationIndex = rotation;
        bindings.m_EulerIndex = euler;
        bindings.m_RotationOrder = order;
        bindings.m_ScaleIndex = scale;
        bindings.m_FloatIndex = floats;
        bindings.m_IntIndex = ints;
        bindings.m_IntIsObjectReference = objectRef;
        bindings.m_ObjectTable = objectTable;
    }
    void TearDown() override
    {
        // Everything built from the layout is freed before the layout itself.
        DestroyValueArray(defaults, alloc);
        DestroyValueArray(values, alloc);
        DestroyValueArrayMask(mask, alloc);
        DestroyClipOutput(output, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
    // Creates a value array of the fixture's layout with one recognisable number throughout. The
    // caller frees it with the same allocator.
    ValueArray* MakeValues(float fill)
    {
        ValueArray* v = CreateValueArray(constant, alloc);
        for (uint32_t i = 0; i < v->m_PositionCount; ++i)
            v->m_PositionValues[i] = float4(fill, fill, fill, 0);
        // Not a unit quaternion: a rotation still reading (-7, 0, 0, 0) was left alone, and (50,
        // 0, 0, 0) was copied from the defaults without normalising.
        for (uint32_t i = 0; i < v->m_QuaternionCount; ++i)
            v->m_QuaternionValues[i] = float4(fill, 0, 0, 0);
        for (uint32_t i = 0; i < v->m_ScaleCount; ++i)
            v->m_ScaleValues[i] = float4(fill, fill, fill, 0);
        for (uint32_t i = 0; i < v->m_FloatCount; ++i)
            v->m_FloatValues[i] = fill;
        for (uint32_t i = 0; i < v->m_IntCount; ++i)
            v->m_IntValues[i] = int32_t(fill);
        return v;
    }
    // Deltas (start = curve, stop = curve + 100) for every curve.
    void FillDeltas(ClipMuscleConstant& c, bool reference)
    {
        AllocateBlobArray(c.m_ValueArrayCount, c.m_ValueArrayDelta, kCurves, alloc);
        // Reads the current curve values, so it depends on SetUp having filled them. Curves 3 to 6
        // start at (0, 0, 1.2, 1.6) and stop at (100, 100, 101.2, 101.6).
        for (uint32_t i = 0; i < kCurves; ++i)
            c.m_ValueArrayDelta[i] = ValueDelta{output->m_Values[i], output->m_Values[i] + 100};
        if (reference)
        {
            // Reference values are the negated curve number, so they cannot be mistaken for start
            // values except at curve 0. Without this array the readers are expected to return the
            // start value as the reference.
            AllocateBlobArray(c.m_ValueArrayReferencePoseCount, c.m_ValueArrayReferencePose, kCurves, alloc);
            for (uint32_t i = 0; i < kCurves; ++i)
                c.m_ValueArrayReferencePose[i] = -float(i);
        }
    }
};

// With no read mask every value is written: bound ones from their curves with mask 1, unbound ones
// from the defaults with the mask value the caller chose.
TEST_F(ClipValuesTest, ValuesFromClipFillBoundAndDefaultValues)
{
    const float h = 0.70710678f;
    for (bool defaultMask : {false, true})
    {
        SCOPED_TRACE(defaultMask ? "default mask set" : "default mask clear");
        ValuesFromClip(*defaults, *output, bindings, 8, *values, *mask, defaultMask, nullptr);
        // The mask expected for unbound values. Bound values get 1 in both rounds.
        const uint8_t d = defaultMask ? 1 : 0;
        ExpectNearQClipValues(values->m_PositionValues[0], float4(0, 1, 2, 0), 0.0f);
        ExpectNearQClipValues(values->m_PositionValues[1], float4(50, 50, 50, 0), 0.0f);
        ExpectNearQClipValues(values->m_QuaternionValues[0], float4(0, 0, 0.6f, 0.8f), 1e-6f);
        ExpectNearQClipValues(values->m_QuaternionValues[1], float4(h, 0, 0, h), 1e-5f);
        ExpectNearQClipValues(values->m_QuaternionValues[2], float4(50, 0, 0, 0), 0.0f);
        ExpectNearQClipValues(values->m_ScaleValues[0], float4(10, 11, 12, 0), 0.0f);
        EXPECT_EQ(values->m_FloatValues[0], 13.0f);
        EXPECT_EQ(values->m_FloatValues[1], 50.0f);
        EXPECT_EQ(values->m_IntValues[0], 14);
        EXPECT_EQ(values->m_IntValues[1], 300) << "curve value 2 reads the entry at 2 x stride bytes";
        EXPECT_EQ(values->m_IntValues[2], 50);
        // Collected in layout order, so the bound entries 0, 2, 3, 5, 6, 8 and 9 must read 1 and
        // the other four d.
        const std::vector<uint8_t> got = {mask->m_PositionValues[0], mask->m_PositionValues[1], mask->m_QuaternionValues[0],
                                          mask->m_QuaternionValues[1], mask->m_QuaternionValues[2], mask->m_ScaleValues[0],
                                          mask->m_FloatValues[0], mask->m_FloatValues[1], mask->m_IntValues[0],
                                          mask->m_IntValues[1], mask->m_IntValues[2]};
        EXPECT_EQ(got, (std::vector<uint8_t>{1, d, 1, 1, d, 1, 1, d, 1, 1, d}));
    }
}

// A read mask limits the reader to the selected entries, and both the value and the mask of every
// other entry stay as they were.
TEST_F(ClipValuesTest, ReadMaskKeepsUnselectedValues)
{
    ValueArrayMask* read = CreateValueArrayMask(constant, alloc);
    ClearMask(*read);
    // Selects an unbound position as well, to show that selection and binding are separate: it is
    // selected, so it is written, and it has no curve, so it receives the default 50.
    read->m_PositionValues[1] = 1;
    read->m_QuaternionValues[0] = 1;
    read->m_IntValues[0] = 1;
    ValuesFromClip(*defaults, *output, bindings, 8, *values, *mask, false, read);
    ExpectNearQClipValues(values->m_PositionValues[0], float4(-7, -7, -7, 0), 0.0f);
    ExpectNearQClipValues(values->m_PositionValues[1], float4(50, 50, 50, 0), 0.0f);
    ExpectNearQClipValues(values->m_QuaternionValues[0], float4(0, 0, 0.6f, 0.8f), 1e-6f);
    ExpectNearQClipValues(values->m_QuaternionValues[1], float4(-7, 0, 0, 0), 0.0f);
    EXPECT_EQ(values->m_FloatValues[0], -7.0f);
    EXPECT_EQ(values->m_IntValues[0], 14);
    EXPECT_EQ(values->m_IntValues[1], -7);
    EXPECT_EQ(mask->m_PositionValues[0], 9) << "unread mask entries are untouched";
    // Written, though from the defaults: false was passed as the default mask, so the 9 becomes 0.
    EXPECT_EQ(mask->m_PositionValues[1], 0);

    // The float-only reader takes its values from any source.
    const float source[] = {4.5f};
    const int16_t index[] = {0, -1};
    // Only the unbound float is selected at first. It takes the default 50, while float 0 keeps -7
    // although the source has a value for it.
    read->m_FloatValues[1] = 1;
    FloatValuesFromSource(*defaults, source, index, *values, *mask, true, read);
    EXPECT_EQ(values->m_FloatValues[0], -7.0f);
    EXPECT_EQ(values->m_FloatValues[1], 50.0f);
    // Now that float 0 is selected too, index[0] = 0 leads to source[0] = 4.5.
    read->m_FloatValues[0] = 1;
    FloatValuesFromSource(*defaults, source, index, *values, *mask, true, read);
    EXPECT_EQ(values->m_FloatValues[0], 4.5f);
    DestroyValueArrayMask(read, alloc);
}

// Splits stored curve deltas into start, stop and reference arrays. Unlike the clip reader, this
// one leaves an unbound value untouched instead of giving it a default.
TEST_F(ClipValuesTest, DeltasCopyStartStopAndReference)
{
    const float h = 0.70710678f;
    ValueArrayMask* read = CreateValueArrayMask(constant, alloc);
    FillMask(*read, 1);
    // Deselects the bound float, so that the float-only reader further down has something left to
    // fill.
    read->m_FloatValues[0] = 0;
    for (bool withReference : {false, true})
    {
        SCOPED_TRACE(withReference ? "reference pose" : "no reference pose");
        ClipMuscleConstant c;
        FillDeltas(c, withReference);
        ValueArray* start = MakeValues(-7);
        ValueArray* stop = MakeValues(-7);
        ValueArray* reference = MakeValues(-7);
        DeltasFromClip(c, bindings, *read, *start, *stop, *reference);
        ExpectNearQClipValues(start->m_PositionValues[0], float4(0, 1, 2, 0), 0.0f);
        ExpectNearQClipValues(stop->m_PositionValues[0], float4(100, 101, 102, 0), 0.0f);
        // The fallback at work: without a reference pose the reference equals the start (0, 1, 2),
        // otherwise the negated curve numbers.
        ExpectNearQClipValues(reference->m_PositionValues[0], withReference ? float4(0, -1, -2, 0) : float4(0, 1, 2, 0), 0.0f);
        ExpectNearQClipValues(start->m_PositionValues[1], float4(-7, -7, -7, 0), 0.0f);  // unbound values are left as they were
        ExpectNearQClipValues(start->m_QuaternionValues[0], float4(0, 0, 1.2f, 1.6f), 0.0f);  // stored rotations are not normalised
        ExpectNearQClipValues(stop->m_QuaternionValues[0], float4(100, 100, 101.2f, 101.6f), 0.0f);
        ExpectNearQClipValues(start->m_QuaternionValues[1], float4(h, 0, 0, h), 1e-5f);
        // The 100 is added to each angle curve before conversion, so (90, 0, 0) becomes (190, 100,
        // 100). The comparison is exact because both sides run the same conversion on the same
        // angles.
        ExpectNearQClipValues(stop->m_QuaternionValues[1], QuaternionFromEulerDegrees(190, 100, 100, 0), 0.0f);
        ExpectNearQClipValues(start->m_QuaternionValues[2], float4(-7, 0, 0, 0), 0.0f);
        ExpectNearQClipValues(stop->m_ScaleValues[0], float4(110, 111, 112, 0), 0.0f);
        EXPECT_EQ(start->m_FloatValues[0], -7.0f) << "not read";
        EXPECT_EQ(stop->m_IntValues[0], 114);
        EXPECT_EQ(reference->m_IntValues[0], withReference ? -14 : 14);

        // The float-only reader takes just the float bindings. Float 0 is selected now and gets
        // 13, 113 and its reference; float 1 is unbound and keeps -7.
        read->m_FloatValues[0] = 1;
        FloatDeltasFromClip(c, floats, *read, *start, *stop, *reference);
        EXPECT_EQ(start->m_FloatValues[0], 13.0f);
        EXPECT_EQ(stop->m_FloatValues[0], 113.0f);
        EXPECT_EQ(reference->m_FloatValues[0], withReference ? -13.0f : 13.0f);
        EXPECT_EQ(start->m_FloatValues[1], -7.0f);
        // Cleared again so the second round also starts with float 0 deselected.
        read->m_FloatValues[0] = 0;
        for (ValueArray* v : {start, stop, reference})
            DestroyValueArray(v, alloc);
    }
    DestroyValueArrayMask(read, alloc);
}

// Reads the position, rotation and scale of a single transform. A TransformIndex lists the three
// value numbers in that order, with -1 for a part the transform does not have.
TEST_F(ClipValuesTest, OneTransformAndItsFrames)
{
    // The first position, the Euler rotation and no scale.
    TransformFromClip(TransformIndex{0, 1, -1}, *defaults, *output, bindings, *values, *mask, false);
    ExpectNearQClipValues(values->m_PositionValues[0], float4(0, 1, 2, 0), 0.0f);
    ExpectNearQClipValues(values->m_QuaternionValues[1], QuaternionFromEulerDegrees(90, 0, 0, 0), 0.0f);
    ExpectNearQClipValues(values->m_QuaternionValues[0], float4(-7, 0, 0, 0), 0.0f);  // other rotations untouched
    ExpectNearQClipValues(values->m_ScaleValues[0], float4(-7, -7, -7, 0), 0.0f);
    // Position 1 and rotation 2 exist but have no curves, so the position comes from the defaults
    // and its mask takes the true passed here.
    TransformFromClip(TransformIndex{1, 2, 0}, *defaults, *output, bindings, *values, *mask, true);
    ExpectNearQClipValues(values->m_PositionValues[1], float4(50, 50, 50, 0), 0.0f);
    EXPECT_EQ(mask->m_PositionValues[1], 1);
    ExpectNearQClipValues(values->m_ScaleValues[0], float4(10, 11, 12, 0), 0.0f);

    ClipMuscleConstant c;
    FillDeltas(c, false);
    ValueArrayMask* read = CreateValueArrayMask(constant, alloc);
    FillMask(*read, 1);
    xform start, stop, reference;
    // Put there to prove the reader overwrites it: a transform has no earlier value to keep, so an
    // unbound position becomes zero.
    start.t = float3(9, 9, 9);
    // An unbound position, the quaternion rotation, the bound scale.
    TransformDeltasFromClip(TransformIndex{1, 0, 0}, c, bindings, *read, start, stop, reference);
    EXPECT_TRUE(start.t == float3(0, 0, 0) && stop.t == float3(0, 0, 0) && reference.t == float3(0, 0, 0));
    ExpectNearQClipValues(start.q, float4(0, 0, 1.2f, 1.6f), 0.0f);
    // Scale curves 10 to 12 plus 100.
    EXPECT_TRUE(stop.s == float3(110, 111, 112));
    // No position or scale at all, and a rotation without curves: the rotation falls back to the
    // identity and the scale to 1.
    TransformDeltasFromClip(TransformIndex{-1, 2, -1}, c, bindings, *read, start, stop, reference);
    EXPECT_TRUE(start.q == float4(0, 0, 0, 1) && stop.q == float4(0, 0, 0, 1) && reference.q == float4(0, 0, 0, 1));
    EXPECT_TRUE(start.s == float3(1, 1, 1) && stop.s == float3(1, 1, 1));
    DestroyValueArrayMask(read, alloc);
}

// Gathers four frames of the root transform: current and previous from two clip outputs, start and
// stop from the stored deltas.
TEST_F(ClipValuesTest, RootMotionFramesFromClip)
{
    ClipMuscleConstant c;
    FillDeltas(c, false);
    ClipOutput* previous = CreateClipOutput(kCurves, alloc);
    for (uint32_t i = 0; i < kCurves; ++i)
        previous->m_Values[i] = 0.0f;
    // A half turn about x has a half angle of 90 degrees, hence the quaternion (1, 0, 0, 0)
    // expected below, up to rounding of the cosine.
    previous->m_Values[7] = 180.0f;

    const ClipRootMotionFrames euler = RootMotionFramesFromClip(0, 1, c, *output, *previous, bindings);
    EXPECT_TRUE(euler.hasPosition && euler.hasRotation);
    EXPECT_TRUE(euler.current.t == float3(0, 1, 2));
    EXPECT_TRUE(euler.previous.t == float3(0, 0, 0));
    EXPECT_TRUE(euler.stop.t == float3(100, 101, 102));
    ExpectNearQClipValues(euler.current.q, QuaternionFromEulerDegrees(90, 0, 0, 0), 0.0f);
    ExpectNearQClipValues(euler.previous.q, float4(1, 0, 0, 0), 1e-5f);
    ExpectNearQClipValues(euler.start.q, QuaternionFromEulerDegrees(90, 0, 0, 0), 0.0f);
    // Root motion binds no scale, so each frame must carry 1.
    for (const xform* x : {&euler.current, &euler.previous, &euler.stop, &euler.start})
        EXPECT_TRUE(x->s == float3(1, 1, 1));

    const ClipRootMotionFrames quat = RootMotionFramesFromClip(0, 0, c, *output, *previous, bindings);
    ExpectNearQClipValues(quat.current.q, float4(0, 0, 0.6f, 0.8f), 1e-6f);
    ExpectNearQClipValues(quat.previous.q, float4(0, 0, 0, 1), 0.0f);  // zero curves give the identity
    ExpectNearQClipValues(quat.stop.q, float4(100, 100, 101.2f, 101.6f), 0.0f);  // delta rotations are not normalised

    // Both value numbers are valid but lead to no curves. The flags are false and the frames hold
    // a zero position and the identity rotation, the same flags as for the -1 case below.
    const ClipRootMotionFrames none = RootMotionFramesFromClip(1, 2, c, *output, *previous, bindings);
    EXPECT_FALSE(none.hasPosition || none.hasRotation);
    EXPECT_TRUE(none.current.t == float3(0, 0, 0) && none.stop.q == float4(0, 0, 0, 1));
    const ClipRootMotionFrames unbound = RootMotionFramesFromClip(-1, -1, c, *output, *previous, bindings);
    EXPECT_FALSE(unbound.hasPosition || unbound.hasRotation);
    DestroyClipOutput(previous, alloc);
}

// Moves values into a skeleton pose and back, first for whole poses and then along a parent chain.
// The steps build on each other's results, so their order matters.
TEST_F(ClipValuesTest, SkeletonPosesAndValuesRoundTrip)
{
    // Root -> a -> b -> c; b is a human node; c binds only its scale.
    skeleton::Skeleton* s = skeleton::CreateSkeleton(4, 0, alloc);
    for (int i = 0; i < 4; ++i)
        s->m_Node[i].m_ParentId = i - 1;
    skeleton::SkeletonPose* defaultPose = skeleton::CreateSkeletonPose(s, alloc);
    // Each node's default x is its own number, so a translation taken from the default pose shows
    // which node it belongs to.
    for (uint32_t i = 0; i < 4; ++i)
        defaultPose->m_X[i].t = float3(float(i), 0, 0);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(s, alloc);
    // Per node the position, rotation and scale value numbers. The root binds nothing and must
    // come out as its default.
    const TransformIndex nodeValues[4] = {{-1, -1, -1}, {0, 0, -1}, {1, 1, -1}, {-1, -1, 0}};
    ValuesFromClip(*defaults, *output, bindings, 8, *values, *mask, false, nullptr);

    // An entry other than -1 marks a node that the human pose drives; here that is node 2.
    const int32_t marks[4] = {-1, -1, 5, -1};
    // A number found nowhere else: if it survives the call, the node was skipped.
    pose->m_X[2].t = float3(77, 77, 77);
    SkeletonPoseFromValues(*s, *defaultPose, *values, nodeValues, *pose, marks, 0);
    EXPECT_TRUE(pose->m_X[0].t == float3(0, 0, 0) && pose->m_X[0].q == float4(0, 0, 0, 1));
    EXPECT_TRUE(pose->m_X[1].t == float3(0, 1, 2));
    ExpectNearQClipValues(pose->m_X[1].q, float4(0, 0, 0.6f, 0.8f), 1e-6f);
    EXPECT_TRUE(pose->m_X[2].t == float3(77, 77, 77)) << "human nodes are left to the human pose";
    // Node 3 mixes both sources: its translation from the default pose, its scale from curves 10
    // to 12.
    EXPECT_TRUE(pose->m_X[3].t == float3(3, 0, 0) && pose->m_X[3].s == float3(10, 11, 12));

    // From node 2 on, without marks.
    pose->m_X[1].t = float3(5, 5, 5);
    // The final argument is the first node to write, so node 1 keeps its 5s. With no marks node 2
    // is written as well and takes the default 50 of its unbound position.
    SkeletonPoseFromValues(*s, *defaultPose, *values, nodeValues, *pose, nullptr, 2);
    EXPECT_TRUE(pose->m_X[1].t == float3(5, 5, 5));
    EXPECT_TRUE(pose->m_X[2].t == float3(50, 50, 50));

    // Back into values: every bound part, the position's fourth component 0.
    pose->m_X[1].t = float3(1, 2, 3);
    pose->m_X[3].s = float3(2, 2, 2);
    ValuesFromSkeletonPose(4, *pose, nodeValues, *values);
    ExpectNearQClipValues(values->m_PositionValues[0], float4(1, 2, 3, 0), 0.0f);
    ExpectNearQClipValues(values->m_ScaleValues[0], float4(2, 2, 2, 0), 0.0f);

    // Chains: node 3's parents first, stopping below node 1.
    skeleton::SkeletonPose* chain = skeleton::CreateSkeletonPose(s, alloc);
    for (uint32_t i = 0; i < 4; ++i)
        chain->m_X[i].t = float3(-1, -1, -1);
    values->m_PositionValues[1] = float4(8, 8, 8, 0);
    // Walks from node 3 to its parents and ends before node 1, so nodes 3 and 2 are written. Node
    // 3 binds no position and takes its default (3, 0, 0).
    SkeletonPoseChainFromValues(*s, *defaultPose, *values, nodeValues, *chain, 3, 1);
    EXPECT_TRUE(chain->m_X[0].t == float3(-1, -1, -1) && chain->m_X[1].t == float3(-1, -1, -1));
    EXPECT_TRUE(chain->m_X[2].t == float3(8, 8, 8));
    EXPECT_TRUE(chain->m_X[3].t == float3(3, 0, 0));
    // A stop of -1 matches no node, so the walk goes on through the root.
    SkeletonPoseChainFromValues(*s, *defaultPose, *values, nodeValues, *chain, 3, -1);
    EXPECT_TRUE(chain->m_X[1].t == float3(1, 2, 3));

    chain->m_X[1].t = float3(4, 4, 4);
    chain->m_X[2].t = float3(6, 6, 6);
    // Node 1 holds 4s in the chain pose, but as the stop node it must leave position 0 at (1, 2,
    // 3). The next call, with stop -1, does write it.
    ValuesFromSkeletonPoseChain(*s, *chain, nodeValues, *values, 2, 1);
    ExpectNearQClipValues(values->m_PositionValues[0], float4(1, 2, 3, 0), 0.0f);  // the stop node is not written
    ExpectNearQClipValues(values->m_PositionValues[1], float4(6, 6, 6, 0), 0.0f);
    ValuesFromSkeletonPoseChain(*s, *chain, nodeValues, *values, 2, -1);
    ExpectNearQClipValues(values->m_PositionValues[0], float4(4, 4, 4, 0), 0.0f);

    for (skeleton::SkeletonPose* p : {defaultPose, pose, chain})
        skeleton::DestroySkeletonPose(p, alloc);
    skeleton::DestroySkeleton(s, alloc);
}
// An avatar of four nodes in a row whose root-motion bone is node 2: a
// root-motion skeleton of the chain to it, or an old avatar's full copy.
struct RootMotionAvatarClipValues
{
    // Owns all that the constructor builds; nothing is freed piece by piece.
    memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    AvatarConstant* c = nullptr;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    std::vector<TransformIndex> bindings;

    // Needs at least two root-motion nodes, because the scale binding of node 1 is cleared below.
    // A bone of -1 means the avatar names none.
    RootMotionAvatarClipValues(uint32_t rootMotionNodes, int32_t bone, bool human)
    {
        c = new (alloc.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
        skeleton::Skeleton* s = skeleton::CreateSkeleton(4, 0, alloc);
        for (int32_t i = 0; i < 4; ++i)
            s->m_Node[i].m_ParentId = i - 1;
        c->m_AvatarSkeleton = s;
        c->m_AvatarSkeletonPose = skeleton::CreateSkeletonPose(s, alloc);
        c->m_DefaultPose = skeleton::CreateSkeletonPose(s, alloc);
        if (human)
            c->m_Human = new (alloc.Allocate(sizeof(Human), 16)) Human();
        c->m_RootMotionBoneIndex = bone;
        skeleton::Skeleton* r = skeleton::CreateSkeleton(rootMotionNodes, 0, alloc);
        skeleton::SkeletonPose* rest = skeleton::CreateSkeletonPose(r, alloc);
        AllocateBlobArray(c->m_RootMotionSkeletonIndexCount, c->m_RootMotionSkeletonIndexArray, rootMotionNodes, alloc);
        for (uint32_t i = 0; i < rootMotionNodes; ++i)
        {
            r->m_Node[i].m_ParentId = int32_t(i) - 1;
            // Root-motion node i stands for avatar node i, as both skeletons are rows starting at
            // the root.
            c->m_RootMotionSkeletonIndexArray[i] = int32_t(i);
            // The rest frames differ from the animated values in translation, rotation and scale,
            // so a node put back to rest can be told from one left animated.
            rest->m_X[i].t = float3(0, 1 + float(i), 0.5f);
            rest->m_X[i].q = AxisTurnClipValues(2, 20.0f * float(i));
            rest->m_X[i].s = float3(1.5f, 1.5f, 1.5f);
        }
        c->m_RootMotionSkeleton = r;
        c->m_RootMotionSkeletonPose = rest;
        // Node k's parts at value k; node 1 binds no scale.
        layout = CreateUniformValueArrayConstant(kPositionType, 3 * rootMotionNodes, alloc);
        bindings.resize(rootMotionNodes);
        // With three nodes, entries 0 to 2 are positions, 3 to 5 rotations and 6 to 8 scales.
        for (uint32_t i = 0; i < rootMotionNodes; ++i)
        {
            layout->m_ValueArray[rootMotionNodes + i].m_Type = kQuaternionType;
            layout->m_ValueArray[2 * rootMotionNodes + i].m_Type = kScaleType;
            bindings[i] = TransformIndex{int32_t(i), int32_t(i), int32_t(i)};
        }
        bindings[1].scale = -1;
        values = CreateValueArray(layout, alloc);
        for (uint32_t i = 0; i < rootMotionNodes; ++i)
        {
            values->m_PositionValues[i] = float4(0.3f * float(i), 2.0f - float(i), 1.0f, 0);
            // Each node turns about another axis by another angle: 35 about x, 45 about y, 55
            // about z. Frames multiplied in the wrong order would then give a different result.
            values->m_QuaternionValues[i] = AxisTurnClipValues(int(i % 3), 35.0f + 10.0f * float(i));
            values->m_ScaleValues[i] = float4(2, 2, 2, 0);
        }
    }
    // Returns a node's local frame as the pose code sees it: stored values where bound, the rest
    // frame elsewhere. Node 1 thus has scale 1.5, although the value array holds 2 for it.
    xform Read(uint32_t node) const
    {
        xform x = c->m_RootMotionSkeletonPose->m_X[node];
        const float4 t = values->m_PositionValues[node];
        x.t = float3(t.x, t.y, t.z);
        x.q = values->m_QuaternionValues[node];
        if (bindings[node].scale != -1)
        {
            const float4 sc = values->m_ScaleValues[node];
            x.s = float3(sc.x, sc.y, sc.z);
        }
        return x;
    }
};

// Compares whole frames. Rotations match when the absolute dot product is near 1, which accepts q
// and -q as the same turn; both must be unit quaternions.
void ExpectNearFrameClipValues(const xform& a, const xform& b, float eps)
{
    ExpectNearQClipValues(float4(a.t.x, a.t.y, a.t.z, 0), float4(b.t.x, b.t.y, b.t.z, 0), eps);
    const float dot = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, eps + 1e-6f);  // a unit quaternion's own dot rounds
    ExpectNearQClipValues(float4(a.s.x, a.s.y, a.s.z, 0), float4(b.s.x, b.s.y, b.s.z, 0), eps);
}

// The root takes a new frame and the nodes between return to rest, while the bone must stay at its
// animated place in global space.
TEST(ClipValues, RootMotionPoseMovesTheRootAndKeepsTheBoneInPlace)
{
    xform rootX = math::identityX();
    rootX.t = float3(1, 0, -2);
    rootX.q = AxisTurnClipValues(1, 60.0f);
    struct Case
    {
        const char* what;
        uint32_t nodes;
        int32_t bone;
        bool human;
        // The node whose global place is kept. The second case has a node 3 beyond it, which must
        // stay unchanged.
        uint32_t last;
        // Whether that node's stored values are rewritten relative to its new parent, or left as
        // they were and placed in the global pose alone.
        bool lastConverted;
    };
    const Case cases[] = {
        {"chain to the bone", 3, 2, false, 2, true},
        {"an old avatar's full copy ends at the bone", 4, 2, false, 2, true},
        {"a humanoid with a bone", 3, 2, true, 2, true},
        {"a humanoid without bone keeps the last node", 3, -1, true, 2, false},
        {"a generic avatar without bone ends at the last node", 3, -1, false, 2, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        RootMotionAvatarClipValues a(k.nodes, k.bone, k.human);
        ASSERT_EQ(FindAvatarConstantFault(*a.c), nullptr);
        const skeleton::SkeletonPose& rest = *a.c->m_RootMotionSkeletonPose;
        // Taken before the call, since the call overwrites the values these frames are read from.
        std::vector<xform> before(k.nodes);
        for (uint32_t i = 0; i < k.nodes; ++i)
            before[i] = a.Read(i);
        // The global frame of node 2 from the old local frames, parent on the left. It serves
        // every case because last is 2 in each.
        const xform animated = math::xformMul(math::xformMul(before[0], before[1]), before[2]);
        skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(a.c->m_RootMotionSkeleton.Get(), a.alloc);
        skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(a.c->m_RootMotionSkeleton.Get(), a.alloc);
        ASSERT_TRUE(RootMotionPoseFromValues(*a.c, a.bindings.data(), *a.values, rootX, *local, *global));

        // The root's stored frame becomes the identity, as its placement now comes from rootX.
        ExpectNearFrameClipValues(a.Read(0), math::identityX(), 0.0f);
        ExpectNearFrameClipValues(global->m_X[0], rootX, 0.0f);
        // The middle node rests at its default frame below the new root.
        ExpectNearFrameClipValues(a.Read(1), rest.m_X[1], 1e-6f);
        ExpectNearFrameClipValues(global->m_X[1], math::xformMul(rootX, rest.m_X[1]), 1e-5f);
        ExpectNearFrameClipValues(global->m_X[k.last], animated, 1e-5f);
        // The converted local frame, put below the resting parent's global frame, must give the
        // animated place again.
        if (k.lastConverted)
            ExpectNearFrameClipValues(math::xformMul(global->m_X[1], a.Read(k.last)), animated, 1e-5f);
        else
            ExpectNearFrameClipValues(a.Read(k.last), before[k.last], 0.0f);
        for (uint32_t i = k.last + 1; i < k.nodes; ++i)
            ExpectNearFrameClipValues(a.Read(i), before[i], 0.0f);
        EXPECT_EQ(a.values->m_ScaleValues[1].x, 2.0f) << "an unbound scale is not written";
    }

    // Without a root-motion skeleton nothing is read or written.
    RootMotionAvatarClipValues a(3, 2, false);
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(a.c->m_RootMotionSkeleton.Get(), a.alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(a.c->m_RootMotionSkeleton.Get(), a.alloc);
    const xform first = a.Read(0);
    // Two nodes for a three-node skeleton: the call must refuse a pose of the wrong size.
    skeleton::SkeletonPose* small = skeleton::CreateSkeletonPose(skeleton::CreateSkeleton(2, 0, a.alloc), a.alloc);
    EXPECT_FALSE(RootMotionPoseFromValues(*a.c, a.bindings.data(), *a.values, rootX, *small, *global));
    a.c->m_RootMotionSkeleton = nullptr;
    EXPECT_FALSE(RootMotionPoseFromValues(*a.c, a.bindings.data(), *a.values, rootX, *local, *global));
    // Checked after both refusals, so neither of them may have written to the values.
    ExpectNearFrameClipValues(a.Read(0), first, 0.0f);
}
}  // namespace
