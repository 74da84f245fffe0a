// The transfer bodies of the clip constant records.  Included by the .cpp
// files that transfer them (the records' own unit instantiates the five
// kinds), not by headers.
#pragma once
#include <algorithm>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace kinema
{
namespace transferdetail
{
// Exact type match, so just StreamedBinaryReader takes the hand-written read paths below; another
// reading kind falls through to the general branch.
template<class TransferFunction>
constexpr bool kIsStreamedRead = std::is_same_v<TransferFunction, StreamedBinaryReader>;

// Bytes the streamed reader has left in its range.
inline size_t StreamedBytesLeft(StreamedBinaryReader& reader)
{
    // A position at or past the range end gives zero, because the unsigned subtraction would
    // otherwise wrap to a huge count and let an oversized array through in TransferBlobArray.
    CachedReader& cache = reader.GetCachedReader();
    const size_t at = cache.GetPosition();
    return cache.GetRangeEnd() > at ? cache.GetRangeEnd() - at : 0;
}
}  // namespace transferdetail

// The branch is picked at compile time. Callers may rely on the result being the stored count even
// when it exceeds the capacity, which is how HumanPose::Transfer recognises older poses.
template<class TransferFunction, class T>
int64_t TransferStaticArray(TransferFunction& transfer, T* items, size_t capacity, const char* name)
{
    // Nothing is visited in the remap kind, so the items stay as they are and the full capacity is
    // reported.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return static_cast<int64_t>(capacity);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator> && (std::is_same_v<T, float3> || std::is_same_v<T, float4>))
    {
        // Vector elements carry the vector node flag like every other
        // vector field.
        transfer.BeginTransfer(name, "staticvector", items, 0);
        // The generator describes the shape through a single element named "data", so the size
        // stays zero and no entry of items is walked.
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        T element{};
        transfer.Transfer(element, "data", kVectorNodeMetaFlags);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return static_cast<int64_t>(capacity);
    }
    else if constexpr (transferdetail::kIsStreamedRead<TransferFunction>)
    {
        // Count, then elements one by one: the surplus is read into a
        // scratch element; running out of bytes ends the loop.
        int32_t stored = 0;
        // With a capacity of 21 and a stored count of 25, entries 0 to 20 land in items, 21 to 24
        // go to the scratch element and 25 is returned. The surplus must be consumed, or the next
        // field would be read from the middle of this array.
        transfer.TransferBasicData(stored);
        CachedReader& cache = transfer.GetCachedReader();
        // A negative stored count is treated as empty, so the loop does not run and items keeps
        // its earlier values.
        const int64_t count = std::max<int32_t>(stored, 0);
        for (int64_t i = 0; i < count && !cache.IsOutOfBounds(); ++i)
        {
            if (static_cast<size_t>(i) < capacity)
                transfer.Transfer(items[i], "data");
            else
            {
                T scratch{};
                transfer.Transfer(scratch, "data");
            }
        }
        return count;
    }
    else
    {
        // The vector starts as a copy of the current items: writers emit exactly the capacity, and
        // a reader that leaves it untouched copies the same values back.
        std::vector<T> v(items, items + capacity);
        transfer.TransferWithTypeString(v, name, "staticvector");
        if constexpr (TransferFunction::IsReading())
            std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), capacity)), items);
        return static_cast<int64_t>(v.size());
    }
}

// Count and pointer describe one array and have to change together. On reading, the array comes
// from GetTransferAllocator(), so that allocator must be set up before a transfer starts and must
// outlive the constant.
template<class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& items, const char* name)
{
    static_assert(std::is_trivially_copyable_v<T>, "blob arrays hold plain values");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (transferdetail::kIsStreamedRead<TransferFunction>)
    {
        // Stored elements are the plain values in machine order: read as one
        // block once the count fits the bytes left.
        int32_t stored = 0;
        transfer.TransferBasicData(stored);
        CachedReader& cache = transfer.GetCachedReader();
        uint32_t n = stored > 0 && !cache.IsOutOfBounds() ? static_cast<uint32_t>(stored) : 0;
        // The product is taken in 64 bits. 600,000,000 ValueDelta entries of 8 bytes are
        // 4,800,000,000 bytes, which would wrap in 32 bits and could pass the test.
        if (uint64_t(n) * sizeof(T) > transferdetail::StreamedBytesLeft(transfer))
        {
            // The array becomes empty instead of partly filled. ClipMuscleConstant::Transfer looks
            // at the reader's out-of-bounds state once at its end and refuses the whole constant
            // there.
            cache.RequireBytes(uint64_t(n) * sizeof(T));
            n = 0;
        }
        AllocateBlobArray(count, items, n, GetTransferAllocator());
        if (n > 0)
            cache.ReadDirect(items.Get(), sizeof(T) * n);
    }
    else
    {
        // A null pointer is transferred as an empty array whatever the count says, so writing
        // never dereferences it.
        std::vector<T> v;
        if (count > 0 && !items.IsNull())
            v.assign(items.Get(), items.Get() + count);
        transfer.Transfer(v, name);
        if constexpr (TransferFunction::IsReading())
        {
            // The vector's size after the transfer decides the new count; the old array is not
            // reused, even when the sizes match.
            AllocateBlobArray(count, items, static_cast<uint32_t>(v.size()), GetTransferAllocator());
            if (!v.empty())
                std::memcpy(static_cast<void*>(items.Get()), v.data(), sizeof(T) * v.size());
        }
    }
}

