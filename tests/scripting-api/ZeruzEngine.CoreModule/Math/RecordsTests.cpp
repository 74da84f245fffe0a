/*
 * Checks the random generator, the 128-bit hash, property names, layer masks and the mesh slot of
 * a combine record against values computed by hand. The random tests write a known state into the
 * shared generator and then compare each draw, so the order and number of draws matter: one extra
 * draw shifts everything after it. The layer test puts its own name table behind the runtime's
 * internal call, and the mesh test stands a byte buffer in for a native object.
 */
#include <cstring>
#include <string>

#include "Runtime/Export/Math/MathBindings.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::Hash128;
using ZeruzEngine::LayerMask;
using ZeruzEngine::PropertyName;
using ZeruzEngine::Random;

namespace
{
// Writes the four state words straight into the generator that Random draws from, with no seed
// mixing. That state outlives a test, so a test expecting exact values must call this first.
void SetState(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    uint32_t* s = GetScriptingRandom();
    s[0] = x;
    s[1] = y;
    s[2] = z;
    s[3] = w;
}

// Expected values worked out apart from the engine: xorshift128 from the
// state (1, 2, 3, 4) gives 2061 first (t = 1 ^ 1 << 11 = 2049; w = 4 ^ 2049
// ^ 2049 >> 8), then 6175, 4, 8224, 4194381, 8396986.
const uint32_t kOutputs[] = {2061u, 6175u, 4u, 8224u, 4194381u, 8396986u};

TEST(Random, SequenceForAGivenState)
{
    SetState(1, 2, 3, 4);
    for (uint32_t expected : kOutputs)
        EXPECT_EQ(ScriptingRandomNext(GetScriptingRandom()), expected);
}

TEST(Random, ValuesTakeTheLow23BitsOverTheirMaximum)
{
    SetState(1, 2, 3, 4);
    // Multiplies by the reciprocal, since the comparison below is exact and a float division could
    // round differently. The mask matters for the last output: 8396986 keeps only 8378, while
    // 4194381 is unchanged.
    const float step = 1.0f / 8388607.0f;
    for (uint32_t out : kOutputs)
        EXPECT_EQ(Random::get_value(), static_cast<float>(out & 0x7FFFFFu) * step);
    // Both ends are reachable: 0 from an output with no low bits set ...
    SetState(0, 0, 0, 0);
    // An all-zero state yields only zeros, because shifts and exclusive ors of zero stay zero.
    EXPECT_EQ(Random::get_value(), 0.0f);
    // ... and 1 from all 23 low bits set: with x = 0 the output is
    // w ^ (w >> 19), and w = 0x7FFFF0 gives 0x7FFFF0 ^ 0xF = 0x7FFFFF.
    SetState(0, 0, 0, 0x7FFFF0);
    EXPECT_EQ(Random::get_value(), 1.0f);
}

TEST(Random, FloatRangeWeightsTheEndsByOneValue)
{
    // t * min + (1 - t) * max with t from the first three values above:
    // t = 2061 / 8388607 etc.
    SetState(1, 2, 3, 4);
    // With t = 2061 / 8388607 = 0.00024569 the result is 4 - 2t = 3.9995086, so small outputs land
    // near the maximum, not the minimum.
    EXPECT_FLOAT_EQ(Random::Range(2.0f, 4.0f), 3.9995086f);
    EXPECT_FLOAT_EQ(Random::Range(2.0f, 4.0f), 3.9985278f);
    EXPECT_FLOAT_EQ(Random::Range(2.0f, 4.0f), 3.999999f);
    SetState(0, 0, 0, 0);
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 4.0f);  // t = 0 gives max
    SetState(1, 2, 3, 4);
    EXPECT_EQ(Random::Range(7.5f, 7.5f), 7.5f);
}

TEST(Random, IntRangeExcludesMaxAndHandlesReversedBounds)
{
    SetState(1, 2, 3, 4);
    const int32_t up[] = {1, 5, 4, 4, 1, 6};  // 2061 % 10 = 1, 6175 % 10 = 5, ...
    for (int32_t e : up)
        EXPECT_EQ(Random::Range(0, 10), e);
    SetState(1, 2, 3, 4);
    // With reversed bounds the remainder is subtracted from the first argument: 6175 % 5 = 0 gives
    // 5 and 4 % 5 = 4 gives 1. So 5 can come up and 0 cannot.
    const int32_t down[] = {4, 5, 1, 1, 4, 4};  // 5 - 2061 % 5 = 4, ...
    for (int32_t e : down)
        EXPECT_EQ(Random::Range(5, 0), e);
    SetState(1, 2, 3, 4);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // Equal bounds do not advance the generator.
    EXPECT_EQ(ScriptingRandomNext(GetScriptingRandom()), kOutputs[0]);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Random::Range(0, 1), 0);
    // The full int span is taken unsigned, never as a negative divisor.
    for (int i = 0; i < 50; ++i)
    {
        // The span is 4294967295, which would be -1 as a signed int. The largest remainder,
        // 4294967294, leads to 2147483646, so the maximum stays excluded. The minimum is written
        // as a subtraction because 2147483648 does not fit an int literal.
        int32_t v = Random::Range(-2147483647 - 1, 2147483647);
        EXPECT_LT(v, 2147483647);
    }
}

