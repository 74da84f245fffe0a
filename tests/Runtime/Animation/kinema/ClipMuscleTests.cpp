/*
 * Checks how animation clip constants and the poses and fixed arrays inside them are stored, read
 * back, converted from older versions and refused when malformed. Most tests build a constant,
 * write it with cliptest::Write and read the bytes with the streamed reader, the safe reader or
 * both; the safe reader also takes a type tree, whose root version decides which conversion runs.
 * ExpectSameConstant compares results field by field, and RefusalLog counts refusals. The last
 * test skips the readers and uses a blob image directly as a constant.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
using kinema::ClipMuscleConstant;
using kinema::float3;

// Counts refused clip constants while it is in scope. Registration and removal use the same
// function and this pointer, so a copy would remove a callback it never registered.
struct RefusalLog
{
    int count = 0;
    RefusalLog() { RegisterLogCallback(&RefusalLog::Seen, this); }
    ~RefusalLog() { UnregisterLogCallback(&RefusalLog::Seen, this); }
    static void Seen(const LogEntry& entry, void* self)
    {
        if (std::strstr(entry.message, "Animation clip constant refused") != nullptr)
            ++static_cast<RefusalLog*>(self)->count;
    }
};

class ClipMuscleConstantTest : public ::testing::Test
{
protected:
    // Declared ahead of scope so that it is built first and destroyed last; scope refers to it
    // throughout.
    kinema::memory::ChainedAllocator alloc{4096, kMemAnimation};
    kinema::ScopedTransferAllocator scope{alloc};
};

// Copies the stream so that two clips can be compared by value. With dataSize 0 the range is
// empty, which also covers a null data pointer.
std::vector<uint32_t> Words(const kinema::StreamedClip& s)
{
    return std::vector<uint32_t>(s.data.Get(), s.data.Get() + s.dataSize);
}
// A null pointer gives an empty vector whatever n is, so an array that was never allocated equals
// one of length zero.
std::vector<float> Samples(const float* p, uint32_t n)
{
    return p == nullptr ? std::vector<float>() : std::vector<float>(p, p + n);
}

// Compares contents, not addresses, and floats exactly, since storing must not change a bit of
// them. It has to return void because ASSERT macros return from the function they stand in; a
// failed one ends this comparison but not the calling test.
void ExpectSameConstant(const ClipMuscleConstant& a, const ClipMuscleConstant& b)
{
    EXPECT_TRUE(a.m_DeltaPose == b.m_DeltaPose);
    EXPECT_TRUE(a.m_StartX == b.m_StartX);
    EXPECT_TRUE(a.m_StopX == b.m_StopX);
    EXPECT_TRUE(a.m_RightFootStartX == b.m_RightFootStartX);
    EXPECT_TRUE(a.m_AverageSpeed == b.m_AverageSpeed);
    EXPECT_EQ(a.m_StartTime, b.m_StartTime);
    EXPECT_EQ(a.m_StopTime, b.m_StopTime);
    EXPECT_EQ(a.m_CycleOffset, b.m_CycleOffset);
    EXPECT_EQ(0, std::memcmp(a.m_IndexArray, b.m_IndexArray, sizeof(a.m_IndexArray)));
    // A fatal check, because the loop below indexes both delta arrays with the count of a.
    ASSERT_EQ(a.m_ValueArrayCount, b.m_ValueArrayCount);
    for (uint32_t i = 0; i < a.m_ValueArrayCount; ++i)
        EXPECT_TRUE(a.m_ValueArrayDelta[i] == b.m_ValueArrayDelta[i]);
    EXPECT_EQ(Samples(a.m_ValueArrayReferencePose.Get(), a.m_ValueArrayReferencePoseCount),
        Samples(b.m_ValueArrayReferencePose.Get(), b.m_ValueArrayReferencePoseCount));
    // The flags are gathered into two arrays in the same order so that one memcmp covers them. A
    // new flag must be added to both lists at the same position.
    const bool flagsA[] = {a.m_Mirror, a.m_LoopTime, a.m_LoopBlend, a.m_LoopBlendOrientation, a.m_LoopBlendPositionY,
        a.m_LoopBlendPositionXZ, a.m_StartAtOrigin, a.m_KeepOriginalOrientation, a.m_KeepOriginalPositionY,
        a.m_KeepOriginalPositionXZ, a.m_HeightFromFeet};
    const bool flagsB[] = {b.m_Mirror, b.m_LoopTime, b.m_LoopBlend, b.m_LoopBlendOrientation, b.m_LoopBlendPositionY,
        b.m_LoopBlendPositionXZ, b.m_StartAtOrigin, b.m_KeepOriginalOrientation, b.m_KeepOriginalPositionY,
        b.m_KeepOriginalPositionXZ, b.m_HeightFromFeet};
    EXPECT_EQ(0, std::memcmp(flagsA, flagsB, sizeof(flagsA)));
    // Both clips are dereferenced next, so a null one has to stop the comparison here.
    ASSERT_FALSE(a.m_Clip.IsNull());
    ASSERT_FALSE(b.m_Clip.IsNull());
    const kinema::Clip& ca = *a.m_Clip;
    const kinema::Clip& cb = *b.m_Clip;
    EXPECT_EQ(Words(ca.m_StreamedClip), Words(cb.m_StreamedClip));
    EXPECT_EQ(ca.m_StreamedClip.curveCount, cb.m_StreamedClip.curveCount);
    EXPECT_EQ(ca.m_DenseClip.m_FrameCount, cb.m_DenseClip.m_FrameCount);
    EXPECT_EQ(ca.m_DenseClip.m_CurveCount, cb.m_DenseClip.m_CurveCount);
    EXPECT_EQ(ca.m_DenseClip.m_SampleRate, cb.m_DenseClip.m_SampleRate);
    EXPECT_EQ(ca.m_DenseClip.m_BeginTime, cb.m_DenseClip.m_BeginTime);
    EXPECT_EQ(Samples(ca.m_DenseClip.m_SampleArray.Get(), ca.m_DenseClip.m_SampleArraySize),
        Samples(cb.m_DenseClip.m_SampleArray.Get(), cb.m_DenseClip.m_SampleArraySize));
    EXPECT_EQ(Samples(ca.m_ConstantClip.data.Get(), ca.m_ConstantClip.curveCount),
        Samples(cb.m_ConstantClip.data.Get(), cb.m_ConstantClip.curveCount));
}

TEST_F(ClipMuscleConstantTest, DefaultConstantWritesAndReadsBackAsTheDefaultsWithAnEmptyClip)
{
    ClipMuscleConstant written;
    EXPECT_TRUE(written.m_Clip.IsNull());
    EXPECT_EQ(written.m_StopTime, 1.0f);
    EXPECT_TRUE(written.m_StartAtOrigin && written.m_KeepOriginalPositionY && !written.m_LoopTime);
    EXPECT_TRUE(written.m_DeltaPose.m_RootX.q == kinema::float4(0, 0, 0, 1));
    EXPECT_TRUE(written.m_DeltaPose.m_LeftHandPose.m_GrabX.s == float3(1, 1, 1));
    const std::vector<uint8_t> bytes = cliptest::Write(written);
    // The clip was null before the write, so writing changes its argument: it gains an empty clip,
    // which the comparisons below rely on.
    ASSERT_FALSE(written.m_Clip.IsNull()) << "the writer gives the constant an empty clip";

    ClipMuscleConstant streamed;
    ASSERT_TRUE(cliptest::StreamedRead(streamed, bytes));
    ClipMuscleConstant safe;
    ASSERT_TRUE(cliptest::SafeRead(safe, cliptest::Tree(written), bytes));
    for (const ClipMuscleConstant* c : {&streamed, &safe})
    {
        // The temporary is a copy at another address, so its m_Clip must still lead to a clip
        // after copying.
        ExpectSameConstant(ClipMuscleConstant(written), *c);
        const kinema::Clip& clip = *c->m_Clip;
        EXPECT_EQ(clip.TotalCurveCount(), 0u);
        EXPECT_EQ(clip.m_StreamedClip.dataSize, 0u);
        EXPECT_TRUE(clip.m_StreamedClip.data.IsNull() && clip.m_DenseClip.m_SampleArray.IsNull() && c->m_ValueArrayDelta.IsNull());
        // The last slot of the array; -1 is the value of a slot that uses no curve, the only kind
        // possible with no curves.
        EXPECT_EQ(c->m_IndexArray[199], -1);
    }
}

TEST_F(ClipMuscleConstantTest, EveryReaderGivesBackTheWrittenConstantInEitherByteOrder)
{
    ClipMuscleConstant source;
    cliptest::BuildSampleConstant(source, alloc, 7);
    const std::vector<uint8_t> bytes = cliptest::Write(source);
    const TypeTree tree = cliptest::Tree(source);

    ClipMuscleConstant streamed;
    ASSERT_TRUE(cliptest::StreamedRead(streamed, bytes));
    ExpectSameConstant(source, streamed);
    ClipMuscleConstant safe;
    ASSERT_TRUE(cliptest::SafeRead(safe, tree, bytes));
    ExpectSameConstant(source, safe);
    ClipMuscleConstant swapped;
    // The type tree tells the swap how wide each field is. The swapped bytes are then read with
    // kSwapEndianess and must give the same constant as the unswapped ones.
    ASSERT_TRUE(cliptest::SafeRead(swapped, tree, SwapObjectBytes(tree, bytes), kSwapEndianess));
    ExpectSameConstant(source, swapped);
    // The reader's arrays come from the transfer's allocator.
    bool inChunk = false;
    // The clip may lie in any chunk, so the whole chain is searched. The end of a chunk is
    // exclusive.
    for (const auto* chunk = alloc.FirstChunk(); chunk != nullptr; chunk = chunk->next)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(safe.m_Clip.Get());
        inChunk = inChunk || (p >= chunk->start && p < chunk->start + chunk->size);
    }
    EXPECT_TRUE(inChunk);
}

TEST_F(ClipMuscleConstantTest, StoredFormsOfVectorsAndTheTreeOfTheClipPointer)
{
    float3 v(1, 2, 3);
    // Three floats take 12 bytes when stored although float3 takes 16 in memory, so arrays of it
    // cannot be copied to or from the stored form as one block.
    EXPECT_EQ(cliptest::Write(v).size(), 12u);
    EXPECT_EQ(sizeof(float3), 16u);
    kinema::xform x;
    // Ten floats: 16 bytes for the four of q and 12 for each of two float3 values, with no
    // padding.
    EXPECT_EQ(cliptest::Write(x).size(), 40u);

    ClipMuscleConstant c;
    const TypeTree tree = cliptest::Tree(c);
    const TypeTreeIterator clip = tree.Root().FindChildByPath("m_Clip");
    ASSERT_TRUE(clip);
    EXPECT_STREQ(clip.TypeName(), "OffsetPtr");
    EXPECT_STREQ(clip.FirstChild().Name(), "data");
    EXPECT_STREQ(clip.FirstChild().TypeName(), "Clip");
    // Version 3 is the current layout; the conversion test below lowers this number to 2 and 1 to
    // imitate older data.
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 3);
    const TypeTreeIterator speed = tree.Root().FindChildByPath("m_AverageSpeed");
    // Masking checks this one bit and leaves the others free to change.
    EXPECT_EQ(speed.GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    const TypeTreeIterator tdof = tree.Root().FindChildByPath("m_DeltaPose.m_TDoFArray.Array.data");
    ASSERT_TRUE(tdof);
    EXPECT_STREQ(tdof.TypeName(), "float3");
    EXPECT_EQ(tdof.GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_IndexArray").TypeName(), "staticvector");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Clip.data.m_StreamedClip.data").TypeName(), "vector");
}

TEST_F(ClipMuscleConstantTest, OlderStoredVersionsAreConverted)
{
    // Distinct slots need that many curves: 200 constant ones.
    ClipMuscleConstant source;
    kinema::ResetClipMuscleConstant(source, alloc);
    // Sets curveCount to 200 along with the data, so that slot values 0 to 199 all name an
    // existing curve and the constant is not refused.
    kinema::AllocateBlobArray(source.m_Clip->m_ConstantClip.curveCount, source.m_Clip->m_ConstantClip.data, 200, alloc);
    for (int i = 0; i < 200; ++i)
        source.m_IndexArray[i] = 199 - i;
    // The two flags differ so that the reads below can tell which one m_LoopTime came from.
    source.m_LoopBlend = true;
    source.m_LoopTime = false;
    const std::vector<uint8_t> bytes = cliptest::Write(source);

    TypeTree v2 = cliptest::Tree(source);
    // The bytes stay the same for each read; only the version in the type tree's root changes, and
    // that alone selects the conversion.
    v2.Nodes()[0].m_Version = 2;
    ClipMuscleConstant shifted;
    ASSERT_TRUE(cliptest::SafeRead(shifted, v2, bytes));
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(shifted.m_IndexArray[i], 199 - i) << i;
    // From slot 51 on, each slot takes the value stored three places earlier: slot 51 gets 199 -
    // 48 = 151 and slot 199 gets 199 - 196 = 3. The last three stored values drop out.
    for (int i = 51; i < 200; ++i)
        EXPECT_EQ(shifted.m_IndexArray[i], 199 - (i - 3)) << i;
    EXPECT_FALSE(shifted.m_LoopTime) << "version 2 keeps its own loop flag";

    TypeTree v1 = v2;
    v1.Nodes()[0].m_Version = 1;
    ClipMuscleConstant loop;
    ASSERT_TRUE(cliptest::SafeRead(loop, v1, bytes));
    // The stored m_LoopTime is false, so for version 1 the true value comes from m_LoopBlend.
    EXPECT_TRUE(loop.m_LoopTime);

    ClipMuscleConstant current;
    ASSERT_TRUE(cliptest::SafeRead(current, cliptest::Tree(source), bytes));
    // No shift for the current version: slot 51 keeps its own 148.
    EXPECT_EQ(current.m_IndexArray[51], 199 - 51);
    EXPECT_FALSE(current.m_LoopTime);
}

// The pose as version 1 stored it: fewer translation DoFs.
struct StoredPoseV1
{
    kinema::HumanPose pose;
    // A vector instead of a fixed array, so a test can choose how many translations are stored.
    std::vector<float3> tdof;
    // Stored under the type name of the real pose, so that the tree describes a HumanPose to the
    // safe reader.
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Puts version 1 into the type tree, which is what makes the reader convert the pose.
        transfer.SetVersion(1);
        transfer.Transfer(pose.m_RootX, "m_RootX");
        transfer.Transfer(pose.m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(pose.m_LookAtWeight, "m_LookAtWeight");
        kinema::TransferStaticArray(transfer, pose.m_GoalArray, 4, "m_GoalArray");
        transfer.Transfer(pose.m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(pose.m_RightHandPose, "m_RightHandPose");
        kinema::TransferStaticArray(transfer, pose.m_DoFArray, 55, "m_DoFArray");
        // The type string makes the vector look like the fixed array that the pose has under this
        // name.
        transfer.TransferWithTypeString(tdof, "m_TDoFArray", "staticvector");
    }
};

TEST_F(ClipMuscleConstantTest, VersionOnePoseTranslationsAreZeroedAndMovedUp)
{
    // 17 is the older length, which is converted; 21 fills the present array, and its values must
    // stay where they are even under version 1.
    for (size_t stored : {size_t(17), size_t(21)})
    {
        StoredPoseV1 old;
        for (size_t i = 0; i < stored; ++i)
            old.tdof.push_back(float3(float(i + 1), 0.5f, -1.0f));
        const std::vector<uint8_t> bytes = cliptest::Write(old);
        kinema::HumanPose pose;
        // A value that is never stored, so a slot the reader failed to set would show up as -9
        // where 0 or a stored number is expected.
        for (float3& t : pose.m_TDoFArray)
            t = float3(-9, -9, -9);
        ASSERT_TRUE(cliptest::SafeRead(pose, cliptest::Tree(old), bytes));
        if (stored == 21)
        {
            for (int i = 0; i < 21; ++i)
                EXPECT_EQ(pose.m_TDoFArray[i].x, float(i + 1));
            continue;
        }
        // Stored slot i holds i + 1. Slots 5, 9, 13 and 17 receive stored slots 4, 5, 6 and 7,
        // hence 5, 6, 7 and 8; the other slots below 18 keep the value of their own index, and 18
        // to 20 become zero.
        const float expected[21] = {1, 2, 3, 4, 5, 5, 7, 8, 9, 6, 11, 12, 13, 7, 15, 16, 17, 8, 0, 0, 0};
        for (int i = 0; i < 21; ++i)
            EXPECT_EQ(pose.m_TDoFArray[i].x, expected[i]) << i;
    }
}

// A stored index array of any length, then the next field.
struct LongIndexArray
{
    std::vector<int32_t> slots;
    // Stored right after the array, so it reads back as 0.5 only if the reader has moved past
    // exactly the stored elements.
    float start = 0.5f;
    static const char* GetTypeString() { return "Long"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.TransferWithTypeString(slots, "m_IndexArray", "staticvector");
        transfer.Transfer(start, "m_StartTime");
    }
};

TEST_F(ClipMuscleConstantTest, FixedArraysKeepOrSkipWhatDoesNotFit)
{
    LongIndexArray stored;
    // Two more than the 200 slots of the target. The reader has to consume the extra two, or start
    // would be read from one of them.
    stored.slots.assign(202, -1);
    stored.slots[0] = 3;
    const std::vector<uint8_t> bytes = cliptest::Write(stored);
    int32_t slots[200];
    for (int32_t& s : slots)
        s = 8;
    float start = 0;
    // The reader is set up by hand because the target is a bare array with no Transfer method of
    // its own. The cache must outlive the reader that uses it.
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    kinema::TransferStaticArray(reader, slots, 200, "m_IndexArray");
    reader.Transfer(start, "m_StartTime");
    reader.GetCachedReader().End();
    EXPECT_EQ(slots[0], 3);
    EXPECT_EQ(slots[199], -1);
    EXPECT_EQ(start, 0.5f);

    // Now only two values, 3 and -1, are stored for 200 slots.
    stored.slots.resize(2);
    const std::vector<uint8_t> shortBytes = cliptest::Write(stored);
    for (int32_t& s : slots)
        s = 8;
    ASSERT_TRUE(cliptest::SafeRead(stored, cliptest::Tree(stored), shortBytes));
    MemoryCacheReader cache2(shortBytes);
    StreamedBinaryReader reader2(0);
    reader2.GetCachedReader().InitRead(cache2, 0, shortBytes.size());
    kinema::TransferStaticArray(reader2, slots, 200, "m_IndexArray");
    reader2.GetCachedReader().End();
    EXPECT_EQ(slots[0], 3);
    // Slots beyond the stored length are left alone, so the 8 from before remains. Callers must
    // set defaults before reading.
    EXPECT_EQ(slots[2], 8);
}

// The first six faults are made in the constant before it is written, so the bytes still agree
// with the type tree. The last two damage the written bytes.
enum class Fault
{
    kNoTerminator,
    kKeysPastData,
    kStreamedCurveIndex,
    kDenseFrames,
    kSlotPastCurves,
    kNegativeSlot,
    kTruncated,
    kHugeCount,
};

TEST_F(ClipMuscleConstantTest, MalformedConstantsAreRefusedAsTheEmptyDefault)
{
    for (Fault fault : {Fault::kNoTerminator, Fault::kKeysPastData, Fault::kStreamedCurveIndex, Fault::kDenseFrames,
             Fault::kSlotPastCurves, Fault::kNegativeSlot, Fault::kTruncated, Fault::kHugeCount})
    {
        SCOPED_TRACE(int(fault));
        ClipMuscleConstant c;
        cliptest::BuildSampleConstant(c, alloc, 3);
        kinema::StreamedClip& s = c.m_Clip->m_StreamedClip;
        switch (fault)
        {
        // The stream starts with a frame's time, its key count and then its first key's curve
        // index. These three cases change one word each: the time of the closing frame, the first
        // key count, which becomes 1073741824, and the first curve index.
        case Fault::kNoTerminator: s.data[s.dataSize - 2] = 0x40000000u; break;
        case Fault::kKeysPastData: s.data[1] = 0x40000000u; break;
        case Fault::kStreamedCurveIndex: s.data[2] = 3; break;
        // Only the count changes; the sample array keeps its size and is now too short for 100
        // frames.
        case Fault::kDenseFrames: c.m_Clip->m_DenseClip.m_FrameCount = 100; break;
        case Fault::kSlotPastCurves: c.m_IndexArray[60] = 7; break;
        // Unlike -1, which marks an unused slot, -2 is not an accepted value.
        case Fault::kNegativeSlot: c.m_IndexArray[60] = -2; break;
        default: break;
        }
        std::vector<uint8_t> bytes = cliptest::Write(c);
        if (fault == Fault::kTruncated)
            bytes.resize(bytes.size() / 2);
        if (fault == Fault::kHugeCount)
        {
            // The stream's word count: right before its first frame, the
            // constant key at the most negative time.
            const uint32_t pattern[2] = {s.dataSize, s.data[0]};
            size_t at = 0;
            while (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, pattern, 8) != 0)
                at += 4;
            // If nothing matched, at + 8 has passed the end, so this stops the test before the
            // write below.
            ASSERT_LT(at + 8, bytes.size());
            int32_t stored = 0;
            // The largest int32, 2147483647 words, far more than the bytes that follow.
            stored = 0x7fffffff;
            std::memcpy(bytes.data() + at, &stored, 4);
        }
        // One log serves both reads below, which is why the expected count goes from 1 to 2.
        RefusalLog log;
        ClipMuscleConstant streamed;
        cliptest::StreamedRead(streamed, bytes);
        EXPECT_EQ(log.count, 1);
        // A refused constant still owns an empty clip, so code that dereferences m_Clip works
        // without a null check.
        ASSERT_FALSE(streamed.m_Clip.IsNull());
        EXPECT_EQ(streamed.m_Clip->TotalCurveCount(), 0u);
        EXPECT_EQ(streamed.m_IndexArray[7], -1);
        EXPECT_EQ(streamed.m_ValueArrayCount, 0u);
        // The safe read is made only for the faults in the constant itself, where bytes and type
        // tree still match.
        if (fault != Fault::kTruncated && fault != Fault::kHugeCount)
        {
            ClipMuscleConstant safe;
            cliptest::SafeRead(safe, cliptest::Tree(c), bytes);
            EXPECT_EQ(log.count, 2);
            EXPECT_EQ(safe.m_Clip->TotalCurveCount(), 0u);
            EXPECT_EQ(safe.m_StopTime, 1.0f);
        }
    }
}

TEST_F(ClipMuscleConstantTest, BlobImageHoldsTheConstantAndItsArraysByOffsets)
{
    ClipMuscleConstant source;
    cliptest::BuildSampleConstant(source, alloc, 11);
    const std::vector<uint8_t> image = kinema::WriteClipMuscleConstantBlob(source);
    ASSERT_GT(image.size(), sizeof(ClipMuscleConstant));
    // The image at a 16-byte aligned address is a constant again.
    kinema::memory::HeapAllocator heap(kMemTempAlloc);
    // The image is used in place as a ClipMuscleConstant, so the block needs the alignment its
    // vector members expect.
    void* block = heap.Allocate(image.size(), 16);
    // A plain copy is enough: the pointers inside hold offsets, which stay right when the whole
    // image moves to another address.
    std::memcpy(block, image.data(), image.size());
    const ClipMuscleConstant& copy = *static_cast<const ClipMuscleConstant*>(block);
    ExpectSameConstant(source, copy);
    const uint8_t* start = static_cast<const uint8_t*>(block);
    // The clip follows the constant at the next multiple of 8; a size of 20, for example, would be
    // rounded up to 24.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(copy.m_Clip.Get()), start + (sizeof(ClipMuscleConstant) + 7) / 8 * 8);
    const uint8_t* last = reinterpret_cast<const uint8_t*>(copy.m_ValueArrayReferencePose.Get() + copy.m_ValueArrayReferencePoseCount);
    // The reference pose is the last array in the image and ends exactly at its end, with no
    // padding behind it.
    EXPECT_EQ(last, start + image.size());
    // Releases the memory behind copy, so every comparison has to come before this line.
    heap.Deallocate(block);
}
}  // namespace
