// The curve bundles: the builders' keys and tangents, both binary forms and
// the refusal of key counts the data cannot hold, and evaluation that
// allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/scene/Curves.h"
#include "game/services/ObjectFactory.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"

namespace curvetest
{
using namespace Game;
namespace Z = ZeruzEngine;
using gametest::Thrown;
using System::IO::BinaryReader;
using System::IO::BinaryWriter;
using System::IO::MemoryStream;

// Used as a key's tangent to mark a held segment. Infinity compares equal to itself, so ExpectKeys
// can check it like any other value.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Cases fill this by position, so the order time, value, in, out is part of every expected table.
struct Key
{
    float time, value, in, out;
};

// Compares exactly, with no tolerance, so expected values must either be representable in binary
// (0.125, 2.875) or come from the same float expression as the input.
void ExpectKeys(Z::AnimationCurve* c, const std::vector<Key>& keys, const char* what)
{
    // The count is checked first so that GetKey is not asked for a missing key. A fatal failure
    // leaves this helper only; the calling test goes on.
    ASSERT_EQ(c->get_length(), static_cast<int32_t>(keys.size())) << what;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const Z::Keyframe k = c->GetKey(static_cast<int32_t>(i));
        EXPECT_EQ(k.m_Time, keys[i].time) << what << " key " << i;
        EXPECT_EQ(k.m_Value, keys[i].value) << what << " key " << i;
        EXPECT_EQ(k.m_InTangent, keys[i].in) << what << " key " << i;
        EXPECT_EQ(k.m_OutTangent, keys[i].out) << what << " key " << i;
    }
}

// For round trips: both curves come from the code under test, and each field is compared through
// Bits instead of as a float.
void ExpectSameKeys(Z::AnimationCurve* a, Z::AnimationCurve* b)
{
    ASSERT_EQ(a->get_length(), b->get_length());
    for (int32_t i = 0; i < a->get_length(); ++i)
    {
        const Z::Keyframe p = a->GetKey(i), q = b->GetKey(i);
        EXPECT_EQ(gametest::Bits(p.m_Time), gametest::Bits(q.m_Time));
        EXPECT_EQ(gametest::Bits(p.m_Value), gametest::Bits(q.m_Value));
        EXPECT_EQ(gametest::Bits(p.m_InTangent), gametest::Bits(q.m_InTangent));
        EXPECT_EQ(gametest::Bits(p.m_OutTangent), gametest::Bits(q.m_OutTangent));
    }
}

template<class T>
Ref<List<T>> ListOf(std::initializer_list<T> items)
{
    Ref<List<T>> l = rt::New<List<T>>();
    for (const T& v : items)
        l->Add(v);
    return l;
}

// Copies the bytes into a managed array, so the reader does not depend on the vector's lifetime,
// and starts at the first byte.
Ref<BinaryReader> ReaderOf(const std::vector<uint8_t>& bytes)
{
    // An empty vector still gives an array, of length zero. The copy is skipped then, because
    // data() may be null and memcpy must not be given a null pointer even for zero bytes.
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(a->data(), bytes.data(), bytes.size());
    return rt::New<BinaryReader>(rt::New<MemoryStream>(a));
}

// An int32 then floats, little-endian.
std::vector<uint8_t> Stream(int32_t first, const std::vector<float>& floats)
{
    // The leading integer is not checked against the number of floats, which lets a test announce
    // more keys than it supplies. Two keys of three channels give 4 + 24 * 4 = 100 bytes.
    std::vector<uint8_t> bytes(4 + floats.size() * 4);
    std::memcpy(bytes.data(), &first, 4);
    if (!floats.empty())
        std::memcpy(bytes.data() + 4, floats.data(), floats.size() * 4);
    return bytes;
}

// Gives each channel three keys at 0, 0.5 and 1. Other tests rely on that count and on z staying
// at zero.
Ref<CurveXYZ> PathOfThreePoints()
{
    Ref<CurveXYZ> c = rt::New<CurveXYZ>();
    c->BuildFromPoints(ListOf<Z::Vector3>({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}}), 0.5f);
    return c;
}

