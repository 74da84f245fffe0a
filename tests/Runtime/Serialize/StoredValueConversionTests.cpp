/*
 * Checks how a value stored under one type is read by name into a field of another type. Convert
 * writes a one-field struct together with its type tree, then reads the bytes back into a struct
 * whose field has the same name and the requested type. Each test registers the conversions first,
 * because the lookups and the cross-type reads depend on that table. A field without a matching
 * converter keeps its initial value, so the initial value passed in tells a performed conversion
 * from a skipped one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using namespace serializetest;

template<class T>
struct One
{
    T value{};
    template<class TF>
    void Transfer(TF& t) { t.Transfer(value, "value"); }
};

// Stores a value of type S and reads it by name into a field of type D.
template<class S, class D>
D Convert(S stored, D initial, bool bigEndian = false)
{
    One<S> in{stored};
    TypeTree tree;
    GenerateStructTree(in, tree, "One");
    // Reversing the whole buffer equals swapping the value only because the struct holds a single
    // scalar; a second field would change places with the first.
    std::vector<uint8_t> bytes = WriteStruct(in);
    if (bigEndian)
        std::reverse(bytes.begin(), bytes.end());
    One<D> out{initial};
    SafeReadStruct(out, tree, bytes, "One", bigEndian ? uint32_t(kSwapEndianess) : 0u);
    return out.value;
}

TEST(StoredValueConversions, TableHoldsTheFixedPairs)
{
    RegisterStoredValueConversions();
    EXPECT_EQ(GetConversionCount(), 79u);
    EXPECT_NE(FindConversion("int", "float"), nullptr);
    EXPECT_NE(FindConversion("SInt16", "Type*"), nullptr);
    EXPECT_EQ(FindConversion("SInt64", "int"), nullptr);
    EXPECT_EQ(FindConversion("float", "int"), nullptr);
    EXPECT_EQ(FindConversion("UInt8", "Type*"), nullptr);
}

TEST(StoredValueConversions, IntegersWidenByTheStoredSignednessAndNarrowToLowBits)
{
    RegisterStoredValueConversions();
    // The stored type decides the upper bits: signed -1 fills them with ones, while the unsigned
    // 0xFFFFFFFF on the next line leaves them zero.
    EXPECT_EQ((Convert<int32_t, uint64_t>(-1, 0)), ~uint64_t(0));
    EXPECT_EQ((Convert<uint32_t, uint64_t>(0xFFFFFFFFu, 0)), 0xFFFFFFFFull);
    // 258 is 0x102, so the low byte is 2; 300 is 0x12C, whose low byte 0x2C is 44.
    EXPECT_EQ((Convert<int32_t, uint8_t>(258, 0)), 2);
    EXPECT_EQ((Convert<int32_t, int8_t>(300, 0)), 44);
    EXPECT_EQ((Convert<int16_t, int32_t>(-5, 0)), -5);
    EXPECT_EQ((Convert<uint16_t, int32_t>(0xFFFF, 0)), 0xFFFF);
    EXPECT_EQ((Convert<uint64_t, int64_t>(~uint64_t(0), 0)), -1);
    EXPECT_EQ((Convert<uint8_t, bool>(2, false)), true);
    EXPECT_EQ((Convert<bool, int32_t>(true, 0)), 1);
    // -16777217 needs 25 significant bits and a float has 24, so the tie rounds to the even
    // neighbour -16777216.
    EXPECT_EQ((Convert<int32_t, float>(-16777217, 0.0f)), -16777216.0f);
    EXPECT_EQ((Convert<double, float>(0.1, 0.0f)), 0.1f);
    EXPECT_EQ((Convert<float, double>(0.1f, 0.0)), static_cast<double>(0.1f));
    // No pair: the field keeps its value.
    EXPECT_EQ((Convert<int64_t, int32_t>(5, 9)), 9);
    EXPECT_EQ((Convert<float, int32_t>(1.5f, 9)), 9);
}

TEST(StoredValueConversions, BigEndianValuesAreSwappedFirst)
{
    RegisterStoredValueConversions();
    // The helper stores the value's bytes reversed: a big-endian "UInt16"
    // with bytes 01 02, an "int" with bytes 00 00 00 01.
    EXPECT_EQ((Convert<uint16_t, int32_t>(0x0102, 0, true)), 258);
    EXPECT_EQ((Convert<int32_t, int64_t>(1, 0, true)), 1);
    EXPECT_EQ((Convert<int32_t, int32_t>(1, 0, true)), 1);
    EXPECT_EQ((Convert<double, float>(-2.5, 0.0f, true)), -2.5f);
}

TEST(StoredValueConversions, ClassIDsBecomeClassRecords)
{
    RegisterStoredValueConversions();
    // Starting from a non-null record makes a null result prove that the converter wrote it.
    const RuntimeTypeRecord* none = TypeOf<Object>();
    EXPECT_EQ((Convert<int16_t, const RuntimeTypeRecord*>(-1, none)), nullptr);
    EXPECT_EQ((Convert<uint16_t, const RuntimeTypeRecord*>(0xFFFF, none)), nullptr);
    EXPECT_EQ((Convert<uint32_t, const RuntimeTypeRecord*>(0xFFFFFFFFu, none)), nullptr);
    const RuntimeTypeRecord* gameObject = Convert<int16_t, const RuntimeTypeRecord*>(1, nullptr);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->className, "GameObject");
    // An id without a known class still yields a record that carries the id, so it stays distinct
    // from the null of "no class".
    const RuntimeTypeRecord* unknown = Convert<int32_t, const RuntimeTypeRecord*>(987654, nullptr);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->persistentTypeID, 987654);
}
} // namespace