TEST(Random, InsideUnitCircleStaysInside)
{
    SetState(1, 2, 3, 4);
    for (int i = 0; i < 200; ++i)
    {
        ZeruzEngine::Vector2 p = Random::get_insideUnitCircle();
        // The small allowance covers rounding in the sine, cosine and square root for points on
        // the rim.
        EXPECT_LE(p.get_sqrMagnitude(), 1.0f + 1e-6f);
    }
    // First draw: angle from t1 = 2061/8388607, radius from t2 = 6175/8388607.
    SetState(1, 2, 3, 4);
    ZeruzEngine::Vector2 p = Random::get_insideUnitCircle();
    double t1 = 2061.0 / 8388607.0, t2 = 6175.0 / 8388607.0;
    // The square root spreads points evenly over the area; without it they would crowd the centre.
    // Both draws run from the maximum down, so 1 - t2 = 0.99926 gives a radius of 0.99963.
    // Swapping the two draws would change the point.
    double angle = (1 - t1) * 6.2831855, radius = std::sqrt(1 - t2);
    EXPECT_NEAR(p.x, std::cos(angle) * radius, 1e-5);
    EXPECT_NEAR(p.y, std::sin(angle) * radius, 1e-5);
}

TEST(Hash128, OrderIsUnsignedWordByWord)
{
    // The first word decides, and later words count only when the earlier ones are equal.
    EXPECT_TRUE(Hash128(1, 0, 0, 0) > Hash128(0, 1, 0, 0));
    // As a signed number 0x80000000 would be negative and sort below 1.
    EXPECT_TRUE(Hash128(0x80000000u, 0, 0, 0) > Hash128(1, 0, 0, 0));
    EXPECT_FALSE(Hash128(1, 2, 3, 4) < Hash128(1, 2, 3, 4));
    EXPECT_FALSE(Hash128(1, 2, 3, 4) > Hash128(1, 2, 3, 4));
    EXPECT_EQ(Hash128(1, 2, 3, 4).CompareTo(Hash128(1, 2, 3, 5)), -1);
    EXPECT_EQ(Hash128(1, 2, 3, 6).CompareTo(Hash128(1, 2, 3, 5)), 1);
    EXPECT_EQ(Hash128(1, 2, 3, 4).CompareTo(rt::Box(Hash128(1, 2, 3, 4))), 0);
    // Both null and a box of another type sort before any hash; neither raises an exception.
    EXPECT_EQ(Hash128(1, 2, 3, 4).CompareTo(static_cast<const System::Object*>(nullptr)), 1);
    EXPECT_EQ(Hash128(1, 2, 3, 4).CompareTo(rt::Box(ZeruzEngine::Vector4(0, 0, 0, 0))), 1);
    EXPECT_EQ(Hash128(1, 2, 4, 8).GetHashCode(), 1 ^ 2 ^ 4 ^ 8);
    EXPECT_TRUE(Hash128(1, 2, 3, 4).Equals(rt::Box(Hash128(1, 2, 3, 4))));
    EXPECT_FALSE(Hash128(1, 2, 3, 4).Equals(rt::Box(ZeruzEngine::Vector4(0, 0, 0, 0))));
}

TEST(Hash128, TextIsTheBytesInMemoryOrder)
{
    // The low byte of each word is printed first, as it lies in little-endian memory, so
    // 0x04030201 reads 01020304 and not 04030201.
    EXPECT_EQ(rt::ToUtf8(Hash128(0x04030201u, 0, 0, 0).ToString().Get()), "01020304" + std::string(24, '0'));
    EXPECT_EQ(rt::ToUtf8(Hash128().ToString().Get()), std::string(32, '0'));
    EXPECT_EQ(rt::ToUtf8(Hash128(0xFFu, 0, 0, 0xAB000000u).ToString().Get()), "ff" + std::string(28, '0') + "ab");
}