TEST(CurveXYZ, BuildFromPointsGivesLinearSegmentsAtTheStep)
{
    Ref<CurveXYZ> c = PathOfThreePoints();
    // Slopes over a step of 0.5: x 1/0.5 = 2 then 2/0.5 = 4, y 4 then 0.
    ExpectKeys(c->m_hX.Get(), {{0, 0, 0, 2}, {0.5f, 1, 2, 4}, {1, 3, 4, 4}}, "x");
    // The first key has no incoming slope and gets 0; the last repeats its incoming slope on the
    // way out, as x does with 4 and y with 0.
    ExpectKeys(c->m_hY.Get(), {{0, 0, 0, 4}, {0.5f, 2, 4, 0}, {1, 2, 0, 0}}, "y");
    ExpectKeys(c->m_hZ.Get(), {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}}, "z");
    // Half way along the second segment.
    const Z::Vector3 v = c->Evaluate(0.75f);
    // Both tangents of a segment equal its slope, so the cubic is a straight line: x goes from 1
    // to 3 and is 2 half way.
    EXPECT_NEAR(v.x, 2.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.0f, 1e-5f);
    // Starts at values the curve never yields, so a component that EvaluateInto left unwritten
    // would show.
    Z::Vector3 into(9, 9, 9);
    c->EvaluateInto(0.25f, &into);
    EXPECT_NEAR(into.x, 0.5f, 1e-5f);
    EXPECT_NEAR(into.y, 1.0f, 1e-5f);
    EXPECT_EQ(into.z, 0.0f);

    // The bundle still holds three keys a channel here; building from an empty list has to remove
    // them.
    c->BuildFromPoints(rt::New<List<Z::Vector3>>(), 0.5f);
    EXPECT_FALSE(c->HasKeys());
    EXPECT_EQ(c->m_hY->get_length(), 0);
}

// Tolerance 0.5 over x = 0, 0.25, 0.5, 0.125, 3: keys 1 and 2 lie within
// it of key 0 and of the key after them, key 3 does not of key 4; y moves
// by more than the tolerance at every key; z never moves.
TEST(CurveXYZ, SimplifyCollapsesEachChannelsFlatRuns)
{
    Ref<CurveXYZ> c = rt::New<CurveXYZ>();
    c->BuildFromPoints(ListOf<Z::Vector3>({{0, 0, 5}, {0.25f, 1, 5}, {0.5f, 2, 5}, {0.125f, 3, 5}, {3, 4, 5}}), 1.0f);
    c->Simplify(0.5f);
    // Before simplifying, key 0 left with slope 0.25 and key 3 was entered with 0.125 - 0.5 =
    // -0.375. Both become 0 once the keys between are gone, while 3 - 0.125 = 2.875 stays.
    ExpectKeys(c->m_hX.Get(), {{0, 0, 0, 0}, {3, 0.125f, 0, 2.875f}, {4, 3, 2.875f, 2.875f}}, "x: flat out of key 0, flat into key 3");
    ExpectKeys(c->m_hY.Get(), {{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 1, 1}, {4, 4, 1, 1}}, "y");
    ExpectKeys(c->m_hZ.Get(), {{0, 5, 0, 0}, {4, 5, 0, 0}}, "z");

    Ref<CurveXYZ> three = PathOfThreePoints();
    // The tolerance covers every difference in the path, so only the key count can keep the middle
    // key. The four-key colour curves below do get simplified.
    three->Simplify(100.0f);
    ExpectKeys(three->m_hZ.Get(), {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}}, "fewer than four keys stay");

    Ref<CurveRGBA> colours = rt::New<CurveRGBA>();
    colours->BuildFromPoints(ListOf<Z::Vector4>({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0.5f, 0, 1}, {1, 1, 0, 1}}), 1.0f);
    // With tolerance 0, equal values still count as flat: red keeps only its two ends. Green is
    // equal at keys 0 and 1 but rises by 0.5 after key 1, so no key lies inside a flat run and all
    // four stay.
    colours->Simplify(0.0f);
    ExpectKeys(colours->m_hR.Get(), {{0, 1, 0, 0}, {3, 1, 0, 0}}, "r");
    ExpectKeys(colours->m_hG.Get(), {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, {2, 0.5f, 0.5f, 0.5f}, {3, 1, 0.5f, 0.5f}}, "g");
}