template<class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition", kVectorNodeMetaFlags);
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight", kVectorNodeMetaFlags);
    TransferStaticArray(transfer, m_GoalArray, kGoalCount, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    TransferStaticArray(transfer, m_DoFArray, kDoFCount, "m_DoFArray");
    // The stored count is kept because the version alone does not decide the upgrade: an array
    // that already holds 21 entries is left in place.
    const int64_t storedTDoF = TransferStaticArray(transfer, m_TDoFArray, kTDoFCount, "m_TDoFArray");
    if (transfer.IsVersionSmallerOrEqual(1) && storedTDoF <= 20)
    {
        // Older poses had fewer translation DoFs: the leg and arm entries
        // moved up when the upper chest, toes and shoulders were added.
        for (int64_t i = std::max<int64_t>(storedTDoF, 0); i < kTDoFCount; ++i)
            m_TDoFArray[i] = float3();
        // Entry 5 is both a source and a target, so it must be copied to 9 before 4 overwrites it.
        // In the reverse order, entry 9 would receive old entry 4.
        m_TDoFArray[17] = m_TDoFArray[7];
        m_TDoFArray[13] = m_TDoFArray[6];
        m_TDoFArray[9] = m_TDoFArray[5];
        m_TDoFArray[5] = m_TDoFArray[4];
    }
}

namespace transferdetail
{
// The "m_Clip" node: an offset pointer with the clip as its one child.
struct ClipPointerField
{
    // Borrowed, and dereferenced without a test, so the caller has to supply a real clip.
    Clip* clip;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(*clip, "data"); }
};
}  // namespace transferdetail

// Fields are visited in stored order, which the streamed kind depends on as it has no names to go
// by. Upgrades of older versions come after the fields they touch, and the validity check comes
// last so that it sees the upgraded values.
template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_StopX, "m_StopX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed", kVectorNodeMetaFlags);

        // Kinds that neither read nor write, such as the type tree generator, still need a clip to
        // walk. This local one serves them without allocating or changing the constant.
        Clip scratchClip;
        Clip* clip = &scratchClip;
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
        {
            // A constant without clip data is read and written with an
            // empty clip, which it then keeps.
            if (m_Clip.IsNull())
                m_Clip = CreateClip(GetTransferAllocator());
            clip = m_Clip.Get();
        }
        else if (!m_Clip.IsNull())
            clip = m_Clip.Get();
        transferdetail::ClipPointerField clipField{clip};
        transfer.Transfer(clipField, "m_Clip");

        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticArray(transfer, m_IndexArray, kMuscleSlotCount, "m_IndexArray");
        TransferBlobArray(transfer, m_ValueArrayCount, m_ValueArrayDelta, "m_ValueArrayDelta");
        TransferBlobArray(transfer, m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        // Older data had one flag for both.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LoopTime = m_LoopBlend;
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();

        // The loop runs downwards because source and target overlap. Slot 196 goes to 199 first;
        // going upwards, slot 48 would overwrite 51 before 51 had been moved to 54. Version 1 data
        // takes this step too.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Three slots were inserted at 48: everything from there moves up.
            for (int i = kMuscleSlotCount - 4; i >= 48; --i)
                m_IndexArray[i + 3] = m_IndexArray[i];
        }
        if constexpr (TransferFunction::IsReading())
        {
            // The check covers the counts and indices as they will be used, so any new upgrade
            // step belongs above this line.
            const char* fault = FindClipMuscleConstantFault(*this);
            if constexpr (transferdetail::kIsStreamedRead<TransferFunction>)
            {
                // Running out of bytes is reported only when the content check found nothing, so
                // the more specific reason wins in the log.
                if (fault == nullptr && transfer.GetCachedReader().IsOutOfBounds())
                    fault = "the stored constant ends early";
            }
            if (fault != nullptr)
            {
                ErrorStringMsg("Animation clip constant refused: %s", fault);
                // Replacing everything keeps a half-read constant from reaching the evaluation
                // code, which indexes arrays by these counts.
                ResetClipMuscleConstant(*this, GetTransferAllocator());
            }
        }
    }
}
}  // namespace kinema
