/*
 * Rotation curves are packed into bit arrays of times, values and slopes, unpacked again and
 * compared, with the stored integers and bytes checked along the way. RotationCurve builds the
 * source for most cases, and TimeItems opens the packed times so that a test can see what was
 * stored and not just what came back. The second group writes curve and binding records to bytes
 * and reads them through a streamed reader and through a reader guided by a type tree. The binding
 * case swaps the global type registry for a local one and has to put the old one back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

namespace
{
// The value is the same unit quaternion for all keys (0.36 + 0.64 = 1), so differences between
// keys lie in time and in slope. In slopes move by 0.5 in x and y per key: (0, 0, 0.5, 0.25), then
// (0.5, -0.5, 0.5, 0.25). Out slopes are all 1, unlike the in slopes, which lets a test tell which
// of the two was stored.
QuaternionCurve RotationCurve(std::initializer_list<float> times)
{
    QuaternionCurve c;
    c.path = "Hips/Spine";
    c.curve.m_PreInfinity = 1;
    c.curve.m_PostInfinity = 0;
    std::vector<KeyframeTpl<Quaternionf>> keys;
    float s = 0.0f;
    for (float t : times)
    {
        KeyframeTpl<Quaternionf> k(t, Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
        k.inSlope = Quaternionf(s, -s, 0.5f, 0.25f);
        k.outSlope = Quaternionf(1.0f, 1.0f, 1.0f, 1.0f);
        s += 0.5f;
        keys.push_back(k);
    }
    c.curve.Assign(keys.data(), keys.size());
    return c;
}

// UnpackInts gets a bare pointer and no length, so the vector has to have m_NumItems elements
// before the call.
std::vector<uint32_t> TimeItems(const CompressedAnimationCurve& c)
{
    std::vector<uint32_t> v(c.m_Times.m_NumItems);
    c.m_Times.UnpackInts(v.data());
    return v;
}

// The first item counts from the smaller of zero and the first key, the later ones from the key
// before. For -0.5, 0 and 1 the base is -0.5, giving 0, 50 and 100, and 100 needs seven bits. The
// base itself is not stored, so unpacking sums from zero and the curve comes back starting at 0
// and ending at 1.5.
TEST(CompressedRotationCurveTest, TimesAreHundredthsFromTheEarlierOfZeroAndTheFirstKey)
{
    QuaternionCurve early = RotationCurve({-0.5f, 0.0f, 1.0f});
    CompressedAnimationCurve packed;
    CompressQuaternionCurve(early, packed);
    EXPECT_EQ(TimeItems(packed), (std::vector<uint32_t>{0, 50, 100}));
    EXPECT_EQ(packed.m_Times.m_BitSize, 7);
    EXPECT_EQ(packed.m_Path, "Hips/Spine");
    EXPECT_EQ(packed.m_PreInfinity, 1);
    QuaternionCurve back;
    ASSERT_TRUE(DecompressQuaternionCurve(packed, back));
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).time, 1.5f);
    EXPECT_EQ(back.path, "Hips/Spine");
    EXPECT_EQ(back.curve.m_PostInfinity, 0);

    // Times become whole hundredths before they are subtracted: 0.333 gives 33 and 1.0 gives 100,
    // so the last item is 67. Truncating the difference 0.667 would give 66 and the last key would
    // drift to 0.99.
    QuaternionCurve thirds = RotationCurve({0.0f, 0.333f, 1.0f});
    CompressQuaternionCurve(thirds, packed);
    EXPECT_EQ(TimeItems(packed), (std::vector<uint32_t>{0, 33, 67}));
    ASSERT_TRUE(DecompressQuaternionCurve(packed, back));
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.33f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).time, 1.0f);
    // Values to the quantisation of the packed quaternion, unit weights.
    EXPECT_NEAR(back.curve.GetKey(1).value.y, 0.6f, 2e-3f);
    EXPECT_NEAR(back.curve.GetKey(1).value.w, 0.8f, 2e-3f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).inWeight.x, 1.0f / 3.0f);
    EXPECT_EQ(back.curve.GetKey(2).weightedMode, 0);
}

// Two keys of four components make 8 stored floats when in slopes are enough, and 16 when out
// slopes follow them. In the short form unpacking copies the in slope to the out slope, so the
// source's out slopes of 1 are lost.
TEST(CompressedRotationCurveTest, SlopesStoreOutSlopesOnlyWhenAnInSlopeIsNotANumber)
{
    QuaternionCurve plain = RotationCurve({0.0f, 0.5f});
    CompressedAnimationCurve packed;
    CompressQuaternionCurve(plain, packed);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);
    QuaternionCurve back;
    ASSERT_TRUE(DecompressQuaternionCurve(packed, back));
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(back.curve.GetKey(i).outSlope[k], back.curve.GetKey(i).inSlope[k]);
    EXPECT_NEAR(back.curve.GetKey(1).inSlope.y, -0.5f, 0.05f);

    QuaternionCurve stepped = RotationCurve({0.0f, 0.5f});
    // One NaN in one component is enough to switch the whole curve to the long form. The out slope
    // of key 0 then returns as 1, although its in slope has x = 0.
    stepped.curve.GetKey(1).inSlope.z = std::numeric_limits<float>::quiet_NaN();
    CompressQuaternionCurve(stepped, packed);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 16u);
    ASSERT_TRUE(DecompressQuaternionCurve(packed, back));
    EXPECT_NEAR(back.curve.GetKey(0).outSlope.x, 1.0f, 1e-5f);

    // All slopes equal: no bits and no bytes, every slope the start.
    QuaternionCurve flat = RotationCurve({0.0f});
    // The helper's first key has in slopes 0, 0, 0.5 and 0.25, so they must be made equal to bring
    // the range to zero. The value then comes from the start alone, which is why it can be
    // compared exactly below.
    flat.curve.GetKey(0).inSlope = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    CompressQuaternionCurve(flat, packed);
    EXPECT_EQ(packed.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Slopes.m_Data.empty());
    ASSERT_TRUE(DecompressQuaternionCurve(packed, back));
    EXPECT_EQ(back.curve.GetKey(0).inSlope.w, 0.5f);
}

// The single key at 0.016 shows truncation: 1.6 hundredths are stored as 1 and read back as 0.01.
// It also shows that a first key after zero keeps its offset, while the row starting at -0.5 is
// shifted to zero. An empty curve stores no items and still unpacks successfully.
TEST(CompressedRotationCurveTest, KeyTimesRoundTripInHundredthsWithoutTheirBase)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> stored;
        std::vector<float> back;
    } cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, {0.0f, 0.5f, 1.25f}},
        {{0.016f}, {1}, {0.01f}},
        {{-0.5f, 0.5f}, {0, 100}, {0.0f, 1.0f}},
        {{}, {}, {}},
    };
    for (const Case& c : cases)
    {
        // The rows have 3, 1, 2 and 0 keys, so the count alone identifies the failing row.
        SCOPED_TRACE(c.times.size());
        QuaternionCurve source;
        std::vector<KeyframeTpl<Quaternionf>> keys;
        for (float t : c.times)
            keys.push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
        source.curve.Assign(keys.data(), keys.size());
        CompressedAnimationCurve packed;
        CompressQuaternionCurve(source, packed);
        EXPECT_EQ(TimeItems(packed), c.stored);
        EXPECT_EQ(packed.m_Values.m_NumItems, uint32_t(c.times.size()));
        // The target starts with a key at 3 seconds, so the empty row proves that unpacking
        // replaces old keys and does not merely add or skip.
        QuaternionCurve back = RotationCurve({3.0f});
        ASSERT_TRUE(DecompressQuaternionCurve(packed, back));
        ASSERT_EQ(back.curve.GetKeyCount(), int(c.back.size()));
        for (size_t i = 0; i < c.back.size(); ++i)
        {
            EXPECT_FLOAT_EQ(back.curve.GetKey(int(i)).time, c.back[i]);
            // Weights do not come from the source: keys return unweighted, with a weight of one
            // third.
            EXPECT_EQ(back.curve.GetKey(int(i)).weightedMode, 0);
            EXPECT_EQ(back.curve.GetKey(int(i)).outWeight.w, 0.33333334f);
        }
    }
}

// The low two bits hold the index of the largest component and the third bit is set when that
// component is negative. So w = -1 gives 3 + 4 = 7, and y = -0.8 gives 1 + 4 = 5. Four equal
// components give index 0, so a tie goes to the first. Keeping the sign lets the quaternion come
// back as it was and not as its negative.
TEST(CompressedRotationCurveTest, QuaternionHeadersNameTheLargestComponentAndItsSign)
{
    struct Case
    {
        float q[4];
        uint8_t header;
    };
    for (const Case& c : {Case{{0, 0, 0, 1}, 3}, Case{{0, 0, 0, -1}, 7}, Case{{0.5f, 0.5f, 0.5f, 0.5f}, 0}, Case{{0, -0.8f, 0.6f, 0}, 5}})
    {
        PackedQuatVector v;
        v.PackQuats(c.q, 1);
        ASSERT_EQ(v.m_Data.size(), 4u);
        EXPECT_EQ(v.m_Data[0] & 7u, c.header);
        float back[4];
        v.UnpackQuats(back);
        // A nine-bit field over -1 to 1 has steps of 2/511, about 0.0039, so a truncated component
        // stays within this tolerance.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(back[k], c.q[k], 4e-3f);
    }
}

TEST(CompressedRotationCurveTest, PackedBitsFillEachByteFromItsLowestBit)
{
    const uint32_t ints[3] = {1, 2, 3};
    PackedIntVector iv;
    iv.PackInts(ints, 3);
    // The largest value, 3, sets the width to two bits for all items.
    EXPECT_EQ(iv.m_BitSize, 2);
    ASSERT_EQ(iv.m_Data.size(), 1u);
    // The first item takes the lowest bits: 1 + (2 << 2) + (3 << 4) = 57, which is 0x39.
    EXPECT_EQ(iv.m_Data[0], 0x39);

    const float floats[3] = {-1.0f, 0.0f, 1.0f};
    PackedFloatVector fv;
    fv.PackFloats(floats, 3, 3 * int(sizeof(float)), 1, 6, false);
    EXPECT_EQ(fv.m_Start, -1.0f);
    EXPECT_EQ(fv.m_Range, 2.0f);
    // Three items of six bits take 18 bits, rounded up to three bytes. The items straddle byte
    // borders: (32 << 6) + (63 << 12) = 0x3F800, stored low byte first as 00, F8, 03.
    ASSERT_EQ(fv.m_Data.size(), 3u);
    // 0, 32 and 63 in six bits each.
    EXPECT_EQ(fv.m_Data[0], 0x00);
    EXPECT_EQ(fv.m_Data[1], 0xF8);
    EXPECT_EQ(fv.m_Data[2], 0x03);
    float back[3];
    fv.UnpackFloats(back, 3, 3 * int(sizeof(float)), 0, 1);
    // Zero lies at 31.5 steps of 63 and is rounded up to 32, so it returns as about 0.016. Floats
    // round here, whereas the quaternion components below truncate.
    EXPECT_NEAR(back[1], -1.0f + 32.0f * 2.0f / 63.0f, 1e-6f);

    // Header 3, then x in 9 bits, y and z in 10, each the truncated (c + 1) / 2.
    const float identity[4] = {0, 0, 0, 1};
    PackedQuatVector qv;
    qv.PackQuats(identity, 1);
    uint32_t word = 0;
    std::memcpy(&word, qv.m_Data.data(), 4);
    // A component of 0 maps to 0.5, so 255.5 becomes 255 in nine bits and 511.5 becomes 511 in
    // ten. The fields fill the word exactly: 3 + 9 + 10 + 10 = 32 bits.
    EXPECT_EQ(word, 3u | (255u << 3) | (511u << 12) | (511u << 22));
}

// Each refusal alters one count or width in a copy of a good record, so the cause of the failure
// is known.
TEST(CompressedRotationCurveTest, InconsistentPackedArraysAreRefused)
{
    CompressedAnimationCurve packed;
    QuaternionCurve source = RotationCurve({0.0f, 0.5f, 1.0f});
    CompressQuaternionCurve(source, packed);
    QuaternionCurve back;
    CompressedAnimationCurve fewerValues = packed;
    // Three times with two values cannot be paired into keys.
    fewerValues.m_Values.m_NumItems = 2;
    EXPECT_FALSE(DecompressQuaternionCurve(fewerValues, back));
    EXPECT_EQ(back.curve.GetKeyCount(), 0);
    CompressedAnimationCurve pastData = packed;
    // The times 0, 50, 50 take six bits each, so 1000 items would need 750 bytes where three are
    // held.
    pastData.m_Times.m_NumItems = 1000;
    EXPECT_FALSE(DecompressQuaternionCurve(pastData, back));
    CompressedAnimationCurve wideBits = packed;
    // The items unpack into 32-bit integers, which cannot hold 40 bits.
    wideBits.m_Times.m_BitSize = 40;
    EXPECT_FALSE(DecompressQuaternionCurve(wideBits, back));
    CompressedAnimationCurve oddSlopes = packed;
    // Three keys need 12 slopes, or 24 with out slopes; five fit neither form.
    oddSlopes.m_Slopes.m_NumItems = 5;
    EXPECT_FALSE(DecompressQuaternionCurve(oddSlopes, back));
    // A default record has no items in any array, which counts as a valid empty curve and not as
    // an error.
    EXPECT_TRUE(DecompressQuaternionCurve(CompressedAnimationCurve(), back));
}

TEST(CurveRecordTest, RecordsReadBackThroughEveryReader)
{
    FloatCurve f;
    std::mt19937 rng(1);
    f.curve = cliptest::RandomCurve(rng, 3);
    f.attribute = "m_LocalPosition.x";
    f.path = "Root/Arm";
    f.script.m_InstanceID = 0;
    PPtrCurve p;
    p.attribute = "m_Sprite";
    CompressedAnimationCurve c;
    CompressQuaternionCurve(RotationCurve({0.0f, 0.25f}), c);
    c.m_Path = "a";

    const std::vector<uint8_t> fb = cliptest::Write(f);
    const std::vector<uint8_t> pb = cliptest::Write(p);
    const std::vector<uint8_t> cb = cliptest::Write(c);
    // An empty reference curve: count 0, then the attribute's length.
    ASSERT_GE(pb.size(), 8u);
    EXPECT_EQ(pb[0] | pb[1] | pb[2] | pb[3], 0);
    // The length is that of "m_Sprite", eight characters.
    EXPECT_EQ(pb[4], 8);
    // Pass 0 reads the bytes in order, and pass 1 matches them through the tree built from the
    // same record. Both must give the same result.
    for (int kind = 0; kind < 2; ++kind)
    {
        FloatCurve f2;
        PPtrCurve p2;
        // A wrong starting name shows whether the reader really overwrites the attribute.
        p2.attribute = "stale";
        CompressedAnimationCurve c2;
        if (kind == 0)
        {
            ASSERT_TRUE(cliptest::StreamedRead(f2, fb));
            ASSERT_TRUE(cliptest::StreamedRead(p2, pb));
            ASSERT_TRUE(cliptest::StreamedRead(c2, cb));
        }
        else
        {
            ASSERT_TRUE(cliptest::SafeRead(f2, cliptest::Tree(f), fb));
            ASSERT_TRUE(cliptest::SafeRead(p2, cliptest::Tree(p), pb));
            ASSERT_TRUE(cliptest::SafeRead(c2, cliptest::Tree(c), cb));
        }
        EXPECT_TRUE(f2.curve == f.curve);
        EXPECT_EQ(f2.attribute, f.attribute);
        EXPECT_EQ(f2.classID, nullptr);
        EXPECT_EQ(p2.attribute, "m_Sprite");
        EXPECT_EQ(c2.m_Path, "a");
        EXPECT_EQ(c2.m_Values.m_Data.size(), c.m_Values.m_Data.size());
        EXPECT_EQ(TimeItems(c2), TimeItems(c));
    }
    const TypeTree tree = cliptest::Tree(c);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Values").TypeName(), "PackedBitVector");
    EXPECT_STREQ(cliptest::Tree(f).Root().FindChildByPath("script").TypeName(), "PPtr<MonoScript>");
}

TEST(CurveRecordTest, RotationCurveKeysReadAsOneBlockWithinTheData)
{
    QuaternionCurve q = RotationCurve({0.0f, 0.5f, 2.0f});
    q.curve.m_RotationOrder = 2;
    std::vector<uint8_t> bytes = cliptest::Write(q);
    // A key takes 88 bytes: 4 for time, 48 for value and two slopes, 4 for the weighted mode and
    // 32 for two weights. Around the three keys come the count, three 4-byte curve settings, the
    // path length and the ten path characters padded to 12.
    ASSERT_EQ(bytes.size(), 4 + 3 * 88 + 12 + 4 + 12u);
    QuaternionCurve back;
    ASSERT_TRUE(cliptest::StreamedRead(back, bytes));
    EXPECT_TRUE(back.curve == q.curve);
    EXPECT_EQ(back.path, "Hips/Spine");
    const TypeTree tree = cliptest::Tree(q);
    QuaternionCurve safe;
    ASSERT_TRUE(cliptest::SafeRead(safe, tree, bytes));
    EXPECT_TRUE(safe.curve == q.curve);
    // The key list and wrap modes are hidden; quaternions are vector nodes.
    EXPECT_EQ(tree.Root().FindChildByPath("curve.m_Curve").GetNode()->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(tree.Root().FindChildByPath("curve.m_RotationOrder").GetNode()->m_MetaFlag & 1u, 1u);
    const TypeTreeIterator value = tree.Root().FindChildByPath("curve.m_Curve.Array.data.value");
    ASSERT_TRUE(value);
    EXPECT_STREQ(value.TypeName(), "Quaternionf");
    EXPECT_EQ(value.GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    Vector3Curve v;
    KeyframeTpl<Vector3f> vk(0.5f, Vector3f(1, 2, 3));
    v.curve.Assign(&vk, 1);
    const std::vector<uint8_t> vb = cliptest::Write(v);
    // The same sum with three components gives 4 + 36 + 4 + 24 = 68 for a key. The empty path adds
    // just its length.
    ASSERT_EQ(vb.size(), 4 + 68 + 12 + 4u);
    Vector3Curve vs;
    ASSERT_TRUE(cliptest::SafeRead(vs, cliptest::Tree(v), vb));
    EXPECT_TRUE(vs.curve == v.curve);

    // A key count past the data reads no keys and marks the data short.
    const int32_t huge = 0x01000000;
    // The key count is the first field, so this overwrites nothing else. It asks for 16,777,216
    // keys of 88 bytes, about 1.4 GB, from a buffer of 296 bytes.
    std::memcpy(bytes.data(), &huge, 4);
    QuaternionCurve hostile;
    EXPECT_FALSE(cliptest::StreamedRead(hostile, bytes));
    EXPECT_EQ(hostile.curve.GetKeyCount(), 0);
}

// A binding as version 1 stored it: the class as a record.
struct StoredBindingV1
{
    uint32_t path = 77;
    uint32_t attribute = 5;
    PPtr<Object> script;
    const RuntimeTypeRecord* classID = nullptr;
    uint8_t customType = 8;
    uint8_t isPPtrCurve = 1;
    // The record carries the name of the current type, so its tree is accepted as an older
    // GenericBinding.
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version written here tells the reader that classID still has to be turned into
        // typeID.
        transfer.SetVersion(1);
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};

// A null record must become -1, and a record made for an unregistered class must give back its
// number, 4321. The local registry keeps that placeholder out of the one the process was using.
TEST(CurveRecordTest, OlderBindingsTurnTheirClassIntoATypeID)
{
    RuntimeTypeRegistry registry;
    RuntimeTypeRegistry* previous = GetRuntimeTypeRegistry();
    SetRuntimeTypeRegistry(&registry);
    for (int32_t stored : {-1, 4321})
    {
        StoredBindingV1 old;
        old.classID = stored == -1 ? nullptr : GetOrCreateUnregisteredTypeRecord(stored);
        const std::vector<uint8_t> bytes = cliptest::Write(old);
        GenericBinding b;
        // 99 matches neither expected value, so a conversion that leaves typeID alone is noticed.
        b.typeID = 99;
        ASSERT_TRUE(cliptest::SafeRead(b, cliptest::Tree(old), bytes));
        EXPECT_EQ(b.typeID, stored);
        EXPECT_EQ(b.path, 77u);
        EXPECT_EQ(b.customType, 8);
        EXPECT_EQ(b.isPPtrCurve, 1);
    }
    const RuntimeTypeRecord* placeholder = GetOrCreateUnregisteredTypeRecord(4321);
    // Asking twice for the same number must return the same record, since records are compared by
    // address.
    EXPECT_EQ(placeholder, GetOrCreateUnregisteredTypeRecord(4321));
    EXPECT_STREQ(placeholder->className, "[UNREGISTERED]");

    // The current form through the constant's lists.
    AnimationClipBindingConstant constant;
    GenericBinding g;
    g.path = 3;
    g.typeID = 4321;
    constant.genericBindings.push_back(g);
    constant.pptrCurveMapping.push_back(PPtr<Object>());
    const std::vector<uint8_t> bytes = cliptest::Write(constant);
    AnimationClipBindingConstant streamed;
    ASSERT_TRUE(cliptest::StreamedRead(streamed, bytes));
    EXPECT_EQ(streamed.pptrCurveMapping.size(), 1u);
    AnimationClipBindingConstant back;
    ASSERT_TRUE(cliptest::SafeRead(back, cliptest::Tree(constant), bytes));
    ASSERT_EQ(back.genericBindings.size(), 1u);
    EXPECT_EQ(back.genericBindings[0].typeID, 4321);
    EXPECT_EQ(back.pptrCurveMapping.size(), 1u);
    // The local registry dies with this function, so the global pointer must be moved off it
    // first.
    SetRuntimeTypeRegistry(previous);
}
}  // namespace