TEST(CurveXYZ, TimedBuildersPlaceTheLastKeyAtTheDurationAndHoldSteppedSegments)
{
    Ref<List<float>> times = ListOf<float>({0, 1, 3});
    Ref<List<Z::Vector3>> values = ListOf<Z::Vector3>({{0, 0, 0}, {2, 0, 0}, {6, 0, 0}});
    Ref<CurveXYZ> c = rt::New<CurveXYZ>();

    // The second slope is taken over the given times, 4 / (3 - 1) = 2, and not over the stretched
    // segment, which would give 4 / (4 - 1). The same bundle is rebuilt below, so each builder
    // must also replace the earlier keys.
    c->BuildFromTimedPoints(times, values, false, nullptr, 4.0f);
    // Slopes 2/1 then 4/2; the last key moves to the duration.
    ExpectKeys(c->m_hX.Get(), {{0, 0, 0, 2}, {1, 2, 2, 2}, {4, 6, 2, 2}}, "plain");

    // An identity remap over 0..1 keeps the times.
    Ref<Z::AnimationCurve> identity = rt::New<Z::AnimationCurve>();
    // Slope 1 at both keys makes the remap a straight line. Flat tangents would ease it, turning
    // 0.25 into about 0.16.
    identity->AddKey(Z::Keyframe(0, 0, 1, 1));
    identity->AddKey(Z::Keyframe(1, 1, 1, 1));
    c->BuildFromTimedPoints(times, values, false, identity, 4.0f);
    ExpectKeys(c->m_hX.Get(), {{0, 0, 0, 2}, {1, 2, 2, 2}, {4, 6, 2, 2}}, "identity remap");

    c->BuildFromTimedPoints(times, values, true, nullptr, 4.0f);
    ExpectKeys(c->m_hX.Get(), {{0, 0, kInf, kInf}, {1, 2, kInf, kInf}, {4, 6, kInf, kInf}}, "stepped");
    EXPECT_EQ(c->Evaluate(0.5f).x, 0.0f);
    // Just before the key at 1 the value is still that of key 0: a held segment jumps at its end
    // and does not blend.
    EXPECT_EQ(c->Evaluate(0.99f).x, 0.0f);

    // Only the segment into the flagged value is held; the first flag is
    // never read.
    c->BuildFromTimedPointsStepped(times, values, ListOf<bool>({true, false, true}), nullptr, 4.0f);
    // Flag 1 is false, so 0 to 1 stays linear. Flag 2 is true, so the tangents on both sides of
    // the segment from 1 to 4 are infinite, and the last key repeats its incoming one.
    ExpectKeys(c->m_hX.Get(), {{0, 0, 0, 2}, {1, 2, 2, kInf}, {4, 6, kInf, kInf}}, "flagged");
    EXPECT_NEAR(c->Evaluate(0.5f).x, 1.0f, 1e-5f);
    EXPECT_EQ(c->Evaluate(2.0f).x, 2.0f);
}

TEST(CurveXYZ, WriteThenReadGivesTheSameKeysInEveryCurve)
{
    Ref<CurveXYZ> c = PathOfThreePoints();
    // Gives z one key more than x and y, with an infinite tangent, so the round trip covers
    // unequal counts, which the single count of the legacy form cannot express.
    c->m_hZ->AddKey(Z::Keyframe(2.0f, -1.5f, kInf, 0.25f));
    Ref<MemoryStream> stream = rt::New<MemoryStream>();
    c->Write(rt::New<BinaryWriter>(stream));
    Ref<rt::Array<uint8_t>> bytes = stream->ToArray();
    // The marker, then per curve a count and sixteen bytes a key (3, 3, 4).
    ASSERT_EQ(bytes->get_Length(), 4 + 3 * 4 + (3 + 3 + 4) * 16);
    int32_t marker;
    std::memcpy(&marker, bytes->data(), 4);
    EXPECT_EQ(marker, -1);

    Ref<CurveXYZ> back = rt::New<CurveXYZ>();
    back->Read(rt::New<BinaryReader>(rt::New<MemoryStream>(bytes)));
    ExpectSameKeys(back->m_hX.Get(), c->m_hX.Get());
    ExpectSameKeys(back->m_hY.Get(), c->m_hY.Get());
    ExpectSameKeys(back->m_hZ.Get(), c->m_hZ.Get());

    Ref<CurveRGBA> colour = rt::New<CurveRGBA>();
    colour->BuildFromPoints(ListOf<Z::Vector4>({{1, 0.5f, 0, 1}, {0, 0.5f, 1, 0.25f}}), 0.25f);
    stream = rt::New<MemoryStream>();
    colour->Write(rt::New<BinaryWriter>(stream));
    Ref<CurveRGBA> colourBack = rt::New<CurveRGBA>();
    // A new stream over the written bytes starts at position zero, whereas the one just written
    // stands at its end.
    colourBack->Read(rt::New<BinaryReader>(rt::New<MemoryStream>(stream->ToArray())));
    ExpectSameKeys(colourBack->m_hR.Get(), colour->m_hR.Get());
    ExpectSameKeys(colourBack->m_hA.Get(), colour->m_hA.Get());
    // Alpha falls from 1 to 0.25 over a step of 0.25, a slope of -0.75 / 0.25 = -3.
    ExpectKeys(colourBack->m_hA.Get(), {{0, 1, 0, -3}, {0.25f, 0.25f, -3, -3}}, "alpha");
}

