/*
 * Supports reading, checking and storing a clip's muscle constant. Readers take memory from
 * GetTransferAllocator, which yields the allocator a ScopedTransferAllocator installed on the
 * current thread, or else a shared heap. FindClipMuscleConstantFault checks the streamed, dense
 * and constant parts first, because the muscle slots are then held against the clip's total curve
 * count. A constant can also be reset to an empty clip or flattened into bytes.
 */
#include "Runtime/Animation/kinema/clipmuscle.h"

#include <cmath>
#include <new>

#include "Runtime/Animation/kinema/clipmuscletransfer.h"

namespace kinema
{
namespace
{
// One pointer per thread, so a scope opened on one thread does not redirect reads on another. Null
// selects the default heap.
thread_local RuntimeBaseAllocator* tClipTransferAllocator = nullptr;

RuntimeBaseAllocator& ClipDefaultTransferAllocator()
{
    static memory::HeapAllocator heap(kMemAnimation);
    return heap;
}

// The bit pattern of positive infinity, the time StreamedClipBuilder::Finish gives its last frame.
constexpr uint32_t kStreamedTerminatorTimeBits = 0x7f800000u;

// Walks the stream frame by frame and accepts it only on reaching the terminating frame. Words
// after that frame are not looked at.
const char* FindStreamedClipFault(const StreamedClip& s)
{
    if (s.dataSize == 0)
        return s.curveCount == 0 ? nullptr : "streamed curves without stream data";
    if (s.data.IsNull())
        return "streamed clip without its data";
    // Every built curve puts at least two keys of five words in the stream.
    if (s.curveCount > s.dataSize)
        return "more streamed curves than the stream can hold";
    const uint32_t* words = s.data.Get();
    // Kept in 64 bits so that neither the position nor the key offsets can wrap.
    uint64_t at = 0;
    while (at + 2 <= s.dataSize)
    {
        const uint32_t timeBits = words[at];
        const uint32_t keys = words[at + 1];
        if (timeBits == kStreamedTerminatorTimeBits && keys == 0)
            return nullptr;
        // The loop condition guarantees room for the two header words, so the subtraction cannot
        // go below zero. In a 14-word stream a first frame claiming 3 keys needs 15 words where 12
        // remain. This must precede the loop below, which reads those words.
        if (uint64_t(keys) * 5 > s.dataSize - at - 2)
            return "a streamed frame's keys run past the stream";
        for (uint32_t k = 0; k < keys; ++k)
            if (words[at + 2 + uint64_t(k) * 5] >= s.curveCount)
                return "a streamed key names a curve the clip does not have";
        at += 2 + uint64_t(keys) * 5;
    }
    return "the stream has no terminating frame";
}

const char* FindDenseClipFault(const DenseClip& d)
{
    if (d.m_SampleArraySize != 0 && d.m_SampleArray.IsNull())
        return "dense clip without its samples";
    if (d.m_CurveCount == 0)
        return nullptr;
    if (d.m_FrameCount < 1)
        return "dense curves without frames";
    // Negative frame counts are already refused, so the cast keeps the value. Spare samples are
    // accepted: 31 frames of 4 curves need at least 124.
    if (uint64_t(uint32_t(d.m_FrameCount)) * d.m_CurveCount > d.m_SampleArraySize)
        return "the dense frames do not fit the samples";
    return nullptr;
}
}  // namespace

RuntimeBaseAllocator& GetTransferAllocator()
{
    return tClipTransferAllocator != nullptr ? *tClipTransferAllocator : ClipDefaultTransferAllocator();
}

// Remembers the allocator it replaces, so nested scopes must end in reverse order. Only the
// address is kept; the allocator has to outlive the scope.
ScopedTransferAllocator::ScopedTransferAllocator(RuntimeBaseAllocator& alloc) : m_Previous(tClipTransferAllocator)
{
    tClipTransferAllocator = &alloc;
}

ScopedTransferAllocator::~ScopedTransferAllocator()
{
    tClipTransferAllocator = m_Previous;
}

bool HumanPose::operator==(const HumanPose& o) const
{
    for (int i = 0; i < kGoalCount; ++i)
        if (!(m_GoalArray[i] == o.m_GoalArray[i]))
            return false;
    for (int i = 0; i < kTDoFCount; ++i)
        if (!(m_TDoFArray[i] == o.m_TDoFArray[i]))
            return false;
    // The DoF array is compared by its bytes, so 0.0 and -0.0 there count as different.
    return m_RootX == o.m_RootX && m_LookAtPosition == o.m_LookAtPosition && m_LookAtWeight == o.m_LookAtWeight &&
           m_LeftHandPose == o.m_LeftHandPose && m_RightHandPose == o.m_RightHandPose &&
           std::memcmp(m_DoFArray, o.m_DoFArray, sizeof(m_DoFArray)) == 0;
}

Clip* CreateClip(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(Clip), alignof(Clip))) Clip();
}

ClipMuscleConstant::ClipMuscleConstant()
{
    // -1 marks a slot without a curve; 0 would name the clip's first curve.
    for (int32_t& i : m_IndexArray)
        i = -1;
}

const char* FindClipMuscleConstantFault(const ClipMuscleConstant& c)
{
    if (c.m_ValueArrayCount != 0 && c.m_ValueArrayDelta.IsNull())
        return "value deltas without their data";
    if (c.m_ValueArrayReferencePoseCount != 0 && c.m_ValueArrayReferencePose.IsNull())
        return "a reference pose without its data";
    // Stays 0 without a clip, and then only slots of -1 pass the check below.
    uint64_t curves = 0;
    if (const Clip* clip = c.m_Clip.Get())
    {
        if (const char* fault = FindStreamedClipFault(clip->m_StreamedClip))
            return fault;
        if (const char* fault = FindDenseClipFault(clip->m_DenseClip))
            return fault;
        if (clip->m_ConstantClip.curveCount != 0 && clip->m_ConstantClip.data.IsNull())
            return "constant curves without their values";
        curves = clip->TotalCurveCount();
    }
    for (int32_t index : c.m_IndexArray)
        if (index < -1 || (index >= 0 && uint64_t(index) >= curves))
            return "a muscle slot names a curve the clip does not have";
    return nullptr;
}

void ResetClipMuscleConstant(ClipMuscleConstant& constant, RuntimeBaseAllocator& alloc)
{
    constant = ClipMuscleConstant();
    // Leaves an empty clip in place of a null pointer.
    constant.m_Clip = CreateClip(alloc);
}

std::vector<uint8_t> WriteClipMuscleConstantBlob(const ClipMuscleConstant& constant)
{
    memory::HeapAllocator heap(kMemTempAlloc);
    size_t size = 0;
    // The copy is one block of size bytes, which is why a plain byte range captures it whole. The
    // bytes must be taken before the block is freed.
    ClipMuscleConstant* image = BlobCopy::Copy(constant, heap, size);
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(image), reinterpret_cast<const uint8_t*>(image) + size);
    heap.Deallocate(image);
    return bytes;
}

bool IsHumanClip(const ClipMuscleConstant& constant)
{
    // Slots below 14 do not count: a clip that uses only those is not a human clip.
    for (int i = 14; i < ClipMuscleConstant::kMuscleSlotCount; ++i)
        if (constant.m_IndexArray[i] != -1)
            return true;
    return false;
}

ZERUZ_INSTANTIATE_TRANSFER(ClipMuscleConstant)
ZERUZ_INSTANTIATE_TRANSFER(HumanPose)
ZERUZ_INSTANTIATE_TRANSFER(Clip)
}  // namespace kinema