TEST(PropertyName, IdIsTheCrcOfTheText)
{
    // Standard CRC-32 check values: "abc" -> 0x352441C2; "h\u00e9" over its
    // UTF-8 bytes 68 C3 A9 -> 0xF658DC4B.
    EXPECT_EQ(PropertyName(rt::NewString("abc")).id, 0x352441C2);
    // The id is signed, so a checksum with the top bit set comes out negative and the expected
    // value needs the cast.
    EXPECT_EQ(PropertyName(rt::NewString("h\xC3\xA9")).id, static_cast<int32_t>(0xF658DC4Bu));
    PropertyName none(nullptr);
    EXPECT_EQ(none.id, 0);
    EXPECT_TRUE(none == PropertyName());
    EXPECT_TRUE(PropertyName(rt::NewString("abc")).Equals(rt::Box(PropertyName(rt::NewString("abc")))));
    // The default name has id 0, but a boxed integer 0 is still not a property name.
    EXPECT_FALSE(PropertyName().Equals(rt::Box(int32_t(0))));
    EXPECT_EQ(PropertyName(rt::NewString("abc")).GetHashCode(), 0x352441C2);
}

// A layer table of this test: "Default" 0, "Water" 8, "Top" 31.
int32_t FakeNameToLayer(System::String* name)
{
    std::string n = name != nullptr ? rt::ToUtf8(name) : std::string();
    if (n == "Default")
        return 0;
    if (n == "Water")
        return 8;
    if (n == "Top")
        return 31;
    // Marks an unknown name. GetMask has to skip it, as -1 is no valid shift count.
    return -1;
}

// Builds the managed string array GetMask takes. An empty list gives an array of length 0, which
// is a different case from null.
rt::Ref<rt::Array<rt::Ref<System::String>>> Names(std::initializer_list<const char*> names)
{
    auto* a = rt::NewArray<rt::Ref<System::String>>(static_cast<int64_t>(names.size()));
    int32_t i = 0;
    for (const char* n : names)
        (*a)[i++] = rt::NewString(n);
    return a;
}

TEST(LayerMask, GetMaskOrsTheNamedLayers)
{
    // Must be in place before GetMask asks for a layer. The cast drops the function's type, so the
    // compiler cannot check that its signature fits the call.
    RuntimeAddInternalCall("ZeruzEngine.LayerMask::NameToLayer", reinterpret_cast<const void*>(&FakeNameToLayer));
    // Layer 0 gives bit value 1 and layer 8 gives 256, together 257. The unknown name in the next
    // check adds nothing.
    EXPECT_EQ(LayerMask::GetMask(Names({"Default", "Water"})), 257);
    EXPECT_EQ(LayerMask::GetMask(Names({"Default", "Nowhere", "Water"})), 257);
    EXPECT_EQ(LayerMask::GetMask(Names({})), 0);
    // Layer 31 is the sign bit, so the mask is negative as an int.
    EXPECT_EQ(LayerMask::GetMask(Names({"Top"})), static_cast<int32_t>(0x80000000u));
    // Caught by hand because the parameter name inside the exception is checked too.
    try
    {
        LayerMask::GetMask(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentNullException* e)
    {
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "layerNames");
    }
    EXPECT_EQ(LayerMask::ToInt(LayerMask::FromInt(-5)), -5);
}

TEST(CombineInstance, MeshIdOfALiveMeshOnly)
{
    // A native object keeps its instance id at byte 8.
    alignas(8) unsigned char native[16] = {};
    int32_t id = 1234;
    std::memcpy(native + 8, &id, sizeof id);
    rt::Ref<ZeruzEngine::Object> mesh = rt::New<ZeruzEngine::Object>();
    // The wrapper now points at the buffer, from which the id 1234 is read. The buffer is a local,
    // so the pointer is good only within this test.
    mesh.Get()->m_CachedPtr = native;
    ZeruzEngine::CombineInstance c;
    c.set_mesh(mesh);
    EXPECT_EQ(c.m_MeshInstanceID, 1234);
    // The reference itself stays non-null; a cleared native pointer alone makes the mesh count as
    // destroyed and resets the stored id to 0.
    mesh.Get()->m_CachedPtr = nullptr;  // destroyed
    c.set_mesh(mesh);
    EXPECT_EQ(c.m_MeshInstanceID, 0);
    c.set_mesh(nullptr);
    EXPECT_EQ(c.m_MeshInstanceID, 0);
    ZeruzEngine::Matrix4x4 t = ZeruzEngine::Matrix4x4::Translate(ZeruzEngine::Vector3(1, 2, 3));
    c.set_transform(t);
    EXPECT_TRUE(c.m_Transform.Equals(t));
}
}  // namespace