TEST(CurveBundles, TheLegacyFormPacksEveryChannelsKeySideBySide)
{
    // Key k of channel c is (k + c / 10, 10 c + k, -c, c).
    auto packed = [](int channels, int keys) {
        // All channels of key 0 come first, then all of key 1. Key 1 of channel 2 is (1.2, 21, -2,
        // 2); times differ between channels, so a reader that shared one time or swapped channels
        // would fail.
        std::vector<float> f;
        for (int k = 0; k < keys; ++k)
            for (int c = 0; c < channels; ++c)
                f.insert(f.end(), {float(k) + float(c) / 10.0f, float(10 * c + k), -float(c), float(c)});
        return f;
    };
    auto expected = [](int c, int keys) {
        // Repeats the float expressions of packed, so the exact comparison holds even though
        // tenths are not representable.
        std::vector<Key> v;
        for (int k = 0; k < keys; ++k)
            v.push_back({float(k) + float(c) / 10.0f, float(10 * c + k), -float(c), float(c)});
        return v;
    };
    Ref<CurveXYZ> xyz = rt::New<CurveXYZ>();
    ASSERT_EQ(packed(3, 2).size(), 24u);
    xyz->Read(ReaderOf(Stream(2, packed(3, 2))));
    ExpectKeys(xyz->m_hX.Get(), expected(0, 2), "x");
    ExpectKeys(xyz->m_hY.Get(), expected(1, 2), "y");
    ExpectKeys(xyz->m_hZ.Get(), expected(2, 2), "z");

    Ref<CurveRGBA> rgba = rt::New<CurveRGBA>();
    rgba->Read(ReaderOf(Stream(2, packed(4, 2))));
    ExpectKeys(rgba->m_hR.Get(), expected(0, 2), "r");
    ExpectKeys(rgba->m_hA.Get(), expected(3, 2), "a");

    // No keys, or a negative count other than the marker: empty curves.
    for (int32_t count : {0, -2})
    {
        // On the first pass the bundle still holds the two keys read above, so this also shows
        // that a read with no keys clears it.
        xyz->Read(ReaderOf(Stream(count, {})));
        EXPECT_FALSE(xyz->HasKeys()) << count;
        EXPECT_EQ(xyz->m_hZ->get_length(), 0) << count;
    }
}

TEST(CurveBundles, CountsTheDataCannotHoldAreRefusedBeforeReading)
{
    // A packed key takes 16 bytes a channel. Three keys need 144 bytes for three channels, where
    // 96 follow, and 192 for four, where 128 follow.
    const struct
    {
        std::vector<uint8_t> bytes;
        bool colour;
    } cases[] = {
        // Three packed keys announced, two present.
        {Stream(3, std::vector<float>(24, 1.0f)), false},
        {Stream(3, std::vector<float>(32, 1.0f)), true},
        // A count no stream can hold (its byte size overflows 32 bits).
        {Stream(0x7fffffff, std::vector<float>(12, 1.0f)), false},
        // The current form: the marker and nothing after it.
        {Stream(-1, {}), false},
    };
    // The current form: the marker, then a curve of a million keys.
    std::vector<uint8_t> huge = Stream(-1, {});
    const int32_t million = 1000000;
    // Eight bytes in all: the marker and the first curve's count. The announced keys alone would
    // take 16 million bytes.
    huge.resize(8);
    std::memcpy(huge.data() + 4, &million, 4);
    // Runs one pass beyond the table for the huge stream, so every use of cases[i] must first test
    // i against the table's size.
    for (size_t i = 0; i < std::size(cases) + 1; ++i)
    {
        const std::vector<uint8_t>& bytes = i < std::size(cases) ? cases[i].bytes : huge;
        Ref<BinaryReader> r = ReaderOf(bytes);
        // Starts with three keys a curve, so a refusal that cleared the bundle would be seen.
        Ref<CurveXYZ> xyz = PathOfThreePoints();
        Ref<CurveRGBA> rgba = rt::New<CurveRGBA>();
        const bool colour = i < std::size(cases) && cases[i].colour;
        std::string thrown = Thrown([&] {
            if (colour)
                rgba->Read(r);
            else
                xyz->Read(r);
        });
        EXPECT_EQ(thrown, "EndOfStreamException") << i;
        // The legacy refusal leaves the bundle as it was.
        if (i < 3 && !colour)
        {
            // Reached for passes 0 and 2, the legacy streams read into three channels. What a
            // refused read of the current form leaves behind is not checked.
            EXPECT_EQ(xyz->m_hX->get_length(), 3) << i;
        }
    }
}

