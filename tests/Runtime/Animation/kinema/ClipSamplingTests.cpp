/*
 * Checks the clip builders against the sampler: keys go into the streamed, dense and constant
 * parts, and evaluation must give back the source values. A finished stream is a run of frames,
 * each a time word, a key count and five words per key (curve index, then four cubic
 * coefficients), closed by a frame at infinity. Evaluation needs a memory, which keeps the stream
 * cursor between calls, and an output whose values run streamed, dense, constant. A streamed
 * builder is created, finished and destroyed in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

namespace
{
using kinema::Clip;
using kinema::ClipMemory;
using kinema::ClipOutput;

// Reinterprets the bits of a stream word, since times, counts and coefficients share one uint32_t
// array. memcpy does this without breaking the aliasing rules.
float WordFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

class ClipSamplingTest : public ::testing::Test
{
protected:
    kinema::memory::ChainedAllocator alloc{1 << 16, kMemAnimation};

    // Curve i of the vector becomes curve i of the clip, so output value i can be compared with
    // curves[i]. The clip lives in the fixture's allocator, so the reference outlasts this call.
    Clip& StreamedFrom(std::vector<AnimationCurve>& curves)
    {
        Clip& clip = *kinema::CreateClip(alloc);
        kinema::StreamedClipBuilder* b = kinema::StreamedClipBuilder::Create(int32_t(curves.size()), 0);
        for (size_t i = 0; i < curves.size(); ++i)
            b->AddFloatCurve(int32_t(i), curves[i]);
        // Finish writes the frames into the clip, so it has to run before the builder is
        // destroyed.
        kinema::StreamedClipBuilder::Finish(*b, clip.m_StreamedClip, alloc);
        kinema::StreamedClipBuilder::Destroy(b);
        return clip;
    }
};

TEST_F(ClipSamplingTest, StreamedFramesHoldSortedConstantAndSegmentKeys)
{
    Clip& empty = *kinema::CreateClip(alloc);
    kinema::StreamedClipBuilder* none = kinema::StreamedClipBuilder::Create(0, 0);
    kinema::StreamedClipBuilder::Finish(*none, empty.m_StreamedClip, alloc);
    kinema::StreamedClipBuilder::Destroy(none);
    // Sizes count 32-bit words. A stream without curves is just the terminator: infinity as a
    // float, then zero keys.
    ASSERT_EQ(empty.m_StreamedClip.dataSize, 2u);
    EXPECT_EQ(empty.m_StreamedClip.data[0], 0x7f800000u);
    EXPECT_EQ(empty.m_StreamedClip.data[1], 0u);

    // Curve 1 has one key at 0.5; the vector curve (2..4) keys at 0 and 0.5.
    Keyframe one(0.5f, 3.0f);
    AnimationCurve single;
    single.Assign(&one, 1);
    KeyframeTpl<Vector3f> vk[2] = {KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)), KeyframeTpl<Vector3f>(0.5f, Vector3f(4, 5, 6))};
    AnimationCurveVec3 vec;
    vec.Assign(vk, 2);
    Clip& clip = *kinema::CreateClip(alloc);
    kinema::StreamedClipBuilder* b = kinema::StreamedClipBuilder::Create(5, 16);
    // The vector curve is added before curve 1, yet keys within a frame come out sorted by curve
    // index. Curve 0 gets no keys and appears in no frame, though it counts among the five.
    b->AddVector3Curve(2, vec);
    b->AddFloatCurve(1, single);
    kinema::StreamedClipBuilder::Finish(*b, clip.m_StreamedClip, alloc);
    kinema::StreamedClipBuilder::Destroy(b);
    const uint32_t* w = clip.m_StreamedClip.data.Get();
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 5u);
    // Frame at the most negative time: curves 1, 2, 3, 4 hold their first values.
    EXPECT_EQ(WordFloat(w[0]), kinema::kStreamedClipBeginTime);
    ASSERT_EQ(w[1], 4u);
    const uint32_t order[4] = {1, 2, 3, 4};
    const float first[4] = {3, 1, 2, 3};
    for (int k = 0; k < 4; ++k)
    {
        // Keys start at word 2 and take five words each, so the key for k = 1 starts at word 7.
        // The cubic coefficient is zero because the curve only holds its value here, which sits in
        // the last word.
        EXPECT_EQ(w[2 + 5 * k], order[k]);
        EXPECT_EQ(WordFloat(w[2 + 5 * k + 1]), 0.0f);
        EXPECT_EQ(WordFloat(w[2 + 5 * k + 4]), first[k]);
    }
    // Frame at 0: the vector's segment cubic.
    const uint32_t* f1 = w + 2 + 20;
    EXPECT_EQ(WordFloat(f1[0]), 0.0f);
    // Curve 1 has no key at time 0, so only the three components of the vector are stored.
    EXPECT_EQ(f1[1], 3u);
    EXPECT_EQ(f1[2], 2u);
    // Frame at 0.5: the single key's constant, then the vector's last values.
    const uint32_t* f2 = f1 + 2 + 15;
    EXPECT_EQ(WordFloat(f2[0]), 0.5f);
    ASSERT_EQ(f2[1], 4u);
    EXPECT_EQ(f2[2], 1u);
    EXPECT_EQ(WordFloat(f2[2 + 4]), 3.0f);
    EXPECT_EQ(WordFloat(f2[2 + 5 + 4]), 4.0f);
    const uint32_t* end = f2 + 2 + 20;
    // Frames of 22, 17 and 22 words plus the terminator's 2 give a size of 63.
    EXPECT_EQ(size_t(end + 2 - w), size_t(clip.m_StreamedClip.dataSize));
    EXPECT_EQ(end[0], 0x7f800000u);
    // The check takes a whole clip constant, so the clip is wrapped in one. A null result means
    // that no fault was found.
    EXPECT_EQ(kinema::FindClipMuscleConstantFault([&] {
        kinema::ClipMuscleConstant c;
        c.m_Clip = &clip;
        return c;
    }()),
        nullptr);
}

TEST_F(ClipSamplingTest, StreamedSamplingFollowsTheSourceCurvesAndItsCursor)
{
    // A fixed seed makes each run draw the same curves and times.
    std::mt19937 rng(20261217);
    std::vector<AnimationCurve> curves;
    for (int i = 0; i < 9; ++i)
        curves.push_back(cliptest::RandomCurve(rng, 1 + i % 5));
    Clip& clip = StreamedFrom(curves);
    ClipMemory* mem = kinema::CreateClipMemory(clip, alloc);
    ClipOutput* out = kinema::CreateClipOutput(clip, alloc);
    // Times start before the first possible key at 0 and run past the last one, which with five
    // keys lies below 0.45 + 4 * 0.5 = 2.45. Their random order makes the cursor both advance and
    // rewind.
    std::uniform_real_distribution<float> when(-0.5f, 3.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const float t = when(rng);
        kinema::EvaluateClip(clip, t, *mem, *out);
        for (size_t i = 0; i < curves.size(); ++i)
        {
            const float expected = curves[i].Evaluate(t);
            // The tolerance is relative above 1, since steep random slopes can carry the cubic
            // well past its keys and rounding errors grow with the value.
            ASSERT_NEAR(out->m_Values[i], expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << "curve " << i << " t " << t;
        }
    }

    // Forward, the same time again reads nothing; an earlier time rewinds.
    kinema::EvaluateClip(clip, 1.0f, *mem, *out);
    // The cursor is a byte offset, whereas dataSize counts words, hence the factor 4 below.
    const uint32_t at = mem->m_ReadByteOffset;
    const float before = out->m_Values[4];
    EXPECT_GT(at, 0u);
    kinema::EvaluateClip(clip, 1.0f, *mem, *out);
    EXPECT_EQ(mem->m_ReadByteOffset, at);
    EXPECT_EQ(out->m_Values[4], before);
    kinema::EvaluateClip(clip, -1.0f, *mem, *out);
    // The keys lie at 0 or later, so at -1 only the opening frame applies: 8 header bytes plus 9
    // keys of 20 bytes, 188 in all.
    EXPECT_EQ(mem->m_ReadByteOffset, 2u * 4 + 9u * 20) << "only the first frame is read again";
    // An infinite time stops at the terminating frame.
    kinema::EvaluateClip(clip, std::numeric_limits<float>::infinity(), *mem, *out);
    // The cursor ends in front of the two-word terminator and does not step over it.
    EXPECT_EQ(mem->m_ReadByteOffset, (clip.m_StreamedClip.dataSize - 2) * 4);
    kinema::DestroyClipOutput(out, alloc);
    kinema::DestroyClipMemory(mem, alloc);
    // Destroying a null memory is allowed.
    kinema::DestroyClipMemory(nullptr, alloc);
}

TEST_F(ClipSamplingTest, DenseRowsAreTheCurvesAtFrameTimesAndInterpolateLinearly)
{
    Clip& clip = *kinema::CreateClip(alloc);
    struct FrameCase
    {
        float begin, end, rate;
        int32_t frames;
    };
    // The frame count is duration times rate, rounded up, plus one, and at least two: 0.5 * 10
    // gives 5 + 1 = 6, while 0.51 * 10 rounds up to 6 and gives 7. A zero or negative duration
    // gives 2.
    for (const FrameCase& c : {FrameCase{0, 0, 30, 2}, FrameCase{0, 0.5f, 10, 6}, FrameCase{0, 0.51f, 10, 7}, FrameCase{1, 0.5f, 10, 2}})
    {
        kinema::DenseClipBuilder::Init(clip.m_DenseClip, 3, alloc, c.begin, c.end, c.rate);
        EXPECT_EQ(clip.m_DenseClip.m_FrameCount, c.frames) << c.end;
        EXPECT_EQ(clip.m_DenseClip.m_SampleArraySize, uint32_t(c.frames) * 3);
    }

    // Rows a 32-bit sample count cannot hold leave the dense part empty.
    kinema::DenseClipBuilder::Init(clip.m_DenseClip, 100000, alloc, 0.0f, 1000.0f, 60.0f);
    EXPECT_EQ(clip.m_DenseClip.m_SampleArraySize, 0u);
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 0u);
    EXPECT_TRUE(clip.m_DenseClip.m_SampleArray.IsNull());

    std::mt19937 rng(5);
    AnimationCurve a = cliptest::RandomCurve(rng, 4);
    KeyframeTpl<Vector3f> vk[2] = {KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)), KeyframeTpl<Vector3f>(1.0f, Vector3f(3, 2, 1))};
    AnimationCurveVec3 v;
    v.Assign(vk, 2);
    const float begin = 0.25f, rate = 20.0f;
    // A duration of 1.25 at rate 20 gives 25 steps and so 26 frames. The vector curve ends at 1.0,
    // and its later rows hold the last key's values.
    kinema::DenseClipBuilder::Init(clip.m_DenseClip, 4, alloc, begin, 1.5f, rate);
    kinema::DenseClipBuilder::AddFloatCurve(clip.m_DenseClip, 0, a);
    kinema::DenseClipBuilder::AddVector3Curve(clip.m_DenseClip, 1, v);
    const int32_t frames = clip.m_DenseClip.m_FrameCount;
    ASSERT_EQ(frames, 26);
    ClipMemory* mem = kinema::CreateClipMemory(clip, alloc);
    ClipOutput* out = kinema::CreateClipOutput(clip, alloc);
    // Rows follow one another with four values each, so rows[i * 4] is curve 0 in row i and the
    // vector takes columns 1 to 3.
    const float* rows = clip.m_DenseClip.m_SampleArray.Get();
    for (int32_t i = 0; i < frames; ++i)
    {
        const float t = begin + float(i) / rate;
        kinema::EvaluateClip(clip, t, *mem, *out);
        ASSERT_NEAR(out->m_Values[0], a.EvaluateClamp(t), 1e-5f) << i;
        ASSERT_NEAR(out->m_Values[3], v.EvaluateClamp(t).z, 1e-5f) << i;
        if (i + 1 < frames)
        {
            kinema::EvaluateClip(clip, t + 0.25f / rate, *mem, *out);
            // Between frames the sampler blends two neighbouring rows, so the expected value is
            // built from the rows and not from the source curve, which may bend in between. The
            // last frame has no next row and is left out.
            const float lerp = rows[size_t(i) * 4] + 0.25f * (rows[size_t(i + 1) * 4] - rows[size_t(i) * 4]);
            ASSERT_NEAR(out->m_Values[0], lerp, 1e-5f) << i;
        }
    }
    // Within one frame before the start: extrapolated from rows 0 and 1;
    // further out, row 0; past the end, the last row.
    kinema::EvaluateClip(clip, begin - 0.5f / rate, *mem, *out);
    // Half a frame early is frame position -0.5, so the line through rows 0 and 1 is carried back
    // by half a step.
    EXPECT_NEAR(out->m_Values[0], rows[0] - 0.5f * (rows[4] - rows[0]), 1e-5f);
    kinema::EvaluateClip(clip, begin - 3.0f / rate, *mem, *out);
    EXPECT_EQ(out->m_Values[0], rows[0]);
    // The frame number for this time would not fit in an integer, yet the result is the last row.
    // NaN, tested next, gives row 0.
    kinema::EvaluateClip(clip, 1e30f, *mem, *out);
    EXPECT_EQ(out->m_Values[0], rows[size_t(frames - 1) * 4]);
    kinema::EvaluateClip(clip, std::numeric_limits<float>::quiet_NaN(), *mem, *out);
    EXPECT_EQ(out->m_Values[0], rows[0]);
}

TEST_F(ClipSamplingTest, ConstantValuesFollowTheOthersAndSizesFitInPlace)
{
    std::mt19937 rng(9);
    std::vector<AnimationCurve> curves = {cliptest::RandomCurve(rng, 3), cliptest::RandomCurve(rng, 2)};
    Clip& clip = StreamedFrom(curves);
    // Frames lie at 0, 0.25, 0.5, 0.75 and 1, so the sample at 0.5 below hits a row and needs no
    // interpolation.
    kinema::DenseClipBuilder::Init(clip.m_DenseClip, 1, alloc, 0, 1, 4);
    kinema::DenseClipBuilder::AddFloatCurve(clip.m_DenseClip, 0, curves[0]);
    kinema::AllocateBlobArray(clip.m_ConstantClip.curveCount, clip.m_ConstantClip.data, 3, alloc);
    for (uint32_t i = 0; i < 3; ++i)
        clip.m_ConstantClip.data[i] = 10.0f + float(i);

    // Laid out by an in-place allocator at an odd offset with the queried sizes.
    const size_t offset = 4;
    const size_t memBytes = kinema::GetClipMemorySize(clip, offset);
    // Padding depends on where an object starts, so the output's size is asked for at the place
    // where the memory ends. The queries must follow the order of creation below.
    const size_t outBytes = kinema::GetClipOutputSize(clip, offset + memBytes);
    // Two streamed curves need at least 20 bytes of cache each on top of the struct.
    EXPECT_GE(memBytes, sizeof(ClipMemory) + 2 * 20);
    // Storage made of 64-bit words fixes the block's alignment, so the offset of 4 really is off
    // an 8-byte boundary. The + 1 makes up for the division rounding down.
    std::vector<uint64_t> block((offset + memBytes + outBytes) / 8 + 1);
    kinema::memory::InPlaceAllocator place(reinterpret_cast<uint8_t*>(block.data()) + offset, memBytes + outBytes);
    ClipMemory* all = kinema::CreateClipMemory(clip, place);
    ClipOutput* out = kinema::CreateClipOutput(clip, place);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(out, nullptr);
    // Two streamed values at 0 and 1, one dense value at 2 and three constants at 3 to 5.
    ASSERT_EQ(out->m_Count, 6u);
    kinema::EvaluateClip(clip, 0.5f, *all, *out);
    EXPECT_NEAR(out->m_Values[0], curves[0].Evaluate(0.5f), 1e-5f);
    EXPECT_NEAR(out->m_Values[2], curves[0].EvaluateClamp(0.5f), 1e-5f);
    EXPECT_EQ(out->m_Values[3], 10.0f);
    EXPECT_EQ(out->m_Values[5], 12.0f);

    // A sampler for fewer curves copies only as many constants.
    ClipMemory* partial = kinema::CreateClipMemory(clip, 4, alloc);
    ClipOutput* small = kinema::CreateClipOutput(6, alloc);
    small->m_Values[4] = -1.0f;
    kinema::EvaluateClip(clip, 0.5f, *partial, *small);
    EXPECT_EQ(small->m_Values[3], 10.0f);
    EXPECT_EQ(small->m_Values[4], -1.0f);
    kinema::ClearClipOutput(*small);
    EXPECT_EQ(small->m_Values[3], 0.0f);

    // Only constants: the values are copied and the cursor stays put.
    Clip& constants = *kinema::CreateClip(alloc);
    constants.m_ConstantClip = clip.m_ConstantClip;
    ClipMemory* cm = kinema::CreateClipMemory(constants, alloc);
    ClipOutput* co = kinema::CreateClipOutput(constants, alloc);
    EXPECT_EQ(cm->m_StreamedCache, nullptr);
    kinema::EvaluateClip(constants, 3.0f, *cm, *co);
    EXPECT_EQ(co->m_Values[2], 12.0f);
    // Without a stream there is nothing to cache, so the cached time stays at minus infinity.
    EXPECT_EQ(cm->m_CachedTime, -std::numeric_limits<float>::infinity());
}

TEST_F(ClipSamplingTest, ConstantKeysStartAtTheStreamsBeginning)
{
    const float times[3] = {0.0f, 0.5f, 1.0f};
    const float values[3] = {1.0f, 2.0f, 3.0f};
    Clip& clip = *kinema::CreateClip(alloc);
    kinema::StreamedClipBuilder* b = kinema::StreamedClipBuilder::Create(1, 3);
    b->AddConstantKeys(0, times, values, 3);
    kinema::StreamedClipBuilder::Finish(*b, clip.m_StreamedClip, alloc);
    kinema::StreamedClipBuilder::Destroy(b);
    // Three frames of 2 + 5 words plus the terminator make 23. The first constant key takes the
    // opening frame itself, whereas a float curve's first key gets a frame in addition to the
    // opening one.
    ASSERT_EQ(clip.m_StreamedClip.dataSize, 3u * 7 + 2);

    // A key time that is not a number (stored curves can hold one) is left out.
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 2.0f)};
    AnimationCurve stored;
    stored.m_Curve.assign(keys, keys + 2);
    stored.m_Curve[1].time = std::numeric_limits<float>::quiet_NaN();
    Clip& odd = *kinema::CreateClip(alloc);
    kinema::StreamedClipBuilder* nb = kinema::StreamedClipBuilder::Create(1, 0);
    nb->AddFloatCurve(0, stored);
    kinema::StreamedClipBuilder::Finish(*nb, odd.m_StreamedClip, alloc);
    kinema::StreamedClipBuilder::Destroy(nb);
    // What remains is the key at 0, which yields the opening frame and its own: 2 * 7 + 2 = 16
    // words.
    EXPECT_EQ(odd.m_StreamedClip.dataSize, 2u * 7 + 2);
    EXPECT_EQ(WordFloat(clip.m_StreamedClip.data[0]), kinema::kStreamedClipBeginTime);
    ClipMemory* mem = kinema::CreateClipMemory(clip, alloc);
    ClipOutput* out = kinema::CreateClipOutput(clip, alloc);
    const float at[4] = {-5.0f, 0.25f, 0.75f, 2.0f};
    // Constant keys step and do not blend: 0.25 still gives 1 and 0.75 gives 2. Before the first
    // key its value applies, and after the last one 3 holds.
    const float expected[4] = {1.0f, 1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i)
    {
        kinema::EvaluateClip(clip, at[i], *mem, *out);
        EXPECT_EQ(out->m_Values[0], expected[i]) << at[i];
    }
}
}  // namespace
