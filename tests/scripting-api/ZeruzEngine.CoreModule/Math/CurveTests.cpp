/*
 * Exercises animation curves, keyframes and gradients, whose curve and gradient wrappers reach the
 * engine through a record in m_Ptr. Most curve tests build keys with a helper or a factory, then
 * read the result back through Evaluate, GetKey or the key array. Managed errors are thrown as
 * pointers, so they are caught by pointer too. A test that takes a curve's record away has to put
 * it back, since the wrapper's finaliser releases it later.
 */
#include <cmath>
#include <limits>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::AnimationCurve;
using ZeruzEngine::Gradient;
using ZeruzEngine::Keyframe;
using mathtest::MessageOf;

namespace
{
using mathtest::kNaN;
using mathtest::kInf;

// Copies the list into a managed array in the given order, without sorting or filtering, so the
// curve itself has to do both.
rt::Ref<ZeruzEngine::KeyframeArray> Keys(std::initializer_list<Keyframe> keys)
{
    auto* a = rt::NewArray<Keyframe>(static_cast<int64_t>(keys.size()));
    int32_t i = 0;
    for (const Keyframe& k : keys)
        (*a)[i++] = k;
    return a;
}

TEST(AnimationCurve, LinearAndEaseInOutBuilders)
{
    // The slope (4 - 0) / (2 - 0) = 2 goes on the two tangents that face each other; the first
    // key's outer tangent stays 0.
    rt::Ref<AnimationCurve> line = AnimationCurve::Linear(0, 0, 2, 4);
    ASSERT_EQ(line->get_length(), 2);
    EXPECT_EQ(line->GetKey(0).get_outTangent(), 2.0f);
    EXPECT_EQ(line->GetKey(1).get_inTangent(), 2.0f);
    EXPECT_EQ(line->GetKey(0).get_inTangent(), 0.0f);
    EXPECT_EQ(line->Evaluate(0.5f), 1.0f);
    EXPECT_EQ(line->Evaluate(1.5f), 3.0f);
    // With equal times the slope would divide by zero, so one key with the first value is made and
    // the 9 is dropped.
    rt::Ref<AnimationCurve> point = AnimationCurve::Linear(1, 5, 1, 9);
    ASSERT_EQ(point->get_length(), 1);
    EXPECT_EQ(point->GetKey(0).get_value(), 5.0f);
    rt::Ref<AnimationCurve> ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_EQ(ease->GetKey(0).get_outTangent(), 0.0f);
    EXPECT_EQ(ease->GetKey(1).get_inTangent(), 0.0f);
    // Flat ends: 3s^2 - 2s^3, so 0.15625 at a quarter.
    EXPECT_FLOAT_EQ(ease->Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(ease->Evaluate(0.5f), 0.5f);
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    rt::Ref<AnimationCurve> empty = rt::New<AnimationCurve>();
    EXPECT_EQ(empty->get_length(), 0);
    for (float t : {-100.0f, 0.0f, 3.0f, kInf})
        EXPECT_EQ(empty->Evaluate(t), 0.0f);
    // With one key there is no span to wrap or interpolate over, so tangents, wrap modes and even
    // a NaN time have no effect.
    rt::Ref<AnimationCurve> one = rt::New<AnimationCurve>(Keys({Keyframe(2, 7, 5, -5)}));
    one->set_preWrapMode(2);   // loop
    one->set_postWrapMode(4);  // ping-pong
    for (float t : {-100.0f, 2.0f, 2.5f, 1e9f, kNaN})
        EXPECT_EQ(one->Evaluate(t), 7.0f) << t;
}

TEST(AnimationCurve, TimesOutsideTheKeysFollowTheWrapModes)
{
    // (0, 0) and (1, 1) with slopes 1: the straight line.
    rt::Ref<AnimationCurve> c = rt::New<AnimationCurve>(Keys({Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)}));
    // New curves clamp at both ends.
    EXPECT_EQ(c->Evaluate(-3), 0.0f);
    EXPECT_EQ(c->Evaluate(5), 1.0f);
    c->set_postWrapMode(2);  // loop
    EXPECT_EQ(c->Evaluate(1.0f), 0.0f);  // the end wraps to the start
    EXPECT_FLOAT_EQ(c->Evaluate(1.25f), 0.25f);
    // Looping drops whole periods: 7.75 - 7 = 0.75.
    EXPECT_FLOAT_EQ(c->Evaluate(7.75f), 0.75f);
    c->set_preWrapMode(4);  // ping-pong: mirrored
    EXPECT_FLOAT_EQ(c->Evaluate(-0.25f), 0.25f);
    // Mirroring at 0 gives 1.25, and mirroring again at 1 gives 2 - 1.25 = 0.75.
    EXPECT_FLOAT_EQ(c->Evaluate(-1.25f), 0.75f);
}

TEST(AnimationCurve, WrapModesConvertWhenStored)
{
    rt::Ref<AnimationCurve> c = rt::New<AnimationCurve>();
    // Of the values tried, 0, 2, 4 and 8 read back as set; the others, negative or too large ones
    // included, become 8.
    struct Case
    {
        int32_t set;
        int32_t read;
    } cases[] = {{0, 0}, {1, 8}, {2, 2}, {3, 8}, {4, 4}, {8, 8}, {-1, 8}, {99, 8}};
    for (const Case& k : cases)
    {
        c->set_preWrapMode(k.set);
        c->set_postWrapMode(k.set);
        EXPECT_EQ(c->get_preWrapMode(), k.read) << k.set;
        EXPECT_EQ(c->get_postWrapMode(), k.read) << k.set;
    }
}

TEST(AnimationCurve, KeysStaySortedAndFinite)
{
    // Five keys go in and three stay: the NaN time and the infinite value are dropped and the rest
    // sorted by time. The infinite key comes before the good one at time 1 and must not take its
    // place, hence the value 10 checked below.
    rt::Ref<AnimationCurve> c =
        rt::New<AnimationCurve>(Keys({Keyframe(2, 20), Keyframe(kNaN, 1), Keyframe(0, 0), Keyframe(1, kInf), Keyframe(1, 10)}));
    rt::Ref<ZeruzEngine::KeyframeArray> keys = c->get_keys();
    ASSERT_EQ(keys->get_Length(), 3);
    EXPECT_EQ((*keys)[0].get_time(), 0.0f);
    EXPECT_EQ((*keys)[1].get_time(), 1.0f);
    EXPECT_EQ((*keys)[2].get_time(), 2.0f);
    // A time already in use is refused with -1, and the old key keeps its value of 10 instead of
    // 99.
    EXPECT_EQ(c->AddKey(Keyframe(1, 99)), -1);
    EXPECT_EQ(c->get_length(), 3);
    EXPECT_EQ(c->GetKey(1).get_value(), 10.0f);
    // AddKey returns the index after sorting: among 0, 1, 1.5 and 2 the new key is at 2.
    EXPECT_EQ(c->AddKey(Keyframe(1.5f, 15)), 2);
    EXPECT_EQ(c->AddKey(Keyframe(-1, -10)), 0);
    EXPECT_EQ(c->get_length(), 5);
    c->RemoveKey(0);
    EXPECT_EQ(c->GetKey(0).get_time(), 0.0f);
    // Replaces all the keys and sorts again, so time 3 comes before 5.
    c->set_keys(Keys({Keyframe(5, 1), Keyframe(3, 2)}));
    EXPECT_EQ(c->get_length(), 2);
    EXPECT_EQ(c->get_Item(0).get_time(), 3.0f);
}

TEST(AnimationCurve, BadIndicesRaiseAndLeaveTheCurve)
{
    rt::Ref<AnimationCurve> c = AnimationCurve::Linear(0, 0, 1, 1);
    try
    {
        // Two keys make 1 the last good index, so 2 is the first bad one.
        c->RemoveKey(2);
        ADD_FAILURE() << "no exception";
    }
    catch (System::IndexOutOfRangeException* e)
    {
        EXPECT_EQ(MessageOf(e), "RemoveKey");
    }
    EXPECT_EQ(c->get_length(), 2);
    // The engine writes the default key before it raises.
    typedef void (*GetKeyFn)(AnimationCurve*, int32_t, Keyframe*);
    // Calls the engine function directly, because the wrapper's GetKey returns by value and a
    // throw would hide what was written to the output.
    auto getKey = reinterpret_cast<GetKeyFn>(const_cast<void*>(RuntimeLookupInternalCall("ZeruzEngine.AnimationCurve::GetKey_Injected")));
    ASSERT_NE(getKey, nullptr);
    // The nines make it visible that the engine overwrote the key.
    Keyframe out(9, 9, 9, 9);
    try
    {
        getKey(c.Get(), -1, &out);
        ADD_FAILURE() << "no exception";
    }
    catch (System::IndexOutOfRangeException* e)
    {
        EXPECT_EQ(MessageOf(e), "GetKey");
    }
    EXPECT_EQ(out.m_Time, 0.0f);
    EXPECT_EQ(out.m_Value, 0.0f);
    // The engine's default key has weights of one third, while the managed Keyframe constructors
    // leave them at 0.
    EXPECT_EQ(out.m_InWeight, 1.0f / 3.0f);
    EXPECT_EQ(out.m_OutWeight, 1.0f / 3.0f);
    EXPECT_THROW(c->GetKey(5), System::IndexOutOfRangeException*);
}

TEST(AnimationCurve, ACurveWithoutARecordRaisesArgumentNull)
{
    rt::Ref<AnimationCurve> c = AnimationCurve::Linear(0, 0, 1, 1);
    // Kept aside so that the record can be put back after the failing calls.
    void* record = c->m_Ptr;
    c->m_Ptr = nullptr;
    try
    {
        c->Evaluate(0.5f);
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentNullException* e)
    {
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self");
    }
    EXPECT_THROW(c->get_length(), System::ArgumentNullException*);
    c->m_Ptr = record;
    EXPECT_EQ(c->Evaluate(0.5f), 0.5f);
}

TEST(AnimationCurve, Equality)
{
    rt::Ref<AnimationCurve> a = AnimationCurve::Linear(0, 0, 2, 4);
    // Has a record of its own, so equality with the first curve has to come from the contents.
    rt::Ref<AnimationCurve> b = AnimationCurve::Linear(0, 0, 2, 4);
    rt::Ref<AnimationCurve> other = AnimationCurve::Linear(0, 0, 2, 5);
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_FALSE(a->Equals(other));
    EXPECT_FALSE(a->Equals(rt::Ref<AnimationCurve>()));
    // Wrap modes are part of equality: the keys still match, the curves do not.
    b->set_postWrapMode(2);
    EXPECT_FALSE(a->Equals(b));
    rt::Ref<Gradient> g = rt::New<Gradient>();
    // The cast selects the overload taking any object, where another type or null gives false
    // instead of raising.
    EXPECT_FALSE(a->Equals(static_cast<const System::Object*>(g.Get())));
    EXPECT_FALSE(a->Equals(static_cast<const System::Object*>(nullptr)));
    EXPECT_TRUE(a->Equals(static_cast<const System::Object*>(a.Get())));
    // Same object: equal without asking the engine, even without a record.
    void* record = a->m_Ptr;
    a->m_Ptr = nullptr;
    EXPECT_TRUE(a->Equals(a));
    a->m_Ptr = record;
    // The hash is the low 32 bits of the record's address, not of the keys, so the record must be
    // back in place first.
    EXPECT_EQ(a->GetHashCode(), static_cast<int32_t>(reinterpret_cast<uintptr_t>(record)));
}

TEST(Keyframe, ConstructorsZeroTheRest)
{
    Keyframe k(1, 2);
    EXPECT_EQ(k.get_inTangent(), 0.0f);
    EXPECT_EQ(k.get_outTangent(), 0.0f);
    EXPECT_EQ(k.m_WeightedMode, 0);
    EXPECT_EQ(k.m_InWeight, 0.0f);
    Keyframe t(1, 2, 3, 4);
    EXPECT_EQ(t.get_inTangent(), 3.0f);
    EXPECT_EQ(t.m_OutWeight, 0.0f);
}

TEST(Gradient, RecordsAndEquality)
{
    rt::Ref<Gradient> a = rt::New<Gradient>();
    rt::Ref<Gradient> b = rt::New<Gradient>();
    ASSERT_NE(a->m_Ptr, nullptr);
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->Equals(b));  // two default gradients
    // Takes the other record as a raw pointer; a null one is simply unequal.
    EXPECT_TRUE(a->Internal_Equals(a->m_Ptr));
    EXPECT_FALSE(a->Internal_Equals(nullptr));
    EXPECT_FALSE(a->Equals(static_cast<const System::Object*>(AnimationCurve::Linear(0, 0, 1, 1).Get())));
    b->Cleanup();
    EXPECT_EQ(b->m_Ptr, nullptr);
    // A second Cleanup raises, unlike RectOffset's Destroy, which can be repeated.
    EXPECT_THROW(b->Cleanup(), System::ArgumentNullException*);
}
}  // namespace