TEST(CurveRGBA, EvaluationDurationAndEmptiness)
{
    Ref<CurveRGBA> c = rt::New<CurveRGBA>();
    EXPECT_TRUE(CurveRGBA::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(CurveRGBA::IsNullOrEmpty(c));
    EXPECT_EQ(c->GetDuration(), 0.0f);
    // Keys on green alone do not count.
    c->m_hG->AddKey(Z::Keyframe(0, 1));
    EXPECT_TRUE(CurveRGBA::IsNullOrEmpty(c));

    c->BuildFromPoints(ListOf<Z::Vector4>({{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}}), 0.5f);
    EXPECT_FALSE(CurveRGBA::IsNullOrEmpty(c));
    // Three points at a step of 0.5 put the last key at 2 * 0.5 = 1.
    EXPECT_EQ(c->GetDuration(), 1.0f);
    Z::Color out;
    c->EvaluateScaled(0.5f, 0.5f, &out);
    EXPECT_NEAR(out.r, 0.0f, 1e-6f);
    // The key at 0.5 is (0, 1, 0, 0.5). Halving gives green 0.5 and alpha 0.25, so the scale
    // applies to alpha as well.
    EXPECT_NEAR(out.g, 0.5f, 1e-6f);
    EXPECT_NEAR(out.a, 0.25f, 1e-6f);
    c->EvaluateInto(0.25f, &out);
    EXPECT_NEAR(out.r, 0.5f, 1e-5f);
    EXPECT_NEAR(out.a, 0.75f, 1e-5f);

    // The colour form of the builder: pixel i at i / n.
    Ref<rt::Array<Z::Color>> row = rt::NewArray<Z::Color>(4);
    for (int i = 0; i < 4; ++i)
        (*row)[i] = Z::Color(float(i) / 4.0f, 0, 0, 1);
    // Four pixels end at 0.75, not at 1. Red rises 0.25 per 0.25 of time, hence slope 1.
    c->SetFromColors(row, 0.25f);
    ExpectKeys(c->m_hR.Get(), {{0, 0, 0, 1}, {0.25f, 0.25f, 1, 1}, {0.5f, 0.5f, 1, 1}, {0.75f, 0.75f, 1, 1}}, "ramp");

    Ref<CurveXYZ> xyz = rt::New<CurveXYZ>();
    xyz->m_hY->AddKey(Z::Keyframe(0, 1));
    xyz->m_hZ->AddKey(Z::Keyframe(0, 1));
    // Emptiness is not decided by y or z: with keys on both, a bundle without x keys still reports
    // none.
    EXPECT_FALSE(xyz->HasKeys());
}

TEST(CurveBundles, EvaluationAllocatesNothing)
{
    Ref<CurveXYZ> c = PathOfThreePoints();
    Ref<CurveRGBA> colour = rt::New<CurveRGBA>();
    colour->BuildFromPoints(ListOf<Z::Vector4>({{1, 0, 0, 1}, {0, 1, 0, 0.5f}}), 1.0f);
    Z::Vector3 v;
    Z::Color col;
    // One call of each before the counter is read keeps any first-use allocation out of the
    // measurement.
    c->EvaluateInto(0.1f, &v);
    colour->EvaluateInto(0.1f, &col);
    float sum = 0;
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int i = 0; i < 1000; ++i)
    {
        const float t = float(i) / 1000.0f;
        c->EvaluateInto(t, &v);
        // The results are summed and checked afterwards, so the calls have a use, and no
        // expectation runs inside the measured loop.
        sum += v.x + c->Evaluate(t).y;
        colour->EvaluateInto(t, &col);
        sum += col.g;
    }
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
    EXPECT_GT(sum, 0.0f);
}
}  // namespace curvetest
